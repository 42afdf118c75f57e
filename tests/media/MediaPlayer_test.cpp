// The media player: its instance list, the three "All" commands, ClearAllInstance and DeleteInstance removing
// templates from their managers, the per-frame step and the ending-script queue.
#include "MediaFixture.h"

#include "app/App.h"

TEST_F(MediaTest, InstancesStartWithTheirDefaults)
{
    COUNTINGINSTANCE instance;
    EXPECT_STREQ(instance.m_instanceName.S(), "Default");
    EXPECT_EQ(instance.m_playState, MEDIA_STOPPED);
    EXPECT_TRUE(instance.m_blend);
    EXPECT_EQ(instance.m_renderPasses, 1);
    EXPECT_FALSE(instance.m_shaderId.Valid());
    EXPECT_EQ(instance.m_targetTexture, nullptr);
}

TEST_F(MediaTest, AllCommandsWriteThePlayStateOfEveryInstanceAndAnswerFalseWithNone)
{
    // The value passed to GetBool is the opposite of the expected answer, so a result that merely
    // falls back on it cannot pass.
    EXPECT_FALSE(Lua("videoplayer.StopAllVideos()").GetBool(true));
    EXPECT_FALSE(Lua("videoplayer.PauseAllVideos()").GetBool(true));
    EXPECT_FALSE(Lua("videoplayer.ClearAllInstance()").GetBool(true));
    VIDEOMASTER* a = Clip("a", "First");
    VIDEOMASTER* b = Clip("b", "Second");
    // Both clips still have the default MEDIA_STOPPED here, so resuming sets stopped instances
    // playing as well as paused ones.
    EXPECT_TRUE(Lua("videoplayer.ResumeAllVideos()").GetBool(false));
    EXPECT_EQ(a->m_playState, MEDIA_PLAYING);
    EXPECT_EQ(b->m_playState, MEDIA_PLAYING);
    EXPECT_TRUE(Lua("videoplayer.PauseAllVideos()").GetBool(false));
    EXPECT_EQ(a->m_playState, MEDIA_PAUSED);
    EXPECT_TRUE(Lua("videoplayer.StopAllVideos()").GetBool(false));
    EXPECT_EQ(b->m_playState, MEDIA_STOPPED);
}

TEST_F(MediaTest, ScriptsFindTheFirstInstanceOfANameIgnoringCase)
{
    VIDEOMASTER* first = Clip("a", "Monitor");
    // Equal to "Monitor" once case is ignored, so only the place in the list tells the two apart:
    // the clip added first is found.
    Clip("b", "monitor");
    EXPECT_EQ(g_videoPlayer->FindObjectInMyContext("MONITOR"), first);
    EXPECT_EQ(g_videoPlayer->FindObjectInMyContext("other"), nullptr);
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("videoplayer"), g_videoPlayer);
}

TEST_F(MediaTest, DeleteInstanceRemovesTheTemplateOfTheNamedInstanceOnly)
{
    Clip("a", "Intro");
    Clip("b", "Outro");
    EXPECT_FALSE(Lua("videoplayer.DeleteInstance('Missing')").GetBool(true));
    EXPECT_EQ(g_videoPlayer->GetInstances().size(), 2u);
    // The command is given the instance name, in any case, but what goes is the template behind
    // it: "INTRO" matches "Intro", whose template "a" leaves the film manager and, with it, the
    // player's list.
    EXPECT_TRUE(Lua("videoplayer.DeleteInstance('INTRO')").GetBool(false));
    EXPECT_EQ(g_VIDEOManager->FindMaster("a"), nullptr);
    ASSERT_EQ(g_videoPlayer->GetInstances().size(), 1u);
    EXPECT_STREQ(g_videoPlayer->GetInstances()[0]->m_instanceName.S(), "Outro");
}

TEST_F(MediaTest, ClearAllInstanceRemovesFilmAndFlashTemplatesFromTheirManagers)
{
    Clip("a", "Clip");
    auto* movie = dynamic_cast<FLASHMASTER*>(g_FLASHManager->AddMaster("m"));
    ASSERT_NE(movie, nullptr);
    g_videoPlayer->AddMediaInstance(movie);
    EXPECT_TRUE(Lua("videoplayer.ClearAllInstance()").GetBool(false));
    EXPECT_EQ(g_VIDEOManager->FindMaster("a"), nullptr);
    EXPECT_EQ(g_FLASHManager->FindMaster("m"), nullptr);
    EXPECT_TRUE(g_videoPlayer->GetInstances().empty());
}

TEST_F(MediaTest, DelMediaInstanceKeepsTheOrderOfTheRest)
{
    COUNTINGINSTANCE a, b, c;
    for (MEDIAINSTANCE* instance :
         {static_cast<MEDIAINSTANCE*>(&a), static_cast<MEDIAINSTANCE*>(&b), static_cast<MEDIAINSTANCE*>(&c)})
        g_videoPlayer->AddMediaInstance(instance);
    g_videoPlayer->DelMediaInstance(&b);
    // Removing an instance that is no longer listed changes nothing, so the list is still a, c.
    // Both are taken out at the end because they are locals, while the player lives until
    // TearDown.
    g_videoPlayer->DelMediaInstance(&b);
    EXPECT_EQ(g_videoPlayer->GetInstances(), (std::vector<MEDIAINSTANCE*>{&a, &c}));
    EXPECT_FALSE(g_videoPlayer->FindMediaInstance(&b));
    g_videoPlayer->DelMediaInstance(&a);
    g_videoPlayer->DelMediaInstance(&c);
}

TEST_F(MediaTest, StepDrawsWhatUpdatesAskForThenRunsEndingScriptsInQueueOrder)
{
    Script("first", "first ran");
    Script("second", "second ran");
    COUNTINGINSTANCE idle, drawn;
    drawn.m_draw = true;
    // Drawing this instance queues "second" in the middle of the step, behind "first", which was
    // queued before it. Scripts run after the drawing, so the same step runs both and leaves the
    // queue empty.
    drawn.m_script = "second";
    g_videoPlayer->AddMediaInstance(&idle);
    g_videoPlayer->AddMediaInstance(&drawn);
    g_videoPlayer->AddEndingScripts("first");
    g_videoPlayer->Step();
    EXPECT_EQ(idle.m_updates, 1);
    EXPECT_EQ(idle.m_renders, 0);
    EXPECT_EQ(drawn.m_renders, 1);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"first ran", "second ran"}));
    EXPECT_TRUE(g_videoPlayer->GetEndingScripts().empty());
    g_videoPlayer->DelMediaInstance(&idle);
    g_videoPlayer->DelMediaInstance(&drawn);
}

TEST_F(MediaTest, WithNoInstanceTheQueueWaitsAndItKeepsItsNamesAfterTheTemplateIsGone)
{
    Script("ending", "ending ran");
    Clip("a", "Clip");
    {
        std::string name = "ending";
        g_videoPlayer->AddEndingScripts(name.c_str());
        // Overwrites the caller's buffer after queueing. The queue must hold its own copy of the
        // text; with a kept pointer the step below would look for the wrong script.
        name = "garbage";
    }
    EXPECT_TRUE(Lua("videoplayer.ClearAllInstance()").GetBool(false));
    // With an empty instance list the step runs no ending scripts and keeps them queued; the next
    // step that has an instance, whichever it is, runs them.
    g_videoPlayer->Step();
    EXPECT_TRUE(Ran().empty());
    COUNTINGINSTANCE later;
    g_videoPlayer->AddMediaInstance(&later);
    g_videoPlayer->Step();
    EXPECT_EQ(Ran(), std::vector<std::string>{"ending ran"});
    g_videoPlayer->DelMediaInstance(&later);
}

namespace
{
// An instance that notes the application's screen hand-over while it updates.
class HOLDWATCHINGINSTANCE : public COUNTINGINSTANCE
{
public:
    // The hold exists only inside Step, which lets go before it returns, so the values have to be
    // read from within an update. Calling the base keeps the update count and its answer, here
    // false, so nothing is drawn.
    bool UpdatePlayer() override
    {
        m_holdsSeen = g_app->m_screenHolds;
        m_ownerSeen = g_app->m_renderOwner;
        return COUNTINGINSTANCE::UpdatePlayer();
    }
    // No hold count is -1, so a value left at -1 means that the update did not run.
    int m_holdsSeen = -1;
    int m_ownerSeen = -1;
};
} // namespace

TEST_F(MediaTest, StepHoldsTheScreenWhileInstancesUpdateAndNestsWithAnotherHolder)
{
    APP app;
    // The global points at a local, so it is cleared again before the test ends.
    g_app = &app;
    // No instance: the hold is not touched.
    g_videoPlayer->Step();
    EXPECT_EQ(app.m_screenHolds, 0);
    EXPECT_EQ(app.m_renderOwner, APP::RENDER_MAIN);

    HOLDWATCHINGINSTANCE instance;
    g_videoPlayer->AddMediaInstance(&instance);
    g_videoPlayer->Step();
    EXPECT_EQ(instance.m_holdsSeen, 1);
    EXPECT_EQ(instance.m_ownerSeen, APP::RENDER_YIELDED) << "the main thread does not draw meanwhile";
    EXPECT_EQ(app.m_screenHolds, 0);
    EXPECT_EQ(app.m_renderOwner, APP::RENDER_MAIN);

    // Another holder (the disc reader's error screen) keeps the screen after the step lets go.
    app.TakeScreenHold(true);
    // Holds are counted: the one taken above makes 1, the step raises it to 2 during the update
    // and drops it back to 1. The main thread gets the screen back only when the last holder lets
    // go.
    g_videoPlayer->Step();
    EXPECT_EQ(instance.m_holdsSeen, 2);
    EXPECT_EQ(app.m_screenHolds, 1);
    EXPECT_EQ(app.m_renderOwner, APP::RENDER_YIELDED);
    app.ReleaseScreenHold();
    EXPECT_EQ(app.m_renderOwner, APP::RENDER_MAIN);
    g_videoPlayer->DelMediaInstance(&instance);
    g_app = nullptr;
}
