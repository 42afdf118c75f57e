// Pictures of the blur pass: a white square drawn only by the blur pass reaches the screen through the target
// quad, and once the square is gone its picture fades by the blur intensity each frame (looping back); fading
// the frame, the black quad darkens the target by one minus the intensity.
#include "ModelsFixture.h"

#include "models/RenderPrimitive.h"
#include "render/RCBBlur.h"
#include "render/RenderMesh.h"
#include "render/RenderToTexturer.h"
#include "vi/VI.h"

namespace
{
class BlurPictureTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        g_SHADERManager->CreateDefaultShader();
        CreateResourceManager(RENDERTOTEXTUREMANAGERCreator, g_RENDERTOTEXTUREManager, "RENDERTOTEXTURE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_ADDIFNOTFOUND);
        CreateResourceManager(RENDERPRIMITIVEMANAGERCreator, g_RENDERPRIMITIVEManager, "RENDERPRIMITIVE",
                              RESOURCEFLAG_ATTACHABLE);
        // The square: white, two units in front of the camera, half a unit wide, drawn by passes with bit 2.
        SHADERMASTER* white = NewTexturedShader("white", 2, 2, [](int, int) { return 0xFFFFFFu; });
        white->SetCulling(SC_NONE);
        white->SetLighting(false);
        auto* master = static_cast<RENDERPRIMITIVEMASTER*>(g_RENDERPRIMITIVEManager->AddMaster("square"));
        master->SetRenderShader("white");
        master->SetRenderPassesFlags(4);
        m_square = static_cast<RENDERPRIMITIVERESOURCE*>(master->GetUnusedCopy());
        ASSERT_NE(m_square, nullptr);
        m_square->SetPos(VECTOR3(0.0f, 0.0f, 2.0f));
        m_square->SetScale(VECTOR3(0.5f, 0.5f, 0.5f));
        // The patch's plane turned to face the camera, as the blur quads are.
        m_square->SetAng(QUATERNION(VECTOR3(0.0f, -1.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f)));
        m_square->Activate(true);
        m_square->Step();

        g_renderer->ResetRenderPasses();
        RENDERPASS* blur = g_renderer->CreateRenderPass("blur");
        blur->SetRenderFlag(4);
        blur->SetRenderToTextureName(CONSTANTSTRING<char>("blur/target"));
        blur->SetEraseOnStart(false);
        blur->SetUseAppBackgroundColor(false);
        blur->SetBackgroundColor(RGBCOLOR(0, 0, 0));
        RENDERPASS* main = g_renderer->CreateRenderPass("main");
        main->SetRenderFlag(1);
        main->SetUseAppBackgroundColor(false);
        main->SetBackgroundColor(RGBCOLOR(0, 0, 0));
        main->SetCallback(CONSTANTSTRING<char>("snapshot"));
        m_blur = blur;
    }
    void TearDown() override
    {
        if (g_renderer)
            g_renderer->ResetRenderPasses();
        if (m_square)
            m_square->Release();
        if (g_RENDERPRIMITIVEManager)
            for (RESOURCEMASTER* m = g_RENDERPRIMITIVEManager->GetFirstMaster(); m; m = m->GetNextMaster())
                m->RemoveCopies(true);
        ModelsTest::TearDown();
        g_RENDERPRIMITIVEManager = nullptr;
        g_RENDERTOTEXTUREManager = nullptr;
    }

    // One frame, drawn once the frames before it have left the frame queue: the pixels of a pass are read
    // before the frame is presented, with nothing of an earlier frame still to run.
    void Frame()
    {
        for (int wait = 0; wait < 100 && g_renderer->GetFrameQueueLength() > 0; ++wait)
            VIWaitForRetrace();
        DrawFrame();
    }

    // Takes the blur callback with the renderer's current settings.
    void StartBlur() { m_blur->SetCallback(CONSTANTSTRING<char>("blur")); }

    // The grey level of the screen's centre and of a point well away from the square.
    void ExpectFrame(double centre, const char* what)
    {
        Frame();
        const uint32_t middle = Pixel(320, 228);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<double>((middle >> shift) & 0xFF), centre, 2.0)
                << what << std::hex << " got " << middle;
        EXPECT_EQ(Pixel(40, 40) & 0xFFFFFF, 0u) << what;
        EXPECT_EQ(Pixel(600, 420) & 0xFFFFFF, 0u) << what;
    }

    static int TextureWidth() { auto* t = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->FindMaster("rtt/blur/target")); return t ? t->GetWidth() : -1; }
    RENDERPRIMITIVERESOURCE* m_square = nullptr;
    RENDERPASS* m_blur = nullptr;
};

// Alpha of an opacity as an attachable keeps it, 0 to 1.
double Alpha(float opacity)
{
    return static_cast<int>(255.0f * opacity) / 255.0;
}

TEST_F(BlurPictureTest, LoopingBackTheSquareFadesByTheIntensityEachFrame)
{
    g_renderer->SetBlurIntensity(0.5f);
    StartBlur();
    const double a = Alpha(0.5f);
    // Frame 1: the draw list was filled while the new quads still sat in render Z 0, registered after the
    // square and so drawn before it: the target holds the square whole, and the screen shows the target
    // through the quad at a.
    double target = 255.0;
    ExpectFrame(target * a, "with the square");
    // From then on the quad draws last in the blur pass and the square is gone: each frame the target keeps
    // a of itself.
    m_square->Activate(false);
    for (const char* frame : {"one frame later", "two frames later"})
    {
        target *= a;
        ExpectFrame(target * a, frame);
    }
}

TEST_F(BlurPictureTest, FadingTheFrameDarkensTheTargetByOneMinusTheIntensity)
{
    // The black quad's texture, a plain colour texture as the disc's texture templates define it.
    auto* black = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster("RGB:32 32 0 0 0"));
    ASSERT_NE(black, nullptr);
    black->SetTextureType(BITMAPTYPE_COLOR);
    black->SetColor(RGBCOLOR(0, 0, 0));
    ASSERT_EQ(g_TEXTUREManager->GetBitmap("RGB:32 32 0 0 0", nullptr), black);
    g_renderer->SetBlurMode(RENDERBLURPASSMODE_FADEFRAME);
    g_renderer->SetBlurIntensity(0.75f);
    StartBlur();
    // The callback was made in the default mode: its first frame rebuilds for this one and adds the black
    // quad.
    Frame();
    auto* blur = dynamic_cast<RCBBLUR*>(m_blur->m_callback);
    ASSERT_NE(blur, nullptr);
    ASSERT_TRUE(blur->GetBlackQuadId().Valid());
    // From then on the black quad sits at the back of the frame (z-sort 255) and darkens the square in the
    // target by 1 - intensity; the target quad shows the target on the screen whole (its opacity stays 1).
    ExpectFrame(255.0 * (1.0 - Alpha(1.0f - 0.75f)), "second frame");
    ExpectFrame(255.0 * (1.0 - Alpha(1.0f - 0.75f)), "third frame");
}
} // namespace
