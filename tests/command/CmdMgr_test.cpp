// Command manager: delayed queues, cancelling, coroutines, interpreter slots, hook order and root names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "command/CmdMgr.h"
#include "host/HostLog.h"

namespace
{
std::vector<std::string> g_logLines;

void CaptureLog(HostLogLevel, const char* message)
{
    g_logLines.push_back(message);
}

// Matches part of a line, so a prefix on the message does not matter. Lines pile up until
// g_logLines is cleared, so an earlier line with the same text also counts.
bool Logged(const std::string& text)
{
    for (const std::string& line : g_logLines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Runs scripts by looking their text up in a table of actions; records what it ran, resumed and cancelled.
class TESTINTERPRETER : public SCRIPTINTERPRETER
{
public:
    // Keeps the pointer and not a copy, so the name must outlive the interpreter; the tests pass
    // literals.
    TESTINTERPRETER(unsigned int type, const char* name) : SCRIPTINTERPRETER(type), m_name(name) {}

    void Init() override { s_initOrder.push_back(m_name); }
    // The text is recorded before its action runs, so m_ran keeps the starting order even when the
    // action schedules more scripts. A text without an action is just recorded.
    bool RunScript(SCRIPTBASE<>* script, const SAFEID& context) override
    {
        const std::string text = script->m_text.S();
        m_ran.push_back(text);
        m_contexts.push_back(context);
        auto action = m_actions.find(text);
        if (action != m_actions.end())
            action->second();
        return true;
    }
    // Hands the expression's own text back as the result, which shows that it reached this
    // interpreter without any real evaluation.
    SRESULT EvaluateCommand(SCRIPTBASE<1>* expression, const SAFEID&) override
    {
        SRESULT result;
        result.SetValue(expression->m_text.S());
        return result;
    }
    bool CompileScript(SCRIPTBASE<>*) override { return false; }
    bool CompileExpression(SCRIPTBASE<1>*) override { return false; }
    const char* GetName() const override { return m_name; }
    const char* GetMyselfName() const override { return "me"; }
    // Handles are small numbers dressed as pointers: the first yield gives 1, the next 2. Counting
    // up before the conversion keeps 0 out, because a null handle means that the yield failed.
    void* YieldScript() override { return m_canYield ? reinterpret_cast<void*>(++m_nextHandle) : nullptr; }
    void CancelScript(void* handle) override { m_cancelled.push_back(reinterpret_cast<intptr_t>(handle)); }
    // Works like RunScript, but finds its action by handle number, so a test can act from inside a
    // resumed coroutine.
    bool ResumeScript(void* handle, const SAFEID&) override
    {
        const intptr_t id = reinterpret_cast<intptr_t>(handle);
        m_resumed.push_back(id);
        auto action = m_resumeActions.find(id);
        if (action != m_resumeActions.end())
            action->second();
        return true;
    }

    const char* m_name;
    std::map<std::string, std::function<void()>> m_actions;
    std::map<intptr_t, std::function<void()>> m_resumeActions;
    std::vector<std::string> m_ran;
    std::vector<SAFEID> m_contexts;
    std::vector<intptr_t> m_resumed;
    std::vector<intptr_t> m_cancelled;
    bool m_canYield = true;
    intptr_t m_nextHandle = 0;

    // Shared by all instances, because the order between different interpreters is what gets
    // checked. A test must clear it before calling Init.
    static std::vector<std::string> s_initOrder;
};

std::vector<std::string> TESTINTERPRETER::s_initOrder;

// The clocks and the match state the manager is given, as the kernel and the match object give them.
CMDCLOCKS s_clocks;
CMDCLOCKS ClocksStandIn()
{
    return s_clocks;
}

bool s_playing = false;
bool PlayingStandIn()
{
    return s_playing;
}

// The next pointer is read before the node is deleted. m_last is reset as well, since it would
// otherwise point at a freed node.
void ClearHookList(PLUGINFUNCLIST& list)
{
    while (PLUGINFUNCNODE* node = list.m_first)
    {
        list.m_first = node->m_next;
        delete node;
    }
    list.m_last = nullptr;
}

const SAFEID CONTEXT_A(1, 1, SAFEIDTYPE_ACTOR);
const SAFEID CONTEXT_B(2, 2, SAFEIDTYPE_ACTOR);

class CmdMgrTest : public ::testing::Test
{
protected:
    // The manager is made anew for each test, with interpreters in slots 0 and 1 only; the tests
    // use types 2 and 3 as missing ones. The fixture does not delete the registered interpreters
    // itself.
    void SetUp() override
    {
        g_logLines.clear();
        HostLogSetSink(CaptureLog);
        s_clocks = CMDCLOCKS();
        s_playing = false;
        CMDMGR::SetClockSource(ClocksStandIn);
        CMDMGR::SetInGameQuery(PlayingStandIn);
        m_manager = CMDMGRCreator();
        g_cmdMgr = m_manager;
        m_native = new TESTINTERPRETER(0, "kvn");
        m_lua = new TESTINTERPRETER(1, "lua");
        m_manager->RegisterScriptInterpreter(0, m_native);
        m_manager->RegisterScriptInterpreter(1, m_lua);
    }

    // Clears the global hook list too, so that entries do not pile up from one test to the next.
    void TearDown() override
    {
        delete m_manager;
        g_cmdMgr = nullptr;
        CMDMGR::SetClockSource(nullptr);
        CMDMGR::SetInGameQuery(nullptr);
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
        HostLogSetSink(nullptr);
    }

    // A heap-allocated native script, as the delay commands hand it over.
    static SCRIPTBASE<>* Script(const char* text) { return new SCRIPTBASE<>(text, 0); }

    // Lets one test body serve all four queues. The queue picks the time or the frame call, and
    // the flag picks the real or the game clock: QUEUE_REAL_FRAMES with 2.0 becomes
    // ScheduleScriptAtFrame with frame 2 and true. The due value is a point on that clock, and its
    // fraction is dropped for the frame queues.
    void ScheduleOn(int queue, const char* text, float due, const SAFEID& context = CONTEXT_A)
    {
        if (queue == CMDMGR::QUEUE_GAME_TIME || queue == CMDMGR::QUEUE_REAL_TIME)
            m_manager->ScheduleScriptAtTime(Script(text), due, queue == CMDMGR::QUEUE_REAL_TIME, context);
        else
            m_manager->ScheduleScriptAtFrame(Script(text), static_cast<int>(due),
                                             queue == CMDMGR::QUEUE_REAL_FRAMES, context);
    }

    // Moves all four clocks together, so a test need not know which one its queue follows.
    void SetClocks(float value)
    {
        s_clocks.m_gameTime = value;
        s_clocks.m_realTime = value;
        s_clocks.m_gameFrames = static_cast<int>(value);
        s_clocks.m_realFrames = static_cast<int>(value);
    }

    static int QueueLength(DELAYEDSCRIPT* head)
    {
        int length = 0;
        for (; head; head = head->m_next)
            ++length;
        return length;
    }

    CMDMGR* m_manager = nullptr;
    TESTINTERPRETER* m_native = nullptr;
    TESTINTERPRETER* m_lua = nullptr;
};

TEST_F(CmdMgrTest, EveryQueueRunsInDueOrderAndFifoAmongEqualDues)
{
    for (int queue = 0; queue < CMDMGR::QUEUE_COUNT; ++queue)
    {
        SCOPED_TRACE(queue);
        m_native->m_ran.clear();
        SetClocks(0.0f);
        // Scheduled out of order on purpose, with dues 3, 2, 1, 2, 1, so that neither plain
        // insertion order nor an unstable sort would pass.
        ScheduleOn(queue, "late", 3.0f);
        ScheduleOn(queue, "two-first", 2.0f);
        ScheduleOn(queue, "one-first", 1.0f);
        ScheduleOn(queue, "two-second", 2.0f);
        ScheduleOn(queue, "one-second", 1.0f);

        m_manager->Step();
        EXPECT_TRUE(m_native->m_ran.empty());

        SetClocks(2.0f); // a due value equal to the clock runs
        m_manager->Step();
        EXPECT_EQ(m_native->m_ran,
                  (std::vector<std::string>{"one-first", "one-second", "two-first", "two-second"}));
        // Only "late", due at 3, is still waiting at clock 2.
        EXPECT_EQ(QueueLength(m_manager->m_queues[queue]), 1);

        SetClocks(10.0f);
        m_manager->Step();
        // A second step at the same clock shows that a finished script does not run again: four
        // earlier runs plus "late" make 5.
        m_manager->Step();
        EXPECT_EQ(m_native->m_ran.back(), "late");
        EXPECT_EQ(m_native->m_ran.size(), 5u);
        EXPECT_EQ(m_manager->m_queues[queue], nullptr);
    }
}

TEST_F(CmdMgrTest, EachQueueFollowsOnlyItsOwnClock)
{
    // Exactly one of the two member pointers is set in each row; the other is null and tells the
    // test which kind of clock to move.
    struct CASE
    {
        int queue;
        float CMDCLOCKS::*timeClock;
        int CMDCLOCKS::*frameClock;
    };
    const CASE cases[] = {
        {CMDMGR::QUEUE_GAME_TIME, &CMDCLOCKS::m_gameTime, nullptr},
        {CMDMGR::QUEUE_REAL_TIME, &CMDCLOCKS::m_realTime, nullptr},
        {CMDMGR::QUEUE_GAME_FRAMES, nullptr, &CMDCLOCKS::m_gameFrames},
        {CMDMGR::QUEUE_REAL_FRAMES, nullptr, &CMDCLOCKS::m_realFrames},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.queue);
        m_native->m_ran.clear();
        SetClocks(0.0f);
        ScheduleOn(c.queue, "due", 5.0f);

        // Every other clock running far ahead (a paused match holds the game clocks) leaves the entry
        // waiting.
        SetClocks(100.0f);
        // Pulls the queue's own clock back to 4, one short of the due value 5, while the other
        // three stay at 100. A queue reading the wrong clock would run the script here.
        if (c.timeClock)
            s_clocks.*c.timeClock = 4.0f;
        else
            s_clocks.*c.frameClock = 4;
        m_manager->Step();
        EXPECT_TRUE(m_native->m_ran.empty());

        // The own clock now reaches the due value exactly, which is enough to run.
        if (c.timeClock)
            s_clocks.*c.timeClock = 5.0f;
        else
            s_clocks.*c.frameClock = 5;
        m_manager->Step();
        EXPECT_EQ(m_native->m_ran, std::vector<std::string>{"due"});
    }
}

TEST_F(CmdMgrTest, ScriptsMayScheduleWhileStepWalksTheQueues)
{
    SetClocks(1.0f);
    // This action runs inside Step, while the manager is still in the middle of its real-time
    // queue.
    m_native->m_actions["first"] = [this]
    {
        // Behind the walk position of the queue being walked: runs in this frame.
        ScheduleOn(CMDMGR::QUEUE_REAL_TIME, "same-queue", 1.0f);
        // Into a queue already walked: waits for the next frame although already due.
        ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "walked-queue", 0.0f);
        // Into a queue not walked yet: runs in this frame.
        ScheduleOn(CMDMGR::QUEUE_REAL_FRAMES, "later-queue", 1.0f);
        // Not yet due.
        ScheduleOn(CMDMGR::QUEUE_REAL_TIME, "future", 2.0f);
    };
    ScheduleOn(CMDMGR::QUEUE_REAL_TIME, "first", 1.0f);

    m_manager->Step();
    // The order shows the walk: the real-time queue is finished, including the entry added to it,
    // before the real-frames queue starts.
    EXPECT_EQ(m_native->m_ran, (std::vector<std::string>{"first", "same-queue", "later-queue"}));

    // The clocks have not moved. "walked-queue" runs now because this walk begins again at the
    // game-time queue, while "future", due at 2, stays as the one entry left.
    m_manager->Step();
    EXPECT_EQ(m_native->m_ran.back(), "walked-queue");
    EXPECT_EQ(QueueLength(m_manager->m_queues[CMDMGR::QUEUE_REAL_TIME]), 1);
}

TEST_F(CmdMgrTest, ScriptsMayCancelWhileStepWalksTheQueues)
{
    SetClocks(1.0f);
    // Cancels entries of CONTEXT_B from within a running script of CONTEXT_A. One of them,
    // "b-now", is the very next entry of the queue being walked, so the walk must not run it and
    // must still get to "a-now" behind it.
    m_native->m_actions["cleaner"] = [this] { m_manager->CleanAllCommands(false, CONTEXT_B); };
    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "cleaner", 1.0f, CONTEXT_A);
    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "b-now", 1.0f, CONTEXT_B);
    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "a-now", 1.0f, CONTEXT_A);
    ScheduleOn(CMDMGR::QUEUE_REAL_FRAMES, "b-other-queue", 1.0f, CONTEXT_B);
    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "b-later", 5.0f, CONTEXT_B);
    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "a-later", 5.0f, CONTEXT_A);

    m_manager->Step();
    EXPECT_EQ(m_native->m_ran, (std::vector<std::string>{"cleaner", "a-now"}));
    // The cancelled entries are freed by the same step.
    EXPECT_EQ(QueueLength(m_manager->m_queues[CMDMGR::QUEUE_GAME_TIME]), 1);
    // "b-other-queue" was cancelled before the walk reached its queue, so it neither ran nor
    // stayed linked.
    EXPECT_EQ(m_manager->m_queues[CMDMGR::QUEUE_REAL_FRAMES], nullptr);

    SetClocks(10.0f);
    m_manager->Step();
    EXPECT_EQ(m_native->m_ran.back(), "a-later");
    // Of six scheduled scripts, the three of CONTEXT_B are gone and the three of CONTEXT_A have
    // run.
    EXPECT_EQ(m_native->m_ran.size(), 3u);
}

TEST_F(CmdMgrTest, CleaningFiltersByContextAndInGameState)
{
    s_playing = false;
    // An entry takes on the match state at the moment it is scheduled. These two count as outside
    // a match, and the two scheduled after s_playing turns true count as in one.
    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "menu-a", 1.0f, CONTEXT_A);
    ScheduleOn(CMDMGR::QUEUE_REAL_TIME, "menu-b", 1.0f, CONTEXT_B);
    s_playing = true;
    ScheduleOn(CMDMGR::QUEUE_GAME_FRAMES, "match-a", 1.0f, CONTEXT_A);
    ScheduleOn(CMDMGR::QUEUE_REAL_FRAMES, "match-b", 1.0f, CONTEXT_B);

    // Both conditions must hold. "match-b" goes, "menu-b" stays because it was not scheduled in a
    // match, and "match-a" stays because its context differs.
    m_manager->CleanAllCommands(true, CONTEXT_B);
    // No entry has this context, so nothing is cancelled even though the in-game condition is off.
    m_manager->CleanAllCommands(false, SAFEID(99, 1, SAFEIDTYPE_ACTOR));
    SetClocks(1.0f);
    m_manager->Step();
    EXPECT_EQ(m_native->m_ran, (std::vector<std::string>{"menu-a", "menu-b", "match-a"}));

    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "match-1", 1.0f, CONTEXT_A);
    // The match is over before the cleaning below, yet "match-1" is still cancelled: the state
    // stored with the entry decides, not the present one.
    s_playing = false;
    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "menu-1", 1.0f, CONTEXT_B);
    // An invalid handle stands for any context, which leaves the in-game flag as the one
    // condition.
    m_manager->CleanAllCommands(true, SAFEID::NOTVALID);
    m_manager->Step();
    EXPECT_EQ(m_native->m_ran.back(), "menu-1");
    EXPECT_EQ(m_native->m_ran.size(), 4u);

    ScheduleOn(CMDMGR::QUEUE_GAME_TIME, "x", 1.0f, CONTEXT_A);
    ScheduleOn(CMDMGR::QUEUE_REAL_FRAMES, "y", 1.0f, CONTEXT_B);
    // With neither condition in force the queues are emptied completely; the run count stays at 4.
    m_manager->CleanAllCommands(false, SAFEID::NOTVALID);
    m_manager->Step();
    EXPECT_EQ(m_native->m_ran.size(), 4u);
    for (DELAYEDSCRIPT* head : m_manager->m_queues)
        EXPECT_EQ(head, nullptr);
}

TEST_F(CmdMgrTest, CoroutinesResumeWhenDueAndAreCancelledExactlyOnce)
{
    // With the clocks at 0, the delays passed below are also the due values.
    SetClocks(0.0f);
    ASSERT_TRUE(m_manager->YieldScriptForFrames(2, false, CONTEXT_A, 1));  // handle 1, game frames
    ASSERT_TRUE(m_manager->YieldScriptForTime(1.5f, true, CONTEXT_B, 1));  // handle 2, real time
    ASSERT_TRUE(m_manager->YieldScriptForTime(9.0f, false, CONTEXT_B, 1)); // handle 3, game time

    SetClocks(1.0f);
    m_manager->Step();
    EXPECT_TRUE(m_lua->m_resumed.empty());
    SetClocks(2.0f);
    m_manager->Step();
    // Handle 2 comes first although it was yielded second and both are due, because the real-time
    // queue is walked before the game-frames queue.
    EXPECT_EQ(m_lua->m_resumed, (std::vector<intptr_t>{2, 1}));

    m_manager->CleanAllCommands(false, CONTEXT_B);
    // The second cleaning must find nothing left. Handle 3 is cancelled once, and handle 2, also
    // of CONTEXT_B, is not cancelled at all because it has already been resumed.
    m_manager->CleanAllCommands(false, CONTEXT_B);
    EXPECT_EQ(m_lua->m_cancelled, std::vector<intptr_t>{3});
    // Well past the due value 9 of handle 3, so a cancelled coroutine still in the queue would be
    // resumed here.
    SetClocks(10.0f);
    m_manager->Step();
    EXPECT_EQ(m_lua->m_resumed.size(), 2u);
    EXPECT_TRUE(m_native->m_ran.empty());
}

TEST_F(CmdMgrTest, CoroutineThatCleansItsOwnDelaysIsNotCancelledWhileItRuns)
{
    SetClocks(0.0f);
    ASSERT_TRUE(m_manager->YieldScriptForTime(1.0f, false, CONTEXT_A, 1)); // handle 1
    // The coroutine cleans the context it was queued under while it is being resumed. Its own
    // entry must no longer count as waiting, or the manager would cancel a handle that is in use.
    m_lua->m_resumeActions[1] = [this] { m_manager->CleanAllCommands(false, CONTEXT_A); };
    SetClocks(1.0f);
    m_manager->Step();
    EXPECT_EQ(m_lua->m_resumed, std::vector<intptr_t>{1});
    EXPECT_TRUE(m_lua->m_cancelled.empty());
}

TEST_F(CmdMgrTest, YieldFailuresQueueNothing)
{
    // Two separate failures follow: first an interpreter that returns no handle, then a type with
    // no interpreter in its slot. Neither may leave an entry behind.
    m_lua->m_canYield = false;
    EXPECT_FALSE(m_manager->YieldScriptForTime(1.0f, false, CONTEXT_A, 1));
    EXPECT_TRUE(Logged("could not yield script!"));
    EXPECT_FALSE(m_manager->YieldScriptForFrames(1, true, CONTEXT_A, 2));
    EXPECT_TRUE(Logged("missing interpreter for type 2"));
    for (DELAYEDSCRIPT* head : m_manager->m_queues)
        EXPECT_EQ(head, nullptr);
}

TEST_F(CmdMgrTest, DelayedScriptRunsOnTheInterpreterOfItsHolder)
{
    SetClocks(1.0f);
    m_manager->ScheduleScriptAtTime(new SCRIPTBASE<>("in lua", 1), 1.0f, false, CONTEXT_B);
    // Scheduling accepts a type without an interpreter; the failure shows when the script comes
    // due. The entry must still leave the queue, or it would come up again at each step.
    m_manager->ScheduleScriptAtTime(new SCRIPTBASE<>("nowhere", 3), 1.0f, false, CONTEXT_B);
    m_manager->Step();
    EXPECT_EQ(m_lua->m_ran, std::vector<std::string>{"in lua"});
    EXPECT_EQ(m_lua->m_contexts, std::vector<SAFEID>{CONTEXT_B});
    EXPECT_TRUE(m_native->m_ran.empty());
    EXPECT_TRUE(Logged("missing interpreter for type 3"));
    EXPECT_EQ(m_manager->m_queues[CMDMGR::QUEUE_GAME_TIME], nullptr);
}

TEST_F(CmdMgrTest, InterpreterSlotsKeepTheFirstRegistration)
{
    TESTINTERPRETER* second = new TESTINTERPRETER(0, "other");
    EXPECT_FALSE(m_manager->RegisterScriptInterpreter(0, second));
    EXPECT_TRUE(Logged("Script interpreter for type 0 already registered!"));
    EXPECT_EQ(m_manager->m_interpreters[0], m_native);
    // A refused interpreter still belongs to the caller, so the test frees it.
    delete second;

    EXPECT_STREQ(m_manager->GetInterpreterName(1), "lua");
    // The search by name ignores case, and an unknown name gives null.
    EXPECT_EQ(m_manager->GetScriptInterpreter("LUA"), m_lua);
    EXPECT_EQ(m_manager->GetScriptInterpreter("python"), nullptr);

    EXPECT_TRUE(m_manager->Run("hello", CONTEXT_A, 1));
    EXPECT_EQ(m_lua->m_ran, std::vector<std::string>{"hello"});
    EXPECT_FALSE(m_manager->Run("hello", CONTEXT_A, 2));
    EXPECT_STREQ(m_manager->EvaluateCommand("1 + 1", CONTEXT_A, 0).GetString(""), "1 + 1");
    // Without an interpreter the caller gets a result of type NOTSET, and the reason is in the
    // log.
    EXPECT_EQ(m_manager->EvaluateCommand("1 + 1", CONTEXT_A, 3).GetType(), SRESULT::NOTSET);
    EXPECT_TRUE(Logged("missing interpreter for type 3"));
}

TEST_F(CmdMgrTest, DefaultInterpreterResetsTheEmptyHolders)
{
    // The leftover text shows that changing the default replaces the whole shared empty holder and
    // not just its interpreter type.
    SCRIPTBASE<>::EMPTY = SCRIPTBASE<>("leftover", 0);
    CMDMGR::SetScriptInterpreterDefault(1);
    EXPECT_EQ(g_scriptInterpreterDefault, 1u);
    EXPECT_EQ(SCRIPTBASE<>::EMPTY.m_interpreterType, 1u);
    EXPECT_EQ(SCRIPTBASE<1>::EMPTY.m_interpreterType, 1u);
    EXPECT_TRUE(SCRIPTBASE<>::EMPTY.IsEmpty());
    // The default is global and TearDown does not reset it, so it goes back to 0 here.
    CMDMGR::SetScriptInterpreterDefault(0);
}

std::vector<std::string> g_hookCalls;

// Runs in the middle of Init. It notes how many types are registered by then, and it adds an
// interpreter to show that hooks finish before the interpreters are initialised.
void PluginHook()
{
    g_hookCalls.push_back("plugin, types so far " + std::to_string(g_cmdMaxRunnerTypes));
    g_cmdMgr->RegisterScriptInterpreter(2, new TESTINTERPRETER(2, "third"));
}

TEST(CmdMgrHooks, EngineRegistrationRunsFirstThenInterpretersInit)
{
    // This test does not use the fixture, so it starts from an empty list by its own doing.
    ClearHookList(g_FUNCLIST_CmdLoadRunners);
    g_FUNCLIST_CmdLoadRunners.PushBack(PluginHook); // a plug-in appends before the manager exists
    CMDMGR* manager = CMDMGRCreate();
    g_cmdMgr = manager;
    ASSERT_NE(g_FUNCLIST_CmdLoadRunners.m_first, nullptr);
    // Creating the manager has put the engine's entry at the head, in front of a hook that was
    // already there.
    EXPECT_EQ(g_FUNCLIST_CmdLoadRunners.m_first->m_func, &LoadRunnersInformation);
    EXPECT_EQ(g_FUNCLIST_CmdLoadRunners.m_first->m_next->m_prev, g_FUNCLIST_CmdLoadRunners.m_first);
    EXPECT_EQ(g_FUNCLIST_CmdLoadRunners.m_last->m_func, &PluginHook);

    // Slot 1 is filled before slot 0, yet Init is expected to go by slot number: "kvn", "lua",
    // then "third" from the hook.
    manager->RegisterScriptInterpreter(1, new TESTINTERPRETER(1, "lua"));
    manager->RegisterScriptInterpreter(0, new TESTINTERPRETER(0, "kvn"));
    g_hookCalls.clear();
    TESTINTERPRETER::s_initOrder.clear();
    manager->Init();
    // The engine's types have the ids 0 to 87, so a count of 88 means that they were all in place
    // before the plug-in's hook ran.
    EXPECT_EQ(g_hookCalls, std::vector<std::string>{"plugin, types so far 88"});
    EXPECT_EQ(TESTINTERPRETER::s_initOrder, (std::vector<std::string>{"kvn", "lua", "third"}));

    delete manager;
    g_cmdMgr = nullptr;
    ClearHookList(g_FUNCLIST_CmdLoadRunners);
}

TEST(PluginFuncList, EngineEntriesGoToTheHeadAndRunFirst)
{
    // Static, because the list takes plain functions and a lambda that captures a local could not
    // become one. It is cleared in case the test runs more than once in the same process.
    static std::string order;
    order.clear();
    PLUGINFUNCLIST list;
    list.PushBack([] { order += "p1 "; });
    list.PushBack([] { order += "p2 "; });
    list.PushFront([] { order += "engine "; });
    list.Run();
    EXPECT_EQ(order, "engine p1 p2 ");
    // Both directions are checked, as adding at the head after two entries at the tail has to mend
    // the links on each side.
    EXPECT_EQ(list.m_first->m_prev, nullptr);
    EXPECT_EQ(list.m_last->m_next, nullptr);
    EXPECT_EQ(list.m_last->m_prev->m_next, list.m_last);
}

class TESTROOT : public CMDBASE
{
public:
    CMDBASE* GetCmdParent() override { return nullptr; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }
};

// Returns the same object on each call, so tests can compare a lookup's result with another call.
CMDBASE* GetTestRoot()
{
    static TESTROOT root;
    return &root;
}

// Starts each test from an empty table, as at program start, and gives the other tests' rows back afterwards.
class RootNamespaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_logLines.clear();
        HostLogSetSink(CaptureLog);
        // Copies the whole table and not just the rows in use. Setting the count to 0 is then
        // enough to empty it, and TearDown puts back both the rows and the count.
        std::memcpy(m_savedRows, CMDMGR::s_rootNamespaceObjects, sizeof(m_savedRows));
        m_savedCount = CMDMGR::s_rootNamespaceObjectCount;
        CMDMGR::s_rootNamespaceObjectCount = 0;
        CMDMGR::RegisterRootNamespaceObjects(); // as the kernel's constructor does
        CMDMGR::RegisterRootNamespaceObject("testroot", GetTestRoot);
    }
    void TearDown() override
    {
        std::memcpy(CMDMGR::s_rootNamespaceObjects, m_savedRows, sizeof(m_savedRows));
        CMDMGR::s_rootNamespaceObjectCount = m_savedCount;
        HostLogSetSink(nullptr);
    }

    ROOTNAMESPACEOBJECT m_savedRows[CMDMGR::ROOT_NAMESPACE_OBJECTS_MAX];
    int m_savedCount = 0;
};

TEST_F(RootNamespaceTest, EngineRowsComeInTheirOrderAndNamesIgnoreCase)
{
    const char* names[] = {"scene",   "game",   "var", "camera",    "renderer",  "resources",
                           "trigger", "netman", "gui", "guiscreen", "guimessage"};
    for (int row = 0; row < 11; ++row)
        EXPECT_STREQ(CMDMGR::s_rootNamespaceObjects[row].m_name, names[row]);

    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("TestRoot"), GetTestRoot());
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("nothing"), nullptr);
    // The cast picks the overload that takes a name; another one takes a SAFEID.
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject(static_cast<const char*>(nullptr)), nullptr);

    CMDMGR::RegisterRootNamespaceObject("Scene", GetTestRoot);
    EXPECT_TRUE(Logged("root namespace object 'Scene' already registered!"));
    // The refused row must not replace the engine's. If it had, this lookup would return the test
    // root instead of null.
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject("scene"), nullptr);
}

TEST_F(RootNamespaceTest, InitGivesNameRegistryKeyAndHandle)
{
    TESTROOT object;
    CMDMGR::InitRootNamespaceObject(&object, "TESTROOT");
    int row = 0;
    // The search has no end check; it relies on SetUp having registered "testroot".
    while (std::string(CMDMGR::s_rootNamespaceObjects[row].m_name) != "testroot")
        ++row;
    // The object gets the spelling of the table row, not the "TESTROOT" passed in.
    EXPECT_STREQ(object.GetName().S(), "testroot");
    EXPECT_STREQ(object.m_registryKey.S(), "testroot");
    EXPECT_EQ(object.GetSafeId(), SAFEID(0, static_cast<short>(row), SAFEIDTYPE_NAMESPACEROOT));
    // The handle carries the row number and is resolved through that row's getter, so it leads to
    // GetTestRoot's object and not to the local one that was given the handle.
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject(object.GetSafeId()), GetTestRoot());

    TESTROOT stranger;
    CMDMGR::InitRootNamespaceObject(&stranger, "unknown");
    EXPECT_TRUE(Logged("trying to initialize a root namespace object that is not registered! unknown"));
    EXPECT_EQ(stranger.GetSafeId(), SAFEID::NOTVALID);
}

TEST_F(RootNamespaceTest, HandlesOutsideTheTableGiveNothing)
{
    // The nearest row numbers outside the table: -1 in front of it, and the count itself, one past
    // the last row.
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject(SAFEID(0, -1, SAFEIDTYPE_NAMESPACEROOT)), nullptr);
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject(SAFEID(0, static_cast<short>(CMDMGR::s_rootNamespaceObjectCount),
                                                    SAFEIDTYPE_NAMESPACEROOT)),
              nullptr);

    CMDMGR manager;
    // Handles of the custom type are passed on to the manager, so one has to be in place.
    g_cmdMgr = &manager;
    EXPECT_EQ(CMDBASE::GetObject(SAFEID(0, 0, SAFEIDTYPE_CUSTOM)), nullptr);
    EXPECT_TRUE(Logged("GetCustomObject> Unknown SAFEID type"));
    // Both lookups log the same text, so the first line must go before the second can be checked.
    g_logLines.clear();
    EXPECT_EQ(manager.GetCustomObject(SAFEID(0, 0, SAFEIDTYPE_ACTOR)), nullptr);
    EXPECT_TRUE(Logged("GetCustomObject> Unknown SAFEID type"));
    g_cmdMgr = nullptr;
    ClearHookList(g_FUNCLIST_CmdLoadRunners);
}

TEST_F(RootNamespaceTest, RefusesLongNamesAndAFullTable)
{
    // One character over the limit of 50; the name of exactly 50 further down is accepted.
    const std::string longName(51, 'n');
    CMDMGR::RegisterRootNamespaceObject(longName.c_str(), GetTestRoot);
    EXPECT_TRUE(Logged("cannot register root namespace objects with name longer than 50! registering '" +
                       longName + "' failed"));
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject(longName.c_str()), nullptr);
    const std::string longest(50, 'm');
    CMDMGR::RegisterRootNamespaceObject(longest.c_str(), GetTestRoot);
    EXPECT_EQ(CMDMGR::GetRootNamespaceObject(longest.c_str()), GetTestRoot());

    const int countBefore = CMDMGR::s_rootNamespaceObjectCount;
    // The row number in each filler name keeps it unique, since a duplicate would be refused and
    // leave the table short of full.
    for (int i = countBefore; i < CMDMGR::ROOT_NAMESPACE_OBJECTS_MAX; ++i)
        CMDMGR::RegisterRootNamespaceObject(("filler" + std::to_string(i)).c_str(), GetTestRoot);
    EXPECT_EQ(CMDMGR::s_rootNamespaceObjectCount, CMDMGR::ROOT_NAMESPACE_OBJECTS_MAX);
    g_logLines.clear();
    CMDMGR::RegisterRootNamespaceObject("onetoomany", GetTestRoot);
    EXPECT_TRUE(
        Logged("cannot register more than 32 root namespace objects! registering 'onetoomany' failed"));
    EXPECT_EQ(CMDMGR::s_rootNamespaceObjectCount, CMDMGR::ROOT_NAMESPACE_OBJECTS_MAX);
}
} // namespace
