// The lights manager and its masters, and its frame services over an empty set of lights.
#include "scene/Light.h"

#include "render/RenderObject.h"

KORVAN_CMD_DEFINE_ABSTRACT(LIGHTMASTER, ATTACHABLEMASTER)

CMDINFO LIGHTMASTER::_CMD_LIGHTMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO LIGHTMASTER::_ATT_LIGHTMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(LIGHT)

LIGHTMANAGER::LIGHTMANAGER()
{
    SetTemplateName("LIGHT");
}

RESOURCEMASTER* LIGHTMANAGER::NewMaster(const char* name)
{
    return new LIGHTMASTER(this, name);
}

const char* LIGHTMANAGER::GetResourceTypeCode()
{
    return "LGHT";
}

void LIGHTMANAGER::PrepareActiveLights()
{
    m_activeLightCount = 0;
}

void LIGHTMANAGER::SetUpLightsFor(RENDEROBJECT* object)
{
    if (!object)
        return;
    object->m_affectingLights = 0;
    object->m_enclosingLights = 0;
    object->m_ambientColor = 0;
}

void LIGHTMANAGER::UpdateLightsForWII() {}

void LIGHTMANAGER::PrepareShadowmapCameras()
{
    m_shadowLights.clear();
}

bool GetLightShadowSetUp(const LIGHTRESOURCE*, LIGHTSHADOWSETUP&)
{
    return false;
}

bool GetLightPassInfo(const LIGHTRESOURCE*, LIGHTPASSINFO&)
{
    return false;
}

bool IsLightShadowCaster(const LIGHTRESOURCE*, int)
{
    return false;
}
