// Render-to-texture masters: sizes and their attributes, the texture master they reference while used, the
// failed build that holds nothing, and the passes that draw into them.
#include "RenderToTextureFixture.h"

namespace
{
// Checks render-to-texture masters through three entry points: their setters and attribute table,
// direct AcquireRef and ReleaseRef calls, and render passes run on the software GX. A target is
// fetched by name with Target, which adds a missing one, while TextureOf only looks up the texture
// master that a build should have left behind. The size attributes state a wish, and a build turns
// them into an allocated size when a reference is taken, so most tests set sizes first and acquire
// afterwards. The screen target size is static renderer state, which the fixture saves and puts
// back around each test.
class RenderToTexturerTest : public RenderToTextureTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the sizes saved are the ones in force once the renderer
        // is ready for the test.
        RenderToTextureTest::SetUp();
        m_savedWidth = RENDERER::m_screenTargetWidth;
        m_savedHeight = RENDERER::m_screenTargetHeight;
    }
    void TearDown() override
    {
        // The statics outlive the test: without this, the 800 x 600 of the factor test would carry
        // over into later tests of the same run that scale by the screen target.
        RENDERER::m_screenTargetWidth = m_savedWidth;
        RENDERER::m_screenTargetHeight = m_savedHeight;
        RenderToTextureTest::TearDown();
    }
    static void SetByText(RENDERTOTEXTUREMASTER* target, const char* attribute, const char* text)
    {
        ATTINFO* row = target->LocateAttributePtr(attribute, target->GetCmdType());
        // A fatal assertion leaves only this helper, not the calling test. It keeps a missing row
        // from reaching SetAttribute, and the test then goes on with the value unchanged.
        ASSERT_NE(row, nullptr) << attribute;
        target->SetAttribute(row, 0, text, 0);
    }

    uint16_t m_savedWidth = 0;
    uint16_t m_savedHeight = 0;
};

TEST_F(RenderToTexturerTest, ANewMasterIsA128SquareColourTargetInPixels)
{
    // Asked for by a name no master has: the manager adds one.
    EXPECT_EQ(g_RENDERTOTEXTUREManager->FindMaster("fresh"), nullptr);
    RENDERTOTEXTUREMASTER* target = Target("fresh");
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->GetFullName(), "RETT:fresh");
    EXPECT_EQ(target->GetDesiredWidth(), 128);
    EXPECT_EQ(target->GetDesiredHeight(), 128);
    EXPECT_EQ(target->GetEffectiveWidth(), 128);
    EXPECT_EQ(target->GetEffectiveHeight(), 128);
    EXPECT_EQ(target->GetType(), RENDERTOTEXTURETYPE_COLOR);
    EXPECT_EQ(target->GetSizeType(), RTTSIZETYPE_PIXELS);
    EXPECT_EQ(target->GetAntialising(), RTTANTIALISING_DEFAULT);
    EXPECT_FALSE(target->IsBuilt());
    // The handle stays invalid until a build succeeds; creating the master alone makes no texture
    // master for it.
    EXPECT_FALSE(target->GetTextureMasterId().Valid());
    EXPECT_EQ(target->GetObjectVersion(), 1);
}

TEST_F(RenderToTexturerTest, TheSixAttributesReadTheirWords)
{
    RENDERTOTEXTUREMASTER* target = Target("words");
    const char* names[] = {"Width", "Height", "Type", "SizeType", "BaseColor", "Antialising"};
    const ATTINFO* table = RENDERTOTEXTUREMASTER::_ATT_RENDERTOTEXTUREMASTER;
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(table[i].m_name, names[i]);
    // The end marker straight after the sixth row shows that the table holds these six attributes
    // and no more, so a new attribute has to be added here too.
    EXPECT_EQ(table[6].m_type, ATTTYPE_END);

    SetByText(target, "Type", "lea8r8g8b8");
    SetByText(target, "SizeType", "FrameBufferFactor");
    SetByText(target, "Antialising", "None");
    SetByText(target, "Width", "0.5");
    EXPECT_EQ(target->GetType(), RENDERTOTEXTURETYPE_LEA8R8G8B8);
    EXPECT_EQ(target->GetSizeType(), RTTSIZETYPE_FRAMEBUFFERFACTOR);
    EXPECT_EQ(target->GetAntialising(), RTTANTIALISING_NONE);
    // GetWidth gives the attribute as it was written, here the fraction; the size in pixels comes
    // from GetDesiredWidth.
    EXPECT_FLOAT_EQ(target->GetWidth(), 0.5f);
    // A word the table does not hold leaves the value.
    SetByText(target, "Type", "Sepia");
    EXPECT_EQ(target->GetType(), RENDERTOTEXTURETYPE_LEA8R8G8B8);
}

TEST_F(RenderToTexturerTest, FactorsOfTheScreenTargetAreTruncated)
{
    // Fixed sizes make the expected numbers independent of the video mode's own screen target.
    RENDERER::m_screenTargetWidth = 800;
    RENDERER::m_screenTargetHeight = 600;
    RENDERTOTEXTUREMASTER* target = Target("factor");
    target->SetSizeType(RTTSIZETYPE_FRAMEBUFFERFACTOR);
    struct CASE
    {
        float m_factor;
        int m_width;
        int m_height;
    };
    // A share bigger than the frame buffer (640 x 456 in this video mode) is made the frame buffer's size: a
    // target bigger could not be made at all (a factor of 1 on a wide display's 832 units across).
    for (const CASE& c : {CASE{0.5f, 400, 300}, CASE{0.3333f, 266, 199}, CASE{1.0f, 640, 456}})
    {
        target->SetWidth(c.m_factor);
        target->SetHeight(c.m_factor);
        EXPECT_EQ(target->GetDesiredWidth(), c.m_width) << c.m_factor;
        EXPECT_EQ(target->GetDesiredHeight(), c.m_height) << c.m_factor;
    }
    target->SetSizeType(RTTSIZETYPE_PIXELS);
    target->SetWidth(64.9f);
    EXPECT_EQ(target->GetDesiredWidth(), 64);
}

TEST_F(RenderToTexturerTest, InvalidSizesAreLoggedAndKept)
{
    RENDERTOTEXTUREMASTER* target = Target("sizes");
    // Width refuses zero as well as negatives, whereas height refuses negatives only and stores a
    // zero, as the last lines of this test show.
    target->SetWidth(0.0f);
    EXPECT_TRUE(LoggedPart("Error invalid width"));
    target->SetWidth(-3.0f);
    // Still the default 128, so neither the zero nor the negative width was stored.
    EXPECT_FLOAT_EQ(target->GetWidth(), 128.0f);
    target->SetHeight(-1.0f);
    EXPECT_TRUE(LoggedPart("Error invalid height"));
    EXPECT_FLOAT_EQ(target->GetHeight(), 128.0f);
    target->SetHeight(0.0f);
    EXPECT_FLOAT_EQ(target->GetHeight(), 0.0f);
}

TEST_F(RenderToTexturerTest, AnAcquireBuildsTheTextureMasterAndTheAllocatedSizeWins)
{
    RENDERTOTEXTUREMASTER* target = Target("scene");
    target->SetWidth(96.0f);
    target->SetHeight(40.0f);
    target->AcquireRef();
    ASSERT_TRUE(target->IsBuilt());
    TEXTUREMASTER* texture = TextureOf("scene");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureType(), BITMAPTYPE_RENDERTOTEXTURE);
    EXPECT_STREQ(texture->GetRTTMaster().S(), "scene");
    EXPECT_EQ(target->GetTextureMasterId(), texture->GetSafeId());
    EXPECT_EQ(target->GetTextureMaster(), texture);
    EXPECT_EQ(texture->GetTexWidth(), 96u);
    EXPECT_EQ(texture->GetTexHeight(), 40u);
    // Later attribute changes apply at the next build only.
    target->SetWidth(16.0f);
    // The effective size now reports what was allocated, while the desired size follows the
    // attribute at once.
    EXPECT_EQ(target->GetEffectiveWidth(), 96);
    EXPECT_EQ(target->GetEffectiveHeight(), 40);
    EXPECT_EQ(target->GetDesiredWidth(), 16);
    // The next acquire rebuilds at the new size.
    target->AcquireRef();
    EXPECT_EQ(target->GetEffectiveWidth(), 16);
    EXPECT_EQ(texture->GetTexWidth(), 16u);
    target->ReleaseRef();
    target->ReleaseRef();
}

TEST_F(RenderToTexturerTest, TheLastReleaseGivesTheTextureMasterBack)
{
    RENDERTOTEXTUREMASTER* target = Target("shared");
    target->AcquireRef();
    target->AcquireRef();
    TEXTUREMASTER* texture = TextureOf("shared");
    ASSERT_NE(texture, nullptr);
    target->ReleaseRef();
    // One of the two references is left, and that is enough to keep the texture's pixels
    // allocated.
    EXPECT_TRUE(target->IsBuilt());
    EXPECT_NE(texture->GetTextureBase(), nullptr);
    target->ReleaseRef();
    EXPECT_FALSE(target->IsBuilt());
    EXPECT_EQ(texture->GetTextureBase(), nullptr);
    EXPECT_EQ(texture->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    // The handle and the size last allocated stay.
    EXPECT_EQ(target->GetTextureMasterId(), texture->GetSafeId());
    EXPECT_EQ(target->GetEffectiveWidth(), 128);
    EXPECT_TRUE(target->GetTextureMasterId().Valid());
}

TEST_F(RenderToTexturerTest, AFailedBuildHoldsNothingAndDoesNotCountAsBuilt)
{
    RENDERTOTEXTUREMASTER* target = Target("huge");
    // Sizes given in pixels are not cut down to the frame buffer as factors are, so 4000 reaches
    // the build and fails there.
    target->SetWidth(4000.0f);
    target->AcquireRef();
    EXPECT_TRUE(LoggedPart("You can't create RTTs bigger than the size of the back buffer"));
    EXPECT_TRUE(LoggedPart("Error Creating render to texture: huge"));
    EXPECT_FALSE(target->IsBuilt());
    TEXTUREMASTER* texture = TextureOf("huge");
    ASSERT_NE(texture, nullptr);
    // The texture master's reference was given back: nothing is left held by a target without texture.
    EXPECT_EQ(texture->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    // With no successful build yet, the effective size falls back to the desired one; after the
    // failed rebuild below it stays at the 32 last allocated.
    EXPECT_EQ(target->GetEffectiveWidth(), 4000);
    EXPECT_FALSE(target->GetTextureMasterId().Valid());

    // A target that built once keeps its handle and size through a failed rebuild.
    target->SetWidth(32.0f);
    target->AcquireRef();
    ASSERT_TRUE(target->IsBuilt());
    target->SetWidth(4000.0f);
    target->AcquireRef();
    EXPECT_FALSE(target->IsBuilt());
    EXPECT_EQ(target->GetEffectiveWidth(), 32);
    EXPECT_EQ(target->GetTextureMasterId(), texture->GetSafeId());
    EXPECT_EQ(texture->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    // Three releases for three acquires: a failed build still counts its reference, so callers
    // must release it as usual. A release too many would log the message checked below.
    target->ReleaseRef();
    target->ReleaseRef();
    target->ReleaseRef();
    EXPECT_FALSE(LoggedPart("is not referenced"));
}

TEST_F(RenderToTexturerTest, CloningCopiesTheSixAttributesFromATargetOnly)
{
    RENDERTOTEXTUREMASTER* source = Target("source");
    // The values set here differ from a new master's 128 x 128 colour target in pixels with
    // default antialising, so the checks on the copy cannot pass on defaults.
    source->SetWidth(0.25f);
    source->SetHeight(0.0f);
    source->SetType(RENDERTOTEXTURETYPE_SHADOWMAP);
    source->SetSizeType(RTTSIZETYPE_FRAMEBUFFERFACTOR);
    source->SetBaseColor(RGBCOLOR(10, 20, 30));
    source->SetAntialising(RTTANTIALISING_NONE);
    RENDERTOTEXTUREMASTER* copy = Target("copy");
    ASSERT_TRUE(copy->DoCloneAttributes(source));
    EXPECT_FLOAT_EQ(copy->GetWidth(), 0.25f);
    EXPECT_FLOAT_EQ(copy->GetHeight(), 0.0f);
    EXPECT_EQ(copy->GetType(), RENDERTOTEXTURETYPE_SHADOWMAP);
    EXPECT_EQ(copy->GetSizeType(), RTTSIZETYPE_FRAMEBUFFERFACTOR);
    EXPECT_EQ(copy->GetBaseColor().g, 20);
    EXPECT_EQ(copy->GetAntialising(), RTTANTIALISING_NONE);
    // A master of another kind has none of these attributes to give, and the clone reports false.
    TEXTUREMASTER* other = static_cast<TEXTUREMASTER*>(g_TEXTUREManager->AddMaster("other"));
    EXPECT_FALSE(copy->DoCloneAttributes(other));
}

TEST_F(RenderToTexturerTest, ADumpLogsTheReferences)
{
    RENDERTOTEXTUREMASTER* target = Target("dumped");
    target->AcquireRef();
    target->OnDump();
    EXPECT_TRUE(LoggedPart(" References:1"));
    target->ReleaseRef();
}

TEST_F(RenderToTexturerTest, APassTakesOneReferenceOnItsTargetUntilItsNameChangesOrItGoes)
{
    g_renderer->ResetRenderPasses();
    RENDERPASS* pass = g_renderer->CreateRenderPass("into");
    pass->SetRenderFlag(1);
    pass->SetRenderToTextureName(CONSTANTSTRING<char>("pass"));
    RENDERTOTEXTUREMASTER* target = Target("pass");
    // The size is set before the first run because the pass acquires, and so builds, its target
    // when it is run.
    target->SetWidth(48.0f);
    target->SetHeight(24.0f);
    for (int frame = 0; frame < 3; ++frame)
        g_renderer->RunRenderPass(pass);
    // Three runs leave a count of 1: the pass keeps the reference it took on the first run instead
    // of adding one per frame.
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_TRUE(target->IsBuilt());
    EXPECT_EQ(pass->m_targetWidth, 48);
    EXPECT_EQ(pass->m_targetHeight, 24);
    // Running the pass also set the renderer's viewport to the target's width.
    EXPECT_EQ(g_renderer->m_viewportWidth, 48);

    pass->SetRenderToTextureName(CONSTANTSTRING<char>("second"));
    // The old target is let go by the renaming itself, before the pass runs again; the new one is
    // acquired on the next run.
    EXPECT_EQ(target->GetRefCount(), 0);
    EXPECT_FALSE(target->IsBuilt());
    g_renderer->RunRenderPass(pass);
    RENDERTOTEXTUREMASTER* second = Target("second");
    EXPECT_EQ(second->GetRefCount(), 1);
    // Resetting the passes gives back the reference this pass held. The master itself stays with
    // its manager, so its count can still be read.
    g_renderer->ResetRenderPasses();
    EXPECT_EQ(second->GetRefCount(), 0);
}

TEST_F(RenderToTexturerTest, APassWhoseTargetCannotBeMadeDrawsNothingAndSaysSo)
{
    g_renderer->ResetRenderPasses();
    RENDERPASS* pass = g_renderer->CreateRenderPass("nowhere");
    pass->SetRenderFlag(1);
    // An empty name finds no target.
    pass->SetRenderToTextureName(CONSTANTSTRING<char>(""));
    g_renderer->RunRenderPass(pass);
    EXPECT_TRUE(LoggedPart("RenderToTexture resource '' does not exist!"));
    // A target whose texture could not be built has no texture master to start.
    pass->SetRenderToTextureName(CONSTANTSTRING<char>("toolarge"));
    // The size must be too large before the run, since that is when the build is tried. Here the
    // target is found by name, so the failure is logged at the start of drawing, not at the
    // lookup.
    Target("toolarge")->SetWidth(4000.0f);
    g_renderer->RunRenderPass(pass);
    EXPECT_TRUE(LoggedPart("PLATFORMStartTextureRendering> could not get texture master for rtt:toolarge"));
}
} // namespace
