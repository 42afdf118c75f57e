// The remotes' state shared by the pad library's units: one lock, four remotes, the library's own fields.
#pragma once

#include <cstdint>
#include <mutex>

#include "pad/KPAD.h"
#include "pad/PadHost.h"

struct PADREMOTE
{
    bool m_connected = false;
    HOSTPADEXTENSION m_extension = HOSTPAD_EXT_NONE;
    uint32_t m_held = 0;
    // Bits that went down or up since the last read.
    uint32_t m_wentDown = 0;
    uint32_t m_wentUp = 0;
    bool m_pointing = false;
    float m_pointerX = 0.0f; // -1..1
    float m_pointerY = 0.0f;
    KPADVec3D m_acc = {HOSTPAD_REST_ACC_X, HOSTPAD_REST_ACC_Y, HOSTPAD_REST_ACC_Z};
    KPADVec3D m_nunchukAcc = {HOSTPAD_REST_ACC_X, HOSTPAD_REST_ACC_Y, HOSTPAD_REST_ACC_Z};
    KPADVec2D m_sticks[2] = {};
    uint32_t m_shakeFrames = 0;
    bool m_shakeUp = false;
    uint8_t m_battery = HOSTPAD_FULL_BATTERY;
    bool m_motor = false;
    bool m_camera = false;
    uint32_t m_dataFormat = WPAD_FMT_CORE_ACC_DPD;
    uint32_t m_speakerBytes = 0;
    WPADConnectCallback m_connectCallback = nullptr;
    WPADExtensionCallback m_extensionCallback = nullptr;
};

struct PADLIBRARY
{
    std::recursive_mutex m_lock;
    PADREMOTE m_remotes[WPAD_MAX_CONTROLLERS];
    bool m_initialised = false;
    bool m_motorsEnabled = false;
    WPADAlloc m_alloc = nullptr;
    WPADFree m_free = nullptr;
};

PADLIBRARY& PadLibrary();
inline bool PadValidChannel(int chan)
{
    return chan >= 0 && chan < WPAD_MAX_CONTROLLERS;
}
// Runs the callback on the library's callback thread and waits for it to return. Call without the lock.
void PadRunConnectCallback(WPADConnectCallback callback, int chan, int32_t reason);
void PadRunExtensionCallback(WPADExtensionCallback callback, int chan, int32_t type);
// The connect callback with the reason, and after a connection the extension callback with its type.
void PadDeliverConnect(int chan, bool connected);
// The script's events for the retrace (pad/PadScript.cpp).
void PadScriptRunFrame(uint32_t retrace);
void PadScriptDrop();
