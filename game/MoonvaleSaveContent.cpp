// The game's save banner: its title, its two texture files and the icon animation.
#include "game/MoonvaleSaveContent.h"

#include "resources/SaveGameContext.h"

namespace
{
constexpr uint16_t ICON_SPEED = 3;
constexpr uint32_t BANNER_ICON_ANIMATION_FLAG = 0x10;
} // namespace

void BANNER_SetIconSpeed(NANDBanner* banner)
{
    uint16_t speed = NANDBannerGetIconSpeed(banner);
    uint32_t icons = _GAME_DATA_WII_NUM_ICONS_;
    for (uint32_t i = 0; i < icons && i < 8; ++i)
        speed = uint16_t((speed & ~(3u << (2 * i))) | (ICON_SPEED << (2 * i)));
    // The two bits after the last icon end the animation.
    if (icons < 8)
        speed = uint16_t(speed & ~(3u << (2 * icons)));
    NANDBannerSetIconSpeed(banner, speed);
    NANDBannerSetFlag(banner, NANDBannerGetFlag(banner) | BANNER_ICON_ANIMATION_FLAG);
}

void MoonvaleSaveBannerInit()
{
    _GAME_DATA_WII_TITLE_ = L"Cine Qua? Moonvale";
    _GAME_DATA_WII_COMMENT_ = L"";
    _GAME_DATA_WII_BANNERTEXTURE_PATH_ = "Wii_SaveContent_banner.tpl";
    _GAME_DATA_WII_ICONS_PATH_ = "Wii_SaveContent_icon.tpl";
    _GAME_DATA_WII_NUM_ICONS_ = 1;
    BANNER_SetIconSpeedHook = BANNER_SetIconSpeed;
}
