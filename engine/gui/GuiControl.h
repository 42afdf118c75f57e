// GUICONTROL, the base of every GUI control, and GUICONTROLMASTER, the base of their templates.
//
// A control sits in its parent group (or is a layer's base group) and keeps its placement relative to the
// parent: position (from the parent's centre, in the parent's absolute size), size, z-sort, opacity and
// orientation, with Visible and Enabled switches. Absolute values are cached behind stale marks and computed
// lazily up the parent chain; the placement marks tell a widget which of its drawables to place again at its
// next step. Controls are tween targets (their 2-D values), registered with the GUI by Init, destroyed at
// once by Destroy and deleted by the GUI at the end of its step.
#pragma once

#include "actors/Behavior2.h"
#include "command/CmdBase.h"
#include "resources/ResourceMaster.h"

class DECALRESOURCE;
class GUIGROUP;
class GUILAYER;

// The clock of a control's tweens: the kernel's game step or its raw step.
enum TIMESPACE
{
    TIMESPACE_GAME = 0,
    TIMESPACE_REAL = 1
};
extern const CMDENUMWORD TIMESPACESTRINGS[];

// A control's kind; also the index of its factory in g_guiControlCreator.
enum GUICONTROLTYPE
{
    GUICONTROLTYPE_NONE = -1,
    GUICONTROLTYPE_CONTROL = 0,
    GUICONTROLTYPE_CLICKABLE = 1,
    GUICONTROLTYPE_PROGRESSBAR = 2,
    GUICONTROLTYPE_GROUP = 3,
    GUICONTROLTYPE_ACTOR = 4,
    GUICONTROLTYPE_RESOURCE = 5,
    GUICONTROLTYPE_BUTTON = 6,
    GUICONTROLTYPE_EDITBOX = 7,
    GUICONTROLTYPE_SCROLLBAR = 8,
    GUICONTROLTYPE_LABEL = 9,
    GUICONTROLTYPE_PICTURE = 10,
    GUICONTROLTYPE_RICHTEXT = 11,
    GUICONTROLTYPE_COUNT = 12
};

class GUICONTROLMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(GUICONTROLMASTER, RESOURCEMASTER)

public:
    GUICONTROLMASTER(RESOURCEMANAGER* manager, const char* name);

    bool DoCloneAttributes(CMDBASE* source) override;

    // The size of the control's own area, relative to the control.
    const VECTOR2& GetCtrlSize() const { return m_ctrlSize; }
    virtual void SetCtrlSize(const VECTOR2& size) { m_ctrlSize = size; }

private:
    VECTOR2 m_ctrlSize{1.0f, 1.0f};
};

class GUICONTROL : public CMDBASE, public BEHAVIOR2OBJECT
{
    KORVAN_CMD_DECLARE(GUICONTROL, CMDBASE)

public:
    // The dirty marks: five placement marks, then the stale caches.
    enum DIRTY : unsigned int
    {
        DIRTY_POS = 0x001,
        DIRTY_SIZE = 0x002,
        DIRTY_ORIENTATION = 0x004,
        DIRTY_ZSORT = 0x008,
        DIRTY_OPACITY = 0x010,
        DIRTY_ABSPOS = 0x020,
        DIRTY_ABSSIZE = 0x040,
        DIRTY_ABSORIENTATION = 0x080,
        DIRTY_ABSZSORT = 0x100,
        DIRTY_ABSOPACITY = 0x200,
        DIRTY_ENABLED = 0x400,
        DIRTY_VISIBLE = 0x800,
        DIRTY_PLACEMENT = 0x01F,
        DIRTY_ALL = 0xFFF
    };
    enum STATE : unsigned int
    {
        STATE_VISIBLE = 1u << 0,
        STATE_ENABLED = 1u << 1
    };

    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    // Looks the template up by its handle (logged when it does not resolve); not yet registered.
    GUICONTROL(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);
    ~GUICONTROL() override;

    // The parent group, or the GUI for a layer's base group.
    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    bool DoCloneAttributes(CMDBASE* source) override;

    // Tween accessors: the relative values.
    const VECTOR2& Bh2_GetPos2() override { return m_relPos; }
    void Bh2_SetPos2(const VECTOR2& position) override { SetRelScreenPos(position); }
    const VECTOR2& Bh2_GetScale2() override { return m_relSize; }
    void Bh2_SetScale2(const VECTOR2& scale) override { SetRelSize(scale); }
    float Bh2_GetOrientation2() override { return m_relOrientation; }
    void Bh2_SetOrientation2(float degrees) override { SetRelOrientation(degrees); }
    const VECTOR3& Bh2_GetPos3() override { return VECTOR3::ZERO; }
    void Bh2_SetPos3(const VECTOR3&) override {}
    QUATERNION Bh2_GetOrientation3() override { return QUATERNION(); }
    void Bh2_SetOrientation3(QUATERNION) override {}
    const VECTOR3& Bh2_GetScale3() override { return VECTOR3::UNIT; }
    void Bh2_SetScale3(const VECTOR3&) override {}
    float Bh2_GetOpacity() override { return m_relOpacity; }
    void Bh2_SetOpacity(float opacity) override { SetRelOpacity(opacity); }
    void Bh2_Delete() override { Destroy(); }

    virtual int GetType() const { return GUICONTROLTYPE_CONTROL; }
    virtual int GetBaseType() const { return GUICONTROLTYPE_NONE; }

    // Placement setters: each stores and marks.
    virtual void SetTimeSpace(int timeSpace) { m_timeSpace = timeSpace; }
    virtual void SetRelScreenPos(const VECTOR2& position);
    virtual void SetRelSize(const VECTOR2& size);
    virtual void SetRelZSort(int zSort);
    virtual void SetRelOpacity(float opacity);
    virtual void SetRelOrientation(float degrees);
    virtual void SetVisible(bool visible);
    virtual void SetEnabled(bool enabled);

    // Registers the control with the GUI.
    virtual void Init();
    // Out of the parent (or the layer), hidden, unregistered; the GUI deletes it at the end of its step.
    virtual void Destroy();
    // Tweens by the time space's step, then the drawables when a mark is set.
    virtual void Step();

    // Commands.
    virtual SRESULT Close(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetMasterName(const CALLBACKARGUMENT& arguments);
    virtual SRESULT QueueBh2(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ClearBh2Queue(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ForceMouseOver(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ForceCursorOver(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetAbsScreenPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT AbsToRelScreenPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ForceActualization(const CALLBACKARGUMENT& arguments);

    // Every mark, then the drawables at once.
    virtual void ForceActualization();
    // Places the drawables for the placement marks; the base only clears them.
    virtual void UpdateResources();
    virtual void MarkScreenPosDirty() { m_dirty |= DIRTY_POS | DIRTY_ABSPOS; }
    virtual void MarkSizeDirty() { m_dirty |= DIRTY_SIZE | DIRTY_ABSSIZE; }
    virtual void MarkOrientationDirty() { m_dirty |= DIRTY_ORIENTATION | DIRTY_ABSORIENTATION; }
    virtual void MarkZSortDirty() { m_dirty |= DIRTY_ZSORT | DIRTY_ABSZSORT; }
    virtual void MarkOpacityDirty() { m_dirty |= DIRTY_OPACITY | DIRTY_ABSOPACITY; }
    virtual void MarkVisibleDirty() { m_dirty |= DIRTY_VISIBLE; }
    virtual void MarkEnabledDirty() { m_dirty |= DIRTY_ENABLED; }
    virtual void MarkAllDirty() { m_dirty |= DIRTY_ALL; }

    // Moves the pointer (or, for a clickable, its cursor) onto the control.
    void ForceMouseOver();
    // False (logged) for a control that is not clickable.
    bool ForceCursorOver();

    // Attribute getters: the control's own values.
    int GetTimeSpace() const { return m_timeSpace; }
    const VECTOR2& GetRelScreenPos() const { return m_relPos; }
    const VECTOR2& GetRelSize() const { return m_relSize; }
    int GetRelZSort() const { return m_relZSort; }
    float GetRelOpacity() const { return m_relOpacity; }
    float GetRelOrientation() const { return m_relOrientation; }
    bool GetVisible() const { return (m_state & STATE_VISIBLE) != 0; }
    bool GetEnabled() const { return (m_state & STATE_ENABLED) != 0; }

    // Absolute values, cached until their stale mark is set again.
    const VECTOR2& GetAbsScreenPos();
    const VECTOR2& GetAbsSize();
    float GetAbsOrientation();
    int GetAbsZSort();
    float GetAbsOpacity();
    bool IsVisible();
    bool IsEnabled();

    // A value relative to this control made absolute, and the inverse for positions.
    VECTOR2 RelToAbsScreenPos(const VECTOR2& relative);
    VECTOR2 RelToAbsSize(const VECTOR2& relative) { return relative * GetAbsSize(); }
    float RelToAbsOrientation(float relative) { return relative + GetAbsOrientation(); }
    float RelToAbsOpacity(float relative) { return relative * GetAbsOpacity(); }
    int RelToAbsZSort(int relative) { return relative + GetAbsZSort(); }
    // Relative to this control's centre and size, its rotation undone. A zero absolute size component leaves
    // that component of the offset as it is.
    VECTOR2 AbsToRelScreenPos(const VECTOR2& absolute);

    // Drawables. A decal copy of the texture's decal master (made only for a named texture), drawn in the
    // layer's passes, activated or not; the default quad corners into `corners` when given.
    void InitResourcesDecal(SAFEID& out, const TEXTUREDESC& texture, bool activate, VECTOR3* corners);
    void InitResourcesDecal(SAFEID& out, TEXTUREDESC& stored, const TEXTUREDESC& texture, bool activate,
                            VECTOR3* corners);
    // The decal copy a handle names, or null; giving one back clears its handle.
    static DECALRESOURCE* DecalOf(const SAFEID& id);
    static void ReleaseDecal(SAFEID& id);
    // Gives back the decal held at `slot` and shows in its place, at the corners and in the layer's passes, a
    // copy of the decal the texture names; the control's drawables are placed again. The default texture, or
    // a name that gives no decal, leaves the slot empty.
    void ReplaceDecal(SAFEID& slot, const TEXTUREDESC& texture, const VECTOR3 corners[4]);
    // Four corners from a command's arguments after its name; a wrong value counts as the zero vector.
    template <class V> static void ReadFourArguments(const CALLBACKARGUMENT& arguments, V out[4])
    {
        for (unsigned int i = 0; i < 4; ++i)
            if (!arguments.GetArgument(out[i], i + 1))
                out[i] = V();
    }
    // Places the decal for the placement marks that are set (the marks stay).
    void UpdateResourcesDecal(const SAFEID& decal, const VECTOR2& relPos, const VECTOR2& relSize,
                              float relOrientation, float relOpacity, int relZSort);
    // The same for a text resource: its scale is one character's size, its box the area it lays its lines
    // out in; the position follows the position mark only.
    void UpdateResourcesText(const SAFEID& text, const VECTOR2& relCharSize, const VECTOR2& relPos,
                             const VECTOR2& relBoxSize, float relOrientation, float relOpacity, int relZSort);

    bool IsBeingDestroyed() const { return m_beingDestroyed; }
    unsigned int GetDirty() const { return m_dirty; }
    void ClearDirty(unsigned int marks) { m_dirty &= ~marks; }
    int GetSlotInParent() const { return m_slotInParent; }
    void SetSlotInParent(int slot) { m_slotInParent = slot; }
    GUIGROUP* GetParentGroup() const { return m_parent; }
    GUILAYER* GetLayer() const { return m_layer; }
    const SAFEID& GetMasterId() const { return m_masterId; }
    RESOURCEMASTER* GetMaster() const { return m_master; }

protected:
    // Destroy in two halves, for a control that runs a script in between: MarkBeingDestroyed sets the
    // being-destroyed flag and answers false when it was already set; DetachDestroyed takes the control out of
    // its parent (or its layer, when the layer still shows it), hides and unregisters it.
    bool MarkBeingDestroyed();
    void DetachDestroyed();

    VECTOR2 m_relPos{0.0f, 0.0f};
    VECTOR2 m_relSize{1.0f, 1.0f};
    int m_timeSpace = TIMESPACE_REAL;
    int m_relZSort = 0;
    float m_relOpacity = 1.0f;
    float m_relOrientation = 0.0f;
    unsigned int m_state = STATE_VISIBLE | STATE_ENABLED;
    int m_slotInParent = -1;
    GUIGROUP* m_parent;
    SAFEID m_masterId;
    RESOURCEMASTER* m_master = nullptr;
    GUILAYER* m_layer;
    bool m_beingDestroyed = false;
    unsigned int m_dirty = DIRTY_ALL;

private:
    VECTOR2 m_absPos{0.0f, 0.0f};
    VECTOR2 m_absSize{1.0f, 1.0f};
    float m_absOrientation = 0.0f;
    int m_absZSort = 0;
    float m_absOpacity = 1.0f;
    bool m_effectiveVisible = false;
    bool m_effectiveEnabled = false;
};
