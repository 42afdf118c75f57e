// The blur pass callback: what it builds, what a changed renderer setting rebuilds, the quads' opacities,
// z-sort and placement in front of the camera, the first frame's forced clear, and a failed update.
#include "RenderToTextureFixture.h"

#include <cmath>

#include "gui/gui.h"
#include "models/RenderPrimitive.h"
#include "render/RCBBlur.h"
#include "scene/Camera.h"

namespace
{
// Gives each test a pass named "blur" that has render flag 4 and the target "blur/target". A test
// attaches the callback through Blur(), changes blur settings on g_renderer, calls PrePass and
// PostPass by hand, and then looks up what the callback made by name or by handle.
class RCBBlurTest : public RenderToTextureTest
{
protected:
    void SetUp() override
    {
        RenderToTextureTest::SetUp();
        if (HasFatalFailure())
            return;
        // The callback makes its quads through this manager, so it has to exist before a test
        // calls Blur(); the last test shows the build failing without it.
        CreateResourceManager(RENDERPRIMITIVEMANAGERCreator, g_RENDERPRIMITIVEManager, "RENDERPRIMITIVE",
                              RESOURCEFLAG_ATTACHABLE);
        g_renderer->ResetRenderPasses();
        m_pass = g_renderer->CreateRenderPass("blur");
        m_pass->SetRenderFlag(4);
        m_pass->SetRenderToTextureName(CONSTANTSTRING<char>("blur/target"));
    }
    void TearDown() override
    {
        // Dropping the passes here ends the blur callback before the base class tears down. The
        // check covers a set-up that stopped before there was a renderer.
        if (g_renderer)
            g_renderer->ResetRenderPasses();
        RenderToTextureTest::TearDown();
        // Cleared last, so that no later test finds this test's manager through the global.
        g_RENDERPRIMITIVEManager = nullptr;
    }

    // The callback is made, and builds for the first time, inside SetCallback, so a test must
    // prepare whatever the first build should see before calling this. The pass keeps the
    // callback; tests only borrow the pointer.
    RCBBLUR* Blur()
    {
        m_pass->SetCallback(CONSTANTSTRING<char>("blur"));
        return dynamic_cast<RCBBLUR*>(m_pass->m_callback);
    }
    // Resolves a handle to the placed copy of a quad, the object that carries opacity, Z and
    // position. The answer is null when the handle finds nothing or something of another kind.
    static ATTACHABLERESOURCE* Quad(const SAFEID& id)
    {
        return dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(id));
    }
    // Finds the master by name, which holds the pass flags and the shader name, where Quad() finds
    // the copy made from it.
    static RENDERPRIMITIVEMASTER* Primitive(const char* name)
    {
        return dynamic_cast<RENDERPRIMITIVEMASTER*>(g_RENDERPRIMITIVEManager->FindMaster(name));
    }
    // The integer alpha an attachable keeps for its opacity.
    static int Alpha(const ATTACHABLERESOURCE* quad) { return static_cast<int>(255.0f * quad->GetOpacity()); }
    // Counts the line logged by each build, so an unchanged count after a PrePass means that
    // nothing was rebuilt.
    static int Builds() { return CountLogged("BLUR BUILD!"); }

    RENDERPASS* m_pass = nullptr;
};

TEST_F(RCBBlurTest, OnlyTheNameBlurMakesTheCallbackWhateverItsCase)
{
    m_pass->SetCallback(CONSTANTSTRING<char>("BLUR"));
    EXPECT_NE(dynamic_cast<RCBBLUR*>(m_pass->m_callback), nullptr);
    // An unknown name also takes away the callback set before it: the pointer ends null and does
    // not stay on the blur.
    m_pass->SetCallback(CONSTANTSTRING<char>("bloom"));
    EXPECT_EQ(m_pass->m_callback, nullptr);
}

TEST_F(RCBBlurTest, ItBuildsTheTargetTheShaderAndALoopingBackQuad)
{
    const uint16_t screenWidth = RENDERER::m_screenTargetWidth;
    RCBBLUR* blur = Blur();
    ASSERT_NE(blur, nullptr);
    EXPECT_TRUE(blur->IsBuilt());
    EXPECT_EQ(Builds(), 1);

    // Target, shader and quad master all go by the name "blur/target"; each is looked up in its
    // own manager, so the names do not collide.
    auto* target = dynamic_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->FindMaster("blur/target"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(blur->GetRenderTargetId(), target->GetSafeId());
    EXPECT_EQ(target->GetSizeType(), RTTSIZETYPE_FRAMEBUFFERFACTOR);
    EXPECT_EQ(target->GetDesiredWidth(), screenWidth);
    // The callback holds no reference on its target: the pass does once it draws.
    EXPECT_EQ(target->GetRefCount(), 0);

    auto* shader = dynamic_cast<SHADERMASTER*>(g_SHADERManager->FindMaster("blur/target"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(blur->GetTargetShaderId(), shader->GetSafeId());
    // The shader's only layer shows the render target of the same name, so the quad displays what
    // the pass drew.
    EXPECT_STREQ(shader->GetLayersRenderToTexture(0).S(), "blur/target");
    EXPECT_EQ(shader->GetBlend(), 0);
    EXPECT_EQ(shader->GetLayers(), 1);
    EXPECT_FALSE(shader->GetZTest());
    EXPECT_FALSE(shader->GetZWrite());

    RENDERPRIMITIVEMASTER* quad = Primitive("blur/target");
    ASSERT_NE(quad, nullptr);
    // 5 is 4 | 1: with the pass's own flag 4 the quad is drawn into the target again, which loops
    // the last image back, and with flag 1 it also appears in passes that draw flag 1.
    EXPECT_EQ(quad->GetRenderPassesFlags(), 5);
    EXPECT_STREQ(quad->GetRenderShader().S(), "blur/target");
    ATTACHABLERESOURCE* copy = Quad(blur->GetTargetQuadId());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_FALSE(blur->GetBlackQuadId().Valid());
    EXPECT_EQ(Primitive("blur/black"), nullptr);

    // The renderer's defaults are those it was built with: no rebuild.
    EXPECT_TRUE(blur->PrePass());
    EXPECT_EQ(Builds(), 1);
    // The opacity of 0.8 gives 255 * 0.8 = 204.
    EXPECT_EQ(Alpha(copy), 204);
    // One below the GUI's base: objects are drawn from the lowest Z up, so the blur comes before
    // what sits at that base.
    EXPECT_EQ(copy->GetZSort(), GUI::BASE_ZSORT - 1);
}

TEST_F(RCBBlurTest, FadeFrameAddsTheBlackQuadAndLoopingBackDropsIt)
{
    RCBBLUR* blur = Blur();
    // The callback picks the new mode up in its next PrePass, so the builds are counted after it:
    // the one made by Blur() and this one make 2.
    g_renderer->SetBlurMode(RENDERBLURPASSMODE_FADEFRAME);
    ASSERT_TRUE(blur->PrePass());
    EXPECT_EQ(Builds(), 2);
    ATTACHABLERESOURCE* black = Quad(blur->GetBlackQuadId());
    ASSERT_NE(black, nullptr);
    // 1 - 0.8 and its product with 255 in single precision come to just below 51.
    EXPECT_EQ(Alpha(black), 50);
    // 255 is the highest Z a pass draws by default, so the black quad comes after everything of a
    // lower Z in its pass.
    EXPECT_EQ(black->GetZSort(), 255);
    // Fade mode splits the flags that loop back joins in 5: the black quad is drawn only for flag
    // 4, into the blur's own target, and the target quad only for flag 1, so the image is not fed
    // back.
    EXPECT_EQ(Primitive("blur/black")->GetRenderPassesFlags(), 4);
    EXPECT_EQ(Primitive("blur/target")->GetRenderPassesFlags(), 1);
    ASSERT_NE(g_SHADERManager->FindMaster("blur/black"), nullptr);
    EXPECT_STREQ(static_cast<SHADERMASTER*>(g_SHADERManager->FindMaster("blur/black"))->GetLayersDiffuseName(0).S(),
                 "RGB:32 32 0 0 0");
    // The target quad's opacity is left alone in this mode.
    EXPECT_FLOAT_EQ(Quad(blur->GetTargetQuadId())->GetOpacity(), 1.0f);
    ASSERT_TRUE(blur->PrePass());
    EXPECT_EQ(Builds(), 2);

    g_renderer->SetBlurMode(RENDERBLURPASSMODE_LOOPBACK);
    ASSERT_TRUE(blur->PrePass());
    EXPECT_EQ(Builds(), 3);
    // Going back drops the placed copy and its handle, but the master "blur/black" stays with its
    // manager, so finding the master does not mean that the quad is in use.
    EXPECT_FALSE(blur->GetBlackQuadId().Valid());
    EXPECT_NE(Primitive("blur/black"), nullptr);
    EXPECT_EQ(Primitive("blur/target")->GetRenderPassesFlags(), 5);
}

TEST_F(RCBBlurTest, ATextureSizeRebuildsButABlendOnlySetsTheShader)
{
    RCBBLUR* blur = Blur();
    g_renderer->SetBlurTextureSize(VECTOR2(1.0f, 0.5f));
    ASSERT_TRUE(blur->PrePass());
    EXPECT_EQ(Builds(), 2);
    auto* target = static_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->FindMaster("blur/target"));
    // The height is kept as the factor 0.5 of the framebuffer, not as a number of pixels.
    EXPECT_FLOAT_EQ(target->GetHeight(), 0.5f);

    // A blend needs no new resources: PrePass sets it on the shader already there, and the build
    // count stays at 2.
    g_renderer->SetBlurBlend(SB_ADD);
    ASSERT_TRUE(blur->PrePass());
    EXPECT_EQ(Builds(), 2);
    EXPECT_EQ(static_cast<SHADERMASTER*>(g_SHADERManager->FindMaster("blur/target"))->GetBlend(), SB_ADD);
}

TEST_F(RCBBlurTest, AZeroZSortKeepsTheLastOne)
{
    RCBBLUR* blur = Blur();
    struct STEP
    {
        int m_setting;
        int m_zSort;
    };
    // The order of the steps matters. The first 0 leaves the starting value, 42 replaces it, and
    // the second 0 must leave 42 and not bring the starting value back.
    for (const STEP& step : {STEP{0, GUI::BASE_ZSORT - 1}, STEP{42, 42}, STEP{0, 42}})
    {
        g_renderer->SetBlurZSort(step.m_setting);
        ASSERT_TRUE(blur->PrePass());
        EXPECT_EQ(Quad(blur->GetTargetQuadId())->GetZSort(), step.m_zSort) << step.m_setting;
    }
}

TEST_F(RCBBlurTest, TheZSortStartsBelowTheGuisBase)
{
    class FLATGUI : public GUI
    {
    public:
        int GetBaseZSort() override { return 0; }
    };
    // The GUI has to be in place before Blur(), because the Z is read below without a PrePass in
    // between: base 0 gives 0 - 1 = -1.
    g_gui = new FLATGUI();
    RCBBLUR* blur = Blur();
    EXPECT_EQ(blur->GetZSort(), -1);
    // The empty name removes the callback while the GUI still exists; only then is the GUI
    // deleted.
    m_pass->SetCallback(CONSTANTSTRING<char>(""));
    delete g_gui;
    g_gui = nullptr;
}

TEST_F(RCBBlurTest, TheQuadFillsTheCameraPlaneAtDistanceOneAndFollowsTheSettings)
{
    CAMERA* camera = RENDERER::GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    // Away from the origin, so a quad placed without the camera's position would fail the checks.
    camera->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    RCBBLUR* blur = Blur();
    ASSERT_TRUE(blur->PrePass());
    ATTACHABLERESOURCE* quad = Quad(blur->GetTargetQuadId());
    const VECTOR3 forward = camera->GetForward();
    // A 60-degree view across a 4:3 screen: the plane at distance 1 is 1.5 tan 30 high and 4/3 of that wide.
    const float height = 1.5f * std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(quad->GetPos().x, 1.0f + forward.x, 1e-5f);
    EXPECT_NEAR(quad->GetPos().y, 2.0f + forward.y, 1e-5f);
    EXPECT_NEAR(quad->GetPos().z, 3.0f + forward.z, 1e-5f);
    // Dividing by 0.75 turns the height into the width of a 4:3 screen: 0.8660 / 0.75 = 1.1547,
    // which is 2 tan 30.
    EXPECT_NEAR(quad->GetScale().x, height / 0.75f, 1e-5f);
    EXPECT_NEAR(quad->GetScale().y, height, 1e-5f);
    EXPECT_NEAR(quad->GetScale().z, height, 1e-5f);
    // The quad's forward axis is the camera's down, its up the camera's forward: its plane faces the camera.
    const VECTOR3 down = camera->GetUp() * -1.0f;
    EXPECT_NEAR(quad->GetAng().GetForward().Dot(down), 1.0f, 1e-4f);
    EXPECT_NEAR(quad->GetAng().GetUp().Dot(forward), 1.0f, 1e-4f);

    // Scaled and shifted a quarter of the screen to the right.
    g_renderer->SetBlurScale(VECTOR2(0.5f, 2.0f));
    g_renderer->SetBlurOffset(VECTOR2(0.25f, 0.0f));
    ASSERT_TRUE(blur->PrePass());
    EXPECT_NEAR(quad->GetScale().x, 0.5f * height / 0.75f, 1e-5f);
    EXPECT_NEAR(quad->GetScale().y, 2.0f * height, 1e-5f);
    // Subtracting the point at the screen's centre leaves only the offset. It is measured in
    // widths of the whole screen, not of the scaled quad: 0.25 * 1.1547 = 0.2887, although the
    // quad is now half as wide.
    const VECTOR3 shift = quad->GetPos() - camera->GetWorldPoint(VECTOR2(0.5f, 0.5f), 1.0f);
    const VECTOR3 right = camera->GetAng().GetRight();
    EXPECT_NEAR(shift.Dot(right), 0.5f * (4.0f / 3.0f) * (height / 2.0f), 1e-5f);

    // Turned a quarter about the camera's down: the quad's up leaves the camera's forward.
    g_renderer->SetBlurRotation(90.0f);
    ASSERT_TRUE(blur->PrePass());
    EXPECT_NEAR(quad->GetAng().GetForward().Dot(down), 1.0f, 1e-4f);
    EXPECT_NEAR(quad->GetAng().GetUp().Dot(forward), 0.0f, 1e-4f);
}

TEST_F(RCBBlurTest, TheFirstFrameClearsTheTargetThenThePassesOwnSettingHolds)
{
    // The pass's own setting is false, so a true seen later can only be the forced clear. It lasts
    // until the first PostPass gives the false back.
    m_pass->SetEraseOnStart(false);
    RCBBLUR* blur = Blur();
    EXPECT_TRUE(blur->PrePass());
    EXPECT_TRUE(m_pass->GetEraseOnStart());
    EXPECT_TRUE(blur->PostPass());
    EXPECT_FALSE(m_pass->GetEraseOnStart());
    EXPECT_TRUE(blur->PrePass());
    EXPECT_FALSE(m_pass->GetEraseOnStart());
}

TEST_F(RCBBlurTest, AQuadLostUnderItStopsTheBlurForGood)
{
    m_pass->SetEraseOnStart(false);
    RCBBLUR* blur = Blur();
    // Releases the copy without telling the callback, which still holds its handle and finds
    // nothing behind it at the next PrePass.
    Quad(blur->GetTargetQuadId())->Release();
    EXPECT_FALSE(blur->PrePass());
    EXPECT_TRUE(LoggedPart("no render primitive on blur pass update!"));
    EXPECT_FALSE(blur->IsBuilt());
    // Its PostPass never ran: the forced clear stays.
    EXPECT_TRUE(m_pass->GetEraseOnStart());
    // A change of mode rebuilds a working blur; here the count stays at 1, so the failed callback
    // does not recover that way.
    g_renderer->SetBlurMode(RENDERBLURPASSMODE_FADEFRAME);
    EXPECT_FALSE(blur->PrePass());
    EXPECT_EQ(Builds(), 1);
}

TEST_F(RCBBlurTest, WithoutAPrimitiveKindTheBuildFailsAndThePassIsSkipped)
{
    m_pass->SetEraseOnStart(false);
    // The manager is set aside only while the callback is made, then put back so that the rest of
    // the test and the tear-down find it.
    RESOURCEMANAGER* primitives = g_RENDERPRIMITIVEManager;
    g_RENDERPRIMITIVEManager = nullptr;
    RCBBLUR* blur = Blur();
    g_RENDERPRIMITIVEManager = static_cast<RENDERPRIMITIVEMANAGER*>(primitives);
    EXPECT_TRUE(LoggedPart("error creating primitive master for blur pass!"));
    EXPECT_FALSE(blur->IsBuilt());
    // The failed build leaves the target it had already made in its manager, as the lookup below
    // shows, but the callback gives out no handle to it.
    EXPECT_FALSE(blur->GetRenderTargetId().Valid());
    // A skipped pass neither draws nor runs its PostPass.
    g_renderer->RunRenderPass(m_pass);
    auto* target = static_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->FindMaster("blur/target"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetRefCount(), 0);
    EXPECT_TRUE(m_pass->GetEraseOnStart());
}
} // namespace
