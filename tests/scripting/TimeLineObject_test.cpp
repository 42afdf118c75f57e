// Timelines: callback files, which callbacks each playback event fires, the end report and the tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/AttachableResource.h"
#include "resources/DiscFixture.h"
#include "resources/FileSystem.h"
#include "scene/Scene.h"
#include "scripting/RecordingInterpreter.h"
#include "scripting/ScriptingCmdTypes.h"
#include "scripting/TimeLineObject.h"

namespace
{
// Feeds hand-made playback reports to a timeline and checks which callback scripts run. Load
// writes a callback file beside the path that TIMEDMASTER returns and has LoadKeys parse it.
// Report then fills m_track and calls UpdateCallBacks, and the recording command manager gives
// back the scripts that ran. End reports take another way: they reach EXITACTOR through the actor
// id kept in the copy.
class TIMEDMASTER : public RESOURCEMASTER, public TIMELINEOBJECT
{
public:
    TIMEDMASTER() : RESOURCEMASTER(nullptr, "timed") {}
    RESOURCE* NewCopy() override { return new ATTACHABLERESOURCE(this); }
    const char* GetPath() override { return m_path.c_str(); }
    bool CanRunCallbacks(int reproductionId) override { return reproductionId != m_refused; }

    // LoadKeys looks for the callback file at this path with .cfg in place of .fsb.
    std::string m_path = "data/sound/music.fsb";
    // The one playback id to refuse; the tests use -2 for refusing none.
    int m_refused = -2;
};

// Keeps the arguments of the exit calls, so a test can count them and see which copy and playback
// they were about.
class EXITACTOR : public ACTOR
{
public:
    void AnimationExitCallback(ATTACHABLERESOURCE* copy, int listId, int reproductionId) override
    {
        m_exits.push_back({copy, listId, reproductionId});
    }
    struct EXIT
    {
        ATTACHABLERESOURCE* m_copy;
        int m_listId;
        int m_reproductionId;
    };
    std::vector<EXIT> m_exits;
};

ACTOR* MakeExitActor()
{
    return new EXITACTOR;
}
} // namespace

class TimeLineTest : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        ProvideScriptingCmdTypes();
        LoadRunnersInformation();
        m_cmdMgr = new RECORDINGCMDMGR;
        // Callback scripts then go to the native runner, whose record Report reads.
        g_scriptInterpreterDefault = 0;
        g_fileSystem = FILESYSTEMCreator();
        m_master = new TIMEDMASTER;
        // The cast holds because NewCopy makes an ATTACHABLERESOURCE. Fetching the copy this way
        // also puts it among the master's copies in use, without which UpdateCallBacks runs
        // nothing for it.
        m_copy = static_cast<ATTACHABLERESOURCE*>(m_master->GetUnusedCopy());
    }

    void TearDown() override
    {
        delete m_master;
        delete g_scene;
        g_scene = nullptr;
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete m_cmdMgr;
        WithdrawScriptingCmdTypes();
        DiscFixture::TearDown();
    }

    bool Load(const std::string& text)
    {
        Write("data/sound/music.cfg", text);
        return m_master->LoadKeys();
    }

    // The scripts one report runs.
    std::vector<std::string> Report(int event, float previous = 0.0f, float current = 0.0f, int listId = 0)
    {
        // Cleared so that the result holds this report's scripts alone. The contexts are not
        // cleared, and m_track keeps its reproduction id from one report to the next.
        m_cmdMgr->m_native->m_ran.clear();
        m_track.m_event = event;
        m_track.m_previousPosition = previous;
        m_track.m_currentPosition = current;
        m_track.m_listId = listId;
        m_master->UpdateCallBacks(m_copy, &m_track);
        return m_cmdMgr->m_native->m_ran;
    }

    using SCRIPTS = std::vector<std::string>;

    RECORDINGCMDMGR* m_cmdMgr = nullptr;
    TIMEDMASTER* m_master = nullptr;
    ATTACHABLERESOURCE* m_copy = nullptr;
    TRACKINFO m_track;
};

TEST_F(TimeLineTest, TimeCallbackFiresWhenThePositionPassesIt)
{
    ASSERT_TRUE(Load("OnTime = 1.5 Play\n"));
    // A step covers its start but not its end: 1.5 fires for 1.0 to 2.0 and for 1.5 to 2.0, but
    // not for 1.0 to 1.5. A callback on the border of two steps thus runs once, and a step of no
    // length fires nothing.
    EXPECT_EQ(Report(1, 1.0f, 2.0f), SCRIPTS{"Play"});
    EXPECT_EQ(Report(1, 1.5f, 2.0f), SCRIPTS{"Play"});
    EXPECT_EQ(Report(1, 1.0f, 1.5f), SCRIPTS{});
    EXPECT_EQ(Report(1, 1.5f, 1.5f), SCRIPTS{});
}

TEST_F(TimeLineTest, WrappedStepFiresBothEnds)
{
    ASSERT_TRUE(Load("OnTime = 9.5 Late\nrun = 0.2 Early\nOnTime = 5.0 Middle\nOnFrame = 120 Frame\n"));
    // A current position below the previous one means playback wrapped. 9.5 lies after 9.0 and 0.2
    // before 0.5, so both fire, while 5.0 lies in neither part. "run" acts as another word for
    // "OnTime".
    EXPECT_EQ(Report(1, 9.0f, 0.5f), (SCRIPTS{"Late", "Early"}));
    // Frame 120 falls between 1.9 and 2.1, as it does at 60 frames a second: 120 / 60 = 2.0.
    EXPECT_EQ(Report(1, 1.9f, 2.1f), SCRIPTS{"Frame"});
}

TEST_F(TimeLineTest, EachEventRunsItsKinds)
{
    ASSERT_TRUE(Load("OnStart=Start\nOnEnd = End\nOnExit = Exit\nendrun = EndRun\nOnAbort = Abort\n"
                     "OnStop = Stop\nOnLoop = Loop\nOnFirstLoop = First\n"));
    EXPECT_EQ(Report(0), SCRIPTS{"Start"});
    // Events 2, 3 and 4 are three ways of ending. OnExit and endrun run for all three, OnAbort for
    // 3 and 4, OnEnd for 2 alone and OnStop for 3 alone. Scripts run in file order.
    EXPECT_EQ(Report(2), (SCRIPTS{"End", "Exit", "EndRun"}));
    EXPECT_EQ(Report(3), (SCRIPTS{"Exit", "EndRun", "Abort", "Stop"}));
    EXPECT_EQ(Report(4), (SCRIPTS{"Exit", "EndRun", "Abort"}));
    EXPECT_EQ(Report(5), SCRIPTS{"Loop"});
    EXPECT_EQ(Report(6), SCRIPTS{"First"});
    EXPECT_EQ(Report(9), SCRIPTS{});

    ASSERT_TRUE(Load("OnLoop = Loop\n"));
    // Without an OnFirstLoop entry, event 6 falls back on OnLoop; with one, as above, OnLoop stays
    // silent.
    EXPECT_EQ(Report(6), SCRIPTS{"Loop"});
}

TEST_F(TimeLineTest, LineSyntax)
{
    ASSERT_TRUE(Load("\n  \t\n   OnStart \t=  Go  \r\nOdd = Anything\n"));
    // Blank lines, leading blanks, blanks around the equals sign and the carriage return are
    // dropped, but the script's trailing spaces stay.
    EXPECT_EQ(Report(0), SCRIPTS{"Go  "});
    // An unknown key still makes a callback that fires by position, with the whole value as its
    // script.
    EXPECT_EQ(Report(1, -1.0f, 0.5f), SCRIPTS{"Anything"});

    // The second line has no equals sign, so reading stops there: the entry before it stays, the
    // one after it is lost and the load reports failure.
    EXPECT_FALSE(Load("OnStart = Kept\nOnTime 1.0 Broken\nOnEnd = Lost\n"));
    EXPECT_EQ(Report(0), SCRIPTS{"Kept"});
    EXPECT_EQ(Report(2), SCRIPTS{});
    EXPECT_FALSE(Load("# comment\n"));
}

TEST_F(TimeLineTest, ReloadingReplacesListZeroAndMissingFilesChangeNothing)
{
    EXPECT_FALSE(m_master->LoadKeys());
    EXPECT_EQ(m_master->m_listsLoaded, 0);
    EXPECT_EQ(Report(0), SCRIPTS{});

    ASSERT_TRUE(Load("OnStart = A\n"));
    ASSERT_TRUE(Load("OnStart = B\n"));
    // Counts successful loads, not lists: the second load refilled list 0, so A is gone.
    EXPECT_EQ(m_master->m_listsLoaded, 2);
    EXPECT_EQ(Report(0), SCRIPTS{"B"});

    m_master->m_path = "data/sound/none.fsb";
    EXPECT_FALSE(m_master->LoadKeys());
    EXPECT_EQ(m_master->m_listsLoaded, 2);
    EXPECT_EQ(Report(0), SCRIPTS{"B"});
}

TEST_F(TimeLineTest, RefusedOrUnknownPlaybacksFireNothing)
{
    ASSERT_TRUE(Load("OnStart = A\nOnEnd = E\n"));
    m_master->m_refused = m_track.m_reproductionId;
    EXPECT_EQ(Report(0), SCRIPTS{});
    m_master->m_refused = -2;

    // No callbacks were loaded for list 3, so its start passes silently while its end is logged.
    EXPECT_EQ(Report(0, 0, 0, 3), SCRIPTS{});
    EXPECT_EQ(Report(2, 0, 0, 3), SCRIPTS{});
    EXPECT_TRUE(Logged("ReproductionEnded> reproId not found"));

    // A copy that is not among its master's copies in use runs nothing.
    ATTACHABLERESOURCE stray(nullptr);
    // Done by hand because Report passes m_copy.
    m_cmdMgr->m_native->m_ran.clear();
    m_master->UpdateCallBacks(&stray, &m_track);
    EXPECT_TRUE(m_cmdMgr->m_native->m_ran.empty());
}

TEST_F(TimeLineTest, ScriptsRunInTheActorsContextAndTheEndIsReported)
{
    g_scene = new SCENE;
    int actorType = SCENE::RegisterActorType("EXITACTOR", -1, MakeExitActor);
    EXITACTOR* actor = static_cast<EXITACTOR*>(g_scene->CreateActor(actorType));
    ASSERT_NE(actor, nullptr);
    m_copy->m_actorId = actor->GetSafeId();

    ASSERT_TRUE(Load("OnStart = A\nOnStop = S\n"));
    Report(0);
    ASSERT_EQ(m_cmdMgr->m_native->m_contexts.size(), 1u);
    EXPECT_EQ(m_cmdMgr->m_native->m_contexts[0], actor->GetSafeId());

    Report(3);
    EXPECT_TRUE(actor->m_exits.empty());
    // Indexed by list id; until the flag is set, the end of list 0 runs its scripts without
    // telling the actor.
    m_master->m_exitFlags[0] = 1;
    Report(3);
    ASSERT_EQ(actor->m_exits.size(), 1u);
    EXPECT_EQ(actor->m_exits[0].m_copy, m_copy);
    EXPECT_EQ(actor->m_exits[0].m_reproductionId, m_track.m_reproductionId);
    // Event 1 is a step, not an end, so the count stays at one.
    Report(1, 0.0f, 1.0f);
    EXPECT_EQ(actor->m_exits.size(), 1u);
}

TEST_F(TimeLineTest, TracksAreFoundByReproductionIdOrByListId)
{
    TIMELINETRACKCONTAINER container;
    TRACKINFO* first = new TRACKINFO;
    TRACKINFO* second = new TRACKINFO;
    second->m_listId = 4;
    // Reproduction ids are handed out one after another as tracks are built.
    EXPECT_EQ(second->m_reproductionId, first->m_reproductionId + 1);
    EXPECT_EQ(container.AddTrackCopy(first), first->m_reproductionId);
    container.AddTrackCopy(second);

    // A reproduction id outweighs the list id: 99 matches no track, yet the second is found. With
    // -1 the list id decides.
    EXPECT_EQ(container.GetTrack(99, second->m_reproductionId), second);
    EXPECT_EQ(container.GetTrack(4, -1), second);
    EXPECT_EQ(container.GetTrack(0, -1), first);
    // An unknown reproduction id gives null, with no fallback to the track of list 0.
    EXPECT_EQ(container.GetTrack(0, 12345), nullptr);
    container.DeleteTrack(4, -1);
    EXPECT_EQ(container.GetTrack(4, -1), nullptr);
    EXPECT_EQ(container.m_tracks.size(), 1u);
}
