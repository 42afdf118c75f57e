// HOMEMENUWIIDISC: the Home Button Menu integration of a game run from the disc, installed by the disc
// plug-in.
#pragma once

#include "app/HomeMenuWiiBase.h"

class HOMEMENUWIIDISC : public HOMEMENUWIIBASE
{
public:
    HOMEMENUWIIDISC() = default;
};

HOMEMENUWIIBASE* HOMEMENUWIIDISCCreate();
