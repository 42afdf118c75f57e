// VIDEOPLAYER, the media player: it updates the film and flash instances inside the renderer's frame, holding
// the screen through the application's handshake while it does. Reached through g_videoPlayer. No clip kind
// exists yet, so an update has no instance to step.
#pragma once

#include "command/CmdBase.h"

class VIDEOPLAYER : public CMDBASE
{
    KORVAN_CMD_DECLARE(VIDEOPLAYER, CMDBASE)

public:
    VIDEOPLAYER() = default;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // The per-frame update, inside the renderer's frame.
    virtual void Step();
};

KORVAN_CMD_EXTERN(VIDEOPLAYER)

extern VIDEOPLAYER* g_videoPlayer;
