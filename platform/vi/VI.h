// The video interface the engine calls: the vertical retrace that paces every frame, the black-out, the
// external frame buffer shown and the flush of the video settings.
//
// Headless, a retrace moves the virtual clock (host/HostClock.h) on by one frame of 1/60 s; with the real
// clock it waits for the next 1/60 s boundary. Each retrace then delivers pending reset and power presses
// and counts the frame against the host's frame limit (host/HostVideo.h).
//
// Frame buffers: VISetNextFrameBuffer names the buffer to show, VIFlush commits it, and from the next retrace
// it is the current one. A buffer holds 16-bit units, luma in the high byte and chroma in the low byte.
#pragma once

#include <cstdint>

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
