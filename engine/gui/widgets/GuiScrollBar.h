// Scroll bars: GUISCROLLBAR is a clickable showing a value within a range as a scroller sliding between two
// arrows over a background. A click on an arrow steps the value by the template's delta, a click on the bar
// or the scroller jumps to the clicked place; the value can snap to steps of the delta. Each part has a
// roll-over picture shown while the pointer is over it. Its template GUISCROLLBARMASTER names the pictures,
// the parts' sizes, the range and the delta; its manager GUISCROLLBARMANAGER has the type code "GBAR".
#pragma once

#include "gui/GuiClickable.h"
#include "resources/ResourceManager.h"

class DECALRESOURCE;

class GUISCROLLBARMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_MEMBERS(GUISCROLLBARMASTER, , override)

public:
    GUISCROLLBARMASTER(RESOURCEMANAGER* manager, const char* name) : GUICLICKABLEMASTER(manager, name) {}

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    // The eight pictures: the four parts (minimum arrow, maximum arrow, background, scroller) and their
    // roll-overs, in attribute order.
    enum TEXTURE
    {
        MINARROW,
        MAXARROW,
        BACKGROUND,
        SCROLLER,
        ROLLMINARROW,
        ROLLMAXARROW,
        ROLLBACKGROUND,
        ROLLSCROLLER,
        TEXTURE_COUNT
    };
    virtual void SetMinArrow(const TEXTUREDESC& t) { m_textures[MINARROW] = t; }
    virtual void SetMaxArrow(const TEXTUREDESC& t) { m_textures[MAXARROW] = t; }
    virtual void SetBackground(const TEXTUREDESC& t) { m_textures[BACKGROUND] = t; }
    virtual void SetScroller(const TEXTUREDESC& t) { m_textures[SCROLLER] = t; }
    virtual void SetRollMinArrow(const TEXTUREDESC& t) { m_textures[ROLLMINARROW] = t; }
    virtual void SetRollMaxArrow(const TEXTUREDESC& t) { m_textures[ROLLMAXARROW] = t; }
    virtual void SetRollBackground(const TEXTUREDESC& t) { m_textures[ROLLBACKGROUND] = t; }
    virtual void SetRollScroller(const TEXTUREDESC& t) { m_textures[ROLLSCROLLER] = t; }
    virtual void SetMinArrowScale(const VECTOR2& s) { m_minArrowScale = s; }
    virtual void SetMaxArrowScale(const VECTOR2& s) { m_maxArrowScale = s; }
    virtual void SetScrollerScale(const VECTOR2& s) { m_scrollerScale = s; }
    virtual void SetRange(const VECTOR2& r) { m_range = r; }
    virtual void SetChangeDelta(float d) { m_changeDelta = d; }
    virtual void SetDiscrete(bool on) { m_discrete = on; }
    // The path attributes are kept only.
    virtual void SetPathTexture(const CONSTANTSTRING<char>& name);
    virtual void SetPathStartOffset(float offset) { m_pathStartOffset = offset; }
    virtual void SetPathEndOffset(float offset) { m_pathEndOffset = offset; }

    const TEXTUREDESC& GetTexture(int which) const { return m_textures[which]; }
    const TEXTUREDESC& GetMinArrow() const { return m_textures[MINARROW]; }
    const TEXTUREDESC& GetMaxArrow() const { return m_textures[MAXARROW]; }
    const TEXTUREDESC& GetBackground() const { return m_textures[BACKGROUND]; }
    const TEXTUREDESC& GetScroller() const { return m_textures[SCROLLER]; }
    const TEXTUREDESC& GetRollMinArrow() const { return m_textures[ROLLMINARROW]; }
    const TEXTUREDESC& GetRollMaxArrow() const { return m_textures[ROLLMAXARROW]; }
    const TEXTUREDESC& GetRollBackground() const { return m_textures[ROLLBACKGROUND]; }
    const TEXTUREDESC& GetRollScroller() const { return m_textures[ROLLSCROLLER]; }
    const VECTOR2& GetMinArrowScale() const { return m_minArrowScale; }
    const VECTOR2& GetMaxArrowScale() const { return m_maxArrowScale; }
    const VECTOR2& GetScrollerScale() const { return m_scrollerScale; }
    const VECTOR2& GetRange() const { return m_range; }
    float GetChangeDelta() const { return m_changeDelta; }
    bool GetDiscrete() const { return m_discrete; }
    const CONSTANTSTRING<char>& GetPathTexture() const { return m_pathTexture; }
    float GetPathStartOffset() const { return m_pathStartOffset; }
    float GetPathEndOffset() const { return m_pathEndOffset; }

private:
    TEXTUREDESC m_textures[TEXTURE_COUNT];
    VECTOR2 m_minArrowScale{1.0f, 1.0f};
    VECTOR2 m_maxArrowScale{1.0f, 1.0f};
    VECTOR2 m_scrollerScale{1.0f, 1.0f};
    VECTOR2 m_range{0.0f, 1.0f};
    float m_changeDelta = 1.0f;
    bool m_discrete = false;
    CONSTANTSTRING<char> m_pathTexture;
    float m_pathStartOffset = 0.0f;
    float m_pathEndOffset = 0.0f;
};

class GUISCROLLBARMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiscrollbar".
    GUISCROLLBARMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUISCROLLBAR)

class GUISCROLLBAR : public GUICLICKABLE
{
    KORVAN_CMD_MEMBERS(GUISCROLLBAR, , override)

public:
    // The parts; the roll-over of part p is decal p + 4.
    enum DECALSIDS
    {
        DECAL_MINARROW = 0,
        DECAL_MAXARROW = 1,
        DECAL_SCROLLER = 2,
        DECAL_BACKGROUND = 3,
        DECAL_COUNT = 8
    };

    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUISCROLLBAR(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
        : GUICLICKABLE(master, parent, layer)
    {
    }

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_SCROLLBAR; }
    int GetBaseType() const override { return GUICONTROLTYPE_CLICKABLE; }
    // The clickable's set-up, the four parts (shown) and their roll-overs (hidden), then the template's
    // range.
    void Init() override;
    void Destroy() override;
    // The arrows at the ends, the scroller along its travel, the background across.
    void UpdateResources() override;
    // Steps or jumps by the part under the cursor, then the clickable's click.
    void Click() override;
    void MouseOver() override;
    void MouseOut() override;
    bool CanBeClick() override { return true; }

    // Clamped to the range and, for a discrete bar, snapped to steps of the delta.
    virtual void SetValue(float value);
    virtual void SetRange(const VECTOR2& range);
    virtual void SetBackground(const TEXTUREDESC& texture);
    virtual SRESULT StepDown(const CALLBACKARGUMENT& arguments);
    virtual SRESULT StepUp(const CALLBACKARGUMENT& arguments);
    void StepDown();
    void StepUp();

    // The part at a control-relative position: the arrows first, then the scroller, else the background.
    int CheckOverScrollbar(float x, float y);
    // The value at a control-relative x along the scroller's travel.
    float GetValueFromPos(float x);

    float GetValue() const { return m_value; }
    const VECTOR2& GetRange() const { return m_range; }
    const TEXTUREDESC& GetBackground() const { return m_background; }
    int GetHovered() const { return m_hovered; }
    DECALRESOURCE* GetDecal(int slot) const;
    float GetScrollerX() const { return m_scrollerPos.x; }

private:
    GUISCROLLBARMASTER* Master() const;
    // The parts' sizes and centres, and the scroller's travel, from the template and the value.
    void Layout();
    void ShowRollover(int part, bool show);

    VECTOR2 m_range{1.0f, 1.0f};
    TEXTUREDESC m_background;
    float m_value = 0.0f;
    VECTOR2 m_minArrowSize{0.0f, 0.0f};
    VECTOR2 m_maxArrowSize{0.0f, 0.0f};
    VECTOR2 m_scrollerSize{0.0f, 0.0f};
    float m_minArrowX = 0.0f;
    float m_maxArrowX = 0.0f;
    VECTOR2 m_scrollerPos{0.0f, 0.0f};
    float m_travelLeft = 0.0f;
    float m_travelRight = 0.0f;
    int m_hovered = DECAL_BACKGROUND;
    SAFEID m_decals[DECAL_COUNT];
    VECTOR3 m_corners[4] = {VECTOR3(0.5f, 0.5f, 0.0f), VECTOR3(0.5f, -0.5f, 0.0f), VECTOR3(-0.5f, 0.5f, 0.0f),
                            VECTOR3(-0.5f, -0.5f, 0.0f)};
};
