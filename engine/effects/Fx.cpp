// The effect compositions manager and its masters.
#include "effects/Fx.h"

KORVAN_CMD_DEFINE_ABSTRACT(FXMASTER, ATTACHABLEMASTER)

CMDINFO FXMASTER::_CMD_FXMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO FXMASTER::_ATT_FXMASTER[] = {KORVAN_ATT_END_ROW};

RESOURCE* FXMASTER::NewCopy()
{
    return new FXRESOURCE(this);
}

KORVAN_RESOURCEMANAGER_DEFINE(FX)

FXMANAGER::FXMANAGER()
{
    SetTemplateName("FX");
}

RESOURCEMASTER* FXMANAGER::NewMaster(const char* name)
{
    return new FXMASTER(this, name);
}

const char* FXMANAGER::GetResourceTypeCode()
{
    return "FXFX";
}
