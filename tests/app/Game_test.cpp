// The base match object: its commands, pausing, loading, restarting and what deleting it does to the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MoonvaleRun.h"
#include "app/Game.h"
#include "app/Kernel.h"
#include "host/HostLog.h"
#include "scene/Scene.h"
#include "scripting/ScriptCalls.h"

namespace
{
// CaptureMessages fills this, and SetUp empties it so that a test sees no messages of the one
// before.
std::vector<std::string> g_messages;

// The sink drops the log level, so a test compares the text alone.
void CaptureMessages(HostLogLevel, const char* message)
{
    // The vector holds std::string, so the text is copied and may be read after the caller's
    // buffer is gone.
    g_messages.push_back(message);
}

ACTOR* NewActor()
{
    return new ACTOR();
}

// A match that can be paused and counts its pause and continue calls.
class PAUSINGGAME : public GAME
{
public:
    bool CanBePaused() override { return true; }
    void OnPauseGame() override { ++m_pauses; }
    void OnContinueGame() override { ++m_continues; }
    bool IsLoading() override { return m_loading; }
    // Keeps the paused state at the moment of this call, which lets the restart test see that the
    // pause came first.
    void SetNewGameVals() override { m_newValsPaused = m_paused; }

    int m_pauses = 0;
    int m_continues = 0;
    bool m_loading = false;
    bool m_newValsPaused = false;
};

class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        HostLogSetSink(CaptureMessages);
        g_scene = new SCENE();
        // The ids are static and outlast the fixture object, so those of an earlier test's scene
        // must go before new ones are added.
        s_ids.clear();
        for (int i = 0; i < 3; ++i)
            AddActor();
        // A failed assertion in AddActor only returns from that helper; the count stops the test
        // here.
        ASSERT_EQ(ActorCount(), 3);
    }
    void TearDown() override
    {
        // The scene goes while the sink still stands, and the fixture's kernel and scripts are
        // destroyed only after TearDown.
        delete g_scene;
        g_scene = nullptr;
        HostLogSetSink(nullptr);
    }
    static void AddActor()
    {
        // A static local, so the type is registered once per process however many actors are made.
        static const int actorType = SCENE::RegisterActorType("GameProbe", CMDTYPE_ACTORId, NewActor);
        ACTOR* actor = g_scene->CreateActor(actorType);
        ASSERT_NE(actor, nullptr);
        // The id is kept rather than the pointer, because the tests delete actors and a lookup by
        // id can still be asked afterwards.
        s_ids.push_back(actor->GetSafeId());
    }
    // The actors made by the test that the scene still holds.
    static int ActorCount()
    {
        int count = 0;
        for (const SAFEID& id : s_ids)
            count += g_scene->ActorGet(id) ? 1 : 0;
        return count;
    }
    static inline std::vector<SAFEID> s_ids;

    // Calls the match's command from Lua, the match standing as the root name "game".
    static bool Run(GAME& game, const char* command, const char* arguments = "")
    {
        // The match lives on the test's stack, so the global points at it only during the call.
        // Load with "2" becomes the Lua text "game.Load(2)".
        g_game = &game;
        SRESULT result = SCRIPTCALLS::Lua(std::string("game.") + command + "(" + arguments + ")");
        g_game = nullptr;
        EXPECT_EQ(result.m_type, SRESULT::BOOL) << command;
        return result.m_bool;
    }

    // Members are built in this order and destroyed in reverse, so the kernel outlives the script
    // calls.
    KERNEL m_kernel;
    SCRIPTCALLS m_scripts;
};
} // namespace

TEST_F(GameTest, BaseMatchCannotBePausedAndContinueDoesNothing)
{
    GAME game;
    EXPECT_TRUE(Run(game, "PauseGame"));
    EXPECT_FALSE(game.m_paused);
    EXPECT_TRUE(Run(game, "ContinueGame"));
    EXPECT_FALSE(game.m_paused);
    EXPECT_TRUE(Run(game, "IsPlaying"));
    EXPECT_FALSE(Run(game, "IsLoading"));
    EXPECT_TRUE(Run(game, "ExportStrings"));
    EXPECT_TRUE(game.CanStepActors());
    EXPECT_EQ(ActorCount(), 3);
}

TEST_F(GameTest, PausingCallsItsHooksOncePerChange)
{
    PAUSINGGAME game;
    game.Pause();
    game.Pause();
    EXPECT_TRUE(game.m_paused);
    EXPECT_EQ(game.m_pauses, 1);
    game.Step();
    EXPECT_TRUE(game.m_previousPaused);
    Run(game, "ContinueGame");
    Run(game, "ContinueGame");
    EXPECT_FALSE(game.m_paused);
    EXPECT_EQ(game.m_continues, 1);
    // The match is no longer paused here, so only the loading flag can hold the actors back.
    game.m_loading = true;
    EXPECT_FALSE(game.CanStepActors()) << "actors wait while the match loads";
}

TEST_F(GameTest, LoadWithoutATextEmptiesTheSceneAndLoadsTheEmptyName)
{
    GAME game;
    EXPECT_TRUE(Run(game, "Load", "2"));
    EXPECT_EQ(ActorCount(), 0);
    bool emptyName = false;
    // The whole message is compared: it ends right after "loading ", so a name of any length would
    // not match.
    for (const std::string& message : g_messages)
        emptyName = emptyName || message == "SCENE::Load> error loading ";
    EXPECT_TRUE(emptyName) << "the scene was asked for the empty name";
}

TEST_F(GameTest, RestartAndDeletionDeleteEveryActor)
{
    {
        GAME game;
        game.RestartFromLevel();
        // Counted inside the block, before the match's destructor could delete the actors itself.
        EXPECT_EQ(ActorCount(), 0) << "even when the match cannot be paused";
    }
    AddActor();
    {
        PAUSINGGAME game;
        game.RestartFromLevel();
        EXPECT_EQ(ActorCount(), 0);
        EXPECT_TRUE(game.m_newValsPaused) << "paused before the new values";
        // Made after the restart, these two are still there at the closing brace, so the count of
        // 0 after it comes from the deletion.
        AddActor();
        AddActor();
        EXPECT_EQ(ActorCount(), 2);
    }
    EXPECT_EQ(ActorCount(), 0) << "deleting the match deletes the actors";
}

TEST(GameScript, TheMatchCommandsAnswerScripts)
{
    TESTDISC disc;
    disc.Write("SKU_NOE", "");
    disc.Write("data/scripts/config.lua", "-- config\n");
    // The script starts the match before asking; the answers appear in the order playing, loading,
    // pause, continue.
    disc.Write("data/scripts/init.lua", R"(StartGame()
Log(string.format("match %s %s %s %s", tostring(game.IsPlaying()), tostring(game.IsLoading()),
    tostring(game.PauseGame()), tostring(game.ContinueGame())))
Quit()
)");
    MOONVALERUN run = RunMoonvale(disc, {"--frames", "600", "--log", "log"});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_NE(run.m_output.find("match true false true true"), std::string::npos) << run.m_output;
}
