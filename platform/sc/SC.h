// The console settings the engine reads: language, aspect ratio, progressive scan and EuRGB60. On the host
// they come from the host options (host/HostShell.h) through HostSetSettings; without options they are the
// defaults of HOSTSETTINGS.
#pragma once

#include <cstdint>

constexpr uint8_t SC_LANG_JAPANESE = 0;
constexpr uint8_t SC_LANG_ENGLISH = 1;
constexpr uint8_t SC_LANG_GERMAN = 2;
constexpr uint8_t SC_LANG_FRENCH = 3;
constexpr uint8_t SC_LANG_SPANISH = 4;
constexpr uint8_t SC_LANG_ITALIAN = 5;
constexpr uint8_t SC_LANG_DUTCH = 6;
constexpr uint8_t SC_LANG_SIMP_CHINESE = 7;
constexpr uint8_t SC_LANG_KOREAN = 9;

constexpr uint8_t SC_ASPECT_RATIO_4x3 = 0;
constexpr uint8_t SC_ASPECT_RATIO_16x9 = 1;
constexpr uint8_t SC_PROGRESSIVE_OFF = 0;
constexpr uint8_t SC_PROGRESSIVE_ON = 1;
constexpr uint8_t SC_EURGB60_OFF = 0;
constexpr uint8_t SC_EURGB60_ON = 1;

uint8_t SCGetLanguage();
uint8_t SCGetAspectRatio();
uint8_t SCGetProgressiveMode();
uint8_t SCGetEuRgb60Mode();

// Host control: the settings and the TV format of the console (VI_NTSC, VI_PAL or VI_EURGB60 of vi/VI.h).
struct HOSTSETTINGS
{
    uint8_t m_language = SC_LANG_ENGLISH;
    uint8_t m_aspectRatio = SC_ASPECT_RATIO_4x3;
    uint8_t m_progressive = SC_PROGRESSIVE_OFF;
    uint8_t m_euRgb60 = SC_EURGB60_OFF;
    uint32_t m_tvFormat = 0;
};

void HostSetSettings(const HOSTSETTINGS& settings);
const HOSTSETTINGS& HostGetSettings();
