// The game's boot screens: the logo shown over the screen's height, its opacity on the timeline while the
// managers load one per frame, the pause of background loading, the fade-out that always completes before
// the sequence ends, a slow first frame, and a disc without the logo.
#include <cmath>

#include "app/StartupFixture.h"
#include "game/StartupQV.h"
#include "resources/BgLoader.h"

namespace
{
// A frame time that adds up exactly, so the timeline's limits fall on frames.
constexpr float STEP = 0.125f;
// The kinds the fixture makes itself: textures, shaders and decals.
constexpr int FIXTURE_KINDS = 3;

class StartupQVTest : public StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        STARTUPCreator = STARTUPQVCreate;
    }
    void TearDown() override
    {
        STARTUPCreator = STARTUPCreate;
        StartupTest::TearDown();
    }

    STARTUPQV* Sequence() const { return static_cast<STARTUPQV*>(m_startup); }

    // Makes the sequence on a disc without the strap screen and runs it until the logo shows.
    void ShowLogo(bool logoOnDisc)
    {
        if (logoOnDisc)
            Write("data/art/startup/lumeno.jpg", "not read until the texture is built");
        MakeStartup(false);
        RunWhileIn(STARTUP::BOOT_LOADING_SCREEN);
        ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_LOADING);
    }

    static int LoadedManagers()
    {
        return static_cast<int>(std::lround(g_resources->GetLoadManagersProgress() * g_maxResourceManagers));
    }

    DECALRESOURCE* Logo() const { return Sequence()->m_logo.m_decal; }
};

TEST_F(StartupQVTest, TheLogoFadesInHoldsAndFadesOutWhileTheManagersLoadBetweenTheFades)
{
    AddKinds(30);
    ShowLogo(true);
    EXPECT_STREQ(Sequence()->m_logo.m_texture->GetDiffuseFile().S(), "startup/lumeno.jpg");
    DECALRESOURCE* logo = Logo();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->IsActive());
    EXPECT_FLOAT_EQ(logo->GetScale().x, 1.3333f);
    EXPECT_FLOAT_EQ(logo->GetScale().y, 1.0f);
    EXPECT_EQ(logo->GetZSort(), 0);
    EXPECT_FLOAT_EQ(logo->GetOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(Sequence()->m_logoTimer, 0.0f);

    // At the time reached by a frame: the logo's opacity and alpha byte, the managers that frame loads, and
    // whether background loading is paused after it.
    struct ROW
    {
        float m_t;
        float m_opacity;
        int m_alphaByte;
        int m_loads;
        bool m_paused;
    };
    const ROW rows[] = {
        {0.125f, 0.125f, 31, 0, false}, {0.5f, 0.5f, 127, 0, false},    {1.0f, 1.0f, 255, 0, false},
        {1.125f, 1.0f, 255, 1, false},  {2.5f, 1.0f, 255, 1, false},    {2.625f, 1.0f, 255, 0, true},
        {3.0f, 1.0f, 255, 0, true},     {3.125f, 0.875f, 223, 0, true}, {3.5f, 0.5f, 127, 0, true},
        {4.0f, 0.0f, 0, 0, true},       {4.125f, 0.0f, 0, 1, true},
    };
    const int total = g_maxResourceManagers;
    int checked = 0;
    float previous = 0.0f;
    for (int frame = 1; frame <= 33; ++frame)
    {
        const float t = frame * STEP;
        const int loadedBefore = LoadedManagers();
        logo->ClearChangeFlags(ATTACHABLECHANGE_OPACITY);
        m_startup->IsStartupReady(STEP, 0.0f);
        ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_LOADING) << t;
        EXPECT_EQ(logo->HasChanged(ATTACHABLECHANGE_OPACITY), logo->GetOpacity() != previous)
            << "the opacity is written only when it changes, t = " << t;
        previous = logo->GetOpacity();
        for (const ROW& row : rows)
        {
            if (row.m_t != t)
                continue;
            SCOPED_TRACE(t);
            ++checked;
            EXPECT_FLOAT_EQ(logo->GetOpacity(), row.m_opacity);
            EXPECT_EQ(logo->GetOpacityByte(), row.m_alphaByte);
            EXPECT_EQ(LoadedManagers() - loadedBefore, row.m_loads);
            EXPECT_EQ(g_bgLoadingPaused.load(), row.m_paused);
        }
    }
    EXPECT_EQ(checked, 11);
    // Twelve frames load in (1.0, 2.5], one more after 4.0.
    EXPECT_EQ(LoadedManagers(), 13);
    RunUntilReady();
    EXPECT_EQ(LoadedManagers(), total);
    EXPECT_TRUE(g_resources->AreAllManagersLoaded());
    EXPECT_FALSE(logo->IsActive()) << "the logo is hidden at the end";
    EXPECT_FALSE(g_bgLoadingPaused.load()) << "background loading goes on once the boot screens end";
}

TEST_F(StartupQVTest, ManagersLoadedEarlyStillLetTheLogoFadeOutCompletelyBeforeTheEnd)
{
    AddKinds(2);
    const int textures = g_TEXTUREManager->GetMasterCount();
    const int decals = g_DECALManager->GetMasterCount();
    ShowLogo(true);
    float t = 0.0f;
    while (m_startup->m_bootState == STARTUP::BOOT_LOADING && t < 10.0f)
    {
        m_startup->IsStartupReady(STEP, 0.0f);
        t += STEP;
        if (t <= 4.0f)
        {
            EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_LOADING) << t;
        }
    }
    EXPECT_TRUE(g_resources->AreAllManagersLoaded());
    EXPECT_GT(t, 4.0f);
    EXPECT_LE(t, 4.0f + 2 * STEP);
    EXPECT_FLOAT_EQ(Logo()->GetOpacity(), 0.0f);
    ASSERT_EQ(m_startup->m_bootState, STARTUP::BOOT_HIDE_LOADING_SCREEN);
    m_startup->IsStartupReady(STEP, 0.0f);
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_DONE);
    EXPECT_FALSE(Logo()->IsActive());

    delete m_startup;
    m_startup = nullptr;
    EXPECT_EQ(g_TEXTUREManager->GetMasterCount(), textures) << "the logo's and the bar's masters are removed";
    EXPECT_EQ(g_DECALManager->GetMasterCount(), decals);
}

TEST_F(StartupQVTest, ASlowFirstFrameHidesTheLogoAtOnceAndLoadsUntilAllManagersAreLoaded)
{
    AddKinds(4);
    ShowLogo(true);
    const int loaded = LoadedManagers();
    m_startup->IsStartupReady(4.5f, 0.0f);
    EXPECT_FLOAT_EQ(Logo()->GetOpacity(), 0.0f);
    EXPECT_EQ(LoadedManagers(), loaded + 1);
    int frames = 0;
    while (!m_startup->IsStartupReady(4.5f, 0.0f) && frames < 100)
        ++frames;
    EXPECT_EQ(LoadedManagers(), g_maxResourceManagers);
    EXPECT_EQ(m_startup->m_bootState, STARTUP::BOOT_DONE);
    EXPECT_EQ(frames, g_maxResourceManagers - loaded - 1 + 2) << "one manager a frame, then a frame to see "
                                                                 "them all loaded and one to hide";
}

TEST_F(StartupQVTest, WithoutTheLogoOnTheDiscTheManagersLoadOnTheSameTimeline)
{
    AddKinds(2);
    ShowLogo(false);
    EXPECT_TRUE(LoggedPart("Init> the logo data/art/startup/lumeno.jpg is not on the disc"));
    EXPECT_EQ(Sequence()->m_logo.m_decalMaster, nullptr);
    float t = 0.0f;
    while (!m_startup->IsStartupReady(STEP, 0.0f) && t < 10.0f)
        t += STEP;
    EXPECT_TRUE(g_resources->AreAllManagersLoaded());
    EXPECT_GT(t, 4.0f);
    EXPECT_EQ(LoadedManagers(), FIXTURE_KINDS + 2);
}
} // namespace
