// Clickable controls and their templates: focus, clicks, input registration, the hit test, key-binding texts
// and their tables.
#include "gui/GuiClickable.h"

#include <cstdlib>
#include <cstring>

#include "actors/ActorArguments.h"
#include "app/Input.h"
#include "command/CmdMgr.h"
#include "foundation/Parser.h"
#include "foundation/PlatformUtil.h"
#include "gui/Cursor.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/gui.h"

// ---- the template

KORVAN_CMD_DEFINE_ABSTRACT(GUICLICKABLEMASTER, GUICONTROLMASTER)

CMDINFO GUICLICKABLEMASTER::_CMD_GUICLICKABLEMASTER[] = {KORVAN_CMD_END_ROW};
// Both loading and scripts reach the fields through these setter pairs, so setting a key-binding
// text by its attribute name also rebuilds its table.
ATTINFO GUICLICKABLEMASTER::_ATT_GUICLICKABLEMASTER[] = {
    AttRow<ATTTYPE_BOOL>("TabNavigation", &GUICLICKABLEMASTER::GetTabNavigation,
                         &GUICLICKABLEMASTER::SetTabNavigation),
    AttRow<ATTTYPE_SCRIPT>("OnClick", &GUICLICKABLEMASTER::GetOnClick, &GUICLICKABLEMASTER::SetOnClick),
    AttRow<ATTTYPE_SCRIPT>("OnDblClick", &GUICLICKABLEMASTER::GetOnDblClick,
                           &GUICLICKABLEMASTER::SetOnDblClick),
    AttRow<ATTTYPE_SCRIPT>("OnMouseOver", &GUICLICKABLEMASTER::GetOnMouseOver,
                           &GUICLICKABLEMASTER::SetOnMouseOver),
    AttRow<ATTTYPE_SCRIPT>("OnMouseOut", &GUICLICKABLEMASTER::GetOnMouseOut,
                           &GUICLICKABLEMASTER::SetOnMouseOut),
    AttRow<ATTTYPE_V2>("MouseAreaOffset", &GUICLICKABLEMASTER::GetMouseAreaOffset,
                       &GUICLICKABLEMASTER::SetMouseAreaOffset),
    AttRow<ATTTYPE_V2>("MouseAreaSize", &GUICLICKABLEMASTER::GetMouseAreaSize,
                       &GUICLICKABLEMASTER::SetMouseAreaSize),
    AttRow<ATTTYPE_BOOL>("PassMouseOverToFather", &GUICLICKABLEMASTER::GetPassMouseOverToFather,
                         &GUICLICKABLEMASTER::SetPassMouseOverToFather),
    AttRow<ATTTYPE_BOOL>("ReplicateDefaultButtons", &GUICLICKABLEMASTER::GetReplicateDefaultButtons,
                         &GUICLICKABLEMASTER::SetReplicateDefaultButtons),
    AttRow<ATTTYPE_STRING>("KeyBindingsActive", &GUICLICKABLEMASTER::GetKeyBindingsActive,
                           &GUICLICKABLEMASTER::SetKeyBindingsActive),
    AttRow<ATTTYPE_STRING>("KeyBindingsOnFocus", &GUICLICKABLEMASTER::GetKeyBindingsOnFocus,
                           &GUICLICKABLEMASTER::SetKeyBindingsOnFocus),
    AttRow<ATTTYPE_STRING>("OnMouseOverSound", &GUICLICKABLEMASTER::GetOnMouseOverSound,
                           &GUICLICKABLEMASTER::SetOnMouseOverSound),
    AttRow<ATTTYPE_STRING>("OnMouseClickSound", &GUICLICKABLEMASTER::GetOnMouseClickSound,
                           &GUICLICKABLEMASTER::SetOnMouseClickSound),
    KORVAN_ATT_END_ROW,
};

GUICLICKABLEMASTER::GUICLICKABLEMASTER(RESOURCEMANAGER* manager, const char* name)
    : GUICONTROLMASTER(manager, name)
{
}

GUICLICKABLEMASTER::~GUICLICKABLEMASTER() = default;

// Copies through the setters, so a subclass that overrides one sees the copied value too. The
// binding tables themselves are not copied: they are rebuilt from the texts, so a binding added by
// AddKeyBinding alone does not come across.
bool GUICLICKABLEMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    // The base class may accept a source that is not a clickable template. In that case the base
    // attributes are already copied when this returns false.
    GUICLICKABLEMASTER* other = dynamic_cast<GUICLICKABLEMASTER*>(source);
    if (!other)
        return false;
    SetTabNavigation(other->GetTabNavigation());
    SetOnClick(other->GetOnClick());
    SetOnDblClick(other->GetOnDblClick());
    SetOnMouseOver(other->GetOnMouseOver());
    SetOnMouseOut(other->GetOnMouseOut());
    SetMouseAreaOffset(other->GetMouseAreaOffset());
    SetMouseAreaSize(other->GetMouseAreaSize());
    SetPassMouseOverToFather(other->GetPassMouseOverToFather());
    // Must come before the two key-binding texts: parsing them re-enables the bindings of live
    // controls, and EnableKeyBindings reads this switch to decide which extra codes to mark.
    SetReplicateDefaultButtons(other->GetReplicateDefaultButtons());
    SetKeyBindingsActive(other->GetKeyBindingsActive());
    SetKeyBindingsOnFocus(other->GetKeyBindingsOnFocus());
    SetOnMouseOverSound(other->GetOnMouseOverSound());
    SetOnMouseClickSound(other->GetOnMouseClickSound());
    return true;
}

void GUICLICKABLEMASTER::SetKeyBindingsActive(const CONSTANTSTRING<char>& text)
{
    m_keyBindingsActive = text;
    ParseKeyBindings(KEYBINDING_ACTIVE, m_keyBindingsActive.S());
}

void GUICLICKABLEMASTER::SetKeyBindingsOnFocus(const CONSTANTSTRING<char>& text)
{
    m_keyBindingsOnFocus = text;
    ParseKeyBindings(KEYBINDING_ONFOCUS, m_keyBindingsOnFocus.S());
}

// Takes the live users off the template, rebuilds one table and puts the same number of users
// back. With three live controls the count goes from 3 to 0 and back to 3, and each
// EnableKeyBindings call marks the new codes with the router. A bad line is logged and skipped,
// and the lines after it are still read.
void GUICLICKABLEMASTER::ParseKeyBindings(int type, const char* text)
{
    int disabled = 0;
    while (m_enableCount > 0)
    {
        DisableKeyBindings();
        ++disabled;
    }
    // Only the table of this type is emptied; the other keeps its bindings.
    m_bindings[type].clear();
    // Defaults go in before the text is read, so a line of the text with the same code replaces
    // the default. An override is not told which type is being rebuilt, and it runs for both.
    OnAddDefaultKeyBindings();
    PARSER lines;
    lines.Explode(text ? text : "", "\n");
    for (int i = 0; i < lines.m_argc; ++i)
    {
        const char* line = lines.GetArgv(i);
        // The first equals sign ends the key word, so the script may hold more of them:
        // "enter=a=1" binds the script "a=1" to Enter. Spaces around the word are not trimmed here
        // and would become part of it.
        const char* equals = std::strchr(line, '=');
        if (!equals)
        {
            LOG::w("Master:%s - invalid format in key bindings! '%s'", GetName().S(), line);
            continue;
        }
        const std::string word(line, static_cast<size_t>(equals - line));
        const int code = GetKeyBindingWordMask(word.c_str());
        if (code == 0)
        {
            LOG::w("invalid key name in key bindings line! %s %s", GetName().S(), line);
            continue;
        }
        AddKeyBinding(type, code, equals + 1, g_scriptInterpreterDefault);
    }
    for (int i = 0; i < disabled; ++i)
        EnableKeyBindings();
}

void GUICLICKABLEMASTER::AddKeyBinding(int type, int code, const char* script, unsigned int interpreter)
{
    // A code holds one script per table, so a later binding for the same code replaces the earlier
    // one.
    m_bindings[type][code] = SCRIPTBASE<>(script, interpreter);
}

// Tries the forms in order: a single character, an optional "-" for release, the fixed words, then
// "but" buttons and "f" function keys. The order matters, because "butback" and "butstart" would
// otherwise be read by their first letter after "but".
int GUICLICKABLEMASTER::GetKeyBindingWordMask(const char* word)
{
    if (!word || !word[0])
        return 0;
    if (word[1] == 0)
    {
        // ASCII letters are lowered, so "A" and "a" give the same code. Bytes from 0x80 up become
        // negative as a signed char and are returned unlowered. This case also comes before the
        // prefix and function-key forms, so a lone "-" or "f" is the character itself.
        const signed char c = static_cast<signed char>(word[0]);
        return c >= 0 ? LowerChar(c) : c;
    }
    int release = 0;
    const char* rest = word;
    if (rest[0] == '-')
    {
        // The release flag is added to the code of the rest of the word: "-esc" gives 0x1B + 0x800
        // = 0x81B.
        release = GUIKEY_RELEASE;
        ++rest;
    }
    static const struct
    {
        const char* m_word;
        int m_code;
    } s_words[] = {{"up", GUIKEY_UP},       {"down", GUIKEY_DOWN},    {"left", GUIKEY_LEFT},
                   {"right", GUIKEY_RIGHT}, {"shift", 0x10000},       {"ctrl", 0x20000},
                   {"alt", 0x40000},        {"enter", GUIKEY_ENTER},  {"esc", GUIKEY_ESC},
                   {"tab", GUIKEY_TAB},     {"butback", GUIKEY_BACK}, {"butstart", GUIKEY_START},
                   {"home", GUIKEY_HOME}};
    for (const auto& entry : s_words)
        if (stricmp(rest, entry.m_word) == 0)
            return entry.m_code + release;
    int code = 0;
    // The "but" prefix ignores case, but the characters after it must be lower case.
    if (strnicmp(rest, "but", 3) == 0 && std::strlen(word) > 3)
    {
        // Some platforms swap the meaning of the A and B buttons. The bindings name the physical
        // button while the codes name accept and cancel, so the two are exchanged here when A does
        // not accept. Without an input object A counts as accept. The choice is made at parse time
        // and stored in the table as a code.
        const bool aAccepts = !g_input || g_input->PLATFORMGetAButtonAccept();
        const char key = rest[3];
        const char next = key ? rest[4] : 0;
        if (key == 'a')
            code = aAccepts ? GUIKEY_ACCEPT : GUIKEY_CANCEL;
        else if (key == 'b')
            code = aAccepts ? GUIKEY_CANCEL : GUIKEY_ACCEPT;
        else if (key == 'x')
            code = GUIKEY_X;
        else if (key == 'y')
            code = GUIKEY_Y;
        else if (key == 'r')
            code = next == 's' ? 0x409 : (next == 't' ? 0x407 : 0);
        else if (key == 'l')
            code = next == 's' ? 0x408 : (next == 't' ? 0x406 : 0);
        else if (key == '1')
            code = 0x40B;
        else if (key == '2')
            code = 0x40C;
    }
    else if (rest[0] == 'f')
    {
        // Function keys have consecutive codes from 0xD0: "f1" gives 0xCF + 1 = 0xD0 and "f12"
        // gives 0xCF + 12 = 0xDB. A number outside 1 to 12, or no number, leaves the code at 0.
        const int n = std::atoi(rest + 1);
        if (n >= 1 && n <= 12)
            code = 0xCF + n;
    }
    return code + release;
}

void GUICLICKABLEMASTER::EnableKeyBindings()
{
    // The count rises even without a router, so it stays paired with DisableKeyBindings.
    ++m_enableCount;
    if (!g_guiInput)
        return;
    for (const auto& table : m_bindings)
        for (const auto& binding : table)
        {
            // Codes of both tables are marked, whether or not the control has the focus.
            g_guiInput->MarkBoundCode(binding.first);
            // RunKeyBinding turns Start into accept and Back into cancel when the switch is on, so
            // those buttons have to be marked as well. The two places must keep the same pairs.
            if (GetReplicateDefaultButtons() && binding.first == GUIKEY_ACCEPT)
                g_guiInput->MarkBoundCode(GUIKEY_START);
            if (GetReplicateDefaultButtons() && binding.first == GUIKEY_CANCEL)
                g_guiInput->MarkBoundCode(GUIKEY_BACK);
        }
}

void GUICLICKABLEMASTER::DisableKeyBindings()
{
    // Lowers the count only; the marks made in the router are not taken back here.
    --m_enableCount;
}

// Returns true when a binding exists, even if there is no command manager to run its script, so
// the result tells whether the code is bound and not whether a script ran.
bool GUICLICKABLEMASTER::RunKeyBinding(int type, int code, const SAFEID& context)
{
    // The type indexes the array of tables, so it is checked first.
    if (type < 0 || type >= KEYBINDING_TYPES)
        return false;
    // The translation is done on the incoming code before the lookup, so with the switch on a
    // Start press finds the accept binding. Release codes are not translated: Start's release,
    // 0x404 + 0x800 = 0xC04, is looked up as it is.
    if (GetReplicateDefaultButtons())
    {
        if (code == GUIKEY_START)
            code = GUIKEY_ACCEPT;
        else if (code == GUIKEY_BACK)
            code = GUIKEY_CANCEL;
    }
    auto binding = m_bindings[type].find(code);
    if (binding == m_bindings[type].end())
        return false;
    // The script may change the template's bindings: run a copy.
    SCRIPTBASE<> script(binding->second);
    if (g_cmdMgr)
        g_cmdMgr->RunScript(&script, context);
    return true;
}

// ---- the control

KORVAN_CMD_DEFINE_ABSTRACT(GUICLICKABLE, GUICONTROL)

CMDINFO GUICLICKABLE::_CMD_GUICLICKABLE[] = {
    CmdRow("Click", 0, 1,
           static_cast<SRESULT (GUICLICKABLE::*)(const CALLBACKARGUMENT&)>(&GUICLICKABLE::Click)),
    CmdRow("DClick", 0, 1, &GUICLICKABLE::DClick),
    CmdRow("GetCursorMask", 0, 0, &GUICLICKABLE::GetCursorMask),
    CmdRow("HasFocus", 0, 0, &GUICLICKABLE::HasFocus),
    CmdRow("OverrideCursor", 1, 1,
           static_cast<SRESULT (GUICLICKABLE::*)(const CALLBACKARGUMENT&)>(&GUICLICKABLE::OverrideCursor)),
    KORVAN_CMD_END_ROW,
};
ATTINFO GUICLICKABLE::_ATT_GUICLICKABLE[] = {KORVAN_ATT_END_ROW};

GUICONTROL* GUICLICKABLE::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUICLICKABLE(master, parent, layer);
}

// Only the cursor is chosen here; registration with the layer waits for Init. With neither a
// parent nor a cursor manager the cursor stays null.
GUICLICKABLE::GUICLICKABLE(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
    : GUICONTROL(master, parent, layer)
{
    if (parent)
        m_cursor = parent->GetCursor();
    else if (g_CURSORManager)
        m_cursor = g_CURSORManager->GetDefaultCursor();
}

// The cursors hold plain pointers to clickables in their lists and focused sets, so a deleted
// control has to be removed from them or they would dangle.
GUICLICKABLE::~GUICLICKABLE()
{
    if (g_CURSORManager)
        g_CURSORManager->ForgetClickable(this);
}

void GUICLICKABLE::SetVisible(bool visible)
{
    // The base state must change first, because UpdateInputEnabled reads it back.
    GUICONTROL::SetVisible(visible);
    UpdateInputEnabled();
}

void GUICLICKABLE::SetEnabled(bool enabled)
{
    GUICONTROL::SetEnabled(enabled);
    UpdateInputEnabled();
}

// Raises the template's enable count once; DetachDestroyed lowers it once, so the two must stay
// paired.
void GUICLICKABLE::Init()
{
    GUICONTROL::Init();
    if (GUICLICKABLEMASTER* master = GetClickableMaster())
        master->EnableKeyBindings();
    UpdateInputEnabled();
}

void GUICLICKABLE::Destroy()
{
    // The teardown runs only if the mark is accepted, which keeps the template's enable count from
    // being lowered again.
    if (MarkBeingDestroyed())
        DetachDestroyed();
}

// SetEnabled(false) takes the control out of its layer's input before the base class detaches it.
void GUICLICKABLE::DetachDestroyed()
{
    SetEnabled(false);
    if (GUICLICKABLEMASTER* master = GetClickableMaster())
        master->DisableKeyBindings();
    GUICONTROL::DetachDestroyed();
}

// Compares the wanted state with m_takesInput and acts only on a change, so each registration is
// matched by one removal: hiding a control and then disabling it unregisters it once. A control
// with no mouse area still registers if its template has key bindings. It must be called after any
// change to the states it reads.
void GUICLICKABLE::UpdateInputEnabled()
{
    GUICLICKABLEMASTER* master = GetClickableMaster();
    const bool takes = !IsBeingDestroyed() && IsVisible() && IsEnabled() &&
                       (CanBeClick() || (master && master->HasKeyBindings()));
    if (takes && !m_takesInput)
    {
        m_takesInput = true;
        if (m_layer)
            m_layer->RegisterClickable(this);
    }
    else if (!takes && m_takesInput)
    {
        m_takesInput = false;
        if (m_layer)
            m_layer->UnregisterClickable(this);
    }
}

// Both sides must be above zero. The template's default area is 0 by 0, so a control cannot be hit
// until its template sets a size.
bool GUICLICKABLE::CanBeClick()
{
    GUICLICKABLEMASTER* master = GetClickableMaster();
    return master && master->GetMouseAreaSize().x > 0.0f && master->GetMouseAreaSize().y > 0.0f;
}

// The mouse area is measured in fractions of the control's size and centred on its offset. For a
// control of 0.4 by 0.2, a relative point of (0.1, 0.05) becomes (0.25, 0.25); an area of size 1
// by 1 with no offset spans -0.5 to 0.5 on both axes, so it hits. The edges count as inside.
bool GUICLICKABLE::CheckOver(float x, float y)
{
    GUICLICKABLEMASTER* master = GetClickableMaster();
    if (!master)
        return false;
    const VECTOR2 r = AbsToRelScreenPos(VECTOR2(x, y));
    const VECTOR2& ctrl = master->GetCtrlSize();
    // A control size of zero on an axis would divide by zero, so the unscaled position is used on
    // that axis.
    const float u = ctrl.x != 0.0f ? r.x / ctrl.x : r.x;
    const float v = ctrl.y != 0.0f ? r.y / ctrl.y : r.y;
    const VECTOR2& offset = master->GetMouseAreaOffset();
    const VECTOR2& size = master->GetMouseAreaSize();
    return u >= offset.x - size.x / 2.0f && u <= offset.x + size.x / 2.0f && v >= offset.y - size.y / 2.0f &&
           v <= offset.y + size.y / 2.0f;
}

// Only a change of focus calls MouseOver or MouseOut. The flag is set before the call, so a script
// that asks HasFocus sees the new state, and setting the same focus again from inside it does
// nothing.
void GUICLICKABLE::SetHasFocus(bool focus)
{
    if (m_hasFocus && !focus)
    {
        m_hasFocus = false;
        MouseOut();
    }
    else if (!m_hasFocus && focus)
    {
        m_hasFocus = true;
        MouseOver();
    }
}

void GUICLICKABLE::RunTemplateScript(const SCRIPTBASE<>& script)
{
    if (script.IsEmpty() || !g_cmdMgr)
        return;
    // The cast is needed because RunScript takes a pointer to a non-const script while the
    // template hands out const references.
    g_cmdMgr->RunScript(const_cast<SCRIPTBASE<>*>(&script), GetSafeId());
}

void GUICLICKABLE::MouseOver()
{
    GUICLICKABLEMASTER* master = GetClickableMaster();
    if (g_gui)
    {
        g_gui->PlaySelectSound();
        const bool named = master && master->GetOnMouseOverSound().S()[0] != 0;
        g_gui->SetSelectSoundOverride(named ? master->GetOnMouseOverSound().S() : nullptr);
    }
    if (master)
        RunTemplateScript(master->GetOnMouseOver());
}

void GUICLICKABLE::MouseOut()
{
    if (GUICLICKABLEMASTER* master = GetClickableMaster())
        RunTemplateScript(master->GetOnMouseOut());
}

void GUICLICKABLE::Click()
{
    GUICLICKABLEMASTER* master = GetClickableMaster();
    if (g_gui)
    {
        g_gui->PlayClickSound();
        const bool named = master && master->GetOnMouseClickSound().S()[0] != 0;
        g_gui->SetClickSoundOverride(named ? master->GetOnMouseClickSound().S() : nullptr);
    }
    if (master)
        RunTemplateScript(master->GetOnClick());
}

// Uses the template's click sound name as well, since there is no separate one for double clicks.
void GUICLICKABLE::DoubleClick()
{
    GUICLICKABLEMASTER* master = GetClickableMaster();
    if (g_gui)
    {
        g_gui->PlayClickSound();
        const bool named = master && master->GetOnMouseClickSound().S()[0] != 0;
        g_gui->SetClickSoundOverride(named ? master->GetOnMouseClickSound().S() : nullptr);
    }
    if (master)
        RunTemplateScript(master->GetOnDblClick());
}

// Turns a click noted by SetClickPending into a real one and tells whether it did. Several notes
// before one check give a single click.
bool GUICLICKABLE::CheckDoClick()
{
    if (!m_clickPending)
        return false;
    // Cleared before the click runs, so a click noted by the script itself is kept for the next
    // check.
    m_clickPending = false;
    Click();
    return true;
}

bool GUICLICKABLE::CheckDoDblClick()
{
    if (!m_doubleClickPending)
        return false;
    m_doubleClickPending = false;
    DoubleClick();
    return true;
}

bool GUICLICKABLE::RunKeyBinding(int type, int code)
{
    GUICLICKABLEMASTER* master = GetClickableMaster();
    return master && master->RunKeyBinding(type, code, GetSafeId());
}

// Changes the cursor while the control is out of the layer's input, so it leaves under the old
// cursor and comes back under the new one. Child groups pass the cursor on in the same way, and
// children that are not clickable are skipped.
bool GUICLICKABLE::OverrideCursor(CURSORMASTER* cursor)
{
    if (cursor == m_cursor)
        return true;
    // A control that takes input was enabled, so enabling it again at the end restores its state.
    // One that was not taking input is left as it was and is not enabled by accident.
    const bool wasTaking = m_takesInput;
    if (wasTaking)
        SetEnabled(false);
    m_cursor = cursor;
    if (GUIGROUP* group = dynamic_cast<GUIGROUP*>(this))
        for (int slot = 0; slot < group->GetNumControls(); ++slot)
            if (GUICLICKABLE* child = dynamic_cast<GUICLICKABLE*>(group->GetChild(slot)))
                child->OverrideCursor(cursor);
    if (wasTaking)
        SetEnabled(true);
    return true;
}

// ---- commands

namespace
{
// Runs an action with the device given (when it is one) as the router's current device.
template <class ACTION> void WithDevice(const CALLBACKARGUMENT& arguments, ACTION action)
{
    int device = -1;
    // The device is optional and sits at index 1; -1 stands for none, and the action then runs
    // with the router's current device untouched.
    if (arguments.GetCount() > 1)
        device = IntArgument(arguments, 1);
    if (device != -1 && g_guiInput)
        g_guiInput->SetCurrentInputDevice(device);
    action();
    // Undone under the same condition as the set, so the two calls stay paired around the action.
    if (device != -1 && g_guiInput)
        g_guiInput->UnsetCurrentInputDevice();
}
} // namespace

SRESULT GUICLICKABLE::Click(const CALLBACKARGUMENT& arguments)
{
    // Calls the overload without arguments, which is virtual, so a subclass's own click runs.
    WithDevice(arguments, [this]() { Click(); });
    return BoolResult(true);
}

SRESULT GUICLICKABLE::DClick(const CALLBACKARGUMENT& arguments)
{
    WithDevice(arguments, [this]() { DoubleClick(); });
    return BoolResult(true);
}

SRESULT GUICLICKABLE::GetCursorMask(const CALLBACKARGUMENT&)
{
    return IntResult(m_cursor ? m_cursor->GetOwnedDevices() : 0);
}

SRESULT GUICLICKABLE::HasFocus(const CALLBACKARGUMENT&)
{
    return BoolResult(m_hasFocus);
}

SRESULT GUICLICKABLE::OverrideCursor(const CALLBACKARGUMENT& arguments)
{
    CURSORMASTER* cursor =
        g_CURSORManager ? dynamic_cast<CURSORMASTER*>(g_CURSORManager->GetMaster(TextArgument(arguments, 1)))
                        : nullptr;
    // If the name yields no cursor template, the control keeps its present cursor and the command
    // reports false.
    if (!cursor)
        return BoolResult(false);
    return BoolResult(OverrideCursor(cursor));
}
