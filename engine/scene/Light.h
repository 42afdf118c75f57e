// The light manager as the renderer's frame uses it: it chooses the frame's active lights (at most 8), writes
// each render object's light masks and ambient colour, loads the active lights into GX and places the shadow
// cameras. No light kind exists yet, so a frame has no active light: every object gets empty masks and no
// ambient colour. Reached through g_LIGHTManager (null until the light manager is made).
#pragma once

class RENDEROBJECT;
class LIGHTRESOURCE;

class LIGHTMANAGER
{
public:
    static constexpr int MAX_ACTIVE_LIGHTS = 8;

    virtual ~LIGHTMANAGER() = default;

    void PrepareActiveLights();
    void SetUpLightsFor(RENDEROBJECT* object);
    void UpdateLightsForWII();
    void PrepareShadowmapCameras();

    LIGHTRESOURCE* m_activeLights[MAX_ACTIVE_LIGHTS] = {};
    int m_activeLightCount = 0;
};

extern LIGHTMANAGER* g_LIGHTManager;
