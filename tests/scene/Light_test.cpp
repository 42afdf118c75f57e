// Lights: the frame's active lights and their order, per-object masks and ambient colour, the master's box
// and the copy's blink, the GX light objects, the shadow cameras' placement and fits, and the shadow
// texture's reference.
#include <gtest/gtest.h>

#include <cmath>

#include "materials/Texture.h"
#include "render/RenderObject.h"
#include "resources/Resources.h"
#include "scene/Light.h"
#include "scene/SceneFixture.h"

namespace
{
constexpr float PI = 3.14159265f;

// The least a render object needs to be concrete. It draws nothing: the tests use only its flags,
// light masks and bounding box, and set or read these directly.
class BOXOBJECT : public RENDEROBJECT
{
public:
    void Render() override {}
    bool RenderPass() override { return true; }
    void SetRenderZ(int) override {}
    int GetRenderZ() const override { return 0; }
    bool IsSolid() const override { return true; }
};
} // namespace

class LightTest : public SceneFixture
{
protected:
    // The base fixture comes first and the resources before their managers. The texture manager is
    // needed as well as the light manager, because a light with a shadow map asks for a texture.
    void SetUp() override
    {
        SceneFixture::SetUp();
        g_resources = new RESOURCES();
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", 0);
        CreateResourceManager(LIGHTMANAGERCreator, g_LIGHTManager, "LIGHT", 0);
    }
    void TearDown() override
    {
        // The renderer's draw list holds plain pointers to these objects, so its count goes back
        // to 0 just below, before anything can walk the list again.
        for (BOXOBJECT* object : m_objects)
            delete object;
        g_renderer->m_drawListCount = 0;
        g_renderer->m_currentShadowLight = nullptr;
        // The managers are not deleted one by one here; after this their global pointers are only
        // cleared, so that the next test starts without them.
        delete g_resources;
        g_resources = nullptr;
        g_LIGHTManager = nullptr;
        g_TEXTUREManager = nullptr;
        SceneFixture::TearDown();
    }

    LIGHTMASTER* Master(const char* name, int type, RGBCOLOR colour = RGBCOLOR(255, 255, 255))
    {
        LIGHTMASTER* master = static_cast<LIGHTMASTER*>(g_LIGHTManager->AddMaster(name));
        master->SetType(type);
        master->SetColor(colour);
        return master;
    }
    // An active copy of the master at the position.
    LIGHTRESOURCE* Copy(LIGHTMASTER* master, const VECTOR3& position = VECTOR3(0.0f, 0.0f, 0.0f))
    {
        LIGHTRESOURCE* light = static_cast<LIGHTRESOURCE*>(master->GetUnusedCopy());
        light->SetPos(position);
        // The master's step rebuilds its box from type and range, so a test sets those on the
        // master before it asks for a copy.
        master->Step();
        light->Activate(true);
        // Activated before the step, so the copy is already live when its first step runs; the
        // blink test counts on that step to start a cycle.
        light->Step();
        return light;
    }
    // A visible object of pass 1 and light mask 1, with a box when given one, in the renderer's ordered list.
    BOXOBJECT* Object(const VECTOR3* minimum = nullptr, const VECTOR3* maximum = nullptr)
    {
        BOXOBJECT* object = new BOXOBJECT();
        object->m_flags |= RENDEROBJECT::FLAG_REGISTERED;
        // Without a box the object keeps none, a case of its own in the tests: such an object
        // cannot be culled by distance or frustum.
        if (minimum)
        {
            BOUNDINGBOX box;
            box.Set(*minimum, *maximum);
            object->SetRenderBoundingBox(&box);
        }
        m_objects.push_back(object);
        // The place in this list is the index IsShadowCaster takes, so objects must be created in
        // the order the checks number them.
        g_renderer->m_drawList[g_renderer->m_drawListCount++] = object;
        return object;
    }
    BOXOBJECT* Object(const VECTOR3& minimum, const VECTOR3& maximum) { return Object(&minimum, &maximum); }
    LIGHTMANAGER& Manager() { return *g_LIGHTManager; }

    std::vector<BOXOBJECT*> m_objects;
};

TEST_F(LightTest, AtMostEightLightsAreActive)
{
    LIGHTMASTER* master = Master("lamp", LT_POINT);
    std::vector<LIGHTRESOURCE*> lights;
    for (int i = 0; i < 8; ++i)
        lights.push_back(Copy(master));
    Manager().PrepareActiveLights();
    EXPECT_EQ(Manager().m_activeLightCount, 8);
    // Exactly eight lights fit without a warning; the message is for the first one too many.
    EXPECT_FALSE(Logged("PrepareActiveLights> Maximum lights reached:8, not all lights will be used"));

    LIGHTRESOURCE* ninth = Copy(master);
    Manager().PrepareActiveLights();
    EXPECT_EQ(Manager().m_activeLightCount, 8);
    EXPECT_TRUE(Logged("PrepareActiveLights> Maximum lights reached:8, not all lights will be used"));
    int bits = 0;
    // Eight lights whose bits together give 0xFF must each have a different one, so no two share a
    // place in an object's mask.
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<int>(Manager().m_activeLights[i]->m_lightBit);
    EXPECT_EQ(bits, 0xFF);
    // The ninth was made last and is the one left out; the eight already chosen keep their places.
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(Manager().m_activeLights[i], ninth);
}

TEST_F(LightTest, DimLightsAreSkipped)
{
    LIGHTMASTER* master = Master("dim", LT_POINT);
    LIGHTRESOURCE* light = Copy(master);
    light->SetOpacity(0.5f);
    light->SetDiffuseFactor(0.0019f);
    Manager().PrepareActiveLights();
    EXPECT_EQ(Manager().m_activeLightCount, 0);
    // A light that is skipped has no bit, so no object's mask can refer to it.
    EXPECT_EQ(light->m_lightBit, 0u);
}

TEST_F(LightTest, SortKeysOrderTheActiveLights)
{
    LIGHTMASTER* directional = Master("sun", LT_DIRECTIONAL);
    LIGHTMASTER* spot = Master("spot", LT_SPOT);
    LIGHTMASTER* shadowPoint = Master("point", LT_POINT);
    shadowPoint->SetCastShadows(true);
    LIGHTMASTER* boxed = Master("boxed", LT_DIRECTIONAL);
    boxed->SetUseLightAABB(true);
    LIGHTMASTER* masked = Master("masked", LT_DIRECTIONAL);
    masked->SetLightMask(2);
    LIGHTMASTER* urgent = Master("urgent", LT_DIRECTIONAL);
    urgent->SetLightPriority(5);
    // The copies are made in exactly the reverse of the expected order, so a list left in creation
    // order would fail at every place. Each light stands out by one more important key than the
    // one before it.
    LIGHTRESOURCE* order[] = {Copy(directional), Copy(urgent), Copy(masked),
                              Copy(boxed),       Copy(spot),   Copy(shadowPoint)};
    Manager().PrepareActiveLights();
    // An assert, because the loop below reads six slots and must not run on a shorter list.
    ASSERT_EQ(Manager().m_activeLightCount, 6);
    // Shadows, then type, then UseLightAABB, then LightMask, then priority.
    LIGHTRESOURCE* expected[] = {order[5], order[4], order[3], order[2], order[1], order[0]};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Manager().m_activeLights[i], expected[i]) << i;
        // A light's bit comes from its sorted place and not from its creation: slot 0 has bit 1,
        // slot 5 has bit 32. A change in the order therefore changes what the bits in an object's
        // mask mean.
        EXPECT_EQ(expected[i]->m_lightBit, 1u << i);
    }
}

TEST_F(LightTest, AmbientLightsSumPerChannel)
{
    Copy(Master("red", LT_AMBIENT, RGBCOLOR(100, 0, 0)));
    Copy(Master("green", LT_AMBIENT, RGBCOLOR(0, 50, 0)));
    Manager().PrepareActiveLights();
    BOXOBJECT* object = Object();
    Manager().SetUpLightsFor(object);
    // 100 is 0x64 and 50 is 0x32, packed as alpha, red, green, blue with the alpha full.
    EXPECT_EQ(object->m_ambientColor, 0xFF643200u);
    // Ambient lights end up in the object's colour and take no bit in its mask.
    EXPECT_EQ(object->m_affectingLights, 0u);

    // A channel whose terms pass 255 saturates.
    Copy(Master("bright", LT_AMBIENT, RGBCOLOR(200, 0, 0)));
    // The sums belong to the prepared frame, so a new light counts only after preparing again and
    // setting the object up again. Red is now 100 + 200 = 300 and stops at 0xFF instead of
    // wrapping to 0x2C.
    Manager().PrepareActiveLights();
    Manager().SetUpLightsFor(object);
    EXPECT_EQ(object->m_ambientColor, 0xFFFF3200u);
}

TEST_F(LightTest, ObjectsAreLitByMaskTypeAndBox)
{
    LIGHTRESOURCE* sun = Copy(Master("sun", LT_DIRECTIONAL));
    LIGHTMASTER* other = Master("other", LT_DIRECTIONAL);
    // The objects have light mask 1, which shares no bit with 4, so this light must not show up in
    // any of the results below.
    other->SetLightMask(4);
    Copy(other);
    LIGHTMASTER* lamp = Master("lamp", LT_POINT);
    // At x = 100 with a range of 5, the lamp's box covers x from 95 to 105.
    lamp->SetRange(5.0f);
    LIGHTRESOURCE* point = Copy(lamp, VECTOR3(100.0f, 0.0f, 0.0f));
    LIGHTMASTER* zone = Master("zone", LT_DIRECTIONAL);
    zone->SetUseLightAABB(true);
    LIGHTRESOURCE* boxed = Copy(zone);
    // The master's box of half size 0.5 is scaled to reach from -5 to 5 on each axis; the copy has
    // to step again for the new scale to count.
    boxed->SetScale(VECTOR3(10.0f, 10.0f, 10.0f));
    boxed->Step();
    Manager().PrepareActiveLights();
    // Order: the point light (higher type), then the boxed directional, then the two plain ones by LightMask.
    ASSERT_EQ(Manager().m_activeLights[0], point);
    ASSERT_EQ(Manager().m_activeLights[1], boxed);

    BOXOBJECT* unboxed = Object();
    Manager().SetUpLightsFor(unboxed);
    // With no box there is nothing to test against a light's reach, so every light whose mask
    // matches is kept, even the lamp 100 away.
    EXPECT_EQ(unboxed->m_affectingLights, 0x1u | 0x2u | (sun->m_lightBit));

    BOXOBJECT* half = Object(VECTOR3(4.0f, -1.0f, -1.0f), VECTOR3(6.0f, 1.0f, 1.0f));
    Manager().SetUpLightsFor(half);
    EXPECT_EQ(half->m_affectingLights, boxed->m_lightBit | sun->m_lightBit);
    // The object spans x from 4 to 6 and so crosses the zone's face at 5. The bit is set for a
    // light whose box holds the object only in part.
    EXPECT_EQ(half->m_enclosingLights, boxed->m_lightBit);

    BOXOBJECT* within = Object(VECTOR3(-1.0f, -1.0f, -1.0f), VECTOR3(1.0f, 1.0f, 1.0f));
    Manager().SetUpLightsFor(within);
    EXPECT_EQ(within->m_affectingLights, boxed->m_lightBit | sun->m_lightBit);
    // Wholly inside, from -1 to 1 within -5 to 5, the same light still affects the object but its
    // bit here stays clear.
    EXPECT_EQ(within->m_enclosingLights, 0u);

    BOXOBJECT* nearLamp = Object(VECTOR3(98.0f, -1.0f, -1.0f), VECTOR3(99.0f, 1.0f, 1.0f));
    Manager().SetUpLightsFor(nearLamp);
    // From 98 to 99 the object is inside the lamp's box and far outside the zone, so the zone's
    // bit drops out. The sun has no box and stays.
    EXPECT_EQ(nearLamp->m_affectingLights, point->m_lightBit | sun->m_lightBit);
}

TEST_F(LightTest, MasterBoxFollowsTypeAndRange)
{
    LIGHTMASTER* lamp = Master("lamp", LT_POINT);
    lamp->SetRange(20.0f);
    lamp->Step();
    EXPECT_FLOAT_EQ(lamp->GetBoundingBoxMax().x, 20.0f);
    // The new range shows in the box only after the next step.
    lamp->SetRange(7.0f);
    lamp->Step();
    EXPECT_FLOAT_EQ(lamp->GetBoundingBoxMin().y, -7.0f);

    lamp->SetType(LT_SPOT);
    lamp->SetProjectionFov(90.0f);
    lamp->Step();
    // The factor 0.017 stands in for pi / 180 and must match the one the master uses: it gives 7 x
    // 0.9600 = 6.720, while the exact factor would give 7.0, far outside the tolerance.
    const float half = 7.0f * std::tan(90.0f * 0.017f / 2.0f);
    EXPECT_NEAR(lamp->GetBoundingBoxMax().x, half, 1e-3f);
    EXPECT_NEAR(lamp->GetBoundingBoxMin().y, -half, 1e-3f);
    // The spot's box starts a little in front of the light, at 0.1, and runs to the range along
    // +z.
    EXPECT_NEAR(lamp->GetBoundingBoxMin().z, 0.1f, 1e-4f);
    EXPECT_NEAR(lamp->GetBoundingBoxMax().z, 7.0f, 1e-3f);

    lamp->SetUseLightAABB(true);
    lamp->OnLoad();
    // With UseLightAABB the box is the unit cube whatever the type and range, to be sized by each
    // copy's scale.
    EXPECT_FLOAT_EQ(lamp->GetBoundingBoxMax().x, 0.5f);
}

TEST_F(LightTest, BlinkStartsANewCycleEachBlinkTime)
{
    // The base colour is black, so what the copy shows is the blink's part alone.
    LIGHTMASTER* master = Master("blinker", LT_POINT, RGBCOLOR(0, 0, 0));
    master->SetBlink(true);
    // Both ends of each range are equal, which pins the cycle to a time of 0.1 and a period of
    // 0.3.
    master->SetBlinkTime(VECTOR2(0.1f, 0.1f));
    master->SetBlinkPeriod(VECTOR2(0.3f, 0.3f));
    master->SetColorTo(RGBCOLOR(200, 100, 50));
    // No time passes in the step that Copy makes, so the new cycle still has its full 0.1 left
    // when it is read.
    m_kernel->m_gameDt = 0.0f;
    LIGHTRESOURCE* light = Copy(master);
    // The first step starts a cycle: time 0.1 of period 0.3 gives s = sin(2 pi / 3).
    const float s = std::sin(2.0f * PI / 3.0f);
    EXPECT_FLOAT_EQ(light->GetBlinkTimeLeft(), 0.1f);
    // The cast truncates: s is 0.8660, so red is 173.2 cut to 173 and green 86.6 cut to 86.
    EXPECT_EQ(light->GetColor().r, static_cast<uint8_t>(200 * s));
    EXPECT_EQ(light->GetColor().g, static_cast<uint8_t>(100 * s));
    EXPECT_EQ(light->GetHardwareColor().b, static_cast<uint8_t>(50 * s));
    m_kernel->m_gameDt = 0.05f;
    light->Step();
    EXPECT_NEAR(light->GetBlinkTimeLeft(), 0.05f, 1e-6f);
    // The phase follows the time left, now 0.05 of 0.3 or 60 degrees. Its sine equals that of 120
    // degrees, so red is 173 once more; it is the time left that tells the two steps apart.
    EXPECT_EQ(light->GetColor().r, static_cast<uint8_t>(200 * std::sin(2.0f * PI * 0.05f / 0.3f)));
    light->Step();
    // The second step of 0.05 uses up the cycle, and the next one starts within the same step at
    // the full 0.1.
    EXPECT_NEAR(light->GetBlinkTimeLeft(), 0.1f, 1e-6f);
}

TEST_F(LightTest, HardwareLightsCarryTheAttenuationConstants)
{
    LIGHTMASTER* sun = Master("sun", LT_DIRECTIONAL, RGBCOLOR(10, 20, 30));
    LIGHTMASTER* spot = Master("spot", LT_SPOT);
    spot->SetRange(50.0f);
    LIGHTMASTER* lamp = Master("lamp", LT_POINT);
    lamp->SetRange(30.0f);
    LIGHTRESOURCE* sunLight = Copy(sun, VECTOR3(1.0f, 2.0f, 3.0f));
    LIGHTRESOURCE* spotLight = Copy(spot);
    LIGHTRESOURCE* lampLight = Copy(lamp, VECTOR3(4.0f, 5.0f, 6.0f));
    Manager().PrepareActiveLights();
    // The update carries the lights into eye space with the current view, so the view has to be
    // set before it.
    g_renderer->PLATFORMSetTransformation(RTM_VIEW, &MATRIX4::IDENTITY);
    Manager().UpdateLightsForWII();

    const GXLightObj& s = sunLight->GetLightObject();
    EXPECT_FLOAT_EQ(s.m_k[0], 1.0f);
    // The constants are -1.8 / k and 4.8 / k^2 with k = 5000, the distance the light is set back,
    // rather than any range of its own.
    EXPECT_FLOAT_EQ(s.m_k[1], -0.00036f);
    EXPECT_FLOAT_EQ(s.m_k[2], 1.92e-07f);
    // The directional light stands 5000 back along its direction (+z).
    EXPECT_FLOAT_EQ(s.m_position[2], 3.0f - 5000.0f);
    EXPECT_EQ(s.m_color.g, 20);
    // The hardware id follows the sorted slot: the spot and the lamp have higher types, which
    // leaves the sun in slot 2.
    EXPECT_EQ(sunLight->m_hardwareLightId, LightIDTable[2]);

    const GXLightObj& p = spotLight->GetLightObject();
    // The same two formulas with the spot's range of 50 as k, giving -0.036 and 0.00192.
    EXPECT_FLOAT_EQ(p.m_k[1], -1.8f / 50.0f);
    EXPECT_FLOAT_EQ(p.m_k[2], 4.8f / 2500.0f);
    GXLightObj cone = {};
    // The spot's projection angle was left at its default, for which the cut-off is 30 degrees. GX
    // itself computes the expected coefficients, so the test does not repeat its formula.
    GXInitLightSpot(&cone, 30.0f, GX_SP_COS2);
    EXPECT_FLOAT_EQ(p.m_a[0], cone.m_a[0]);
    EXPECT_FLOAT_EQ(p.m_a[2], cone.m_a[2]);

    GXLightObj reach = {};
    // A point light uses GX's own distance function instead: the brightness falls to 0.05 at the
    // range of 30.
    GXInitLightDistAttn(&reach, 30.0f, 0.05f, GX_DA_STEEP);
    const GXLightObj& l = lampLight->GetLightObject();
    EXPECT_FLOAT_EQ(l.m_k[1], reach.m_k[1]);
    EXPECT_FLOAT_EQ(l.m_k[2], reach.m_k[2]);
    // Positions and directions land in the eye space the draws use: the view with x mirrored.
    EXPECT_FLOAT_EQ(l.m_position[0], -4.0f);
    EXPECT_FLOAT_EQ(l.m_position[1], 5.0f);

    // A view that moves the world turns the spot's direction but does not move it.
    spotLight->SetAng(QUATERNION(VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(0.0f, 1.0f, 0.0f)));
    spotLight->Step();
    MATRIX4 moved = MATRIX4::IDENTITY;
    // This view takes column vectors, so its translation stands in the last column.
    moved.m_e[0][3] = 7.0f;
    moved.m_e[2][3] = -9.0f;
    g_renderer->PLATFORMSetTransformation(RTM_VIEW, &moved);
    Manager().UpdateLightsForWII();
    const GXLightObj& aimed = spotLight->GetLightObject();
    // The spot now points along +x, which the mirrored x turns into -1. If the translation leaked
    // into the direction, the z checked below would show the -9.
    EXPECT_NEAR(aimed.m_direction[0], -1.0f, 1e-5f);
    EXPECT_NEAR(aimed.m_direction[1], 0.0f, 1e-5f);
    EXPECT_NEAR(aimed.m_direction[2], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(aimed.m_position[0], -7.0f) << "the copy stands at the origin, moved by the view";
}

TEST_F(LightTest, ShadowCamerasArePlacedByLightType)
{
    LIGHTMASTER* sun = Master("sun", LT_DIRECTIONAL);
    sun->SetCastShadows(true);
    sun->SetNearClip(2.0f);
    sun->SetRange(40.0f);
    LIGHTMASTER* spot = Master("spot", LT_SPOT);
    spot->SetCastShadows(true);
    spot->SetNearClip(0.5f);
    spot->SetRange(30.0f);
    spot->SetProjectionFov(45.0f);
    LIGHTMASTER* lamp = Master("lamp", LT_POINT);
    lamp->SetCastShadows(true);
    lamp->SetRange(12.0f);
    LIGHTRESOURCE* sunLight = Copy(sun);
    LIGHTRESOURCE* spotLight = Copy(spot, VECTOR3(0.0f, 0.0f, 10.0f));
    LIGHTRESOURCE* lampLight = Copy(lamp);
    Copy(Master("plain", LT_DIRECTIONAL));
    Manager().PrepareActiveLights();
    Manager().PrepareShadowmapCameras();
    // Four lights are active, but the plain one casts no shadow and gets no camera.
    EXPECT_EQ(Manager().m_shadowLights.size(), 3u);

    CAMERA& sunCamera = sunLight->GetShadowCamera();
    EXPECT_EQ(sunCamera.GetCameraType(), CAMERATYPE_OSM);
    EXPECT_FLOAT_EQ(sunCamera.GetNearClipping(), 2.0f);
    // For the sun the far plane is NearClip + Range = 2 + 40.
    EXPECT_FLOAT_EQ(sunCamera.GetFarClipping(), 42.0f);
    CAMERA& spotCamera = spotLight->GetShadowCamera();
    EXPECT_EQ(spotCamera.GetCameraType(), CAMERATYPE_SPOT);
    EXPECT_FLOAT_EQ(spotCamera.GetFov(), 45.0f);
    EXPECT_FLOAT_EQ(spotCamera.GetFarClipping(), 30.5f);
    // The camera stands back from the light by NearClip, 10 - 0.5, so its near plane passes
    // through the light itself and its far plane, 30.5 further on, lands at the light's full
    // range, z = 40.
    EXPECT_FLOAT_EQ(spotCamera.GetPos().z, 9.5f);
    CAMERA& lampCamera = lampLight->GetShadowCamera();
    EXPECT_EQ(lampCamera.GetCameraType(), CAMERATYPE_CUBE);
    // A face of the cube needs a square view of 90 degrees so that six of them meet without gaps.
    // Its far plane is the range alone, without NearClip added.
    EXPECT_FLOAT_EQ(lampCamera.GetFov(), 90.0f);
    EXPECT_FLOAT_EQ(lampCamera.GetFarClipping(), 12.0f);
    EXPECT_FLOAT_EQ(lampCamera.GetAspectRatio(), 1.0f);
}

TEST_F(LightTest, OrthographicShadowFitsItsReceivers)
{
    LIGHTMASTER* sun = Master("sun", LT_DIRECTIONAL);
    sun->SetCastShadows(true);
    LIGHTRESOURCE* light = Copy(sun);
    Manager().PrepareActiveLights();
    Manager().PrepareShadowmapCameras();
    CAMERA& camera = light->GetShadowCamera();
    // The shadow matrix builders work for the light named here; while it is null they leave the
    // camera as it is.
    g_renderer->m_currentShadowLight = light;

    // No candidates: the unit box, SetMatrixOrthoLH(1, 1, 0.1, 2).
    camera.UpdateCameraComponents(true);
    // The draw list is still empty, so there is nothing to fit and the fallback box has to give a
    // usable matrix.
    MATRIX4 expected;
    expected.SetMatrixOrthoLH(1.0f, 1.0f, 0.1f, 2.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(camera.GetProjection().m_e[r][c], expected.m_e[r][c], 1e-6f);

    // Two receivers: the crop maps their x and y range exactly onto [-1, 1].
    BOXOBJECT* first = Object(VECTOR3(-3.0f, 0.0f, 2.0f), VECTOR3(-1.0f, 1.0f, 4.0f));
    BOXOBJECT* second = Object(VECTOR3(2.0f, -2.0f, 5.0f), VECTOR3(5.0f, 3.0f, 6.0f));
    BOXOBJECT* unboxed = Object();
    BOXOBJECT* unlit = Object(VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(1.0f, 1.0f, 1.0f));
    // The masks are written by hand in place of SetUpLightsFor, so exactly these three count as
    // receivers and the fourth object keeps none of the light's bits.
    for (BOXOBJECT* object : {first, second, unboxed})
        object->m_affectingLights = light->m_lightBit;
    camera.UpdateCameraComponents(true);
    EXPECT_TRUE(camera.IsShadowCaster(0));
    EXPECT_TRUE(camera.IsShadowCaster(1));
    // An object without a box cannot widen the fit, but it is still drawn into the map and the log
    // reports it.
    EXPECT_TRUE(camera.IsShadowCaster(2));
    EXPECT_FALSE(camera.IsShadowCaster(3));
    EXPECT_TRUE(Logged("BuildOrthoShadowProjectionMatrix> Render object without a bounding box!"));
    // The limits start far outside [-1, 1] on the wrong side, so the first corner replaces them.
    float low = 10.0f, high = -10.0f, lowY = 10.0f, highY = -10.0f;
    for (BOXOBJECT* object : {first, second})
        for (const VECTOR3& corner : object->m_renderBoundingBox.m_corners)
        {
            // Every corner of both boxes goes through the fitted matrix. The outermost ones, such
            // as world x = -3 and x = 5, must land exactly on the edges: further out they would be
            // cut off, further in part of the map would be wasted.
            const VECTOR3 p = camera.GetViewProjection().GetTransformedCoord(corner);
            low = std::fmin(low, p.x);
            high = std::fmax(high, p.x);
            lowY = std::fmin(lowY, p.y);
            highY = std::fmax(highY, p.y);
        }
    EXPECT_NEAR(low, -1.0f, 1e-4f);
    EXPECT_NEAR(high, 1.0f, 1e-4f);
    EXPECT_NEAR(lowY, -1.0f, 1e-4f);
    EXPECT_NEAR(highY, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(g_renderer->m_shadowDepthRange, 1.0f);
    (void)unlit;
}

TEST_F(LightTest, CubeFaceAndSpotPickTheirCasters)
{
    LIGHTMASTER* lamp = Master("lamp", LT_POINT);
    lamp->SetCastShadows(true);
    lamp->SetRange(10.0f);
    LIGHTRESOURCE* light = Copy(lamp);
    Manager().PrepareActiveLights();
    Manager().PrepareShadowmapCameras();
    // Along +z the three objects stand for the cases of a cube face: within the range of 10,
    // beyond it at 30, and without a box to judge by.
    BOXOBJECT* ahead = Object(VECTOR3(-1.0f, -1.0f, 3.0f), VECTOR3(1.0f, 1.0f, 4.0f));
    BOXOBJECT* far = Object(VECTOR3(-1.0f, -1.0f, 30.0f), VECTOR3(1.0f, 1.0f, 31.0f));
    BOXOBJECT* unboxed = Object();
    for (BOXOBJECT* object : {ahead, far, unboxed})
        object->m_affectingLights = light->m_lightBit;
    g_renderer->m_currentShadowLight = light;
    CAMERA& camera = light->GetShadowCamera();
    camera.UpdateCameraComponents(true);
    EXPECT_TRUE(camera.IsShadowCaster(0));
    EXPECT_FALSE(camera.IsShadowCaster(1));
    EXPECT_TRUE(camera.IsShadowCaster(2));
    EXPECT_NEAR(camera.GetVerticalFov(), PI / 2.0f, 1e-6f);

    // A spot camera keeps what its frustum does not reject.
    camera.SetCameraType(CAMERATYPE_SPOT);
    camera.SetFov(30.0f);
    camera.SetNearClipping(0.5f);
    camera.SetFarClipping(50.0f);
    camera.UpdateCameraComponents(true);
    EXPECT_TRUE(camera.IsShadowCaster(0));
    // The far plane is now at 50, so the object at z = 30, which the cube face left out, is kept.
    EXPECT_TRUE(camera.IsShadowCaster(1));
    // Moved aside: at z = 31 a cone of 30 degrees reaches only about 31 x tan 15 degrees = 8.3
    // from the axis, so x = 40 is well outside.
    far->m_renderBoundingBox.Set(VECTOR3(40.0f, -1.0f, 30.0f), VECTOR3(41.0f, 1.0f, 31.0f));
    // The caster flags are worked out during the update, so moving a box has no effect on them
    // until it runs again.
    camera.UpdateCameraComponents(true);
    EXPECT_FALSE(camera.IsShadowCaster(1));

    // Without a shadow light being prepared the builders change nothing.
    g_renderer->m_currentShadowLight = nullptr;
    // A copy taken by value, to compare with after the update. A far plane of 5 would change this
    // depth term if the matrix were rebuilt.
    const MATRIX4 before = camera.GetViewProjection();
    camera.SetFarClipping(5.0f);
    camera.UpdateCameraComponents(true);
    EXPECT_FLOAT_EQ(camera.GetViewProjection().m_e[2][2], before.m_e[2][2]);
}

TEST_F(LightTest, TheShadowTextureIsReleasedWithTheLight)
{
    LIGHTMASTER* sun = Master("sun", LT_DIRECTIONAL);
    sun->SetCastShadows(true);
    sun->SetShadowMap(CONSTANTSTRING<char>("shadow"));
    LIGHTRESOURCE* first = Copy(sun);
    LIGHTRESOURCE* second = Copy(sun);
    TEXTUREMASTER* texture = first->GetShadowTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(second->GetShadowTexture(), nullptr);
    // The first copy renamed its map, so the second was given a new one.
    EXPECT_NE(texture, second->GetShadowTexture());
    // The light holds the only reference; asking for the texture did not add one.
    EXPECT_EQ(texture->GetRefCount(), 1);
    LIGHTSHADOWSETUP setUp;
    EXPECT_TRUE(GetLightShadowSetUp(first, setUp));
    EXPECT_EQ(setUp.m_depthTexture, texture);

    first->Release();
    // Releasing only hands the copy back to its master. Removing the unused copies destroys it,
    // and that is when its reference to the texture goes.
    sun->RemoveUnusedCopies();
    // The set-up filled above is still in scope, so a count of 0 also shows that it points to the
    // texture without holding a reference.
    EXPECT_EQ(texture->GetRefCount(), 0);
}

namespace
{
// A scene that gives every light the same shadow box.
class BOXSCENE : public SCENE
{
public:
    // The size is the full extent, not the half. A result other than 0 tells the caller that the
    // box is to be used, and a directional light then gets the OSBBSM kind of camera instead of
    // OSM.
    int GetShadowBoundingBox(VECTOR3* centre, VECTOR3* size, LIGHTRESOURCE*) override
    {
        *centre = VECTOR3(0.0f, 0.0f, 10.0f);
        *size = VECTOR3(4.0f, 2.0f, 6.0f);
        return 1;
    }
};
} // namespace

TEST_F(LightTest, BoundingBoxShadowFitsTheScenesBox)
{
    SCENE* plain = g_scene;
    BOXSCENE boxScene;
    // Swapped in before the cameras are prepared, because that is where the scene is asked for a
    // box and the camera's kind is chosen.
    g_scene = &boxScene;
    LIGHTMASTER* sun = Master("sun", LT_DIRECTIONAL);
    sun->SetCastShadows(true);
    LIGHTRESOURCE* light = Copy(sun);
    Manager().PrepareActiveLights();
    Manager().PrepareShadowmapCameras();
    CAMERA& camera = light->GetShadowCamera();
    EXPECT_EQ(camera.GetCameraType(), CAMERATYPE_OSBBSM);
    g_renderer->m_currentShadowLight = light;
    camera.UpdateCameraComponents(true);
    // The box's half size (2, 1, 3) about (0, 0, 10): the eye at the centre of its near face.
    EXPECT_FLOAT_EQ(camera.m_shadowEye.z, 7.0f);
    EXPECT_FLOAT_EQ(camera.GetFarClipping(), 6.0f);
    EXPECT_FLOAT_EQ(camera.GetOrthoBoxWidth(), 4.0f);
    // Here the ratio is height over width, 2 / 4.
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 0.5f);
    EXPECT_FLOAT_EQ(camera.GetNearClipping(), 0.0f);
    MATRIX4 expected;
    // The matrix starts 3 behind the eye although the camera reports a near plane of 0, so a
    // caster up to half the box's depth in front of the box is still drawn.
    expected.SetMatrixOrthoLH(4.0f, 2.0f, -3.0f, 6.0f);
    EXPECT_FLOAT_EQ(camera.GetProjection().m_e[0][0], expected.m_e[0][0]);
    EXPECT_FLOAT_EQ(camera.GetProjection().m_e[1][1], expected.m_e[1][1]);
    EXPECT_FLOAT_EQ(camera.GetProjection().m_e[3][2], expected.m_e[3][2]);
    // The replacement scene is a local object, so the fixture's own scene has to be back before
    // the test ends and the tear-down runs.
    g_scene = plain;
}

TEST_F(LightTest, PerspectiveShadowSlidesBackOnlyWhenTheDepthRatioIsSmall)
{
    LIGHTMASTER* sun = Master("sun", LT_DIRECTIONAL);
    sun->SetCastShadows(true);
    LIGHTRESOURCE* light = Copy(sun);
    CAMERA& camera = light->GetShadowCamera();
    // The kind is set directly on the light's camera, so no active lights or shadow cameras have
    // to be prepared for this test.
    camera.SetCameraTypeDirect(CAMERATYPE_PSM);
    camera.SetAng(QUATERNION(0.0f, 60.0f, 0.0f));
    g_renderer->m_currentShadowLight = light;

    // far / (far - near) = 2.5 is above MinInfinityZ 1.5: nothing slides.
    MainCamera()->SetNearClipping(600.0f);
    MainCamera()->SetFarClipping(1000.0f);
    // A marker value: it survives the update only if nothing was slid back and written over it.
    camera.SetSlideBackDistance(7.0f);
    camera.UpdateCameraComponents(true);
    EXPECT_FLOAT_EQ(camera.GetSlideBackDistance(), 7.0f);
    EXPECT_FLOAT_EQ(g_renderer->m_shadowDepthRange, 400.0f);

    // Near 0.9, far 1500: the virtual camera slides back by MinInfinityZ (far - near) - far + 0.0001.
    MainCamera()->SetNearClipping(0.9f);
    MainCamera()->SetFarClipping(1500.0f);
    camera.UpdateCameraComponents(true);
    // The ratio 1500 / 1499.1 is about 1.0006, below 1.5, so the camera slides back by 2248.65 -
    // 1500 = 748.65. The far plane is then at 2248.65, and 2248.65 / 1499.1 is just the 1.5
    // required.
    EXPECT_NEAR(camera.GetSlideBackDistance(), 1.5f * 1499.1f - 1500.0f + 0.0001f, 1e-2f);
    // Sliding back moves the near and far planes by the same amount, so the depth between them
    // stays 1499.1.
    EXPECT_NEAR(g_renderer->m_shadowDepthRange, 1499.1f, 1e-2f);
}
