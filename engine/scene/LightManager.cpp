// The light manager's frame: the active lights and their order, each render object's light masks and ambient
// colour, the GX light objects of a pass and the placing of the shadow cameras.
#include <algorithm>

#include "render/RenderObject.h"
#include "render/Renderer.h"
#include "scene/Light.h"
#include "scene/Scene.h"

namespace
{
// Picks the lights for the frame and passes the result on to render objects, GX and the shadow
// cameras. PrepareActiveLights has to run first, since the other per-frame steps walk
// m_activeLights up to m_activeLightCount. A light's index in that array stands for it until the
// next call: it is the bit in an object's masks and the index given to UpdateLightObject. Shadow
// casters also end up in m_shadowLights, in the same sorted order.
constexpr float MIN_INTENSITY = 0.001f;

// Shadow casters first, then the higher type, UseLightAABB first, the higher LightMask, the higher priority.
bool SortsBefore(const LIGHTRESOURCE* a, const LIGHTRESOURCE* b)
{
    // Each test decides only when those before it tie, so among shadow casters a spot (3) goes
    // ahead of a point light (2) whatever their priorities. Lights equal in all five give false
    // both ways, as std::sort requires, and their order is then not fixed.
    const LIGHTMASTER* x = a->GetLightMaster();
    const LIGHTMASTER* y = b->GetLightMaster();
    if (x->GetCastShadows() != y->GetCastShadows())
        return x->GetCastShadows();
    if (x->GetType() != y->GetType())
        return x->GetType() > y->GetType();
    if (x->GetUseLightAABB() != y->GetUseLightAABB())
        return x->GetUseLightAABB();
    if (x->GetLightMask() != y->GetLightMask())
        return x->GetLightMask() > y->GetLightMask();
    return x->GetLightPriority() > y->GetLightPriority();
}

// The light's colour times its intensity, added channel by channel (each term clamped, the sum saturated).
void AddAmbient(int ambient[3], const LIGHTRESOURCE* light)
{
    const float intensity = light->GetIntensity();
    const RGBCOLOR colour = light->GetColor();
    const uint8_t channels[3] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < 3; ++c)
    {
        // With intensity 0.5 a channel of 200 gives 100; added to 180 already gathered that makes
        // 280, kept to 255. Clamping before the cast keeps a huge product within int range.
        float term = channels[c] * intensity;
        term = term < 0.0f ? 0.0f : (term > 255.0f ? 255.0f : term);
        ambient[c] = std::min(255, ambient[c] + static_cast<int>(term));
    }
}
} // namespace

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

int LIGHTMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_LIGHTMASTERId;
}

void LIGHTMANAGER::Init()
{
    RESOURCEMANAGER::Init();
    m_activeLightCount = 0;
    // Counters start at -1, so a group's first update brings it to 0.
    std::fill(std::begin(m_updateCounters), std::end(m_updateCounters), -1);
}

void LIGHTMANAGER::SetLastLightsUpdate(unsigned int mask)
{
    // Mask 5 raises counters 0 and 2; bit 31 has no counter and is ignored.
    for (int bit = 0; bit < LIGHT_GROUPS; ++bit)
        if (mask & (1u << bit))
            ++m_updateCounters[bit];
}

void LIGHTMANAGER::GetVertexColorLighted(RGBCOLOR ambient, RGBCOLOR colour, const VECTOR3&, unsigned int,
                                         RGBCOLOR& out)
{
    // The sums are made as int before the cast, so 200 + 100 stops at 255 instead of wrapping to
    // 44. Position and light mask play no part.
    out = RGBCOLOR(static_cast<uint8_t>(std::min(255, ambient.r + colour.r)),
                   static_cast<uint8_t>(std::min(255, ambient.g + colour.g)),
                   static_cast<uint8_t>(std::min(255, ambient.b + colour.b)));
}

void LIGHTMANAGER::PrepareActiveLights()
{
    m_activeLightCount = 0;
    for (RESOURCE* copy = GetFirstActiveResource(); copy; copy = copy->GetNextActive())
    {
        LIGHTRESOURCE* light = static_cast<LIGHTRESOURCE*>(copy);
        if (light->GetIntensity() < MIN_INTENSITY)
        {
            light->m_lightBit = 0;
            continue;
        }
        if (m_activeLightCount == MAX_ACTIVE_LIGHTS)
        {
            LOG::l("%s> Maximum lights reached:%d, not all lights will be used", "PrepareActiveLights",
                   MAX_ACTIVE_LIGHTS);
            break;
        }
        m_activeLights[m_activeLightCount++] = light;
    }
    // Bits are given out after the sort because SetUpLightsFor builds its masks from the sorted
    // places: the light at index 3 gets bit value 8.
    std::sort(m_activeLights, m_activeLights + m_activeLightCount, SortsBefore);
    for (int i = 0; i < m_activeLightCount; ++i)
        m_activeLights[i]->m_lightBit = 1u << i;
}

void LIGHTMANAGER::SetUpLightsFor(RENDEROBJECT* object)
{
    if (!object)
        return;
    uint32_t lit = 0, partlyLit = 0;
    int ambient[3] = {0, 0, 0};
    // Without a box no overlap test is made: a boxed or non-ambient light with a matching mask
    // counts as reaching the object in full.
    const bool hasBox = (object->m_flags & RENDEROBJECT::FLAG_HASBOX) != 0;
    for (int i = 0; i < m_activeLightCount; ++i)
    {
        LIGHTRESOURCE* light = m_activeLights[i];
        LIGHTMASTER* master = light->GetLightMaster();
        if (light->GetIntensity() < MIN_INTENSITY ||
            (static_cast<uint32_t>(master->GetLightMask()) & object->m_lightMask) == 0)
            continue;
        const int type = master->GetType();
        const bool boxed = master->GetUseLightAABB();
        if (type == LT_AMBIENT && !boxed)
        {
            AddAmbient(ambient, light);
            continue;
        }
        bool partly = false;
        if (hasBox)
        {
            if (type == LT_POINT || type == LT_SPOT)
            {
                if (BoxesNotIntersectAA(&light->GetLightBox(), &object->m_renderBoundingBox))
                    continue;
            }
            else if (boxed)
            {
                BOUNDINGBOX& lightBox = light->GetLightBox();
                const int test =
                    TestAABOX3Collision(object->m_renderBoundingBox.GetMinCoordsAABB(),
                                        object->m_renderBoundingBox.GetMaxCoordsAABB(),
                                        lightBox.GetMinCoordsAABB(), lightBox.GetMaxCoordsAABB());
                if (test == AABOX3_APART)
                    continue;
                // An ambient light with the inside result is the same over the whole object, so it
                // becomes plain colour, unless it has a projection texture, which one colour can't
                // carry. A directional light in that case stays a full light; other overlaps count
                // as partly lit.
                if (test == AABOX3_INSIDE && !master->GetProjectionTexture())
                {
                    if (type == LT_AMBIENT)
                    {
                        AddAmbient(ambient, light);
                        continue;
                    }
                }
                else
                    partly = true;
            }
        }
        lit |= 1u << i;
        if (partly)
            partlyLit |= 1u << i;
    }
    object->m_affectingLights = lit;
    object->m_enclosingLights = partlyLit;
    // Packed with alpha in the top byte, then red, green and blue: 255, 128, 0 gives 0xFFFF8000.
    // AddAmbient keeps each channel within 8 bits, so the shifted values can't overlap.
    object->m_ambientColor = 0xFF000000u | static_cast<uint32_t>(ambient[0]) << 16 |
                             static_cast<uint32_t>(ambient[1]) << 8 | static_cast<uint32_t>(ambient[2]);
}

void LIGHTMANAGER::UpdateLightsForWII()
{
    for (int i = 0; i < m_activeLightCount; ++i)
        m_activeLights[i]->UpdateLightObject(i);
}

void LIGHTMANAGER::PrepareShadowmapCameras()
{
    m_shadowLights.clear();
    for (int i = 0; i < m_activeLightCount; ++i)
    {
        LIGHTRESOURCE* light = m_activeLights[i];
        LIGHTMASTER* master = light->GetLightMaster();
        const int type = master->GetType();
        // An ambient light gives no direction to view the scene from, so it gets no shadow camera
        // even with the switch on.
        if (!master->GetCastShadows() || type == LT_AMBIENT)
            continue;
        CAMERA& camera = light->GetShadowCamera();
        QUATERNION orientation = light->GetAng();
        VECTOR3 position = light->GetPos();
        // The spot camera steps back by the near clip so that, with a unit direction, its near
        // plane passes through the light. With near clip 0.1 and range 100 the far plane is 100.1
        // from the camera, which is 100 from the light.
        if (type == LT_DIRECTIONAL)
            orientation.ApplyRotation(master->GetRotateDirection());
        else if (type == LT_SPOT)
            position = position - light->GetDirection() * master->GetNearClip();
        camera.SetPos(position);
        camera.SetAng(orientation);
        if (type == LT_DIRECTIONAL)
        {
            const bool fitted = g_scene && g_scene->GetShadowBoundingBox(&camera.m_shadowBoxCentre,
                                                                         &camera.m_shadowBoxSize, light) != 0;
            camera.SetCameraTypeDirect(fitted ? CAMERATYPE_OSBBSM : CAMERATYPE_OSM);
            camera.SetNearClipping(master->GetNearClip());
            camera.SetFarClipping(master->GetRange() + master->GetNearClip());
        }
        else if (type == LT_SPOT)
        {
            camera.SetNearClipping(master->GetNearClip());
            camera.SetFarClipping(master->GetRange() + master->GetNearClip());
            camera.SetFov(master->GetProjectionFov());
            camera.SetCameraTypeDirect(CAMERATYPE_SPOT);
        }
        else
        {
            // 90 degrees at aspect 1 covers exactly one cube face, so six such views take in all
            // directions round the point.
            camera.SetFarClipping(master->GetRange());
            camera.SetFov(90.0f);
            camera.SetCameraTypeDirect(CAMERATYPE_CUBE);
            camera.SetAspectRatio(1.0f);
        }
        m_shadowLights.push_back(light);
    }
}
