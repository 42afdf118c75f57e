// The renderer's GX lighting: the light passes of GX_COLOR0 over the frame's active lights, unlit drawing, the
// active light of a type, the depth maps of shadow-casting directional lights and the shadow ramp texture.
#include "foundation/Log.h"
#include "materials/Texture.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Light.h"

namespace
{
// The ramp is square with one step per byte value, so x and y below both fit a uint8_t exactly.
constexpr int RAMP_SIZE = 256;
// Two bytes per texel; GX reads texture data from 32-byte aligned memory, hence the alignas.
alignas(32) uint8_t g_RampTex16[RAMP_SIZE * RAMP_SIZE * 2];
constexpr uint32_t FARTHEST_DEPTH = 0xFFFFFF;

GXColorSrc MaterialSource(bool vertexColor)
{
    return vertexColor ? GX_SRC_VTX : GX_SRC_REG;
}

// The descriptions of the light manager's active lights, in its order; a light without one stays a
// non-casting ambient light with no GX id, which a pass takes without lighting anything.
int GatherActiveLights(LIGHTPASSINFO* lights)
{
    if (!g_LIGHTManager)
        return 0;
    // Callers pass an array of MAX_ACTIVE_LIGHTS entries, so the clamp keeps the writes below
    // inside it.
    int count = g_LIGHTManager->m_activeLightCount;
    if (count > LIGHTMANAGER::MAX_ACTIVE_LIGHTS)
        count = LIGHTMANAGER::MAX_ACTIVE_LIGHTS;
    for (int i = 0; i < count; ++i)
    {
        lights[i] = LIGHTPASSINFO();
        GetLightPassInfo(g_LIGHTManager->m_activeLights[i], lights[i]);
    }
    return count;
}
} // namespace

// Refers to g_RampTex16 without copying it, and is usable only after CreateShadowMapRampTex16 has
// run.
GXTexObj g_RampTex16Obj;

// Picks the lights of one pass and clears their bits in lightMask, leaving the rest for a later
// pass. Indices in taken refer to the lights array. For example, with mask 0b111, a plain point
// light 0 and shadow-casting directional lights 1 and 2, taken becomes {1, 0} and the mask 0b100,
// given room for two lights and shadows on.
int RENDERER::SelectPassLights(const LIGHTPASSINFO* lights, int count, unsigned int& lightMask,
                               unsigned int additive, bool shadows, int* taken)
{
    int takenCount = 0;
    int spotCount = 0;
    bool spotPass = false;
    bool shadowTaken = false;
    // Stopping at 32 keeps the shift below defined, as the mask has one bit per light.
    for (int i = 0; i < count && i < 32 && lightMask != 0 && takenCount < MAX_PASS_LIGHTS; ++i)
    {
        const unsigned int bit = 1u << i;
        if ((lightMask & bit) == 0)
            continue;
        const LIGHTPASSINFO& light = lights[i];
        const bool spot = light.m_type == LT_SPOT;
        // Spot lights are only drawn in additive passes.
        if (spot && additive == 0)
            continue;
        // The first light taken decides the kind of pass: spot and other lights need different
        // attenuation settings, and the channel has one for the whole pass.
        if (takenCount > 0 && spot != spotPass)
            continue;
        const bool shadow = light.m_castShadows && shadows;
        if (spot)
        {
            // A shadow-casting spot light must be the first of its pass; otherwise its bit stays
            // set and it waits for another one.
            if (shadow && takenCount > 0)
                continue;
            // A pass holds at most two spot lights, and no other kind could join them, so the
            // search ends here.
            if (spotCount == 2)
                break;
            ++spotCount;
            taken[takenCount++] = i;
        }
        else
        {
            // One shadow caster per pass; a second one keeps its bit for a later pass.
            if (shadow && shadowTaken)
                continue;
            if (shadow && takenCount > 0)
            {
                // The shadow light leads the pass.
                taken[takenCount++] = taken[0];
                taken[0] = i;
            }
            else
                taken[takenCount++] = i;
            shadowTaken = shadowTaken || shadow;
        }
        if (takenCount == 1)
            spotPass = spot;
        lightMask &= ~bit;
    }
    return takenCount;
}

// Gathers the active lights afresh on each call, so bit i of lightMask means entry i of the light
// manager's active list. The unnamed second parameter is ignored.
unsigned int RENDERER::SetUpLights(unsigned int lightMask, unsigned int, unsigned long ambient,
                                   unsigned int additive, bool shadows, bool vertexColor)
{
    LIGHTPASSINFO lights[LIGHTMANAGER::MAX_ACTIVE_LIGHTS];
    int count = GatherActiveLights(lights);
    return SetUpLightsFrom(lights, count, lightMask, ambient, additive, shadows, vertexColor);
}

// Sets the channel state for one pass and returns the bits of lights still undrawn, which the
// caller can feed into a further additive pass. Spot lights remain in the result of a non-additive
// pass even when there was room for them.
unsigned int RENDERER::SetUpLightsFrom(const LIGHTPASSINFO* lights, int count, unsigned int lightMask,
                                       unsigned long ambient, unsigned int additive, bool shadows,
                                       bool vertexColor)
{
    // Stays zero in additive passes, so the ambient term is black there and is not added again on
    // top of the first pass.
    uint8_t factor[4] = {0, 0, 0, 0};
    if (additive == 0)
    {
        // The ambient colour is packed with red in bits 16 to 23: 0x804020 gives 128, 64, 32. Its
        // top byte is dropped and alpha is taken as full.
        factor[0] = static_cast<uint8_t>(ambient >> 16);
        factor[1] = static_cast<uint8_t>(ambient >> 8);
        factor[2] = static_cast<uint8_t>(ambient);
        factor[3] = 255;
    }
    else
        PLATFORMSetAlphaBlending(TGAB_WEIGHTEDADD);
    GXColorSrc source = MaterialSource(vertexColor);
    if (!vertexColor)
        GXSetChanMatColor(GX_COLOR0A0, m_materialColor);

    // Only bits of active lights name lights.
    if (count < 32)
        lightMask &= (1u << count) - 1;
    m_passLightCount = SelectPassLights(lights, count, lightMask, additive, shadows, m_passLights);
    uint32_t gxMask = GX_LIGHT_NULL;
    for (int i = 0; i < m_passLightCount; ++i)
        gxMask |= lights[m_passLights[i]].m_gxLightId;
    // A pass of spot lights, or one with no light, attenuates as a spot pass.
    const bool spotPass = m_passLightCount == 0 || lights[m_passLights[0]].m_type == LT_SPOT;
    // Only the colour channel is lit. Alpha below has lighting disabled, so it passes the material
    // alpha through unchanged.
    GXSetChanCtrl(GX_COLOR0, GX_ENABLE, GX_SRC_REG, source, gxMask, GX_DF_CLAMP,
                  spotPass ? GX_AF_SPOT : GX_AF_NONE);
    GXSetChanCtrl(GX_ALPHA0, GX_DISABLE, GX_SRC_REG, source, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);

    const uint8_t material[4] = {m_ambientColor.r, m_ambientColor.g, m_ambientColor.b, m_ambientColor.a};
    uint8_t channel[4];
    for (int i = 0; i < 4; ++i)
        channel[i] = static_cast<uint8_t>(factor[i] * material[i] / 255);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{channel[0], channel[1], channel[2], channel[3]});
    return lightMask;
}

void RENDERER::DisableLights(bool vertexColor)
{
    GXColorSrc source = MaterialSource(vertexColor);
    if (!vertexColor)
        GXSetChanMatColor(GX_COLOR0A0, m_materialColor);
    // With the channel disabled GX outputs the material colour directly, from the vertex or the
    // register, and no light or ambient term changes it.
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, source, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

// Returns the first match in the manager's order, or null when there is no manager or no described
// light of that type.
LIGHTRESOURCE* RENDERER::GetActiveLight(LIGHTTYPE type)
{
    if (!g_LIGHTManager)
        return nullptr;
    for (int i = 0; i < g_LIGHTManager->m_activeLightCount && i < LIGHTMANAGER::MAX_ACTIVE_LIGHTS; ++i)
    {
        LIGHTPASSINFO info;
        LIGHTRESOURCE* light = g_LIGHTManager->m_activeLights[i];
        if (GetLightPassInfo(light, info) && info.m_type == type)
            return light;
    }
    return nullptr;
}

void RENDERER::PLATFORMPrepareShadowmaps()
{
    if (!g_LIGHTManager)
        return;
    // Profiling markers "Prepare Shadow maps cameras" and "Update camera components" do nothing here.
    g_LIGHTManager->PrepareShadowmapCameras();
    // Stays set for the whole loop, so code reached from the draws can tell a depth pass from a
    // normal one.
    m_renderingShadowMaps = true;
    for (LIGHTRESOURCE* light : g_LIGHTManager->m_shadowLights)
    {
        LIGHTPASSINFO info;
        if (!GetLightPassInfo(light, info) || info.m_type != LT_DIRECTIONAL)
            continue;
        DrawShadowMap(light, info);
    }
    // DrawShadowMap puts m_mainCamera back itself but leaves m_currentCamera on the shadow camera,
    // so it is reset here, after the last light.
    m_currentCamera = m_mainCamera;
    m_renderingShadowMaps = false;
    m_currentShadowLight = nullptr;
}

// Both early returns come before any renderer state changes, so a light without a texture or
// camera leaves the cameras as they were.
void RENDERER::DrawShadowMap(LIGHTRESOURCE* light, const LIGHTPASSINFO& info)
{
    if (!info.m_depthTexture)
    {
        LOG::l("%s> light %s has not a depth texture", "PLATFORMPrepareShadowmaps", info.m_name);
        return;
    }
    if (!info.m_shadowCamera)
        return;
    m_currentShadowLight = light;
    // Saved because the shadow camera stands in for the main camera while the casters are drawn;
    // it is restored at the end.
    CAMERA* mainCamera = m_mainCamera;
    CAMERA* camera = info.m_shadowCamera;
    // Must precede the transforms below, which take the camera's view and projection matrices.
    camera->UpdateCameraComponents(true);
    m_mainCamera = camera;
    m_currentCamera = camera;
    PLATFORMSetTransformation(RTM_VIEW, &camera->m_viewMatrix);
    PLATFORMSetTransformation(RTM_PROJECTION, &camera->m_projectionMatrix);
    TEXTUREMASTER* depth = info.m_depthTexture;
    depth->StartRenderToTexture(false);
    // The list index is passed along with the light to decide whether that entry casts; empty
    // slots are skipped first.
    for (int i = 0; i < m_drawListCount; ++i)
        if (m_drawList[i] && IsLightShadowCaster(light, i))
            m_drawList[i]->Render();
    const uint32_t width = depth->GetTexWidth();
    const uint32_t height = depth->GetTexHeight();
    // The sizes are unsigned, so a zero width or height would wrap in the "- 1" below.
    if (width > 0 && height > 0)
    {
        // Overwrites the outermost rows and columns with the largest 24-bit depth, so no caster
        // leaves its depth on the map's edge. This comes after the casters are drawn, or they
        // could cover it again, and before the render to texture ends.
        for (uint32_t x = 0; x < width; ++x)
        {
            GXPokeZ(static_cast<uint16_t>(x), 0, FARTHEST_DEPTH);
            GXPokeZ(static_cast<uint16_t>(x), static_cast<uint16_t>(height - 1), FARTHEST_DEPTH);
        }
        for (uint32_t y = 0; y < height; ++y)
        {
            GXPokeZ(0, static_cast<uint16_t>(y), FARTHEST_DEPTH);
            GXPokeZ(static_cast<uint16_t>(width - 1), static_cast<uint16_t>(y), FARTHEST_DEPTH);
        }
    }
    depth->EndRenderToTexture();
    m_mainCamera = mainCamera;
}

void RENDERER::CreateShadowMapRampTex16()
{
    for (int y = 0; y < RAMP_SIZE; ++y)
        for (int x = 0; x < RAMP_SIZE; ++x)
        {
            // GX stores IA8 in tiles of 4 by 4 texels, 32 bytes each. For x = 5, y = 2 the tile is
            // 1 and the texel is number 9 within it, so the offset is 32 + 18 = 50.
            int tile = (y / 4) * (RAMP_SIZE / 4) + x / 4;
            uint8_t* texel = g_RampTex16 + tile * 32 + ((y % 4) * 4 + x % 4) * 2;
            // The first byte of an IA8 texel is alpha and the second intensity, so alpha ramps
            // along x and intensity along y.
            texel[0] = static_cast<uint8_t>(x);
            texel[1] = static_cast<uint8_t>(y);
        }
    // Past the edge, x holds its end value while y starts over, so the intensity ramp repeats.
    GXInitTexObj(&g_RampTex16Obj, g_RampTex16, RAMP_SIZE, RAMP_SIZE, GX_TF_IA8, GX_CLAMP, GX_REPEAT,
                 GX_FALSE);
    // Nearest filtering returns the stored bytes exactly; blending across the y wrap would mix 255
    // with 0.
    GXInitTexObjLOD(&g_RampTex16Obj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}
