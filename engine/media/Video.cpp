// The film clips manager and its masters.
#include "media/Video.h"

KORVAN_CMD_DEFINE_ABSTRACT(VIDEOMASTER, RESOURCEMASTER)

CMDINFO VIDEOMASTER::_CMD_VIDEOMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO VIDEOMASTER::_ATT_VIDEOMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(VIDEO)

std::atomic<int> VIDEOMANAGER::s_resetVideo{0};

VIDEOMANAGER::VIDEOMANAGER()
{
    SetTemplateName("VIDEO");
}

RESOURCEMASTER* VIDEOMANAGER::NewMaster(const char* name)
{
    return new VIDEOMASTER(this, name);
}

const char* VIDEOMANAGER::GetResourceTypeCode()
{
    return "VIDE";
}
