// The texts manager and its masters.
#include "text/Text.h"

KORVAN_CMD_DEFINE_ABSTRACT(TEXTMASTER, ATTACHABLEMASTER)

CMDINFO TEXTMASTER::_CMD_TEXTMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO TEXTMASTER::_ATT_TEXTMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(TEXT)

TEXTMANAGER::TEXTMANAGER()
{
    SetTemplateName("TEXT");
}

RESOURCEMASTER* TEXTMANAGER::NewMaster(const char* name)
{
    return new TEXTMASTER(this, name);
}

const char* TEXTMANAGER::GetResourceTypeCode()
{
    return "TEXT";
}
