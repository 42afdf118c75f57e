// Progress bars: GUIPROGRESSBAR shows a value within a range as a fill growing from the left over a
// background; the fill decal is cut to the reached fraction, its texture cut with it (not squeezed). Scripts
// drive it through Value, Increment and IncrementByValue, and replace its background through Background. Its
// template GUIPROGRESSBARMASTER names the two textures, the range, the step, the fill's centre and its two
// offsets; its manager GUIPROGRESSBARMANAGER has the type code "GPGB".
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class DECALRESOURCE;

class GUIPROGRESSBARMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_MEMBERS(GUIPROGRESSBARMASTER, , override)

public:
    GUIPROGRESSBARMASTER(RESOURCEMANAGER* manager, const char* name) : GUICONTROLMASTER(manager, name) {}

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetProgressTexture(const TEXTUREDESC& texture);
    virtual void SetBackgroundTexture(const TEXTUREDESC& texture);
    virtual void SetRange(const VECTOR2& range) { m_range = range; }
    virtual void SetIncrement(float step) { m_increment = step; }
    virtual void SetPos(const VECTOR2& pos) { m_pos = pos; }
    virtual void SetBarStartOffset(float offset) { m_barStartOffset = offset; }
    virtual void SetBarEndOffset(float offset) { m_barEndOffset = offset; }

    const TEXTUREDESC& GetProgressTexture() const { return m_progressTexture; }
    const TEXTUREDESC& GetBackgroundTexture() const { return m_backgroundTexture; }
    const VECTOR2& GetRange() const { return m_range; }
    float GetIncrement() const { return m_increment; }
    const VECTOR2& GetPos() const { return m_pos; }
    float GetBarStartOffset() const { return m_barStartOffset; }
    float GetBarEndOffset() const { return m_barEndOffset; }

private:
    TEXTUREDESC m_progressTexture;
    TEXTUREDESC m_backgroundTexture;
    VECTOR2 m_range{0.0f, 1.0f};
    float m_increment = 1.0f;
    VECTOR2 m_pos{0.0f, 0.0f};
    float m_barStartOffset = 0.0f;
    float m_barEndOffset = 0.0f;
};

class GUIPROGRESSBARMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiprogressbar".
    GUIPROGRESSBARMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIPROGRESSBAR)

class GUIPROGRESSBAR : public GUICONTROL
{
    KORVAN_CMD_MEMBERS(GUIPROGRESSBAR, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    // The value starts at the range's minimum.
    GUIPROGRESSBAR(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_PROGRESSBAR; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    // Registration, the background decal, then the fill decal and its texture rectangle.
    void Init() override;
    // Both decals go first.
    void Destroy() override;
    // The background over the control area, the fill cut to the value's fraction above it.
    void UpdateResources() override;

    // Clamped to the range, placed at once.
    virtual void SetValue(float value);
    // A new background decal (none for the default reference), placed at once.
    virtual void SetBackground(const TEXTUREDESC& texture);
    virtual SRESULT Increment(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IncrementByValue(const CALLBACKARGUMENT& arguments);

    float GetValue() const { return m_value; }
    const TEXTUREDESC& GetBackground() const { return m_background; }
    DECALRESOURCE* GetFillDecal() const;
    DECALRESOURCE* GetBackgroundDecal() const;
    // The fraction of the control's width the fill covers, from the value and the offsets.
    float GetFill() const;

private:
    GUIPROGRESSBARMASTER* Master() const;

    TEXTUREDESC m_background;
    float m_value = 0.0f;
    SAFEID m_fillId;
    SAFEID m_backgroundId;
    float m_uv[4] = {0.0f, 1.0f, 0.0f, 1.0f}; // left, right, top, bottom
    VECTOR3 m_corners[4] = {VECTOR3(0.5f, 0.5f, 0.0f), VECTOR3(0.5f, -0.5f, 0.0f), VECTOR3(-0.5f, 0.5f, 0.0f),
                            VECTOR3(-0.5f, -0.5f, 0.0f)};
};
