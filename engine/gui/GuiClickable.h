// GUICLICKABLE, the control that a cursor can rest on, click and double-click and that runs key bindings, and
// GUICLICKABLEMASTER, its template: the click, double-click, mouse-over and mouse-out scripts, the two sound
// names, the mouse area and the two key-binding texts with their tables of key code to script.
//
// Key codes are shared with the input router: keyboard characters and keys, the remotes' buttons (0x400 on)
// and the four directions (0xC5 to 0xC8); 0x800 added marks a release.
#pragma once

#include <map>

#include "gui/GuiControl.h"

class CURSORMASTER;

enum KEYBINDINGTYPE
{
    KEYBINDING_ACTIVE = 0,
    KEYBINDING_ONFOCUS = 1,
    KEYBINDING_TYPES = 2
};

// Key codes the router sends.
enum GUIKEYCODE
{
    GUIKEY_TAB = 0x09,
    GUIKEY_ENTER = 0x0A,
    GUIKEY_RETURN = 0x0D,
    GUIKEY_ESC = 0x1B,
    GUIKEY_LEFT = 0xC5,
    GUIKEY_UP = 0xC6,
    GUIKEY_RIGHT = 0xC7,
    GUIKEY_DOWN = 0xC8,
    GUIKEY_ACCEPT = 0x400,
    GUIKEY_CANCEL = 0x401,
    GUIKEY_X = 0x402,
    GUIKEY_Y = 0x403,
    GUIKEY_START = 0x404,
    GUIKEY_BACK = 0x405,
    GUIKEY_HOME = 0x40A,
    GUIKEY_RELEASE = 0x800
};

class GUICLICKABLEMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_MEMBERS(GUICLICKABLEMASTER, , override)

public:
    enum SWITCH : unsigned int
    {
        TABNAVIGATION = 1u << 0,
        PASSMOUSEOVERTOFATHER = 1u << 1,
        REPLICATEDEFAULTBUTTONS = 1u << 2
    };

    GUICLICKABLEMASTER(RESOURCEMANAGER* manager, const char* name);
    ~GUICLICKABLEMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;

    // Called after a table is emptied and before its text is read; no binding of its own here.
    virtual void OnAddDefaultKeyBindings() {}
    virtual void SetTabNavigation(bool on) { SetSwitch(TABNAVIGATION, on); }
    virtual void SetOnClick(const SCRIPTBASE<>& script) { m_onClick = script; }
    virtual void SetOnDblClick(const SCRIPTBASE<>& script) { m_onDblClick = script; }
    virtual void SetOnMouseOver(const SCRIPTBASE<>& script) { m_onMouseOver = script; }
    virtual void SetOnMouseOut(const SCRIPTBASE<>& script) { m_onMouseOut = script; }
    virtual void SetMouseAreaOffset(const VECTOR2& offset) { m_mouseAreaOffset = offset; }
    virtual void SetMouseAreaSize(const VECTOR2& size) { m_mouseAreaSize = size; }
    virtual void SetPassMouseOverToFather(bool on) { SetSwitch(PASSMOUSEOVERTOFATHER, on); }
    virtual void SetReplicateDefaultButtons(bool on) { SetSwitch(REPLICATEDEFAULTBUTTONS, on); }
    // Store the text, then parse it into the table of its type.
    virtual void SetKeyBindingsActive(const CONSTANTSTRING<char>& text);
    virtual void SetKeyBindingsOnFocus(const CONSTANTSTRING<char>& text);
    virtual void SetOnMouseOverSound(const CONSTANTSTRING<char>& name) { m_onMouseOverSound = name; }
    virtual void SetOnMouseClickSound(const CONSTANTSTRING<char>& name) { m_onMouseClickSound = name; }

    bool GetTabNavigation() const { return Switch(TABNAVIGATION); }
    const SCRIPTBASE<>& GetOnClick() const { return m_onClick; }
    const SCRIPTBASE<>& GetOnDblClick() const { return m_onDblClick; }
    const SCRIPTBASE<>& GetOnMouseOver() const { return m_onMouseOver; }
    const SCRIPTBASE<>& GetOnMouseOut() const { return m_onMouseOut; }
    const VECTOR2& GetMouseAreaOffset() const { return m_mouseAreaOffset; }
    const VECTOR2& GetMouseAreaSize() const { return m_mouseAreaSize; }
    bool GetPassMouseOverToFather() const { return Switch(PASSMOUSEOVERTOFATHER); }
    bool GetReplicateDefaultButtons() const { return Switch(REPLICATEDEFAULTBUTTONS); }
    const CONSTANTSTRING<char>& GetKeyBindingsActive() const { return m_keyBindingsActive; }
    const CONSTANTSTRING<char>& GetKeyBindingsOnFocus() const { return m_keyBindingsOnFocus; }
    const CONSTANTSTRING<char>& GetOnMouseOverSound() const { return m_onMouseOverSound; }
    const CONSTANTSTRING<char>& GetOnMouseClickSound() const { return m_onMouseClickSound; }

    // Rebuilds table `type` from a binding text ("key=script" lines); live users mark the new codes.
    void ParseKeyBindings(int type, const char* text);
    void AddKeyBinding(int type, int code, const char* script, unsigned int interpreter);
    // The key code of a key word; 0 for a word that is no key.
    static int GetKeyBindingWordMask(const char* word);
    // One live control more (fewer) uses the bindings; enabling marks the codes with the router.
    void EnableKeyBindings();
    void DisableKeyBindings();
    // Runs the binding of that type and code with the control as context; false when there is none.
    bool RunKeyBinding(int type, int code, const SAFEID& context);
    bool HasKeyBindings() const { return !m_bindings[0].empty() || !m_bindings[1].empty(); }
    const std::map<int, SCRIPTBASE<>>& GetKeyBindings(int type) const { return m_bindings[type]; }
    int GetEnableCount() const { return m_enableCount; }

private:
    bool Switch(unsigned int bit) const { return (m_switches & bit) != 0; }
    void SetSwitch(unsigned int bit, bool on) { m_switches = on ? (m_switches | bit) : (m_switches & ~bit); }

    std::map<int, SCRIPTBASE<>> m_bindings[KEYBINDING_TYPES];
    int m_enableCount = 0;
    SCRIPTBASE<> m_onClick;
    SCRIPTBASE<> m_onDblClick;
    SCRIPTBASE<> m_onMouseOver;
    SCRIPTBASE<> m_onMouseOut;
    VECTOR2 m_mouseAreaOffset{0.0f, 0.0f};
    VECTOR2 m_mouseAreaSize{0.0f, 0.0f};
    CONSTANTSTRING<char> m_keyBindingsActive;
    CONSTANTSTRING<char> m_keyBindingsOnFocus;
    CONSTANTSTRING<char> m_onMouseOverSound;
    CONSTANTSTRING<char> m_onMouseClickSound;
    unsigned int m_switches = 0;
};

class GUICLICKABLE : public GUICONTROL
{
    KORVAN_CMD_MEMBERS(GUICLICKABLE, , override)

public:
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    // Takes the parent group's cursor, or the default cursor without a parent.
    GUICLICKABLE(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);
    // No cursor keeps the control in its lists.
    ~GUICLICKABLE() override;

    int GetType() const override { return GUICONTROLTYPE_CLICKABLE; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    // Registration, the template's key bindings, then the input registration.
    void Init() override;
    // Disabled (so out of the input), the key bindings off, then the control's own destruction.
    void Destroy() override;

    // Commands.
    virtual SRESULT GetCursorMask(const CALLBACKARGUMENT& arguments);
    virtual SRESULT OverrideCursor(const CALLBACKARGUMENT& arguments);
    virtual SRESULT HasFocus(const CALLBACKARGUMENT& arguments);
    virtual void Click();
    virtual SRESULT Click(const CALLBACKARGUMENT& arguments);
    virtual void DoubleClick();
    virtual SRESULT DClick(const CALLBACKARGUMENT& arguments);
    virtual void MouseOver();
    virtual void MouseOut();
    // Whether the pointer can hit the control: a mouse area of positive size.
    virtual bool CanBeClick();
    virtual bool OnGuiKeyDown(int) { return false; }
    virtual bool OnGuiKeyChar(wchar_t) { return false; }
    virtual bool OnGuiKeyUp(int) { return false; }

    // Takes or leaves its layer's input as its effective state and key bindings say.
    void UpdateInputEnabled();
    // The hit test of an absolute screen position against the mouse area.
    bool CheckOver(float x, float y);
    void SetHasFocus(bool focus);
    bool CheckDoClick();
    bool CheckDoDblClick();
    void SetClickPending() { m_clickPending = true; }
    void SetDoubleClickPending() { m_doubleClickPending = true; }
    bool RunKeyBinding(int type, int code);
    // Gives the control (and every clickable below a group) that cursor.
    bool OverrideCursor(CURSORMASTER* cursor);

    GUICLICKABLEMASTER* GetClickableMaster() const { return dynamic_cast<GUICLICKABLEMASTER*>(m_master); }
    CURSORMASTER* GetCursor() const { return m_cursor; }
    bool GetHasFocus() const { return m_hasFocus; }
    bool TakesInput() const { return m_takesInput; }
    bool IsClickPending() const { return m_clickPending; }

protected:
    // The second half of Destroy (GUICONTROL::MarkBeingDestroyed comes first).
    void DetachDestroyed();

    CURSORMASTER* m_cursor = nullptr;

private:
    // Runs a template script with the control as context.
    void RunTemplateScript(const SCRIPTBASE<>& script);

    bool m_hasFocus = false;
    bool m_takesInput = false;
    bool m_clickPending = false;
    bool m_doubleClickPending = false;
};
