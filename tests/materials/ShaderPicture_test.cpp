// Pictures: a Composite and a MultiLayer shader drawn on a quad through the software GX, each pixel checked
// against the value the test computes from the vertex colour, the texels and the TEV stage formulas.
#include "ShaderFixture.h"

#include <vector>

#include "gx/GXHost.h"
#include "materials/ImageLoader.h"
#include "materials/ShaderWII.h"

namespace
{
// A renderer that draws: textures through their texture objects, identity UV matrices, unlit vertex colours,
// and one quad of 64 x 64 pixels at the top-left corner, coloured with m_vertexColor.
class QUADRENDERER : public SHADERRENDERER
{
public:
    int GetPassRenderFlag() override { return 1; }
    float GetPassDiffuseOpacity() override { return 1.0f; }
    bool RenderingShadowMaps() override { return false; }
    bool FormatHasNormal() override { return false; }
    bool FormatHasDiffuseColor() override { return true; }
    void CountMaterialSetUp() override {}
    void PLATFORMSetFiltering(int, int) override {}
    void PLATFORMSetAlphaTest(int) override {}
    void PLATFORMSetCulling(int) override { GXSetCullMode(GX_CULL_NONE); }
    void PLATFORMSetZTest(bool) override { GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE); }
    void PLATFORMSetZWrite(bool) override {}
    void EnableLights(bool) override {}
    void PLATFORMSetAlphaBlending(int) override
    {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    }
    bool PLATFORMSetTexture(unsigned int map, TEXTUREMASTER* texture) override
    {
        if (!texture->GetTextureBase())
            return false;
        GXLoadTexObj(&texture->GetTexObj(), static_cast<GXTexMapID>(map));
        return true;
    }
    void ApplyTextureTransformations(MATRIX4&, unsigned int, GXTexMtxType, GXTexGenSrc source,
                                     GXTexCoordID coordinate) override
    {
        GXSetTexCoordGen2(coordinate, GX_TG_MTX2x4, source, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    }
    void ApplyTextureTransformationsAsUnit(GXTexMtxType, GXTexGenSrc source, GXTexCoordID coordinate) override
    {
        GXSetTexCoordGen2(coordinate, GX_TG_MTX2x4, source, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    }
    void ApplyTransformationMatrix() override {}
    void GetViewMatrix(Mtx out) override { PSMTXIdentity(out); }
    void GetWorldMatrix(Mtx out) override { PSMTXIdentity(out); }
    bool GetActiveDirectionalShadow(SHADERSHADOWLIGHT&) override { return false; }
    const GXTexObj* GetRampTexObj() override { return nullptr; }
    int SetUpLights(RENDEROBJECT*, int, int, bool, bool) override { return 0; }
    int GetAffectingLights(RENDEROBJECT*) override { return 0; }
    void DisableLights(bool) override
    {
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    }
    bool IsFogEnabled() override { return false; }
    void EnableFog(bool) override {}
    void OverrideFogColor(const GXColor*) override {}
    void SetCurrentMaterialColor(GXColor) override {}
    void SetCurrentAmbientColor(GXColor) override {}
    void RenderPass(RENDEROBJECT*) override
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float xs[4] = {0, 64, 64, 0}, ys[4] = {0, 0, 64, 64};
        for (int i = 0; i < 4; ++i)
        {
            GXPosition3f32(xs[i], ys[i], -0.5f);
            GXColor1u32(m_vertexColor);
            GXTexCoord2f32(xs[i] / 64.0f, ys[i] / 64.0f);
        }
        GXEnd();
    }
    bool HasWiiShadowBuffer(RENDEROBJECT*) override { return false; }

    uint32_t m_vertexColor = 0xFFFFFFFF;
};

// The TEV's a-to-b by c of one 8-bit channel, with c scaled to 0..256.
int Lerp(int a, int b, int c)
{
    return (a * (256 - (c + (c >> 7))) + b * (c + (c >> 7))) >> 8;
}

int Clamp(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

class ShaderPictureTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        if (HasFatalFailure())
            return;
        m_fifo.assign(0x10000, 0);
        GXInit(m_fifo.data(), static_cast<uint32_t>(m_fifo.size()));
        Mtx44 ortho;
        C_MTXOrtho(ortho, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        Mtx identity;
        PSMTXIdentity(identity);
        GXLoadPosMtxImm(identity, GX_PNMTX0);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
        g_shaderRenderer = &m_renderer;
    }

    void TearDown() override
    {
        g_shaderRenderer = nullptr;
        for (IMAGELOADER* image : m_images)
            delete image;
        ShaderTest::TearDown();
    }

    // A 4 x 4 texture: the left two columns `left`, the right two `right` (0xRRGGBB, opaque).
    TEXTUREMASTER* NewTexture(const char* name, uint32_t left, uint32_t right)
    {
        IMAGELOADER* image = new IMAGELOADER();
        m_images.push_back(image);
        EXPECT_TRUE(image->Allocate(4, 4, IMAGELOADER::FORMAT_A8R8G8B8));
        uint8_t* pixel = image->GetPixels();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x, pixel += 4)
            {
                uint32_t rgb = x < 2 ? left : right;
                pixel[0] = 255;
                pixel[1] = static_cast<uint8_t>(rgb >> 16);
                pixel[2] = static_cast<uint8_t>(rgb >> 8);
                pixel[3] = static_cast<uint8_t>(rgb);
            }
        return g_TEXTUREManager->GetCodeCreatedTexture(name, image);
    }

    void DrawQuad(SHADERMASTER* shader)
    {
        shader->AcquireRef();
        EXPECT_TRUE(shader->Render(nullptr, 1.0f));
        GXDrawDone();
        shader->ReleaseRef();
    }

    static int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

    // Checks a pixel well inside the left and the right half of the quad.
    void ExpectHalves(const uint32_t expected[2], const char* what)
    {
        const int xs[2] = {12, 52};
        for (int half = 0; half < 2; ++half)
        {
            uint32_t got = HostGXReadColor(static_cast<uint16_t>(xs[half]), 32);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(Channel(got, shift), Channel(expected[half], shift), 1)
                    << what << " half " << half << " channel " << shift << std::hex << " got " << got
                    << " expected " << expected[half];
        }
    }

    QUADRENDERER m_renderer;
    std::vector<uint8_t> m_fifo;
    std::vector<IMAGELOADER*> m_images;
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
    shader->SetFiltering(SF_NONE);
    m_renderer.m_vertexColor = 0xC0804020u;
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
    m_renderer.m_vertexColor = 0x8080FFFFu;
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
} // namespace
