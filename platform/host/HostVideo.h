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
