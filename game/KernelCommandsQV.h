// KERNELCOMMANDSQV, the game's scripting root object: the engine's root with five commands for the game's
// scripts (whether this is a log or final build, whether the screen is wide, the game-time factor, whether a
// match exists). The kernel makes it through KERNELCOMMANDSCreator.
#pragma once

#include "scripting/KernelCommands.h"

class KERNELCOMMANDSQV : public KERNELCOMMANDS
{
    KORVAN_CMD_DECLARE(KERNELCOMMANDSQV, KERNELCOMMANDS)

public:
    // IsLogVersion, IsFinal: false.
    virtual SRESULT IsLogVersion(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsFinal(const CALLBACKARGUMENT& arguments);
    // True when the screen's height over width is below 4:3's 0.75.
    virtual SRESULT IsWideScreen(const CALLBACKARGUMENT& arguments);
    // SetSceneTimeFactor factor: the kernel's game-time factor; true.
    virtual SRESULT SetSceneTimeFactor(const CALLBACKARGUMENT& arguments);
    // True while a match exists.
    virtual SRESULT GameExist(const CALLBACKARGUMENT& arguments);
};

extern int CMDTYPE_KERNELCOMMANDSQVId;
KERNELCOMMANDS* KERNELCOMMANDSQVCreate();
