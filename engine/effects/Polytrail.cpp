// The ribbon trails manager and its masters.
#include "effects/Polytrail.h"

KORVAN_CMD_DEFINE_ABSTRACT(POLYTRAILMASTER, CURVEMASTER)

CMDINFO POLYTRAILMASTER::_CMD_POLYTRAILMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO POLYTRAILMASTER::_ATT_POLYTRAILMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(POLYTRAIL)

POLYTRAILMANAGER::POLYTRAILMANAGER()
{
    SetTemplateName("POLYTRAIL");
}

bool POLYTRAILMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* POLYTRAILMANAGER::NewMaster(const char* name)
{
    return new POLYTRAILMASTER(this, name);
}

const char* POLYTRAILMANAGER::GetResourceTypeCode()
{
    return "PYTR";
}
