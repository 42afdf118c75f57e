// The paths manager and its masters.
#include "physics/Path.h"

KORVAN_CMD_DEFINE_ABSTRACT(PATHMASTER, ATTACHABLEMASTER)

CMDINFO PATHMASTER::_CMD_PATHMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PATHMASTER::_ATT_PATHMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PATH)

PATHMANAGER::PATHMANAGER()
{
    SetTemplateName("PATH");
}

bool PATHMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* PATHMANAGER::NewMaster(const char* name)
{
    return new PATHMASTER(this, name);
}

const char* PATHMANAGER::GetResourceTypeCode()
{
    return "PATH";
}
