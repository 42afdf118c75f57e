// Labels: GUILABEL shows one wide text in a bitmap font through a copy of the font (TEXTRESOURCE) that wraps,
// aligns and draws it over the label's area; it can shrink the characters until the text fits (FitHeight).
// Its template GUILABELMASTER names the font, the character size, the alignments, the line spacing, the
// colour and the initial text; its manager GUILABELMANAGER has the type code "GLBL".
#pragma once

#include "foundation/ShortString.h"
#include "gui/GuiControl.h"
#include "gui/widgets/GuiWidgetText.h"
#include "resources/ResourceManager.h"

class TEXTRESOURCE;

class GUILABELMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_MEMBERS(GUILABELMASTER, , override)

public:
    GUILABELMASTER(RESOURCEMANAGER* manager, const char* name) : GUICONTROLMASTER(manager, name) {}

    // Finds the named strings the text quotes ('[' ':' name ']') and walks them too.
    void FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                std::set<std::string>* files) override;
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetText(const CONSTANTSTRING<wchar_t>& text);
    virtual void SetFont(const CONSTANTSTRING<char>& font);
    virtual void SetTextSize(const VECTOR2& size) { m_textSize = size; }
    virtual void SetLineSpacingFactor(float factor) { m_lineSpacingFactor = factor; }
    virtual void SetTextAlignment(int alignment) { m_textAlignment = alignment; }
    virtual void SetTextAlignmentV(int alignment) { m_textAlignmentV = alignment; }
    virtual void SetTextColor(RGBCOLOR color) { m_textColor = color; }

    const CONSTANTSTRING<wchar_t>& GetText() const { return m_text; }
    const CONSTANTSTRING<char>& GetFont() const { return m_font; }
    const VECTOR2& GetTextSize() const { return m_textSize; }
    float GetLineSpacingFactor() const { return m_lineSpacingFactor; }
    int GetTextAlignment() const { return m_textAlignment; }
    int GetTextAlignmentV() const { return m_textAlignmentV; }
    RGBCOLOR GetTextColor() const { return m_textColor; }

private:
    VECTOR2 m_textSize{0.05f, 0.05f};
    CONSTANTSTRING<wchar_t> m_text;
    CONSTANTSTRING<char> m_font;
    float m_lineSpacingFactor = 1.0f;
    int m_textAlignment = 1;
    int m_textAlignmentV = 1;
    RGBCOLOR m_textColor{255, 255, 255};
};

class GUILABELMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guilabel".
    GUILABELMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUILABEL)

class GUILABEL : public GUICONTROL
{
    KORVAN_CMD_MEMBERS(GUILABEL, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUILABEL(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer) : GUICONTROL(master, parent, layer) {}

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_LABEL; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    // Registration, then a copy of the template's font with its text, alignments and colour (nothing of
    // these without a font copy).
    void Init() override;
    // The font copy goes first.
    void Destroy() override;
    // The text box over the template's control area, characters of the template's size times the scale.
    void UpdateResources() override;

    // Lays the text out at once.
    virtual void SetText(const FIXEDSTRING<512, wchar_t>& text);
    virtual void SetTextColor(RGBCOLOR color);
    // A new scale takes effect at the next step.
    virtual void SetTextScale(float scale);

    // The largest scale (1.0 down in steps of 0.05) at which the text fits the box, kept as the text scale.
    void FitHeight();

    const wchar_t* GetText() const { return m_text.GetText(); }
    RGBCOLOR GetTextColor() const { return m_text.GetColor(); }
    float GetTextScale() const { return m_text.GetScale(); }
    TEXTRESOURCE* GetTextResource() const { return m_text.GetResource(); }

private:
    GUILABELMASTER* Master() const;

    GUIWIDGETTEXT m_text;
};
