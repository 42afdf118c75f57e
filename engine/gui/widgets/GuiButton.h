// Buttons: GUIBUTTON is a clickable that shows a background decal, a rollover decal instead while it has its
// cursor's focus, and a text over both (as a label's, without fitting or line spacing). Scripts move the
// corners of the two quads. Its template GUIBUTTONMASTER names the two textures, the font, the character
// size, the alignments, the colour and the initial text; its manager GUIBUTTONMANAGER has the type code
// "GBUT".
#pragma once

#include "gui/GuiClickable.h"
#include "gui/widgets/GuiWidgetText.h"
#include "resources/ResourceManager.h"

class DECALRESOURCE;

class GUIBUTTONMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_MEMBERS(GUIBUTTONMASTER, , override)

public:
    // The mouse area covers the whole button.
    GUIBUTTONMASTER(RESOURCEMANAGER* manager, const char* name);

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetTexture(const TEXTUREDESC& texture);
    virtual void SetRolloverTexture(const TEXTUREDESC& texture);
    virtual void SetText(const CONSTANTSTRING<wchar_t>& text);
    virtual void SetFont(const CONSTANTSTRING<char>& font);
    virtual void SetTextSize(const VECTOR2& size) { m_textSize = size; }
    virtual void SetTextAlignment(int alignment) { m_textAlignment = alignment; }
    virtual void SetTextAlignmentV(int alignment) { m_textAlignmentV = alignment; }
    virtual void SetTextColor(RGBCOLOR color) { m_textColor = color; }

    const TEXTUREDESC& GetTexture() const { return m_texture; }
    const TEXTUREDESC& GetRolloverTexture() const { return m_rolloverTexture; }
    const CONSTANTSTRING<wchar_t>& GetText() const { return m_text; }
    const CONSTANTSTRING<char>& GetFont() const { return m_font; }
    const VECTOR2& GetTextSize() const { return m_textSize; }
    int GetTextAlignment() const { return m_textAlignment; }
    int GetTextAlignmentV() const { return m_textAlignmentV; }
    RGBCOLOR GetTextColor() const { return m_textColor; }

private:
    TEXTUREDESC m_texture;
    TEXTUREDESC m_rolloverTexture;
    VECTOR2 m_textSize{0.05f, 0.05f};
    CONSTANTSTRING<wchar_t> m_text;
    CONSTANTSTRING<char> m_font;
    int m_textAlignment = 1;
    int m_textAlignmentV = 1;
    RGBCOLOR m_textColor{255, 255, 255};
};

class GUIBUTTONMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guibutton".
    GUIBUTTONMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIBUTTON)

class GUIBUTTON : public GUICLICKABLE
{
    KORVAN_CMD_MEMBERS(GUIBUTTON, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUIBUTTON(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer) : GUICLICKABLE(master, parent, layer)
    {
    }

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_BUTTON; }
    int GetBaseType() const override { return GUICONTROLTYPE_CLICKABLE; }
    // The clickable's set-up, then the background (shown), the rollover (hidden) and the text.
    void Init() override;
    // The three copies go first.
    void Destroy() override;
    // Background at z 0, rollover at z 1, text at z 2, all over the template's control area.
    void UpdateResources() override;
    // The rollover replaces the background while the button has the focus (when there is a rollover).
    void MouseOver() override;
    void MouseOut() override;
    bool CanBeClick() override { return true; }

    virtual void SetText(const FIXEDSTRING<512, wchar_t>& text);
    virtual void SetTextColor(RGBCOLOR color);
    virtual void SetTextScale(float scale);
    // A new background decal (none for the default reference), shown and placed at once.
    virtual void SetBackground(const TEXTUREDESC& texture);
    virtual SRESULT SetBackgroundVertices(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetBackgroundVerticesScreenPos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetRolloverVertices(const CALLBACKARGUMENT& arguments);

    void SetBackgroundVertices(const VECTOR3 corners[4]);
    void SetRolloverVertices(const VECTOR3 corners[4]);

    const wchar_t* GetText() const { return m_text.GetText(); }
    RGBCOLOR GetTextColor() const { return m_text.GetColor(); }
    float GetTextScale() const { return m_text.GetScale(); }
    const TEXTUREDESC& GetBackground() const { return m_background; }
    TEXTRESOURCE* GetTextResource() const { return m_text.GetResource(); }
    DECALRESOURCE* GetBackgroundDecal() const;
    DECALRESOURCE* GetRolloverDecal() const;

private:
    GUIBUTTONMASTER* Master() const;

    GUIWIDGETTEXT m_text;
    TEXTUREDESC m_background;
    SAFEID m_backgroundId;
    SAFEID m_rolloverId;
    VECTOR3 m_backgroundCorners[4];
    VECTOR3 m_rolloverCorners[4];
};
