// The portable input system: pads, devices, commands, listeners and their dispatch by priority.
#include "app/Input.h"

#include <cstring>

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "render/Renderer.h"

// Gathers pad, pointer and key state once per step, mirrors it into control tables per device and
// hands events to listeners by priority. Step keeps the old pad state as previous, polls the
// platform and then copies the result to the devices, so edge queries compare two successive
// steps. Listeners register through g_input in their constructors and leave in their destructors.
// The mouse, key and joystick registries share one highest priority and one exclusive flag, which
// Dispatch uses to choose who hears an event. Commands are a separate table of names with a
// default control per device.
INPUT* g_input = nullptr;

INPUT* INPUTCreate()
{
    return new INPUT();
}

INPUT* (*INPUTCreator)() = INPUTCreate;

const char INPUTDEVICENAMES[INPUTDEVICENAME_ROWS][INPUTDEVICENAME_LENGTH] = {
    "GamePad0", "GamePad1", "GamePad2", "GamePad3", "GamePad4",
    "GamePad5", "GamePad6", "Mouse",    "Keyboard", ""};

// Indexed by the MOUSENOTIFICATION value in SendMouseNotification, so the order has to follow that
// enumeration.
bool (INPUTMOUSENOTIFY::*const g_mouseNotifications[MOUSENOTIFICATION_COUNT])(MOUSENOTIFICATIONINFO) = {
    &INPUTMOUSENOTIFY::OnMouseMove,          &INPUTMOUSENOTIFY::OnMouseLeftDown,
    &INPUTMOUSENOTIFY::OnMouseLeftUp,        &INPUTMOUSENOTIFY::OnMouseLeftDblClick,
    &INPUTMOUSENOTIFY::OnMouseLeftMulti,     &INPUTMOUSENOTIFY::OnMouseLeftDrag,
    &INPUTMOUSENOTIFY::OnMouseRightDown,     &INPUTMOUSENOTIFY::OnMouseRightUp,
    &INPUTMOUSENOTIFY::OnMouseRightDblClick, &INPUTMOUSENOTIFY::OnMouseRightMulti,
    &INPUTMOUSENOTIFY::OnMouseRightDrag,     &INPUTMOUSENOTIFY::OnMouseMiddleDown,
    &INPUTMOUSENOTIFY::OnMouseMiddleUp,      &INPUTMOUSENOTIFY::OnMouseMiddleDblClick,
    &INPUTMOUSENOTIFY::OnMouseMiddleMulti,   &INPUTMOUSENOTIFY::OnMouseMiddleDrag,
    &INPUTMOUSENOTIFY::OnMouseWheelFw,       &INPUTMOUSENOTIFY::OnMouseWheelBk};

bool (INPUTKEYNOTIFY::*const g_keyNotifications[3])(KEYNOTIFICATIONINFO) = {
    &INPUTKEYNOTIFY::OnKeyDown, &INPUTKEYNOTIFY::OnKeyUp, &INPUTKEYNOTIFY::OnKeyChar};

// Indexed by the JOYNOTIFICATION value in SendJoyNotification, so the order has to follow that
// enumeration.
bool (INPUTJOYSTICKNOTIFY::*const g_joyNotifications[JOYNOTIFICATION_COUNT])(JOYNOTIFICATIONINFO) = {
    &INPUTJOYSTICKNOTIFY::OnJoystickChanged, &INPUTJOYSTICKNOTIFY::OnJoystickButtonDown,
    &INPUTJOYSTICKNOTIFY::OnJoystickButtonUp, &INPUTJOYSTICKNOTIFY::OnJoystickPointerMove};

namespace
{
// While any listener of any kind holds this priority, only listeners with it are served.
constexpr int32_t PRIORITY_EXCLUSIVE = -2;
// Called in the first pass of a dispatch, whatever the highest priority is.
constexpr int32_t PRIORITY_EVERY_PASS = -1;
constexpr int32_t AXIS_RANGE = 32000;
// From here on a control's number is also the key's number in the held-key table.
constexpr int FIRST_KEY_CONTROL = 10;
constexpr int MOUSE_POINTER_CONTROL = 5;
constexpr int32_t HALF_AXIS_PARAMETER = 800;
constexpr int MOUSE_EVENT_MOVE = 2;
constexpr int MOUSE_EVENT_LEFT_DOWN = 6;
constexpr int MOUSE_EVENT_LEFT_UP = 7;

// The pad controls that take a button: control, button, stored as 0 or 1 (else the raw value).
struct BUTTONCONTROL
{
    int m_control;
    unsigned m_button;
    bool m_asFlag;
};

// Raw button 5 at 200 gives control 14 the value 1, while raw button 14 at 200 gives control 18
// the value 200. The button numbers index a pad's array without a check, so they have to stay
// below JOYSTICKINFO::BUTTONS.
constexpr BUTTONCONTROL PAD_BUTTON_CONTROLS[] = {
    {14, 5, true},   {15, 6, true},   {16, 7, true},  {17, 8, true},  {18, 14, false}, {19, 13, false},
    {20, 11, false}, {21, 12, false}, {22, 0, false}, {23, 1, false}, {24, 15, false}, {25, 16, false},
    {26, 18, false}, {27, 17, false}, {28, 2, false}, {29, 3, false}, {30, 4, false}};

// Which normalized axis feeds each pair of half-axis controls (negative part, positive part).
constexpr unsigned HALF_AXIS_SOURCES[] = {3, 2, 1, 0};

// The kernel's accumulated real time stamps registrations and dispatches.
float RealTime()
{
    // Without a kernel the time is 0 for registrations and dispatches alike, and Dispatch then
    // serves nobody, since it wants a strictly older stamp.
    return g_kernel ? g_kernel->m_realTime : 0.0f;
}

// The displayed picture's size in pixels.
float ScreenDisplayWidth()
{
    return RENDERER::m_screenDisplayWidth;
}

float ScreenDisplayHeight()
{
    return RENDERER::m_screenDisplayHeight;
}

void WriteControl(INPUTDEVICE& device, int control, int32_t value)
{
    // The old value moves to previous on each call, so a control may be written only once per step
    // or its change is lost.
    device.m_previousValue[control] = device.m_value[control];
    device.m_value[control] = value;
}
} // namespace

// ---- JOYSTICKINFO

JOYSTICKINFO::JOYSTICKINFO()
{
    _Init(BUTTONS, AXES);
}

JOYSTICKINFO::~JOYSTICKINFO()
{
    _Clean();
}

// Allocates the four arrays without freeing earlier ones, so it may run only on an empty record,
// as in the constructor.
void JOYSTICKINFO::_Init(uint32_t buttons, uint32_t axes)
{
    HEAP* heap = GetClassHeap();
    m_buttonCount = buttons;
    m_axisCount = axes;
    m_buttons = static_cast<uint32_t*>(heap->Align(32, buttons * sizeof(uint32_t), __FILE__, __LINE__));
    m_previousButtons = static_cast<uint8_t*>(heap->Align(32, buttons, __FILE__, __LINE__));
    m_axes = static_cast<int32_t*>(heap->Align(32, axes * sizeof(int32_t), __FILE__, __LINE__));
    m_previousAxes = static_cast<int32_t*>(heap->Align(32, axes * sizeof(int32_t), __FILE__, __LINE__));
    if (!m_buttons || !m_previousButtons || !m_axes || !m_previousAxes)
    {
        LOG::e("%s> could not allocate the pad's state", "JOYSTICKINFO::_Init");
        // All or nothing: one failed allocation frees the others and zeroes the counts, so testing
        // m_buttons alone tells whether the pad has its arrays.
        _Clean();
        return;
    }
    Clear();
}

void JOYSTICKINFO::_Clean()
{
    HEAP* heap = GetClassHeap();
    // Blocks may be null here, because _Init also calls this after a partial allocation.
    for (void* block : {static_cast<void*>(m_buttons), static_cast<void*>(m_previousButtons),
                        static_cast<void*>(m_axes), static_cast<void*>(m_previousAxes)})
        if (block)
            heap->Deallocate(block);
    m_buttons = nullptr;
    m_previousButtons = nullptr;
    m_axes = nullptr;
    m_previousAxes = nullptr;
    m_buttonCount = 0;
    m_axisCount = 0;
}

void JOYSTICKINFO::Clear()
{
    if (m_buttons)
    {
        memset(m_buttons, 0, m_buttonCount * sizeof(uint32_t));
        memset(m_previousButtons, 0, m_buttonCount);
        memset(m_axes, 0, m_axisCount * sizeof(int32_t));
        memset(m_previousAxes, 0, m_axisCount * sizeof(int32_t));
    }
}

void JOYSTICKINFO::Activate(bool active)
{
    // Returns on an unchanged state, so a repeated activation does not wipe the buttons currently
    // held.
    if (m_active == active)
        return;
    // Clears current and previous values together, so switching a pad on or off leaves no press or
    // release edge behind.
    Clear();
    m_active = active;
}

void JOYSTICKINFO::RemoveHomePress()
{
    // After _Clean the count is 0, so this test also covers a pad without arrays.
    if (m_buttonCount > JOYBUTTON_HOME)
        m_buttons[JOYBUTTON_HOME] = 0;
}

// ---- device and command records

INPUTDEVICE::INPUTDEVICE()
{
    // Controls that BuildDevices does not set up keep this type.
    for (int32_t& type : m_controlType)
        type = TYPE_NONE;
}

INPUTCOMMAND::INPUTCOMMAND()
{
    for (uint32_t& control : m_defaultControl)
        control = NO_CONTROL;
}

// ---- listener interfaces

INPUTMOUSENOTIFY::INPUTMOUSENOTIFY()
{
    // Every listener joins at priority 0 as soon as it is built. If g_input does not exist yet
    // nothing is registered, and StartMouseNotify has to be called again later.
    StartMouseNotify(0);
}

INPUTMOUSENOTIFY::~INPUTMOUSENOTIFY()
{
    StopMouseNotify();
}

// For a listener that is already registered this changes its priority in place; AddNotify does not
// make a second entry.
void INPUTMOUSENOTIFY::StartMouseNotify(int priority)
{
    if (g_input)
        g_input->AddMouseNotify(this, priority);
}

void INPUTMOUSENOTIFY::StopMouseNotify()
{
    if (g_input)
        g_input->RemoveMouseNotify(this);
}

INPUTKEYNOTIFY::INPUTKEYNOTIFY()
{
    StartKeyNotify(0);
}

INPUTKEYNOTIFY::~INPUTKEYNOTIFY()
{
    StopKeyNotify();
}

void INPUTKEYNOTIFY::StartKeyNotify(int priority)
{
    if (g_input)
        g_input->AddKeyNotify(this, priority);
}

void INPUTKEYNOTIFY::StopKeyNotify()
{
    if (g_input)
        g_input->RemoveKeyNotify(this);
}

INPUTJOYSTICKNOTIFY::INPUTJOYSTICKNOTIFY()
{
    StartJoystickNotify(0);
}

INPUTJOYSTICKNOTIFY::~INPUTJOYSTICKNOTIFY()
{
    StopJoystickNotify();
}

void INPUTJOYSTICKNOTIFY::StartJoystickNotify(int priority)
{
    if (g_input)
        g_input->AddJoyNotify(this, priority);
}

void INPUTJOYSTICKNOTIFY::StopJoystickNotify()
{
    if (g_input)
        g_input->RemoveJoyNotify(this);
}

// ---- INPUT

INPUT::INPUT()
{
    GetClassHeap();
    for (VECTOR2& pointer : m_lastPointer)
        pointer = VECTOR2(0.0f, 0.0f);
}

INPUT::~INPUT()
{
    // The platform side is shut down before the pads are deleted.
    DestroyWiiInput();
    SetMaxJoySticks(0);
    m_specialKeys.clear();
}

bool INPUT::Init()
{
    // Runs before the devices are built, because BuildDevicesGamepad goes by the number of pads
    // present at that moment.
    InitWiiInput();
    BuildDevices();
    return true;
}

void INPUT::Step()
{
    StepWiiInput();
    for (int pad = m_joyCount - 1; pad >= 0; --pad)
    {
        if (!IsPadUsable(pad))
            continue;
        JOYSTICKINFO& joy = *m_joys[pad];
        // Saved before the platform writes new values, since the press and release queries compare
        // the two. The raw value shrinks to 0 or 1 because only held or not held matters.
        for (uint32_t button = 0; button < joy.m_buttonCount; ++button)
            joy.m_previousButtons[button] = joy.m_buttons[button] != 0 ? 1 : 0;
        for (uint32_t axis = 0; axis < joy.m_axisCount; ++axis)
            joy.m_previousAxes[axis] = joy.m_axes[axis];
        PLATFORMUpdateJoy(static_cast<unsigned>(pad));
    }
    // Comes after the pads were polled, so the devices show this step's input and not the last
    // one's.
    UpdateDevices();
}

void INPUT::PostStep()
{
    // Only the down and up marks of the keys are wiped; the held-key table stays.
    memset(m_keyDown, 0, sizeof(m_keyDown));
    memset(m_keyUp, 0, sizeof(m_keyUp));
}

void INPUT::UpdateDevices()
{
    for (int device = 0; device < INPUTDEVICE_COUNT; ++device)
    {
        // Pad ids above INPUTDEVICE_GAMEPAD3 are not refreshed here, and the keyboard has no
        // branch because its keys are mirrored in the mouse device.
        if (device <= INPUTDEVICE_GAMEPAD3)
            UpdateDeviceGamePad(device);
        else if (device == INPUTDEVICE_MOUSE)
            UpdateDeviceKeyboardMouse();
    }
}

void INPUT::UpdateDeviceGamePad(int pad)
{
    if (pad < 0 || pad >= INPUTDEVICE_COUNT)
        return;
    INPUTDEVICE& device = m_devices[pad];
    for (int pair = 0; pair < 4; ++pair)
    {
        // Splits a signed axis into two controls that are never negative. Pair 1 reads axis 2: a
        // value of -8000 sets control 2 to 8000 and control 3 to 0.
        int32_t value = GetJoyAxisNormalized(pad, HALF_AXIS_SOURCES[pair]);
        WriteControl(device, pair * 2, value < 0 ? -value : 0);
        WriteControl(device, pair * 2 + 1, value > 0 ? value : 0);
    }
    const JOYSTICKINFO* joy = GetJoy(pad);
    for (const BUTTONCONTROL& entry : PAD_BUTTON_CONTROLS)
    {
        // A pad that has no record reads as all buttons up, so its controls fall back to 0.
        uint32_t raw = joy ? joy->m_buttons[entry.m_button] : 0;
        WriteControl(device, entry.m_control,
                     entry.m_asFlag ? (raw != 0 ? 1 : 0) : static_cast<int32_t>(raw));
    }
}

void INPUT::UpdateDeviceKeyboardMouse()
{
    INPUTDEVICE& device = m_devices[INPUTDEVICE_MOUSE];
    device.m_pointerX = m_mouse.m_x;
    device.m_pointerY = m_mouse.m_y;
    // The held-key table has 255 entries: control 255 has no key behind it and reads 0.
    for (int control = FIRST_KEY_CONTROL; control < INPUTDEVICE::CONTROLS; ++control)
        WriteControl(device, control, control < KEYS ? static_cast<int8_t>(m_keyHeld[control]) : 0);
}

void INPUT::BuildDevices()
{
    LOG::i("%s> Building devices", "INPUT::BuildDevices");
    INPUTDEVICE& mouse = m_devices[INPUTDEVICE_MOUSE];
    for (int control = 0; control < INPUTDEVICE::CONTROLS; ++control)
    {
        mouse.m_controlType[control] =
            control == MOUSE_POINTER_CONTROL ? INPUTDEVICE::TYPE_MOUSE : INPUTDEVICE::TYPE_DIGITAL;
        mouse.m_controlParameter[control] = 0;
    }
    // The count is added to, not set, so building the devices twice would double it.
    mouse.m_controlCount += INPUTDEVICE::CONTROLS;
    mouse.m_built = true;
    BuildDevicesGamepad();
}

void INPUT::BuildDevicesGamepad()
{
    // Bounded by the pads that exist now and by the ids reserved for pads, so pads created later
    // get no control types from this call.
    for (int pad = 0; pad < m_joyCount && pad <= INPUTDEVICE_GAMEPAD6; ++pad)
    {
        LOG::i("%s> Building game pad: %d", "INPUT::BuildDevicesGamepad", pad);
        INPUTDEVICE& device = m_devices[pad];
        for (int control = 0; control < 8; ++control)
        {
            device.m_controlType[control] = INPUTDEVICE::TYPE_HALF_AXIS;
            device.m_controlParameter[control] = HALF_AXIS_PARAMETER;
        }
        for (int control = 14; control <= 30; ++control)
        {
            // These four keep TYPE_NONE although UpdateDeviceGamePad still writes their values.
            if (control >= 24 && control <= 27)
                continue;
            device.m_controlType[control] = INPUTDEVICE::TYPE_DIGITAL;
            device.m_controlParameter[control] = 0;
        }
        device.m_controlCount += static_cast<int32_t>(JOYSTICKINFO::BUTTONS);
    }
}

// Replaces all pads, so pointers to the old records are invalid afterwards and the new ones start
// cleared. A count of 0 or less just frees everything.
void INPUT::SetMaxJoySticks(int count)
{
    for (int pad = 0; pad < m_joyCount; ++pad)
        delete m_joys[pad];
    delete[] m_joys;
    m_joys = nullptr;
    // Zeroed along with the array, so no query reaches a deleted pad in the meantime.
    m_joyCount = 0;
    if (count <= 0)
        return;
    m_joys = new JOYSTICKINFO*[count];
    for (int pad = 0; pad < count; ++pad)
        m_joys[pad] = new JOYSTICKINFO();
    m_joyCount = count;
}

void INPUT::ActivateJoy(int pad, bool active)
{
    if (pad < 0 || pad >= m_joyCount || !m_joys[pad])
    {
        LOG::e("INPUT::ActivateJoy - Invalid joy ID");
        return;
    }
    m_joys[pad]->Activate(active);
}

bool INPUT::IsPadUsable(int pad) const
{
    // The test on m_buttons leaves out a pad whose arrays could not be allocated; the button and
    // axis queries rely on this one check.
    return pad >= 0 && pad < m_joyCount && m_joys[pad] && m_joys[pad]->m_active && m_joys[pad]->m_buttons;
}

bool INPUT::IsJoyActive(int pad) const
{
    return IsPadUsable(pad);
}

bool INPUT::GetJoyButtonPressed(int pad, unsigned button) const
{
    return IsPadUsable(pad) && button < JOYSTICKINFO::BUTTONS && m_joys[pad]->m_buttons[button] != 0;
}

bool INPUT::GetJoyButtonPress(int pad, unsigned button) const
{
    // True only in the step in which the button goes down: held now, not held in the step before.
    return GetJoyButtonPressed(pad, button) && m_joys[pad]->m_previousButtons[button] == 0;
}

bool INPUT::GetJoyButtonHit(int pad, unsigned button) const
{
    // True on release, not on press: the button is up now but was held in the step before.
    return IsPadUsable(pad) && button < JOYSTICKINFO::BUTTONS && m_joys[pad]->m_buttons[button] == 0 &&
           m_joys[pad]->m_previousButtons[button] != 0;
}

int32_t INPUT::GetJoyAxis(int pad, unsigned axis) const
{
    return IsPadUsable(pad) && axis < JOYSTICKINFO::AXES ? m_joys[pad]->m_axes[axis] : 0;
}

int32_t INPUT::GetJoyAxisPrev(int pad, unsigned axis) const
{
    return IsPadUsable(pad) && axis < JOYSTICKINFO::AXES ? m_joys[pad]->m_previousAxes[axis] : 0;
}

int32_t INPUT::GetJoyAxisNormalized(int pad, unsigned axis) const
{
    if (!IsPadUsable(pad))
        return 0;
    int32_t raw = GetJoyAxis(pad, axis);
    // Axes 1 and 3 change sign. The product is 64 bits wide, so a large raw value cannot overflow
    // before the clamp.
    int64_t scaled = static_cast<int64_t>(raw) * (axis == 1 || axis == 3 ? -320 : 320);
    // One raw unit is worth 320 x 1.1 = 352: raw 10 gives 3520 and raw 90 gives 31680, while raw
    // 91 would give 32032 and is clamped to 32000.
    float value = static_cast<float>(scaled) * 1.1f;
    if (value >= static_cast<float>(AXIS_RANGE))
        return AXIS_RANGE;
    if (value <= -static_cast<float>(AXIS_RANGE))
        return -AXIS_RANGE;
    return static_cast<int32_t>(value);
}

bool INPUT::KeyPressed(int key) const
{
    return key >= 0 && key < KEYS && m_keyHeld[key] != 0;
}

// ---- listeners

template <class LISTENER>
void INPUT::AddNotify(INPUTLISTENERS<LISTENER>& registry, LISTENER* listener, int priority, const char* full)
{
    if (!listener)
        return;
    // An existing entry of the listener wins, then a freed slot, then a new one at the end.
    int slot = -1;
    int empty = -1;
    for (int i = 0; i < registry.m_count; ++i)
    {
        if (registry.m_listener[i] == listener)
        {
            slot = i;
            break;
        }
        // Does not end the search, since the listener itself may still sit in a later slot.
        if (!registry.m_listener[i])
            empty = i;
    }
    if (slot < 0)
        slot = empty;
    if (slot < 0)
    {
        if (registry.m_count >= INPUTLISTENERS<LISTENER>::SLOTS)
        {
            LOG::e(full, "INPUT::AddNotify");
            return;
        }
        // The count only grows: removal leaves holes that are filled again, so the table is full
        // only when every slot is taken.
        slot = registry.m_count++;
    }
    registry.m_listener[slot] = listener;
    registry.m_priority[slot] = priority;
    // A listener added while an event is being dispatched gets a stamp no older than the
    // dispatch's, so it does not hear that event. Registering again renews the stamp as well.
    registry.m_stamp[slot] = RealTime();
    registry.m_served[slot] = false;
    RecomputePriorities();
}

template <class LISTENER> void INPUT::RemoveNotify(INPUTLISTENERS<LISTENER>& registry, LISTENER* listener)
{
    for (int i = 0; i < registry.m_count; ++i)
        if (registry.m_listener[i] == listener)
        {
            // The slot is emptied but the others are not moved up, so a listener may remove itself
            // during a dispatch without another being skipped.
            registry.m_listener[i] = nullptr;
            registry.m_priority[i] = 0;
            break;
        }
    // The removed listener may have been the highest or the last exclusive one, so both values are
    // worked out afresh.
    RecomputePriorities();
}

void INPUT::RecomputePriorities()
{
    // Starting at 0 means that listeners with only negative priorities still get one pass.
    m_highestPriority = 0;
    m_exclusive = false;
    auto scan = [this](const auto& registry)
    {
        for (int i = 0; i < registry.m_count; ++i)
        {
            if (!registry.m_listener[i])
                continue;
            if (registry.m_priority[i] > m_highestPriority)
                m_highestPriority = registry.m_priority[i];
            if (registry.m_priority[i] == PRIORITY_EXCLUSIVE)
                m_exclusive = true;
        }
    };
    // All three kinds count together: an exclusive key listener also silences the ordinary mouse
    // and joystick listeners.
    scan(m_mouseListeners);
    scan(m_keyListeners);
    scan(m_joyListeners);
}

void INPUT::AddMouseNotify(INPUTMOUSENOTIFY* listener, int priority)
{
    AddNotify(m_mouseListeners, listener, priority, "%s> MAX MOUSE NOTIFIERS REACHED!!");
}

void INPUT::AddKeyNotify(INPUTKEYNOTIFY* listener, int priority)
{
    AddNotify(m_keyListeners, listener, priority, "%s> MAX KEY NOTIFIERS REACHED!!");
}

void INPUT::AddJoyNotify(INPUTJOYSTICKNOTIFY* listener, int priority)
{
    AddNotify(m_joyListeners, listener, priority, "%s> MAX JOY NOTIFIERS REACHED!!");
}

void INPUT::RemoveMouseNotify(INPUTMOUSENOTIFY* listener)
{
    RemoveNotify(m_mouseListeners, listener);
}

void INPUT::RemoveKeyNotify(INPUTKEYNOTIFY* listener)
{
    RemoveNotify(m_keyListeners, listener);
}

void INPUT::RemoveJoyNotify(INPUTJOYSTICKNOTIFY* listener)
{
    RemoveNotify(m_joyListeners, listener);
}

// Passes from the highest priority down to 0 until a listener uses the event; a -1 listener hears it in the
// first pass, and a true from it ends the dispatch only when `minusOneUses` is set.
template <class LISTENER, class CALL>
void INPUT::Dispatch(INPUTLISTENERS<LISTENER>& registry, bool minusOneUses, CALL call)
{
    const float stamp = RealTime();
    registry.m_dispatchStamp = stamp;
    // Copied because a listener may register or leave during the calls and change the member,
    // while the first pass has to stay recognisable.
    const int32_t highest = m_highestPriority;
    bool used = false;
    // With priorities 2, -1 and 0, pass 2 calls the first two, pass 1 nobody and pass 0 the third.
    // If the first uses the event, the third never hears it.
    for (int32_t pass = highest; pass >= 0 && !used; --pass)
    {
        for (int i = 0; i < registry.m_count; ++i)
        {
            LISTENER* listener = registry.m_listener[i];
            // The comparison is strict, so a listener registered at the same clock value as this
            // dispatch waits for a later event.
            if (!listener || !(registry.m_stamp[i] < stamp))
                continue;
            // The first pass wipes the marks of the previous dispatch; later passes skip those
            // already called, which keeps a -1 or exclusive listener from being called once per
            // pass.
            if (pass == highest)
                registry.m_served[i] = false;
            else if (registry.m_served[i])
                continue;
            // Read before the call, in which the listener may remove itself and reset the slot's
            // priority.
            int32_t priority = registry.m_priority[i];
            bool qualifies = m_exclusive ? priority == PRIORITY_EXCLUSIVE
                                         : priority == pass || priority == PRIORITY_EVERY_PASS;
            if (!qualifies)
                continue;
            registry.m_served[i] = true;
            // A used event ends the passes, not the current one: the remaining listeners that
            // qualify in this pass are still called.
            if (call(listener) && (minusOneUses || priority != PRIORITY_EVERY_PASS))
                used = true;
        }
    }
}

void INPUT::SendMouseNotification(MOUSENOTIFICATION notification, MOUSENOTIFICATIONINFO info)
{
    if (notification < 0 || notification >= MOUSENOTIFICATION_COUNT)
        return;
    auto operation = g_mouseNotifications[notification];
    // A -1 mouse listener only watches: its true does not keep the event from lower priorities.
    Dispatch(m_mouseListeners, false,
             [&](INPUTMOUSENOTIFY* listener) { return (listener->*operation)(info); });
}

void INPUT::SendJoyNotification(JOYNOTIFICATION notification, JOYNOTIFICATIONINFO info)
{
    // Kept before the range check, so even a notification that is not dispatched is remembered.
    m_lastJoyNotification = info;
    if (notification < 0 || notification >= JOYNOTIFICATION_COUNT)
        return;
    auto operation = g_joyNotifications[notification];
    // Unlike for the mouse, a true from a -1 listener also uses the event up.
    Dispatch(m_joyListeners, true,
             [&](INPUTJOYSTICKNOTIFY* listener) { return (listener->*operation)(info); });
}

// ---- pointer

void INPUT::OnMouseEvent(int event, int x, int y)
{
    MOUSENOTIFICATIONINFO record;
    record.m_buttons = m_mouse.m_buttons;
    // Pixels become a fraction of the displayed picture, so x 320 of 640 gives 0.5, before the
    // conversion to GUI coordinates.
    record.m_x = static_cast<float>(x) / ScreenDisplayWidth();
    record.m_y = static_cast<float>(y) / ScreenDisplayHeight();
    RENDERER::ScreenDisplayToGuiPos(&record.m_x, &record.m_y);
    record.m_previousX = m_mouse.m_x;
    record.m_previousY = m_mouse.m_y;
    if (event == MOUSE_EVENT_MOVE)
        SendMouseNotification(MOUSENOTIFICATION_MOVE, record);
    else if (event == MOUSE_EVENT_LEFT_DOWN)
    {
        // Bit 0 stands for the left button; the other bits carry over from the last record.
        record.m_buttons |= 1u;
        SendMouseNotification(MOUSENOTIFICATION_LEFTDOWN, record);
    }
    else if (event == MOUSE_EVENT_LEFT_UP)
    {
        record.m_buttons &= ~1u;
        SendMouseNotification(MOUSENOTIFICATION_LEFTUP, record);
    }
    // Stored after the listeners ran, so during their calls m_mouse still holds the previous
    // state. Events other than the three above update the position without notifying anyone.
    m_mouse = record;
}

void INPUT::SetMousePosition(int x, int y)
{
    OnMouseEvent(MOUSE_EVENT_MOVE, x, y);
}

void INPUT::SetMousePos(VECTOR2 gui)
{
    float x = gui.x;
    float y = gui.y;
    // Undoes the conversion in OnMouseEvent. The result is cut to whole pixels, so the position
    // stored in the end can differ slightly from the one asked for.
    RENDERER::GuiToScreenDisplayPos(&x, &y);
    SetMousePosition(static_cast<int>(x * ScreenDisplayWidth()), static_cast<int>(y * ScreenDisplayHeight()));
}

// ---- commands

bool INPUT::AddCommand(unsigned char id, const char* name, unsigned char type)
{
    if (id >= COMMANDS)
    {
        LOG::e("INPUT::AddCommand - Invalid CommandId");
        return false;
    }
    INPUTCOMMAND& command = m_commands[id];
    // Type 0 marks a free slot, so a command has to be added with another type to count as taken.
    if (command.m_type != 0)
    {
        LOG::e("INPUT::AddCommand - Command id %d already taken by %s", id, command.m_name.S());
        return false;
    }
    command.m_name = name ? name : "";
    command.m_id = id;
    command.m_type = type;
    LOG::i("INPUT::AddCommand - Input command created:%s (id:%d)", command.m_name.S(), id);
    return true;
}

bool INPUT::SetDefaultCommandForDeviceControl(unsigned char id, INPUTDEVICEID device, unsigned control)
{
    if (id >= COMMANDS)
    {
        LOG::e("INPUT::SetDefaultCommandForDeviceControl - Invalid CommandId");
        return false;
    }
    INPUTCOMMAND& command = m_commands[id];
    // The command has to be added first; a default for an unused id is refused.
    if (command.m_type == 0)
    {
        LOG::e("%s> Command (id %d) %s is invalid", "INPUT::SetDefaultCommandForDeviceControl", id,
               command.m_name.S());
        return false;
    }
    if (device < 0 || device >= INPUTDEVICE_COUNT)
    {
        LOG::e("%s> Invalid device %d", "INPUT::SetDefaultCommandForDeviceControl", device);
        return false;
    }
    // One default per device: a second call for the same device replaces the first, and the other
    // devices keep theirs.
    command.m_defaultControl[device] = control;
    LOG::i("%s> Default control:%d for device %d for command:%d has been set",
           "INPUT::SetDefaultCommandForDeviceControl", control, device, id);
    return true;
}
