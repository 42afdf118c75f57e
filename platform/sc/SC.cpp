// The console settings, as the host options set them.
#include "sc/SC.h"

namespace
{
// Function-local: the options are applied by an initialiser that may run before this unit's own.
HOSTSETTINGS& Settings()
{
    static HOSTSETTINGS settings;
    return settings;
}
} // namespace

uint8_t SCGetLanguage()
{
    return Settings().m_language;
}

uint8_t SCGetAspectRatio()
{
    return Settings().m_aspectRatio;
}

uint8_t SCGetProgressiveMode()
{
    return Settings().m_progressive;
}

uint8_t SCGetEuRgb60Mode()
{
    return Settings().m_euRgb60;
}

void HostSetSettings(const HOSTSETTINGS& settings)
{
    Settings() = settings;
}

const HOSTSETTINGS& HostGetSettings()
{
    return Settings();
}
