// The renderer's script face: user and render options, the rendering script's reset of the passes, the
// attributes, suspension, and the screen geometry with its conversions.
#include "RendererFixture.h"
#include "scene/Camera.h"
#include "scripting/ScriptCalls.h"

#include <memory>

namespace
{
// The renderer's command called from Lua.
SRESULT Call(const char* command, std::initializer_list<SRESULT> values)
{
    // Going through LuaCommand tests the command's name and the reading of its arguments along
    // with the method behind it.
    return SCRIPTCALLS::LuaCommand(g_renderer, command, values);
}

SRESULT Text(const char* text)
{
    SRESULT value;
    value.SetValue(text);
    return value;
}

SRESULT Int(int number)
{
    SRESULT value;
    value.SetData(SRESULT::INT, value.m_int, number);
    return value;
}

class RendererScriptTest : public RendererFixture
{
protected:
    // The geometry of a display size and aspect setting, as the video mode sets it.
    static void Display(uint16_t width, uint16_t height, bool wide)
    {
        // The three display values come first, as UpdateScreenTargetSize works out the target
        // size, the aspect factor and the margins from them.
        RENDERER::m_screenDisplayWidth = width;
        RENDERER::m_screenDisplayHeight = height;
        RENDERER::m_displayIsWidescreen = wide;
        RENDERER::UpdateScreenTargetSize(false);
    }
    void SetUp() override
    {
        // The base SetUp comes first because it creates the renderer that the commands are called
        // on. TearDown goes the other way round and drops the script calls before the renderer.
        RendererFixture::SetUp();
        m_scripts = std::make_unique<SCRIPTCALLS>();
    }
    void TearDown() override
    {
        m_scripts.reset();
        // The display geometry is static and outlives the renderer, so it is put back here. A wide
        // display would otherwise carry over into the next test.
        Display(608, 456, false);
        // One test writes the margins directly, so they are cleared by hand as well.
        RENDERER::m_screenDisplayMarginX = 0.0f;
        RENDERER::m_screenDisplayMarginY = 0.0f;
        RendererFixture::TearDown();
    }

    std::unique_ptr<SCRIPTCALLS> m_scripts;
};
} // namespace

TEST_F(RendererScriptTest, UserOptionsByWordIgnoringCase)
{
    struct CASE
    {
        const char* m_word;
        int m_value;
    };
    // Case is ignored but the whole word has to match, so "Bloomy" does not find bloom. An unknown
    // word gives 0, the same as an option that is switched off, and only the log tells them apart.
    const CASE cases[] = {{"bloom", 1}, {"SHADOWS", 1}, {"Spotlights", 1}, {"Bloomy", 0}, {"", 0}};
    for (const CASE& c : cases)
        EXPECT_EQ(Call("GetUsrOption", {Text(c.m_word)}).GetInt(-1), c.m_value) << c.m_word;
    EXPECT_TRUE(Logged("Option not found"));

    // The command returns the value now stored. Numbers are kept as given, so the 7 below is not
    // reduced to 1.
    EXPECT_EQ(Call("SetUsrOption", {Text("Shadows"), Int(0)}).GetInt(-1), 0);
    EXPECT_EQ(g_renderer->GetUsrOption("shadows"), 0);
    EXPECT_EQ(Call("SetUsrOption", {Text("Distortion"), Int(7)}).GetInt(-1), 7);
    EXPECT_EQ(g_renderer->m_userOptions[RUO_DISTORTION], 7);
    EXPECT_EQ(Call("SetUsrOption", {Text("nothing"), Int(5)}).GetInt(-1), 0)
        << "unknown: changes nothing";
    EXPECT_EQ(Call("GetUsrOption", {Int(3)}).GetInt(-1), 0)
        << "a word that is not a string is empty";
}

TEST_F(RendererScriptTest, RenderOptionsByWord)
{
    g_renderer->m_renderOptions[RO_FOG] = 4;
    EXPECT_EQ(Call("GetOption", {Text("fog")}).GetInt(-1), 4);
    EXPECT_EQ(Call("GetOption", {Text("Lightmap")}).GetInt(-1), 0);
    // Shadows is a user option but not a render option. The two sets are separate, and a word
    // known to one can be missing from the other.
    EXPECT_EQ(Call("GetOption", {Text("SHADOWS")}).GetInt(-1), 0);
    EXPECT_TRUE(Logged("Option SHADOWS not found"));
}

TEST_F(RendererScriptTest, SettingTheRenderingScriptResetsThePassesEachTime)
{
    // The pass is there only to be removed: a count of 0 afterwards shows that setting the script
    // cleared the list.
    g_renderer->CreateRenderPass("left over");
    g_renderer->SetRenderingScript(CONSTANTSTRING<char>("renderer/none"));
    EXPECT_EQ(g_renderer->GetRenderPassCount(), 0);
    EXPECT_STREQ(g_renderer->GetRenderingScript().S(), "renderer/none");
    g_renderer->CreateRenderPass("again");
    // Setting the name that is already current is not skipped. Passes added by hand since the last
    // run are lost.
    g_renderer->SetRenderingScript(CONSTANTSTRING<char>("renderer/none"));
    EXPECT_EQ(g_renderer->GetRenderPassCount(), 0) << "the same name runs again";
    g_renderer->CreateRenderPass("once more");
    // This command takes no name and runs the current script again, with the same reset.
    EXPECT_TRUE(Call("RunRenderingScript", {}).GetBool(false));
    EXPECT_EQ(g_renderer->GetRenderPassCount(), 0);
}

TEST_F(RendererScriptTest, AttributesStartAtTheirDefaultsAndCloneFromAnotherRenderer)
{
    EXPECT_EQ(g_renderer->GetBloomThreshold(), 0.5f);
    EXPECT_EQ(g_renderer->GetBloomBrightness().g, 255);
    EXPECT_EQ(g_renderer->GetBlurMode(), 1) << "LOOPBACK";
    EXPECT_EQ(g_renderer->GetBlurIntensity(), 0.8f);
    EXPECT_EQ(g_renderer->GetBlurScale().x, 1.0f);
    EXPECT_EQ(g_renderer->GetFocusBlurPasses(), 1);

    // A renderer's constructor resets the cameras all renderers share: keep the ones the fixture's renderer made.
    CAMERA* const mainCamera = RENDERER::m_mainCamera;
    CAMERA* const guiCamera = RENDERER::m_guiCamera;
    CAMERA* const currentCamera = RENDERER::m_currentCamera;
    CAMERA* const cameraQueue = RENDERER::m_cameraQueue;
    // This second renderer serves only as a source of attributes and is never initialised. Its
    // constructor has overwritten the shared camera pointers, so they are restored before anything
    // else uses them.
    RENDERER source;
    RENDERER::m_mainCamera = mainCamera;
    RENDERER::m_guiCamera = guiCamera;
    RENDERER::m_currentCamera = currentCamera;
    RENDERER::m_cameraQueue = cameraQueue;
    // The values differ from the defaults checked above, so finding them in g_renderer proves they
    // were copied. The copy runs from the argument to the renderer the method is called on.
    source.SetBloomThreshold(0.25f);
    source.SetBlurBlend(3);
    source.SetGpuAux5(VECTOR4(1, 2, 3, 4));
    source.SetBlurOffset(VECTOR2(0.5f, 0.75f));
    ASSERT_TRUE(g_renderer->DoCloneAttributes(&source));
    EXPECT_EQ(g_renderer->GetBloomThreshold(), 0.25f);
    EXPECT_EQ(g_renderer->GetBlurBlend(), 3);
    EXPECT_EQ(g_renderer->GetGpuAux5().w, 4.0f);
    EXPECT_EQ(g_renderer->GetBlurOffset().y, 0.75f);
}

TEST_F(RendererScriptTest, SuspendStopsTheFramesAndResumeHasNoLowerBound)
{
    unsigned int frames = g_renderer->GetFrameCount();
    EXPECT_TRUE(Call("Suspend", {}).GetBool(false));
    g_renderer->Render();
    EXPECT_EQ(g_renderer->GetFrameCount(), frames);
    EXPECT_TRUE(Call("Resume", {}).GetBool(false));
    g_renderer->Render();
    EXPECT_EQ(g_renderer->GetFrameCount(), frames + 1);
    // Suspend and Resume move a counter. This extra Resume takes it below 0 and the Suspend after
    // it only brings it back to 0, so the frame is drawn. Calls have to be paired, as a stray
    // Resume cancels a later Suspend.
    g_renderer->Resume();
    g_renderer->Suspend();
    g_renderer->Render();
    EXPECT_EQ(g_renderer->GetFrameCount(), frames + 2) << "a suspend after an extra resume only returns to 0";
}

TEST_F(RendererScriptTest, FixedRateRendersOncePerKernelStepAndSkipsAtMostNineLateFrames)
{
    m_kernel->m_fixedRate = 60;
    // The application time (since the process started) is far behind this step's time: not late.
    m_kernel->m_steps = 1000000;
    unsigned int frames = g_renderer->GetFrameCount();
    g_renderer->Render();
    // The kernel step has not changed since the previous call, so this one draws nothing.
    g_renderer->Render();
    EXPECT_EQ(g_renderer->GetFrameCount(), frames + 1) << "once per kernel step";
    m_kernel->m_steps = 0; // (0 + 1) / 60 s has passed: every frame is late
    frames = g_renderer->GetFrameCount();
    int drawnAt = -1;
    for (int i = 1; i <= 10; ++i)
    {
        // The step has to change, or the call would be dropped as a repeat before lateness
        // matters. Counting down keeps each frame late: step -1 is due at (-1 + 1) / 60 = 0 s.
        m_kernel->m_steps = -i; // a new step each time, still late
        g_renderer->Render();
        // The test on drawnAt keeps the first frame that was drawn, even if a later one is drawn
        // too.
        if (g_renderer->GetFrameCount() != frames && drawnAt < 0)
            drawnAt = i;
    }
    // The tenth frame is drawn although it is late, so a machine that never catches up still shows
    // a picture.
    EXPECT_EQ(drawnAt, 10) << "late frames 1 to 9 are skipped";
    m_kernel->m_fixedRate = 0;
}

TEST_F(RendererScriptTest, ScreenGeometryOfA4By3And16By9Display)
{
    struct CASE
    {
        bool m_wide;
        float m_factor;
        bool m_isWide;
        float m_gui0, m_gui05, m_gui1;
    };
    // The factor is height over width of the picture shape, 3/4 or 9/16, and not of the 640 x 456
    // pixels. The GUI stays 4:3, so on a wide display it covers 0.5625 / 0.75 = 0.75 of the width
    // with 0.125 free on each side. GUI x 0 and 1 therefore land on 0.125 and 0.875.
    const CASE cases[] = {
        {false, 0.75f, false, 0.0f, 0.5f, 1.0f},
        {true, 0.5625f, true, 0.125f, 0.5f, 0.875f},
    };
    for (const CASE& c : cases)
    {
        Display(640, 456, c.m_wide);
        EXPECT_FLOAT_EQ(RENDERER::m_screenAspectRatioFactor, c.m_factor);
        // The fallback given to GetBool is the opposite of the expected value, so a command that
        // returns nothing fails the test.
        EXPECT_EQ(Call("IsWideScreen", {}).GetBool(!c.m_isWide), c.m_isWide);
        const float gui[3] = {0.0f, 0.5f, 1.0f};
        const float target[3] = {c.m_gui0, c.m_gui05, c.m_gui1};
        for (int i = 0; i < 3; ++i)
        {
            // The conversions overwrite the coordinates they are given, so fresh ones are made for
            // each point.
            float x = gui[i], y = 0.3f;
            RENDERER::GuiToScreenTargetPos(&x, &y);
            EXPECT_FLOAT_EQ(x, target[i]);
            EXPECT_FLOAT_EQ(y, 0.3f) << "y is unchanged";
            RENDERER::ScreenTargetToGuiPos(&x, &y);
            EXPECT_NEAR(x, gui[i], 1e-6f) << "and back";
        }
        EXPECT_EQ(RENDERER::m_screenTargetWidth, 640);
        EXPECT_EQ(RENDERER::m_screenDisplayMarginX, 0.0f) << "the target is the whole display";
    }
}

TEST_F(RendererScriptTest, DisplayConversionsUseTheMarginsOnlyWhenThereAreSome)
{
    Display(832, 456, true);
    // A target narrower than the display: 3/4 of its width, centred.
    RENDERER::m_screenTargetDisplayWidthRatio = 0.75f;
    // The ratio and margin are set after Display, whose UpdateScreenTargetSize would replace them
    // with those of a full-width target. Both must agree: 0.125 + 0.75 + 0.125 = 1.
    RENDERER::m_screenDisplayMarginX = 0.125f;
    float x = 0.5f, y = 0.25f;
    RENDERER::ScreenTargetToScreenDisplayPos(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.5f * 0.75f + 0.125f);
    EXPECT_FLOAT_EQ(y, 0.25f) << "no vertical margin";
    x = 0.125f;
    RENDERER::ScreenDisplayToScreenTargetPos(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    // Display to GUI composes both steps: display 0.5 is target 0.5 is GUI 0.5 * 4/3 - 1/6.
    x = 0.5f;
    RENDERER::ScreenDisplayToGuiPos(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    // This is display x 0.21875. Taking off the margin and dividing by 0.75 gives target 0.125,
    // and the GUI step then gives (0.125 - 0.125) / 0.75 = 0.
    x = 0.125f + 0.75f * 0.125f; // target 0.125, the GUI's left edge
    RENDERER::ScreenDisplayToGuiPos(&x, &y);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    RENDERER::GuiToScreenDisplayPos(&x, &y);
    EXPECT_NEAR(x, 0.125f + 0.75f * 0.125f, 1e-6f);
}

TEST_F(RendererScriptTest, TheMainCamerasAreQueuedAndSteppedAndLeaveTheQueueWhenDeleted)
{
    ASSERT_NE(RENDERER::m_mainCamera, nullptr);
    ASSERT_NE(RENDERER::m_guiCamera, nullptr);
    EXPECT_STREQ(RENDERER::m_guiCamera->GetName().S(), "guicam");
    // The queue is a linked list through m_queueNext in the order the cameras joined: first the
    // main camera, then the GUI camera.
    EXPECT_EQ(RENDERER::m_cameraQueue, RENDERER::m_mainCamera);
    EXPECT_EQ(RENDERER::m_mainCamera->m_queueNext, RENDERER::m_guiCamera);
    EXPECT_EQ(RENDERER::GetCurrentCamera(), RENDERER::m_mainCamera);
    CAMERA* extra = new CAMERA();
    extra->Init();
    // A new camera joins at the end of the queue once it is initialised.
    EXPECT_EQ(RENDERER::m_guiCamera->m_queueNext, extra);
    delete extra;
    // Deleting a camera unlinks it, so the queue never points at freed memory.
    EXPECT_EQ(RENDERER::m_guiCamera->m_queueNext, nullptr);
    g_renderer->DestroyMainCameras();
    EXPECT_EQ(RENDERER::m_cameraQueue, nullptr);
    // The current camera was the main one, so its pointer is cleared together with the queue.
    EXPECT_EQ(RENDERER::GetCurrentCamera(), nullptr);
    g_renderer->CreateMainCameras(); // for Destroy
}
