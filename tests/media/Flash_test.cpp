// Flash templates, and the default media resources of an instance: the file name naming template and
// instance, and the "flash/%s" and "video/%s" resources made once and reused as they are (the commands, copies
// and the texture side are in FlashCopies_test.cpp).
#include "MediaFixture.h"

#include "gui/widgets/GuiPicture.h"
#include "materials/Shader.h"
#include "materials/Texture.h"

// Adds the shader, texture and picture managers to the media fixture, so that a template's default
// resources can be looked up by name in the manager of their kind.
class MediaResourcesTest : public MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(GUIPICTUREMANAGERCreator, g_GUIPICTUREManager, "GUIPICTURE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
    }
    // The template starts as "pending" and takes its real name from SetFileName. It is not marked
    // loaded, so this makes no default resources; a test that wants them calls
    // CreateDefaultMediaResource or OnAllLoaded.
    FLASHMASTER* Movie(const char* fileName)
    {
        auto* movie = dynamic_cast<FLASHMASTER*>(g_FLASHManager->AddMaster("pending"));
        EXPECT_NE(movie, nullptr);
        movie->SetFileName(fileName);
        return movie;
    }
};

TEST_F(MediaResourcesTest, AFlashFileNameNamesTheInstanceWithUnderscoresAndJoinsThePlayerOnce)
{
    FLASHMASTER* movie = Movie("menu/intro.swf");
    EXPECT_STREQ(movie->m_instanceName.S(), "menu/intro_swf");
    EXPECT_EQ(g_FLASHManager->FindMaster("menu/intro_swf"), movie);
    // Only the case differs and the movie is already in the player's list, so setting the name
    // again must not list it twice.
    movie->SetFileName("MENU/INTRO.SWF");
    EXPECT_EQ(g_videoPlayer->GetInstances().size(), 1u);
    FIXEDSTRING<512, char> path;
    // The path is built from the file name, not the instance name: the dot and the case given last
    // stay, and the slash becomes a backslash.
    movie->FillInFileName(&path);
    EXPECT_STREQ(path.S(), "data\\art\\MENU\\INTRO.SWF");
}

TEST_F(MediaResourcesTest, DefaultResourcesAreMadeOnceWithTheirSettingsAndFollowBlend)
{
    FLASHMASTER* movie = Movie("a.swf");
    // Turned off before the shader exists, so the shader must pick the setting up when it is made;
    // the setters further down act on the finished shader.
    movie->SetBlend(false);
    movie->CreateDefaultMediaResource();
    auto* shader = dynamic_cast<SHADERMASTER*>(g_SHADERManager->FindMaster("flash/a_swf"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetSafeId(), movie->m_shaderId);
    EXPECT_EQ(shader->GetType(), ST_MULTILAYER);
    EXPECT_STREQ(shader->GetMultilayerDiffuse().S(), "flash/a_swf");
    EXPECT_EQ(shader->GetBlend(), SB_REPLACE);
    EXPECT_FALSE(shader->GetZWrite());
    EXPECT_EQ(shader->GetAlphaTest(), -1);
    auto* texture = dynamic_cast<TEXTUREMASTER*>(g_TEXTUREManager->FindMaster("flash/a_swf"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureType(), BITMAPTYPE_RENDERTOTEXTUREFLASH);
    EXPECT_STREQ(texture->GetFlashMaster().S(), "a_swf");
    EXPECT_TRUE(texture->IsLoaded());
    auto* picture = dynamic_cast<GUIPICTUREMASTER*>(g_GUIPICTUREManager->FindMaster("flash/a_swf"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSafeId(), movie->m_pictureId);
    // The picture shows the movie's own texture reference.
    EXPECT_STREQ(picture->GetTexture().m_name.S(), "flash/a_swf");
    EXPECT_EQ(picture->GetTexture().m_frame, 0);
    movie->SetBlend(true);
    EXPECT_EQ(shader->GetBlend(), SB_BLEND);
    movie->SetRenderPassesFlags(6);
    EXPECT_EQ(shader->GetRenderPassesFlags(), 6);
}

TEST_F(MediaResourcesTest, AnExistingShaderIsReusedUnchangedAndANameWithSwfGetsFlashResources)
{
    auto* existing = dynamic_cast<SHADERMASTER*>(g_SHADERManager->AddMaster("video/Quiz"));
    // Z write marks the reuse: the default shader made for a movie above has it off, so finding it
    // still on shows that the settings were not written over.
    existing->SetZWrite(true);
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("Quiz"));
    clip->m_instanceName = "Quiz";
    clip->CreateDefaultMediaResource();
    EXPECT_EQ(clip->m_shaderId, existing->GetSafeId());
    EXPECT_TRUE(existing->GetZWrite());
    auto* texture = dynamic_cast<TEXTUREMASTER*>(g_TEXTUREManager->FindMaster("video/Quiz"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureType(), BITMAPTYPE_RENDERTOTEXTUREVIDEO);
    EXPECT_STREQ(texture->GetVideoMaster().S(), "Quiz");

    // The prefix follows the instance name, not the kind of template: "myswfclip" contains "swf",
    // so this film template gets "flash/myswfclip" where "Quiz" got "video/Quiz".
    auto* odd = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("myswfclip"));
    odd->m_instanceName = "myswfclip";
    odd->CreateDefaultMediaResource();
    EXPECT_NE(g_SHADERManager->FindMaster("flash/myswfclip"), nullptr);
    // Releasing clears only the template's own reference; the shader stays in its manager under
    // the same name.
    odd->ReleaseDefaultMediaResource();
    EXPECT_FALSE(odd->m_shaderId.Valid());
    EXPECT_NE(g_SHADERManager->FindMaster("flash/myswfclip"), nullptr);
}

TEST_F(MediaResourcesTest, ALoadedTemplateGetsItsResourcesWithItsFileNameAndOthersWhenAllIsLoaded)
{
    auto* loaded = dynamic_cast<FLASHMASTER*>(g_FLASHManager->AddMaster("x"));
    // The flag has to be set before the file name: SetFileName makes the resources at once for a
    // loaded template, while one that is not loaded waits for OnAllLoaded.
    loaded->SetLoaded(true);
    loaded->SetFileName("hud.swf");
    EXPECT_NE(g_SHADERManager->FindMaster("flash/hud_swf"), nullptr);
    FLASHMASTER* later = Movie("menu.swf");
    EXPECT_EQ(g_SHADERManager->FindMaster("flash/menu_swf"), nullptr);
    later->OnAllLoaded();
    EXPECT_NE(g_SHADERManager->FindMaster("flash/menu_swf"), nullptr);
}
