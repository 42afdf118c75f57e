// The media player's per-frame update and its hold on the screen.
#include "media/MediaPlayer.h"

#include "app/App.h"

VIDEOPLAYER* g_videoPlayer = nullptr;

KORVAN_CMD_DEFINE(VIDEOPLAYER, CMDBASE)

CMDINFO VIDEOPLAYER::_CMD_VIDEOPLAYER[] = {KORVAN_CMD_END_ROW};
ATTINFO VIDEOPLAYER::_ATT_VIDEOPLAYER[] = {KORVAN_ATT_END_ROW};

CMDBASE* VIDEOPLAYER::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* VIDEOPLAYER::FindObjectInMyContext(const char*)
{
    return nullptr;
}

void VIDEOPLAYER::Step()
{
    if (g_app)
        g_app->TakeScreenHold(true);
    if (g_app)
        g_app->ReleaseScreenHold();
}
