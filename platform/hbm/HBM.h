// The Home Button Menu library: a small Home menu of our own over the running program, drawn through GX.
//
// The menu shows three choices stacked in the middle of the screen, "Back" (HBM_SELECT_BACK), "System Menu"
// (HBM_SELECT_MENU) and "Reset" (HBM_SELECT_RESET), over a dimmed frame, with a pointer for each remote whose
// sample has a valid pointer. HBMCalc reads the controller data it is given: A pressed while a remote points
// at a choice chooses it; Home or B pressed goes back. The caller carries the choice out.
//
// Layout space: x from -304 to 304 (times the adjust record's x when the adjust flag is set: 416 for 16:9),
// y from 228 at the top to -228 at the bottom, z 0; HBMDraw expects the caller's orthographic projection of
// that space and an identity position matrix is loaded by it. A pointer at KPAD position (x, y) (-1..1, y
// down) stands at (x * half width, -y * 228). Labels use the ROM font, built into the start of the menu's
// work memory (HBM_FONT_BYTES); with less work memory the choices show without labels.
//
// The layout, sound, message and configuration blocks are kept as opaque blocks: their contents are not read.
// The sound calls accept their data and make no sound. Calls before HBMCreate or after HBMDelete do nothing
// (HBMCalc: HBM_SELECT_NONE).
#pragma once

#include <cstdint>

#include "pad/KPAD.h"

constexpr int HBM_REMOTES = 4;
constexpr uint32_t HBM_DEVICE_CLASSIC = 0xFF;

enum HBMSelectBtnNum : int32_t
{
    HBM_SELECT_NONE = -1,
    HBM_SELECT_BACK = 0,
    HBM_SELECT_MENU = 1,
    HBM_SELECT_RESET = 2
};

struct HBMVec2
{
    float x;
    float y;
};

struct HBMDataInfo
{
    void* layoutBuf;
    void* spkSeBuf;
    void* msgBuf;
    void* configBuf;
    void* mem;
    int32_t backFlag;
    int32_t region;
    int32_t cursor;
    int32_t messageFlag;
    uint32_t configBufSize;
    uint32_t memSize;
    float frameDelta;
    HBMVec2 adjust;
    void* (*allocator)(uint32_t size);
};

// One remote as the menu reads it: its newest sample (null: no remote), its pointer and its device type
// (HBM_DEVICE_CLASSIC for a classic controller).
struct HBMKPadData
{
    const KPADStatus* kpad;
    float posX;
    float posY;
    uint32_t useDevType;
};

struct HBMControllerData
{
    HBMKPadData wiiCon[HBM_REMOTES];
};

void HBMCreate(const HBMDataInfo* info);
// Starts the menu with no choice made and no choice under a pointer.
void HBMInit();
// Waits until the GPU has run the menu's draws, since they read the menu's work memory; draws the GPU has run
// already (it may be held at a later breakpoint) are not waited for.
void HBMDelete();
void HBMSetAdjustFlag(int32_t flag);
void HBMCreateSound(void* soundData, void* work, uint32_t workSize);
void HBMUpdateSound();
void HBMDeleteSound();
// One frame of the menu's input: the choice made (HBMSelectBtnNum) or HBM_SELECT_NONE.
int32_t HBMCalc(const HBMControllerData* controllers);
// The choice of the last HBMCalc that made one, else HBM_SELECT_NONE.
int32_t HBMGetSelectBtnNum();
void HBMDraw();

// Host controls for tests.
// Whether a menu is created.
bool HostHBMIsCreated();
// The choice under remote `chan`'s pointer at the last HBMCalc, or HBM_SELECT_NONE.
int32_t HostHBMHovered(int chan);
// The layout-space position of choice `choice`'s centre; false for no such choice.
bool HostHBMChoiceCentre(int32_t choice, float* x, float* y);
