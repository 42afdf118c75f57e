// Pictures of lights: flat quads drawn through the renderer under each light kind, and the shadow a
// directional light's depth map casts, each pixel checked against a value the test computes from GX's
// per-vertex lighting (clamped sum of the ambient and of colour x N.L x attenuation, times the material) and
// the shadow stages (the colour scaled by the shadow colour where the map holds a nearer caster).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gx/GXHost.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "mtx/MTX.h"
#include "render/RenderObject.h"
#include "render/RenderToTexturer.h"
#include "render/RenderVertexBuffer.h"
#include "resources/Resources.h"
#include "scene/Light.h"
#include "scene/SceneFixture.h"

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 456;
// The view looks straight down from y = 10 at an 8 x 6 area: 80 pixels a unit across, 76 down.
constexpr float HALF_WIDTH = 4.0f;
constexpr float HALF_HEIGHT = 3.0f;
constexpr float EYE_HEIGHT = 10.0f;

int Round(float value)
{
    return static_cast<int>(std::floor(value + 0.5f));
}

// The TEV's a-to-b by c of one 8-bit channel, with c scaled to 0..256.
int Lerp(int a, int b, int c)
{
    return (a * (256 - (c + (c >> 7))) + b * (c + (c >> 7))) >> 8;
}

// A horizontal quad over x0..x1, z0..z1 at height y, with a box, drawn with a shader; its vertices carry the
// normal given (+y: facing up). Its positions and normals lie in two arrays and its display list indexes both,
// as a console-native model's.
class LITQUAD : public RENDEROBJECT
{
public:
    LITQUAD(SHADERMASTER* shader, float x0, float z0, float x1, float z1, float y, const VECTOR3& normal)
        : m_shader(shader), m_normal(normal)
    {
        m_corners[0] = VECTOR3(x0, y, z0);
        m_corners[1] = VECTOR3(x1, y, z0);
        m_corners[2] = VECTOR3(x1, y, z1);
        m_corners[3] = VECTOR3(x0, y, z1);
        m_flags |= FLAG_REGISTERED;
        BOUNDINGBOX box;
        box.Set(VECTOR3(x0, y, z0), VECTOR3(x1, y, z1));
        SetRenderBoundingBox(&box);
    }
    bool Make()
    {
        RenderVertexBuffer* vertices = g_renderer->CreateVertexBuffer(RVFPosNormal, m_vertices);
        if (!vertices || !vertices->SetSize(4, true))
            return false;
        // Positions, then the normals past the first 255 bytes, each array packed.
        constexpr unsigned int normals = 300;
        vertices->m_customLayout = true;
        vertices->m_customByteSize = normals + 4 * 12;
        vertices->SetAttributeData(GX_VA_POS, 0, 12, GX_INDEX16, 3);
        vertices->SetAttributeData(GX_VA_NRM, normals, 12, GX_INDEX16, 3);
        auto* bytes = static_cast<uint8_t*>(vertices->Lock(0, 0, false));
        if (!bytes)
            return false;
        for (int i = 0; i < 4; ++i)
        {
            const float position[3] = {m_corners[i].x, m_corners[i].y, m_corners[i].z};
            const float normal[3] = {m_normal.x, m_normal.y, m_normal.z};
            std::memcpy(bytes + 12 * i, position, 12);
            std::memcpy(bytes + normals + 12 * i, normal, 12);
        }
        vertices->Unlock();

        RenderFaceBuffer* faces = g_renderer->CreateFaceBuffer(m_faces);
        if (!faces || !faces->SetSize(2, true))
            return false;
        faces->m_customDisplayList = true;
        faces->m_customByteSize = 32;
        auto* list = static_cast<uint8_t*>(faces->Lock(0, 0, false));
        if (!list)
            return false;
        // Two triangles, each vertex a 16-bit position index and a 16-bit normal index, big-endian.
        const uint8_t corners[6] = {0, 1, 2, 0, 2, 3};
        uint8_t draw[32] = {static_cast<uint8_t>(static_cast<int>(GX_TRIANGLES) | static_cast<int>(GX_VTXFMT0)), 0,
                            6};
        for (int i = 0; i < 6; ++i)
        {
            draw[3 + 4 * i + 1] = corners[i];
            draw[3 + 4 * i + 3] = corners[i];
        }
        std::memcpy(list, draw, sizeof(draw));
        faces->Unlock();
        return true;
    }
    void Render() override
    {
        g_renderer->PLATFORMSetTransformation(RTM_WORLD, &MATRIX4::IDENTITY);
        if (g_renderer->SetVertexBuffer(m_vertices, 0) && g_renderer->SetFaceBuffer(m_faces, 0))
            m_shader->Render(this, 1.0f);
    }
    bool RenderPass() override
    {
        g_renderer->PLATFORMRenderIndexTriangleList(0, 0, 0, 0);
        return true;
    }
    void SetRenderZ(int) override {}
    int GetRenderZ() const override { return 0; }
    bool IsSolid() const override { return true; }

    SHADERMASTER* m_shader;
    VECTOR3 m_normal;
    VECTOR3 m_corners[4];
    SAFEID m_vertices;
    SAFEID m_faces;
};

// Where a world point on the ground shows in the picture.
struct PIXEL
{
    int x, y;
};
PIXEL Shown(float worldX, float worldZ)
{
    return {Round((worldX + HALF_WIDTH) / (2 * HALF_WIDTH) * WIDTH),
            Round((HALF_HEIGHT - worldZ) / (2 * HALF_HEIGHT) * HEIGHT)};
}

class LightPictureTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        g_resources = new RESOURCES();
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", 0);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(RENDERTOTEXTUREMANAGERCreator, g_RENDERTOTEXTUREManager, "RENDERTOTEXTURE", 0);
        CreateResourceManager(LIGHTMANAGERCreator, g_LIGHTManager, "LIGHT", 0);
    }
    void TearDown() override
    {
        for (LITQUAD* quad : m_quads)
            delete quad;
        for (SHADERMASTER* shader : m_shaders)
            shader->ReleaseRef();
        g_renderer->m_drawListCount = 0;
        g_renderer->m_currentShadowLight = nullptr;
        delete g_resources;
        g_resources = nullptr;
        g_LIGHTManager = nullptr;
        g_RENDERTOTEXTUREManager = nullptr;
        g_SHADERManager = nullptr;
        g_TEXTUREManager = nullptr;
        SceneFixture::TearDown();
    }

    // A lit Composite material without textures: white, ambient white, receiving shadows.
    SHADERMASTER* Shader(const char* name, bool zWrite = true)
    {
        auto* shader = static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster(name));
        shader->SetType(ST_COMPOSITE);
        shader->SetLighting(true);
        shader->SetShadowTest(true);
        shader->SetCulling(SC_NONE);
        shader->SetZWrite(zWrite);
        shader->SetDiffuseColor(RGBCOLOR(255, 255, 255));
        shader->SetDiffuseAlpha(255);
        shader->SetAmbientColor(RGBCOLOR(255, 255, 255));
        shader->AcquireRef();
        m_shaders.push_back(shader);
        return shader;
    }
    LITQUAD* Quad(SHADERMASTER* shader, float x0, float z0, float x1, float z1, float y,
                  const VECTOR3& normal = VECTOR3(0.0f, 1.0f, 0.0f))
    {
        LITQUAD* quad = new LITQUAD(shader, x0, z0, x1, z1, y, normal);
        EXPECT_TRUE(quad->Make());
        m_quads.push_back(quad);
        return quad;
    }
    LIGHTMASTER* Master(const char* name, int type, RGBCOLOR colour)
    {
        auto* master = static_cast<LIGHTMASTER*>(g_LIGHTManager->AddMaster(name));
        master->SetType(type);
        master->SetColor(colour);
        return master;
    }
    // An active copy of the master at the position, pointing along `forward`.
    LIGHTRESOURCE* Light(LIGHTMASTER* master, const VECTOR3& position, const VECTOR3& forward)
    {
        auto* light = static_cast<LIGHTRESOURCE*>(master->GetUnusedCopy());
        light->SetPos(position);
        // An up at right angles to forward, from the world's up (or +z for a vertical light).
        const VECTOR3 world = std::fabs(forward.y) > 0.99f ? VECTOR3(0.0f, 0.0f, 1.0f) : VECTOR3(0.0f, 1.0f, 0.0f);
        VECTOR3 up = world - forward * world.Dot(forward);
        up = up * (1.0f / std::sqrt(up.Dot(up)));
        light->SetAng(QUATERNION(forward, up));
        master->Step();
        light->Activate(true);
        light->Step();
        return light;
    }

    // One frame as the renderer runs it: the active lights and each quad's masks, the shadow maps, then the
    // quads seen from above through an orthographic view.
    void DrawFrame()
    {
        RENDERER* renderer = g_renderer;
        g_LIGHTManager->PrepareActiveLights();
        renderer->m_drawListCount = 0;
        for (LITQUAD* quad : m_quads)
        {
            g_LIGHTManager->SetUpLightsFor(quad);
            renderer->m_drawList[renderer->m_drawListCount++] = quad;
        }
        renderer->PLATFORMPrepareShadowmaps();

        GXSetViewport(0.0f, 0.0f, WIDTH, HEIGHT, 0.0f, 1.0f);
        GXSetScissor(0, 0, WIDTH, HEIGHT);
        const Vec eye{0.0f, EYE_HEIGHT, 0.0f}, up{0.0f, 0.0f, 1.0f}, target{0.0f, 0.0f, 0.0f};
        MATRIX4 view = MATRIX4::IDENTITY;
        C_MTXLookAt(view.m_e, &eye, &up, &target);
        renderer->PLATFORMSetTransformation(RTM_VIEW, &view);
        Mtx44 ortho;
        C_MTXOrtho(ortho, HALF_HEIGHT, -HALF_HEIGHT, -HALF_WIDTH, HALF_WIDTH, 0.1f, 20.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        g_LIGHTManager->UpdateLightsForWII();
        for (LITQUAD* quad : m_quads)
            quad->Render();
        GXDrawDone();
    }

    // GX's lit value of one channel at a vertex: the ambient plus each light's colour x N.L x attenuation,
    // clamped to 1, times a white material.
    struct LIGHTTERM
    {
        VECTOR3 m_position;
        int m_colour;
        float m_attenuation;
    };
    static int Lit(int ambient, const VECTOR3& vertex, const std::vector<LIGHTTERM>& lights,
                   const VECTOR3& normal = VECTOR3(0.0f, 1.0f, 0.0f))
    {
        float sum = ambient / 255.0f;
        for (const LIGHTTERM& light : lights)
        {
            VECTOR3 toLight = light.m_position - vertex;
            const float length = std::sqrt(toLight.Dot(toLight));
            const float cosine = std::fmax(0.0f, toLight.Dot(normal) / length);
            sum += light.m_colour / 255.0f * cosine * light.m_attenuation;
        }
        return Round(std::fmin(sum, 1.0f) * 255.0f);
    }

    void ExpectGrey(PIXEL at, int expected, const char* what)
    {
        const uint32_t got = HostGXReadColor(static_cast<uint16_t>(at.x), static_cast<uint16_t>(at.y));
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), expected, 1)
                << what << " at " << at.x << ", " << at.y << std::hex << " got " << got;
    }

    std::vector<LITQUAD*> m_quads;
    std::vector<SHADERMASTER*> m_shaders;
};

TEST_F(LightPictureTest, AmbientLightsAddTheirColourTimesTheMaterialsAmbient)
{
    SHADERMASTER* shader = Shader("lit");
    shader->SetAmbientColor(RGBCOLOR(128, 255, 255));
    Quad(shader, -2.0f, -2.0f, 2.0f, 2.0f, 0.0f);
    Light(Master("fill", LT_AMBIENT, RGBCOLOR(100, 60, 20)), VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f));
    Light(Master("fill2", LT_AMBIENT, RGBCOLOR(20, 30, 40)), VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f));
    DrawFrame();
    // Scene ambient (120, 90, 60), times the material's ambient over 255, truncated: (60, 90, 60).
    const uint32_t got = HostGXReadColor(320, 228);
    EXPECT_EQ(got, (120u * 128 / 255) << 16 | 90u << 8 | 60u) << std::hex << got;
}

TEST_F(LightPictureTest, ADirectionalLightShinesFromFarAlongItsDirectionOnFacesTurnedToIt)
{
    struct CASE
    {
        const char* m_what;
        VECTOR3 m_forward;
        VECTOR3 m_normal;
    };
    const CASE cases[] = {
        {"down at 60 degrees from the vertical", VECTOR3(0.0f, -0.5f, 0.8660254f), VECTOR3(0.0f, 1.0f, 0.0f)},
        {"towards +x on a face turned to -x", VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(-1.0f, 0.0f, 0.0f)},
        {"towards +x on a face turned to +x", VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f)},
        {"towards -x on a face turned to +x", VECTOR3(-1.0f, 0.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f)},
        {"towards +z on a face turned to -z", VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 0.0f, -1.0f)},
        {"towards +z on a face turned to +z", VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 0.0f, 1.0f)},
    };
    // Side by side, each quad in a light group of its own with its own light.
    SHADERMASTER* shader = Shader("lit");
    const VECTOR3 from(0.0f, 3.0f, -1.0f);
    constexpr int count = sizeof(cases) / sizeof(cases[0]);
    for (int i = 0; i < count; ++i)
    {
        const float x0 = -3.9f + 1.3f * i;
        Quad(shader, x0, -1.0f, x0 + 1.0f, 1.0f, 0.0f, cases[i].m_normal)->m_lightMask = 1u << i;
        std::string name = "sun" + std::to_string(i);
        LIGHTMASTER* sun = Master(name.c_str(), LT_DIRECTIONAL, RGBCOLOR(200, 200, 200));
        sun->SetLightMask(1 << i);
        Light(sun, from, cases[i].m_forward);
    }
    DrawFrame();
    for (int i = 0; i < count; ++i)
    {
        // GX places the light 5000 back along its direction.
        const VECTOR3 far = from - cases[i].m_forward * 5000.0f;
        const float x = -3.4f + 1.3f * i;
        ExpectGrey(Shown(x, 0.0f), Lit(0, VECTOR3(x, 0.0f, 0.0f), {{far, 200, 1.0f}}, cases[i].m_normal),
                   cases[i].m_what);
    }
}

TEST_F(LightPictureTest, APointLightFallsOffWithTheAngleToEachVertex)
{
    SHADERMASTER* shader = Shader("lit");
    // A small quad straight below the lamp: its four corners see the lamp at the same angle.
    Quad(shader, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    LIGHTMASTER* lamp = Master("lamp", LT_POINT, RGBCOLOR(240, 240, 240));
    lamp->SetRange(10.0f);
    const VECTOR3 at(0.0f, 1.0f, 0.0f);
    Light(lamp, at, VECTOR3(0.0f, 0.0f, 1.0f));
    Light(Master("fill", LT_AMBIENT, RGBCOLOR(30, 30, 30)), VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f));
    DrawFrame();
    // A pass without spot lights does not attenuate with distance: 30 + 240 x cos(angle to the corner).
    const int expected = Lit(30, VECTOR3(0.5f, 0.0f, 0.5f), {{at, 240, 1.0f}});
    EXPECT_LT(expected, 30 + 240) << "the corners see the lamp at a slant";
    ExpectGrey(Shown(0.0f, 0.0f), expected, "below the lamp");
    ExpectGrey(Shown(0.4f, -0.4f), expected, "near a corner");
}

TEST_F(LightPictureTest, ASpotLightAddsItsConeInASecondPass)
{
    // The second pass draws at the depth of the first: with depth writes off it is not hidden behind it.
    SHADERMASTER* shader = Shader("lit", false);
    Quad(shader, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    LIGHTMASTER* spot = Master("spot", LT_SPOT, RGBCOLOR(250, 250, 250));
    spot->SetRange(20.0f);
    spot->SetProjectionFov(90.0f);
    const VECTOR3 at(0.0f, 2.0f, 0.0f);
    Light(spot, at, VECTOR3(0.0f, -1.0f, 0.0f));
    Light(Master("fill", LT_AMBIENT, RGBCOLOR(20, 20, 20)), VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f));
    DrawFrame();

    // The spot's terms at a corner: cos^2 cut-off of 45 degrees on the angle off its axis, and the distance
    // attenuation 1 / (1 - 1.8 d / k + 4.8 d^2 / k^2) with k = Range.
    const VECTOR3 corner(0.5f, 0.0f, 0.5f);
    const VECTOR3 toCorner = corner - at;
    const float d = std::sqrt(toCorner.Dot(toCorner));
    const float cosine = -toCorner.y / d;
    GXLightObj cone = {};
    GXInitLightSpot(&cone, 45.0f, GX_SP_COS2);
    const float angular = std::fmax(0.0f, cone.m_a[0] + cone.m_a[1] * cosine + cone.m_a[2] * cosine * cosine);
    const float k = 20.0f;
    const float distance = 1.0f / (1.0f - 1.8f / k * d + 4.8f / (k * k) * d * d);
    ASSERT_GT(angular, 0.0f) << "the corners are inside the cone";
    // First pass: the ambient alone (spot lights wait for an additive pass); second: the spot added in full
    // (opaque source, weighted add).
    const int first = 20;
    const int second = Lit(0, corner, {{at, 250, angular * distance}});
    ExpectGrey(Shown(0.4f, 0.4f), std::min(255, first + second), "inside the cone");
}

TEST_F(LightPictureTest, ADirectionalLightsMapDarkensWhatLiesBehindACaster)
{
    SHADERMASTER* shader = Shader("lit");
    // A floor 4 x 4 and, one unit above it, a caster 1 x 1; the sun comes down at 45 degrees towards +x, so
    // the caster's shadow falls on the floor one unit to its right: x from 0.5 to 1.5.
    Quad(shader, -2.0f, -2.0f, 2.0f, 2.0f, 0.0f);
    Quad(shader, -0.5f, -0.5f, 0.5f, 0.5f, 1.0f);
    auto* target =
        static_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->AddMaster("sunshadow"));
    target->SetWidth(128.0f);
    target->SetHeight(128.0f);
    target->SetType(RENDERTOTEXTURETYPE_SHADOWMAP);
    LIGHTMASTER* sun = Master("sun", LT_DIRECTIONAL, RGBCOLOR(200, 200, 200));
    sun->SetCastShadows(true);
    sun->SetShadowMap(CONSTANTSTRING<char>("sunshadow"));
    // The map is fitted to the quads' box (largest extent 4): its depth reaches 2 x 4 = 8. The receivers'
    // depth ramp runs over NearClip to Range + NearClip: a little deeper, so a surface never shadows itself.
    sun->SetNearClip(0.1f);
    sun->SetRange(8.3f);
    const float s = std::sqrt(0.5f);
    const VECTOR3 forward(s, -s, 0.0f);
    const VECTOR3 from(-3.0f, 3.0f, 0.0f);
    LIGHTRESOURCE* light = Light(sun, from, forward);
    TEXTUREMASTER* map = light->GetShadowTexture();
    ASSERT_NE(map, nullptr);
    map->AcquireRef();
    ASSERT_NE(map->GetTextureBase(), nullptr) << "the depth target is built";
    DrawFrame();
    map->ReleaseRef();

    const VECTOR3 far = from - forward * 5000.0f;
    const int lit = Lit(0, VECTOR3(0.0f, 0.0f, 0.0f), {{far, 200, 1.0f}});
    // The shadow stages: the lit colour times the shadow colour's 150.
    const int shadowed = Lerp(0, 150, lit);
    ExpectGrey(Shown(1.0f, 0.0f), shadowed, "the floor behind the caster");
    ExpectGrey(Shown(1.3f, 0.3f), shadowed, "the floor behind the caster, off centre");
    ExpectGrey(Shown(0.0f, 0.0f), lit, "the caster's top");
    ExpectGrey(Shown(-1.5f, 0.0f), lit, "the floor before the caster");
    ExpectGrey(Shown(1.8f, 0.0f), lit, "the floor past the shadow");
    ExpectGrey(Shown(1.0f, 1.2f), lit, "the floor beside the shadow");
    ExpectGrey(Shown(1.0f, -1.2f), lit, "the floor on the other side of the shadow");
}
} // namespace
