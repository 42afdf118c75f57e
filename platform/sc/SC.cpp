// The console settings from the host's controls.
#include "sc/SC.h"

#include <atomic>

#include "host/HostSettings.h"

namespace
{
std::atomic<uint8_t> s_language{SC_LANG_ENGLISH};
} // namespace

uint8_t SCGetLanguage()
{
    return s_language;
}

void HostSetLanguage(uint8_t language)
{
    s_language = language;
}
