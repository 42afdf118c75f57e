// Host control of the console settings that SC reports.
#pragma once

#include <cstdint>

// The console language number SCGetLanguage answers (any value; the engine maps unknown ones itself).
void HostSetLanguage(uint8_t language);
