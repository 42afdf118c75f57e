// The decals manager and its masters.
#include "models/Decal.h"

KORVAN_CMD_DEFINE_ABSTRACT(DECALMASTER, ATTACHABLEMASTER)

CMDINFO DECALMASTER::_CMD_DECALMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO DECALMASTER::_ATT_DECALMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(DECAL)

DECALMANAGER::DECALMANAGER()
{
    SetTemplateName("DECAL");
}

RESOURCEMASTER* DECALMANAGER::NewMaster(const char* name)
{
    return new DECALMASTER(this, name);
}

const char* DECALMANAGER::GetResourceTypeCode()
{
    return "DECL";
}

void DECALMANAGER::UpdateForPass(int, bool) {}
