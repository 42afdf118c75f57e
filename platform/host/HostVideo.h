// Host control of the video interface: a limit on the number of frames a run shows.
#pragma once

#include <cstdint>

// After `frames` retraces (0: no limit) the host presses the power button with exit code 0, so the run ends
// through the kernel's own clean-up.
void HostSetFrameLimit(uint32_t frames);
uint32_t HostGetFrameLimit();

// While a thread other than the one that waits for retraces holds the screen, that thread's sleeps carry the
// retraces: with the virtual clock, each 1/60 s its OSSleepTicks calls add up to moves the clock on by one
// frame and runs a retrace (the frame shown is captured, power and reset presses are delivered). With the
// real clock the retrace thread goes on regardless. `carry` false hands them back.
void HostCarryRetraces(bool carry);
// Called by OSSleepTicks with the ticks the calling thread sleeps.
void HostRetracesOnSleep(int64_t ticks);
// Presents the frame buffer shown in one retrace from any thread, so the capture gets it: with the virtual
// clock the clock moves on by one frame and the retrace runs here; with the real clock this waits for the
// retrace thread's next one. The window is not updated.
void HostPresentFrame();

// The host's frame pacing in real time (a window), so that a frame shows the latest input: a GXFlush that
// ends a presented frame (its drawing ended at an armed breakpoint, then its display copy) returns only once
// the copy has run (`copied` true; the breakpoint may hold it until a retrace) and the retrace has put that
// buffer on display, or after three retraces (a buffer nobody shows); a frame whose work took longer than a
// retrace's time does not wait, so that long frames keep their rate. The CPU then starts the next frame after
// the retrace that shows the last one, and as late as its work still ends before the next retrace (the
// longest of the last 30 frames' work and 2 ms kept free): from a remote's input read to its frame on display
// is then under a frame, where the overlap of drawing and display makes it three. With the virtual clock
// (headless) nothing waits, so headless frames are the same as ever. Called by GXFlush, interrupts enabled.
void HostWaitUntilShown(const void* frameBuffer, bool (*copied)());
