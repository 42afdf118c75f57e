// INPUT: the state of every pad (one JOYSTICKINFO per remote), the pointer, the keyboard tables, the
// per-device controls, the named input commands and three registries of listeners (mouse, keyboard, pad) to
// which events go by priority. Reached through g_input; made by the kernel through INPUTCreator.
//
// The portable members live in Input.cpp; the PLATFORM members, the remote callbacks and the speaker stream
// in InputWii.cpp, over the remote libraries (pad/KPAD.h, pad/WPAD.h, pad/WENC.h).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ax/AX.h"
#include "foundation/ConstString.h"
#include "foundation/HeapManager.h"
#include "foundation/vector.h"
#include "os/OSAlarm.h"
#include "pad/KPAD.h"
#include "pad/WENC.h"

enum INPUTDEVICEID
{
    INPUTDEVICE_GAMEPAD0 = 0,
    INPUTDEVICE_GAMEPAD1,
    INPUTDEVICE_GAMEPAD2,
    INPUTDEVICE_GAMEPAD3,
    INPUTDEVICE_GAMEPAD4,
    INPUTDEVICE_GAMEPAD5,
    INPUTDEVICE_GAMEPAD6,
    INPUTDEVICE_MOUSE,
    INPUTDEVICE_KEYBOARD,
    INPUTDEVICE_COUNT
};

// Device names by INPUTDEVICEID: "GamePad0" to "GamePad6", "Mouse", "Keyboard" and an empty row.
constexpr int INPUTDEVICENAME_ROWS = 10;
constexpr int INPUTDEVICENAME_LENGTH = 30;
extern const char INPUTDEVICENAMES[INPUTDEVICENAME_ROWS][INPUTDEVICENAME_LENGTH];

// Button indices of a pad; the value stored while a button is down is its WPAD_BUTTON_ bit.
enum JOYBUTTON
{
    JOYBUTTON_PLUS = 0,
    JOYBUTTON_MINUS = 1,
    JOYBUTTON_HOME = 2, // only in the frame it goes down
    JOYBUTTON_1 = 3,
    JOYBUTTON_2 = 4,
    JOYBUTTON_A = 5,
    JOYBUTTON_B = 6,
    JOYBUTTON_Z = 7,
    JOYBUTTON_C = 8,
    JOYBUTTON_UP = 15,
    JOYBUTTON_DOWN = 16,
    JOYBUTTON_LEFT = 17,
    JOYBUTTON_RIGHT = 18
};

// One pad's buttons and axes with their values of the previous frame.
class JOYSTICKINFO
{
    KORVAN_HEAP_ROOT(JOYSTICKINFO)

public:
    static constexpr uint32_t BUTTONS = 21;
    static constexpr uint32_t AXES = 10;

    JOYSTICKINFO();
    ~JOYSTICKINFO();
    JOYSTICKINFO(const JOYSTICKINFO&) = delete;
    JOYSTICKINFO& operator=(const JOYSTICKINFO&) = delete;

    // Clears all four arrays when the flag changes.
    void Activate(bool active);
    void RemoveHomePress();

    bool m_active = false;
    uint32_t m_buttonCount = 0;
    uint32_t* m_buttons = nullptr;
    uint8_t* m_previousButtons = nullptr;
    uint32_t m_axisCount = 0;
    int32_t* m_axes = nullptr;
    int32_t* m_previousAxes = nullptr;

private:
    void _Init(uint32_t buttons, uint32_t axes);
    void _Clean();
    void Clear();
};

struct MOUSENOTIFICATIONINFO
{
    uint32_t m_buttons = 0; // bit 0: left button down
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_previousX = 0.0f;
    float m_previousY = 0.0f;
};

struct JOYNOTIFICATIONINFO
{
    int32_t m_pad = 0;
    int32_t m_index = 0;
    int32_t m_value = 0;
    float m_pointerX = 0.0f;
    float m_pointerY = 0.0f;
};

struct KEYNOTIFICATIONINFO
{
    int32_t m_key = 0;
    int32_t m_character = 0;
    uint32_t m_modifiers = 0;
    int32_t m_repeat = 0;
    int32_t m_time = 0;
};

enum MOUSENOTIFICATION
{
    MOUSENOTIFICATION_MOVE = 0,
    MOUSENOTIFICATION_LEFTDOWN,
    MOUSENOTIFICATION_LEFTUP,
    MOUSENOTIFICATION_LEFTDBLCLICK,
    MOUSENOTIFICATION_LEFTMULTI,
    MOUSENOTIFICATION_LEFTDRAG,
    MOUSENOTIFICATION_RIGHTDOWN,
    MOUSENOTIFICATION_RIGHTUP,
    MOUSENOTIFICATION_RIGHTDBLCLICK,
    MOUSENOTIFICATION_RIGHTMULTI,
    MOUSENOTIFICATION_RIGHTDRAG,
    MOUSENOTIFICATION_MIDDLEDOWN,
    MOUSENOTIFICATION_MIDDLEUP,
    MOUSENOTIFICATION_MIDDLEDBLCLICK,
    MOUSENOTIFICATION_MIDDLEMULTI,
    MOUSENOTIFICATION_MIDDLEDRAG,
    MOUSENOTIFICATION_WHEELFW,
    MOUSENOTIFICATION_WHEELBK,
    MOUSENOTIFICATION_COUNT
};

enum JOYNOTIFICATION
{
    JOYNOTIFICATION_CHANGED = 0,
    JOYNOTIFICATION_BUTTONDOWN,
    JOYNOTIFICATION_BUTTONUP,
    JOYNOTIFICATION_POINTERMOVE,
    JOYNOTIFICATION_COUNT
};

// Listener interfaces: each registers itself with priority 0 when made and unregisters when deleted (both
// nothing while g_input is null). An operation returns true when it used the event.
class INPUTMOUSENOTIFY
{
public:
    INPUTMOUSENOTIFY();
    virtual ~INPUTMOUSENOTIFY();
    virtual bool OnMouseMove(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseLeftDown(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseLeftUp(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseLeftDblClick(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseLeftMulti(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseLeftDrag(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseRightDown(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseRightUp(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseRightDblClick(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseRightMulti(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseRightDrag(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseMiddleDown(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseMiddleUp(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseMiddleDblClick(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseMiddleMulti(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseMiddleDrag(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseWheelFw(MOUSENOTIFICATIONINFO) { return false; }
    virtual bool OnMouseWheelBk(MOUSENOTIFICATIONINFO) { return false; }

    void StartMouseNotify(int priority);
    void StopMouseNotify();
};

class INPUTKEYNOTIFY
{
public:
    INPUTKEYNOTIFY();
    virtual ~INPUTKEYNOTIFY();
    virtual bool OnKeyDown(KEYNOTIFICATIONINFO) { return false; }
    virtual bool OnKeyUp(KEYNOTIFICATIONINFO) { return false; }
    virtual bool OnKeyChar(KEYNOTIFICATIONINFO) { return false; }

    void StartKeyNotify(int priority);
    void StopKeyNotify();
};

class INPUTJOYSTICKNOTIFY
{
public:
    INPUTJOYSTICKNOTIFY();
    virtual ~INPUTJOYSTICKNOTIFY();
    virtual bool OnJoystickChanged(JOYNOTIFICATIONINFO) { return false; }
    virtual bool OnJoystickButtonDown(JOYNOTIFICATIONINFO) { return false; }
    virtual bool OnJoystickButtonUp(JOYNOTIFICATIONINFO) { return false; }
    virtual bool OnJoystickPointerMove(JOYNOTIFICATIONINFO) { return false; }

    void StartJoystickNotify(int priority);
    void StopJoystickNotify();
};

extern bool (INPUTMOUSENOTIFY::*const g_mouseNotifications[MOUSENOTIFICATION_COUNT])(MOUSENOTIFICATIONINFO);
extern bool (INPUTKEYNOTIFY::*const g_keyNotifications[3])(KEYNOTIFICATIONINFO);
extern bool (INPUTJOYSTICKNOTIFY::*const g_joyNotifications[JOYNOTIFICATION_COUNT])(JOYNOTIFICATIONINFO);

// One registry of listeners: 128 slots in four parallel arrays and a high-water count.
template <class LISTENER> struct INPUTLISTENERS
{
    static constexpr int SLOTS = 128;

    bool m_served[SLOTS] = {};
    int32_t m_priority[SLOTS] = {};
    float m_stamp[SLOTS] = {};
    LISTENER* m_listener[SLOTS] = {};
    int m_count = 0;
    float m_dispatchStamp = 0.0f;
};

// The controls of one input device.
struct INPUTDEVICE
{
    static constexpr int CONTROLS = 256;
    static constexpr int32_t TYPE_NONE = 3;
    static constexpr int32_t TYPE_DIGITAL = 0;
    static constexpr int32_t TYPE_HALF_AXIS = 1;
    static constexpr int32_t TYPE_MOUSE = 2;

    INPUTDEVICE();

    bool m_built = false;
    int32_t m_controlCount = 0;
    int32_t m_ownerSlot = -1;
    int32_t m_controlType[CONTROLS];
    int32_t m_value[CONTROLS] = {};
    int32_t m_previousValue[CONTROLS] = {};
    float m_pointerX = 0.5f;
    float m_pointerY = 0.5f;
    int32_t m_controlParameter[CONTROLS] = {};
};

struct INPUTCOMMAND
{
    static constexpr uint32_t NO_CONTROL = 257;

    INPUTCOMMAND();

    CONSTANTSTRING<char> m_name;
    uint8_t m_type = 0; // 0: the id is free
    uint8_t m_id = 0;
    uint32_t m_defaultControl[INPUTDEVICE_COUNT];
};

// The remote-speaker state of one remote.
struct SpeakerInfo
{
    bool m_active = false;
    bool m_firstPacket = true;
    uint8_t m_reserved = 0;
    WENCInfo m_encoder = {};
};

class INPUT
{
    KORVAN_HEAP_COMMON(INPUT, HEAPFACTORY::CreateHeap("INPUT_WII"))

public:
    static constexpr int REMOTES = WPAD_MAX_CONTROLLERS;
    static constexpr int COMMANDS = 64;
    static constexpr int KEYS = 255;
    static constexpr int READ_BUFFER = 16;
    static constexpr int SPEAKER_SAMPLES = 40;

    struct SPECIALKEY
    {
        CONSTANTSTRING<char> m_script;
        CONSTANTSTRING<char> m_name;
    };

    INPUT();
    virtual ~INPUT();
    INPUT(const INPUT&) = delete;
    INPUT& operator=(const INPUT&) = delete;

    // The remote layer, then the devices; true.
    virtual bool Init();
    virtual void Step();
    virtual void SendJoyNotification(JOYNOTIFICATION notification, JOYNOTIFICATIONINFO info);
    // Screen-display pixels.
    virtual void SetMousePosition(int x, int y);
    virtual void ActivateJoy(int pad, bool active);
    virtual void BuildDevices();
    virtual void UpdateDeviceKeyboardMouse();
    virtual void UpdateDeviceGamePad(int pad);
    virtual void BuildDevicesGamepad();
    virtual void SendGamepadSignal() {}
    // Clears the keys that went down and up this frame.
    void PostStep();

    // Queries: a pad is usable when 0 <= pad < pad count and it is active.
    bool IsJoyActive(int pad) const;
    bool GetJoyButtonPressed(int pad, unsigned button) const;
    bool GetJoyButtonPress(int pad, unsigned button) const;
    bool GetJoyButtonHit(int pad, unsigned button) const;
    int32_t GetJoyAxis(int pad, unsigned axis) const;
    int32_t GetJoyAxisPrev(int pad, unsigned axis) const;
    // -32000..32000.
    int32_t GetJoyAxisNormalized(int pad, unsigned axis) const;
    bool KeyPressed(int key) const;
    int GetJoyCount() const { return m_joyCount; }
    JOYSTICKINFO* GetJoy(int pad) const { return IsJoyActive(pad) ? m_joys[pad] : nullptr; }

    // Listeners.
    void AddMouseNotify(INPUTMOUSENOTIFY* listener, int priority);
    void AddKeyNotify(INPUTKEYNOTIFY* listener, int priority);
    void AddJoyNotify(INPUTJOYSTICKNOTIFY* listener, int priority);
    void RemoveMouseNotify(INPUTMOUSENOTIFY* listener);
    void RemoveKeyNotify(INPUTKEYNOTIFY* listener);
    void RemoveJoyNotify(INPUTJOYSTICKNOTIFY* listener);
    void SendMouseNotification(MOUSENOTIFICATION notification, MOUSENOTIFICATIONINFO info);

    // Pointer: a mouse event (2 move, 6 left down, 7 left up) at screen-display pixels.
    void OnMouseEvent(int event, int x, int y);
    void SetMousePos(VECTOR2 gui);

    // Commands and devices.
    bool AddCommand(unsigned char id, const char* name, unsigned char type);
    bool SetDefaultCommandForDeviceControl(unsigned char id, INPUTDEVICEID device, unsigned control);
    const INPUTCOMMAND& GetCommand(unsigned char id) const { return m_commands[id % COMMANDS]; }
    const INPUTDEVICE& GetDevice(INPUTDEVICEID device) const { return m_devices[device]; }

    void SetMaxJoySticks(int count);

    // ---- the remote layer (InputWii.cpp)
    void InitWiiInput();
    void DestroyWiiInput();
    void StepWiiInput();
    void PLATFORMUpdateJoy(unsigned pad);
    void PLATFORMSetVibration(unsigned pad, unsigned short low, unsigned short high);
    void PLATFORMResetVibration();
    bool PLATFORMGetAButtonAccept() const { return m_aButtonAccept; }
    // 0 to 4; 5 when the library is not ready or the pad is not usable.
    int GetBatteryLevel(long pad) const;
    void EnableWiiPointer(long pad);
    void DisableWiiPointer(long pad);
    void DisconnectWiimote(long pad);
    void RemoveHomePressAll();
    bool IsWiiPointerOn(long pad) const { return pad >= 0 && pad < REMOTES && m_pointerOn[pad]; }

    static void* InputAlloc(uint32_t size);
    static int32_t InputFree(void* block);
    static void ConnectCallback(int32_t chan, int32_t reason);
    static void ExtensionCallback(int32_t chan, int32_t type);
    static void UpdateSpeaker(OSAlarm* alarm, OSContext* context);

    static bool g_nunchuckEnabled;
    static bool g_classicControllerEnabled;
    static SpeakerInfo m_speakerInfo[REMOTES];
    static int16_t m_audioBuffer[REMOTES][SPEAKER_SAMPLES];

    // Pointer state (GUI coordinates) and the latest pad event, read directly.
    MOUSENOTIFICATIONINFO m_mouse;
    JOYNOTIFICATIONINFO m_lastJoyNotification;

    // Key tables.
    uint8_t m_keyHeld[KEYS] = {};
    uint8_t m_keyDown[KEYS] = {};
    uint8_t m_keyUp[KEYS] = {};

private:
    bool IsPadUsable(int pad) const;
    void UpdateDevices();
    void RecomputePriorities();
    template <class LISTENER>
    void AddNotify(INPUTLISTENERS<LISTENER>& registry, LISTENER* listener, int priority, const char* full);
    template <class LISTENER> void RemoveNotify(INPUTLISTENERS<LISTENER>& registry, LISTENER* listener);
    template <class LISTENER, class CALL>
    void Dispatch(INPUTLISTENERS<LISTENER>& registry, bool minusOneUses, CALL call);
    // The connect callbacks' activations, applied on the main thread.
    void ApplyPendingActivations();
    void ReadPointer(unsigned pad, const KPADStatus& status);
    void ReadButtonsAndAxes(JOYSTICKINFO& joy, const KPADStatus& status);
    void SendPadEvents(unsigned pad, JOYSTICKINFO& joy, bool pointerMoved);

    JOYSTICKINFO** m_joys = nullptr;
    int m_joyCount = 0;
    INPUTDEVICE m_devices[INPUTDEVICE_COUNT];
    INPUTCOMMAND m_commands[COMMANDS];
    INPUTLISTENERS<INPUTMOUSENOTIFY> m_mouseListeners;
    INPUTLISTENERS<INPUTKEYNOTIFY> m_keyListeners;
    INPUTLISTENERS<INPUTJOYSTICKNOTIFY> m_joyListeners;
    int32_t m_highestPriority = 0;
    bool m_exclusive = false;
    std::map<int, SPECIALKEY> m_specialKeys;

    // ---- the remote layer's members
    bool m_remoteLibraryReady = false;
    bool m_aButtonAccept = false;
    WPADInfo m_remoteInfo[REMOTES] = {};
    float m_infoTimer = 0.0f;
    OSAlarm m_speakerAlarm;
    KPADStatus m_readBuffers[REMOTES][READ_BUFFER] = {};
    VECTOR2 m_lastPointer[REMOTES];
    bool m_pointerOn[REMOTES] = {};
    bool m_rumbleOn[REMOTES] = {};
    CRITICALSECTION m_activationLock;
    std::vector<std::pair<int, bool>> m_pendingActivations;
};

INPUT* INPUTCreate();
extern INPUT* (*INPUTCreator)();
extern INPUT* g_input;
