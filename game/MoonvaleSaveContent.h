// The game's save banner data, installed into the save system by the plug-in initialisation.
#pragma once

#include "nand/NAND.h"

// Speed 3 for each of the game's icons, the end of the animation after the last, flag 0x10.
void BANNER_SetIconSpeed(NANDBanner* banner);
// Sets the banner title, comment, texture files, icon count and the icon-speed step.
void MoonvaleSaveBannerInit();
