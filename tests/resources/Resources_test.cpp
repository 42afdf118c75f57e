// The resource root's services: the language text, the mask names, the motion controllers and the master
// volumes copied between roots.
#include "ResourceFixture.h"

#include "animation/BonedModel.h"
#include "animation/MCRope.h"
#include "sc/SC.h"

namespace
{
TEST_F(ResourcesTest, LanguageTextFollowsTheConsoleLanguageAndDefaultsToEmpty)
{
    struct CASE
    {
        uint8_t language;
        // A null prefix gives the bare language name, while "lang" gives "lang/german". The empty
        // text takes no prefix: 200 with "lang" still expects "".
        const char* prefix;
        const char* text;
    } cases[] = {
        {3, nullptr, "french"},
        {2, "lang", "lang/german"},
        // English is the default language: the empty text, also right after another language was set.
        {1, nullptr, ""},
        {4, nullptr, "spanish"},
        {9, nullptr, ""},
        {200, "lang", ""},
        {8, nullptr, "korean"},
    };
    const HOSTSETTINGS saved = HostGetSettings();
    // The cases share one resource root and run in order, so each also checks that the text of the
    // case before it does not linger.
    for (const CASE& c : cases)
    {
        // Starting from the saved settings changes the language alone.
        HOSTSETTINGS settings = saved;
        settings.m_language = c.language;
        HostSetSettings(settings);
        // The cast prints the language as a number; a uint8_t would be streamed as a character.
        EXPECT_STREQ(g_resources->GetDefaultLanguage(c.prefix), c.text) << int(c.language);
    }
    EXPECT_TRUE(Logged("RESOURCES::LoadLanguage - Setting language:lang/german"));
    HostSetSettings(saved);
}

TEST_F(ResourcesTest, MaskNamesAndRenderPassesAreNamedByPosition)
{
    g_resources->LoadMasks();
    EXPECT_STREQ(g_resources->GetInputDeviceNames()[0].S(), "GamePad0");
    EXPECT_STREQ(g_resources->GetInputDeviceNames()[8].S(), "Keyboard");
    EXPECT_STREQ(g_resources->GetLightMaskNames()[0].S(), "Ambient");
    EXPECT_EQ(g_resources->GetLightMaskNames()[1].Length(), 0u);
    const char* attach[] = {"Position", "Orientation", "Scale", "ZSort", "Opacity", "Special"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(g_resources->GetAttachMaskNames()[i].S(), attach[i]);
    // Two calls more than the mask has room for: the count must stop at the limit instead of
    // growing to 33.
    for (int i = 0; i < RESOURCE_MASK_NAMES + 2; ++i)
        g_resources->AddRenderPassName("Pass");
    EXPECT_EQ(g_resources->GetRenderPassCount(), RESOURCE_MASK_NAMES) << "31 names fit the mask";
}

TEST_F(ResourcesTest, MotionControllersByTypeAndVolumesByClone)
{
    MOTIONCONTROLLER* rope = g_resources->CreateMotionControler("MCRope", nullptr);
    EXPECT_NE(dynamic_cast<MCRope*>(rope), nullptr);
    // The created controller belongs to the caller.
    delete rope;
    EXPECT_EQ(g_resources->CreateMotionControler("MCSpring", nullptr), nullptr);
    EXPECT_TRUE(Logged("BONEDMODELRESOURCE::SetMotionController - Invalid motion controller type:MCSpring"));

    RESOURCES* root = g_resources;
    // Two different volumes, so a clone that mixed up sound and music would fail.
    root->SetSoundMasterVolume(0.25f);
    root->SetMusicMasterVolume(0.5f);
    // The global is empty while the second root is constructed, names that root while it is
    // deleted, and gets the first root back last.
    g_resources = nullptr;
    RESOURCES* other = new RESOURCES();
    EXPECT_TRUE(other->DoCloneAttributes(root));
    EXPECT_FLOAT_EQ(other->GetSoundMasterVolumeToApply(), 0.25f);
    EXPECT_FLOAT_EQ(other->GetMusicMasterVolumeToApply(), 0.5f);
    g_resources = other;
    delete other;
    g_resources = root;
}
} // namespace
