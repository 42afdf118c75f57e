// The game's GUI: its layers, its per-frame checks of the remotes and the Home menu, the pause screen, the
// main menu's loading bar, the game's input commands and the question screen's controls.
#include "game/GuiQV.h"

#include "actors/ActorArguments.h"
#include "app/App.h"
#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "game/GameQV.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/GuiMessageSystem.h"
#include "gui/widgets/GuiLabel.h"
#include "gui/widgets/GuiPicture.h"
#include "gui/widgets/GuiProgressBar.h"
#include "resources/Resources.h"
#include "scripting/ScriptInterpreter.h"
#include "scripting/ScriptInterpreterLua.h"
#include "sc/SC.h"

// Ties the match to its screen and to the Wii remotes. On each step it moves the loading bar, then
// looks at batteries, lost remotes, the Home menu, chained voices and the stream timer. A lost
// remote and the Home menu share one pause screen, and flags record who needs it and whether it
// was this class that paused the match. The question screen's controls are kept as handles that
// RegisterHudControls refreshes after a layout is displayed, and the getters resolve them at each
// use. Scripts reach the class through its command and attribute tables.
KORVAN_CMD_DEFINE_TYPE_ID(GUIQV)
KORVAN_CMD_DEFINE_ABSTRACT(GUIQV, GUI)

using GQ = GUIQV;
// The end row closes the table, so new commands go above it.
CMDINFO GQ::_CMD_GUIQV[] = {
    CmdRow("GetCurrentGamepad", 0, 0, &GQ::GetCurrentGamepad),
    CmdRow("LoadMainMenu", 0, 0, &GQ::LoadMainMenu),
    CmdRow("Join", 1, 1, &GQ::Join),
    CmdRow("IsJoined", 1, 1, &GQ::IsJoined),
    CmdRow("CancelJoin", 1, 1, &GQ::CancelJoin),
    CmdRow("Ready", 2, 2, &GQ::Ready),
    CmdRow("IsReady", 1, 1, &GQ::IsReady),
    CmdRow("CleanLobby", 0, 0, &GQ::CleanLobby),
    CmdRow("DisconnectWiiMotes", 0, 0, &GQ::DisconnectWiiMotes),
    CmdRow("GetPlayerName", 1, 1, &GQ::GetPlayerName),
    CmdRow("GetPlayerScore", 1, 1, &GQ::GetPlayerScore),
    CmdRow("GetPlayerGameScore", 1, 1, &GQ::GetPlayerGameScore),
    CmdRow("NextPlayerName", 1, 1, &GQ::NextPlayerName),
    CmdRow("PrevPlayerName", 1, 1, &GQ::PrevPlayerName),
    CmdRow("GetPlayersCount", 0, 0, &GQ::GetPlayersCount),
    CmdRow("ChangeSoundVolume", 1, 1, &GQ::ChangeSoundVolume),
    CmdRow("ChangeMusicVolume", 1, 1, &GQ::ChangeMusicVolume),
    CmdRow("GetMusicVolume", 0, 0, &GQ::GetMusicVolume),
    CmdRow("GetSoundVolume", 0, 0, &GQ::GetSoundVolume),
    CmdRow("SetPartyPlay", 1, 1, &GQ::SetPartyPlay),
    CmdRow("SetQuestionNumber", 1, 1, &GQ::SetQuestionNumber),
    CmdRow("SaveTriviaData", 0, 0, &GUIQV::SaveTriviaData),
    CmdRow("SaveFirstTime", 0, 0, &GUIQV::SaveFirstTime),
    CmdRow("LoadTriviaData", 0, 0, &GUIQV::LoadTriviaData),
    CmdRow("ReturnToDataManager", 0, 0, &GUIQV::ReturnToDataManager),
    CmdRow("ContinueWOsave", 0, 0, &GUIQV::ContinueWOsave),
    CmdRow("CheckABButtons", 0, 0, &GQ::CheckABButtons),
    CmdRow("CanSkipIntro", 0, 0, &GUIQV::CanSkipIntro),
    CmdRow("PlayVo", 1, 4, &GQ::PlayVo),
    CmdRow("PlayChainVo", 2, 5, &GQ::PlayChainVo),
    CmdRow("RemoveChainVo", 1, 1, &GQ::RemoveChainVo),
    CmdRow("ImInLobby", 1, 1, &GQ::ImInLobby),
    CmdRow("GetBonusPackCount", 0, 0, &GUIQV::GetBonusPackCount),
    CmdRow("UnloadBonusPack", 1, 1, &GUIQV::UnloadBonusPack),
    CmdRow("GetBonusImagesCount", 1, 1, &GUIQV::GetBonusImagesCount),
    CmdRow("GetBonusPackScore", 1, 1, &GUIQV::GetBonusPackScore),
    CmdRow("GetAccumulatedScore", 0, 0, &GUIQV::GetAccumulatedScore),
    CmdRow("NewContentUnlocked", 0, 0, &GUIQV::NewContentUnlocked),
    CmdRow("SetContentScore", 0, 0, &GUIQV::SetContentScore),
    CmdRow("NewContentBanner", 0, 0, &GUIQV::NewContentBanner),
    CmdRow("IsContentViewed", 1, 1, &GUIQV::IsContentViewed),
    CmdRow("SetContentAsViewd", 1, 1, &GUIQV::SetContentAsViewd),
    CmdRow("SetContententBannerAsDisplayer", 0, 0, &GUIQV::SetContententBannerAsDisplayer),
    CmdRow("GetBonusPackDesc", 1, 2, &GUIQV::GetBonusPackDesc),
    CmdRow("PrecacheBonusPack", 1, 2, &GUIQV::PrecacheBonusPack),
    CmdRow("IsBonusPackReady", 1, 2, &GUIQV::IsBonusPackReady),
    CmdRow("CheckVoEnd", 0, 0, &GQ::CheckVoEnd),
    CmdRow("PlayZizaStream", 1, 1, &GQ::PlayZizaStream),
    CmdRow("PauseZizaStream", 0, 0, &GQ::PauseZizaStream),
    CmdRow("ContinueZizaStream", 0, 0, &GQ::ContinueZizaStream),
    CmdRow("StopZizaStream", 0, 0, &GQ::StopZizaStream),
    CmdRow("KillZizaStream", 0, 0, &GQ::KillZizaStream),
    CmdRow("GetDisconnectedPlayer", 0, 0, &GQ::GetDisconnectedPlayer),
    CmdRow("PlayerBatteryLevel", 1, 1, &GQ::PlayerBatteryLevel),
    CmdRow("CanDisplayMsg", 0, 0, &GUIQV::CanDisplayMsg),
    CmdRow("GetSaveBlockSize", 0, 0, &GUIQV::GetSaveBlockSize),
    KORVAN_CMD_END_ROW,
};
// An attribute added here also needs its line in DoCloneAttributes, or a clone will not take over
// its value.
ATTINFO GQ::_ATT_GUIQV[] = {
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("Version", &GQ::GetVersion, &GQ::SetVersion),
    AttRow<ATTTYPE_BOOL>("ShowDebugInfo", &GQ::GetShowDebugInfo, &GQ::SetShowDebugInfo),
    AttRow<ATTTYPE_INT>("FreeMem", &GQ::GetFreeMem, &GQ::SetFreeMem),
    AttRow<ATTTYPE_INT>("NumPolys", &GQ::GetNumPolys, &GQ::SetNumPolys),
    AttRow<ATTTYPE_INT>("NumRenders", &GQ::GetNumRenders, &GQ::SetNumRenders),
    AttRow<ATTTYPE_INT>("ResourceMasters", &GQ::GetResourceMasters, &GQ::SetResourceMasters),
    AttRow<ATTTYPE_INT>("ResourceCopies", &GQ::GetResourceCopies, &GQ::SetResourceCopies),
    AttRow<ATTTYPE_INT>("ActiveActors", &GQ::GetActiveActors, &GQ::SetActiveActors),
    AttRow<ATTTYPE_INT>("SessionSteps", &GQ::GetSessionSteps, &GQ::SetSessionSteps),
    AttRow<ATTTYPE_INT>("LiveSentBytes", &GQ::GetLiveSentBytes, &GQ::SetLiveSentBytes),
    AttRow<ATTTYPE_V3>("DebugGameplayPos", &GQ::GetDebugGameplayPos, &GQ::SetDebugGameplayPos),
    AttRow<ATTTYPE_STRING>("DebugCurrentMap", &GQ::GetDebugCurrentMap, &GQ::SetDebugCurrentMap),
    AttRow<ATTTYPE_V3>("DebugP1Pos", &GQ::GetDebugP1Pos, &GQ::SetDebugP1Pos),
    AttRow<ATTTYPE_V3>("DebugP2Pos", &GQ::GetDebugP2Pos, &GQ::SetDebugP2Pos),
    AttRow<ATTTYPE_BOOL>("CanBePaused", &GQ::GetCanBePaused, &GQ::SetCanBePaused),
    AttRow<ATTTYPE_INT>("CanSkipLoading", &GQ::GetCanSkipLoading, &GQ::SetCanSkipLoading),
    AttRow<ATTTYPE_STRING>("LoadingBackground", &GQ::GetLoadingBackground, &GQ::SetLoadingBackground),
    AttRow<ATTTYPE_INT>("MainInputDevice", &GQ::GetMainInputDevice, &GQ::SetMainInputDevice),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("GameTitle", &GQ::GetGameTitle, &GQ::SetGameTitle),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("LevelName", &GQ::GetLevelName, &GQ::SetLevelName),
    AttRow<ATTTYPE_INT>("WinnerPlayer", &GQ::GetWinnerPlayer, &GQ::SetWinnerPlayer),
    AttArrayRow<ATTTYPE_FLOAT>("RoundScore", GQ::ROUND_SCORES, &GQ::GetRoundScore, &GQ::SetRoundScore),
    KORVAN_ATT_END_ROW,
};

GUI* GUIQVCreate()
{
    return new GUIQV();
}

namespace
{
// The build identification texts: the Version attribute's and the GUI's version string.
constexpr const wchar_t* BUILD_TEXT = L"Moonvale host build 1.0";
constexpr const wchar_t* SHORT_BUILD_TEXT = L"1.0";
// The render-pass bit of every GUI layer.
constexpr char LAYER_PASS_BIT = 4;

constexpr const char* LOW_BATTERY_MESSAGE = "LowBatteryLevel";
constexpr const char* REMOTE_MESSAGE = "WiiRemoteDisconnected";
// Name of the text put into the message's template for French on a European console.
constexpr const char* REMOTE_MESSAGE_FRENCH = "messages/wiiRemoteInterrupted_FRENCH";
constexpr const char* LOADING_SCREEN_MAIN_MENU = "loading/mainmenu";
constexpr const char* CLOSE_QUESTION_SCRIPT = "hud/close_question";
constexpr const char* SECOND_LAYER = "second";
constexpr int REGION_EUROPE = 1;
// Remote buttons held together by CheckABButtons.
constexpr unsigned BUTTON_A = 5;
constexpr unsigned BUTTON_B = 6;
// A battery at this level or below is low.
constexpr int LOW_BATTERY = 1;

// The question screen's controls.
constexpr const char* QUESTION_LABEL = "txt_question";
constexpr const char* ANSWER_LABELS[4] = {"txt_answer0", "txt_answer1", "txt_answer2", "txt_answer3"};
constexpr const char* SCORE_LABEL = "txt_score";
constexpr const char* TIME_BAR = "bar_time";
constexpr const char* TIME_BAR_100 = "bar_time_100";
constexpr const char* TIMER_BAR = "bar_timer";
constexpr const char* IMAGE_GROUPS[3] = {"image1", "image2", "image3"};
constexpr const char* IMAGE_PICTURE = "picture";

// The control's handle when it is of the kind, else the cleared handle.
SAFEID HandleOfKind(GUICONTROL* control, int kind)
{
    // Checking the kind here means a layout that reuses a name for another sort of control leaves
    // the handle cleared.
    return control && control->GetType() == kind ? control->m_safeId : SAFEID::NOTVALID;
}

// Resolves the handle at each call, so a control that is gone, or one of another class, comes back
// as null and callers must test for it.
template <class KIND> KIND* ControlAs(const SAFEID& id)
{
    return g_gui ? dynamic_cast<KIND*>(g_gui->GetControl(id)) : nullptr;
}

bool HomeMenuShowing()
{
    return g_homeMenuWii && g_homeMenuWii->m_isOpen;
}
} // namespace

GUIQV::GUIQV() : m_voLanguage("english")
{
    SetVersionString(FIXEDSTRING<512, wchar_t>(SHORT_BUILD_TEXT));
    CreateGameInputCommands();
    m_version = FIXEDSTRING<512, wchar_t>(BUILD_TEXT);
    m_gameTitle = FIXEDSTRING<512, wchar_t>(L"<Category>");
    m_levelName = FIXEDSTRING<512, wchar_t>(L"<LEVEL NAME>");
    // Init hands this bit to the layers it creates, so it has to be set beforehand.
    SetLayerPassBit(LAYER_PASS_BIT);
}

// Gives back the voice, chained voice and stream copies this object still holds.
GUIQV::~GUIQV()
{
    ReleaseCopy(m_voCopy);
    ReleaseCopy(m_chainVoCopy);
    ReleaseCopy(m_streamCopy);
}

bool GUIQV::DoCloneAttributes(CMDBASE* source)
{
    if (!GUI::DoCloneAttributes(source))
        return false;
    // A source of another class is not an error: the base attributes have been copied and there is
    // nothing more to take.
    GUIQV* other = dynamic_cast<GUIQV*>(source);
    if (!other)
        return true;
    SetVersion(FIXEDSTRING<512, wchar_t>(other->GetVersion()));
    SetShowDebugInfo(other->GetShowDebugInfo());
    SetFreeMem(other->GetFreeMem());
    SetNumPolys(other->GetNumPolys());
    SetNumRenders(other->GetNumRenders());
    SetResourceMasters(other->GetResourceMasters());
    SetResourceCopies(other->GetResourceCopies());
    SetActiveActors(other->GetActiveActors());
    SetSessionSteps(other->GetSessionSteps());
    SetLiveSentBytes(other->GetLiveSentBytes());
    SetDebugGameplayPos(other->GetDebugGameplayPos());
    SetDebugCurrentMap(other->GetDebugCurrentMap());
    SetDebugP1Pos(other->GetDebugP1Pos());
    SetDebugP2Pos(other->GetDebugP2Pos());
    SetCanBePaused(other->GetCanBePaused());
    SetCanSkipLoading(other->GetCanSkipLoading());
    SetLoadingBackground(other->GetLoadingBackground());
    SetMainInputDevice(other->GetMainInputDevice());
    SetGameTitle(FIXEDSTRING<512, wchar_t>(other->GetGameTitle()));
    SetLevelName(FIXEDSTRING<512, wchar_t>(other->GetLevelName()));
    SetWinnerPlayer(other->GetWinnerPlayer());
    // The loop follows the source's size, so a source that has no scores stored leaves this
    // object's own scores alone.
    for (unsigned long slot = 0; slot < other->m_roundScores.size(); ++slot)
        SetRoundScore(slot, other->GetRoundScore(slot));
    return true;
}

// Storage is made on the first valid write, at full size and filled with 0. A slot outside the
// range is refused with a warning and changes nothing.
void GUIQV::SetRoundScore(unsigned long slot, float score)
{
    if (slot >= static_cast<unsigned long>(ROUND_SCORES))
    {
        LOG::w("%s> no round score %lu", "SetRoundScore", slot);
        return;
    }
    if (m_roundScores.size() < static_cast<size_t>(ROUND_SCORES))
        m_roundScores.resize(ROUND_SCORES, 0.0f);
    m_roundScores[slot] = score;
}

// Reads 0 for a slot outside the range and also before any score has been set.
float GUIQV::GetRoundScore(unsigned long slot) const
{
    return slot < m_roundScores.size() ? m_roundScores[slot] : 0.0f;
}

// ---- engine-called operations

void GUIQV::Init()
{
    GUI::Init();
    CreateGuiLayer("background", -10, true, GetLayerPassBit());
    CreateGuiLayer(SECOND_LAYER, 50, true, GetLayerPassBit());
    CreateGuiLayer("pause", 100, true, GetLayerPassBit());
    CreateGuiLayer("home", 200, true, GetLayerPassBit());
}

void GUIQV::OnDisplayGroup()
{
    SCRIPTINTERPRETERLUA::ResetPools();
}

// The lost remotes are checked before the Home menu because CheckHomePause reads the message flag
// that the first check updates.
void GUIQV::OnStep()
{
    if (m_loading)
        UpdateLoadingBar();
    // Without a kernel no time passes, so the timers below stand still.
    const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
    // The pointers are switched off again on each step, except while the Home menu is open.
    if (g_input && !HomeMenuShowing())
        for (int remote = 0; remote < SLOTS; ++remote)
            if (g_input->IsJoyActive(remote))
                g_input->DisableWiiPointer(remote);
    CheckBatteryLevel(dt);
    CheckDisconnectedWiimotes(dt);
    CheckHomePause();
    CheckChainVo();
    // Zero or less means no release is pending. The step that crosses zero releases the stream,
    // and the test above keeps it from happening again.
    if (m_streamTimer > 0.0f)
    {
        m_streamTimer -= dt;
        if (m_streamTimer <= 0.0f)
            ReleaseStream();
    }
}

// ---- the remotes and the pause screen

void GUIQV::CheckBatteryLevel(float dt)
{
    m_batteryTimer -= dt;
    if (m_batteryTimer > 0.0f)
        return;
    for (int remote = 0; g_input && remote < SLOTS; ++remote)
    {
        if (g_input->IsJoyActive(remote) && g_input->GetBatteryLevel(remote) <= LOW_BATTERY)
        {
            if (g_msgSystem)
                g_msgSystem->DisplayMessage(LOW_BATTERY_MESSAGE);
            // One message covers the check, however many batteries are low.
            break;
        }
    }
    // Restarted whether or not a low battery was found, so the levels are read once a period.
    m_batteryTimer = BATTERY_CHECK_PERIOD;
}

// Follows the remotes of the playing slots. After DISCONNECT_DELAY it shows the message and, when
// the Home menu permits, the pause screen; once all are back it takes both away.
// m_disconnectMessageShown and m_disconnectPauseShown keep each from being started twice.
void GUIQV::CheckDisconnectedWiimotes(float dt)
{
    if (!g_input)
        return;
    int disconnected = 0;
    for (int remote = 0; remote < SLOTS; ++remote)
    {
        if (g_input->IsJoyActive(remote))
            continue;
        // Done for any inactive remote, playing or not, so that a direction held when the link
        // dropped does not go on acting.
        if (g_guiInput)
            g_guiInput->ResetInputDirection(remote);
        if (!g_game || !SlotPlays(remote))
            continue;
        m_disconnectTimer += dt;
        // Returning at the first lost remote means that time is added once a step until the delay
        // is reached, even with several remotes lost. It also leaves the previous count as it was.
        if (m_disconnectTimer < DISCONNECT_DELAY)
            return;
        if (!m_disconnectMessageShown)
        {
            // The template's text is changed before the message is displayed, since the message is
            // shown by the template's name.
            if (APP::m_wiiSkuRegion == REGION_EUROPE && SCGetLanguage() == SC_LANG_FRENCH &&
                g_GUIMESSAGEManager)
                if (auto* master =
                        dynamic_cast<GUIMESSAGEMASTER*>(g_GUIMESSAGEManager->GetMaster(REMOTE_MESSAGE)))
                    master->SetMainText(CONSTANTSTRING<char>(REMOTE_MESSAGE_FRENCH));
            // Players are numbered from 1 for the scripts. With several lost remotes this is the
            // lowest one, because the message flag then stops the others.
            m_disconnectedPlayer = remote + 1;
            if (g_msgSystem)
                g_msgSystem->DisplayMessage(REMOTE_MESSAGE);
            m_disconnectMessageShown = true;
            m_disconnectPauseShown = false;
        }
        // While the Home menu has the pause screen up this waits; when the menu closes,
        // CheckHomePause hands that screen over to the lost remote.
        if (!m_disconnectPauseShown && !m_homePause && g_homeMenuWii && g_homeMenuWii->m_allowed)
        {
            ShowBlackScreen();
            m_disconnectPauseShown = true;
        }
        ++disconnected;
    }
    if (disconnected > 0)
    {
        // Some remotes came back but not all. Clearing the flag makes the next step show the
        // message again with the right number: if players 1 and 3 were lost and 1 returns, it
        // comes back for player 3.
        if (disconnected < m_previousDisconnected && m_previousDisconnected > 1)
        {
            CloseDisconnectMessage();
            m_disconnectMessageShown = false;
        }
    }
    else
    {
        m_disconnectTimer = 0.0f;
        if (m_disconnectMessageShown)
        {
            CloseDisconnectMessage();
            m_disconnectMessageShown = false;
            // The Home menu still needs the pause screen, so it is left up and goes when the menu
            // closes.
            if (!m_homePause)
                HideBlackScreen();
        }
    }
    m_previousDisconnected = disconnected;
}

void GUIQV::CloseDisconnectMessage()
{
    if (!g_msgSystem)
        return;
    const GUIMESSAGEMASTER* shown = g_msgSystem->GetCurrentMaster();
    // Compares identities so that only the remote's own message is closed, not another that
    // happens to be on screen.
    if (shown && g_GUIMESSAGEManager && shown->GetSafeId() == g_GUIMESSAGEManager->GetResourceMasterId(REMOTE_MESSAGE))
    {
        g_msgSystem->CloseMessage();
        return;
    }
    // Not on screen (behind a message of a higher priority, or never shown for want of its template): the
    // message on screen is not the remote's to close; the remote's waiting entries leave the list.
    g_msgSystem->RemoveMessage(REMOTE_MESSAGE);
}

// Acts only when the menu opens or closes; m_homePause remembers the state of the step before.
void GUIQV::CheckHomePause()
{
    const bool showing = HomeMenuShowing();
    if (m_homePause && !showing)
    {
        m_homePause = false;
        // If a remote is still missing the screen stays and is marked as the lost remote's, whose
        // return will then hide it.
        if (!m_disconnectMessageShown)
            HideBlackScreen();
        else
            m_disconnectPauseShown = true;
    }
    else if (showing && !m_homePause)
    {
        m_homePause = true;
        if (!m_disconnectMessageShown)
            ShowBlackScreen();
    }
}

// The script runs on the main layer's base group. Without one it still runs, with the cleared
// handle.
void GUIQV::RunOnMainScreen(const char* script)
{
    GUILAYER* main = GetMainLayer();
    GUIGROUP* base = main ? main->GetBaseGuiGroup() : nullptr;
    if (g_cmdMgr)
        g_cmdMgr->Run(script, base ? base->m_safeId : SAFEID::NOTVALID, g_scriptInterpreterDefault);
}

void GUIQV::ShowBlackScreen()
{
    // Two causes can ask for the screen, so a second request must not run the script or pause
    // again.
    if (m_pauseScreenShown)
        return;
    RunOnMainScreen("ShowPauseHome()");
    if (g_game)
    {
        if (GAMEQV* match = dynamic_cast<GAMEQV*>(g_game))
            match->ResetWiimoteVibration();
        const bool wasPaused = g_game->m_paused;
        g_game->Pause();
        // Set only if this call took the match from running to paused. A match that was already
        // paused stays so when the screen goes, and so does one that Pause left running.
        m_pauseScreenPausedMatch = !wasPaused && g_game->m_paused;
    }
    m_pauseScreenShown = true;
}

void GUIQV::HideBlackScreen()
{
    if (!m_pauseScreenShown)
        return;
    RunOnMainScreen("HidePauseHome()");
    // Continues the match only if ShowBlackScreen was what stopped it.
    if (g_game && m_pauseScreenPausedMatch)
        g_game->Continue();
    m_pauseScreenPausedMatch = false;
    m_pauseScreenShown = false;
}

// ---- the loading bar

SRESULT GUIQV::LoadMainMenu(const CALLBACKARGUMENT&)
{
    if (g_cmdMgr)
        g_cmdMgr->CleanAllCommands(false, SAFEID::NOTVALID);
    LOG::i("Set loading screen:%s", LOADING_SCREEN_MAIN_MENU);
    SetScreen(FIXEDSTRING<512, char>(LOADING_SCREEN_MAIN_MENU));
    // Counted after SetScreen, so whatever that call has queued is part of the total.
    const int queued = g_resources ? g_resources->GetBgLoadingQueueSize() : 0;
    // At least 1, because UpdateLoadingBar divides by it.
    m_loadingTotal = queued > 1 ? queued : 1;
    m_loading = true;
    SetLoadingProgress(0.0f);
    // Below any share that can be shown, so the first computed value of 0 or more replaces it.
    m_loadingProgress = -1.0f;
    return BoolResult(true);
}

void GUIQV::UpdateLoadingBar()
{
    const int queued = g_resources ? g_resources->GetBgLoadingQueueSize() : 0;
    // With 20 queued at the start and 5 still waiting this gives 0.75.
    const float done = static_cast<float>(m_loadingTotal - queued) / static_cast<float>(m_loadingTotal);
    // The bar does not go back: if more is queued and the share drops from 0.75 to 0.5, it stays
    // at 0.75. A queue longer than the starting total gives a negative share, drawn as 0.
    if (done > m_loadingProgress)
        m_loadingProgress = done;
    SetLoadingProgress(m_loadingProgress < 0.0f ? 0.0f
                                                : (m_loadingProgress > 1.0f ? 1.0f : m_loadingProgress));
    // The end is decided by the resources being ready and not by the bar, which may stop short of
    // full.
    if (!g_resources || g_resources->AreResourcesReady())
        m_loading = false;
}

// ---- input

void GUIQV::CreateGameInputCommands()
{
    LOG::i("APPQV::CreateGameInputCommands");
    // Without the input system there is nothing to register with, so the commands and their
    // default controls are both left out.
    if (!g_input)
        return;
    struct COMMAND
    {
        unsigned char m_id;
        const char* m_name;
        unsigned char m_type;
    };
    const COMMAND commands[] = {{0, "input/action", 1}, {4, "input/up", 3},    {5, "input/down", 3},
                                {7, "input/left", 3},   {6, "input/right", 3}, {24, "input/pause", 1}};
    // The commands are added before the controls that refer to them by number.
    for (const COMMAND& command : commands)
        g_input->AddCommand(command.m_id, command.m_name, command.m_type);
    // The default controls, in the order action, up, down, right, left, pause: the mouse's first where it has
    // one, then the four remotes'.
    struct CONTROLS
    {
        unsigned char m_id;
        unsigned m_remote;
        bool m_hasMouse;
        unsigned m_mouse;
    };
    // The first number of a row has to match a command above; here 6 is right and 7 is left, as in
    // that list.
    const CONTROLS controls[] = {{0, 14, false, 0}, {4, 0, false, 0}, {5, 1, false, 0},
                                 {6, 3, false, 0},  {7, 2, true, 65}, {24, 22, true, 80}};
    for (const CONTROLS& control : controls)
    {
        if (control.m_hasMouse)
            g_input->SetDefaultCommandForDeviceControl(control.m_id, INPUTDEVICE_MOUSE, control.m_mouse);
        // The remote's index serves directly as its device number, so the devices from 0 up are
        // the remotes.
        for (int remote = 0; remote < SLOTS; ++remote)
            g_input->SetDefaultCommandForDeviceControl(control.m_id, static_cast<INPUTDEVICEID>(remote),
                                                       control.m_remote);
    }
}

SRESULT GUIQV::GetCurrentGamepad(const CALLBACKARGUMENT&)
{
    const int pad = g_input ? g_input->m_lastJoyNotification.m_pad : 0;
    // A pad outside -3 to 3 is reported as 0.
    return IntResult(pad >= -3 && pad <= 3 ? pad : 0);
}

SRESULT GUIQV::CheckABButtons(const CALLBACKARGUMENT&)
{
    // Both buttons must be held on the same remote; A on one and B on another does not count.
    for (int remote = 0; g_input && remote < SLOTS; ++remote)
        if (g_input->IsJoyActive(remote) && g_input->GetJoyButtonPressed(remote, BUTTON_A) &&
            g_input->GetJoyButtonPressed(remote, BUTTON_B))
            return BoolResult(true);
    return BoolResult(false);
}

// Answers whether the charge is sufficient. An inactive remote counts as sufficient, so a script
// does not warn about a battery that cannot be read.
SRESULT GUIQV::PlayerBatteryLevel(const CALLBACKARGUMENT& arguments)
{
    const int remote = IntArgument(arguments, 1);
    if (!g_input || !g_input->IsJoyActive(remote))
        return BoolResult(true);
    return BoolResult(g_input->GetBatteryLevel(remote) > LOW_BATTERY);
}

SRESULT GUIQV::GetDisconnectedPlayer(const CALLBACKARGUMENT&)
{
    // Keeps the number of the last player reported lost, also after that remote has come back.
    return IntResult(m_disconnectedPlayer);
}

// ---- the question screen's controls

void GUIQV::RegisterHudControls()
{
    GUILAYER* main = GetMainLayer();
    GUIGROUP* base = main ? main->GetBaseGuiGroup() : nullptr;
    // Without a group on the main layer the handles stay as they were.
    if (!base)
        return;
    // A name missing from the current layout clears the handle, so its getter gives null and that
    // control is passed over.
    m_questionLabel = HandleOfKind(base->GetControlRecurssive(QUESTION_LABEL), GUICONTROLTYPE_LABEL);
    for (int answer = 0; answer < 4; ++answer)
        m_answerLabels[answer] =
            HandleOfKind(base->GetControlRecurssive(ANSWER_LABELS[answer]), GUICONTROLTYPE_LABEL);
    m_scoreLabel = HandleOfKind(base->GetControlRecurssive(SCORE_LABEL), GUICONTROLTYPE_LABEL);
    m_timeBar = HandleOfKind(base->GetControlRecurssive(TIME_BAR), GUICONTROLTYPE_PROGRESSBAR);
    m_timeBar100 = HandleOfKind(base->GetControlRecurssive(TIME_BAR_100), GUICONTROLTYPE_PROGRESSBAR);
    m_timerBar = HandleOfKind(base->GetControlRecurssive(TIMER_BAR), GUICONTROLTYPE_PROGRESSBAR);
    for (int image = 0; image < 3; ++image)
    {
        GUICONTROL* control = base->GetControlRecurssive(IMAGE_GROUPS[image]);
        // The three pictures share one name, so each is searched for inside its own group and not
        // from the base. The cast is made only after the kind has been checked.
        GUIGROUP* group =
            control && control->GetType() == GUICONTROLTYPE_GROUP ? static_cast<GUIGROUP*>(control) : nullptr;
        if (group)
            m_images[image] =
                HandleOfKind(group->GetControlRecurssive(IMAGE_PICTURE), GUICONTROLTYPE_PICTURE);
    }
}

GUILABEL* GUIQV::GetQuestionLabel() const
{
    return ControlAs<GUILABEL>(m_questionLabel);
}

GUILABEL* GUIQV::GetAnswerLabel(int answer) const
{
    // The index is checked before it reaches the array, so a number outside 0 to 3 gives null like
    // a missing label does.
    return answer >= 0 && answer < 4 ? ControlAs<GUILABEL>(m_answerLabels[answer]) : nullptr;
}

GUILABEL* GUIQV::GetScoreLabel() const
{
    return ControlAs<GUILABEL>(m_scoreLabel);
}

GUIPROGRESSBAR* GUIQV::GetTimeBar() const
{
    return ControlAs<GUIPROGRESSBAR>(m_timeBar);
}

GUIPROGRESSBAR* GUIQV::Get100TimeBar() const
{
    return ControlAs<GUIPROGRESSBAR>(m_timeBar100);
}

GUIPROGRESSBAR* GUIQV::GetTimerBar() const
{
    return ControlAs<GUIPROGRESSBAR>(m_timerBar);
}

GUIPICTURE* GUIQV::GetImage(int index) const
{
    return index >= 0 && index < 3 ? ControlAs<GUIPICTURE>(m_images[index]) : nullptr;
}

// Closing is left to a script, which runs with the cleared handle and so is not tied to a
// particular control.
void GUIQV::CloseAnswers()
{
    if (g_cmdMgr)
        g_cmdMgr->RunScriptMaster(CLOSE_QUESTION_SCRIPT, SAFEID::NOTVALID);
}
