// The console settings the engine reads (SC). On the host they come from host controls (host/HostSettings.h),
// set from the shell's options before the program starts.
#pragma once

#include <cstdint>

// Console language numbers: 0 Japanese, 1 English, 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch,
// 7 Chinese, 8 Korean. The host's default is 1.
constexpr uint8_t SC_LANG_JAPANESE = 0;
constexpr uint8_t SC_LANG_ENGLISH = 1;

uint8_t SCGetLanguage();
