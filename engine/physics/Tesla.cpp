// The electric arcs manager and its masters.
#include "physics/Tesla.h"

KORVAN_CMD_DEFINE_ABSTRACT(TESLAMASTER, CURVEMASTER)

CMDINFO TESLAMASTER::_CMD_TESLAMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO TESLAMASTER::_ATT_TESLAMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(TESLA)

TESLAMANAGER::TESLAMANAGER()
{
    SetTemplateName("TESLA");
}

bool TESLAMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* TESLAMANAGER::NewMaster(const char* name)
{
    return new TESLAMASTER(this, name);
}

const char* TESLAMANAGER::GetResourceTypeCode()
{
    return "TESL";
}
