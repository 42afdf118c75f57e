// Edit boxes: the control, its template and their manager.
#include "gui/widgets/GuiEditBox.h"

#include <cwchar>

#include "app/Input.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "gui/GuiLayer.h"
#include "models/Decal.h"
#include "resources/Resources.h"
#include "text/TextResource.h"

// Lets the user type and edit a text, kept as three pieces: m_left, m_selection and m_right, with
// the caret at one end of the selection. A click starts editing and MouseOut ends it; in between,
// the key handlers move characters from piece to piece, add them or remove them. Each Step repeats
// a held key, joins the pieces into m_value and rebuilds the shown string with its colour tags and
// caret. Limits, colours, caret and the Enter script are read from the template through Master().
// Init has to run before there is a text or decal to show, and Destroy releases them before the
// base class.
KORVAN_CMD_DEFINE_ABSTRACT(GUIEDITBOXMASTER, GUICLICKABLEMASTER)

CMDINFO GUIEDITBOXMASTER::_CMD_GUIEDITBOXMASTER[] = {KORVAN_CMD_END_ROW};
// Each row needs a matching line in DoCloneAttributes, or a clone would not receive the value. The
// alignment rows translate between the names in the string tables and the stored integers.
ATTINFO GUIEDITBOXMASTER::_ATT_GUIEDITBOXMASTER[] = {
    AttRow<ATTTYPE_TEXTURE>("Texture", &GUIEDITBOXMASTER::GetTexture, &GUIEDITBOXMASTER::SetTexture),
    AttRow<ATTTYPE_TEXTURE>("RolloverTexture", &GUIEDITBOXMASTER::GetRolloverTexture,
                            &GUIEDITBOXMASTER::SetRolloverTexture),
    AttRow<ATTTYPE_STRING>("Font", &GUIEDITBOXMASTER::GetFont, &GUIEDITBOXMASTER::SetFont),
    AttRow<ATTTYPE_RGB>("TextColor", &GUIEDITBOXMASTER::GetTextColor, &GUIEDITBOXMASTER::SetTextColor),
    AttRow<ATTTYPE_RGB>("SelTextColor", &GUIEDITBOXMASTER::GetSelTextColor,
                        &GUIEDITBOXMASTER::SetSelTextColor),
    AttRow<ATTTYPE_V2>("TextSize", &GUIEDITBOXMASTER::GetTextSize, &GUIEDITBOXMASTER::SetTextSize),
    AttRow<ATTTYPE_UNICODESTRING>("CaretChar", &GUIEDITBOXMASTER::GetCaretChar,
                                  &GUIEDITBOXMASTER::SetCaretChar),
    AttRow<ATTTYPE_BOOL>("CaretBlink", &GUIEDITBOXMASTER::GetCaretBlink, &GUIEDITBOXMASTER::SetCaretBlink),
    AttRow<ATTTYPE_INT>("MaxLen", &GUIEDITBOXMASTER::GetMaxLen, &GUIEDITBOXMASTER::SetMaxLen),
    AttRow<ATTTYPE_UNICODESTRING>("LimitChars", &GUIEDITBOXMASTER::GetLimitChars,
                                  &GUIEDITBOXMASTER::SetLimitChars),
    AttRow<ATTTYPE_SCRIPT>("OnEnterKey", &GUIEDITBOXMASTER::GetOnEnterKey, &GUIEDITBOXMASTER::SetOnEnterKey),
    AttRow<ATTTYPE_BOOL>("DontAllowStartSpaces", &GUIEDITBOXMASTER::GetDontAllowStartSpaces,
                         &GUIEDITBOXMASTER::SetDontAllowStartSpaces),
    AttRow<ATTTYPE_BOOL>("IsPassword", &GUIEDITBOXMASTER::GetIsPassword, &GUIEDITBOXMASTER::SetIsPassword),
    AttEnumRow("TextAlignment", TEXTALIGNMENTSTRINGS, &GUIEDITBOXMASTER::GetTextAlignment,
               &GUIEDITBOXMASTER::SetTextAlignment),
    AttEnumRow("TextAlignmentV", TEXTALIGNMENTVSTRINGS, &GUIEDITBOXMASTER::GetTextAlignmentV,
               &GUIEDITBOXMASTER::SetTextAlignmentV),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("Text", &GUIEDITBOXMASTER::GetText, &GUIEDITBOXMASTER::SetText),
    KORVAN_ATT_END_ROW,
};

GUIEDITBOXMASTER::GUIEDITBOXMASTER(RESOURCEMANAGER* manager, const char* name)
    : GUICLICKABLEMASTER(manager, name)
{
    // The whole control area takes the mouse, as with a button, so a click anywhere on the box can
    // start editing.
    SetMouseAreaSize(VECTOR2(1.0f, 1.0f));
}

void GUIEDITBOXMASTER::SetFont(const CONSTANTSTRING<char>& font)
{
    // The getter returns a reference to this member, so the argument can be the member itself; the
    // test skips that self-assignment, as in the setters below.
    if (&font != &m_font)
        m_font = font;
}

void GUIEDITBOXMASTER::SetCaretChar(const CONSTANTSTRING<wchar_t>& caret)
{
    if (&caret != &m_caretChar)
        m_caretChar = caret;
}

void GUIEDITBOXMASTER::SetLimitChars(const CONSTANTSTRING<wchar_t>& characters)
{
    if (&characters != &m_limitChars)
        m_limitChars = characters;
}

void GUIEDITBOXMASTER::SetOnEnterKey(const SCRIPTBASE<>& script)
{
    if (&script != &m_onEnterKey)
        m_onEnterKey = script;
}

// The base class goes first and can refuse the clone. After that, a source that is not an edit box
// template ends it with false, before the attributes of this class are touched.
bool GUIEDITBOXMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICLICKABLEMASTER::DoCloneAttributes(source))
        return false;
    GUIEDITBOXMASTER* other = dynamic_cast<GUIEDITBOXMASTER*>(source);
    if (!other)
        return false;
    SetTexture(other->GetTexture());
    SetRolloverTexture(other->GetRolloverTexture());
    SetFont(other->GetFont());
    SetTextColor(other->GetTextColor());
    SetSelTextColor(other->GetSelTextColor());
    SetTextSize(other->GetTextSize());
    SetCaretChar(other->GetCaretChar());
    SetCaretBlink(other->GetCaretBlink());
    SetMaxLen(other->GetMaxLen());
    SetLimitChars(other->GetLimitChars());
    SetOnEnterKey(other->GetOnEnterKey());
    SetDontAllowStartSpaces(other->GetDontAllowStartSpaces());
    SetIsPassword(other->GetIsPassword());
    SetTextAlignment(other->GetTextAlignment());
    SetTextAlignmentV(other->GetTextAlignmentV());
    // GetText's result is put into a 512-character string of its own because that is the type the
    // setter takes.
    SetText(FIXEDSTRING<512, wchar_t>(other->GetText()));
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(GUIEDITBOX)

GUIEDITBOXMANAGER::GUIEDITBOXMANAGER()
{
    SetTemplateName("GUIEDITBOX");
}

RESOURCEMASTER* GUIEDITBOXMANAGER::NewMaster(const char* name)
{
    return new GUIEDITBOXMASTER(this, name);
}

const char* GUIEDITBOXMANAGER::GetResourceTypeCode()
{
    return "GEBX";
}

int GUIEDITBOXMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIEDITBOXMASTERId;
}

// DoneInput and SetBackgroundVertices are overloaded, so their rows in the command table need a
// cast to choose the CALLBACKARGUMENT form; Length and IsEmpty have one form each.
KORVAN_CMD_DEFINE_ABSTRACT(GUIEDITBOX, GUICLICKABLE)

CMDINFO GUIEDITBOX::_CMD_GUIEDITBOX[] = {
    CmdRow("DoneInput", 0, 0,
           static_cast<SRESULT (GUIEDITBOX::*)(const CALLBACKARGUMENT&)>(&GUIEDITBOX::DoneInput)),
    CmdRow("Length", 1, 1, &GUIEDITBOX::Length),
    CmdRow("IsEmpty", 1, 1, &GUIEDITBOX::IsEmpty),
    CmdRow("SetBackgroundVertices", 4, 4,
           static_cast<SRESULT (GUIEDITBOX::*)(const CALLBACKARGUMENT&)>(&GUIEDITBOX::SetBackgroundVertices)),
    KORVAN_CMD_END_ROW,
};
// Value is the text being edited, while Text goes to the widget text that displays it. Setting one
// does not set the other.
ATTINFO GUIEDITBOX::_ATT_GUIEDITBOX[] = {
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("Value", &GUIEDITBOX::GetValue, &GUIEDITBOX::SetValue),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("Text", &GUIEDITBOX::GetText, &GUIEDITBOX::SetText),
    AttRow<ATTTYPE_RGB>("TextColor", &GUIEDITBOX::GetTextColor, &GUIEDITBOX::SetTextColor),
    AttRow<ATTTYPE_FLOAT>("TextScale", &GUIEDITBOX::GetTextScale, &GUIEDITBOX::SetTextScale),
    AttRow<ATTTYPE_TEXTURE>("Background", &GUIEDITBOX::GetBackground, &GUIEDITBOX::SetBackground),
    KORVAN_ATT_END_ROW,
};

namespace
{
size_t Len(const FIXEDSTRING<512, wchar_t>& text)
{
    return std::wcslen(text.S());
}

// The last character of `from` goes to the front of `to`; nothing when `from` is empty.
void MoveLastToFront(FIXEDSTRING<512, wchar_t>& from, FIXEDSTRING<512, wchar_t>& to)
{
    const size_t n = Len(from);
    if (n == 0)
        return;
    // The character is read before the terminator overwrites it. With "abc" and "de" the result is
    // "ab" and "cde".
    const wchar_t c = from.S()[n - 1];
    from.Buffer()[n - 1] = 0;
    // Built in a separate string because `to` is also an input of the Print.
    FIXEDSTRING<512, wchar_t> joined;
    joined.Print(L"%lc%ls", c, to.S());
    to = joined.S();
}

// The first character of `from` goes to the end of `to`; nothing when `from` is empty.
void MoveFirstToEnd(FIXEDSTRING<512, wchar_t>& from, FIXEDSTRING<512, wchar_t>& to)
{
    if (Len(from) == 0)
        return;
    FIXEDSTRING<512, wchar_t> joined;
    joined.Print(L"%ls%lc", to.S(), from.S()[0]);
    to = joined.S();
    // The remainder lies inside `from`'s own buffer, so it is copied out first rather than
    // assigned over itself. With "abc" and "x" the result is "bc" and "xa".
    const FIXEDSTRING<512, wchar_t> rest(from.S() + 1);
    from = rest.S();
}

// As many stars as the text has characters, from one shared text.
const wchar_t* HideText(const wchar_t* text)
{
    // Filled once and not written again, so the pointers handed out for the three pieces can be in
    // use together.
    static wchar_t s_stars[512] = {0};
    if (s_stars[0] == 0)
    {
        for (int i = 0; i < 511; ++i)
            s_stars[i] = L'*';
        s_stars[511] = 0;
    }
    const size_t n = std::wcslen(text);
    // Points into the tail of the stars, so that exactly n remain before the terminator: a text of
    // 3 starts at index 508 and reads "***". Longer texts are held to 511.
    return s_stars + 511 - (n > 511 ? 511 : n);
}

// Typed text as the text resource must show it: an opener directly followed by ':' would start an inline tag
// (a named string, an expression, a picture, a colour...), so a zero-width space goes between them.
void AppendShown(FIXEDSTRING<512, wchar_t>& out, size_t& at, const wchar_t* typed)
{
    wchar_t* buffer = out.Buffer();
    // `at` carries the write position from one call to the next. Stopping at 511 leaves the last
    // of the 512 places for the terminator; what does not fit is dropped.
    for (const wchar_t* c = typed; *c && at < 511; ++c)
    {
        buffer[at++] = *c;
        // Typed "[:" is thus stored as three characters. The bound is tested again because the
        // line above has just moved `at`.
        if (c[1] == L':' && std::wcschr(L"[@{&%!", *c) && at < 511)
            buffer[at++] = 0x200B;
    }
    buffer[at] = 0;
}

// For the box's own colour tags and caret, which must keep their meaning and so get no zero-width
// space. The bound is the same as in AppendShown.
void AppendRaw(FIXEDSTRING<512, wchar_t>& out, size_t& at, const wchar_t* text)
{
    wchar_t* buffer = out.Buffer();
    for (const wchar_t* c = text; *c && at < 511; ++c)
        buffer[at++] = *c;
    buffer[at] = 0;
}
} // namespace

GUICONTROL* GUIEDITBOX::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUIEDITBOX(master, parent, layer);
}

// Null when the template is absent or of another class; callers test for that or fall back on a
// default.
GUIEDITBOXMASTER* GUIEDITBOX::Master() const
{
    return dynamic_cast<GUIEDITBOXMASTER*>(m_master);
}

DECALRESOURCE* GUIEDITBOX::GetBackgroundDecal() const
{
    return DecalOf(m_backgroundId);
}

DECALRESOURCE* GUIEDITBOX::GetRolloverDecal() const
{
    return DecalOf(m_rolloverId);
}

void GUIEDITBOX::Init()
{
    GUICLICKABLE::Init();
    GUIEDITBOXMASTER* master = Master();
    if (!master)
        return;
    // A missing text resource skips only this block; the decals below are still set up.
    if (TEXTRESOURCE* text = m_text.Init(this, master->GetFont().S()))
    {
        SetText(FIXEDSTRING<512, wchar_t>(master->GetText()));
        text->SetAlignment(master->GetTextAlignment());
        text->SetVerticalAlignment(master->GetTextAlignmentV());
        SetTextColor(master->GetTextColor());
        text->SetLineSpacing(1.0f);
        text->Activate(true);
    }
    // Unlike the rollover, the background call also receives m_background, the control's own
    // texture reference that SetBackground stores.
    InitResourcesDecal(m_backgroundId, m_background, master->GetTexture(), true, m_backgroundCorners);
    InitResourcesDecal(m_rolloverId, master->GetRolloverTexture(), false, m_rolloverCorners);
}

void GUIEDITBOX::Destroy()
{
    // A repeated call during destruction stops here, so nothing is released a second time.
    if (IsBeingDestroyed())
        return;
    m_text.Destroy();
    ReleaseDecal(m_backgroundId);
    ReleaseDecal(m_rolloverId);
    GUICLICKABLE::Destroy();
}

void GUIEDITBOX::UpdateResources()
{
    GUIEDITBOXMASTER* master = Master();
    if (!master)
        return;
    const VECTOR2 origin(0.0f, 0.0f);
    UpdateResourcesDecal(m_backgroundId, origin, master->GetCtrlSize(), 0.0f, 1.0f, 0);
    UpdateResourcesDecal(m_rolloverId, origin, master->GetCtrlSize(), 0.0f, 1.0f, 1);
    // TextSize is multiplied by the control's scale: (0.04, 0.05) at scale 2 gives (0.08, 0.1).
    // The text gets the highest layer, 2, above background 0 and rollover 1.
    UpdateResourcesText(m_text.GetId(), m_text.GetScale() * master->GetTextSize(), origin,
                        master->GetCtrlSize(), 0.0f, 1.0f, 2);
    ClearDirty(DIRTY_PLACEMENT);
}

void GUIEDITBOX::Step()
{
    // One repeat at most per Step, and when several keys are held backspace wins over left, and
    // left over right. A disabled box does not repeat but is still assembled and displayed below.
    if (IsEnabled() && (m_backspaceHeld || m_leftHeld || m_rightHeld))
    {
        // Without a kernel no time passes, so the timer stands still.
        m_repeatTimer -= g_kernel ? g_kernel->m_rawDt : 0.0f;
        if (m_repeatTimer <= 0.0f)
        {
            // From the first repeat on, the key acts about every 0.05 seconds. The longer wait
            // before that first repeat is the 0.5 seconds that OnGuiKeyUp puts back.
            m_repeatTimer = 0.05f;
            if (m_backspaceHeld)
            {
                const size_t n = Len(m_left);
                if (n > 0)
                    m_left.Buffer()[n - 1] = 0;
            }
            else if (m_leftHeld)
                KeyLeft();
            else
                KeyRight();
        }
    }
    // Must come after the repeat and before the base Step, so that m_value and the display include
    // this Step's change.
    Assemble();
    DisplayText();
    GUICLICKABLE::Step();
}

void GUIEDITBOX::Assemble()
{
    m_value.Print(L"%ls%ls%ls", m_left.S(), m_selection.S(), m_right.S());
}

// Gives the text to draw at the caret: nothing while not editing, otherwise the template's caret
// string, or "|" when that is empty.
const wchar_t* GUIEDITBOX::CursorState() const
{
    GUIEDITBOXMASTER* master = Master();
    if (!m_editing || !master)
        return L"";
    const double time = g_kernel ? g_kernel->m_realTime : 0.0;
    // The caret changes state every half second: at 3.2 seconds the product is 6, even, and a
    // space is drawn; at 3.7 it is 7 and the caret shows. The space keeps a character in the
    // caret's place.
    if (master->GetCaretBlink() && static_cast<long long>(time * 2.0) % 2 == 0)
        return L" ";
    return master->GetCaretChar().S()[0] ? master->GetCaretChar().S() : L"|";
}

// Builds left, selection tag, selection, text tag and right into one string. With "ab", "c", "d"
// and the caret at the selection's end this reads "ab", tag, "c|", tag, "d"; with the caret at its
// start, "ab", tag, "|c", tag, "d". Only the typed pieces go through AppendShown.
void GUIEDITBOX::DisplayText()
{
    TEXTRESOURCE* text = GetTextResource();
    GUIEDITBOXMASTER* master = Master();
    if (!text || !master)
        return;
    FIXEDSTRING<512, wchar_t> textTag;
    const RGBCOLOR t = master->GetTextColor();
    // A white text colour gives the tag "&:255 255 255;".
    textTag.Print(L"&:%d %d %d;", t.r, t.g, t.b);
    FIXEDSTRING<512, wchar_t> selectionTag;
    const RGBCOLOR s = master->GetSelTextColor();
    selectionTag.Print(L"&:%d %d %d;", s.r, s.g, s.b);
    const bool hide = master->GetIsPassword();
    // In a password box each piece becomes stars of equal length, so the caret and the selection
    // keep their positions.
    const wchar_t* left = hide ? HideText(m_left.S()) : m_left.S();
    const wchar_t* selection = hide ? HideText(m_selection.S()) : m_selection.S();
    const wchar_t* right = hide ? HideText(m_right.S()) : m_right.S();
    FIXEDSTRING<512, wchar_t> shown;
    size_t at = 0;
    AppendShown(shown, at, left);
    AppendRaw(shown, at, selectionTag.S());
    if (m_caretAtSelectionEnd)
    {
        AppendShown(shown, at, selection);
        AppendRaw(shown, at, CursorState());
    }
    else
    {
        AppendRaw(shown, at, CursorState());
        AppendShown(shown, at, selection);
    }
    AppendRaw(shown, at, textTag.S());
    AppendShown(shown, at, right);
    text->SetText(shown.S());
}

void GUIEDITBOX::Click()
{
    GUICLICKABLE::Click();
    // Editing starts with a click, not with the cursor merely being over the box; TakesKeys
    // depends on this flag.
    m_editing = true;
}

void GUIEDITBOX::MouseOver()
{
    GUICLICKABLE::MouseOver();
    DECALRESOURCE* rollover = GetRolloverDecal();
    // With no rollover decal the background has to stay active, or the box would lose its picture.
    if (!rollover)
        return;
    rollover->Activate(true);
    if (DECALRESOURCE* background = GetBackgroundDecal())
        background->Activate(false);
}

void GUIEDITBOX::MouseOut()
{
    GUICLICKABLE::MouseOut();
    if (DECALRESOURCE* rollover = GetRolloverDecal())
    {
        rollover->Activate(false);
        if (DECALRESOURCE* background = GetBackgroundDecal())
            background->Activate(true);
    }
    // Outside the rollover test, so that editing ends with the focus whether or not there is a
    // rollover decal.
    m_editing = false;
}

bool GUIEDITBOX::TakesKeys()
{
    return m_editing && IsEnabled() && IsVisible();
}

// Without shift, "abc" and "d" become "ab" and "cd". With shift, the character enters or leaves
// the selection instead, depending on which end the caret is at. Also called by Step while the key
// is held.
void GUIEDITBOX::KeyLeft()
{
    if (m_shiftHeld)
    {
        // An empty selection has no direction yet, so this first move fixes the caret at its start
        // and the selection grows leftwards.
        if (Len(m_selection) == 0)
            m_caretAtSelectionEnd = false;
        if (m_caretAtSelectionEnd)
            MoveLastToFront(m_selection, m_right);
        else
            MoveLastToFront(m_left, m_selection);
        return;
    }
    // The selection is first joined to the right piece, then the caret still moves one further:
    // "a", "bc", "d" ends as an empty left and "abcd" on the right.
    if (Len(m_selection) > 0)
    {
        FIXEDSTRING<512, wchar_t> joined;
        joined.Print(L"%ls%ls", m_selection.S(), m_right.S());
        m_right = joined.S();
        m_selection = L"";
    }
    MoveLastToFront(m_left, m_right);
}

// Mirror of KeyLeft: without shift the first character of the right piece goes to the end of the
// left one.
void GUIEDITBOX::KeyRight()
{
    if (m_shiftHeld)
    {
        // A new selection begun to the right has its caret at the end, so it grows by taking
        // characters from m_right.
        if (Len(m_selection) == 0)
            m_caretAtSelectionEnd = true;
        if (m_caretAtSelectionEnd)
            MoveFirstToEnd(m_right, m_selection);
        else
            MoveFirstToEnd(m_selection, m_left);
        return;
    }
    // The selection joins the left piece before the move: "a", "bc", "de" ends as "abcd" and "e".
    if (Len(m_selection) > 0)
    {
        FIXEDSTRING<512, wchar_t> joined;
        joined.Print(L"%ls%ls", m_left.S(), m_selection.S());
        m_left = joined.S();
        m_selection = L"";
    }
    MoveFirstToEnd(m_right, m_left);
}

// Returns true for keys the box uses up. Changes made here reach only the three pieces; m_value
// and the display follow in the next Step.
bool GUIEDITBOX::OnGuiKeyDown(int key)
{
    if (!TakesKeys())
        return false;
    GUIEDITBOXMASTER* master = Master();
    if (key == KEY_CTRL)
        m_ctrlHeld = true;
    // Tab is left to whoever handles it next, even while editing.
    if (key == KEY_TAB)
        return false;
    const bool ctrl = g_input && g_input->KeyPressed(KEY_CTRL);
    const bool password = master && master->GetIsPassword();
    // Paste replaces the selection and inserts at the caret, which is the end of m_left. An empty
    // clipboard changes nothing, the selection included.
    if ((key == 22 || key == 'v' || key == 'V') && ctrl && Len(m_clipboard) > 0)
    {
        m_selection = L"";
        // Only what fits is inserted; the clipboard keeps its whole text.
        const long maxLen = master ? master->GetMaxLen() : 30;
        // The selection is already empty and so does not count. With MaxLen 30, 10 characters on
        // the left and 5 on the right, room is 15, and 15 of 20 clipboard characters go in.
        const long room = maxLen - static_cast<long>(Len(m_left) + Len(m_right));
        long count = static_cast<long>(Len(m_clipboard));
        // Signed arithmetic lets room fall below zero when SetValue has put in more than MaxLen;
        // nothing is inserted then.
        if (count > room)
            count = room < 0 ? 0 : room;
        if (static_cast<long>(Len(m_left)) + count < 511)
        {
            FIXEDSTRING<512, wchar_t> joined;
            joined.Print(L"%ls%.*ls", m_left.S(), static_cast<int>(count), m_clipboard.S());
            m_left = joined.S();
        }
    }
    // Copy and cut do nothing in a password box, so the characters behind the stars do not reach
    // the clipboard. Paste has no such test.
    if ((key == 3 || key == 'c' || key == 'C') && ctrl && !password)
        m_clipboard = m_selection.S();
    if ((key == 24 || key == 'x' || key == 'X') && ctrl && !password)
    {
        m_clipboard = m_selection.S();
        m_selection = L"";
    }
    switch (key)
    {
    case KEY_SHIFT:
        m_shiftHeld = true;
        break;
    case KEY_ENTER:
        // No member is read after the script returns; the switch ends and the key counts as used.
        if (master && !master->GetOnEnterKey().IsEmpty() && g_cmdMgr)
            g_cmdMgr->RunScript(const_cast<SCRIPTBASE<>*>(&master->GetOnEnterKey()), GetSafeId());
        break;
    case KEY_LEFT:
        KeyLeft();
        m_leftHeld = true;
        break;
    case KEY_RIGHT:
        KeyRight();
        m_rightHeld = true;
        break;
    case KEY_BACKSPACE:
        // A selection is removed as a whole and does not start the repeat; only a press that took
        // a single character sets the held flag.
        if (Len(m_selection) > 0)
            m_selection = L"";
        else if (Len(m_left) > 0)
        {
            m_left.Buffer()[Len(m_left) - 1] = 0;
            m_backspaceHeld = true;
        }
        break;
    case KEY_DELETE:
        if (Len(m_selection) > 0)
            m_selection = L"";
        else if (Len(m_right) > 0)
        {
            // The rest is copied out first because it lies inside m_right's own buffer.
            const FIXEDSTRING<512, wchar_t> rest(m_right.S() + 1);
            m_right = rest.S();
        }
        break;
    default:
        break;
    }
    return true;
}

// While editing, a character is used up even when it is not inserted, for example with control
// held or when AddChar refuses it.
bool GUIEDITBOX::OnGuiKeyChar(wchar_t c)
{
    if (!TakesKeys())
        return false;
    if (c >= 32 && c <= 127 && !m_ctrlHeld)
    {
        // Dropped before AddChar, so that the new character takes the selection's place and the
        // length check does not count it.
        m_selection = L"";
        AddChar(c);
    }
    return true;
}

void GUIEDITBOX::AddChar(wchar_t c)
{
    GUIEDITBOXMASTER* master = Master();
    if (!master)
        return;
    if (master->GetDontAllowStartSpaces() && c == L' ' && Len(m_value) == 0)
        return;
    // An empty LimitChars allows every character; otherwise the character has to occur in it.
    if (master->GetLimitChars().S()[0] && !std::wcschr(master->GetLimitChars().S(), c))
        return;
    // With MaxLen 30 a box holding 29 characters takes one more and a box holding 30 takes none.
    if (Len(m_right) + Len(m_left) + Len(m_selection) <
        static_cast<size_t>(static_cast<unsigned int>(master->GetMaxLen())))
    {
        FIXEDSTRING<512, wchar_t> joined;
        joined.Print(L"%ls%lc", m_left.S(), c);
        m_left = joined.S();
    }
    // Joined at once, so that the next character typed before a Step finds m_value up to date in
    // the leading-space test.
    Assemble();
}

bool GUIEDITBOX::OnGuiKeyUp(int key)
{
    // A release always ends the key's hold, or the repeat would run on while the box is not editing.
    switch (key)
    {
    case KEY_SHIFT:
        m_shiftHeld = false;
        break;
    case KEY_CTRL:
        m_ctrlHeld = false;
        break;
    case KEY_BACKSPACE:
    case KEY_LEFT:
    // The nested choice yields the flag itself, not a copy, so the assignment clears the one
    // belonging to the released key.
    case KEY_RIGHT:
        (key == KEY_BACKSPACE ? m_backspaceHeld : key == KEY_LEFT ? m_leftHeld : m_rightHeld) = false;
        // Restores the long first delay for the next hold of any of the three keys.
        m_repeatTimer = 0.5f;
        break;
    default:
        break;
    }
    return TakesKeys();
}

// The whole value becomes the left piece, which puts the caret at its end with nothing selected.
// m_value is set as well, so reading it is right before the next Step.
void GUIEDITBOX::SetValue(const FIXEDSTRING<512, wchar_t>& value)
{
    m_value = value.S();
    m_left = value.S();
    m_selection = L"";
    m_right = L"";
}

// Reaches the displayed text only; the edited pieces and m_value stay as they are, and DisplayText
// writes the resource's text anew in each Step.
void GUIEDITBOX::SetText(const FIXEDSTRING<512, wchar_t>& text)
{
    m_text.SetText(this, text.S());
}

void GUIEDITBOX::SetTextColor(RGBCOLOR color)
{
    m_text.SetColor(color);
}

void GUIEDITBOX::SetTextScale(float scale)
{
    m_text.SetScale(this, scale);
}

void GUIEDITBOX::SetBackground(const TEXTUREDESC& texture)
{
    if (&texture != &m_background)
        m_background = texture;
    // Runs even when the reference is unchanged, and passes the stored corners along for the new
    // decal.
    ReplaceDecal(m_backgroundId, m_background, m_backgroundCorners);
}

void GUIEDITBOX::SetBackgroundVertices(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d)
{
    // Kept even while there is no decal, because Init and SetBackground pass these corners on.
    m_backgroundCorners[0] = a;
    m_backgroundCorners[1] = b;
    m_backgroundCorners[2] = c;
    m_backgroundCorners[3] = d;
    if (DECALRESOURCE* decal = GetBackgroundDecal())
        decal->SetVerticesCoords(a, b, c, d);
}

void GUIEDITBOX::SetRolloverVertices(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d)
{
    m_rolloverCorners[0] = a;
    m_rolloverCorners[1] = b;
    m_rolloverCorners[2] = c;
    m_rolloverCorners[3] = d;
    if (DECALRESOURCE* decal = GetRolloverDecal())
        decal->SetVerticesCoords(a, b, c, d);
}

void GUIEDITBOX::SetBackgroundVerticesScreenPos(const VECTOR2& a, const VECTOR2& b, const VECTOR2& c,
                                                const VECTOR2& d)
{
    GUIEDITBOXMASTER* master = Master();
    const VECTOR2 size = master ? master->GetCtrlSize() : VECTOR2(1.0f, 1.0f);
    const VECTOR2* points[4] = {&a, &b, &c, &d};
    VECTOR3 corners[4];
    for (int i = 0; i < 4; ++i)
    {
        const VECTOR2 r = AbsToRelScreenPos(*points[i]);
        // Divides by the control's size and reverses both axes: an offset of (0.1, -0.05) on a
        // size of (0.2, 0.1) gives (-0.5, 0.5, 0). Neither size component may be zero; without a
        // template the size is 1 by 1.
        corners[i] = VECTOR3(-r.x / size.x, -r.y / size.y, 0.0f);
    }
    SetBackgroundVertices(corners[0], corners[1], corners[2], corners[3]);
}

SRESULT GUIEDITBOX::SetBackgroundVertices(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 corners[4];
    ReadFourArguments(arguments, corners);
    SetBackgroundVertices(corners[0], corners[1], corners[2], corners[3]);
    return BoolResult(true);
}

SRESULT GUIEDITBOX::SetRolloverVertices(const CALLBACKARGUMENT& arguments)
{
    VECTOR3 corners[4];
    ReadFourArguments(arguments, corners);
    SetRolloverVertices(corners[0], corners[1], corners[2], corners[3]);
    return BoolResult(true);
}

SRESULT GUIEDITBOX::SetBackgroundVerticesScreenPos(const CALLBACKARGUMENT& arguments)
{
    VECTOR2 points[4];
    ReadFourArguments(arguments, points);
    SetBackgroundVerticesScreenPos(points[0], points[1], points[2], points[3]);
    return BoolResult(true);
}

// Runs the same script as the Enter key. Having no script to run, or no command manager, counts as
// success; otherwise the result is the script run's own.
bool GUIEDITBOX::DoneInput()
{
    GUIEDITBOXMASTER* master = Master();
    if (!master || master->GetOnEnterKey().IsEmpty() || !g_cmdMgr)
        return true;
    return g_cmdMgr->RunScript(const_cast<SCRIPTBASE<>*>(&master->GetOnEnterKey()), GetSafeId());
}

SRESULT GUIEDITBOX::DoneInput(const CALLBACKARGUMENT&)
{
    return BoolResult(DoneInput());
}

// Counts m_value as last assembled, so neither the caret nor the colour tags are included.
SRESULT GUIEDITBOX::Length(const CALLBACKARGUMENT&)
{
    return IntResult(static_cast<int>(Len(m_value)));
}

SRESULT GUIEDITBOX::IsEmpty(const CALLBACKARGUMENT&)
{
    return BoolResult(Len(m_value) == 0);
}

bool GUIEDITBOX::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICLICKABLE::DoCloneAttributes(source))
        return false;
    GUIEDITBOX* other = dynamic_cast<GUIEDITBOX*>(source);
    if (!other)
        return false;
    // The value arrives in one piece, so the clone's caret is at the end whatever the source had
    // selected.
    SetValue(FIXEDSTRING<512, wchar_t>(other->GetValue()));
    SetText(FIXEDSTRING<512, wchar_t>(other->GetText()));
    SetTextColor(other->GetTextColor());
    SetTextScale(other->GetTextScale());
    SetBackground(other->GetBackground());
    return true;
}
