// The answer feedbacks: timed steps held in the match's sub-step, the question clock as the step timer and
// the player shown in the state scratch.
#include "foundation/Log.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"

KORVAN_GAME_STATE_INSTANCE(GameFeedback)
KORVAN_GAME_STATE_INSTANCE(GameFeedbackBuzzIn)
KORVAN_GAME_STATE_INSTANCE(GameSequentialFeedback)

namespace
{
constexpr float fTimeToShowQuestionAnswer = 1.0f;
constexpr float fTimeToShowAnswers = 0.4f;
constexpr float fTimerClosingAnswers = 3.5f;
// The sequential feedback shows each player's score for this long.
constexpr float SEQUENTIAL_SCORE_TIME = 1.0f;
// A Who Am I buzz-in feedback keeps the answers up this long after the last score.
constexpr float WHO_AM_I_CLOSING = 3.0f;
// The buzz-in feedback waits at most this long for the screen's BuzzInVideoEnded.
constexpr float BUZZ_IN_CLIP_WAIT = 10.0f;

// The sub-steps of the feedbacks.
enum STEP
{
    STEP_CLIP = 0,
    STEP_START_CLIP = 1,
    STEP_RIGHT_ANSWER = 2,
    STEP_TICK_OR_CROSS = 3,
    STEP_SCORES = 4,
    STEP_CLOSE = 5,
    STEP_END = 6,
};

void EnterFeedback(GAMEQV* match, int firstStep)
{
    match->m_questionClock = 0.0f;
    const int first = GAMEQV::NextActivePlayer(0);
    if (first < QV_PLAYERS)
        match->m_stateScratch = first;
    match->m_subStep = firstStep;
}

// A timed step fires on the first update past its time and starts the step timer again.
bool After(GAMEQV* match, float seconds)
{
    if (match->m_questionClock <= seconds)
        return false;
    match->m_questionClock = 0.0f;
    return true;
}

// The last two steps of every feedback: the answers close after `closing`, and 3.5 s later the question's
// flow goes on.
void CloseAndEnd(GAMEQV* match, float closing)
{
    if (match->m_subStep == STEP_CLOSE && After(match, closing))
    {
        if (GUIQV* gui = GAMEQV::Gui())
            gui->CloseAnswers();
        match->m_subStep = STEP_END;
    }
    else if (match->m_subStep == STEP_END && After(match, fTimerClosingAnswers))
        match->GetStateMachine().ChangeState(GameQuestionFlowManager::Instance());
}

int QuestionType(GAMEQV* match)
{
    if (TRIVIAMASTER* question = match->GetQuestionMaster())
        return question->GetPuzzleType();
    PUZZLETYPEMASTER* type = match->GetPuzzleTypeMaster();
    return type ? type->GetPuzzleType() : -1;
}
} // namespace

void GameFeedback::Enter(GAMEQV* match)
{
    EnterFeedback(match,
                  QuestionType(match) == PUZZLE_TYPE_FINISH_THE_LINE ? STEP_START_CLIP : STEP_RIGHT_ANSWER);
}

void GameFeedback::Update(GAMEQV* match, float dt)
{
    if (match->IsPausedByPlayer())
        return;
    match->m_questionClock += dt;
    switch (match->m_subStep)
    {
    case STEP_START_CLIP:
        GAMEQV::RunOnScreen("OnStartVideoAnswer()");
        match->m_subStep = STEP_CLIP;
        break;
    case STEP_CLIP:
        if (match->IsVideoFinished())
        {
            GAMEQV::RunOnScreen("OnEndVideoAnswer()");
            match->m_subStep = STEP_RIGHT_ANSWER;
        }
        break;
    case STEP_RIGHT_ANSWER:
        if (After(match, fTimeToShowQuestionAnswer))
        {
            match->DisplayRightAnswer();
            match->m_subStep = STEP_TICK_OR_CROSS;
        }
        break;
    case STEP_TICK_OR_CROSS:
        if (After(match, fTimeToShowAnswers))
        {
            match->DisplayTicketOrCross();
            match->m_subStep = STEP_SCORES;
        }
        break;
    case STEP_SCORES:
        if (After(match, fTimeToShowAnswers))
        {
            match->m_subStep = STEP_TICK_OR_CROSS;
            match->DisplayScores();
        }
        break;
    default:
        CloseAndEnd(match, 0.0f);
        break;
    }
}

void GameFeedbackBuzzIn::Enter(GAMEQV* match)
{
    const int type = QuestionType(match);
    EnterFeedback(match, type == PUZZLE_TYPE_SILHOUETTE || type == PUZZLE_TYPE_WHATS_MISSING
                             ? STEP_START_CLIP
                             : STEP_TICK_OR_CROSS);
}

void GameFeedbackBuzzIn::Update(GAMEQV* match, float dt)
{
    if (match->IsPausedByPlayer())
        return;
    // Only the step timer waits for the screen's BuzzInVideoEnded: the answer clip starts at once.
    if (!match->IsBuzzInVideoEnded())
    {
        match->m_buzzInVideoWait += dt;
        if (match->m_buzzInVideoWait > BUZZ_IN_CLIP_WAIT)
        {
            LOG::w("GameFeedbackBuzzIn> no BuzzInVideoEnded from the screen after %.0f s: the feedback goes on",
                   static_cast<double>(BUZZ_IN_CLIP_WAIT));
            match->SetBuzzInVideoEnded();
        }
    }
    if (match->IsBuzzInVideoEnded())
        match->m_questionClock += dt;
    // Buzz in shows no tick or cross: its steps 3 and 4 are the right answer and the scores.
    switch (match->m_subStep)
    {
    case STEP_START_CLIP:
        GAMEQV::RunOnScreen("OnStartVideoAnswer()");
        match->m_subStep = STEP_CLIP;
        break;
    case STEP_CLIP:
        if (match->IsVideoFinished())
            match->m_subStep = STEP_TICK_OR_CROSS;
        break;
    case STEP_TICK_OR_CROSS:
        if (After(match, fTimeToShowQuestionAnswer))
        {
            match->DisplayRightAnswer();
            match->m_subStep = STEP_SCORES;
        }
        break;
    case STEP_SCORES:
        if (After(match, fTimeToShowAnswers))
            match->DisplayScores();
        break;
    default:
        CloseAndEnd(match, QuestionType(match) == PUZZLE_TYPE_WHO_AM_I ? WHO_AM_I_CLOSING : 0.0f);
        break;
    }
}

void GameSequentialFeedback::Enter(GAMEQV* match)
{
    EnterFeedback(match, STEP_RIGHT_ANSWER);
}

void GameSequentialFeedback::Update(GAMEQV* match, float dt)
{
    if (match->IsPausedByPlayer())
        return;
    match->m_questionClock += dt;
    switch (match->m_subStep)
    {
    case STEP_RIGHT_ANSWER:
        if (After(match, fTimeToShowQuestionAnswer))
        {
            GAMEQV::RunOnScreenFormat("ShowSequentialAnswer(%d)", match->GetRightAnswer());
            match->m_subStep = STEP_TICK_OR_CROSS;
        }
        break;
    case STEP_TICK_OR_CROSS:
        if (After(match, fTimeToShowAnswers))
        {
            match->DisplayTicketOrCross();
            match->m_subStep = STEP_SCORES;
        }
        break;
    case STEP_SCORES:
        if (After(match, SEQUENTIAL_SCORE_TIME))
        {
            match->m_subStep = STEP_TICK_OR_CROSS;
            match->DisplayScores();
        }
        break;
    default:
        CloseAndEnd(match, 0.0f);
        break;
    }
}
