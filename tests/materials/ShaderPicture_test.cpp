// Pictures: Composite and MultiLayer shaders drawn through the renderer on a quad of one of its vertex
// buffers, each pixel checked against the value the test computes from the vertex colour, the texels and the
// TEV stage formulas.
#include "ShaderFixture.h"

#include <vector>

#include "gx/GXHost.h"
#include "render/RenderVertexBuffer.h"

namespace
{
// The TEV's a-to-b by c of one 8-bit channel, with c scaled to 0..256.
int Lerp(int a, int b, int c)
{
    return (a * (256 - (c + (c >> 7))) + b * (c + (c >> 7))) >> 8;
}

int Clamp(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// A quad of 64 x 64 pixels at the top-left corner of the frame, in a vertex and a face buffer of the
// renderer, its texture coordinates running 0 to 1 across it.
class ShaderPictureTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        ShaderDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        // The frame is black with far depth since the device was made. Screen pixels as the view; the world
        // mirrors x, which the position matrix mirrors back.
        Mtx44 ortho;
        C_MTXOrtho(ortho, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
        MATRIX4 mirror = MATRIX4::IDENTITY;
        mirror.m_e[0][0] = -1.0f;
        g_renderer->PLATFORMSetTransformation(RTM_WORLD, &mirror);

        RenderVertexBuffer* vertices = g_renderer->CreateVertexBuffer(RVFNonLighted3D, m_vertices);
        ASSERT_NE(vertices, nullptr);
        ASSERT_TRUE(vertices->SetAttributeDateFromVformat());
        ASSERT_TRUE(vertices->SetSize(4, true));
        m_corners = static_cast<RVNonLighted3D*>(vertices->Lock(0, 4, false));
        ASSERT_NE(m_corners, nullptr);
        const float xs[4] = {0, 64, 64, 0}, ys[4] = {0, 0, 64, 64};
        for (int i = 0; i < 4; ++i)
        {
            m_corners[i].m_position = VECTOR3(xs[i], ys[i], -0.5f);
            m_corners[i].u = xs[i] / 64.0f;
            m_corners[i].v = ys[i] / 64.0f;
        }
        vertices->Unlock();

        RenderFaceBuffer* faces = g_renderer->CreateFaceBuffer(m_faces);
        ASSERT_NE(faces, nullptr);
        faces->m_format = RVFNonLighted3D;
        ASSERT_TRUE(faces->SetSize(2, true));
        ASSERT_NE(faces->Lock(0, 2, false), nullptr);
        const RenderFace quad[2] = {{{0, 1, 2}}, {{0, 2, 3}}};
        ASSERT_TRUE(faces->GenerateWIIData(quad));
        faces->Unlock();
        m_quad.m_draw = [] { g_renderer->PLATFORMRenderIndexTriangleList(0, 0, 0, 0); };
    }

    void SetVertexColor(RVColor color)
    {
        for (int i = 0; i < 4; ++i)
            m_corners[i].m_diffuse = color;
    }

    // Binds the quad's buffers and draws the shader on it, as a render mesh does.
    void DrawQuad(SHADERMASTER* shader)
    {
        ASSERT_TRUE(g_renderer->SetVertexBuffer(m_vertices, 0));
        ASSERT_TRUE(g_renderer->SetFaceBuffer(m_faces, 0));
        shader->AcquireRef();
        EXPECT_TRUE(shader->Render(&m_quad, 1.0f));
        GXDrawDone();
        shader->ReleaseRef();
        EXPECT_EQ(m_quad.m_passes, 1);
    }

    static int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

    // Checks the pixels at the columns `xs` (row 32) against `expected`.
    void ExpectPixels(const int xs[2], const uint32_t expected[2], const char* what)
    {
        for (int i = 0; i < 2; ++i)
        {
            uint32_t got = HostGXReadColor(static_cast<uint16_t>(xs[i]), 32);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(Channel(got, shift), Channel(expected[i], shift), 1)
                    << what << " x " << xs[i] << " channel " << shift << std::hex << " got " << got
                    << " expected " << expected[i];
        }
    }

    // Checks a pixel well inside the left and the right half of the quad.
    void ExpectHalves(const uint32_t expected[2], const char* what)
    {
        const int xs[2] = {12, 52};
        ExpectPixels(xs, expected, what);
    }

    SAFEID m_vertices;
    SAFEID m_faces;
    RVNonLighted3D* m_corners = nullptr;
    QUADOBJECT m_quad;
};

TEST_F(ShaderPictureTest, ACompositeShaderMultipliesThenAddsItsLayers)
{
    const uint32_t t0[2] = {0x80FF40, 0x2060A0};
    const uint32_t t1[2] = {0x101010, 0x000080};
    NewTexture("base", t0[0], t0[1]);
    NewTexture("glow", t1[0], t1[1]);
    SHADERMASTER* shader = NewShader("composite");
    shader->SetLayers(2);
    shader->SetLayersDiffuseName(0, "base");
    shader->SetLayersDiffuseName(1, "glow");
    shader->SetLayersBlend(1, SLB_ADD);
    shader->SetBlend(SB_REPLACE);
    SetVertexColor(RVColor{0xC0, 0x80, 0x40, 0x20});
    DrawQuad(shader);
    // Stage 0: raster x texture 0; stage 1: previous + texture 1.
    const int vertex[3] = {0xC0, 0x80, 0x40};
    uint32_t expected[2];
    for (int half = 0; half < 2; ++half)
    {
        expected[half] = 0;
        for (int c = 0; c < 3; ++c)
        {
            int shift = 16 - 8 * c;
            int value = Clamp(Lerp(0, vertex[c], Channel(t0[half], shift)) + Channel(t1[half], shift));
            expected[half] |= static_cast<uint32_t>(value) << shift;
        }
    }
    ExpectHalves(expected, "composite");
}

TEST_F(ShaderPictureTest, AMultiLayerShaderMultipliesItsDiffuseAndAddsTheEmissiveColour)
{
    const uint32_t diffuse[2] = {0xFF8000, 0x4080C0};
    NewTexture("albedo", diffuse[0], diffuse[1]);
    SHADERMASTER* shader = NewShader("multi");
    shader->SetType(ST_MULTILAYER);
    shader->SetMultilayerDiffuse("albedo");
    shader->SetEmissiveColor(RGBCOLOR(0x20, 0x00, 0x10));
    shader->SetBlend(SB_REPLACE);
    SetVertexColor(RVColor{0x80, 0x80, 0xFF, 0xFF});
    DrawQuad(shader);
    const int vertex[3] = {0x80, 0x80, 0xFF};
    const int emissive[3] = {0x20, 0x00, 0x10};
    uint32_t expected[2];
    for (int half = 0; half < 2; ++half)
    {
        expected[half] = 0;
        for (int c = 0; c < 3; ++c)
        {
            int shift = 16 - 8 * c;
            int value = Clamp(Lerp(0, vertex[c], Channel(diffuse[half], shift)) + emissive[c]);
            expected[half] |= static_cast<uint32_t>(value) << shift;
        }
    }
    ExpectHalves(expected, "multilayer");
}
TEST_F(ShaderPictureTest, AUvShiftMovesTheTextureAcrossTheQuad)
{
    // Black left half, white right half; the layer's UV shift of a quarter adds 0.25 to u.
    NewTexture("halves", 0x000000, 0xFFFFFF);
    SHADERMASTER* shader = NewShader("shifted");
    shader->SetLayersDiffuseName(0, "halves");
    shader->SetShifterBase(0, VECTOR2(0.25f, 0.0f));
    shader->SetBlend(SB_REPLACE);
    SetVertexColor(RVColor{0xFF, 0xFF, 0xFF, 0xFF});
    DrawQuad(shader);
    // Column 4: u 0.07 + 0.25 = 0.32, texel 1.28 (between the black texels 0 and 1). Column 32: u 0.51 + 0.25
    // = 0.76, texel 3.03 (between the white texels 2 and 3); unshifted it would mix black and white.
    const int xs[2] = {4, 32};
    const uint32_t expected[2] = {0x000000, 0xFFFFFF};
    ExpectPixels(xs, expected, "shifted");
}
} // namespace
