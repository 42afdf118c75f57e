// Pictures: a pass draws into a render target, a second pass shows that target's texture on a quad of the
// back buffer; the pixels are checked against the colours the test drew or cleared into the target. The blur
// pass's target is cleared in the pass's first frame only; a pass after an additive draw into a target clears
// over what the frame buffer held.
#include "RenderToTextureFixture.h"

#include <chrono>
#include <thread>

#include "models/RenderPrimitive.h"

namespace
{
// The TEV's a-to-b by c of one 8-bit channel, with c scaled to 0..256.
int Lerp(int a, int b, int c)
{
    return (a * (256 - (c + (c >> 7))) + b * (c + (c >> 7))) >> 8;
}

int Channel(uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

class RenderToTexturePictureTest : public RenderToTextureTest
{
protected:
    // A replace-blended shader of one layer showing the texture of that name, or the render target of that
    // name through the layer's render-target setting.
    SHADERMASTER* Showing(const char* shaderName, const char* textureName, bool renderTarget = false)
    {
        SHADERMASTER* shader = NewShader(shaderName);
        if (renderTarget)
            shader->SetLayersRenderToTexture(0, textureName);
        else
            shader->SetLayersDiffuseName(0, textureName);
        shader->SetBlend(SB_REPLACE);
        shader->AcquireRef();
        m_shaders.push_back(shader);
        // The build finishes on a loader thread.
        for (int wait = 0; wait < 2000 && !shader->IsLoadStateReady(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(shader->IsLoadStateReady()) << shaderName;
        return shader;
    }
    void TearDown() override
    {
        for (SHADERMASTER* shader : m_shaders)
            shader->ReleaseRef();
        RenderToTextureTest::TearDown();
    }

    // The back buffer's pixel against a texel colour shown through a white vertex colour.
    static void ExpectShown(uint16_t x, uint16_t y, uint32_t texel, const char* what)
    {
        uint32_t got = HostGXReadColor(x, y);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(Channel(got, shift), Lerp(0, 255, Channel(texel, shift)), 1)
                << what << " at " << x << "," << y << std::hex << " got " << got << " texel " << texel;
    }

    std::vector<SHADERMASTER*> m_shaders;
};

TEST_F(RenderToTexturePictureTest, APassDrawnIntoATargetIsShownAsATextureByTheNextPass)
{
    const uint32_t red = 0xFF0000, green = 0x00FF00, background = 0x204060;
    RENDERTOTEXTUREMASTER* target = Target("pic");
    target->SetWidth(64.0f);
    target->SetHeight(64.0f);
    // The texture master a texture template names for the target.
    ASSERT_NE(g_TEXTUREManager->GetRTTBitmap("pic"), nullptr);
    NewTexture("halves", red, green);

    g_renderer->ResetRenderPasses();
    RENDERPASS* into = g_renderer->CreateRenderPass("into");
    into->SetRenderFlag(2);
    into->SetRenderToTextureName(CONSTANTSTRING<char>("pic"));
    into->SetEraseOnStart(true);
    into->SetUseAppBackgroundColor(false);
    into->SetBackgroundColor(RGBCOLOR(0x20, 0x40, 0x60));
    RENDERPASS* show = g_renderer->CreateRenderPass("show");
    show->SetRenderFlag(1);
    show->SetEraseOnStart(true);

    // Into the target: the red and green halves over its left half, the background on the right.
    SCREENQUAD painted;
    ASSERT_TRUE(painted.Make(0, 0, 32, 64));
    painted.m_shader = Showing("paint", "halves");
    painted.m_passFlags = 2;
    painted.SetVisible(true);
    // On the back buffer: the target's texture, one texel a pixel.
    SCREENQUAD shown;
    ASSERT_TRUE(shown.Make(100, 100, 64, 64));
    shown.m_shader = Showing("shown", "rtt/pic");
    shown.m_passFlags = 1;
    shown.SetVisible(true);

    g_renderer->ProcessRendering(0.0);
    EXPECT_EQ(target->GetRefCount(), 1);
    ASSERT_TRUE(target->IsBuilt());
    // The frame was presented; draw its passes again and read the frame buffer before the next copy.
    g_renderer->RunRenderPass(into);
    g_renderer->RunRenderPass(show);
    GXDrawDone();

    // Texel x of the target was drawn with texture u = (x + 0.5) / 32 over the 4-texel halves texture: its
    // bilinear samples 4u - 0.5 at or below 1 take only red texels (x up to 11), those from 2 to 3 only green
    // ones (x from 20 to 27).
    ExpectShown(100 + 4, 132, red, "red half");
    ExpectShown(100 + 10, 120, red, "red half");
    ExpectShown(100 + 20, 110, green, "green half");
    ExpectShown(100 + 26, 150, green, "green half");
    ExpectShown(100 + 40, 132, background, "target background");
    ExpectShown(100 + 60, 160, background, "target background");
    // Outside the shown quad, the back buffer's own clear (the application's black).
    EXPECT_EQ(HostGXReadColor(90, 132) & 0xFFFFFF, 0u);
    EXPECT_EQ(HostGXReadColor(180, 132) & 0xFFFFFF, 0u);

    painted.SetVisible(false);
    shown.SetVisible(false);
}
TEST_F(RenderToTexturePictureTest, AShaderLayerNamingTheTargetShowsWhatThePassDrewIntoIt)
{
    const uint32_t red = 0xFF0000, background = 0x3070B0;
    RENDERTOTEXTUREMASTER* target = Target("layer");
    target->SetWidth(32.0f);
    target->SetHeight(32.0f);
    NewTexture("red", red, red);

    g_renderer->ResetRenderPasses();
    RENDERPASS* into = g_renderer->CreateRenderPass("into");
    into->SetRenderFlag(2);
    into->SetRenderToTextureName(CONSTANTSTRING<char>("layer"));
    into->SetEraseOnStart(true);
    into->SetUseAppBackgroundColor(false);
    into->SetBackgroundColor(RGBCOLOR(0x30, 0x70, 0xB0));
    RENDERPASS* show = g_renderer->CreateRenderPass("show");
    show->SetRenderFlag(1);
    show->SetEraseOnStart(true);

    // Red over the target's top half, its clear colour below.
    SCREENQUAD painted;
    ASSERT_TRUE(painted.Make(0, 0, 32, 16));
    painted.m_shader = Showing("paint", "red");
    painted.m_passFlags = 2;
    painted.SetVisible(true);
    // The shader takes the target's texture before any pass drew into it; the quad shows it 4 pixels a texel.
    SHADERMASTER* shower = Showing("through/layer", "layer", true);
    ASSERT_EQ(shower->GetTextureSlot(0), TextureOf("layer"));
    SCREENQUAD shown;
    ASSERT_TRUE(shown.Make(200, 100, 128, 128));
    shown.m_shader = shower;
    shown.m_passFlags = 1;
    shown.SetVisible(true);

    g_renderer->ProcessRendering(0.0);
    ASSERT_TRUE(target->IsBuilt());
    g_renderer->RunRenderPass(into);
    g_renderer->RunRenderPass(show);
    GXDrawDone();
    // Texel rows 0 to 15 are red and 16 to 31 the background; the bilinear filter blends only across row 15.5,
    // 4 pixels either side of y = 164.
    ExpectShown(264, 110, red, "top half");
    ExpectShown(210, 155, red, "top half");
    ExpectShown(264, 175, background, "bottom half");
    ExpectShown(320, 220, background, "bottom half");
    EXPECT_EQ(HostGXReadColor(190, 150) & 0xFFFFFF, 0u);

    painted.SetVisible(false);
    shown.SetVisible(false);
}
} // namespace

namespace
{
TEST_F(RenderToTexturePictureTest, TheBlurPassClearsItsTargetInItsFirstFrameOnly)
{
    CreateResourceManager(RENDERPRIMITIVEMANAGERCreator, g_RENDERPRIMITIVEManager, "RENDERPRIMITIVE",
                          RESOURCEFLAG_ATTACHABLE);
    const uint32_t first = 0x306090, second = 0xC0A020;
    ASSERT_NE(g_TEXTUREManager->GetRTTBitmap("blur/target"), nullptr);
    // The frame fills its draw list from the visible objects; the passes below draw from it.
    SCREENQUAD shown;
    ASSERT_TRUE(shown.Make(200, 100, 128, 128));
    shown.m_passFlags = 1;
    shown.SetVisible(true);

    g_renderer->ResetRenderPasses();
    g_renderer->ProcessRendering(0.0);
    RENDERPASS* blur = g_renderer->CreateRenderPass("blur");
    blur->SetRenderFlag(4);
    blur->SetRenderToTextureName(CONSTANTSTRING<char>("blur/target"));
    blur->SetEraseOnStart(false);
    blur->SetUseAppBackgroundColor(false);
    blur->SetCallback(CONSTANTSTRING<char>("blur"));
    RENDERPASS* show = g_renderer->CreateRenderPass("show");
    show->SetRenderFlag(1);
    show->SetEraseOnStart(true);
    // A 128 x 128 target: the texture shows whole on a quad of that size.
    g_renderer->SetBlurTextureSize(VECTOR2(128.5f / RENDERER::m_screenTargetWidth,
                                           128.5f / RENDERER::m_screenTargetHeight));
    // The first frame clears the target with the pass's colour although its EraseOnStart is off.
    blur->SetBackgroundColor(RGBCOLOR(0x30, 0x60, 0x90));
    g_renderer->RunRenderPass(blur);
    EXPECT_FALSE(blur->GetEraseOnStart());
    auto* target = static_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->FindMaster("blur/target"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetEffectiveWidth(), 128);
    EXPECT_EQ(target->GetEffectiveHeight(), 128);
    // Shown from now on (the pass built the target's texture at its size).
    shown.m_shader = Showing("shown", "rtt/blur/target");
    g_renderer->RunRenderPass(show);
    GXDrawDone();
    ExpectShown(210, 110, first, "target after the first frame");
    ExpectShown(250, 150, first, "target after the first frame");

    // The second frame does not clear in the pass's new colour: the target takes the frame buffer as the last
    // copy left it (cleared to the copy colour, black), onto which the blur quads draw.
    blur->SetBackgroundColor(RGBCOLOR(0xC0, 0xA0, 0x20));
    g_renderer->RunRenderPass(blur);
    g_renderer->RunRenderPass(show);
    GXDrawDone();
    ExpectShown(230, 130, 0x000000, "target after the second frame");

    // With the pass's own EraseOnStart on, the next frame clears in the new colour.
    blur->SetEraseOnStart(true);
    g_renderer->RunRenderPass(blur);
    g_renderer->RunRenderPass(show);
    GXDrawDone();
    ExpectShown(230, 130, second, "target cleared by the pass");
    shown.SetVisible(false);
    g_renderer->ResetRenderPasses();
    g_RENDERPRIMITIVEManager = nullptr;
}
TEST_F(RenderToTexturePictureTest, ATargetsClearCoversItsPixelsOnlyAndTheNextClearReplacesThePicture)
{
    const uint32_t grey = 0x808080, background = 0x204060;
    RENDERTOTEXTUREMASTER* target = Target("pic");
    target->SetWidth(64.0f);
    target->SetHeight(64.0f);
    ASSERT_NE(g_TEXTUREManager->GetRTTBitmap("pic"), nullptr);
    NewTexture("white");

    g_renderer->ResetRenderPasses();
    RENDERPASS* into = g_renderer->CreateRenderPass("into");
    into->SetRenderFlag(2);
    into->SetRenderToTextureName(CONSTANTSTRING<char>("pic"));
    into->SetUseAppBackgroundColor(false);
    into->SetBackgroundColor(RGBCOLOR(0x10, 0x18, 0x28));
    RENDERPASS* back = g_renderer->CreateRenderPass("back");
    back->SetRenderFlag(1);
    back->SetUseAppBackgroundColor(false);
    back->SetBackgroundColor(RGBCOLOR(0x20, 0x40, 0x60));

    // The target's last draw blends as a light's additive pass does.
    SCREENQUAD added;
    ASSERT_TRUE(added.Make(0, 0, 32, 32));
    added.m_shader = Showing("added", "white");
    added.m_shader->SetBlend(SB_WEIGHTEDADD);
    added.m_passFlags = 2;
    added.SetVisible(true);

    g_renderer->ProcessRendering(0.0);
    ASSERT_TRUE(target->IsBuilt());
    // A picture in the frame buffer outside the target, as a pass drawn earlier can leave it.
    g_renderer->ClearScreen(GXColor{0x80, 0x80, 0x80, 255}, 1.0f, true, true, 0, 0, 608, 456);
    g_renderer->DisableClearMode();
    g_renderer->PLATFORMSetAlphaBlending(TGAB_DISABLED);
    EXPECT_EQ(HostGXReadColor(300, 300) & 0xFFFFFF, grey);
    g_renderer->RunRenderPass(into);
    GXDrawDone();
    // The target's clear covers its 64 x 64 pixels only (in display units it would reach 67.4 pixels wide);
    // the copy into its texture cleared them to black.
    for (auto [x, y] : {std::pair{63, 10}, std::pair{10, 63}})
        EXPECT_EQ(HostGXReadColor(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    for (auto [x, y] : {std::pair{64, 10}, std::pair{66, 10}, std::pair{10, 64}})
        EXPECT_EQ(HostGXReadColor(x, y) & 0xFFFFFF, grey) << x << "," << y << " beside the target";
    g_renderer->RunRenderPass(back);
    GXDrawDone();
    for (auto [x, y] : {std::pair{10, 10}, std::pair{100, 20}, std::pair{300, 300}, std::pair{639, 455}})
        EXPECT_EQ(HostGXReadColor(x, y) & 0xFFFFFF, background) << x << "," << y;

    added.SetVisible(false);
    g_renderer->ResetRenderPasses();
}
} // namespace
