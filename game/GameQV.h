// GAMEQV, one match of the trivia game: the engine's match object with what the match's states share (round,
// puzzle, puzzle type, question, the question's clock and points, each player's answer and points, the pause
// and the remotes' vibration) and the commands that the screens' scripts call back. The kernel makes it
// through GAMECreator when a script runs StartGame.
#pragma once

#include "app/Game.h"
#include "game/GameQVStates.h"
#include "game/PuzzleType.h"
#include "game/Trivia.h"

constexpr int QV_PLAYERS = 4;
// A player's answer: none, an answer button 0 to 3, or buzzed in.
constexpr int QV_NO_ANSWER = -1;
constexpr int QV_BUZZED_IN = 100;

class GUILABEL;
class GUIQV;
class VIDEOMASTER;
struct LITEPLAYER;

class GAMEQV : public GAME
{
    KORVAN_CMD_DECLARE(GAMEQV, GAME)

public:
    GAMEQV();
    ~GAMEQV() override;

    // "puzzletype" is the current puzzle type, "question" the current question (exact names).
    CMDBASE* FindObjectInMyContext(const char* name) override;
    // The four attributes of another match; false when the source is not one.
    bool DoCloneAttributes(CMDBASE* source) override;
    bool CanBePaused() override { return true; }
    // Status 0: SetupGame. Status 3: the global and current states, with the frame's game time.
    void Step() override;
    // The GUI shows no screen, and the match plays (status 3).
    void StartPlaying() override;
    // Installs the global state and enters the round intro, then clears the players' scores.
    void SetupGame();

    virtual void SetScoreStep(int step) { m_scoreStep = step; }
    virtual void SetScoreUpdateDelta(float delta) { m_scoreUpdateDelta = delta; }
    virtual void SetUpdateScore(bool update);
    virtual void SetQuestionId(int id) { m_questionId = id; }
    int GetScoreStep() const { return m_scoreStep; }
    float GetScoreUpdateDelta() const { return m_scoreUpdateDelta; }
    bool GetUpdateScore() const { return (m_optionFlags & 1u) != 0; }
    int GetQuestionId() const { return m_questionId; }

    // Commands of the screens' scripts.
    virtual SRESULT StartRound(const CALLBACKARGUMENT& arguments);
    virtual SRESULT EnableSkipVideo(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DisableSkipVideo(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ReadyToChangeState(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetTotalStateTimer(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BlockChangeState(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetMaxScore(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetRound(const CALLBACKARGUMENT& arguments);
    // True while round 4 is played and during the round intro before it.
    virtual SRESULT IsMoonvaleingRound(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetPuzzle(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BuzzInVideoEnded(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ExitPause(const CALLBACKARGUMENT& arguments);
    virtual SRESULT BlockPause(const CALLBACKARGUMENT& arguments);
    // Deals the four answers into the answer labels.
    virtual SRESULT PrintAnswers(const CALLBACKARGUMENT& arguments);
    // The question's time left while one of the three answering states runs, else 0.
    virtual SRESULT GetTimeLeft(const CALLBACKARGUMENT& arguments);

    // The points a right answer is worth at t seconds into the question: the full score until the points
    // delay, then falling in a straight line to 0 at the question time (truncated toward zero, within 0 to
    // the score). A question time at most the delay gives the full score until the question time, 0 after.
    static int PointsAt(int puzzleScore, float t, float questionTime, float pointsDelay);
    // How hard a remote is shaken from its three acceleration axes (340 full scale): 3 when one reads
    // exactly +-340, 2 when one reads 301 to 339, else 1.
    static int AccelerometerLevel(int x, int y, int z);
    // Deals the four answers (0 the right one) over the four label slots with the 15-bit generator; the right
    // answer's slot.
    static int DealAnswers(int dealt[4]);

    void SetPuzzleType(PUZZLETYPEMASTER* type) { m_puzzleType = type; }
    // The current puzzle type's question time and delays taken for the question.
    void TakePuzzleTimes();
    void SetQuestion(TRIVIAMASTER* question) { m_question = question; }
    void SetScore(int points) { m_puzzleScore = m_currentPoints = points; }
    void UpdatePoints(float t)
    {
        m_currentPoints = PointsAt(m_puzzleScore, t, m_questionTime, m_pointsDelay);
    }
    // The points at t into the question, shown in the score label, and the two time bars (left as they are
    // for a question time of 0 or less).
    void UpdateScoreBar(float t);
    // Deals the answers into the four answer labels (the right answer's slot kept) and fits their texts.
    void ShowQuestionText();
    // The four answers at one text size, the smallest that fits them all, then the question fitted.
    void FitTextsInLabels();
    // An 8-bit text, or an integer zero-padded to width digits (0: the plain number); a null label is
    // skipped.
    static void PrintTextToLabel(GUILABEL* label, const char* text);
    static void PrintTextToLabel(GUILABEL* label, int value, int width);
    // The film clip of the current question for its puzzle type (Finish The Line: its answer clip during
    // the feedback), or null; finished when there is none or it does not play.
    VIDEOMASTER* GetCurrentVideo() const;
    bool IsVideoFinished() const;
    // The clip's speed follows the players who shake (Upon Reflection and Mavris Vision).
    void CkeckVideoSpeed();
    float GetClipSpeed() const { return m_clipSpeed; }
    // Upon Reflection and Mavris Vision start their clip at the idle speed.
    void StartClipAtIdleSpeed();
    // The round's and the match's score screen: the clip stopped, "hud/score/recap" shown.
    void ShowFinishRoundScreen() { ShowScoreScreen(); }
    void ShowFinalScoreScreen() { ShowScoreScreen(); }
    // The clocks, the mode timers, the sub-step, the state scratch and the buzz-in flags zeroed.
    void CleanTimersAndFlags();
    // A hook after each question is picked; nothing in this game.
    void SelectCheatQuestionMaster() {}
    // Picks a question of the current puzzle type not asked yet (none without a type).
    void PickQuestion();

    // The game's GUI and a lobby slot that plays (joined and ready), or null.
    static GUIQV* Gui();
    static LITEPLAYER* ActivePlayer(int slot);
    // The first active slot from `from` on, or QV_PLAYERS when there is none.
    static int NextActivePlayer(int from);
    bool IsPartyMatch() const;
    void ResetPlayerScore();
    // The first active player with the strictly greatest match score: its score becomes the winning score;
    // its slot plus 1 (0 without an active player).
    int CalculateWinner();
    // Shows a GUI group on the layer "main".
    static void DisplayGroup(const char* group);
    // The current clip stopped and the score screen "hud/score/recap" shown on the layer "main".
    void ShowScoreScreen();
    // Zeroes every remote's vibration and stops the motors.
    void ResetWiimoteVibration();
    // A remote's vibration time, kept while it vibrates already.
    void SetVibration(int player, float seconds);
    void ShakePlayerControl(int player) { SetVibration(player, 0.2f); }
    bool IsVibrating(int player) const { return player >= 0 && player < QV_PLAYERS && m_vibrating[player]; }
    float GetVibrationTime(int player) const
    {
        return player >= 0 && player < QV_PLAYERS ? m_vibrationTime[player] : 0.0f;
    }
    // The remotes' vibration counted down, their motors switched on and off.
    void UpdateGame(float dt);
    // The first active player whose + went down this frame shows the pause screen ("ShowPause(%d)"), unless
    // paused already, blocked, or within the cool-down after ExitPause.
    void CheckPause(float dt);
    // The answer button that went down this frame (Up 0, Right 1, Left 2, Down 3), or -1 (also while paused).
    int ReadAnswerForPlayer(int player) const;
    // The shake level of the player's remote from its acceleration axes.
    int GetAccelerometersLevel(int player) const;
    // Each player's answer cleared (-1, no points, no mask, not right).
    void CleanCurrentQuestionInfo();
    // Answering: the player's answer and the points it won; right when it is the right answer's slot.
    void SetPlayerAnswer(int player, int answer, int pointsWon, bool right);
    int GetPlayerAnswer(int player) const { return ValidSlot(player) ? m_answer[player] : QV_NO_ANSWER; }
    void SetAnswer(int player, int answer) { m_answer[player] = answer; }
    bool IsAnsweredRight(int player) const { return ValidSlot(player) && m_answeredRight[player]; }
    int GetPointsWon(int player) const { return ValidSlot(player) ? m_pointsWon[player] : 0; }
    // Whether every active player has an answer (0 or more); buzzing counts.
    bool EveryoneHasAnswered() const;
    void SetRightAnswer(int slot) { m_rightAnswer = slot; }
    int GetRightAnswer() const { return m_rightAnswer; }
    // "ShowRightAnswer(%d)" with the right answer's slot.
    void DisplayRightAnswer();
    // For the player the feedback shows: "ShowTicket(%d)", or "ShowCross(%d)" then "SetScoreZero(%d)".
    void DisplayTicketOrCross();
    // The player the feedback shows gets the points won (right), loses them in the final round (wrong, never
    // below 0), or is shown wrong; then the feedback moves to the next active player, and after the last the
    // question joins the asked list of its type and the sub-step becomes 5.
    void DisplayScores();
    static bool ValidSlot(int slot) { return slot >= 0 && slot < QV_PLAYERS; }

    int m_subStep = 0;
    // The player whose feedback is shown.
    int m_stateScratch = 0;

    // Runs a script call on the base group of the layer "main"; false without that screen. The second form
    // wraps the text in a script of the default interpreter and runs that.
    static bool RunOnScreen(const char* call);
    static bool RunScriptObjectOnScreen(const char* call);
    // A formatted call with one or two integers.
    static void RunOnScreenFormat(const char* format, int a, int b = 0);
    static void RunScriptObjectOnScreenFormat(const char* format, int a, int b = 0);
    float GetIdleClipSpeed() const { return m_idleClipSpeed; }

    StateMachine<GAMEQV>& GetStateMachine() { return m_stateMachine; }
    int GetStatus() const { return m_status; }
    void ClearStartRoundRequest() { m_startRoundRequest = false; }

    int m_questionsLeft = 3;
    bool m_finalRound = false;
    float m_questionClock = 0.0f;
    float m_stateClock = 0.0f;
    // Buzz in: the answer time left and the pause before the next input; sequential: each player's input
    // cool-down.
    float m_modeTimers[QV_PLAYERS] = {};
    // Buzz in: the panel state wanted (1 in, 0 out); whether every active player has an answer.
    int m_wantedBuzzPanel = 0;
    int m_everyoneAnswered = 0;
    // How long the buzz-in feedback has waited for the screen's BuzzInVideoEnded.
    float m_buzzInVideoWait = 0.0f;
    // Each player's chosen image slots in the sequential mode.
    unsigned int m_pressedMask[QV_PLAYERS] = {};

    PUZZLETYPEMASTER* GetPuzzleTypeMaster() const { return m_puzzleType; }
    TRIVIAMASTER* GetQuestionMaster() const { return m_question; }
    int GetCurrentPoints() const { return m_currentPoints; }
    bool IsReadyToChangeState() const { return m_readyToChangeState; }
    bool IsStartRoundRequested() const { return m_startRoundRequest; }
    bool IsSkipVideo() const { return m_skipVideo; }
    bool IsBuzzInVideoEnded() const { return m_buzzInVideoEnded; }
    void ClearBuzzInVideoEnded() { m_buzzInVideoEnded = false; }
    void SetBuzzInVideoEnded() { m_buzzInVideoEnded = true; }
    float GetQuestionTime() const { return m_questionTime; }
    float GetContentDelay() const { return m_contentDelay; }
    bool IsPausedByPlayer() const { return m_pausedByPlayer; }
    bool IsPauseBlocked() const { return m_pauseBlocked; }
    float GetPauseCoolDown() const { return m_pauseCoolDown; }
    float GetTotalStateTimer() const { return m_totalStateTimer; }

    int m_round = 0;
    int m_puzzleInRound = 0;
    int m_partyQuestionsAsked = 0;
    int m_winningScore = 0;

private:
    int m_status = 0;
    StateMachine<GAMEQV> m_stateMachine{this};
    int m_scoreStep = 100;
    float m_scoreUpdateDelta = 0.2f;
    int m_questionId = 0;
    unsigned int m_optionFlags = 0;
    bool m_readyToChangeState = false;
    float m_totalStateTimer = 0.0f;
    bool m_pausedByPlayer = false;
    float m_pauseCoolDown = 0.0f;
    bool m_startRoundRequest = false;
    PUZZLETYPEMASTER* m_puzzleType = nullptr;
    TRIVIAMASTER* m_question = nullptr;
    bool m_skipVideo = false;
    bool m_buzzInVideoEnded = false;
    float m_questionTime = 20.0f;
    float m_pointsDelay = 3.0f;
    float m_contentDelay = 2.0f;
    int m_puzzleScore = 0;
    int m_currentPoints = 0;
    bool m_pauseBlocked = false;
    float m_idleClipSpeed = 0.0f;
    float m_clipSpeed = 0.0f;
    int m_answer[QV_PLAYERS] = {QV_NO_ANSWER, QV_NO_ANSWER, QV_NO_ANSWER, QV_NO_ANSWER};
    int m_pointsWon[QV_PLAYERS] = {};
    bool m_answeredRight[QV_PLAYERS] = {};
    int m_rightAnswer = 0;
    bool m_vibrating[QV_PLAYERS] = {};
    float m_vibrationTime[QV_PLAYERS] = {};
};

extern int CMDTYPE_GAMEQVId;
GAME* GAMEQVCreate();
