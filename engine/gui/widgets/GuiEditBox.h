// Edit boxes: GUIEDITBOX is a clickable holding one line of typed wide text: a background (a rollover while
// the pointer is over it), the text with a caret and a selection in a second colour, a clipboard of its own,
// limits on the length and the characters, no leading space on request, stars for a password, a script on the
// enter key. A click starts editing, the pointer leaving ends it. Typed text is shown as typed: the text
// resource's tag openers in it are broken up, so typing never runs script. Its template GUIEDITBOXMASTER
// holds the limits, pictures, font and colours; its manager GUIEDITBOXMANAGER has the type code "GEBX".
#pragma once

#include "gui/GuiClickable.h"
#include "gui/widgets/GuiWidgetText.h"
#include "resources/ResourceManager.h"

class DECALRESOURCE;

class GUIEDITBOXMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_MEMBERS(GUIEDITBOXMASTER, , override)

public:
    enum FLAG : unsigned int
    {
        CARETBLINK = 1u << 0,
        DONTALLOWSTARTSPACES = 1u << 1,
        ISPASSWORD = 1u << 2
    };

    // The mouse area covers the whole box.
    GUIEDITBOXMASTER(RESOURCEMANAGER* manager, const char* name);

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetTexture(const TEXTUREDESC& texture) { m_texture = texture; }
    virtual void SetRolloverTexture(const TEXTUREDESC& texture) { m_rolloverTexture = texture; }
    virtual void SetFont(const CONSTANTSTRING<char>& font);
    virtual void SetTextColor(RGBCOLOR color) { m_textColor = color; }
    virtual void SetSelTextColor(RGBCOLOR color) { m_selTextColor = color; }
    virtual void SetTextSize(const VECTOR2& size) { m_textSize = size; }
    virtual void SetCaretChar(const CONSTANTSTRING<wchar_t>& caret);
    virtual void SetCaretBlink(bool on) { SetFlag(CARETBLINK, on); }
    virtual void SetMaxLen(int length) { m_maxLen = length; }
    virtual void SetLimitChars(const CONSTANTSTRING<wchar_t>& characters);
    virtual void SetOnEnterKey(const SCRIPTBASE<>& script);
    virtual void SetDontAllowStartSpaces(bool on) { SetFlag(DONTALLOWSTARTSPACES, on); }
    virtual void SetIsPassword(bool on) { SetFlag(ISPASSWORD, on); }
    virtual void SetTextAlignment(int alignment) { m_textAlignment = alignment; }
    virtual void SetTextAlignmentV(int alignment) { m_textAlignmentV = alignment; }
    virtual void SetText(const FIXEDSTRING<512, wchar_t>& text) { m_text = text.S(); }

    const TEXTUREDESC& GetTexture() const { return m_texture; }
    const TEXTUREDESC& GetRolloverTexture() const { return m_rolloverTexture; }
    const CONSTANTSTRING<char>& GetFont() const { return m_font; }
    RGBCOLOR GetTextColor() const { return m_textColor; }
    RGBCOLOR GetSelTextColor() const { return m_selTextColor; }
    const VECTOR2& GetTextSize() const { return m_textSize; }
    const CONSTANTSTRING<wchar_t>& GetCaretChar() const { return m_caretChar; }
    bool GetCaretBlink() const { return (m_flags & CARETBLINK) != 0; }
    int GetMaxLen() const { return m_maxLen; }
    const CONSTANTSTRING<wchar_t>& GetLimitChars() const { return m_limitChars; }
    const SCRIPTBASE<>& GetOnEnterKey() const { return m_onEnterKey; }
    bool GetDontAllowStartSpaces() const { return (m_flags & DONTALLOWSTARTSPACES) != 0; }
    bool GetIsPassword() const { return (m_flags & ISPASSWORD) != 0; }
    int GetTextAlignment() const { return m_textAlignment; }
    int GetTextAlignmentV() const { return m_textAlignmentV; }
    const wchar_t* GetText() const { return m_text.S(); }

private:
    void SetFlag(unsigned int flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

    FIXEDSTRING<512, wchar_t> m_text;
    SCRIPTBASE<> m_onEnterKey;
    TEXTUREDESC m_texture;
    TEXTUREDESC m_rolloverTexture;
    VECTOR2 m_textSize{0.05f, 0.05f};
    CONSTANTSTRING<char> m_font;
    CONSTANTSTRING<wchar_t> m_caretChar{L"_"};
    int m_maxLen = 30;
    CONSTANTSTRING<wchar_t> m_limitChars;
    int m_textAlignment = 0;
    int m_textAlignmentV = 1;
    unsigned int m_flags = CARETBLINK;
    RGBCOLOR m_textColor{255, 255, 255};
    RGBCOLOR m_selTextColor{0, 255, 255};
};

class GUIEDITBOXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guieditbox".
    GUIEDITBOXMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    void Step() override {}
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIEDITBOX)

class GUIEDITBOX : public GUICLICKABLE
{
    KORVAN_CMD_MEMBERS(GUIEDITBOX, , override)

public:
    // Key codes the box reads.
    enum KEY
    {
        KEY_BACKSPACE = 8,
        KEY_TAB = 9,
        KEY_ENTER = 10,
        KEY_SHIFT = 16,
        KEY_CTRL = 17,
        KEY_LEFT = 197,
        KEY_RIGHT = 199,
        KEY_DELETE = 206
    };

    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUIEDITBOX(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer) : GUICLICKABLE(master, parent, layer)
    {
    }

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_EDITBOX; }
    int GetBaseType() const override { return GUICONTROLTYPE_CLICKABLE; }
    void Init() override;
    void Destroy() override;
    // The held key's repeat, the value and the shown text, then the control's step.
    void Step() override;
    void UpdateResources() override;
    // The clickable's click, then editing.
    void Click() override;
    void MouseOver() override;
    // Ends editing.
    void MouseOut() override;
    bool CanBeClick() override { return true; }
    bool OnGuiKeyDown(int key) override;
    bool OnGuiKeyChar(wchar_t c) override;
    bool OnGuiKeyUp(int key) override;

    // The value becomes the left part: the caret at its end, no limit applied.
    virtual void SetValue(const FIXEDSTRING<512, wchar_t>& value);
    // Shown until the next step.
    virtual void SetText(const FIXEDSTRING<512, wchar_t>& text);
    virtual void SetTextColor(RGBCOLOR color);
    virtual void SetTextScale(float scale);
    virtual void SetBackground(const TEXTUREDESC& texture);
    virtual SRESULT SetBackgroundVertices(const CALLBACKARGUMENT& arguments);
    // Corners from four absolute screen positions (VECTOR2 arguments); no command names it.
    virtual SRESULT SetBackgroundVerticesScreenPos(const CALLBACKARGUMENT& arguments);
    // The rollover quad's corners (four VECTOR3 arguments); no command names it.
    virtual SRESULT SetRolloverVertices(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DoneInput(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Length(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsEmpty(const CALLBACKARGUMENT& arguments);

    // The corners of the background and rollover quads in the decal's local space, handed on when the copy
    // exists; the screen-position form turns each point into the background corner that lies there.
    void SetBackgroundVertices(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d);
    void SetBackgroundVerticesScreenPos(const VECTOR2& a, const VECTOR2& b, const VECTOR2& c, const VECTOR2& d);
    void SetRolloverVertices(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d);
    const VECTOR3* GetBackgroundCorners() const { return m_backgroundCorners; }
    const VECTOR3* GetRolloverCorners() const { return m_rolloverCorners; }

    // True without an enter script, else what its run answers.
    bool DoneInput();
    // The character typed at the caret, within the template's limits.
    void AddChar(wchar_t c);

    const wchar_t* GetValue() const { return m_value.S(); }
    const wchar_t* GetText() const { return m_text.GetText(); }
    RGBCOLOR GetTextColor() const { return m_text.GetColor(); }
    float GetTextScale() const { return m_text.GetScale(); }
    const TEXTUREDESC& GetBackground() const { return m_background; }
    bool IsEditing() const { return m_editing; }
    const wchar_t* GetLeft() const { return m_left.S(); }
    const wchar_t* GetSelection() const { return m_selection.S(); }
    const wchar_t* GetRight() const { return m_right.S(); }
    const wchar_t* GetClipboard() const { return m_clipboard.S(); }
    TEXTRESOURCE* GetTextResource() const { return m_text.GetResource(); }
    DECALRESOURCE* GetBackgroundDecal() const;
    DECALRESOURCE* GetRolloverDecal() const;

private:
    GUIEDITBOXMASTER* Master() const;
    bool TakesKeys();
    void Assemble();
    void DisplayText();
    const wchar_t* CursorState() const;
    void KeyLeft();
    void KeyRight();
    void Backspace();

    FIXEDSTRING<512, wchar_t> m_value;
    GUIWIDGETTEXT m_text;
    TEXTUREDESC m_background;
    bool m_editing = false;
    SAFEID m_backgroundId;
    SAFEID m_rolloverId;
    FIXEDSTRING<512, wchar_t> m_left;
    FIXEDSTRING<512, wchar_t> m_right;
    FIXEDSTRING<512, wchar_t> m_selection;
    bool m_caretAtSelectionEnd = true;
    FIXEDSTRING<512, wchar_t> m_clipboard;
    bool m_backspaceHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    bool m_shiftHeld = false;
    bool m_ctrlHeld = false;
    float m_repeatTimer = 0.5f;
    VECTOR3 m_backgroundCorners[4];
    VECTOR3 m_rolloverCorners[4];
};
