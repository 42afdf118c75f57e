// The window's mouse, keys and game controllers as remotes.
#include "pad/PadSdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "host/HostLog.h"
#include "pad/PadHost.h"
#include "pad/WPAD.h"

namespace
{
// Turns the window's SDL events into calls on the remotes: the mouse drives channel 0, the keys
// reach channels 0 to 3, and controllers take channels 1 to 3. HostPadHandleSdlEvent hands each
// event to its handler; the controller handlers first store the raw change, then ApplyController
// maps the whole state again and sends on what differs from the last time. One SDLSOURCE holds the
// shared state: its lock covers the picture size and the mouse history, while the controller list
// is used without it. HostPadSdlAttach comes first, as it sets the size and starts SDL's
// controller events, and HostPadSdlDetach closes the devices.
constexpr uint32_t SHAKE_WINDOW_MS = 250;
constexpr int SHAKE_TURNS = 3;
// Measured in picture widths, so the effort scales with the window: at a width of 640 the motions
// must add up to 960, counting both directions.
constexpr float SHAKE_WIDTHS = 1.5f;
// HandleKey tests for this value before it presses or releases anything, so it must differ from
// the button bits used in KEYS.
constexpr uint32_t SHAKE_BUTTON = 0x80000000u; // a key that shakes instead of pressing

// Keys are matched by keycode, thus by the keyboard layout's meaning and not by position. Channels
// count from 0, so remote 1 is channel 0.
struct KEYBINDING
{
    SDL_Keycode m_key;
    int m_chan;
    uint32_t m_button;
};

// The search in HandleKey stops at the first match, so a key listed twice would only ever act
// through its first row.
constexpr KEYBINDING KEYS[] = {
    {SDLK_UP, 0, WPAD_BUTTON_UP},       {SDLK_DOWN, 0, WPAD_BUTTON_DOWN}, {SDLK_LEFT, 0, WPAD_BUTTON_LEFT},
    {SDLK_RIGHT, 0, WPAD_BUTTON_RIGHT}, {SDLK_RETURN, 0, WPAD_BUTTON_A},  {SDLK_BACKSPACE, 0, WPAD_BUTTON_B},
    {SDLK_1, 0, WPAD_BUTTON_1},         {SDLK_2, 0, WPAD_BUTTON_2},       {SDLK_EQUALS, 0, WPAD_BUTTON_PLUS},
    {SDLK_MINUS, 0, WPAD_BUTTON_MINUS}, {SDLK_HOME, 0, WPAD_BUTTON_HOME}, {SDLK_SPACE, 0, SHAKE_BUTTON},
    {SDLK_w, 1, WPAD_BUTTON_UP},        {SDLK_s, 1, WPAD_BUTTON_DOWN},    {SDLK_a, 1, WPAD_BUTTON_LEFT},
    {SDLK_d, 1, WPAD_BUTTON_RIGHT},     {SDLK_q, 1, WPAD_BUTTON_A},       {SDLK_e, 1, WPAD_BUTTON_B},
    {SDLK_z, 1, WPAD_BUTTON_1},         {SDLK_x, 1, WPAD_BUTTON_2},       {SDLK_3, 1, WPAD_BUTTON_HOME},
    {SDLK_c, 1, SHAKE_BUTTON},          {SDLK_i, 2, WPAD_BUTTON_UP},      {SDLK_k, 2, WPAD_BUTTON_DOWN},
    {SDLK_j, 2, WPAD_BUTTON_LEFT},      {SDLK_l, 2, WPAD_BUTTON_RIGHT},   {SDLK_u, 2, WPAD_BUTTON_A},
    {SDLK_o, 2, WPAD_BUTTON_B},         {SDLK_m, 2, WPAD_BUTTON_1},       {SDLK_COMMA, 2, WPAD_BUTTON_2},
    {SDLK_8, 2, WPAD_BUTTON_HOME},      {SDLK_n, 2, SHAKE_BUTTON},        {SDLK_KP_8, 3, WPAD_BUTTON_UP},
    {SDLK_KP_2, 3, WPAD_BUTTON_DOWN},   {SDLK_KP_4, 3, WPAD_BUTTON_LEFT}, {SDLK_KP_6, 3, WPAD_BUTTON_RIGHT},
    {SDLK_KP_7, 3, WPAD_BUTTON_A},      {SDLK_KP_9, 3, WPAD_BUTTON_B},    {SDLK_KP_1, 3, WPAD_BUTTON_1},
    {SDLK_KP_3, 3, WPAD_BUTTON_2},      {SDLK_KP_5, 3, WPAD_BUTTON_HOME}, {SDLK_KP_0, 3, SHAKE_BUTTON}};

// The remote buttons of a controller's buttons; the Nunchuk's two only while it is plugged in.
struct CONTROLLERBINDING
{
    SDL_GameControllerButton m_button;
    uint32_t m_remoteButton;
    bool m_nunchukOnly;
};

// Rows are ORed together in HostPadMapController, so their order doesn't matter and several
// controller buttons may share one remote button.
constexpr CONTROLLERBINDING CONTROLLER_BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A, false},
    {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B, false},
    {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1, false},
    {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2, false},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP, false},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN, false},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT, false},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT, false},
    {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS, false},
    {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_MINUS, false},
    {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME, false},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WPAD_BUTTON_Z, true},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WPAD_BUTTON_C, true},
};

// The left stick holds a pad direction from half-way (without a Nunchuk).
constexpr int STICK_PAD_THRESHOLD = 16384;
constexpr float STICK_FULL = 32767.0f;
// The remotes that controllers drive: 2 to 4.
constexpr int FIRST_CONTROLLER_CHAN = 1;
constexpr int LAST_CONTROLLER_CHAN = 3;

// An open controller and the remote it drives.
struct CONTROLLER
{
    // Opened in AddController and closed by RemoveController or HostPadSdlDetach. The struct has
    // no destructor that closes it, so copying an entry into or within the vector is harmless, but
    // erasing one without closing it leaks the device.
    SDL_GameController* m_device = nullptr;
    // The id that later button, axis and removal events carry; it is not the device index that the
    // arrival event gives.
    SDL_JoystickID m_instance = -1;
    int m_chan = 0;
    bool m_nunchuk = false;
    // Kept between events because each event reports a single button or axis, while the mapping
    // needs them all.
    HOSTPADCONTROLLER m_state;
    // What it holds on its remote now.
    HOSTPADFROMCONTROLLER m_applied;
};

struct MOTION
{
    uint32_t m_time;
    int m_dx;
};

struct SDLSOURCE
{
    // Guards the picture size and the mouse history below; it is released before the remotes are
    // called.
    std::mutex m_lock;
    int m_width = 640;
    int m_height = 480;
    bool m_hasLast = false;
    int m_lastX = 0;
    std::deque<MOTION> m_motions;
    // Touched only by the window's event pump.
    std::vector<CONTROLLER> m_controllers;
};

SDLSOURCE& Source()
{
    // Created at the first call and kept until the program ends, so every function here sees the
    // same state.
    static SDLSOURCE source;
    return source;
}

// True when the recent horizontal motion makes a quick shake; the motion history is then forgotten.
bool IsMouseShake(SDLSOURCE& source, uint32_t time, int x)
{
    if (!source.m_hasLast)
    {
        // The first position is only a starting point; measured from 0 it would count as a long
        // motion that never happened.
        source.m_hasLast = true;
        source.m_lastX = x;
        return false;
    }
    int dx = x - source.m_lastX;
    source.m_lastX = x;
    // A purely vertical motion has no direction here. Stored as 0 it would read as leftward in the
    // test below and fake turns between two rightward motions.
    if (dx == 0)
        return false;
    source.m_motions.push_back({time, dx});
    // The unsigned difference stays right when the millisecond counter wraps. At time 1000,
    // entries before 750 go and one at exactly 750 stays.
    while (!source.m_motions.empty() && time - source.m_motions.front().m_time > SHAKE_WINDOW_MS)
        source.m_motions.pop_front();
    int turns = 0;
    long distance = 0;
    for (size_t i = 0; i < source.m_motions.size(); ++i)
    {
        distance += std::abs(source.m_motions[i].m_dx);
        // A turn is a change of sign between neighbours. Motions of +300, -350, +300 and -100 give
        // three turns and a distance of 1050, which is a shake at a width of 640.
        if (i > 0 && (source.m_motions[i].m_dx > 0) != (source.m_motions[i - 1].m_dx > 0))
            ++turns;
    }
    if (turns < SHAKE_TURNS || distance < static_cast<long>(SHAKE_WIDTHS * source.m_width))
        return false;
    // Forgetting the history makes one burst count once: the next shake needs three new turns. The
    // last position stays, so the next motion is still measured correctly.
    source.m_motions.clear();
    return true;
}

void Warn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HostLogWriteV(HOSTLOG_WARNING, format, args);
    va_end(args);
}

float StickAxis(int16_t value)
{
    // -32768 divided by 32767 falls just below -1, so the clamp is needed to keep the range.
    return std::clamp(static_cast<float>(value) / STICK_FULL, -1.0f, 1.0f);
}

// The pointer leads into the vector, so it is good only until a controller is added or removed;
// callers use it within one event.
CONTROLLER* FindController(SDL_JoystickID instance)
{
    for (CONTROLLER& controller : Source().m_controllers)
        if (controller.m_instance == instance)
            return &controller;
    return nullptr;
}

// Holds on the remote what the controller's state maps to: presses and releases the buttons that changed, and
// the Nunchuk's stick.
void ApplyController(CONTROLLER& controller)
{
    const HOSTPADFROMCONTROLLER mapped = HostPadMapController(controller.m_state, controller.m_nunchuk);
    // With 0110 applied and 0011 mapped, 0001 is pressed and 0100 released; the shared bit 0010 is
    // left alone. A direction held by both D-pad and stick thus stays down until both let go.
    const uint32_t pressed = mapped.m_buttons & ~controller.m_applied.m_buttons;
    const uint32_t released = controller.m_applied.m_buttons & ~mapped.m_buttons;
    // Releases go first, so a stick flicked from left to right lets go of left before right goes
    // down.
    if (released)
        HostPadRelease(controller.m_chan, released);
    if (pressed)
        HostPadPress(controller.m_chan, pressed);
    if (controller.m_nunchuk && (mapped.m_stickX != controller.m_applied.m_stickX ||
                                 mapped.m_stickY != controller.m_applied.m_stickY))
        HostPadSetStick(controller.m_chan, 0, mapped.m_stickX, mapped.m_stickY);
    controller.m_applied = mapped;
}

void AddController(int deviceIndex)
{
    SDL_GameController* device = SDL_GameControllerOpen(deviceIndex);
    if (!device)
    {
        Warn("HostPadSdl> game controller %d cannot be opened: %s", deviceIndex, SDL_GetError());
        return;
    }
    // The device index is only good for opening; the instance id is what identifies the controller
    // from here on.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(device));
    std::vector<CONTROLLER>& controllers = Source().m_controllers;
    if (FindController(instance))
    {
        // Already open (its arrival reported twice): the extra reference goes.
        SDL_GameControllerClose(device);
        return;
    }
    // Takes the lowest free channel: with 1 and 3 in use, the new controller gets 2. A channel
    // freed by unplugging is handed out again.
    int chan = FIRST_CONTROLLER_CHAN;
    while (chan <= LAST_CONTROLLER_CHAN &&
           std::any_of(controllers.begin(), controllers.end(),
                       [chan](const CONTROLLER& other) { return other.m_chan == chan; }))
        ++chan;
    if (chan > LAST_CONTROLLER_CHAN)
    {
        Warn("HostPadSdl> game controller %s drives no remote: remotes 2 to 4 have theirs",
             SDL_GameControllerName(device) ? SDL_GameControllerName(device) : "?");
        SDL_GameControllerClose(device);
        return;
    }
    CONTROLLER controller;
    controller.m_device = device;
    controller.m_instance = instance;
    controller.m_chan = chan;
    controllers.push_back(controller);
    // A key may have connected this remote earlier. It then stays connected, and its extension is
    // set to none to agree with the new entry's m_nunchuk.
    if (HostPadIsConnected(chan))
        HostPadSetExtension(chan, HOSTPAD_EXT_NONE);
    else
        HostPadConnect(chan, HOSTPAD_EXT_NONE);
}

void RemoveController(SDL_JoystickID instance)
{
    std::vector<CONTROLLER>& controllers = Source().m_controllers;
    auto it =
        std::find_if(controllers.begin(), controllers.end(),
                     [instance](const CONTROLLER& controller) { return controller.m_instance == instance; });
    if (it == controllers.end())
        return;
    // Copied out first, because the erase below makes the iterator invalid.
    const int chan = it->m_chan;
    SDL_GameControllerClose(it->m_device);
    controllers.erase(it);
    HostPadDisconnect(chan);
}

void HandleControllerButton(const SDL_ControllerButtonEvent& event, bool down)
{
    CONTROLLER* controller = FindController(event.which);
    // Shifting a 32-bit value by 32 or more is undefined, so such button numbers are dropped
    // before the shift.
    if (!controller || event.button >= 32)
        return;
    const uint32_t bit = 1u << event.button;
    controller->m_state.m_buttons =
        down ? controller->m_state.m_buttons | bit : controller->m_state.m_buttons & ~bit;
    if (down && event.button == SDL_CONTROLLER_BUTTON_RIGHTSTICK)
        HostPadShake(controller->m_chan, HOSTPAD_SHAKE_FRAMES);
    if (down && event.button == SDL_CONTROLLER_BUTTON_LEFTSTICK)
    {
        // The old mapping's buttons go, the extension's change clears the stick, then the new mapping holds.
        if (controller->m_applied.m_buttons)
            HostPadRelease(controller->m_chan, controller->m_applied.m_buttons);
        // With nothing marked as applied, the call to ApplyController at the end sends everything
        // still held again, such as a D-pad direction or a tilted stick, under the new mapping.
        controller->m_applied = HOSTPADFROMCONTROLLER();
        controller->m_nunchuk = !controller->m_nunchuk;
        HostPadSetExtension(controller->m_chan,
                            controller->m_nunchuk ? HOSTPAD_EXT_NUNCHUK : HOSTPAD_EXT_NONE);
    }
    ApplyController(*controller);
}

void HandleControllerAxis(const SDL_ControllerAxisEvent& event)
{
    CONTROLLER* controller = FindController(event.which);
    if (!controller)
        return;
    // The right stick and the triggers drive nothing, so their events end here without a new
    // mapping.
    if (event.axis == SDL_CONTROLLER_AXIS_LEFTX)
        controller->m_state.m_leftX = event.value;
    else if (event.axis == SDL_CONTROLLER_AXIS_LEFTY)
        controller->m_state.m_leftY = event.value;
    else
        return;
    ApplyController(*controller);
}

void HandleKey(const SDL_KeyboardEvent& key, bool down)
{
    // SDL repeats the key-down event while a key is held; without this test a held shake key would
    // keep shaking.
    if (key.repeat)
        return;
    for (const KEYBINDING& binding : KEYS)
    {
        if (binding.m_key != key.keysym.sym)
            continue;
        // The remote must be connected before it is pressed or shaken. A key going up never
        // connects one.
        if (down && !HostPadIsConnected(binding.m_chan))
            HostPadConnect(binding.m_chan, HOSTPAD_EXT_NONE);
        if (binding.m_button == SHAKE_BUTTON)
        {
            if (down)
                HostPadShake(binding.m_chan, HOSTPAD_SHAKE_FRAMES);
        }
        else if (down)
            HostPadPress(binding.m_chan, binding.m_button);
        else
            HostPadRelease(binding.m_chan, binding.m_button);
        return;
    }
}
// The left mouse button is remote 1's A, the right one its B; the click points where it is, so that a click on
// a choice chooses it even without a motion before it.
void HandleMouseButton(const SDL_MouseButtonEvent& button, bool down)
{
    uint32_t remoteButton = 0;
    if (button.button == SDL_BUTTON_LEFT)
        remoteButton = WPAD_BUTTON_A;
    else if (button.button == SDL_BUTTON_RIGHT)
        remoteButton = WPAD_BUTTON_B;
    else
        return;
    if (down)
    {
        SDLSOURCE& source = Source();
        float x = 0.0f;
        float y = 0.0f;
        {
            // The lock is held just long enough to read a matching width and height. A click at
            // 320 in a width of 640 gives x = 0.5.
            std::lock_guard<std::mutex> guard(source.m_lock);
            x = static_cast<float>(button.x) / static_cast<float>(source.m_width);
            y = static_cast<float>(button.y) / static_cast<float>(source.m_height);
        }
        // Pointing comes before the press, so the button goes down with the pointer already at the
        // click.
        HostPadPoint(0, x, y);
        HostPadPress(0, remoteButton);
    }
    else
        HostPadRelease(0, remoteButton);
}
} // namespace

// Works from its arguments and the constant table alone, so it can be called without a window or
// an open device.
HOSTPADFROMCONTROLLER HostPadMapController(const HOSTPADCONTROLLER& controller, bool nunchuk)
{
    HOSTPADFROMCONTROLLER mapped;
    for (const CONTROLLERBINDING& binding : CONTROLLER_BUTTONS)
        if ((controller.m_buttons & (1u << binding.m_button)) && (nunchuk || !binding.m_nunchukOnly))
            mapped.m_buttons |= binding.m_remoteButton;
    // Returning here keeps the Nunchuk's stick from pressing pad directions as well.
    if (nunchuk)
    {
        mapped.m_stickX = StickAxis(controller.m_leftX);
        // SDL's y grows downward and the remote's upward, hence the minus: -32768, fully up,
        // becomes 1.
        mapped.m_stickY = -StickAxis(controller.m_leftY);
        return mapped;
    }
    // The threshold itself counts: 16384 holds right, 16383 doesn't. The axes are tested
    // separately, so a diagonal holds two directions.
    if (controller.m_leftX >= STICK_PAD_THRESHOLD)
        mapped.m_buttons |= WPAD_BUTTON_RIGHT;
    if (controller.m_leftX <= -STICK_PAD_THRESHOLD)
        mapped.m_buttons |= WPAD_BUTTON_LEFT;
    if (controller.m_leftY >= STICK_PAD_THRESHOLD)
        mapped.m_buttons |= WPAD_BUTTON_DOWN;
    if (controller.m_leftY <= -STICK_PAD_THRESHOLD)
        mapped.m_buttons |= WPAD_BUTTON_UP;
    return mapped;
}

void HostPadSdlAttach(int width, int height)
{
    {
        SDLSOURCE& source = Source();
        std::lock_guard<std::mutex> guard(source.m_lock);
        // Positions are divided by these sizes, so zero or a negative size is replaced by the
        // default.
        source.m_width = width > 0 ? width : 640;
        source.m_height = height > 0 ? height : 480;
    }
    HostPadConnect(0, HOSTPAD_EXT_NONE);
    // The controllers already plugged in arrive as events of the pump.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Warn("HostPadSdl> no game controllers: %s", SDL_GetError());
}

void HostPadSdlDetach()
{
    std::vector<CONTROLLER>& controllers = Source().m_controllers;
    // The devices are closed while SDL's controller subsystem is still running; it is shut down
    // after them.
    for (CONTROLLER& controller : controllers)
        SDL_GameControllerClose(controller.m_device);
    controllers.clear();
    // The subsystem may have failed to start in HostPadSdlAttach, which only warns; then there is
    // nothing to quit.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void HostPadHandleSdlEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    {
        SDLSOURCE& source = Source();
        bool shake = false;
        float x = 0.0f;
        float y = 0.0f;
        {
            std::lock_guard<std::mutex> guard(source.m_lock);
            x = static_cast<float>(event.motion.x) / static_cast<float>(source.m_width);
            y = static_cast<float>(event.motion.y) / static_cast<float>(source.m_height);
            // Runs under the lock because it changes the motion history and reads the width.
            shake = IsMouseShake(source, event.motion.timestamp, event.motion.x);
        }
        HostPadPoint(0, x, y);
        if (shake)
            HostPadShake(0, HOSTPAD_SHAKE_FRAMES);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            HostPadPointAway(0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // For an arrival, SDL puts the device index in this field; for a removal, the same field
        // holds the instance id, so the two handlers take different kinds of number.
        AddController(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        RemoveController(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        HandleControllerButton(event.cbutton, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION:
        HandleControllerAxis(event.caxis);
        break;
    default:
        break;
    }
}
