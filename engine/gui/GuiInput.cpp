// The input router: blocking, the device stack, mouse, keyboard and pad events, key bindings, clicks and
// directional navigation.
#include "gui/GuiInput.h"

#include <cmath>
#include <cstdlib>

#include "gui/Cursor.h"
#include "gui/GuiClickable.h"
#include "gui/GuiLayer.h"
#include "gui/gui.h"
#include "app/Kernel.h"
#include "render/Renderer.h"

// Turns mouse, keyboard and pad events into cursor moves, clicks, key bindings and jumps between
// clickables. A handler finds the cursor that owns the device, makes that device current for its
// own duration, and passes the event to the cursor's focused clickables or to the bindings.
// Navigation by arrow key comes last, when neither a binding nor a focused clickable used the key.
// Pad directions take a detour: the handlers only record them in m_held, and Step turns them into
// moves at the pace set by m_repeat. The blocking calls share one counter, so nested blocks and
// the timed block must each be undone once.
const CMDENUMWORD CLICKABLESEARCHDIRECTIONSTRINGS[] = {"UP", "DOWN", "LEFT", "RIGHT", ""};

GUIINPUT* GUIINPUTCreate()
{
    return new GUIINPUT();
}
// Creation goes through a pointer, so assigning another function makes its callers build a class
// derived from GUIINPUT.
GUIINPUT* (*GUIINPUTCreator)() = GUIINPUTCreate;
GUIINPUT* g_guiInput = nullptr;

namespace
{
// Seconds between two moves while a pad direction stays held.
constexpr float HELD_REPEAT = 0.3f;
// Seconds a pad waits after a direction button goes up. It replaces what is left of the longer
// held wait, so a quick second press is answered sooner.
constexpr float RELEASE_REPEAT = 0.1f;
// The largest offset across the direction of travel at which a clickable is still a candidate.
constexpr float SIDEWAYS_MAX = 0.15f;
// About the cosine of 40 degrees: a candidate must lie within that angle of the direction of
// travel.
constexpr float CONE_COSINE = 0.766f;
// Candidates no farther than this count as the starting point itself and are passed over.
constexpr float DISTANCE_MIN = 0.002f;
// The distance that means rejected. Search starts its best value here and accepts only smaller
// ones, so a rejected clickable is never chosen.
constexpr float NO_TARGET = 1000.0f;

// Scratch copies of a cursor's focused set and list.
std::vector<GUICLICKABLE*> s_focusedCopy;
std::vector<GUICLICKABLE*> s_listCopy;

// The key codes of the pad's buttons 0 to 14 (0 for none).
const int s_buttonCodes[15] = {0x404, 0x405, 0x40A, 0x40B, 0x40C, 0x400, 0x401, 0x402,
                               0x403, 0,     0,     0x406, 0x407, 0x408, 0x409};

// The release codes of the held directions.
int ReleaseCodeOf(unsigned int bit)
{
    // HELD_RIGHT has no case of its own, so the argument must be exactly one bit; a mask of
    // several would get the code for right.
    switch (bit)
    {
    case GUIINPUT::HELD_UP:
        return 0x8C6;
    case GUIINPUT::HELD_DOWN:
        return 0x8C8;
    case GUIINPUT::HELD_LEFT:
        return 0x8C5;
    default:
        return 0x8C7;
    }
}

unsigned int OppositeOf(unsigned int bit)
{
    // Here too the default stands for HELD_RIGHT, and the argument must be a single bit.
    switch (bit)
    {
    case GUIINPUT::HELD_UP:
        return GUIINPUT::HELD_DOWN;
    case GUIINPUT::HELD_DOWN:
        return GUIINPUT::HELD_UP;
    case GUIINPUT::HELD_LEFT:
        return GUIINPUT::HELD_RIGHT;
    default:
        return GUIINPUT::HELD_LEFT;
    }
}

// Copying lets a caller loop over the clickables while their code changes the focused set, which
// could otherwise invalidate the iterators. The result refers to one shared vector that the next
// call overwrites, so a caller whose loop may lead back here needs a copy by value.
const std::vector<GUICLICKABLE*>& FocusedCopy(CURSORMASTER* cursor)
{
    const std::set<GUICLICKABLE*>& focused = cursor->GetClickablesFocused();
    s_focusedCopy.assign(focused.begin(), focused.end());
    return s_focusedCopy;
}

// The device pushed for the time of one handler.
class DEVICESCOPE
{
public:
    // Tying the push and the pop to a scope restores the earlier device on each return path, and
    // nested events unwind in the right order.
    DEVICESCOPE(GUIINPUT* router, int device) : m_router(router) { m_router->SetCurrentInputDevice(device); }
    ~DEVICESCOPE() { m_router->UnsetCurrentInputDevice(); }
    // A copy would pop the device a second time when it is destroyed.
    DEVICESCOPE(const DEVICESCOPE&) = delete;
    DEVICESCOPE& operator=(const DEVICESCOPE&) = delete;

private:
    GUIINPUT* m_router;
};
} // namespace

GUIINPUT::GUIINPUT()
{
    // This entry means that no device is current, and the handlers push theirs above it.
    m_devices.push_back(-1);
    StartKeyNotify(-1);
    StartJoystickNotify(-1);
    StartMouseNotify(-1);
}

GUIINPUT::~GUIINPUT()
{
    StopKeyNotify();
    StopJoystickNotify();
    StopMouseNotify();
}

// Null means there is no cursor manager or no cursor for the device; callers test for it before
// doing anything else.
CURSORMASTER* GUIINPUT::CursorOf(int device)
{
    return g_CURSORManager ? g_CURSORManager->GetDeviceOwner(device) : nullptr;
}

void GUIINPUT::UnsetCurrentInputDevice()
{
    // The bottom entry (no device) stays.
    if (m_devices.size() > 1)
        m_devices.pop_back();
}

void GUIINPUT::GuiToLayerCoords(float* x, float* y)
{
    if (GUILAYER* layer = g_gui ? g_gui->GetInputLayer() : nullptr)
        layer->GuiToLayerCoords(x, y);
}

void GUIINPUT::LayerToGuiCoords(float* x, float* y)
{
    if (GUILAYER* layer = g_gui ? g_gui->GetInputLayer() : nullptr)
        layer->LayerToGuiCoords(x, y);
}

// ---- blocking

void GUIINPUT::BlockInput()
{
    ++m_blockCount;
    LOG::d("%s> %d", "BlockInput", m_blockCount);
    // Only the outermost block refreshes the cursors. The count is raised first, so code reached
    // from the refresh already sees input as blocked.
    if (m_blockCount == 1)
        RefreshCursorsMouseOver();
    // Without this, a direction held when the block began would go on moving the cursor once the
    // block ends.
    for (unsigned int& held : m_held)
        held = 0;
}

void GUIINPUT::UnBlockInput()
{
    --m_blockCount;
    LOG::d("%s> %d", "UnBlockInput", m_blockCount);
    // After two BlockInput calls the first UnBlockInput leaves the count at 1 and stops here; the
    // second brings it to 0 and restores the cursors.
    if (m_blockCount != 0)
        return;
    if (g_input)
    {
        // OnMouseMove turned events away during the block, so the cursor may lag behind the mouse.
        // The mouse's own position is set again now that the count is 0.
        float x = g_input->m_mouse.m_x;
        float y = g_input->m_mouse.m_y;
        g_input->SetMousePos(VECTOR2(x, y));
    }
    RefreshCursorsMouseOver();
}

void GUIINPUT::BlockInputTimed(float seconds)
{
    LOG::d("%s> Block for %f seconds", "BlockInputTimed", seconds);
    // A running timed block holds one step of the block count, however often its time is changed.
    if (m_blockTime > 0.0f)
    {
        LOG::d("%s> (already blocked for %f, will update value)", "BlockInputTimed", m_blockTime);
        if (seconds > 0.0f)
        {
            // The new time replaces the rest and is not added to it: with 2 seconds left, a call
            // with 0.5 leaves 0.5. The count is not raised again, as Step will lower it only once.
            m_blockTime = seconds;
            return;
        }
        // No time left: the timed block ends now.
        m_blockTime = 0.0f;
        UnBlockInput();
        return;
    }
    // With no timed block running, a time of 0 or less blocks nothing, and Step ignores it.
    m_blockTime = seconds;
    if (m_blockTime > 0.0f)
        BlockInput();
}

void GUIINPUT::Step()
{
    // Without a kernel no time passes, so the timed block and the repeat waits stand still.
    const float dt = g_kernel ? g_kernel->m_rawDt : 0.0f;
    if (m_blockTime > 0.0f)
    {
        m_blockTime -= dt;
        if (m_blockTime <= 0.0f)
        {
            // The time is cleared before unblocking, so a timed block started from within
            // UnBlockInput counts as a new one and is not wiped out afterwards.
            m_blockTime = 0.0f;
            UnBlockInput();
        }
    }
    for (int remote = 0; remote < REMOTES; ++remote)
    {
        // A pad either waits or moves in one step, never both. With 0.3 left and steps of 0.25,
        // the wait goes to 0.05, then to -0.2, and the third step moves. The wait also runs down
        // while input is blocked.
        if (m_repeat[remote] > 0.0f)
            m_repeat[remote] -= dt;
        else if (!IsBlocked() && m_held[remote] != 0)
            MoveCursorWithJoystick(remote);
    }
}

// ---- mouse

bool GUIINPUT::OnMouseMove(MOUSENOTIFICATIONINFO info)
{
    CURSORMASTER* cursor = CursorOf(INPUTDEVICE_MOUSE);
    if (IsBlocked() || !cursor)
        return false;
    DEVICESCOPE scope(this, INPUTDEVICE_MOUSE);
    VECTOR2 p(info.m_x, info.m_y);
    // The event carries GUI coordinates, while the cursor is placed in those of the input layer.
    GuiToLayerCoords(&p.x, &p.y);
    cursor->SetPos(p, true);
    return true;
}

// The press only marks the focused clickables. OnMouseLeftUp later asks those focused at that
// moment whether a click is due.
bool GUIINPUT::OnMouseLeftDown(MOUSENOTIFICATIONINFO)
{
    CURSORMASTER* cursor = CursorOf(INPUTDEVICE_MOUSE);
    if (IsBlocked() || !cursor)
        return false;
    DEVICESCOPE scope(this, INPUTDEVICE_MOUSE);
    const std::vector<GUICLICKABLE*>& focused = FocusedCopy(cursor);
    for (GUICLICKABLE* clickable : focused)
        clickable->SetClickPending();
    return !focused.empty();
}

bool GUIINPUT::OnMouseLeftDblClick(MOUSENOTIFICATIONINFO)
{
    CURSORMASTER* cursor = CursorOf(INPUTDEVICE_MOUSE);
    if (IsBlocked() || !cursor)
        return false;
    DEVICESCOPE scope(this, INPUTDEVICE_MOUSE);
    const std::vector<GUICLICKABLE*>& focused = FocusedCopy(cursor);
    for (GUICLICKABLE* clickable : focused)
        clickable->SetDoubleClickPending();
    return !focused.empty();
}

bool GUIINPUT::OnMouseLeftUp(MOUSENOTIFICATIONINFO)
{
    CURSORMASTER* cursor = CursorOf(INPUTDEVICE_MOUSE);
    if (IsBlocked() || !cursor)
        return false;
    DEVICESCOPE scope(this, INPUTDEVICE_MOUSE);
    // The copy is by value because a click may run code that calls FocusedCopy again and
    // overwrites the shared vector.
    const std::vector<GUICLICKABLE*> focused = FocusedCopy(cursor);
    bool clicked = false;
    for (GUICLICKABLE* clickable : focused)
    {
        // Tested inside the loop, since the click of an earlier clickable may have changed whether
        // this one takes input.
        if (!clickable->TakesInput())
            continue;
        // The double click is asked first; when it happens, the short circuit keeps the same
        // release from also making a single click.
        if (clickable->CheckDoDblClick() || clickable->CheckDoClick())
            clicked = true;
    }
    return clicked;
}

// ---- keyboard

bool GUIINPUT::OnKeyDown(KEYNOTIFICATIONINFO info)
{
    CURSORMASTER* cursor = CursorOf(INPUTDEVICE_KEYBOARD);
    if (IsBlocked() || !cursor)
        return false;
    DEVICESCOPE scope(this, INPUTDEVICE_KEYBOARD);
    const int key = info.m_key;
    // Bindings see the whole key code and come first, so a bound key reaches neither the focused
    // clickables nor the navigation below.
    if (CheckKeyBinding(cursor, key))
        return true;
    const std::vector<GUICLICKABLE*> focused = FocusedCopy(cursor);
    bool used = false;
    // The loop does not stop at the first taker: each focused clickable that takes input gets the
    // key, cut to its low 16 bits, so 0x10041 arrives as 0x41.
    for (GUICLICKABLE* clickable : focused)
        if (clickable->TakesInput() && clickable->OnGuiKeyDown(key & 0xFFFF))
            used = true;
    if (used)
        return true;
    switch (key)
    {
    case GUIKEY_LEFT:
        return GoToNextClickable(cursor, CLICKABLESEARCH_LEFT);
    case GUIKEY_RIGHT:
        return GoToNextClickable(cursor, CLICKABLESEARCH_RIGHT);
    case GUIKEY_UP:
        return GoToNextClickable(cursor, CLICKABLESEARCH_UP);
    case GUIKEY_DOWN:
        return GoToNextClickable(cursor, CLICKABLESEARCH_DOWN);
    case GUIKEY_RETURN:
        return ForceClick(cursor);
    default:
        return false;
    }
}

// Goes only to the focused clickables; unlike a pad button's release, a key's release looks up no
// binding.
bool GUIINPUT::OnKeyUp(KEYNOTIFICATIONINFO info)
{
    CURSORMASTER* cursor = CursorOf(INPUTDEVICE_KEYBOARD);
    if (IsBlocked() || !cursor)
        return false;
    DEVICESCOPE scope(this, INPUTDEVICE_KEYBOARD);
    const std::vector<GUICLICKABLE*> focused = FocusedCopy(cursor);
    bool used = false;
    for (GUICLICKABLE* clickable : focused)
        if (clickable->TakesInput() && clickable->OnGuiKeyUp(info.m_key & 0xFFFF))
            used = true;
    return used;
}

bool GUIINPUT::OnKeyChar(KEYNOTIFICATIONINFO info)
{
    CURSORMASTER* cursor = CursorOf(INPUTDEVICE_KEYBOARD);
    if (IsBlocked() || !cursor)
        return false;
    DEVICESCOPE scope(this, INPUTDEVICE_KEYBOARD);
    const std::vector<GUICLICKABLE*> focused = FocusedCopy(cursor);
    bool used = false;
    for (GUICLICKABLE* clickable : focused)
        if (clickable->TakesInput() && clickable->OnGuiKeyChar(static_cast<wchar_t>(info.m_key & 0xFFFF)))
            used = true;
    return used;
}

// ---- pads

bool GUIINPUT::OnJoystickPointerMove(JOYNOTIFICATIONINFO info)
{
    // The pad number doubles as the device number, here and in the other pad handlers.
    CURSORMASTER* cursor = CursorOf(info.m_pad);
    if (!cursor)
        return false;
    DEVICESCOPE scope(this, info.m_pad);
    VECTOR2 p(info.m_pointerX, info.m_pointerY);
    GuiToLayerCoords(&p.x, &p.y);
    cursor->SetPos(p, true);
    return true;
}

void GUIINPUT::Hold(int remote, unsigned int bit)
{
    if (!ValidRemote(remote))
        return;
    // The opposite bit is cleared, so left and right, or up and down, are never held together.
    // With left held (4), pressing right gives 12 and then 8. A bit of the other axis stays, which
    // allows diagonals.
    m_held[remote] |= bit;
    m_held[remote] &= ~OppositeOf(bit);
}

bool GUIINPUT::OnJoystickButtonDown(JOYNOTIFICATIONINFO info)
{
    const int button = info.m_index;
    if (button >= JOYBUTTON_UP && button <= JOYBUTTON_RIGHT)
    {
        static const unsigned int bits[4] = {HELD_UP, HELD_DOWN, HELD_LEFT, HELD_RIGHT};
        // The press is recorded even while input is blocked, and Step makes the move. The table
        // relies on the four direction buttons being numbered in a row as up, down, left, right.
        Hold(info.m_pad, bits[button - JOYBUTTON_UP]);
        return true;
    }
    CURSORMASTER* cursor = CursorOf(info.m_pad);
    if (IsBlocked() || !cursor || button < 0 || button > 14)
        return false;
    const int code = s_buttonCodes[button];
    if (code == 0)
        return false;
    DEVICESCOPE scope(this, info.m_pad);
    if (button == JOYBUTTON_A)
    {
        // A binding on this button replaces the click. The press counts as used either way, even
        // when nothing is focused.
        if (!CheckKeyBinding(cursor, code))
            ForceClick(cursor);
        return true;
    }
    return CheckKeyBinding(cursor, code);
}

bool GUIINPUT::OnJoystickButtonUp(JOYNOTIFICATIONINFO info)
{
    const int button = info.m_index;
    // Stays 0 for a button outside the table or without a code, and then no binding is looked up.
    int releaseCode = 0;
    if (button >= JOYBUTTON_UP && button <= JOYBUTTON_RIGHT)
    {
        static const unsigned int bits[4] = {HELD_UP, HELD_DOWN, HELD_LEFT, HELD_RIGHT};
        const unsigned int bit = bits[button - JOYBUTTON_UP];
        // Handled before the block test below, so a release during a block is not missed. The bit
        // may already be gone, cleared by BlockInput or by the opposite direction, and then the
        // repeat wait is left alone.
        if (ValidRemote(info.m_pad) && (m_held[info.m_pad] & bit))
        {
            m_held[info.m_pad] &= ~bit;
            m_repeat[info.m_pad] = RELEASE_REPEAT;
        }
        releaseCode = ReleaseCodeOf(bit);
    }
    else if (button >= 0 && button <= 14 && s_buttonCodes[button] != 0)
        releaseCode = s_buttonCodes[button] + GUIKEY_RELEASE;
    CURSORMASTER* cursor = CursorOf(info.m_pad);
    if (IsBlocked() || !cursor || releaseCode == 0)
        return false;
    DEVICESCOPE scope(this, info.m_pad);
    CheckKeyBinding(cursor, releaseCode);
    // A release is never reported as used, whether or not a binding ran.
    return false;
}

// Indexes m_held directly, so the caller must have checked the remote.
void GUIINPUT::ReleaseHeld(int remote, unsigned int bits, CURSORMASTER* cursor)
{
    for (unsigned int bit : {HELD_UP, HELD_DOWN, HELD_LEFT, HELD_RIGHT})
    {
        if (!(bits & bit) || !(m_held[remote] & bit))
            continue;
        // Cleared before the binding runs, so its code sees the direction as released, and one
        // hold gives one release code.
        m_held[remote] &= ~bit;
        CheckKeyBinding(cursor, ReleaseCodeOf(bit));
    }
}

bool GUIINPUT::OnJoystickChanged(JOYNOTIFICATIONINFO info)
{
    const int axis = info.m_index;
    if (axis != 2 && axis != 3)
        return false;
    CURSORMASTER* cursor = CursorOf(info.m_pad);
    if (IsBlocked() || !cursor || !ValidRemote(info.m_pad) || !g_input)
        return false;
    DEVICESCOPE scope(this, info.m_pad);
    const int remote = info.m_pad;
    int value = info.m_value;
    int previous = g_input->GetJoyAxisPrev(remote, static_cast<unsigned>(axis));
    unsigned int positive = HELD_RIGHT;
    unsigned int negative = HELD_LEFT;
    if (axis == 3)
    {
        // Flipping both values lets the code below treat positive as up: a raw -5 becomes 5 and
        // sets HELD_UP.
        value = -value;
        previous = -previous;
        positive = HELD_UP;
        negative = HELD_DOWN;
    }
    const bool now = std::abs(value) >= 1;
    const bool before = std::abs(previous) >= 1;
    // Only changes count: back to 0 releases both directions, while leaving 0 or changing sides
    // sets a new one. On axis 2, going from 40 to -40 gives a negative product, so right is
    // released with its code and left is held. The product is taken as long long because two large
    // ints could overflow. A stick that stays on one side does nothing here; Step repeats the
    // move.
    if (!now && before)
        ReleaseHeld(remote, positive | negative, cursor);
    else if (now && (!before || static_cast<long long>(value) * previous < 0))
    {
        const unsigned int set = value > 0 ? positive : negative;
        ReleaseHeld(remote, OppositeOf(set), cursor);
        m_held[remote] |= set;
    }
    return true;
}

// ---- actions

bool GUIINPUT::CheckKeyBinding(CURSORMASTER* cursor, int code)
{
    // Codes that no template has marked as bound are dropped here, without walking the clickables.
    if (!cursor || !IsBound(code))
        return false;
    const std::vector<GUICLICKABLE*> focused = FocusedCopy(cursor);
    bool ran = false;
    // Each focused clickable may run its own focus binding, and if one did, the wider search below
    // is skipped.
    for (GUICLICKABLE* clickable : focused)
        if (clickable->TakesInput() && clickable->RunKeyBinding(KEYBINDING_ONFOCUS, code))
            ran = true;
    if (ran)
        return true;
    s_listCopy = cursor->GetClickables();
    // A local copy, since a binding may lead to a nested call that refills s_listCopy.
    const std::vector<GUICLICKABLE*> list = s_listCopy;
    // Outside the focus the first clickable that runs the binding ends the search, so the order of
    // the cursor's list decides.
    for (GUICLICKABLE* clickable : list)
        if (clickable->TakesInput() && clickable->RunKeyBinding(KEYBINDING_ACTIVE, code))
            return true;
    return false;
}

bool GUIINPUT::ForceClick(CURSORMASTER* cursor)
{
    if (!cursor)
        return false;
    const std::vector<GUICLICKABLE*> focused = FocusedCopy(cursor);
    if (focused.empty())
        return false;
    for (GUICLICKABLE* clickable : focused)
        if (clickable->TakesInput())
            clickable->Click();
    // True means that something was focused, even if none of it took input.
    return true;
}

void GUIINPUT::RefreshCursorsMouseOver()
{
    // Setting a cursor to the place it already has repeats the work of SetPos without a visible
    // move.
    for (int device = 0; device < CURSOR_DEVICES; ++device)
        if (CURSORMASTER* cursor = CursorOf(device))
            cursor->SetPos(cursor->GetPosition(), true);
}

bool GUIINPUT::GoToNextClickable(int direction)
{
    // Called from within an event handler, this moves the cursor of the device being handled.
    CURSORMASTER* cursor = CursorOf(GetCurrentInputDevice());
    return cursor && GoToNextClickable(cursor, direction);
}

bool GUIINPUT::Search(CURSORMASTER* cursor, int direction, const VECTOR2& from, GUICLICKABLE*& best)
{
    float bestDistance = NO_TARGET;
    best = nullptr;
    for (GUICLICKABLE* clickable : cursor->GetClickables())
    {
        // Focused clickables are left out, so a move always leads to another one.
        if (!clickable->TakesInput() || clickable->GetHasFocus() || !clickable->CanBeClick())
            continue;
        const float d = GetDistance(direction, from, clickable);
        // The comparison is strict, so of two clickables at the same distance the earlier in the
        // list wins.
        if (d > DISTANCE_MIN && d < bestDistance)
        {
            bestDistance = d;
            best = clickable;
        }
    }
    return best != nullptr;
}

bool GUIINPUT::GoToNextClickable(CURSORMASTER* cursor, int direction)
{
    // GetDistance uses the direction as an array index, so values outside the four are stopped
    // here.
    if (!cursor || direction < CLICKABLESEARCH_UP || direction > CLICKABLESEARCH_RIGHT)
        return false;
    VECTOR2 from = cursor->GetNavigationPoint();
    if (cursor->GetClickables().empty())
        return false;
    GUICLICKABLE* best = nullptr;
    bool found = Search(cursor, direction, from, best);
    if (!found && cursor->GetCycle())
    {
        // Nothing lies ahead, so the search starts again from the opposite edge, in display
        // coordinates from 0 to 1. Going down from (0.5, 0.9) restarts at (0.5, 0.0) and finds the
        // nearest clickable from the top, still within the sideways limit of that column.
        float x = from.x;
        float y = from.y;
        RENDERER::GuiToScreenDisplayPos(&x, &y);
        if (direction == CLICKABLESEARCH_UP)
            y = 1.0f;
        else if (direction == CLICKABLESEARCH_DOWN)
            y = 0.0f;
        else if (direction == CLICKABLESEARCH_LEFT)
            x = 1.0f;
        else
            x = 0.0f;
        RENDERER::ScreenDisplayToGuiPos(&x, &y);
        found = Search(cursor, direction, VECTOR2(x, y), best);
    }
    if (found)
    {
        GUICLICKABLEMASTER* master = best->GetClickableMaster();
        // The same point that GetDistance measured, so the cursor lands where the comparison was
        // made.
        cursor->SetPos(best->RelToAbsScreenPos(master ? master->GetMouseAreaOffset() : VECTOR2(0.0f, 0.0f)),
                       false);
        return true;
    }
    // With nothing focused, the first clickable gives later moves a place to start from. The
    // result is still false, as no move in the direction was made.
    if (cursor->GetClickablesFocused().empty())
        cursor->SetOverFirstClickable();
    return false;
}

float GUIINPUT::GetDistance(int direction, const VECTOR2& from, GUICLICKABLE* clickable)
{
    if (!clickable)
        return NO_TARGET;
    GUICLICKABLEMASTER* master = clickable->GetClickableMaster();
    const VECTOR2 target =
        clickable->RelToAbsScreenPos(master ? master->GetMouseAreaOffset() : VECTOR2(0.0f, 0.0f));
    const VECTOR2 d(target.x - from.x, target.y - from.y);
    // Indexed by CLICKABLESEARCHDIRECTION, so the order must match the enum; y grows downwards.
    static const VECTOR2 units[4] = {VECTOR2(0.0f, -1.0f), VECTOR2(0.0f, 1.0f), VECTOR2(-1.0f, 0.0f),
                                     VECTOR2(1.0f, 0.0f)};
    const VECTOR2& unit = units[direction];
    if ((direction == CLICKABLESEARCH_UP || direction == CLICKABLESEARCH_DOWN)
            ? std::fabs(d.x) > SIDEWAYS_MAX
            : std::fabs(d.y) > SIDEWAYS_MAX)
        return NO_TARGET;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A target exactly at the start gets a zero vector instead of a division by zero, and its
    // product of 0 fails the cone test.
    const VECTOR2 n = length > 0.0f ? VECTOR2(d.x / length, d.y / length) : VECTOR2(0.0f, 0.0f);
    // Going right, an offset of (0.2, 0.1) has length 0.224 and cosine 0.894, so 0.224 is
    // returned. An offset of (0.1, 0.1) has cosine 0.707 and is rejected, though its sideways part
    // is within the limit.
    return n.x * unit.x + n.y * unit.y > CONE_COSINE ? length : NO_TARGET;
}

void GUIINPUT::MoveCursorWithJoystick(int remote)
{
    CURSORMASTER* cursor = CursorOf(remote);
    if (!cursor || !ValidRemote(remote))
        return;
    DEVICESCOPE scope(this, remote);
    // Taken once, so a binding run for the vertical direction cannot change which horizontal one
    // is handled in this call.
    const unsigned int held = m_held[remote];
    if (held & HELD_DOWN)
    {
        if (!CheckKeyBinding(cursor, GUIKEY_DOWN))
            GoToNextClickable(cursor, CLICKABLESEARCH_DOWN);
        m_repeat[remote] = HELD_REPEAT;
    }
    else if (held & HELD_UP)
    {
        if (!CheckKeyBinding(cursor, GUIKEY_UP))
            GoToNextClickable(cursor, CLICKABLESEARCH_UP);
        m_repeat[remote] = HELD_REPEAT;
    }
    // Tested apart from the vertical pair: a held diagonal makes two moves in one call, the second
    // starting where the first ended.
    if (held & HELD_RIGHT)
    {
        if (!CheckKeyBinding(cursor, GUIKEY_RIGHT))
            GoToNextClickable(cursor, CLICKABLESEARCH_RIGHT);
        m_repeat[remote] = HELD_REPEAT;
    }
    else if (held & HELD_LEFT)
    {
        if (!CheckKeyBinding(cursor, GUIKEY_LEFT))
            GoToNextClickable(cursor, CLICKABLESEARCH_LEFT);
        m_repeat[remote] = HELD_REPEAT;
    }
}

void GUIINPUT::ForceCursorOnClickable(GUICLICKABLE* clickable)
{
    if (!clickable)
        return;
    if (!clickable->IsBeingDestroyed() && !clickable->CanBeClick())
    {
        LOG::w("%s> clickable is not clickable: %s", "ForceCursorOnClickable", clickable->GetName().S());
        return;
    }
    CURSORMASTER* cursor = clickable->GetCursor();
    if (!cursor)
    {
        LOG::w("%s> the control don\xC2\xB4t have a cursor: %s", "ForceCursorOnClickable",
               clickable->GetName().S());
        return;
    }
    GUICLICKABLEMASTER* master = clickable->GetClickableMaster();
    VECTOR2 target =
        clickable->RelToAbsScreenPos(master ? master->GetMouseAreaOffset() : VECTOR2(0.0f, 0.0f));
    // For the mouse's cursor the mouse itself is moved, in GUI coordinates. Moving only the cursor
    // would not last, as the next mouse event sets it from the mouse's position.
    if (cursor == CursorOf(INPUTDEVICE_MOUSE))
    {
        LayerToGuiCoords(&target.x, &target.y);
        if (g_input)
            g_input->SetMousePos(target);
        return;
    }
    cursor->SetPos(target, true);
}

void GUIINPUT::ResetInputDirection(int remote)
{
    // Runs no release codes and leaves the repeat wait as it is.
    if (ValidRemote(remote))
        m_held[remote] = 0;
}
