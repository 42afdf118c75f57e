// The remote library's lower layer: connection, data format, pointer camera, motor, status and device info,
// disconnect and the speaker stream, for four remotes (channels 0 to 3).
//
// On the host the remotes are fed by host/pad controls (pad/PadHost.h): a scripted input file or the
// window's mouse and keys. Connect and extension callbacks run on the library's own callback thread; the
// host hands each one over and waits until it has returned, so they arrive in a fixed order.
#pragma once

#include <cstdint>

constexpr int WPAD_MAX_CONTROLLERS = 4;

// Button bits of the remote, as KPAD reports them in hold, trig and release.
constexpr uint32_t WPAD_BUTTON_LEFT = 0x0001;
constexpr uint32_t WPAD_BUTTON_RIGHT = 0x0002;
constexpr uint32_t WPAD_BUTTON_DOWN = 0x0004;
constexpr uint32_t WPAD_BUTTON_UP = 0x0008;
constexpr uint32_t WPAD_BUTTON_PLUS = 0x0010;
constexpr uint32_t WPAD_BUTTON_2 = 0x0100;
constexpr uint32_t WPAD_BUTTON_1 = 0x0200;
constexpr uint32_t WPAD_BUTTON_B = 0x0400;
constexpr uint32_t WPAD_BUTTON_A = 0x0800;
constexpr uint32_t WPAD_BUTTON_MINUS = 0x1000;
constexpr uint32_t WPAD_BUTTON_Z = 0x2000;
constexpr uint32_t WPAD_BUTTON_C = 0x4000;
constexpr uint32_t WPAD_BUTTON_HOME = 0x8000;

// Connect callback reasons.
constexpr int32_t WPAD_ERR_NONE = 0;
constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;

// Extension (device) types given to the extension callback and read as KPAD's dev_type.
constexpr int32_t WPAD_DEV_CORE = 0;
constexpr int32_t WPAD_DEV_NUNCHUK = 1;
constexpr int32_t WPAD_DEV_CLASSIC = 2;
constexpr int32_t WPAD_DEV_FUTURE = 251;
constexpr int32_t WPAD_DEV_NOT_SUPPORTED = 252;
constexpr int32_t WPAD_DEV_NOT_FOUND = 253;
constexpr int32_t WPAD_DEV_UNKNOWN = 255;

// Data formats: 2 core buttons, acceleration and pointer; 5 the same with the Nunchuk; 8 with the classic
// controller.
constexpr uint32_t WPAD_FMT_CORE_ACC_DPD = 2;
constexpr uint32_t WPAD_FMT_FS_BTN_ACC_DPD = 5;
constexpr uint32_t WPAD_FMT_CLASSIC_BTN_ACC_DPD = 8;

// WPADGetStatus: 3 once the library is set up (from KPADInit on).
constexpr int32_t WPAD_STATE_DISABLED = 0;
constexpr int32_t WPAD_STATE_SETUP = 3;

constexpr uint32_t WPAD_MOTOR_STOP = 0;
constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;

// The device info record, 24 bytes: the battery level (0 to 4) is byte 20.
struct WPADInfo
{
    int32_t dpd;
    int32_t speaker;
    int32_t attach;
    int32_t lowBattery;
    int32_t nearEmpty;
    uint8_t battery;
    uint8_t led;
    uint8_t reserved[2];
};
static_assert(sizeof(WPADInfo) == 24, "the device info record is 24 bytes");

typedef void* (*WPADAlloc)(uint32_t size);
typedef int32_t (*WPADFree)(void* block);
typedef void (*WPADConnectCallback)(int32_t chan, int32_t reason);
typedef void (*WPADExtensionCallback)(int32_t chan, int32_t type);
typedef void (*WPADCallback)(int32_t chan, int32_t result);

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);
int32_t WPADGetStatus();
// The previous callback.
WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback);
void WPADSetDataFormat(int32_t chan, uint32_t format);
uint32_t WPADGetDataFormat(int32_t chan);
// Pointer camera: command 0 switches it off, any other on; the callback (may be null) is called at once.
int32_t WPADControlDpd(int32_t chan, uint32_t command, WPADCallback callback);
// Copies the remote's info into the record and calls the callback (may be null); WPAD_ERR_NO_CONTROLLER and
// nothing written for a remote that is not connected.
int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback);
void WPADEnableMotor(bool enable);
bool WPADIsMotorEnabled();
void WPADControlMotor(int32_t chan, uint32_t command);
// The remote goes away: its connect callback follows with WPAD_ERR_NO_CONTROLLER.
void WPADDisconnect(int32_t chan);
// 0 and the extension type for a connected remote, else WPAD_ERR_NO_CONTROLLER.
int32_t WPADProbe(int32_t chan, uint32_t* type);
// The speaker stream is accepted and dropped; a connected remote can always take it.
bool WPADCanSendStreamData(int32_t chan);
int32_t WPADSendStreamData(int32_t chan, const void* data, uint16_t length);
