// The boot-screen sequence: the strap screen's fades and hold with their timings and skip rule, the loading
// screen while the managers load, the strap image by console language, and the screens made in code.
#include "StartupFixture.h"

namespace
{
// Each 0.1 s frame adds 0.1 / 0.5 = 0.2 to the strap's opacity, so four frames leave it at 0.8 and
// the fifth both completes the fade and starts the hold.
TEST_F(StartupTest, TheStrapFadesInOverHalfASecondInFiveFramesOfATenth)
{
    AddKinds(3);
    MakeStartup(true);
    ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_WAIT_STRAP);
    // The wait runs through Frame(), whose short sleep gives the loader threads time to finish the
    // strap's decal. The fade below calls IsStartupReady directly, since its steps depend on the
    // frame time alone.
    RunWhileIn(STARTUP::BOOT_WAIT_STRAP);
    ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_FADE_IN);
    ASSERT_NE(m_startup->m_fadeDecal, nullptr);
    EXPECT_EQ(m_startup->m_fadeDecal, m_startup->m_strap.m_decal);
    EXPECT_FLOAT_EQ(FadeOpacity(), 0.0f);
    EXPECT_TRUE(m_startup->m_fadeDecal->IsActive());
    EXPECT_FLOAT_EQ(m_startup->m_fadeDecal->GetScale().x, 1.6f);
    EXPECT_FLOAT_EQ(m_startup->m_fadeDecal->GetScale().y, 1.06f);
    for (float expected : {0.2f, 0.4f, 0.6f, 0.8f})
    {
        EXPECT_FALSE(m_startup->IsStartupReady(FRAME, 0.0f));
        EXPECT_NEAR(FadeOpacity(), expected, 1e-5f);
        EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_FADE_IN);
    }
    // The message belongs to the frame in which the opacity reaches 1, so it must still be absent
    // at 0.8.
    EXPECT_FALSE(LoggedPart("First screen"));
    m_startup->IsStartupReady(FRAME, 0.0f);
    EXPECT_FLOAT_EQ(FadeOpacity(), 1.0f);
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_HOLD);
    EXPECT_FLOAT_EQ(m_startup->m_fadeTime, 0.0f);
    EXPECT_TRUE(LoggedPart("First screen"));
}

TEST_F(StartupTest, AReleasedButtonSkipsTheHoldFromOneSecondOnButHomeNever)
{
    struct CASE
    {
        uint32_t m_button;
        int m_releaseFrame; // of the hold; the hold time is then frames x 0.1 s
        bool m_skips;
    };
    const CASE cases[] = {{WPAD_BUTTON_A, 9, false},     {WPAD_BUTTON_A, 10, true},
                          {WPAD_BUTTON_B, 10, true},     {WPAD_BUTTON_PLUS, 12, true},
                          {WPAD_BUTTON_MINUS, 12, true}, {WPAD_BUTTON_1, 12, true},
                          {WPAD_BUTTON_2, 12, true},     {WPAD_BUTTON_UP, 12, true},
                          {WPAD_BUTTON_LEFT, 12, true},  {WPAD_BUTTON_HOME, 12, false}};
    AddKinds(3);
    for (const CASE& test : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << test.m_button << " released at hold frame " << test.m_releaseFrame);
        // Null in the first case, which delete accepts. Later the previous sequence has to go
        // before MakeStartup overwrites its pointer, or its screens would stay registered.
        delete m_startup;
        MakeStartup(true);
        RunWhileIn(STARTUP::BOOT_WAIT_STRAP);
        RunWhileIn(STARTUP::BOOT_STRAP_FADE_IN);
        ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_HOLD);
        for (int frame = 1; frame < test.m_releaseFrame; ++frame)
        {
            // The button goes down for exactly one frame before its release, because a release is
            // noticed only if an earlier frame saw the button held. For release frame 12 the press
            // falls in frame 11.
            if (frame == test.m_releaseFrame - 1)
                HostPadPress(0, test.m_button);
            m_startup->IsStartupReady(FRAME, 0.0f);
        }
        // In the cases released at frame 12 the button was already down at 1.1 s, so this also
        // shows that a press past the first second does not end the hold.
        ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_HOLD);
        HostPadRelease(0, test.m_button);
        m_startup->IsStartupReady(FRAME, 0.0f);
        EXPECT_EQ(m_startup->m_bootState,
                  test.m_skips ? STARTUP::BOOT_STRAP_FADE_OUT : STARTUP::BOOT_STRAP_HOLD);
    }
}

TEST_F(StartupTest, TheNunchuksButtonsSkipOnlyWhileTheNunchukIsEnabled)
{
    AddKinds(3);
    HostPadSetExtension(0, HOSTPAD_EXT_NUNCHUK);
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled);
        INPUT::g_nunchuckEnabled = enabled;
        delete m_startup;
        MakeStartup(true);
        RunWhileIn(STARTUP::BOOT_WAIT_STRAP);
        RunWhileIn(STARTUP::BOOT_STRAP_FADE_IN);
        // Setting the hold time straight to the skip limit saves ten frames; the press and the
        // release below then both fall in the period when skipping is allowed.
        m_startup->m_strapTime = STARTUP::STRAP_SKIP_SECONDS;
        HostPadPress(0, WPAD_BUTTON_Z);
        m_startup->IsStartupReady(FRAME, 0.0f);
        HostPadRelease(0, WPAD_BUTTON_Z);
        m_startup->IsStartupReady(FRAME, 0.0f);
        EXPECT_EQ(m_startup->m_bootState, enabled ? STARTUP::BOOT_STRAP_FADE_OUT : STARTUP::BOOT_STRAP_HOLD);
    }
    // The flag is a static of INPUT that outlives the fixture's input object, so the tests that
    // follow need it switched on again.
    INPUT::g_nunchuckEnabled = true;
}

TEST_F(StartupTest, TheHoldEndsAtTwentySecondsAndLoadsManagersUntilNineteen)
{
    // There must be more managers than the 37 the hold can load, so that loading stops because of
    // the 19 second limit and not because nothing is left.
    AddKinds(60);
    MakeStartup(true);
    RunWhileIn(STARTUP::BOOT_WAIT_STRAP);
    RunWhileIn(STARTUP::BOOT_STRAP_FADE_IN);
    const int managers = g_maxResourceManagers;
    // Half-second frames: hold times 0.5 to 18.5 load (37 managers); 19.0 and 19.5 do not; 20.0 ends it.
    int frames = 0;
    // The bound of 100 frames ends the loop should the state never change; the count check below
    // then fails instead of the test hanging.
    while (m_startup->m_bootState == STARTUP::BOOT_STRAP_HOLD && frames < 100)
    {
        m_startup->IsStartupReady(0.5f, 0.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 40);
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_FADE_OUT);
    // One manager is loaded per frame, whatever its length: 18.5 / 0.5 = 37. An exact 37 also
    // means that the wait and the fade-in before the hold loaded none.
    EXPECT_FLOAT_EQ(g_resources->GetLoadManagersProgress(), 37.0f / static_cast<float>(managers));
}

TEST_F(StartupTest, TheStrapFadesOutThenTheLoadingScreenShowsUntilAllManagersAreLoaded)
{
    AddKinds(4);
    MakeStartup(true);
    RunWhileIn(STARTUP::BOOT_WAIT_STRAP);
    RunWhileIn(STARTUP::BOOT_STRAP_FADE_IN);
    // Held through ten hold frames and released for the eleventh, at 1.1 s, which is late enough
    // to skip.
    HostPadPress(0, WPAD_BUTTON_A);
    for (int frame = 0; frame < 10; ++frame)
        m_startup->IsStartupReady(FRAME, 0.0f);
    HostPadRelease(0, WPAD_BUTTON_A);
    m_startup->IsStartupReady(FRAME, 0.0f);
    ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_FADE_OUT);
    const float loadedByTheHold = g_resources->GetLoadManagersProgress();
    // The fade-out mirrors the fade-in, 0.2 less per frame; the fifth frame reaches 0 and moves on
    // to the loading screen.
    for (float expected : {0.8f, 0.6f, 0.4f, 0.2f})
    {
        m_startup->IsStartupReady(FRAME, 0.0f);
        EXPECT_NEAR(FadeOpacity(), expected, 1e-5f);
    }
    m_startup->IsStartupReady(FRAME, 0.0f);
    EXPECT_FLOAT_EQ(FadeOpacity(), 0.0f);
    ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_LOADING_SCREEN);
    EXPECT_FLOAT_EQ(g_resources->GetLoadManagersProgress(), loadedByTheHold) << "the fades load nothing";

    RunWhileIn(STARTUP::BOOT_LOADING_SCREEN);
    ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_LOADING);
    // These copies are fetched once the wait for the loading screen is over and are read again
    // after the sequence is done, so finishing may hide them but must not release them.
    ATTACHABLERESOURCE* bar = m_startup->m_bar.m_decal;
    ATTACHABLERESOURCE* back = m_startup->m_barBack.m_decal;
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(bar->IsActive() && back->IsActive());
    EXPECT_EQ(bar->GetZSort(), 10);
    EXPECT_EQ(back->GetZSort(), 1);
    EXPECT_FLOAT_EQ(back->GetScale().x, 0.6f);
    // The bar starts at zero width even though the hold has already loaded managers; the loading
    // frames set its width. At full progress it matches the background's 0.6, at half progress it
    // is 0.3 wide.
    EXPECT_FLOAT_EQ(bar->GetScale().x, 0.0f);
    int frames = 0;
    while (!Frame() && frames < 1000)
    {
        ++frames;
        // The state is looked at again after the frame, since the frame that leaves BOOT_LOADING
        // need not have updated the bar.
        if (m_startup->m_bootState == STARTUP::BOOT_LOADING)
        {
            EXPECT_FLOAT_EQ(bar->GetScale().x, 0.6f * g_resources->GetLoadManagersProgress());
            EXPECT_FLOAT_EQ(bar->GetScale().y, 0.02f);
        }
    }
    EXPECT_TRUE(g_resources->AreAllManagersLoaded());
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_DONE);
    EXPECT_FALSE(bar->IsActive() || back->IsActive()) << "the loading screen is hidden";
    EXPECT_TRUE(m_startup->IsStartupReady(FRAME, 0.0f)) << "ready in every later frame";
}

TEST_F(StartupTest, WithoutTheStrapImageTheLoadingScreenComesAtOnce)
{
    AddKinds(2);
    MakeStartup(false);
    // No frame has run yet: Init itself passes over the strap states when the image file is
    // missing.
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_LOADING_SCREEN);
    EXPECT_EQ(m_startup->m_strap.m_decalMaster, nullptr);
    RunUntilReady();
    EXPECT_TRUE(g_resources->AreAllManagersLoaded());
}

TEST_F(StartupTest, AStrapWithoutADecalCopySkipsItsFadesWithAMessage)
{
    AddKinds(2);
    // This has to come before MakeStartup, because the manager hands the flag to each master as it
    // creates it. Such a master is ready at once, so a single frame ends the wait.
    s_decals->m_makesCopies = false;
    MakeStartup(true);
    m_startup->IsStartupReady(FRAME, 0.0f);
    EXPECT_TRUE(LoggedPart("GetDecal> Can't create decal resource _temp/_loading_f"));
    EXPECT_EQ(m_startup->m_fadeDecal, nullptr);
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_FADE_IN);
    // Without a decal the fade-in takes one frame instead of five, and so does the fade-out
    // further down. The hold between them still keeps its time.
    m_startup->IsStartupReady(FRAME, 0.0f);
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_HOLD);
    EXPECT_TRUE(LoggedPart("IsStartupReady> the strap screen has no decal: its fade is skipped"));
    m_startup->m_strapTime = STARTUP::STRAP_LONGEST_SECONDS;
    m_startup->IsStartupReady(FRAME, 0.0f);
    ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_STRAP_FADE_OUT);
    m_startup->IsStartupReady(FRAME, 0.0f);
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_LOADING_SCREEN);
    RunUntilReady();
    EXPECT_TRUE(g_resources->AreAllManagersLoaded()) << "the managers still load without any screen";
}

TEST_F(StartupTest, TheScreensMadeInCodeAreNamedByKindAndRemovedWithTheSequence)
{
    AddKinds(2);
    // The counts from before the sequence make the checks independent of masters that exist
    // already. Strap, bar and bar background each add one texture, one shader and one decal
    // master.
    const int textures = g_TEXTUREManager->GetMasterCount();
    const int shaders = g_SHADERManager->GetMasterCount();
    const int decals = g_DECALManager->GetMasterCount();
    MakeStartup(true);
    EXPECT_EQ(g_TEXTUREManager->GetMasterCount(), textures + 3);
    EXPECT_EQ(g_SHADERManager->GetMasterCount(), shaders + 3);
    EXPECT_EQ(g_DECALManager->GetMasterCount(), decals + 3);
    const std::string strap = m_startup->m_strap.m_texture->GetName().S();
    const std::string bar = m_startup->m_bar.m_texture->GetName().S();
    const std::string back = m_startup->m_barBack.m_texture->GetName().S();
    EXPECT_EQ(strap.rfind("_temp/_loading_f", 0), 0u) << strap;
    EXPECT_EQ(bar.rfind("_temp/_loading_c", 0), 0u) << bar;
    // The prefix "_temp/_loading_c" is 16 characters long, so the rest is the screen's number: a
    // bar ending in 4 needs a background ending in 5.
    EXPECT_EQ(std::stoi(back.substr(16)), std::stoi(bar.substr(16)) + 1) << "the bar, then its background";
    // One name serves a screen's texture, shader and decal master. The shader's layer and the
    // decal refer to their partners by that name, so the three must stay equal.
    EXPECT_EQ(m_startup->m_strap.m_shader->GetName().S(), strap);
    EXPECT_EQ(m_startup->m_strap.m_decalMaster->GetName().S(), strap);

    TEXTUREMASTER* texture = m_startup->m_strap.m_texture;
    EXPECT_EQ(texture->GetTextureType(), BITMAPTYPE_DIFFUSE);
    EXPECT_STREQ(texture->GetDiffuseFile().S(), "Wii/StrapScreen/strapA_English.jpg");
    TEXTUREMASTER* colour = m_startup->m_bar.m_texture;
    EXPECT_EQ(colour->GetTextureType(), BITMAPTYPE_COLOR);
    EXPECT_EQ(colour->GetColor().b, 255);
    EXPECT_EQ(m_startup->m_barBack.m_texture->GetColor().b, 96);
    EXPECT_EQ(colour->GetColorWidth(), 32);
    EXPECT_EQ(colour->GetColorHeight(), 32);
    SHADERMASTER* shader = m_startup->m_bar.m_shader;
    EXPECT_STREQ(shader->GetLayersDiffuseName(0).S(), bar.c_str());
    // With neither depth test nor depth write, the screen cannot be hidden by depth values and
    // leaves none behind.
    EXPECT_FALSE(shader->GetZTest());
    EXPECT_FALSE(shader->GetZWrite());
    EXPECT_EQ(shader->GetFiltering(), 3);
    EXPECT_EQ(shader->GetRenderPassesFlags(), 1);
    EXPECT_EQ(m_startup->m_strap.m_decalMaster->GetShader().S(), strap) << "the decal draws with its shader";
    // Init creates the masters but does not wait for them, so readiness is checked after the wait
    // state has passed.
    RunWhileIn(STARTUP::BOOT_WAIT_STRAP);
    EXPECT_TRUE(m_startup->m_strap.IsReady()) << "ready once its shader has loaded";

    delete m_startup;
    // TearDown deletes m_startup again, so the pointer must be null after the deletion here.
    m_startup = nullptr;
    EXPECT_EQ(g_TEXTUREManager->GetMasterCount(), textures);
    EXPECT_EQ(g_SHADERManager->GetMasterCount(), shaders);
    EXPECT_EQ(g_DECALManager->GetMasterCount(), decals);
}

// The path function is static and works from the language number alone, so this test does without
// the fixture.
TEST(StartupStrapImage, EachConsoleLanguageHasItsImage)
{
    // The position in the list is the language number. Number 7 has no image of its own and gets
    // the English one, like number 1.
    const char* expected[] = {"Jp", "English", "German", "French", "Spanish", "Italian", "Dutch", "English"};
    for (unsigned language = 0; language < 8; ++language)
    {
        char path[128];
        STARTUP::StrapImagePath(language, path, sizeof path);
        EXPECT_EQ(std::string(path), std::string("Wii/StrapScreen/strapA_") + expected[language] + ".jpg")
            << language;
    }
}
} // namespace
