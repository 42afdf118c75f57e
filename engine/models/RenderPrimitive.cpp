// The procedural render primitives manager and its masters.
#include "models/RenderPrimitive.h"

#include "foundation/Log.h"


KORVAN_CMD_DEFINE_ABSTRACT(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER)

CMDINFO RENDERPRIMITIVEMASTER::_CMD_RENDERPRIMITIVEMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO RENDERPRIMITIVEMASTER::_ATT_RENDERPRIMITIVEMASTER[] = {KORVAN_ATT_END_ROW};

RESOURCE* RENDERPRIMITIVEMASTER::NewCopy()
{
    return new RENDERPRIMITIVERESOURCE(this);
}

void RENDERPRIMITIVEMASTER::SetResolution(const VECTOR3& resolution)
{
    if (resolution.x <= 0.0f || resolution.y <= 0.0f || resolution.z <= 0.0f)
    {
        LOG::e("RENDERPRIMITIVEMASTER::SetResolution - Invalid resolution for :%s", GetName().S());
        return;
    }
    m_resolution = resolution;
}

KORVAN_RESOURCEMANAGER_DEFINE(RENDERPRIMITIVE)

RENDERPRIMITIVEMANAGER::RENDERPRIMITIVEMANAGER()
{
    SetTemplateName("RENDERPRIMITIVE");
}

bool RENDERPRIMITIVEMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* RENDERPRIMITIVEMANAGER::NewMaster(const char* name)
{
    return new RENDERPRIMITIVEMASTER(this, name);
}

const char* RENDERPRIMITIVEMANAGER::GetResourceTypeCode()
{
    return "RPRI";
}
