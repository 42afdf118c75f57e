// The simple marker models manager and its masters.
#include "models/SimpleModel.h"

KORVAN_RESOURCEMANAGER_DEFINE(SIMPLEMODEL)

bool SIMPLEMODELMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* SIMPLEMODELMANAGER::NewMaster(const char* name)
{
    return new SIMPLEMODELMASTER(this, name);
}

const char* SIMPLEMODELMANAGER::GetResourceTypeCode()
{
    return "KTMD";
}
