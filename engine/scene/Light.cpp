// The light manager's frame services, over an empty set of lights.
#include "scene/Light.h"

#include "render/RenderObject.h"

LIGHTMANAGER* g_LIGHTManager = nullptr;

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

void LIGHTMANAGER::PrepareShadowmapCameras() {}
