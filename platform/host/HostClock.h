// Host control of the OS clock. In real mode OSGetTime follows the host's monotonic clock; in virtual mode
// it stands still until the video retrace moves it on by one frame, so headless runs are fast and give the
// same times on every run.
#pragma once

#include <cstdint>

// One video frame of the virtual clock: 1/60 s in OS ticks.
constexpr int64_t HOSTCLOCK_FRAME_TICKS = 1000000;
// The longest a frame on the virtual clock waits in real time for a background thread's work (the loaders,
// the storage's workers), so that a headless run sees the work done at the same frame every time; past it
// (work held up by a fault) the frame goes on.
constexpr int HOSTCLOCK_VIRTUAL_WAIT_MS = 2000;

// Switches the mode; entering virtual mode starts it at the current OS time.
void HostClockSetVirtual(bool enable);
bool HostClockIsVirtual();
// Moves the virtual clock on by a number of OS ticks (nothing in real mode).
void HostClockAdvance(int64_t ticks);
