// Host control of the video interface: a limit on the number of frames a run shows.
#pragma once

#include <cstdint>

// After `frames` retraces (0: no limit) the host presses the power button with exit code 0, so the run ends
// through the kernel's own clean-up.
void HostSetFrameLimit(uint32_t frames);
uint32_t HostGetFrameLimit();
