// The game's GUI: its layers and input commands, the question screen's controls looked up for the match, the
// main menu's loading bar, the Lua pools handed back as groups show, the battery check, the
// disconnected-remote message with the pause screen and the Home menu, and its remote commands, all through
// the interpreters.
#include "GuiQVFixture.h"

#include <memory>

#include "app/Input.h"
#include "game/GameQV.h"
#include "game/PuzzleType.h"
#include "gui/GuiMessageSystem.h"
#include "pad/WPAD.h"
#include "resources/BgLoader.h"
#include "scripting/ScriptInterpreterLua.h"

namespace
{
// Frames of 1/4 s: the 0.5 s disconnection delay falls on the second.
constexpr float QUARTER = 0.25f;

TEST_F(GuiQVTest, TheGamesLayersAndInputCommands)
{
    struct LAYER
    {
        const char* m_name;
        int m_priority;
    };
    for (const LAYER& want : {LAYER{"main", 0}, LAYER{"background", -10}, LAYER{"second", 50},
                              LAYER{"pause", 100}, LAYER{"home", 200}})
    {
        GUILAYER* layer = m_gui->GetLayer(want.m_name);
        ASSERT_NE(layer, nullptr) << want.m_name;
        EXPECT_EQ(layer->GetPriority(), want.m_priority) << want.m_name;
    }
    EXPECT_EQ(m_gui->GetLayerPassBit(), 4);
    EXPECT_EQ(m_gui->GetBaseZSort(), 0);
    EXPECT_TRUE(Logged("APPQV::CreateGameInputCommands"));

    struct COMMAND
    {
        unsigned char m_id;
        const char* m_name;
        unsigned m_type, m_remoteControl, m_mouseControl;
    };
    const unsigned none = INPUTCOMMAND::NO_CONTROL;
    for (const COMMAND& want : {COMMAND{0, "input/action", 1, 14, none}, COMMAND{4, "input/up", 3, 0, none},
                                COMMAND{5, "input/down", 3, 1, none}, COMMAND{7, "input/left", 3, 2, 65},
                                COMMAND{6, "input/right", 3, 3, none}, COMMAND{24, "input/pause", 1, 22, 80}})
    {
        const INPUTCOMMAND& command = g_input->GetCommand(want.m_id);
        EXPECT_STREQ(command.m_name.S(), want.m_name);
        EXPECT_EQ(command.m_type, want.m_type) << want.m_name;
        for (int remote = 0; remote < 4; ++remote)
            EXPECT_EQ(command.m_defaultControl[remote], want.m_remoteControl) << want.m_name << remote;
        EXPECT_EQ(command.m_defaultControl[INPUTDEVICE_MOUSE], want.m_mouseControl) << want.m_name;
    }

    EXPECT_EQ(std::wstring(EvalLua("gui.GameTitle").GetUnicodeString(L"")), L"<Category>");
    EXPECT_EQ(std::wstring(EvalLua("gui.LevelName").GetUnicodeString(L"")), L"<LEVEL NAME>");
    ASSERT_TRUE(Lua("gui.WinnerPlayer = 3"));
    EXPECT_EQ(m_gui->GetWinnerPlayer(), 3);
}

// The two time bars of the question screen follow the question clock: the time bar stands still until the
// points start falling. A question of no time has no bars to run down: they are left as they were.
TEST_F(GuiQVTest, TheTimeBarsFollowTheClockAndAQuestionWithoutTimeLeavesThem)
{
    Label("label");
    g_GUIPROGRESSBARManager->AddMaster("bar");
    GUIGROUPMASTER* screen = Group("question");
    Slot(screen, 0, "GLBL:label", "txt_score", VECTOR2(0.5f, 0.0f));
    Slot(screen, 1, "GPGB:bar", "bar_time", VECTOR2(0.0f, 0.9f));
    Slot(screen, 2, "GPGB:bar", "bar_time_100", VECTOR2(0.0f, 0.95f));
    m_gui->SetScreen(FIXEDSTRING<512, char>("question"));
    Frame();
    m_gui->RegisterHudControls();
    ASSERT_NE(m_gui->GetTimeBar(), nullptr);
    ASSERT_NE(m_gui->Get100TimeBar(), nullptr);

    GAMEQV match;
    PUZZLETYPEMASTER timed(nullptr, "timed");
    timed.SetQuestionTime(10.0f);
    timed.SetDelayPointsDecrease(2.0f);
    match.SetPuzzleType(&timed);
    match.TakePuzzleTimes();
    match.SetScore(1000);
    // (10 - 1) / 10 left, (10 - 2) / 10 before the points fall.
    match.UpdateScoreBar(1.0f);
    EXPECT_FLOAT_EQ(m_gui->GetTimeBar()->GetValue(), 0.8f);
    EXPECT_FLOAT_EQ(m_gui->Get100TimeBar()->GetValue(), 0.9f);
    match.UpdateScoreBar(6.0f);
    EXPECT_EQ(match.GetCurrentPoints(), 500);
    EXPECT_FLOAT_EQ(m_gui->GetTimeBar()->GetValue(), 0.4f);
    EXPECT_FLOAT_EQ(m_gui->Get100TimeBar()->GetValue(), 0.4f);

    for (float questionTime : {0.0f, -2.0f})
    {
        PUZZLETYPEMASTER instant(nullptr, "instant");
        instant.SetQuestionTime(questionTime);
        instant.SetDelayPointsDecrease(0.0f);
        match.SetPuzzleType(&instant);
        match.TakePuzzleTimes();
        match.UpdateScoreBar(0.0f);
        EXPECT_EQ(match.GetCurrentPoints(), 0) << questionTime;
        EXPECT_FLOAT_EQ(m_gui->GetTimeBar()->GetValue(), 0.4f) << questionTime;
        EXPECT_FLOAT_EQ(m_gui->Get100TimeBar()->GetValue(), 0.4f) << questionTime;
    }
    match.SetPuzzleType(nullptr);
}

TEST_F(GuiQVTest, RoundScoresGrowToFourSlotsAndRefuseOthers)
{
    EXPECT_FLOAT_EQ(m_gui->GetRoundScore(3), 0.0f);
    m_gui->SetRoundScore(1, 250.0f);
    EXPECT_FLOAT_EQ(m_gui->GetShownRoundScore(1), 250.0f);
    EXPECT_FLOAT_EQ(m_gui->GetShownRoundScore(3), 0.0f);
    m_gui->SetRoundScore(4, 9.0f);
    EXPECT_TRUE(Logged("no round score 4"));
    EXPECT_FLOAT_EQ(m_gui->GetShownRoundScore(-1), 0.0f);
}

// The question screen: labels, bars and the pictures of the image groups are found at any depth; a control
// of another kind or a missing one leaves a null accessor, and a missing image group leaves its picture as it
// was.
TEST_F(GuiQVTest, TheHudLookUpsFindTheQuestionScreensControlsByNameAndKind)
{
    Label("label");
    g_GUIPROGRESSBARManager->AddMaster("bar");
    g_GUIPICTUREManager->AddMaster("photo");
    GUIGROUPMASTER* answers = Group("answers");
    for (unsigned long i = 0; i < 4; ++i)
        Slot(answers, i, "GLBL:label", ("txt_answer" + std::to_string(i)).c_str(), VECTOR2(0.0f, 0.1f * i));
    GUIGROUPMASTER* image = Group("imagegroup");
    Slot(image, 0, "GPCT:photo", "picture", VECTOR2(0.0f, 0.0f));
    GUIGROUPMASTER* screen = Group("question");
    Slot(screen, 0, "GLBL:label", "txt_question", VECTOR2(0.0f, 0.0f));
    Slot(screen, 1, "GGRP:answers", "answers", VECTOR2(0.0f, 0.5f));
    Slot(screen, 2, "GLBL:label", "txt_score", VECTOR2(0.5f, 0.0f));
    Slot(screen, 3, "GPGB:bar", "bar_time", VECTOR2(0.0f, 0.9f));
    Slot(screen, 4, "GPGB:bar", "bar_time_100", VECTOR2(0.0f, 0.95f));
    Slot(screen, 5, "GLBL:label", "bar_timer", VECTOR2(0.5f, 0.9f)); // a label where a bar belongs
    Slot(screen, 6, "GGRP:imagegroup", "image1", VECTOR2(0.2f, 0.2f));
    Slot(screen, 7, "GGRP:imagegroup", "image3", VECTOR2(0.6f, 0.2f));

    m_gui->RegisterHudControls(); // no screen yet: nothing found
    EXPECT_EQ(m_gui->GetQuestionLabel(), nullptr);

    m_gui->SetScreen(FIXEDSTRING<512, char>("question"));
    Frame();
    m_gui->RegisterHudControls();
    EXPECT_EQ(m_gui->GetQuestionLabel(), Child("txt_question"));
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(m_gui->GetAnswerLabel(i), nullptr) << i;
        EXPECT_EQ(m_gui->GetAnswerLabel(i), Child(("txt_answer" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(m_gui->GetAnswerLabel(4), nullptr);
    EXPECT_EQ(m_gui->GetScoreLabel(), Child("txt_score"));
    EXPECT_EQ(m_gui->GetTimeBar(), Child("bar_time"));
    EXPECT_EQ(m_gui->Get100TimeBar(), Child("bar_time_100"));
    EXPECT_NE(Child("bar_timer"), nullptr);
    EXPECT_EQ(m_gui->GetTimerBar(), nullptr) << "a label is not a progress bar";
    GUIPICTURE* first = m_gui->GetImage1();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<GUICONTROL*>(first->GetParentGroup()), Child("image1"));
    EXPECT_EQ(m_gui->GetImage2(), nullptr);
    ASSERT_NE(m_gui->GetImage3(), nullptr);
    EXPECT_NE(m_gui->GetImage3(), first);

    // A screen that lacks them: the labels go, the stale pictures resolve to nothing.
    Group("empty");
    m_gui->SetScreen(FIXEDSTRING<512, char>("empty"));
    Frame();
    Frame();
    m_gui->RegisterHudControls();
    EXPECT_EQ(m_gui->GetQuestionLabel(), nullptr);
    EXPECT_EQ(m_gui->GetImage1(), nullptr);
}

TEST_F(GuiQVTest, ThePlayerNamesAreShownAsWideLatin1Text)
{
    Label("label");
    GUIGROUPMASTER* screen = Group("lobby");
    Slot(screen, 0, "GLBL:label", "playername", VECTOR2(0.0f, 0.0f));
    m_gui->SetScreen(FIXEDSTRING<512, char>("lobby"));
    Frame();
    m_gui->GetPlayer(1)->SetName(16);
    ASSERT_TRUE(Lua("guiscreen.playername.Text = gui.GetPlayerName(1)"));
    Frame();
    auto* label = dynamic_cast<GUILABEL*>(Child("playername"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::wstring(label->GetText()), std::wstring(L"DAV\u00C9N"));
}

TEST_F(GuiQVTest, TheLoadingBarOfAnEmptyQueueIsFullAtOnce)
{
    ASSERT_TRUE(Lua("gui.LoadMainMenu()"));
    EXPECT_TRUE(Logged("Set loading screen:loading/mainmenu"));
    EXPECT_STREQ(m_gui->GetScreen(), "loading/mainmenu");
    EXPECT_TRUE(m_gui->IsLoading());
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(m_gui->GetLoadingBarProgress(), 1.0f);
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 1.0f);
}

// A master whose data loads in the background: asking for it lowers the root's ready flag and queues its
// item; deleting it takes the item out of the queue again.
class QUEUEDMASTER : public RESOURCEMASTER, public BGLOADERMASTER
{
public:
    QUEUEDMASTER() : RESOURCEMASTER(nullptr, "queued")
    {
        MarkNotReady();
        RequestLoad();
    }
    void LoadInBackground() override { MarkReady(); }
    const char* GetBgLoadingName() override { return "queued"; }
};

// The loading bar over a queue of four: it shows the share of the queue loaded since the menu was asked for,
// never moves back when more is queued, and stops once the resources are ready.
TEST_F(GuiQVTest, TheLoadingBarFollowsTheQueueAndNeverMovesBack)
{
    g_resources->PauseBgLoading(true);
    std::vector<std::unique_ptr<QUEUEDMASTER>> queued;
    for (int i = 0; i < 4; ++i)
        queued.push_back(std::make_unique<QUEUEDMASTER>());
    ASSERT_EQ(g_resources->GetBgLoadingQueueSize(), 4);
    ASSERT_TRUE(Lua("gui.LoadMainMenu()"));
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 0.0f);
    EXPECT_FLOAT_EQ(m_gui->GetLoadingBarProgress(), -1.0f);
    Frame();
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 0.0f) << "nothing loaded yet";
    queued.pop_back();
    Frame();
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 0.25f);
    // Two more queued: five items left of a total of four would be less than nothing; the bar stays.
    queued.push_back(std::make_unique<QUEUEDMASTER>());
    queued.push_back(std::make_unique<QUEUEDMASTER>());
    Frame();
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 0.25f);
    queued.resize(1);
    Frame();
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 0.75f);
    queued.clear();
    Frame();
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 1.0f);
    EXPECT_TRUE(m_gui->IsLoading()) << "until the resources are ready";
    Frame();
    g_resources->Step();
    ASSERT_TRUE(g_resources->AreResourcesReady());
    Frame();
    EXPECT_FALSE(m_gui->IsLoading());
    // No longer loading: a new queue leaves the bar as it is.
    queued.push_back(std::make_unique<QUEUEDMASTER>());
    Frame();
    EXPECT_FLOAT_EQ(m_gui->GetLoadingProgress(), 1.0f);
    queued.clear();
    g_resources->PauseBgLoading(false);
}

// Each group shown on a layer hands the Lua pools' free memory back to its heap: the pool blocks that only
// freed chunks fill go, as a reset of the pools of its own would make them go (a block that also holds a live
// chunk stays).
TEST_F(GuiQVTest, ShowingAGroupReturnsTheLuaPoolsFreeMemory)
{
    Group("screen");
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(KorvanLua_alloc(nullptr, nullptr, 0, 3000));
    for (void* block : blocks)
        KorvanLua_alloc(nullptr, block, 3000, 0);
    auto pooled = [&]
    {
        int count = 0;
        for (void* block : blocks)
            count += KorvanLua_poolOf(block) == 4096 ? 1 : 0;
        return count;
    };
    ASSERT_EQ(pooled(), 200) << "freed chunks stay in their pool";
    const int resets = LoggedCount("ResetPools> start");
    // Through the native language, which takes nothing from the Lua pools.
    ASSERT_TRUE(EvalNative("gui.DisplayGroup second screen").GetBool(false));
    EXPECT_EQ(LoggedCount("ResetPools> start"), resets + 1);
    const int afterDisplay = pooled();
    EXPECT_LT(afterDisplay, 200);
    SCRIPTINTERPRETERLUA::ResetPools();
    EXPECT_EQ(pooled(), afterDisplay) << "the display left nothing for a reset to return";
    Frame();
    EXPECT_EQ(LoggedCount("ResetPools> start"), resets + 2) << "a frame without a group shown resets nothing";
}

TEST_F(GuiQVTest, ALowBatteryIsReportedEveryFiveMinutesOfGameTime)
{
    Message("LowBatteryLevel", 1);
    Connect(0);
    Connect(2);
    HostPadSetBattery(2, 1);
    Step(1.0f / 60.0f);
    EXPECT_TRUE(EvalLua("gui.PlayerBatteryLevel(0)").GetBool(false));
    EXPECT_FALSE(EvalLua("gui.PlayerBatteryLevel(2)").GetBool(true));
    EXPECT_TRUE(EvalLua("gui.PlayerBatteryLevel(3)").GetBool(false)) << "no remote: not low";

    Step(298.0f);
    EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("LowBatteryLevel"));
    Step(2.0f); // 300 s and a frame
    EXPECT_TRUE(g_msgSystem->IsMessageDisplayed("LowBatteryLevel"));
    EXPECT_FLOAT_EQ(m_gui->GetBatteryTimer(), 300.0f);
    g_msgSystem->RemoveMessage("LowBatteryLevel");
    HostPadDisconnect(2);
    Step(300.0f);
    EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("LowBatteryLevel"));
    EXPECT_FLOAT_EQ(m_gui->GetBatteryTimer(), 300.0f) << "the timer starts again without a message too";
}

TEST_F(GuiQVTest, WithoutAMatchADisconnectedRemoteShowsNothing)
{
    Message("WiiRemoteDisconnected", 5);
    MakeHomeMenu();
    JoinAndReady(0);
    Step(QUARTER); // remote 0 never connected
    Step(QUARTER);
    Step(QUARTER);
    EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected"));
    EXPECT_FALSE(m_gui->IsPauseScreenShown());
}

// Two ready remotes drop out: after 0.5 s the message names the lower one; when it comes back the message
// closes and shows again the next frame for the other; once all are back it closes and the pause ends.
TEST_F(GuiQVTest, TheDisconnectionMessageWaitsHalfASecondAndFollowsTheMissingRemotes)
{
    Message("WiiRemoteDisconnected", 5);
    MakeHomeMenu();
    for (int remote : {0, 1, 2})
        Connect(remote);
    JoinAndReady(1);
    JoinAndReady(2);
    m_gui->GetPlayer(0)->m_joined = true; // joined, not ready: never missed
    StartMatch();
    Step(QUARTER);
    HostPadDisconnect(0);
    HostPadDisconnect(1);
    HostPadDisconnect(2);
    Step(QUARTER);
    EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected")) << "0.25 s";
    Step(QUARTER);
    EXPECT_TRUE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected"));
    EXPECT_EQ(LuaInt("gui.GetDisconnectedPlayer()"), 2);
    EXPECT_TRUE(m_gui->IsPauseScreenShown());
    EXPECT_TRUE(m_match->m_paused);
    EXPECT_EQ(LuaInt("pauses"), 1);

    Connect(1);
    Step(QUARTER);
    EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected")) << "closed for the one back";
    Step(QUARTER);
    EXPECT_TRUE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected"));
    EXPECT_EQ(LuaInt("gui.GetDisconnectedPlayer()"), 3);
    EXPECT_EQ(LuaInt("pauses"), 1) << "the pause screen stays up";

    Connect(2);
    Step(QUARTER);
    EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected"));
    EXPECT_FALSE(m_gui->IsPauseScreenShown());
    EXPECT_FALSE(m_match->m_paused);
    EXPECT_EQ(LuaInt("resumes"), 1);

    // The shared timer starts from 0 again: a new drop-out waits its half second.
    HostPadDisconnect(2);
    Step(QUARTER);
    EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected"));
}

// The remote that comes back closes the remote's message when it is the one on screen, and the next waiting
// message shows; another message on screen in front of it (of a higher priority, or shown while the remote's
// template is missing) is not closed in its place, and the remote's message does not come up after it.
class GuiQVRemoteMessageTest : public GuiQVTest
{
protected:
    // Shows `other`, has remote 0 drop out for 0.5 s and come back; `other` is then on screen, alone.
    void AwayAndBack(const char* other, int priority, bool remoteTemplate)
    {
        if (remoteTemplate)
            Message("WiiRemoteDisconnected", 5);
        Message(other, priority);
        MakeHomeMenu();
        Connect(0);
        JoinAndReady(0);
        StartMatch();
        Step(QUARTER);
        g_msgSystem->DisplayMessage(other);
        HostPadDisconnect(0);
        Step(QUARTER);
        Step(QUARTER);
        ASSERT_TRUE(m_gui->IsDisconnectMessageShown());
        ASSERT_TRUE(m_gui->IsPauseScreenShown());
        EXPECT_EQ(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected"), remoteTemplate);

        Connect(0);
        Step(QUARTER);
        EXPECT_FALSE(m_gui->IsDisconnectMessageShown());
        EXPECT_FALSE(m_gui->IsPauseScreenShown());
        EXPECT_FALSE(g_msgSystem->IsMessageDisplayed("WiiRemoteDisconnected"));
        ASSERT_NE(g_msgSystem->GetCurrentMaster(), nullptr);
        EXPECT_STREQ(g_msgSystem->GetCurrentMaster()->GetName().S(), other);
        EXPECT_EQ(g_msgSystem->GetWaitingCount(), 0);
    }
};

TEST_F(GuiQVRemoteMessageTest, ShownInFrontOfALowerOneItClosesAndTheWaitingOneShows)
{
    AwayAndBack("LowBatteryLevel", 1, true);
}

TEST_F(GuiQVRemoteMessageTest, WaitingBehindAHigherOneItLeavesTheListAndTheHigherOneStays)
{
    AwayAndBack("FileIsCorrupt", 9, true);
}

TEST_F(GuiQVRemoteMessageTest, WithoutItsTemplateTheMessageOnScreenStays)
{
    AwayAndBack("LowBatteryLevel", 1, false);
}

TEST_F(GuiQVTest, TheHomeMenuPausesAndTheDisconnectionKeepsThePauseAfterIt)
{
    Message("WiiRemoteDisconnected", 5);
    MakeHomeMenu();
    Connect(0);
    JoinAndReady(0);
    StartMatch();
    Step(QUARTER);
    m_homeMenu->m_isOpen = true;
    Step(QUARTER);
    EXPECT_TRUE(m_gui->IsHomePause());
    EXPECT_TRUE(m_gui->IsPauseScreenShown());
    m_homeMenu->m_isOpen = false;
    Step(QUARTER);
    EXPECT_FALSE(m_gui->IsPauseScreenShown());
    EXPECT_EQ(LuaInt("resumes"), 1);

    // The message shows first, then the menu opens and closes: the pause stays until the remote is back.
    HostPadDisconnect(0);
    Step(QUARTER);
    Step(QUARTER);
    ASSERT_TRUE(m_gui->IsDisconnectMessageShown());
    m_homeMenu->m_isOpen = true;
    Step(QUARTER);
    m_homeMenu->m_isOpen = false;
    Step(QUARTER);
    EXPECT_TRUE(m_gui->IsPauseScreenShown());
    EXPECT_EQ(LuaInt("pauses"), 2);
    Connect(0);
    Step(QUARTER);
    EXPECT_FALSE(m_gui->IsPauseScreenShown());
    EXPECT_EQ(LuaInt("resumes"), 2);

    // A menu that is not allowed: the message without the pause screen.
    m_homeMenu->m_allowed = false;
    HostPadDisconnect(0);
    Step(QUARTER);
    Step(QUARTER);
    EXPECT_TRUE(m_gui->IsDisconnectMessageShown());
    EXPECT_FALSE(m_gui->IsPauseScreenShown());
}

// A match already paused by its own pause screen's script when the Home menu opens stays paused once the menu
// closes; the pause screen only lifts a pause it made.
TEST_F(GuiQVTest, TheHomeMenuLeavesAMatchItDidNotPausePaused)
{
    MakeHomeMenu();
    Connect(0);
    JoinAndReady(0);
    StartMatch();
    Step(QUARTER);
    EvalLua("game.PauseGame()");
    ASSERT_TRUE(m_match->m_paused);
    m_homeMenu->m_isOpen = true;
    Step(QUARTER);
    EXPECT_TRUE(m_gui->IsPauseScreenShown());
    m_homeMenu->m_isOpen = false;
    Step(QUARTER);
    EXPECT_FALSE(m_gui->IsPauseScreenShown());
    EXPECT_EQ(LuaInt("resumes"), 1) << "the screen's script still runs";
    EXPECT_TRUE(m_match->m_paused);

    EvalLua("game.ContinueGame()");
    m_homeMenu->m_isOpen = true;
    Step(QUARTER);
    EXPECT_TRUE(m_match->m_paused);
    m_homeMenu->m_isOpen = false;
    Step(QUARTER);
    EXPECT_FALSE(m_match->m_paused) << "a pause the screen made ends with it";
}

TEST_F(GuiQVTest, TheRemoteCommands)
{
    struct CASE
    {
        int m_pad;
        int m_want;
    };
    for (const CASE& c : {CASE{2, 2}, CASE{-3, -3}, CASE{3, 3}, CASE{4, 0}, CASE{-4, 0}})
    {
        g_input->m_lastJoyNotification.m_pad = c.m_pad;
        EXPECT_EQ(LuaInt("gui.GetCurrentGamepad()"), c.m_want) << c.m_pad;
    }
    Connect(1);
    Step(QUARTER);
    EXPECT_FALSE(EvalLua("gui.CheckABButtons()").GetBool(true));
    HostPadPress(1, WPAD_BUTTON_A);
    g_input->Step();
    EXPECT_FALSE(EvalLua("gui.CheckABButtons()").GetBool(true)) << "A alone";
    HostPadPress(1, WPAD_BUTTON_B);
    g_input->Step();
    EXPECT_TRUE(EvalLua("gui.CheckABButtons()").GetBool(false));
    EXPECT_TRUE(EvalNative("gui.CheckABButtons").GetBool(false));
}
} // namespace
