// The resource emitters manager and its masters.
#include "effects/Emitter.h"

KORVAN_CMD_DEFINE_ABSTRACT(EMITTERMASTER, ATTACHABLEMASTER)

CMDINFO EMITTERMASTER::_CMD_EMITTERMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO EMITTERMASTER::_ATT_EMITTERMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(EMITTER)

EMITTERMANAGER::EMITTERMANAGER()
{
    SetTemplateName("EMITTER");
}

bool EMITTERMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* EMITTERMANAGER::NewMaster(const char* name)
{
    return new EMITTERMASTER(this, name);
}

const char* EMITTERMANAGER::GetResourceTypeCode()
{
    return "EMIT";
}
