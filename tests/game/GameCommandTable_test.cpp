// Every command row of the game's own classes, called through Lua the way the screens' scripts call it, with
// arguments of the types the command takes: no call is refused for its argument count, and each answers what
// the command answers for those arguments in the state the table's world gives it. The rows come from the
// registry's tables of the types the game registers after the engine's, so a game row added later without an
// entry here fails the test (the walk: scripting/CommandTable.h; the engine's rows: app/CommandTable_test).
#include "SaveFixture.h"

#include <chrono>
#include <string>
#include <thread>

#include "app/Input.h"
#include "game/GameQV.h"
#include "game/GameQVStates.h"
#include "host/HostClock.h"
#include "host/HostSystem.h"
#include "materials/Shader.h"
#include "media/Sound.h"
#include "models/Decal.h"
#include "pad/PadHost.h"
#include "pad/WPAD.h"
#include "render/Renderer.h"
#include "scripting/CommandTable.h"

namespace
{
using namespace commandtable;

// The leaves the program asked for while the table ran.
int s_leaves = 0;
HostLeaveKind s_leaveKind = HOSTLEAVE_FATAL;

// The save fixture's GUI, record and storage, with what the other rows need: a match, the ten playable puzzle
// types and their questions, the input system with remote 0 connected (battery level 2), two voice-over
// sounds, and two bonus packs (unlock scores 0 and 10,000; the first with two images and an icon). A won
// match of 5,000 points has opened the first pack; the screen is 16:9.
class GameCommandTable : public SaveTest
{
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        if (HasFatalFailure())
            return;
        WritePuzzleTypes(true);
        WriteQuestions();
        HostPadResetAll();
        HostClockSetVirtual(true);
        APP::TimerInit();
        g_input = INPUTCreator();
        g_input->Init();
        HostPadConnect(0, HOSTPAD_EXT_NONE);
        HostPadSetBattery(0, 2);
        g_input->Step();
        g_input->m_lastJoyNotification.m_pad = 2;

        CreateResourceManager(SOUNDMANAGERCreator, g_SOUNDManager, "SOUND", RESOURCEFLAG_ATTACHABLE);
        g_SOUNDManager->AddMaster("tablevo");
        g_SOUNDManager->AddMaster("tablevo2");

        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                              RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
        Write(
            "data/templates/lockedcontent.kxr",
            EntityFile("LOCKEDCONTENTMASTER", {{"later", {{"UnlockScore", "10000"}, {"ImageFolder", "two"}}},
                                               {"free", {{"UnlockScore", "0"}, {"ImageFolder", "one"}}}}));
        ASSERT_TRUE(g_LOCKEDCONTENTManager->LoadDefaultMasters(false));
        for (const char* name : {"bonus/one/still1", "bonus/one/still2", "bonus/one/icon"})
        {
            g_SHADERManager->AddMaster(name);
            g_DECALManager->AddMaster(name);
        }
        g_LOCKEDCONTENTManager->OnAllPrecacheLoaded();

        m_match = new GAMEQV();
        g_game = m_match;
        m_match->m_winningScore = 5000;
        m_gui->AddScoreToProfile();

        m_aspect = RENDERER::m_screenAspectRatioFactor;
        RENDERER::m_screenAspectRatioFactor = 0.5625f;
        s_leaves = 0;
        HostSetLeaveHandler([](HostLeaveKind kind, const char*) { s_leaveKind = kind, ++s_leaves; });
    }

    void TearDown() override
    {
        HostSetLeaveHandler(nullptr);
        RENDERER::m_screenAspectRatioFactor = m_aspect;
        g_game = nullptr;
        delete m_match;
        delete g_input;
        g_input = nullptr;
        HostPadResetAll();
        HostClockSetVirtual(false);
        SaveTest::TearDown();
        g_SOUNDManager = nullptr;
        g_SHADERManager = nullptr;
        g_DECALManager = nullptr;
    }

    // The objects the rows run on, each put in its state every time a row asks for it.
    CMDBASE* Get(const std::string& name)
    {
        if (name == "root")
            return g_scriptingRootObject;
        if (name == "gui")
            return m_gui;
        if (name == "resources")
            return g_resources;
        // Slots 0 and 2 joined and ready (names RUNDEL and OSKO; round scores 300 and 700, match scores 1,200
        // and 2,500), slot 1 joined and choosing, slot 3 free.
        if (name == "lobby")
        {
            const LITEPLAYER slots[4] = {{true, true, 300, 1200, 0, 2},
                                         {true, false, 0, 0, 1, 2},
                                         {true, true, 700, 2500, 2, 3},
                                         {false, false, 0, 0, -1, 0}};
            for (int slot = 0; slot < 4; ++slot)
                *m_gui->GetPlayer(slot) = slots[slot];
            return m_gui;
        }
        // Remote 0 holds A and B.
        if (name == "abheld")
        {
            HostPadPress(0, WPAD_BUTTON_A | WPAD_BUTTON_B);
            g_input->Step();
            return m_gui;
        }
        // A normal match in its final round, at the round's second puzzle.
        if (name == "match")
        {
            m_gui->m_partyPlay = false;
            m_match->m_round = 4;
            m_match->m_puzzleInRound = 2;
            return m_match;
        }
        // A text question of 2 s answered by buttons, half a second in.
        if (name == "playing")
        {
            PUZZLETYPEMASTER* text = g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_TEXT);
            m_match->SetPuzzleType(text);
            m_match->TakePuzzleTimes();
            m_match->SetQuestion(static_cast<TRIVIAMASTER*>(g_TRIVIAManager->FindMaster("q0_1")));
            if (m_match->GetStateMachine().GetCurrentState() != GamePlayingMultipleChoiceQuestion::Instance())
                m_match->GetStateMachine().ChangeState(GamePlayingMultipleChoiceQuestion::Instance());
            m_match->m_questionClock = 0.5f;
            return m_match;
        }
        // The first pack's second image once the precache the row before asked for has loaded: the resource
        // root stepped until its decal is ready (at most 5 s).
        if (name == "precached")
        {
            RESOURCEMASTER* decal = g_DECALManager->FindMaster("bonus/one/still2");
            for (int step = 0; step < 5000 && decal->GetLoadState() != RESOURCELOAD_READY; ++step)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                g_resources->Step();
            }
            return m_gui;
        }
        return nullptr;
    }

    GAMEQV* m_match = nullptr;
    float m_aspect = 0.75f;
};

CALLS Calls()
{
    return {
        {"KERNELCOMMANDSQV.IsLogVersion", {"root", "", False()}},
        {"KERNELCOMMANDSQV.IsFinal", {"root", "", False()}},
        {"KERNELCOMMANDSQV.IsWideScreen", {"root", "", True()}},
        {"KERNELCOMMANDSQV.SetSceneTimeFactor", {"root", "0.5", True()}},
        {"KERNELCOMMANDSQV.GameExist", {"root", "", True()}},

        {"GUIQV.GetCurrentGamepad", {"gui", "", Number(2.0f)}},
        {"GUIQV.LoadMainMenu", {"gui", "", True()}},
        {"GUIQV.Join", {"lobby", "3", True()}},
        {"GUIQV.IsJoined", {"lobby", "1", True()}},
        // Slots 0 and 2 are left, both ready: the lobby can start.
        {"GUIQV.CancelJoin", {"lobby", "1", True()}},
        {"GUIQV.Ready", {"lobby", "1, true", True()}},
        {"GUIQV.IsReady", {"lobby", "2", True()}},
        {"GUIQV.CleanLobby", {"lobby", "", True()}},
        {"GUIQV.DisconnectWiiMotes", {"lobby", "", True()}},
        // The names reach the scripts as wide text (labels show them).
        {"GUIQV.GetPlayerName", {"lobby", "2", Wide(L"OSKO")}},
        {"GUIQV.GetPlayerScore", {"lobby", "2", Number(700.0f)}},
        {"GUIQV.GetPlayerGameScore", {"lobby", "2", Number(2500.0f)}},
        {"GUIQV.NextPlayerName", {"lobby", "1", True()}},
        {"GUIQV.PrevPlayerName", {"lobby", "1", True()}},
        {"GUIQV.GetPlayersCount", {"lobby", "", Number(3.0f)}},
        {"GUIQV.ChangeSoundVolume", {"gui", "0.5", True()}},
        {"GUIQV.ChangeMusicVolume", {"gui", "0.25", True()}},
        {"GUIQV.GetMusicVolume", {"gui", "", Number(0.25f)}},
        {"GUIQV.GetSoundVolume", {"gui", "", Number(0.5f)}},
        {"GUIQV.SetPartyPlay", {"gui", "false", True()}},
        {"GUIQV.SetQuestionNumber", {"gui", "5", True()}},
        {"GUIQV.CheckABButtons", {"abheld", "", True()}},
        {"GUIQV.PlayVo", {"gui", R"("tablevo", "tablevo2")", Number(0.0f)}},
        {"GUIQV.PlayChainVo", {"gui", R"(7, "tablevo")", Number(0.0f)}},
        {"GUIQV.RemoveChainVo", {"gui", "7", Number(0.0f)}},
        {"GUIQV.ImInLobby", {"gui", "true", True()}},
        // The line PlayVo started still plays.
        {"GUIQV.CheckVoEnd", {"gui", "", False()}},
        {"GUIQV.PlayZizaStream", {"gui", R"("tablevo2")", Number(0.0f)}},
        {"GUIQV.PauseZizaStream", {"gui", "", Number(0.0f)}},
        {"GUIQV.ContinueZizaStream", {"gui", "", Number(0.0f)}},
        {"GUIQV.StopZizaStream", {"gui", "", Number(0.0f)}},
        {"GUIQV.KillZizaStream", {"gui", "", Number(0.0f)}},
        {"GUIQV.GetDisconnectedPlayer", {"gui", "", Number(-1.0f)}},
        {"GUIQV.PlayerBatteryLevel", {"gui", "0", True()}},
        {"GUIQV.SaveTriviaData", {"gui", "", True()}},
        {"GUIQV.SaveFirstTime", {"gui", "", True()}},
        {"GUIQV.LoadTriviaData", {"gui", "", True()}},
        // Leaves for the data management screen (the host's leave handler returns here).
        {"GUIQV.ReturnToDataManager",
         {"gui",
          "",
          {"the program left for the data management screen",
           [](const SRESULT&) { return s_leaves == 1 && s_leaveKind == HOSTLEAVE_RETURN_TO_MENU; }}}},
        {"GUIQV.ContinueWOsave", {"gui", "", True()}},
        // The load just started reset the record: no save read yet.
        {"GUIQV.CanSkipIntro", {"gui", "", False()}},
        {"GUIQV.GetBonusPackCount", {"gui", "", Number(2.0f)}},
        {"GUIQV.UnloadBonusPack", {"gui", "0", True()}},
        {"GUIQV.GetBonusImagesCount", {"gui", "0", Number(2.0f)}},
        {"GUIQV.GetBonusPackScore", {"gui", "1", Number(10000.0f)}},
        // The pack list was built and no score acknowledged since.
        {"GUIQV.GetAccumulatedScore", {"gui", "", Number(-1.0f)}},
        {"GUIQV.NewContentUnlocked", {"gui", "", True()}},
        {"GUIQV.SetContentScore", {"gui", "", True()}},
        {"GUIQV.NewContentBanner", {"gui", "", True()}},
        {"GUIQV.IsContentViewed", {"gui", "0", False()}},
        {"GUIQV.SetContentAsViewd", {"gui", "0", True()}},
        {"GUIQV.SetContententBannerAsDisplayer", {"gui", "", True()}},
        {"GUIQV.GetBonusPackDesc",
         {"gui",
          "0, 0",
          {"the texture bonus/one/still1 frame 0",
           [](const SRESULT& v)
           {
               return v.GetType() == SRESULT::TEXTURE && v.m_pTexture->m_name.S() &&
                      std::string(v.m_pTexture->m_name.S()) == "bonus/one/still1" &&
                      v.m_pTexture->m_frame == 0;
           }}}},
        {"GUIQV.PrecacheBonusPack", {"gui", "0, 1", True()}},
        {"GUIQV.IsBonusPackReady", {"precached", "0, 1", True()}},
        {"GUIQV.CanDisplayMsg", {"gui", "", True()}},
        {"GUIQV.GetSaveBlockSize", {"gui", "", Number(1.0f)}},

        {"GAMEQV.StartRound", {"match", "", True()}},
        {"GAMEQV.IsMoonvaleingRound", {"match", "", True()}},
        {"GAMEQV.GetRound", {"match", "", Number(4.0f)}},
        {"GAMEQV.GetPuzzle", {"match", "", Number(2.0f)}},
        {"GAMEQV.DisableSkipVideo", {"match", "", True()}},
        {"GAMEQV.EnableSkipVideo", {"match", "", True()}},
        {"GAMEQV.ReadyToChangeState", {"match", "", True()}},
        {"GAMEQV.SetTotalStateTimer", {"match", "4.5", True()}},
        {"GAMEQV.BlockChangeState", {"match", "", True()}},
        {"GAMEQV.GetMaxScore", {"match", "", Number(5000.0f)}},
        {"GAMEQV.BuzzInVideoEnded", {"match", "", True()}},
        {"GAMEQV.ExitPause", {"match", "", True()}},
        {"GAMEQV.BlockPause", {"match", "", True()}},
        {"GAMEQV.PrintAnswers", {"playing", "", True()}},
        {"GAMEQV.GetTimeLeft", {"playing", "", Number(1.5f)}},

        {"RESOURCESQV.PrecacheStartup", {"resources", "", True()}},
        // The intro's shaders have no masters here: absent masters count as ready.
        {"RESOURCESQV.CheckIntroPrecached", {"resources", "", True()}},
    };
}

TEST_F(GameCommandTable, EveryGameRowAnswersThroughLua)
{
    // The game's types follow the engine's.
    ASSERT_GT(CMDTYPE_KERNELCOMMANDSQVId, CMDTYPE_KERNELCOMMANDSId);
    CallEveryRow(Calls(), CMDTYPE_KERNELCOMMANDSQVId, g_cmdMaxRunnerTypes,
                 [this](const std::string& name) { return Get(name); });
}
} // namespace
