// The remote library's processed reads: buttons with their changes, the pointer, acceleration and the
// extension's sticks, plus the tuning calls (accepted, with no effect on the host's readings).
#pragma once

#include "pad/WPAD.h"

// KPADReadEx errors.
constexpr int32_t KPAD_READ_ERR_NONE = 0;
constexpr int32_t KPAD_READ_ERR_NO_CONTROLLER = -2;
constexpr int32_t KPAD_READ_ERR_NOT_INITIALIZED = -3;
constexpr int32_t KPAD_READ_ERR_INIT_FAILED = -5; // never given by the host

struct KPADVec2D
{
    float x;
    float y;
};

struct KPADVec3D
{
    float x;
    float y;
    float z;
};

// One reading. Buttons are WPAD_BUTTON_ bits: held now, went down and went up since the previous read.
// pos is the pointer in -1..1 across the screen (x right, y down), valid when dpdValid is 2 (pointer camera
// on and the remote pointing at the screen), else 0. acc is in g. The extension part is filled for the
// extension of devType when the data format carries it (5 Nunchuk, 8 classic controller).
struct KPADStatus
{
    uint32_t hold;
    uint32_t trig;
    uint32_t release;
    KPADVec3D acc;
    KPADVec2D pos;
    int8_t dpdValid;
    uint32_t devType;
    uint32_t dataFormat;
    int8_t error;
    struct
    {
        KPADVec2D stick;
        KPADVec3D acc;
    } nunchuk;
    struct
    {
        uint32_t hold;
        uint32_t trig;
        uint32_t release;
        KPADVec2D leftStick;
        KPADVec2D rightStick;
    } classic;
};

void KPADInit();
void KPADReset();
// A remote already connected is announced to the new callback at once (connect, then extension callback).
void KPADSetConnectCallback(int32_t chan, WPADConnectCallback callback);
void KPADSetPosParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetHoriParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetDistParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetAccParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetBtnRepeat(int32_t chan, float delay, float pulse);
void KPADEnableDPD(int32_t chan);
void KPADDisableDPD(int32_t chan);
// Reads up to `length` records, newest first; the host gives one record per read. 0 with the error in
// `error` (may be null): KPAD_READ_ERR_NOT_INITIALIZED before KPADInit, KPAD_READ_ERR_NO_CONTROLLER for a
// remote that is not connected.
int32_t KPADReadEx(int32_t chan, KPADStatus* buffer, uint32_t length, int32_t* error);
int32_t KPADRead(int32_t chan, KPADStatus* buffer, uint32_t length);
