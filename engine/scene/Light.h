// Lights: the light masters, and their manager LIGHTMANAGER (type code "LGHT"), so far the least the resource
// root and the renderer's frame need of the kind: the manager chooses the frame's active lights (at most 8),
// writes each render object's light masks and ambient colour, loads the active lights into GX and places the
// shadow cameras. No light kind exists yet, so a frame has no active light: every object gets empty masks and
// no ambient colour, and no light has a shadow set-up.
#pragma once

#include <vector>

#include "actors/AttachableMaster.h"
#include "mtx/MTX.h"
#include "resources/ResourceManager.h"

class CAMERA;
class RENDEROBJECT;
class LIGHTRESOURCE;
class TEXTUREMASTER;

enum LIGHTTYPE : int
{
    LT_AMBIENT = 0,
    LT_DIRECTIONAL,
    LT_POINT,
    LT_SPOT,
};

// What the material set-up reads of an active light's shadow: its shadow ramp and projection texture
// matrices, its shadow camera's view matrix (GX 3 x 4) and its depth texture.
struct LIGHTSHADOWSETUP
{
    Mtx m_rampTextureMatrix = {};
    Mtx m_projectionTextureMatrix = {};
    Mtx m_cameraView = {};
    TEXTUREMASTER* m_depthTexture = nullptr;
};

// The light's shadow set-up; false when it has none (no light kind has one yet).
bool GetLightShadowSetUp(const LIGHTRESOURCE* light, LIGHTSHADOWSETUP& out);

// What the renderer's light passes and shadow maps read of an active light: its master's type, shadow switch
// and name, the GX light id it was loaded into this frame, its shadow camera and its depth texture.
struct LIGHTPASSINFO
{
    LIGHTTYPE m_type = LT_AMBIENT;
    bool m_castShadows = false;
    uint32_t m_gxLightId = 0;
    const char* m_name = "";
    CAMERA* m_shadowCamera = nullptr;
    TEXTUREMASTER* m_depthTexture = nullptr;
};

// False for a light without a master (no light kind exists yet).
bool GetLightPassInfo(const LIGHTRESOURCE* light, LIGHTPASSINFO& out);
// Whether the light's shadow camera marked entry `drawListEntry` of the frame's draw list as a caster.
bool IsLightShadowCaster(const LIGHTRESOURCE* light, int drawListEntry);

class LIGHTMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(LIGHTMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class LIGHTMANAGER : public RESOURCEMANAGER
{
public:
    static constexpr int MAX_ACTIVE_LIGHTS = 8;

    // Reads the template file "light".
    LIGHTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;

    void PrepareActiveLights();
    void SetUpLightsFor(RENDEROBJECT* object);
    void UpdateLightsForWII();
    void PrepareShadowmapCameras();

    LIGHTRESOURCE* m_activeLights[MAX_ACTIVE_LIGHTS] = {};
    int m_activeLightCount = 0;
    // The lights whose shadow camera was placed this frame.
    std::vector<LIGHTRESOURCE*> m_shadowLights;
};

KORVAN_RESOURCEMANAGER_EXTERN(LIGHT)
