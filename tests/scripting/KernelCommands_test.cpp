// The scripting root object's commands: values and text as a table of cases, then flow control, delays
// through the command manager's queues, waits, actors, named strings and formatted text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KorvanFixture.h"
#include "LuaFixture.h"
#include "actors/Actor.h"
#include "app/Game.h"
#include "gui/gui.h"
#include "resources/Resources.h"
#include "scene/Scene.h"
#include "scripting/InterpolationManager.h"
#include "scripting/Scripts.h"
#include "text/UniStringsManager.h"
#include "scripting/ScriptCalls.h"

// A control with a TimeSpace enumeration: Game (0) or Real (1).
const CMDENUMWORD TIMESPACEWORDS[] = {"Game", "Real", ""};

class TIMEDCONTROL : public GUICONTROL
{
    KORVAN_CMD_DECLARE(TIMEDCONTROL, GUICONTROL)

public:
    // The control starts with an invalid id; the test expects a valid one only after
    // RegisterControl.
    TIMEDCONTROL() : GUICONTROL(SAFEID::NOTVALID, nullptr, nullptr) {}
    int GetTimeSpace() const { return m_timeSpace; }
    void SetTimeSpace(int v) { m_timeSpace = v; }

    // An index into TIMESPACEWORDS, so a new control starts on Game.
    int m_timeSpace = 0;
};

KORVAN_CMD_DEFINE_TYPE_ID(TIMEDCONTROL)
KORVAN_CMD_DEFINE(TIMEDCONTROL, GUICONTROL)

CMDINFO TIMEDCONTROL::_CMD_TIMEDCONTROL[] = {KORVAN_CMD_END_ROW};
// The enumeration row ties the stored index to its word, so 1 reads as Real.
ATTINFO TIMEDCONTROL::_ATT_TIMEDCONTROL[] = {
    AttEnumRow("TimeSpace", TIMESPACEWORDS, &TIMEDCONTROL::GetTimeSpace, &TIMEDCONTROL::SetTimeSpace),
    KORVAN_ATT_END_ROW,
};

namespace
{
// A result of another type gives a marker text, so a mismatch shows up in the failed comparison
// and the wide pointer is not read when it is not the active value.
std::wstring WideOf(const SRESULT& value)
{
    return value.GetType() == SRESULT::UNICODESTRING ? std::wstring(value.m_pUnicodeString) : L"<not wide>";
}

class KernelCommandsTest : public KorvanTest
{
};

TEST_F(KernelCommandsTest, TheRootObjectIsTheScriptingRoot)
{
    EXPECT_EQ(g_scriptingRootObject, m_root);
    EXPECT_EQ(m_root->GetSafeId(), SAFEID(0, 0, SAFEIDTYPE_SCRIPTINGROOT));
    EXPECT_STREQ(m_root->GetCmdString(), "KERNELCOMMANDS");
    EXPECT_EQ(m_root->GetCmdFatherType(), CMDTYPE_CMDBASEId);
    EXPECT_EQ(m_root->FindObjectInMyContext("probe"), m_probe);
    EXPECT_EQ(m_root->GetCmdParent(), nullptr);
    EXPECT_FLOAT_EQ(m_root->GetTimeFactor(), 1.0f);
    // The root's own attributes are not found by name.
    EXPECT_EQ(Eval("TimeFactor").GetType(), SRESULT::NOTSET);

    KERNELCOMMANDS* other = KERNELCOMMANDSCreator();
    // Making a second root object replaces the global one, and deleting it below leaves the global
    // null.
    EXPECT_EQ(g_scriptingRootObject, other);
    other->SetTimeFactor(0.5f);
    // Attributes are copied from an object of the same type, here the factor 0.5; the probe, being
    // of another type, is refused.
    EXPECT_TRUE(m_root->DoCloneAttributes(other));
    EXPECT_FLOAT_EQ(m_root->GetTimeFactor(), 0.5f);
    EXPECT_FALSE(m_root->DoCloneAttributes(m_probe));
    delete other;
    EXPECT_EQ(g_scriptingRootObject, nullptr);
    // The fixture's own root has to be put back, since the rest of the fixture expects it to be
    // the global one.
    g_scriptingRootObject = m_root;
}

// Each row gives a script, the type expected of its result and that result as text. An unset
// result has an empty text. All rows write to the same log, which is checked after the table.
TEST_F(KernelCommandsTest, ValuesAndTextTable)
{
    // Text compares without regard to case, but texture names do not. A text and a number are
    // unequal even when they look alike, as in @1 and 1. Colour components wrap at 256, so 257
    // equals 1 and 258 reads back as 2. A reversed random range gives its first bound. ToBinary
    // pads with zeros or keeps the lowest digits: 5 is 101, with width 8 it is 00000101 and with
    // width 2 it is 01. A width of 40 is held to 32 digits.
    ExpectValues({
        {"Eq @abc @ABC", SRESULT::BOOL, "true"},
        {"Eq @1 1", SRESULT::BOOL, "false"},
        {"Ne @1 1", SRESULT::BOOL, "true"},
        {"Eq 1 1", SRESULT::BOOL, "true"},
        {"Eq nothing nothing", SRESULT::BOOL, "true"},
        {"Lt @a 1", SRESULT::BOOL, "false"},
        {"Ge @a 1", SRESULT::BOOL, "true"},
        {"Le @a 1", SRESULT::BOOL, "true"},
        {"Lt @a @B", SRESULT::BOOL, "true"},
        {"Gt 2 1", SRESULT::BOOL, "true"},
        {"Le 2 1", SRESULT::BOOL, "false"},
        {"Eq (Eq 1 1) 1", SRESULT::BOOL, "true"},
        {"Eq (CreateV3 1 2 3) (CreateV3 1 2 3)", SRESULT::BOOL, "true"},
        {"Eq (CreateV3 1 2 3) (CreateV2 1 2)", SRESULT::BOOL, "false"},
        {"Lt (CreateV2 1 2) (CreateV2 3 4)", SRESULT::BOOL, "false"},
        {"Eq (CreateTextureDesc wall 2) (CreateTextureDesc wall 2)", SRESULT::BOOL, "true"},
        {"Eq (CreateTextureDesc wall 2) (CreateTextureDesc Wall 2)", SRESULT::BOOL, "false"},
        {"Eq (CreateRgb 1 2 3) (CreateRgb 257 2 3)", SRESULT::BOOL, "true"},
        {"Not 0", SRESULT::BOOL, "true"},
        {"And 1 1 0", SRESULT::BOOL, "false"},
        {"And 1 (Eq 1 1)", SRESULT::BOOL, "true"},
        {"Or 0 0 1", SRESULT::BOOL, "true"},
        {"Or 0 true", SRESULT::BOOL, "false"},
        {"Add 1 2 3", SRESULT::FLOAT, "6.000000"},
        {"Sub 10 1 2", SRESULT::FLOAT, "7.000000"},
        {"Mult 2 3 4", SRESULT::FLOAT, "24.000000"},
        {"Div 10 4", SRESULT::FLOAT, "2.500000"},
        {"Div (RandInt 3 3) 2", SRESULT::INT, "0"},
        {"Add (CreateV3 1 2 3) (CreateV3 1 1 1) '1 1 1'", SRESULT::V3, "3.000000 4.000000 5.000000"},
        {"Div (CreateV3 2 4 6) 2", SRESULT::V3, "1.000000 2.000000 3.000000"},
        {"Max 1 5 3", SRESULT::FLOAT, "5.000000"},
        {"Min 4 2 9", SRESULT::FLOAT, "2.000000"},
        {"RandInt 5 5", SRESULT::INT, "5"},
        {"RandFloat 2 1", SRESULT::FLOAT, "2.000000"},
        {"StrLen @hello", SRESULT::INT, "5"},
        {"StrLen 5", SRESULT::INT, "0"},
        {"Exist probe", SRESULT::BOOL, "true"},
        {"Exist nobody", SRESULT::BOOL, "false"},
        {"GetX (CreateV3 4 5 6)", SRESULT::FLOAT, "4.000000"},
        {"GetW (CreateV4 1 2 3 4)", SRESULT::FLOAT, "4.000000"},
        {"GetY (CreateRgb 1 258 3)", SRESULT::INT, "2"},
        {"GetZ (CreateV2 1 2)", SRESULT::NOTSET, ""},
        {"GetX 5", SRESULT::NOTSET, ""},
        {"ToBinary 5", SRESULT::STRING, "101"},
        {"ToBinary 5 8", SRESULT::STRING, "00000101"},
        {"ToBinary 5 2", SRESULT::STRING, "01"},
        {"ToBinary 0", SRESULT::STRING, "0"},
        {"ToBinary 0 0", SRESULT::STRING, "0"},
        {"ToBinary -1", SRESULT::STRING, "11111111111111111111111111111111"},
        {"ToBinary 6 40", SRESULT::STRING, "00000000000000000000000000000110"},
        {"ToString (Add 1 2)", SRESULT::STRING, "Add 1 2"},
        {"CreateTextureDesc wall 3", SRESULT::TEXTURE, "wall 3"},
        {"IsWii", SRESULT::BOOL, "true"},
        {"IsXenon", SRESULT::BOOL, "false"},
        {"InEditor", SRESULT::BOOL, "false"},
        {"LogVal nothing", SRESULT::BOOL, "true"},
        {"SetLogLevel 3", SRESULT::BOOL, "true"},
    });
    // These lines come from three rows of the table: GetZ on a two-component vector, GetX on a
    // plain number, and LogVal on an unknown word.
    EXPECT_TRUE(Logged("GETZ - evaluated expression has not Z component"));
    EXPECT_TRUE(Logged("GETX - evaluated expression has not X component"));
    EXPECT_TRUE(Logged("nothing:<not set>"));
}

TEST_F(KernelCommandsTest, AngleComponentsAreDegrees)
{
    // The first angle of CreateAng3 is read back as Y, the second as X and the third as Z. The
    // tolerance leaves room for rounding.
    EXPECT_NEAR(Eval("GetY (CreateAng3 30 0 0)").GetFloat(0.0f), 30.0f, 1e-3f);
    EXPECT_NEAR(Eval("GetX (CreateAng3 0 20 0)").GetFloat(0.0f), 20.0f, 1e-3f);
    EXPECT_NEAR(Eval("GetZ (CreateAng3 0 0 10)").GetFloat(0.0f), 10.0f, 1e-3f);
}

TEST_F(KernelCommandsTest, DivisionByZeroFollowsIeee)
{
    // The result is an infinite float, not an unset value or a script error.
    EXPECT_TRUE(std::isinf(Eval("Div 1 0").GetFloat(0.0f)));
}

TEST_F(KernelCommandsTest, RandomNumbersStayInTheirRange)
{
    // A single draw could land in range by luck, so the draws are repeated.
    for (int i = 0; i < 200; ++i)
    {
        // The fallback -1 lies outside 1 to 3, so a result that is not a number fails too.
        const int n = Eval("RandInt 1 3").GetInt(-1);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 3);
        // The span is 4000000000, more than a 32-bit int can hold, so the range width must not be
        // computed in int.
        const int wide = Eval("RandInt -2000000000 2000000000").GetInt(0);
        EXPECT_GE(wide, -2000000000);
        EXPECT_LE(wide, 2000000000);
        const float f = Eval("RandFloat 1 2").GetFloat(-1.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
}

TEST_F(KernelCommandsTest, LogValWritesTheValueByItsType)
{
    EXPECT_TRUE(Eval("LogVal (CreateV2 1 2)").GetBool(false));
    // The line is the expression's source text, a colon and the value. Vector components are
    // joined by commas here, while the table above has them separated by spaces.
    EXPECT_TRUE(Logged("CreateV2 1 2:1.000000,2.000000"));
    EXPECT_TRUE(Eval("LogVal (ToUniString @wide)").GetBool(false));
    // ToUniString keeps the @ as part of its text, whereas StrLen @hello in the table counts only
    // the five letters.
    EXPECT_TRUE(Logged("ToUniString @wide:@wide"));
    EXPECT_TRUE(Eval("Log 'plain text'").GetBool(false));
    EXPECT_TRUE(Logged("plain text"));
}

TEST_F(KernelCommandsTest, IfWithElseAndElseifChains)
{
    struct CASE
    {
        const char* script;
        // Tells whether the If ran properly, not whether its condition held: a false condition
        // without an else still answers true. A syntax error or a failing branch answers false,
        // and the error can come after a branch has run, as in the row with a script left over
        // after the else part.
        bool result;
        const char* ran;
        // Null means that no log line is checked, not that the log must be empty.
        const char* logged;
    } cases[] = {
        {"If 1 {probe.Bump a}", true, "a", nullptr},
        {"If 0 {probe.Bump a}", true, "", nullptr},
        {"If 0 {probe.Bump a} {probe.Bump b}", true, "b", nullptr},
        {"If 1 {probe.Bump a} else {probe.Bump b}", true, "a", nullptr},
        {"If 0 {probe.Bump a} else {probe.Bump b}", true, "b", nullptr},
        {"If 0 {probe.Bump a} elseif 1 {probe.Bump b} else {probe.Bump d}", true, "b", nullptr},
        {"If 0 {probe.Bump a} ELSEIF 0 {probe.Bump b} else {probe.Bump d}", true, "d", nullptr},
        {"If 1 {probe.Bump a} elseif 1 {probe.Bump b} else {probe.Bump d}", true, "a", nullptr},
        {"If 0 {probe.Bump a} elseif 0", true, "", nullptr},
        {"If 0 {probe.Bump a} elseif 1", false, "", "Missing 'ScriptTrue' after 'conition'"},
        {"If 0 {probe.Bump a} otherwise {probe.Bump b}", false, "", "Unexpected expression \"otherwise\""},
        // With three arguments the third is the else-script itself, here the unknown word else.
        {"If 0 {probe.Bump a} else", false, "", "Unable to run else \"else\" command"},
        {"If 0 {probe.Bump a} elseif 0 {probe.Bump b} else", false, "", "Missing 'Scriptfalse' after 'else'"},
        {"If 0 {probe.Bump a} else {probe.Bump b} {probe.Bump c}", false, "b",
         "commands after 'ScriptFalse'"},
        {"If 1 {probe.Fail}", false, "", "Unable to run \"{ probe.Fail}\" command"},
        {"If 0 {probe.Bump a} {probe.Fail}", false, "", "Unable to run else \"{ probe.Fail}\" command"},
        {"If true {probe.Bump a}", true, "", nullptr},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.script);
        // The log and the recorded bumps are cleared for each case, otherwise an earlier row could
        // satisfy this one.
        m_log.Clear();
        m_probe->m_bumpTexts.clear();
        // The fallback is the opposite of the expected answer, so a result that holds no bool
        // cannot pass.
        EXPECT_EQ(Eval(c.script).GetBool(!c.result), c.result);
        // The bump texts are joined, so a case in which two branches ran would give ab and fail.
        std::string ran;
        for (const std::string& text : m_probe->m_bumpTexts)
            ran += text;
        EXPECT_EQ(ran, c.ran);
        if (c.logged)
        {
            EXPECT_TRUE(Logged(c.logged));
        }
    }
}

TEST_F(KernelCommandsTest, WhileRepeatsUntilTheConditionIsFalse)
{
    // The condition is evaluated again before each round: the value goes 0, 1, 2, 3 and the loop
    // stops as Lt 3 3 is false.
    EXPECT_TRUE(Eval("While (Lt probe.Value 3) {probe.Inc}").GetBool(false));
    EXPECT_FLOAT_EQ(m_probe->m_value, 3.0f);
    // A loop that runs zero rounds still counts as a success and leaves the value alone.
    EXPECT_TRUE(Eval("While 0 {probe.Inc}").GetBool(false));
    EXPECT_FLOAT_EQ(m_probe->m_value, 3.0f);
    // The condition stays true, so it is the failing body that ends the loop and makes the answer
    // false.
    EXPECT_FALSE(Eval("While 1 {probe.Fail}").GetBool(true));
    EXPECT_TRUE(Logged("KERNELCOMMANDS::WhileControl>Error: Unable to run \"{ probe.Fail}\" command"));
}

TEST_F(KernelCommandsTest, NestedWhileLoopsShareOneIterationBudget)
{
    // The limit is static and shared by later tests, so it is saved here and restored at the end.
    // Lowering it to 100 keeps the numbers small.
    const int saved = KERNELCOMMANDS::s_whileIterationsMax;
    KERNELCOMMANDS::s_whileIterationsMax = 100;
    // The outer loop's first iteration takes one of the 100, the inner loop the 99 left; the outer loop then
    // finds the budget spent. Counted per loop, the nest would run 100 * 100 increments.
    EXPECT_FALSE(Eval("While 1 {While 1 {probe.Inc}}").GetBool(true));
    EXPECT_FLOAT_EQ(m_probe->m_value, 99.0f);
    EXPECT_TRUE(
        Logged("KERNELCOMMANDS::WhileControl>Error: \"1\" still true after 100 iterations, loop stopped"));
    // A later loop has the whole budget again.
    EXPECT_TRUE(Eval("While (Lt probe.Value 150) {probe.Inc}").GetBool(false));
    // Going from 99 to 150 takes 51 rounds, which fits into a fresh budget of 100 but not into the
    // one just used up.
    EXPECT_FLOAT_EQ(m_probe->m_value, 150.0f);
    KERNELCOMMANDS::s_whileIterationsMax = saved;
}

TEST_F(KernelCommandsTest, DelayRunsOnTheGameClockInTheCallersContext)
{
    // The delay is added to the game clock at the time of the call, so the script becomes due at
    // 10 + 2 = 12.
    SetGameClock(10.0f, 0);
    // Delay queues its script and returns at once, so the command after it runs first.
    EXPECT_TRUE(Run("Delay 2 {probe.Bump later}; probe.Bump now"));
    EXPECT_EQ(m_probe->m_bumpTexts, (std::vector<std::string>{"now"}));

    // Real time is moved far past the due time to show that it has no effect on this delay.
    SetRealClock(100.0f, 100);
    SetGameClock(11.9f, 0);
    m_manager->Step();
    EXPECT_EQ(m_probe->m_bumps, 1);

    // A script is due as soon as the clock reaches its time, so exactly 12 is enough while 11.9
    // was not.
    SetGameClock(12.0f, 0);
    m_manager->Step();
    ASSERT_EQ(m_probe->m_bumps, 2);
    EXPECT_EQ(m_probe->m_bumpTexts.back(), "later");
    // The queued script runs with the context of the caller that queued it, here the probe.
    EXPECT_EQ(m_probe->m_bumpContexts.back(), m_probe->GetSafeId());
    // One more step shows that the entry left its queue when it ran.
    m_manager->Step();
    EXPECT_EQ(m_probe->m_bumps, 2);
}

TEST_F(KernelCommandsTest, ADelayFromARealTimeControlRunsOnTheRealClock)
{
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(TIMEDCONTROL, GUICONTROL)};
    // The control type has to be registered with its attribute table before the delay commands are
    // run from such controls.
    RegisterCmdTypes(rows, 1, "KernelCommandsTest");
    GUI* gui = new GUI();
    g_gui = gui;
    TIMEDCONTROL* real = new TIMEDCONTROL();
    real->m_timeSpace = 1;
    TIMEDCONTROL* game = new TIMEDCONTROL();
    gui->RegisterControl(real);
    gui->RegisterControl(game);
    // Native takes its context as an id, so both controls need a valid one before they can act as
    // callers.
    ASSERT_TRUE(real->GetSafeId().Valid());
    ASSERT_TRUE(game->GetSafeId().Valid());

    SetGameClock(0.0f, 0);
    SetRealClock(0.0f, 0);
    // Both scripts wait one second from zero, each on its own clock, so moving a single clock
    // releases just one of them.
    EXPECT_TRUE(SCRIPTCALLS::Native("Delay 1 {probe.Bump real}", real->GetSafeId()).GetBool(false));
    EXPECT_TRUE(SCRIPTCALLS::Native("Delay 1 {probe.Bump game}", game->GetSafeId()).GetBool(false));
    // Frames follow the caller's time space too: this one counts the real frame number, which goes
    // from 0 to 1 below.
    EXPECT_TRUE(SCRIPTCALLS::Native("DelayFrames 1 {probe.Bump frame}", real->GetSafeId()).GetBool(false));

    // The game stands still (paused); only real time goes on.
    SetRealClock(1.0f, 1);
    m_manager->Step();
    // The order shows that the delay in seconds is handled before the one in frames within the
    // same step.
    EXPECT_EQ(m_probe->m_bumpTexts, (std::vector<std::string>{"real", "frame"}));
    SetGameClock(1.0f, 1);
    m_manager->Step();
    EXPECT_EQ(m_probe->m_bumpTexts.back(), "game");

    // The controls are unregistered and cleaned up while g_gui is still set; the test itself
    // deletes neither of them.
    gui->UnRegisterControl(real);
    gui->UnRegisterControl(game);
    gui->CleanMarkForDeleteControls();
    g_gui = nullptr;
    delete gui;
}

TEST_F(KernelCommandsTest, AnObjectsRunScriptRunsTheMasterInThatObjectsContext)
{
    // The resource root is made before the scripts manager and deleted at the end of the test.
    g_resources = new RESOURCES;
    CreateResourceManager(SCRIPTSMANAGERCreator, g_SCRIPTSManager, "SCRIPTS", RESOURCEFLAG_NOPOOL);
    SCRIPTSMASTER* master = dynamic_cast<SCRIPTSMASTER*>(g_SCRIPTSManager->AddMaster("t"));
    ASSERT_NE(master, nullptr);
    // The script logs whether the word my resolves and then uses it, so one run shows both which
    // context it had and whether the command worked.
    master->SetScript(SCRIPTBASE<>("LogVal (Exist my); my.Bump", 0));

    // The call itself has no valid context, so the object found as my can only be the probe on
    // which RunScript was called.
    EXPECT_TRUE(SCRIPTCALLS::Native("probe.RunScript t", SAFEID::NOTVALID).GetBool(false));
    EXPECT_TRUE(Logged("Exist my:true"));
    EXPECT_EQ(m_probe->m_bumpContexts, (std::vector<SAFEID>{m_probe->GetSafeId()}));

    // The root's own RunScript keeps the caller's context.
    m_log.Clear();
    // Without a context my does not exist, so the bump fails and the whole run answers false.
    EXPECT_FALSE(SCRIPTCALLS::Native("RunScript t", SAFEID::NOTVALID).GetBool(true));
    EXPECT_TRUE(Logged("Exist my:false"));
    // The same script works once the caller is the probe, which brings the total to two bumps.
    EXPECT_TRUE(SCRIPTCALLS::Native("RunScript t", m_probe->GetSafeId()).GetBool(false));
    EXPECT_EQ(m_probe->m_bumps, 2);

    delete g_resources;
    g_resources = nullptr;
}

TEST_F(KernelCommandsTest, DelayOfZeroRunsAtOnceAndReturnsTheRunsResult)
{
    EXPECT_TRUE(Eval("Delay 0 {probe.Bump a}").GetBool(false));
    EXPECT_EQ(m_probe->m_bumps, 1);
    // A negative delay also runs at once. The false answer comes from the script itself; a queued
    // script would have answered true.
    EXPECT_FALSE(Eval("Delay -1 {probe.Fail}").GetBool(true));
    EXPECT_FALSE(Eval("DelayFrames 0 {probe.Fail}").GetBool(true));
    // Neither the seconds nor the frames variant left anything in its queue.
    EXPECT_EQ(m_manager->m_queues[CMDMGR::QUEUE_GAME_TIME], nullptr);
    EXPECT_EQ(m_manager->m_queues[CMDMGR::QUEUE_GAME_FRAMES], nullptr);
}

TEST_F(KernelCommandsTest, DelayFramesCountsGameFrames)
{
    // Frame 5 plus 3 makes the script due at frame 8, so it has to stay queued at frame 7.
    SetGameClock(0.0f, 5);
    EXPECT_TRUE(Eval("DelayFrames 3 {probe.Bump f}").GetBool(false));
    SetGameClock(0.0f, 7);
    // The real frame count is already past 8 and must not release a delay that runs on game
    // frames.
    SetRealClock(0.0f, 50);
    m_manager->Step();
    EXPECT_EQ(m_probe->m_bumps, 0);
    SetGameClock(0.0f, 8);
    m_manager->Step();
    EXPECT_EQ(m_probe->m_bumps, 1);
}

TEST_F(KernelCommandsTest, RandomDelayWithoutARangeWaitsTheMinimum)
{
    SetGameClock(0.0f, 0);
    // The maximum lies below the minimum, so there is no range to draw from and the due time is 0
    // + 2.
    EXPECT_TRUE(Eval("RandomDelay 2 1 {probe.Bump r}").GetBool(false));
    ASSERT_NE(m_manager->m_queues[CMDMGR::QUEUE_GAME_TIME], nullptr);
    EXPECT_FLOAT_EQ(m_manager->m_queues[CMDMGR::QUEUE_GAME_TIME]->m_due, 2.0f);

    EXPECT_TRUE(Eval("RandomDelay 1 3 {probe.Bump r}").GetBool(false));
    // Two entries are queued by now, one due at 2 and one between 1 and 3, so the bounds hold for
    // whichever stands at the head.
    const float due = m_manager->m_queues[CMDMGR::QUEUE_GAME_TIME]->m_due;
    EXPECT_GE(due, 1.0f);
    EXPECT_LE(due, 3.0f);
}

TEST_F(KernelCommandsTest, CleanDelayedIngameCommandsDropsWhatAMatchQueued)
{
    GAME* game = new GAME();
    g_game = game;
    // Queued while a match exists, so the entry counts as belonging to it. The next one is queued
    // with no match set and has to survive the cleaning.
    EXPECT_TRUE(Eval("Delay 1 {probe.Bump match}").GetBool(false));
    g_game = nullptr;
    EXPECT_TRUE(Eval("Delay 1 {probe.Bump menu}").GetBool(false));
    EXPECT_TRUE(Eval("CleanDelayedIngameCommands").GetBool(false));
    // Time 5 is past the due time of both entries, so a match entry that was still queued would
    // run here.
    SetGameClock(5.0f, 0);
    m_manager->Step();
    EXPECT_EQ(m_probe->m_bumpTexts, (std::vector<std::string>{"menu"}));
    delete game;
}

TEST_F(KernelCommandsTest, WaitsAreRefusedByTheNativeLanguage)
{
    // A false result still counts as run: the script goes on in the same call.
    EXPECT_TRUE(Run("Wait 1; probe.Bump next"));
    EXPECT_EQ(m_probe->m_bumps, 1);
    EXPECT_FALSE(Eval("Wait 1").GetBool(true));
    EXPECT_TRUE(Logged("Failed to wait 1.000000 seconds! -- unsupported for this scripting language?"));
    // A wait of zero is refused for its value and logs another line than a positive wait, which
    // fails because this language cannot wait.
    EXPECT_FALSE(Eval("Wait 0").GetBool(true));
    EXPECT_TRUE(Logged("Cannot wait 0.000000 seconds!"));
    EXPECT_FALSE(Eval("WaitFrames 0").GetBool(true));
    EXPECT_TRUE(Logged("Cannot wait 0 frames!"));
    EXPECT_FALSE(Eval("WaitFrames 2").GetBool(true));
}

TEST_F(KernelCommandsTest, SetDefaultInterpreterByName)
{
    // Started away from 0, so the change made by KVN can be seen.
    g_scriptInterpreterDefault = 1;
    EXPECT_TRUE(Eval("SetDefaultInterpreter KVN").GetBool(false));
    EXPECT_EQ(g_scriptInterpreterDefault, 0u);
    // An unknown name still answers true; only the log tells of it, and the default stays as it
    // was.
    EXPECT_TRUE(Eval("SetDefaultInterpreter basic").GetBool(false));
    EXPECT_TRUE(Logged("script interpreter basic not recognized!"));
    EXPECT_EQ(g_scriptInterpreterDefault, 0u);
}

TEST_F(KernelCommandsTest, TimersAndClocks)
{
    m_kernel.m_gameDt = 0.25f;
    SetGameClock(3.0f, 0);
    // Reads the game's time step, while GetGameTotalTime reads the game clock.
    EXPECT_FLOAT_EQ(Eval("GetTimeElapsed").GetFloat(0.0f), 0.25f);
    EXPECT_FLOAT_EQ(Eval("GetGameTotalTime").GetFloat(0.0f), 3.0f);
    SetRealClock(1.0f, 0);
    // Both clocks move by the same amount: the game clock from 3 to 5 and the real clock from 1 to
    // 3.
    EXPECT_TRUE(Eval("IncTimer 2").GetBool(false));
    EXPECT_FLOAT_EQ(m_kernel.m_gameTime, 5.0f);
    EXPECT_FLOAT_EQ(m_kernel.m_realTime, 3.0f);
}

TEST_F(KernelCommandsTest, FormattedTextFromNativeTexts)
{
    // A native caller passes 12 as text, so %s is the conversion that fits.
    EXPECT_EQ(WideOf(Eval("ToFormattedUniString Score:%s 12")), L"Score:12");
    // A doubled percent sign prints one and does not count as a conversion, so exactly one is left
    // for the value.
    EXPECT_EQ(WideOf(Eval("ToFormattedUniString '100%% %s' 12")), L"100% 12");
    EXPECT_EQ(WideOf(Eval("ToUniString 12")), L"12");
    EXPECT_EQ(WideOf(Eval("ToUniBinary 5 4")), L"0101");
}

// Script text is a format: anything but one plain conversion of the value's type is left unformatted.
TEST_F(KernelCommandsTest, FormatsThatDoNotFitTheValueAreNotPrinted)
{
    // The formats fail for different reasons: two conversions, a number conversion for a text
    // value, %n, a width that needs a further argument, a length modifier, no conversion at all,
    // and a lone percent sign.
    const char* formats[] = {"%s%s", "%d", "%n", "%*s", "%ls", "none", "%"};
    for (const char* format : formats)
    {
        SCOPED_TRACE(format);
        m_log.Clear();
        const SRESULT result = Eval((std::string("ToFormattedUniString '") + format + "' 12").c_str());
        // The expected text is the format itself, widened one character at a time, which is enough
        // for these plain ASCII formats.
        std::wstring expected;
        for (const char* p = format; *p; ++p)
            expected += static_cast<wchar_t>(*p);
        EXPECT_EQ(WideOf(result), expected);
        EXPECT_TRUE(Logged("ToFormattedUniString> format does not take exactly one"));
    }
}

TEST_F(KernelCommandsTest, UniStringCatReadsNoWideTextFromNativeCallers)
{
    // The native language cannot pass wide text as an argument, so both parts are lost. The result
    // is still of the wide type, only empty.
    EXPECT_EQ(WideOf(Eval("UniStringCat a b")), L"");
    EXPECT_TRUE(Logged("CALLBACK_GET_ARGUMENT is not supported for wchar_t* in KVN"));
}
} // namespace

// The typed values of a Lua caller: numbers come as reals, flags as flags, texts as texts (an integer or a
// character value never reaches a command from a script).
class KernelCommandsLuaTest : public LuaFixture
{
};

TEST_F(KernelCommandsLuaTest, FormattedTextFromTypedValues)
{
    struct CASE
    {
        const char* call;
        const wchar_t* expected;
    };
    // The conversion must fit the type the value arrives with. A Lua number is a real, so %.1f
    // works on 2.5 while %03d and %s on 7 leave the format as it is. The flag true prints as 1
    // with %d, and %s takes both narrow and wide text.
    const CASE cases[] = {
        {"ToFormattedUniString('%.1f s', 2.5)", L"2.5 s"}, {"ToFormattedUniString('%d', true)", L"1"},
        {"ToFormattedUniString('<%s>', 'k')", L"<k>"},      {"ToFormattedUniString('[%03d]', 7)", L"[%03d]"},
        {"ToFormattedUniString('%s', 7)", L"%s"},          {"ToFormattedUniString('%f', '7')", L"%f"},
        {"ToFormattedUniString('%s', ToUniString('wide'))", L"wide"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(WideOf(Eval(c.call)), c.expected);
    }
    // A vector fits no conversion at all. Here the result is an empty wide text, not the unchanged
    // format, and the log says so.
    EXPECT_EQ(WideOf(Eval("ToFormattedUniString('%s', CreateV3(1, 2, 3))")), L"");
    EXPECT_TRUE(Logged("Cannot use ToFormattedUniString with a"));
}

TEST_F(KernelCommandsLuaTest, UniStringCatJoinsWideTextsFromTypedCallers)
{
    // The parts are joined in argument order, and both must already be wide.
    EXPECT_EQ(WideOf(Eval("UniStringCat(ToUniString('ab'), ToUniString('cd'))")), L"abcd");
    EXPECT_EQ(WideOf(Eval("UniStringCat('ab', ToUniString('cd'))")), L"cd")
        << "a narrow text counts as empty";
}

namespace
{
TEST_F(KernelCommandsTest, GetUnistringReadsTheNamedStringManager)
{
    // With no string manager the answer is an empty wide text, not an unset value.
    EXPECT_EQ(WideOf(Eval("GetUnistring title")), L"");
    // Named strings are templates of the resource root.
    g_resources = new RESOURCES();
    CreateResourceManager(UNISTRINGSMANAGERCreator, g_UNISTRINGSManager, "UNISTRINGS", RESOURCEFLAG_NOPOOL);
    // Stored as Title and looked up as title, so names are matched without regard to case.
    g_UNISTRINGSManager->SetText("Title", L"Hello");
    EXPECT_EQ(WideOf(Eval("GetUnistring title")), L"Hello");
    EXPECT_EQ(WideOf(Eval("GetUnistring other")), L"");
    delete g_resources;
    g_resources = nullptr;
    // Set to null once the resource root is gone, so later tests start without a string manager.
    g_UNISTRINGSManager = nullptr;
}

TEST_F(KernelCommandsTest, ActorsAreCreatedThroughTheScene)
{
    // Registration happens once per process; a result of zero or more counts as success.
    static const bool s_typeRegistered =
        SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new ACTOR(); }) >= 0;
    ASSERT_TRUE(s_typeRegistered);
    SCENE* scene = new SCENE();
    g_scene = scene;

    // The type is registered as ACTOR but asked for as actor here and Actor below, so case does
    // not matter.
    EXPECT_TRUE(Eval("CreateActor actor hero").GetBool(false));
    ACTOR* hero = scene->ActorGet("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->IsActive());

    // The set-up text runs in the new actor's context.
    EXPECT_TRUE(Eval("Create Actor (my.Set Name built)").GetBool(false));
    EXPECT_NE(scene->ActorGet("built"), nullptr);
    // The name was set through my. That the probe keeps its own name shows that my stood for the
    // new actor and not for the caller.
    EXPECT_STREQ(m_probe->GetName().S(), "probe");

    EXPECT_FALSE(Eval("CreateActor Nothing x").GetBool(true));
    EXPECT_TRUE(Logged("ERROR! could not create an actor of type Nothing"));
    // CreateAttached and SpawnPos both start from the calling actor, and the caller here is not
    // one, so they answer false before anything is made.
    EXPECT_FALSE(Eval("CreateAttached Actor {}").GetBool(true));
    EXPECT_TRUE(Logged("Unable to CreateAttached, because origin actor id is invalid"));
    EXPECT_FALSE(Eval("SpawnPos hero").GetBool(true));
    EXPECT_TRUE(Logged("Unable to SpawnMyPos, because origin actor id is invalid"));

    // From an actor's context.
    EXPECT_TRUE(
        SCRIPTCALLS::Native("CreateAttached Actor (my.Set Name child)", hero->GetSafeId()).GetBool(false));
    ACTOR* child = scene->ActorGet("child");
    ASSERT_NE(child, nullptr);
    // The new actor is attached to the actor whose context made the call.
    EXPECT_EQ(child->m_attachTarget, hero->GetSafeId());

    // The hero is moved first, so a copy found at y 2 must have taken its place from the caller.
    hero->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(SCRIPTCALLS::Native("SpawnPos child", hero->GetSafeId()).GetBool(false));
    // The copy's name is the name of the actor it was made from, then _spwmypos_ and a number, 0
    // for this first one.
    ACTOR* copy = scene->ActorGet("child_spwmypos_0");
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetPos().y, 2.0f);

    g_scene = nullptr;
    delete scene;
}

TEST_F(KernelCommandsTest, InterpolateQueuesOnlyForAnObjectThatExists)
{
    // A missing object is not reported as a failure: the answer is true and the list of
    // interpolations stays empty.
    EXPECT_TRUE(Eval("Interpolate nobody Value 0 1 2").GetBool(false));
    EXPECT_TRUE(m_manager->m_interpolationManager->m_interpolations.empty());
    // Value goes from 0 to 4 over two seconds, so one step of one second brings it halfway, to 2.
    EXPECT_TRUE(Eval("Interpolate probe Value 0 4 2").GetBool(false));
    ASSERT_EQ(m_manager->m_interpolationManager->m_interpolations.size(), 1u);
    m_kernel.m_gameDt = 1.0f;
    m_manager->Step();
    EXPECT_FLOAT_EQ(m_probe->m_value, 2.0f);
    EXPECT_TRUE(Eval("RemoveInterpolation probe Value").GetBool(false));
    // Without the removal this step would have carried the value on to 4.
    m_manager->Step();
    EXPECT_FLOAT_EQ(m_probe->m_value, 2.0f);
}
} // namespace
