// The match object.
#include "game/GameQV.h"

#include <cstdlib>
#include <cstring>

#include "app/App.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "gui/widgets/GuiLabel.h"
#include "gui/widgets/GuiProgressBar.h"
#include "media/MediaPlayer.h"
#include "media/Video.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "sc/SC.h"
#include "scripting/InterpolationManager.h"
#include "scripting/ScriptInterpreter.h"
#include "text/UniStringsManager.h"
#include "foundation/Log.h"
#include "command/CmdMgr.h"
#include "game/GuiQV.h"
#include "gui/GuiGroup.h"
#include "gui/GuiLayer.h"
#include "app/HomeMenuWiiBase.h"
#include "scripting/ScriptInterpreterLua.h"
#include "scripting/KernelCommands.h"

// Runs a quiz match that scripts reach through the command and attribute tables and that Step
// drives. A Step at status 0 sets the match up; at STATUS_PLAYING it updates the state machine,
// then the pause check, then the vibration. The states share the chosen puzzle type and question,
// the clocks and one answer record per player slot. Answers are recorded first and become scores
// later in DisplayScores, which handles one player per call and keeps its place in m_stateScratch.
KORVAN_CMD_DEFINE_TYPE_ID(GAMEQV)
KORVAN_CMD_DEFINE_ABSTRACT(GAMEQV, GAME)

CMDINFO GAMEQV::_CMD_GAMEQV[] = {
    CmdRow("StartRound", 0, 0, &GAMEQV::StartRound),
    CmdRow("IsMoonvaleingRound", 0, 0, &GAMEQV::IsMoonvaleingRound),
    CmdRow("GetRound", 0, 0, &GAMEQV::GetRound),
    CmdRow("GetPuzzle", 0, 0, &GAMEQV::GetPuzzle),
    CmdRow("PrintAnswers", 0, 0, &GAMEQV::PrintAnswers),
    CmdRow("GetTimeLeft", 0, 0, &GAMEQV::GetTimeLeft),
    CmdRow("DisableSkipVideo", 0, 0, &GAMEQV::DisableSkipVideo),
    CmdRow("EnableSkipVideo", 0, 0, &GAMEQV::EnableSkipVideo),
    CmdRow("ReadyToChangeState", 0, 0, &GAMEQV::ReadyToChangeState),
    CmdRow("SetTotalStateTimer", 1, 1, &GAMEQV::SetTotalStateTimer),
    CmdRow("BlockChangeState", 0, 0, &GAMEQV::BlockChangeState),
    CmdRow("GetMaxScore", 0, 0, &GAMEQV::GetMaxScore),
    CmdRow("BuzzInVideoEnded", 0, 0, &GAMEQV::BuzzInVideoEnded),
    CmdRow("ExitPause", 0, 0, &GAMEQV::ExitPause),
    CmdRow("BlockPause", 0, 0, &GAMEQV::BlockPause),
    KORVAN_CMD_END_ROW,
};
// DoCloneAttributes copies these same four values by hand, so a row added here needs a matching
// copy there to survive cloning.
ATTINFO GAMEQV::_ATT_GAMEQV[] = {
    AttRow<ATTTYPE_INT>("ScoreStep", &GAMEQV::GetScoreStep, &GAMEQV::SetScoreStep),
    AttRow<ATTTYPE_FLOAT>("ScoreUpdateDelta", &GAMEQV::GetScoreUpdateDelta, &GAMEQV::SetScoreUpdateDelta),
    AttRow<ATTTYPE_BOOL>("UpdateScore", &GAMEQV::GetUpdateScore, &GAMEQV::SetUpdateScore),
    AttRow<ATTTYPE_INT>("QuestionId", &GAMEQV::GetQuestionId, &GAMEQV::SetQuestionId),
    KORVAN_ATT_END_ROW,
};

GAME* GAMEQVCreate()
{
    return new GAMEQV();
}

namespace
{
// Time before the pause button is read again after the pause screen closes.
constexpr float PAUSE_COOL_DOWN = 0.2f;
// AccelerometerLevel gives level 3 for a reading of exactly this size, with either sign.
constexpr int FULL_SCALE = 340;
// The lowest reading for level 2, which runs from 301 to 339.
constexpr int SHAKEN = 301;
// StartPlaying sets this status, and Step updates the match only while it holds.
constexpr int STATUS_PLAYING = 3;
constexpr unsigned BUTTON_PLUS = 0;
// The answer buttons in the order they are tested, giving answers 0 to 3.
constexpr unsigned ANSWER_BUTTONS[4] = {15, 18, 17, 16};
constexpr unsigned ACCELERATION_AXES[3] = {4, 5, 6};

// The European region's French console gets the French variants of the buzz-in and tutorial texts.
constexpr int REGION_EUROPE = 1;
constexpr int LANGUAGE_FRENCH = 3;
// These name label masters, while the list below names the strings themselves. In both cases the
// replacement is a named string with _FRENCH added, such as hud/buzzin/text_shake_FRENCH.
const char* const FRENCH_LABELS[] = {"hud/buzzin/text_shake", "hud/buzzin/text_shakeA"};
const char* const FRENCH_STRINGS[] = {
    "puzzles/tutorial/TXT",  "puzzles/tutorial/MVIS", "puzzles/tutorial/MISS", "puzzles/tutorial/SAID",
    "puzzles/tutorial/SILH", "puzzles/tutorial/UPON", "puzzles/tutorial/WHOA"};

// Overwrites the text held by the masters themselves, so code that looks up the usual name gets
// the French text without knowing about the variant. A name without a master is skipped.
void UseFrenchTexts()
{
    char name[128];
    for (const char* label : FRENCH_LABELS)
    {
        auto* master =
            g_GUILABELManager ? dynamic_cast<GUILABELMASTER*>(g_GUILABELManager->FindMaster(label)) : nullptr;
        if (!master || !g_UNISTRINGSManager)
            continue;
        std::snprintf(name, sizeof name, "%s_FRENCH", label);
        master->SetText(CONSTANTSTRING<wchar_t>(g_UNISTRINGSManager->GetText(name, L"")));
    }
    for (const char* text : FRENCH_STRINGS)
    {
        auto* master = g_UNISTRINGSManager
                           ? dynamic_cast<UNISTRINGSMASTER*>(g_UNISTRINGSManager->FindMaster(text))
                           : nullptr;
        if (!master)
            continue;
        std::snprintf(name, sizeof name, "%s_FRENCH", text);
        master->SetText(CONSTANTSTRING<wchar_t>(g_UNISTRINGSManager->GetText(name, L"")));
    }
}
} // namespace

// Clears the round score of every slot, joined or not, in the player record and in the value the
// HUD shows. Match scores are cleared later, by SetupGame.
GAMEQV::GAMEQV()
{
    LOG::i("Creating game");
    PUZZLETYPEMANAGER::m_playIndex = 0;
    PUZZLETYPEMANAGER::m_partyPlayIndex = 0;
    if (GUIQV* gui = Gui())
    {
        for (int slot = 0; slot < QV_PLAYERS; ++slot)
        {
            gui->GetPlayer(slot)->m_roundScore = 0;
            gui->SetRoundScore(slot, 0.0f);
        }
    }
    // The idle speed is read from the script variable once per match; StartClipAtIdleSpeed and
    // CkeckVideoSpeed then use the stored value.
    if (g_cmdMgr)
        m_idleClipSpeed =
            g_cmdMgr->EvaluateCommand("g_idleSpeed", SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE)
                .GetFloat(0.0f);
    if (APP::m_wiiSkuRegion == REGION_EUROPE && SCGetLanguage() == LANGUAGE_FRENCH)
        UseFrenchTexts();
}

GAMEQV::~GAMEQV()
{
    LOG::i("Destroying game");
    if (g_cmdMgr)
        g_cmdMgr->CleanAllCommands(true, SAFEID::NOTVALID);
    // UpdateGame no longer runs once the match is gone, so a vibration still going has to be ended
    // here.
    ResetWiimoteVibration();
}

// Setup and play are separate branches: the Step that sets the match up does not also update the
// state machine or read the pause button.
void GAMEQV::Step()
{
    GAME::Step();
    if (m_status == 0)
        SetupGame();
    else if (m_status == STATUS_PLAYING)
    {
        const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
        m_stateMachine.Update(dt);
        CheckPause(dt);
        UpdateGame(dt);
    }
}

namespace
{
// Null when there is no GUI or no layer called main; the two run methods then return false without
// running anything.
GUIGROUP* MainScreen()
{
    GUILAYER* layer = g_gui ? g_gui->GetLayer("main") : nullptr;
    return layer ? layer->GetBaseGuiGroup() : nullptr;
}
} // namespace

bool GAMEQV::RunOnScreen(const char* call)
{
    GUIGROUP* screen = MainScreen();
    if (!screen || !g_cmdMgr)
        return false;
    return g_cmdMgr->Run(call, screen->GetSafeId(), g_scriptInterpreterDefault);
}

// Does the same job as RunOnScreen but wraps the call in a script object, which lives on the stack
// and is gone when this method returns.
bool GAMEQV::RunScriptObjectOnScreen(const char* call)
{
    GUIGROUP* screen = MainScreen();
    if (!screen || !g_cmdMgr)
        return false;
    SCRIPTBASE<> script(call, g_scriptInterpreterDefault);
    return g_cmdMgr->RunScript(&script, screen->GetSafeId());
}

// The text is built in 64 bytes, so a call longer than 63 characters would be cut. A format with a
// single %d simply leaves b unused.
void GAMEQV::RunOnScreenFormat(const char* format, int a, int b)
{
    char call[64];
    std::snprintf(call, sizeof call, format, a, b);
    RunOnScreen(call);
}

void GAMEQV::RunScriptObjectOnScreenFormat(const char* format, int a, int b)
{
    char call[64];
    std::snprintf(call, sizeof call, format, a, b);
    RunScriptObjectOnScreen(call);
}

// Looks for a new pause only when none is running, pausing is not blocked and no disconnect
// message is shown. The first active slot found pressing the button owns the pause.
void GAMEQV::CheckPause(float dt)
{
    GUIQV* gui = Gui();
    if (m_pausedByPlayer || m_pauseBlocked || (gui && gui->IsDisconnectMessageShown()))
        return;
    if (m_pauseCoolDown > 0.0f)
    {
        // Returns even on the step that uses up the wait, so the button is read again on the
        // following step at the earliest. The press that closed the pause screen thus has time to
        // end.
        m_pauseCoolDown -= dt;
        return;
    }
    for (int slot = NextActivePlayer(0); slot < QV_PLAYERS; slot = NextActivePlayer(slot + 1))
    {
        if (g_input && g_input->GetJoyButtonPress(slot, BUTTON_PLUS))
        {
            // Set before the script runs. From here ReadAnswerForPlayer reports no answer and
            // CheckPause stays out, until ExitPause clears the flag.
            m_pausedByPlayer = true;
            RunOnScreenFormat("ShowPause(%d)", slot);
            return;
        }
    }
}

// Gives the position in ANSWER_BUTTONS, not the button number. When several buttons are pressed
// together, the earliest in that array wins.
int GAMEQV::ReadAnswerForPlayer(int player) const
{
    if (m_pausedByPlayer || !g_input)
        return QV_NO_ANSWER;
    for (int answer = 0; answer < 4; ++answer)
        if (g_input->GetJoyButtonPress(player, ANSWER_BUTTONS[answer]))
            return answer;
    return QV_NO_ANSWER;
}

int GAMEQV::GetAccelerometersLevel(int player) const
{
    if (!g_input)
        return 1;
    return AccelerometerLevel(g_input->GetJoyAxis(player, ACCELERATION_AXES[0]),
                              g_input->GetJoyAxis(player, ACCELERATION_AXES[1]),
                              g_input->GetJoyAxis(player, ACCELERATION_AXES[2]));
}

// Only stores the time; UpdateGame starts the motor. A request for a remote that is already
// vibrating is dropped, so repeated calls cannot prolong it.
void GAMEQV::SetVibration(int player, float seconds)
{
    if (player >= 0 && player < QV_PLAYERS && !m_vibrating[player])
        m_vibrationTime[player] = seconds;
}

void GAMEQV::UpdateGame(float dt)
{
    for (int remote = 0; remote < QV_PLAYERS; ++remote)
    {
        if (m_vibrationTime[remote] > 0.0f)
        {
            if (!m_vibrating[remote])
            {
                const bool homeMenu = g_homeMenuWii && g_homeMenuWii->m_isOpen;
                if (!m_paused && !homeMenu && g_input)
                    g_input->PLATFORMSetVibration(remote, 1, 1);
                // Marked as vibrating even when the pause or the home menu kept the motor off. The
                // time then runs out silently instead of the vibration starting late, when play
                // resumes.
                m_vibrating[remote] = true;
            }
            m_vibrationTime[remote] -= dt;
        }
        else if (m_vibrating[remote])
        {
            // Runs on the first update after the time has run out, and only once, because the flag
            // is cleared below.
            if (g_input)
                g_input->PLATFORMSetVibration(remote, 0, 0);
            m_vibrating[remote] = false;
        }
    }
}

void GAMEQV::StartPlaying()
{
    if (g_gui)
        g_gui->SetScreen(FIXEDSTRING<512, char>(""));
    if (CAMERA* camera = RENDERER::GetCurrentCamera())
    {
        camera->SetPos(VECTOR3::ZERO);
        camera->SetAng(QUATERNION());
    }
    // Leaving status 0 is what keeps the next Step from setting the match up again.
    m_status = STATUS_PLAYING;
}

// The status, the global state and the first state are all in place before Step updates the
// machine for the first time.
void GAMEQV::SetupGame()
{
    for (int slot = NextActivePlayer(0); slot < QV_PLAYERS; slot = NextActivePlayer(slot + 1))
        LOG::i("Player %d plays", slot + 1);
    StartPlaying();
    m_stateMachine.SetGlobalState(GameGlobal::Instance());
    m_stateMachine.ChangeState(GameRoundFlowManager::Instance());
    ResetPlayerScore();
}

// Null when there is no GUI or it is of another class, which is why callers check the result
// before using it.
GUIQV* GAMEQV::Gui()
{
    return dynamic_cast<GUIQV*>(g_gui);
}

// Null for an empty slot as well as for a missing GUI, so one check covers both.
LITEPLAYER* GAMEQV::ActivePlayer(int slot)
{
    GUIQV* gui = Gui();
    LITEPLAYER* player = gui ? gui->GetPlayer(slot) : nullptr;
    return player && player->IsActive() ? player : nullptr;
}

// Makes loops over the active players possible: start at 0, then pass slot + 1. With slots 0 and 2
// active the results are 0, 2 and then QV_PLAYERS, the end mark. A negative start counts as 0.
int GAMEQV::NextActivePlayer(int from)
{
    for (int slot = from < 0 ? 0 : from; slot < QV_PLAYERS; ++slot)
        if (ActivePlayer(slot))
            return slot;
    return QV_PLAYERS;
}

bool GAMEQV::IsPartyMatch() const
{
    GUIQV* gui = Gui();
    return gui && gui->m_partyPlay;
}

void GAMEQV::ResetPlayerScore()
{
    for (int slot = NextActivePlayer(0); slot < QV_PLAYERS; slot = NextActivePlayer(slot + 1))
    {
        LITEPLAYER* player = ActivePlayer(slot);
        // Needs no null check, since NextActivePlayer has just found this slot active.
        player->m_roundScore = 0;
        player->m_matchScore = 0;
    }
}

// Returns the winner's slot plus one, leaving 0 to mean that nobody is active; in that case
// m_winningScore keeps its old value.
int GAMEQV::CalculateWinner()
{
    int winner = -1;
    int best = 0;
    for (int slot = NextActivePlayer(0); slot < QV_PLAYERS; slot = NextActivePlayer(slot + 1))
    {
        int score = ActivePlayer(slot)->m_matchScore;
        // The first active player is taken whatever the score, so a match where everyone has 0
        // still has a winner. Only a higher score replaces the leader, so a tie goes to the lower
        // slot: 500, 700, 700 gives slot 1 and the result 2.
        if (winner < 0 || score > best)
        {
            winner = slot;
            best = score;
        }
    }
    if (winner < 0)
        return 0;
    m_winningScore = best;
    return winner + 1;
}

void GAMEQV::ShowScoreScreen()
{
    // Marking the clip as stopped also makes IsVideoFinished true for it.
    if (VIDEOMASTER* clip = GetCurrentVideo())
        clip->m_playState = MEDIA_STOPPED;
    DisplayGroup("hud/score/recap");
}

void GAMEQV::DisplayGroup(const char* group)
{
    if (g_gui)
        g_gui->DisplayGroup("main", group);
}

// Clears times and flags together. A time left above zero would make the next UpdateGame start the
// motor again.
void GAMEQV::ResetWiimoteVibration()
{
    for (int remote = 0; remote < QV_PLAYERS; ++remote)
    {
        m_vibrationTime[remote] = 0.0f;
        m_vibrating[remote] = false;
    }
    if (g_input)
        g_input->PLATFORMResetVibration();
}

// Lets scripts reach the current puzzle type and question by these two exact, lower-case names.
// The result is also null while nothing has been chosen.
CMDBASE* GAMEQV::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "puzzletype") == 0)
        return m_puzzleType;
    if (std::strcmp(name, "question") == 0)
        return m_question;
    return nullptr;
}

// Copies the settings only; scores, clocks and the state of play stay with each object.
bool GAMEQV::DoCloneAttributes(CMDBASE* source)
{
    auto* other = dynamic_cast<GAMEQV*>(source);
    if (!other)
        return false;
    SetScoreStep(other->GetScoreStep());
    SetScoreUpdateDelta(other->GetScoreUpdateDelta());
    SetUpdateScore(other->GetUpdateScore());
    SetQuestionId(other->GetQuestionId());
    return true;
}

void GAMEQV::SetUpdateScore(bool update)
{
    // The setting lives in the lowest bit of m_optionFlags; the other bits are kept.
    m_optionFlags = update ? (m_optionFlags | 1u) : (m_optionFlags & ~1u);
}

SRESULT GAMEQV::StartRound(const CALLBACKARGUMENT&)
{
    // Only raises a request; the round does not start inside this call.
    m_startRoundRequest = true;
    return BoolResult(true);
}

SRESULT GAMEQV::EnableSkipVideo(const CALLBACKARGUMENT&)
{
    m_skipVideo = true;
    return BoolResult(true);
}

SRESULT GAMEQV::DisableSkipVideo(const CALLBACKARGUMENT&)
{
    m_skipVideo = false;
    return BoolResult(true);
}

SRESULT GAMEQV::ReadyToChangeState(const CALLBACKARGUMENT&)
{
    m_readyToChangeState = true;
    return BoolResult(true);
}

SRESULT GAMEQV::SetTotalStateTimer(const CALLBACKARGUMENT& arguments)
{
    float seconds = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, seconds, 1);
    m_totalStateTimer = seconds;
    return BoolResult(true);
}

SRESULT GAMEQV::BlockChangeState(const CALLBACKARGUMENT&)
{
    m_readyToChangeState = false;
    return BoolResult(true);
}

SRESULT GAMEQV::GetMaxScore(const CALLBACKARGUMENT&)
{
    // The value comes from the last CalculateWinner that found an active player, so it does not
    // follow scores that change afterwards.
    return IntResult(m_winningScore);
}

SRESULT GAMEQV::IsMoonvaleingRound(const CALLBACKARGUMENT&)
{
    // The round flow state counts too while m_round is still 3, so scripts already get true before
    // the number reaches 4.
    const bool intro = m_stateMachine.GetCurrentState() == GameRoundFlowManager::Instance() && m_round == 3;
    return BoolResult(m_round == 4 || intro);
}

SRESULT GAMEQV::GetRound(const CALLBACKARGUMENT&)
{
    return IntResult(m_round);
}

SRESULT GAMEQV::GetPuzzle(const CALLBACKARGUMENT&)
{
    // A party match counts all questions asked, any other match the puzzle within the round.
    return IntResult(IsPartyMatch() ? m_partyQuestionsAsked : m_puzzleInRound);
}

SRESULT GAMEQV::BuzzInVideoEnded(const CALLBACKARGUMENT&)
{
    m_buzzInVideoEnded = true;
    return BoolResult(true);
}

SRESULT GAMEQV::ExitPause(const CALLBACKARGUMENT&)
{
    // Starts the wait that CheckPause runs down before it reads the button again.
    m_pauseCoolDown = PAUSE_COOL_DOWN;
    m_pausedByPlayer = false;
    return BoolResult(true);
}

SRESULT GAMEQV::BlockPause(const CALLBACKARGUMENT&)
{
    // CheckPause then ignores the button. ExitPause does not lift this block; it ends only a pause
    // that is already running.
    m_pauseBlocked = true;
    return BoolResult(true);
}

// The score stays full until pointsDelay and then falls in a straight line to 0 at questionTime.
// With a score of 1000, a time of 20 and a delay of 5, t = 3 gives 1000 and t = 10 gives 1000 * 10
// / 15, cut to 666.
int GAMEQV::PointsAt(int puzzleScore, float t, float questionTime, float pointsDelay)
{
    // No time for the points to fall in: the full score for the whole question.
    if (questionTime <= pointsDelay)
        return t < questionTime ? puzzleScore : 0;
    // From here on questionTime is greater than pointsDelay, so the division below has a positive
    // divisor.
    if (t < pointsDelay)
        return puzzleScore;
    const float points = static_cast<float>(puzzleScore) * (questionTime - t) / (questionTime - pointsDelay);
    // Within 0 to the score before the conversion, so that no value the content gives overflows it.
    if (!(points > 0.0f))
        return 0;
    if (points >= static_cast<float>(puzzleScore))
        return puzzleScore;
    return static_cast<int>(points);
}

int GAMEQV::AccelerometerLevel(int x, int y, int z)
{
    const int axes[3] = {x, y, z};
    // Full scale is looked for on all three axes before level 2 is considered, so 310, 0, -340
    // gives 3 although the first axis alone would give 2.
    for (int axis : axes)
        if (axis == FULL_SCALE || axis == -FULL_SCALE)
            return 3;
    for (int axis : axes)
        if (axis >= SHAKEN && axis < FULL_SCALE)
            return 2;
    return 1;
}

// Fills dealt with the answers 0 to 3 in random order, each exactly once, and returns the slot
// that received answer 0, the right one.
int GAMEQV::DealAnswers(int dealt[4])
{
    int left[4] = {0, 1, 2, 3};
    int n = 4;
    int rightSlot = 0;
    for (int slot = 0; slot < 4; ++slot, --n)
    {
        // Scales a random number below 32768 to an index below n: 16384 with four answers left
        // gives 2. The last answer needs no draw.
        int k = n == 1 ? 0 : static_cast<int>(KERNELCOMMANDSUTIL::NextRandom() / 32768.0 * n);
        dealt[slot] = left[k];
        if (left[k] == 0)
            rightSlot = slot;
        // Closes the gap so that the unused answers stay in the first places: taking index 1 from
        // 0, 1, 2, 3 leaves 0, 2, 3.
        for (int i = k; i + 1 < n; ++i)
            left[i] = left[i + 1];
    }
    return rightSlot;
}

void GAMEQV::TakePuzzleTimes()
{
    // Without a puzzle type the times of the previous one stay in force.
    if (!m_puzzleType)
        return;
    m_questionTime = m_puzzleType->GetQuestionTime();
    m_contentDelay = m_puzzleType->GetDelayContent();
    m_pointsDelay = m_puzzleType->GetDelayPointsDecrease();
}

// Clears every slot, active or not, so nothing from the last question reaches a player who joins a
// slot later.
void GAMEQV::CleanCurrentQuestionInfo()
{
    for (int slot = 0; slot < QV_PLAYERS; ++slot)
    {
        m_answer[slot] = QV_NO_ANSWER;
        m_pointsWon[slot] = 0;
        m_pressedMask[slot] = 0;
        m_answeredRight[slot] = false;
    }
}

// Only records the outcome; no score changes here. The points matter for a wrong answer too,
// because DisplayScores subtracts them in the final round.
void GAMEQV::SetPlayerAnswer(int player, int answer, int pointsWon, bool right)
{
    if (!ValidSlot(player))
        return;
    m_answer[player] = answer;
    m_pointsWon[player] = pointsWon;
    m_answeredRight[player] = right;
}

void GAMEQV::DisplayRightAnswer()
{
    RunOnScreenFormat("ShowRightAnswer(%d)", m_rightAnswer);
}

// Works on the one player in m_stateScratch and does not move on; DisplayScores is what advances
// the slot.
void GAMEQV::DisplayTicketOrCross()
{
    const int player = m_stateScratch;
    if (!ValidSlot(player))
        return;
    if (m_answeredRight[player])
        RunOnScreenFormat("ShowTicket(%d)", player);
    else
    {
        RunOnScreenFormat("ShowCross(%d)", player);
        RunOnScreenFormat("SetScoreZero(%d)", player);
    }
}

namespace
{
// The HUD's shown round score of a player runs from the old to the new score.
constexpr float SCORE_INTERPOLATION_SECONDS = 2.0f;

// Moves only the displayed number; the caller stores the new score in the player record at once.
// Without an interpolation manager nothing is queued, and the record is still right.
void InterpolateRoundScore(int player, int from, int to)
{
    if (!g_cmdMgr || !g_cmdMgr->m_interpolationManager)
        return;
    SRESULT start, end;
    start.SetValue(static_cast<float>(from));
    end.SetValue(static_cast<float>(to));
    const int mode = 0;
    g_cmdMgr->m_interpolationManager->Queue("gui", "RoundScore", &start, &end, SCORE_INTERPOLATION_SECONDS,
                                            SAFEID::NOTVALID, mode, player);
}
} // namespace

// Settles one player per call, then moves m_stateScratch to the next active slot. With slots 0 and
// 2 active, the first call settles 0, the second settles 2 and also finishes the question. An
// inactive slot is passed over without scoring.
void GAMEQV::DisplayScores()
{
    const int player = m_stateScratch;
    if (LITEPLAYER* slot = ActivePlayer(player))
    {
        const int oldRound = slot->m_roundScore;
        if (m_answeredRight[player])
        {
            RunOnScreenFormat("RightAnim(%d)", player);
            const int newRound = oldRound + m_pointsWon[player];
            InterpolateRoundScore(player, oldRound, newRound);
            RunOnScreenFormat("AddPointsSound(%d)", player);
            slot->m_roundScore = newRound;
            slot->m_matchScore += m_pointsWon[player];
        }
        else if (m_finalRound)
        {
            // The loss stops at zero and the match score drops only by what the round score really
            // lost: a round score of 300 with 500 points at stake falls to 0 and takes 300 off the
            // match score.
            const int newRound = oldRound - m_pointsWon[player] > 0 ? oldRound - m_pointsWon[player] : 0;
            int match = slot->m_matchScore - (oldRound - newRound);
            if (match < 0)
            {
                LOG::w("Inconceivable!");
                match = 0;
            }
            slot->m_roundScore = newRound;
            slot->m_matchScore = match;
            InterpolateRoundScore(player, oldRound, newRound);
            if (newRound != oldRound)
                RunOnScreenFormat("RemovePointsSound(%d, %d)", player, oldRound);
            RunOnScreenFormat("WrongAnimMoonvalening(%d)", player);
        }
        else
            RunOnScreenFormat("WrongAnim(%d)", player);
    }
    // Reaches QV_PLAYERS after the last active player; until then the return below keeps the
    // question open for another call.
    m_stateScratch = NextActivePlayer(player + 1);
    if (m_stateScratch < QV_PLAYERS)
        return;
    GUIQV* gui = Gui();
    // The question goes on the asked list once, after the last player, and not once for each
    // player.
    if (gui && m_question && m_puzzleType)
        gui->m_askedQuestions.Append(m_puzzleType->GetPuzzleType(), m_question->GetIndexId());
    m_subStep = 5;
}

SRESULT GAMEQV::PrintAnswers(const CALLBACKARGUMENT&)
{
    // Deals the answers anew, so calling this again during a question also moves the right answer.
    ShowQuestionText();
    return BoolResult(true);
}

SRESULT GAMEQV::GetTimeLeft(const CALLBACKARGUMENT&)
{
    State<GAMEQV>* state = m_stateMachine.GetCurrentState();
    // Outside these three question states the result is 0, whatever the clock holds, and it never
    // goes below 0.
    const bool playing = state == GamePlayingMultipleChoiceQuestion::Instance() ||
                         state == GamePlayingBuzzQuestion::Instance() ||
                         state == GamePlayingSequentialQuestion::Instance();
    const float left = m_questionTime - m_questionClock;
    SRESULT result;
    result.SetValue(playing && left > 0.0f ? left : 0.0f);
    return result;
}

// Refreshes the points first, so that the label shows the value for this same t.
void GAMEQV::UpdateScoreBar(float t)
{
    UpdatePoints(t);
    GUIQV* gui = Gui();
    if (!gui)
        return;
    PrintTextToLabel(gui->GetScoreLabel(), m_currentPoints, 0);
    // A question without time has no bars to run down.
    if (!(m_questionTime > 0.0f))
        return;
    const float left = (m_questionTime - t) / m_questionTime;
    // The share of the time left at the moment the points begin to fall. The time bar is held at
    // this value until then, while the other bar runs from the start: with a time of 20 and a
    // delay of 5, at t = 2 they show 0.75 and 0.9, and at t = 10 both show 0.5.
    const float beforeFalling = (m_questionTime - m_pointsDelay) / m_questionTime;
    if (GUIPROGRESSBAR* bar = gui->GetTimeBar())
        bar->SetValue(left < beforeFalling ? left : beforeFalling);
    if (GUIPROGRESSBAR* bar = gui->Get100TimeBar())
        bar->SetValue(left);
}

void GAMEQV::ShowQuestionText()
{
    int dealt[4];
    // Dealt before the checks below, so m_rightAnswer changes even when there is no GUI or
    // question to print.
    m_rightAnswer = DealAnswers(dealt);
    GUIQV* gui = Gui();
    if (!gui || !m_question)
        return;
    for (int slot = 0; slot < 4; ++slot)
    {
        CONSTANTSTRING<char> text;
        // The label slot and the answer number differ after the deal: dealt[slot] says which of
        // the question's answers belongs in this slot.
        text.Convert(m_question->GetAnswer(dealt[slot]).S());
        PrintTextToLabel(gui->GetAnswerLabel(slot), text.S());
    }
    FitTextsInLabels();
}

// Gives the four answers one common text scale, the smallest that any of them needed, so that they
// look alike. If one answer label is missing, nothing is fitted, not even the question.
void GAMEQV::FitTextsInLabels()
{
    GUIQV* gui = Gui();
    if (!gui)
        return;
    GUILABEL* answers[4];
    for (int i = 0; i < 4; ++i)
        if (!(answers[i] = gui->GetAnswerLabel(i)))
            return;
    float smallest = answers[0]->GetTextScale();
    for (GUILABEL* label : answers)
    {
        label->FitHeight();
        if (label->GetTextScale() < smallest)
            smallest = label->GetTextScale();
    }
    // A second pass is needed because the smallest scale is known only after every label has been
    // fitted.
    for (GUILABEL* label : answers)
        label->SetTextScale(smallest);
    if (GUILABEL* question = gui->GetQuestionLabel())
        question->FitHeight();
}

void GAMEQV::PrintTextToLabel(GUILABEL* label, const char* text)
{
    if (!label)
        return;
    FIXEDSTRING<512, wchar_t> wide;
    // The wide format's "%s" takes wide text; "%hs" takes the 8-bit text.
    wide.Print(L"%hs", text);
    label->SetText(wide);
}

// Pads with leading zeros up to width: 7 with width 3 prints 007, and width 0 adds none.
void GAMEQV::PrintTextToLabel(GUILABEL* label, int value, int width)
{
    if (!label)
        return;
    FIXEDSTRING<512, wchar_t> wide;
    wide.Print(L"%0*d", width, value);
    label->SetText(wide);
}

// The puzzle type decides which of the question's clip names is used; types not listed have no
// clip and give null.
VIDEOMASTER* GAMEQV::GetCurrentVideo() const
{
    if (!m_puzzleType || !m_question || !g_videoPlayer)
        return nullptr;
    const CONSTANTSTRING<char>* name = nullptr;
    switch (m_puzzleType->GetPuzzleType())
    {
    case PUZZLE_TYPE_UPON_REFLECTION:
        name = &m_question->GetVideoUponReflexion();
        break;
    case PUZZLE_TYPE_SILHOUETTE:
        name = &m_question->GetSilhouette();
        break;
    case PUZZLE_TYPE_WHATS_MISSING:
        name = &m_question->GetWhatsMissing();
        break;
    case PUZZLE_TYPE_MAVRIS_VISION:
        name = &m_question->GetVideoMavrisVision();
        break;
    case PUZZLE_TYPE_MY_PLAY:
        name = &m_question->GetVideo();
        break;
    case PUZZLE_TYPE_FINISH_THE_LINE:
        // The clip changes with the state: the second during GameFeedback, the first otherwise.
        // Speed changes and finish checks therefore act on whichever clip belongs to the present
        // state.
        name = m_stateMachine.GetCurrentState() == GameFeedback::Instance() ? &m_question->GetSecondVideo()
                                                                            : &m_question->GetFirstVideo();
        break;
    default:
        return nullptr;
    }
    return dynamic_cast<VIDEOMASTER*>(g_videoPlayer->FindObjectInMyContext(name->S()));
}

bool GAMEQV::IsVideoFinished() const
{
    VIDEOMASTER* clip = GetCurrentVideo();
    // No clip counts as finished, so waiting on this cannot hang for puzzle types without a video.
    return !clip || clip->m_playState == MEDIA_STOPPED;
}

void GAMEQV::StartClipAtIdleSpeed()
{
    m_clipSpeed = m_idleClipSpeed;
    if (VIDEOMASTER* clip = GetCurrentVideo())
        clip->SetSpeedFactor(m_clipSpeed);
}

// Players who shake their remotes speed the clip up together, each adding an equal share of the
// gap between idle speed and 1. With an idle speed of 0.2 and four joined players a share is 0.2,
// so two shaking give a target of 0.6.
void GAMEQV::CkeckVideoSpeed()
{
    GUIQV* gui = Gui();
    const int joined = gui ? gui->JoinedCount() : 0;
    float target = m_idleClipSpeed;
    const float step = joined > 0 ? (1.0f - m_idleClipSpeed) / static_cast<float>(joined) : 0.0f;
    // A player who has answered no longer adds a share, and during a pause nobody does.
    for (int slot = NextActivePlayer(0); slot < QV_PLAYERS; slot = NextActivePlayer(slot + 1))
        if (m_answer[slot] == QV_NO_ANSWER && !m_pausedByPlayer && GetAccelerometersLevel(slot) >= 2)
            target += step;
    // Speeding up is immediate, but slowing down covers a quarter of the gap per call: from 1.0
    // towards 0.2 the next speed is 0.8, then 0.65. The amount depends on the number of calls, not
    // on elapsed time.
    if (m_clipSpeed > target)
        m_clipSpeed -= (m_clipSpeed - target) * 0.25f;
    else
        m_clipSpeed = target;
    if (VIDEOMASTER* clip = GetCurrentVideo())
        clip->SetSpeedFactor(m_clipSpeed);
}

void GAMEQV::CleanTimersAndFlags()
{
    m_questionClock = 0.0f;
    m_stateClock = 0.0f;
    for (float& timer : m_modeTimers)
        timer = 0.0f;
    m_subStep = 0;
    // Also the slot where DisplayScores begins; slot 0 need not be active, since that method
    // passes over it.
    m_stateScratch = 0;
    m_wantedBuzzPanel = 0;
    m_everyoneAnswered = 0;
}

// Any negative answer counts as still open. With no active player at all the result is true.
bool GAMEQV::EveryoneHasAnswered() const
{
    for (int slot = NextActivePlayer(0); slot < QV_PLAYERS; slot = NextActivePlayer(slot + 1))
        if (m_answer[slot] < 0)
            return false;
    return true;
}

// Needs the puzzle type to be chosen beforehand. The asked lists go along with the request, and
// the question is null when the type, the trivia manager or the GUI is missing.
void GAMEQV::PickQuestion()
{
    GUIQV* gui = Gui();
    m_question =
        m_puzzleType && g_TRIVIAManager && gui
            ? g_TRIVIAManager->GetRandomQuestion(m_puzzleType->GetPuzzleType(), gui->m_askedQuestions)
            : nullptr;
    // Comes after the random pick, so that pick cannot overwrite what this call selects.
    SelectCheatQuestionMaster();
}
