// The video interface the engine calls: the vertical retrace that paces every frame, its pre- and
// post-retrace callbacks, the black-out, the external frame buffer shown, the video mode and the TV format
// and scan mode of the console.
//
// A retrace: holding the interrupt lock (the retrace interrupt), it runs the pre-retrace callback, makes the
// buffer committed by the last VIFlush the one shown, counts the retrace and runs the post-retrace callback;
// then the frame shown is captured and handed to the window (vi/VIPresenter.h), counted against the host's
// frame limit (host/HostVideo.h), and reset and power presses are delivered. With the virtual clock
// (headless) the retrace happens in VIWaitForRetrace, which first moves the clock on by one frame of 1/60 s;
// with the real clock a host thread makes one at every 1/60 s boundary (started by the first
// VIWaitForRetrace), and VIWaitForRetrace waits for the next one.
//
// Frame buffers hold 16-bit units, a pixel pair (Y0 << 8 | U, Y1 << 8 | V) as the GX display copy writes it;
// the size shown is the configured mode's fbWidth x xfbHeight (640 x 480 until VIConfigure).
#pragma once

#include <cstdint>

struct GXRenderModeObj;

constexpr uint32_t VI_NTSC = 0;
constexpr uint32_t VI_PAL = 1;
constexpr uint32_t VI_EURGB60 = 5;
constexpr uint32_t VI_INTERLACE = 0;
constexpr uint32_t VI_NON_INTERLACE = 1;
constexpr uint32_t VI_PROGRESSIVE = 2;

typedef void (*VIRetraceCallback)(unsigned long retraceCount);

void VIInit();
void VIWaitForRetrace();
// Number of retraces since the start.
uint32_t VIGetRetraceCount();
void VISetBlack(bool black);
bool VIGetBlack();
void VIFlush();
void VISetNextFrameBuffer(void* frameBuffer);
// The buffer committed by the last flush, and the one shown since the last retrace.
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();
// Takes the size of the frames shown from the mode.
void VIConfigure(const GXRenderModeObj* mode);
// The size shown: the configured mode's fbWidth and xfbHeight.
uint16_t VIGetFrameWidth();
uint16_t VIGetFrameHeight();
// The console's TV format (the host settings), its scan mode (progressive when the progressive setting is
// on, else interlaced) and the component-cable status (1: the host always has one).
uint32_t VIGetTvFormat();
uint32_t VIGetScanMode();
uint32_t VIGetDTVStatus();
// Install a callback (null: none) and return the one before.
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
