// Film-clip templates: the file-name rules, the attributes, the commands on the play state, the volume fade
// on game time, the render target bound from a shader, and leaving the media player.
#include "MediaFixture.h"

#include "materials/Shader.h"
#include "materials/Texture.h"

namespace
{
// One row of the naming rules: the file name given to SetFileName, then the template name and the
// disc path that must come out of it.
struct FILENAMECASE
{
    const char* fileName;
    const char* templateName;
    const char* path;
};
} // namespace

// The template name is the file name up to its first dot, folders included, so "a.b.usm" gives
// "a". The path keeps .usm, .bik and .thp names whole and in their own case, while a .mov in
// either case is cut at the first dot and becomes .thp: "a.b.mov" gives "a.thp".
TEST_F(MediaTest, FileNamesNameTheTemplateAndInstanceAndKeepOnlyFilmExtensions)
{
    const FILENAMECASE cases[] = {
        {"intro.usm", "intro", "data/art/intro.usm"},
        {"Clips/Quiz.USM", "Clips/Quiz", "data/art/Clips/Quiz.USM"},
        {"trailer.MOV", "trailer", "data/art/trailer.thp"},
        {"a.b.usm", "a", "data/art/a.b.usm"},
        {"a.b.mov", "a", "data/art/a.thp"},
        {"x.bik", "x", "data/art/x.bik"},
        {"y.thp", "y", "data/art/y.thp"},
    };
    for (const FILENAMECASE& c : cases)
    {
        // Each case starts under the same placeholder name, so finding the clip by its new name
        // below shows that the manager follows the renaming done by SetFileName.
        auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("pending"));
        ASSERT_NE(clip, nullptr);
        clip->SetFileName(c.fileName);
        EXPECT_STREQ(clip->GetFileName().S(), c.fileName);
        EXPECT_STREQ(clip->GetName().S(), c.templateName) << c.fileName;
        EXPECT_STREQ(clip->m_path.S(), c.path) << c.fileName;
        EXPECT_TRUE(g_videoPlayer->FindMediaInstance(clip));
        EXPECT_EQ(g_VIDEOManager->FindMaster(c.templateName), clip) << c.fileName;
        // Two cases both end up named "a", so each clip has to go before the next one is looked up
        // by name. Removal also takes the clip's instance off the player's list, which must be
        // empty after the loop.
        g_VIDEOManager->RemoveMaster(clip->GetSafeId());
    }
    EXPECT_TRUE(g_videoPlayer->GetInstances().empty());
}

TEST_F(MediaTest, InstanceNamesReplaceDotsAndAFileNameWithoutDotIsRefused)
{
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("movie"));
    clip->SetName("v1.2");
    clip->SetFileName("plain");
    EXPECT_TRUE(Logged("Input File Name is NOT VALID!!!"));
    // A refused name leaves the path at the bare folder and keeps the template name; only the
    // instance name has its dot turned into an underscore.
    EXPECT_STREQ(clip->m_path.S(), "data/art/");
    EXPECT_STREQ(clip->GetName().S(), "v1.2");
    EXPECT_STREQ(clip->m_instanceName.S(), "v1_2");
    clip->SetFileName("menu.swf.usm");
    EXPECT_STREQ(clip->m_instanceName.S(), "menu");
    auto* flashy = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("f"));
    flashy->SetFileName("clip.swf");
    EXPECT_STREQ(flashy->m_path.S(), "data/art/clip.thp");
    // One instance for each of the two templates, although the first was given a file name twice.
    EXPECT_EQ(g_videoPlayer->GetInstances().size(), 2u);
    // A second time: the instance stays listed once.
    clip->SetFileName("menu.swf.usm");
    EXPECT_EQ(g_videoPlayer->GetInstances().size(), 2u);
}

TEST_F(MediaTest, AttributesStartAtTheirDefaultsAndAZeroSizeIsIgnored)
{
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("c"));
    EXPECT_TRUE(clip->GetStream());
    EXPECT_TRUE(clip->GetNoRatioChange());
    EXPECT_FALSE(clip->GetFullScreen());
    EXPECT_EQ(clip->GetVolume(), 127);
    // With -1 no subtitle channel is chosen, and GetSubtitle gives an empty text.
    EXPECT_EQ(clip->GetSubChannel(), -1);
    EXPECT_EQ(clip->GetWebCamID(), -1);
    EXPECT_EQ(clip->GetEndingState(), MEDIA_ENDING_NORMAL);
    clip->SetWidth(640);
    clip->SetHeight(456);
    clip->SetWidth(0);
    clip->SetHeight(0);
    EXPECT_EQ(clip->GetWidth(), 640);
    EXPECT_EQ(clip->m_height, 456);
    clip->SetFullScreen(true);
    EXPECT_TRUE(clip->GetFullScreen());
    EXPECT_TRUE(clip->m_fullScreen);
}

TEST_F(MediaTest, CommandsWriteThePlayStateAndIsFinishedReadsIt)
{
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("c"));
    // A clip that was never played already counts as finished. The value passed to GetBool is the
    // opposite of the expected answer, so a call that returns no boolean fails the check.
    EXPECT_TRUE(Lua("resources['VIDE:c'].IsFinished()").GetBool(false));
    EXPECT_TRUE(Lua("resources['VIDE:c'].Play()").GetBool(false));
    EXPECT_EQ(clip->m_playState, MEDIA_PLAYING);
    EXPECT_FALSE(Lua("resources['VIDE:c'].IsFinished()").GetBool(true));
    Lua("resources['VIDE:c'].Pause()");
    EXPECT_EQ(clip->m_playState, MEDIA_PAUSED);
    Lua("resources['VIDE:c'].Resume()");
    EXPECT_EQ(clip->m_playState, MEDIA_PLAYING);
    Lua("resources['VIDE:c'].Stop()");
    EXPECT_EQ(clip->m_playState, MEDIA_STOPPED);
    const SRESULT subtitle = Lua("resources['VIDE:c'].GetSubtitle()");
    EXPECT_STREQ(subtitle.GetUnicodeString(L"unset"), L"");
}

TEST_F(MediaTest, VolumeFadesAlongALineOnGameTimeAndStandsStillWhileTheMatchIsPaused)
{
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("c"));
    Lua("resources['VIDE:c'].ChangeVolume(0.8)");
    EXPECT_FLOAT_EQ(clip->GetClipVolume(), 0.8f);
    // From 0.8 to 0 over 2 s the volume drops 0.4 a second: two steps of 0.5 s give 0.6 and 0.4.
    // The last step of 1.5 s runs past the end, where the line would reach -0.2, and must stop
    // exactly at the target.
    Lua("resources['VIDE:c'].FadeVolumeTo(0, 2)");
    m_kernel.m_gameDt = 0.0f;
    clip->UpdateFadeVolume();
    EXPECT_FLOAT_EQ(clip->GetClipVolume(), 0.8f);
    m_kernel.m_gameDt = 0.5f;
    clip->UpdateFadeVolume();
    EXPECT_NEAR(clip->GetClipVolume(), 0.6f, 1e-6f);
    clip->UpdateFadeVolume();
    EXPECT_NEAR(clip->GetClipVolume(), 0.4f, 1e-6f);
    m_kernel.m_gameDt = 1.5f;
    clip->UpdateFadeVolume();
    EXPECT_FLOAT_EQ(clip->GetClipVolume(), 0.0f);
}

TEST_F(MediaTest, TheTextureSideBindsAndUnbindsButTheFilmTextureStays)
{
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("c"));
    // A made-up address that is only stored and compared; binding or unbinding must not read
    // through it, or this test would crash.
    auto* texture = reinterpret_cast<TEXTUREMASTER*>(0x1000);
    clip->AcquireMasterVideo(texture);
    EXPECT_EQ(clip->m_targetTexture, texture);
    clip->ReleaseMasterVideo();
    EXPECT_EQ(clip->m_targetTexture, nullptr);
    EXPECT_EQ(clip->GetFilmTexture(), texture);
}

TEST_F(MediaTest, ARenderShaderWithoutItsManagerIsLoggedAndBindsNothing)
{
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("c"));
    clip->SetRenderShader("monitor");
    clip->OnAllLoaded();
    EXPECT_TRUE(Logged("SetRenderTextureFromShader> shader not found"));
    EXPECT_EQ(clip->m_targetTexture, nullptr);
}

TEST_F(MediaTest, AClipNotStreamedIsReadWholeAndAMissingOneLeavesNoBuffer)
{
    Write("data/art/short.usm", std::string("0123456789"));
    auto* clip = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("c"));
    clip->SetFileName("short.usm");
    // The file name comes first, because the size is checked right after streaming is turned off,
    // with no Play between. The ten bytes are no real film: preloading takes them as they are.
    clip->SetStream(false);
    ASSERT_EQ(clip->GetPreloadedSize(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip->GetPreloadedClip()), 10), "0123456789");
    auto* missing = dynamic_cast<VIDEOMASTER*>(g_VIDEOManager->AddMaster("m"));
    missing->SetFileName("none.usm");
    missing->SetStream(false);
    EXPECT_EQ(missing->GetPreloadedClip(), nullptr);
}
