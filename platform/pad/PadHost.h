// Host controls of the remotes: what a remote does (connects, presses, points, shakes), for the two input
// sources (the scripted input file, pad/PadScript.h, and the window's mouse and keys, pad/PadSdl.h) and for
// tests, and what the engine did to it (motor, speaker bytes).
//
// Channels are 0 to 3; a call with another channel does nothing. Connecting delivers the connect callback
// (reason 0) and then the extension callback with the extension's type; disconnecting delivers the connect
// callback with WPAD_ERR_NO_CONTROLLER. Each callback runs on the library's callback thread and has returned
// when the control returns.
#pragma once

#include <cstdint>

// Extensions a remote may carry.
enum HOSTPADEXTENSION : uint8_t
{
    HOSTPAD_EXT_NONE = 0,
    HOSTPAD_EXT_NUNCHUK = 1,
    HOSTPAD_EXT_CLASSIC = 2
};

// The acceleration of a remote at rest, and of a shake: each axis at +3.4 g and -3.4 g in turn, one video
// frame each.
constexpr float HOSTPAD_REST_ACC_X = 0.0f;
constexpr float HOSTPAD_REST_ACC_Y = -1.0f;
constexpr float HOSTPAD_REST_ACC_Z = 0.0f;
constexpr float HOSTPAD_SHAKE_ACC = 3.4f;
constexpr uint32_t HOSTPAD_SHAKE_FRAMES = 6;
constexpr uint8_t HOSTPAD_FULL_BATTERY = 4;

void HostPadConnect(int chan, HOSTPADEXTENSION extension);
void HostPadDisconnect(int chan);
// Plugs an extension in or out of a connected remote: the extension callback follows.
void HostPadSetExtension(int chan, HOSTPADEXTENSION extension);
bool HostPadIsConnected(int chan);
// WPAD_BUTTON_ bits held down or let go. A press and release between two reads still shows as triggered.
void HostPadPress(int chan, uint32_t buttons);
void HostPadRelease(int chan, uint32_t buttons);
// Where the remote points: x and y from 0 to 1 across the screen (outside: off its edge); HostPadPointAway
// makes the pointer camera see nothing.
void HostPadPoint(int chan, float x, float y);
void HostPadPointAway(int chan);
// A shake of `frames` video frames (HOSTPAD_SHAKE_FRAMES when 0), after which the remote is at rest.
void HostPadShake(int chan, uint32_t frames);
void HostPadSetAcceleration(int chan, float x, float y, float z);
void HostPadSetNunchukAcceleration(int chan, float x, float y, float z);
// stick 0: the Nunchuk's stick or the classic controller's left stick; 1: its right stick; -1..1.
void HostPadSetStick(int chan, int stick, float x, float y);
// 0 to 4; what the next info request reads.
void HostPadSetBattery(int chan, uint8_t level);

bool HostPadMotorOn(int chan);
uint32_t HostPadSpeakerBytes(int chan);
// Whether the pointer camera is on (KPADEnableDPD, WPADControlDpd).
bool HostPadPointerCameraOn(int chan);

// One video retrace: shakes move on a frame, then the script's events of this retrace happen. The retrace
// calls it.
void HostPadOnRetrace(uint32_t retrace);
// Every remote disconnected (callbacks delivered), the library back to its state before KPADInit, the
// script dropped.
void HostPadResetAll();
