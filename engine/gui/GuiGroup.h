// Groups and screens. GUIGROUP is a clickable holding up to 32 child controls, built from its template
// GUIGROUPMASTER (type code "GGRP"): child slots naming the children's templates with their placement, the
// activation, deactivation and per-frame scripts, four group commands, a cursor, a time space and the random
// mode that shows one of the children. A layer's base group is its screen. g_guiControlCreator makes the
// controls of every kind.
#pragma once

#include "foundation/BoostPoolManager.h"
#include "gui/GuiClickable.h"
#include "resources/ResourceManager.h"

class CURSORMASTER;

constexpr int GUIGROUP_SLOTS = 32;
constexpr int GUIGROUP_COMMANDS = 4;

// A child slot of a group template.
struct GUIGROUPSLOT
{
    enum FLAG : unsigned int
    {
        VISIBLE = 1u << 0,
        ENABLED = 1u << 1
    };

    VECTOR2 m_pos{0.0f, 0.0f};
    VECTOR2 m_size{1.0f, 1.0f};
    CONSTANTSTRING<char> m_control;
    float m_orientation = 0.0f;
    CONSTANTSTRING<char> m_name;
    int m_zSort = 0;
    float m_opacity = 1.0f;
    unsigned int m_flags = VISIBLE | ENABLED;

    static const GUIGROUPSLOT DEFAULT;
    static KORVANPOOL* myPool;
};

struct GUIGROUPCOMMAND
{
    SCRIPTBASE<> m_script;

    static KORVANPOOL* myPool;
};

class GUIGROUPMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_MEMBERS(GUIGROUPMASTER, , override)

public:
    GUIGROUPMASTER(RESOURCEMANAGER* manager, const char* name);
    ~GUIGROUPMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetTimeSpace(int timeSpace) { m_timeSpace = timeSpace; }
    virtual void SetOnActivateCommand(const SCRIPTBASE<>& script) { m_onActivate = script; }
    virtual void SetOnDeactivateCommand(const SCRIPTBASE<>& script) { m_onDeactivate = script; }
    virtual void SetOnStepCommand(const SCRIPTBASE<>& script) { m_onStep = script; }
    virtual void SetRandomResource(bool on) { m_flags = on ? (m_flags | 1u) : (m_flags & ~1u); }
    virtual void SetCursor(const CONSTANTSTRING<char>& name) { m_cursor = name; }
    // The indexed setters refuse (with a message) a slot of 32 or more, a command index of 4 or more.
    virtual void SetControl(unsigned long i, const CONSTANTSTRING<char>& name);
    virtual void SetControlPos(unsigned long i, const VECTOR2& pos);
    virtual void SetControlSize(unsigned long i, const VECTOR2& size);
    virtual void SetControlOrientation(unsigned long i, float degrees);
    virtual void SetControlName(unsigned long i, const CONSTANTSTRING<char>& name);
    virtual void SetControlZSort(unsigned long i, int zSort);
    virtual void SetControlOpacity(unsigned long i, float opacity);
    virtual void SetControlVisible(unsigned long i, bool visible);
    virtual void SetControlEnabled(unsigned long i, bool enabled);
    virtual void SetGroupCommand(unsigned long i, const SCRIPTBASE<>& script);

    int GetTimeSpace() const { return m_timeSpace; }
    const SCRIPTBASE<>& GetOnActivateCommand() const { return m_onActivate; }
    const SCRIPTBASE<>& GetOnDeactivateCommand() const { return m_onDeactivate; }
    const SCRIPTBASE<>& GetOnStepCommand() const { return m_onStep; }
    bool GetRandomResource() const { return (m_flags & 1u) != 0; }
    const CONSTANTSTRING<char>& GetCursor() const { return m_cursor; }
    const CONSTANTSTRING<char>& GetControl(unsigned long i) const { return Slot(i).m_control; }
    const VECTOR2& GetControlPos(unsigned long i) const { return Slot(i).m_pos; }
    const VECTOR2& GetControlSize(unsigned long i) const { return Slot(i).m_size; }
    float GetControlOrientation(unsigned long i) const { return Slot(i).m_orientation; }
    const CONSTANTSTRING<char>& GetControlName(unsigned long i) const { return Slot(i).m_name; }
    int GetControlZSort(unsigned long i) const { return Slot(i).m_zSort; }
    float GetControlOpacity(unsigned long i) const { return Slot(i).m_opacity; }
    bool GetControlVisible(unsigned long i) const { return (Slot(i).m_flags & GUIGROUPSLOT::VISIBLE) != 0; }
    bool GetControlEnabled(unsigned long i) const { return (Slot(i).m_flags & GUIGROUPSLOT::ENABLED) != 0; }
    const SCRIPTBASE<>& GetGroupCommand(unsigned long i) const;

    const GUIGROUPSLOT& Slot(unsigned long i) const
    {
        return i < m_slotCount ? m_slots[i] : GUIGROUPSLOT::DEFAULT;
    }
    unsigned int GetSlotCount() const { return m_slotCount; }
    unsigned int GetGroupCommandCount() const { return m_commandCount; }

private:
    // The slot to write, the array grown to hold it; null (logged) for an index of 32 or more.
    GUIGROUPSLOT* WritableSlot(unsigned long i, const char* attribute);
    void EmptyArrays();

    SCRIPTBASE<> m_onActivate;
    SCRIPTBASE<> m_onDeactivate;
    SCRIPTBASE<> m_onStep;
    int m_timeSpace = 1;
    CONSTANTSTRING<char> m_cursor;
    unsigned int m_flags = 0;
    unsigned int m_slotCount = 0;
    GUIGROUPSLOT* m_slots = nullptr;
    unsigned int m_commandCount = 0;
    GUIGROUPCOMMAND* m_commands = nullptr;
};

class GUIGROUPMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guigroup".
    GUIGROUPMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
    // The templates, then the empty screen "_empty_screen_base" when there is none.
    void OnLoad() override;

    // The template of that name, its "_WideScreen" variant preferred on a wide screen; never creates one.
    SAFEID GetGuiGroupMasterId(const char* name);
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIGROUP)

class GUIGROUP : public GUICLICKABLE
{
    KORVAN_HEAP_CHILD(GUIGROUP, CMDBASE)
    KORVAN_CMD_MEMBERS(GUIGROUP, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    // Takes the cursor the template names, when it names one.
    GUIGROUP(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    CMDBASE* FindObjectInMyContext(const char* name) override;
    int GetType() const override { return GUICONTROLTYPE_GROUP; }
    int GetBaseType() const override { return GUICONTROLTYPE_CLICKABLE; }
    // Builds the children from the template.
    void Init() override;
    // The deactivation script (once activated), the children, then the control itself.
    void Destroy() override;
    // The activation script at the first step, the children, the step script, the own step.
    void Step() override;
    void ForceActualization() override;
    void MarkScreenPosDirty() override;
    void MarkSizeDirty() override;
    void MarkOrientationDirty() override;
    void MarkZSortDirty() override;
    void MarkOpacityDirty() override;
    void MarkVisibleDirty() override;
    void MarkEnabledDirty() override;
    void MarkAllDirty() override;

    // Commands.
    virtual SRESULT AddControl(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ReplaceControl(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CloseControl(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ReloadControl(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RunCmd(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EvalCmd(const CALLBACKARGUMENT& arguments);
    virtual SRESULT OverrideControl(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RandomReload(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ForceClick(const CALLBACKARGUMENT& arguments);

    GUICONTROL* AddControl(const char* master, const char* name, const VECTOR2& pos, const VECTOR2& size,
                           float opacity, int zSort);
    bool ReplaceControl(const char* name, const char* master);
    bool ReloadControl(const char* name);
    // A child of the template, in a slot, not yet placed nor initialised.
    GUICONTROL* InternalAddControl(const char* master);
    GUICONTROL* InternalAddControl(const SAFEID& master);
    GUICONTROL* InternalAddControl(int slot, const SAFEID& master);
    // From a child's Destroy: empties its slot.
    bool RemoveControl(GUICONTROL* control);
    GUICONTROL* GetControlRecurssive(const char* name);
    bool RunCommand(int index);
    SRESULT EvalCommand(int index);
    void RunActivationScript();
    bool RandomReload();

    int GetNumControls() const { return m_usedSlots; }
    GUICONTROL* GetChild(int slot) const
    {
        return slot >= 0 && slot < GUIGROUP_SLOTS ? m_children[slot] : nullptr;
    }
    GUIGROUPMASTER* GetGroupMaster() const { return dynamic_cast<GUIGROUPMASTER*>(m_master); }
    bool IsActivated() const { return m_activated; }
    const SAFEID& GetCurrentRandomControl() const { return m_currentRandomControl; }
    int GetCurrentRandomSlot() const { return m_currentRandomSlot; }

private:
    // The first child, not being destroyed, of that name (exactly, or ignoring case).
    GUICONTROL* FindChild(const char* name, bool ignoreCase) const;
    // Places a child as template slot i says and initialises it.
    void BuildFromSlot(GUICONTROL* child, int slot);
    int CountTemplateControls() const;

    int m_usedSlots = 0;
    GUICONTROL* m_children[GUIGROUP_SLOTS] = {};
    bool m_activated = false;
    SAFEID m_currentRandomControl;
    // No template slot until a random child is built.
    int m_currentRandomSlot = -1;
};

typedef GUICONTROL* (*GUICONTROLCREATOR)(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);
// The factories by control kind; a kind not built yet has none.
extern GUICONTROLCREATOR g_guiControlCreator[GUICONTROLTYPE_COUNT];
