// The question states: the question shown, then its answering mode (multiple choice, buzz in, sequential).
#include <cmath>

#include "app/Input.h"
#include "foundation/Log.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "gui/widgets/GuiPicture.h"
#include "gui/widgets/GuiProgressBar.h"
#include "models/Decal.h"
#include "scripting/KernelCommands.h"

// Carries one question from its display to the feedback that closes it. The showing state spends
// one of the puzzle's questions, puts up the layout, picks the question and hands over to one
// playing state when the clip or timer allows. The playing states share a pattern: nothing is read
// until the content delay has passed, then m_questionClock runs against the question time while
// players are polled. The states keep nothing themselves, so m_subStep, m_stateScratch and
// m_modeTimers change meaning with the state in charge: the buzz mode's timers are its answer time
// and pause, the sequential mode's are indexed by player.
KORVAN_GAME_STATE_INSTANCE(GameShowQuestion)
KORVAN_GAME_STATE_INSTANCE(GamePlayingMultipleChoiceQuestion)
KORVAN_GAME_STATE_INSTANCE(GamePlayingBuzzQuestion)
KORVAN_GAME_STATE_INSTANCE(GamePlayingSequentialQuestion)

namespace
{
// Replaces the puzzle type's own score while m_finalRound is set.
constexpr int FINAL_ROUND_SCORE = 5000;
constexpr unsigned BUTTON_A = 5;
constexpr unsigned BUTTON_B = 6;

// Buzz in: the mode timers hold the answer time left and the pause before the next input.
constexpr int BUZZ_ANSWER_TIME = 0;
// While this timer is above zero the buzz Update returns early, so neither the question clock nor
// the answer time moves.
constexpr int BUZZ_PAUSE = 1;
constexpr float fDelayBuzz = 0.4f;
// The answer time counts down from 5.0, so input is read once 0.9 s of it are gone. The 0.4 s
// pause set by the buzz runs before that, which makes about 1.3 s in all.
constexpr float fTimeToCheckInputAnswerBuzz = 4.1f;
constexpr float fTimeToAnswerBuzz = 5.0f;
// The bar's full scale is shorter than the answer time, so the bar stays full for the first
// seconds.
constexpr float fTimeBarBuzz = 4.0f;
// The pause after an answer: the panel's animation, then the delay of every input.
constexpr float BUZZ_AFTER_ANSWER = 1.2f + fDelayBuzz;
// The buzz scan starts this long into the question.
constexpr float BUZZ_SCAN_START = 0.2f;
constexpr float BUZZ_VIBRATION = 0.6f;
constexpr int FULL_SHAKE = 3;

// Sequential: a player's input is read again after this cool-down; a reset leaves 0.5 s.
constexpr float SEQUENTIAL_COOL_DOWN = 0.3f;
constexpr float SEQUENTIAL_RESET = -0.2f;

// The picture of the three items and the texture rectangle (left, top, right, bottom) of each frame.
constexpr const char* SEQUENTIAL_PICTURE = "hud/video/sequential";
// Frames 0 and 1 lie side by side in the upper band of the texture, frame 2 in the left half of
// the lower band.
constexpr float SEQUENTIAL_FRAMES[3][4] = {{0.0f, 0.08695652f, 0.5f, 0.42119566f},
                                           {0.5f, 0.08695652f, 1.0f, 0.42119566f},
                                           {0.0f, 0.5869565f, 0.5f, 0.92119563f}};

// For these types the question clock stands still until the video has finished.
bool PlaysAClipFirst(int type)
{
    return type == PUZZLE_TYPE_MY_PLAY || type == PUZZLE_TYPE_FINISH_THE_LINE;
}

// These types start their clip at idle speed, check its speed during the buzz scan and ask for A
// together with the shake.
bool ClipFollowsShakes(int type)
{
    return type == PUZZLE_TYPE_UPON_REFLECTION || type == PUZZLE_TYPE_MAVRIS_VISION;
}

// Gives -1 without a type, so callers can compare the result without a null check of their own.
int CurrentType(GAMEQV* match)
{
    PUZZLETYPEMASTER* type = match->GetPuzzleTypeMaster();
    return type ? type->GetPuzzleType() : -1;
}

// A random index among n with the 15-bit generator; 0 without drawing for one entry.
int RandomIndex(int n)
{
    // Dividing by 32768 keeps the fraction below 1 and the index below n: with n = 3 a draw of
    // 16384 gives 1.5, so 1, and the highest draw, 32767, still gives 2.
    return n == 1 ? 0 : static_cast<int>(KERNELCOMMANDSUTIL::NextRandom() / 32768.0 * n);
}

// The three items of a Sequentials question over the three image slots in a random order; the right code
// is the slots (1 to 3) of the items in their right order.
void ShowSequentialImages(GAMEQV* match, TRIVIAMASTER* question)
{
    // The orders count from 1 and the frames from 0: orders 2, 3, 1 give frames 1, 2, 0 for the
    // first, second and third item.
    const int frames[3] = {question->GetOrder1() - 1, question->GetOrder2() - 1, question->GetOrder3() - 1};
    int itemAtSlot[3];
    // Zero marks an item without a slot, which is why the slots are stored from 1.
    int slotOfItem[3] = {0, 0, 0};
    for (int slot = 0; slot < 3; ++slot)
    {
        int item;
        // Draws again until an item without a slot comes up. One is left for each of the three
        // slots, so the loop has something to find.
        do
            item = RandomIndex(3);
        while (slotOfItem[item] != 0);
        itemAtSlot[slot] = item;
        slotOfItem[item] = slot + 1;
    }
    // Items in slots 2, 3 and 1 give 231, the same decimal form the player's presses build up. It
    // is set before the pictures are touched, so it holds even without a GUI.
    match->SetRightAnswer(100 * slotOfItem[0] + 10 * slotOfItem[1] + slotOfItem[2]);
    GUIQV* gui = GAMEQV::Gui();
    for (int slot = 0; gui && slot < 3; ++slot)
    {
        GUIPICTURE* picture = gui->GetImage(slot);
        if (!picture)
            continue;
        TEXTUREDESC texture;
        texture.m_name = CONSTANTSTRING<char>(SEQUENTIAL_PICTURE);
        texture.m_frame = frames[itemAtSlot[slot]];
        picture->SetBackground(texture);
        DECALRESOURCE* decal = picture->GetDecal();
        // The frame comes from the question's data, so it is checked before it indexes the table:
        // an order of 0 would give frame -1.
        if (decal && texture.m_frame >= 0 && texture.m_frame < 3)
        {
            const float* rectangle = SEQUENTIAL_FRAMES[texture.m_frame];
            decal->SetTextureCoords(rectangle[0], rectangle[1], rectangle[2], rectangle[3]);
        }
    }
}

// The common opening of the playing states: nothing until the content delay has passed.
bool ContentShown(GAMEQV* match, float dt)
{
    // The clock is advanced before the test, so the frame that reaches the delay already plays.
    match->m_stateClock += dt;
    return match->m_stateClock >= match->GetContentDelay();
}

void EnterPlaying(GAMEQV* match)
{
    match->CleanTimersAndFlags();
    match->CleanCurrentQuestionInfo();
}

// An answer given: the remote shakes, the screen is told with the points it is worth now.
void Answered(GAMEQV* match, int player, int answer)
{
    // This only reports. The callers store the answer themselves, and the points sent are those of
    // this moment, whether the answer is right or wrong.
    match->ShakePlayerControl(player);
    LOG::i("Player %d answered option %d", player, answer);
    GAMEQV::RunScriptObjectOnScreenFormat("OnPlayerResponse(%d, %d)", player, match->GetCurrentPoints());
}
} // namespace

void GameShowQuestion::Enter(GAMEQV* match)
{
    match->m_subStep = 0;
    match->m_stateScratch = 0;
    match->m_questionClock = 0.0f;
    // Counted before the type is checked, so a puzzle without a type still uses up its questions
    // and the flow states reach its end instead of coming back here forever.
    match->m_questionsLeft -= 1;
    if (match->IsPartyMatch())
        match->m_partyQuestionsAsked += 1;
    PUZZLETYPEMASTER* type = match->GetPuzzleTypeMaster();
    if (!type)
    {
        // The null question is the mark Update looks for to leave this state.
        match->SetQuestion(nullptr);
        LOG::e("GameShowQuestion> no puzzle type: the question is skipped");
        return;
    }
    match->TakePuzzleTimes();
    GAMEQV::DisplayGroup(type->GetQuestionLayout().S());
    GUIQV* gui = GAMEQV::Gui();
    // The controls are looked up in the group on the main layer, so the layout has to be displayed
    // first. The image slots and score label used further down come from these handles.
    if (gui)
        gui->RegisterHudControls();
    match->PickQuestion();
    TRIVIAMASTER* question = match->GetQuestionMaster();
    const int kind = type->GetPuzzleType();
    if (PlaysAClipFirst(kind))
        GAMEQV::RunOnScreen("OnStartVideo()");
    else if (kind == PUZZLE_TYPE_SEQUENTIALS && question)
    {
        ShowSequentialImages(match, question);
        if (gui)
            GAMEQV::PrintTextToLabel(gui->GetScoreLabel(), type->GetScore(), 0);
    }
    if (question)
    {
        if (ClipFollowsShakes(kind))
            match->StartClipAtIdleSpeed();
        match->SetScore(match->m_finalRound ? FINAL_ROUND_SCORE : type->GetScore());
    }
    // Zero elapsed time puts the bar at its starting value before the question clock runs.
    match->UpdateScoreBar(0.0f);
}

// Holds the question on screen until its mode may start: first the clip, if the type has one, then
// either the screen's ready signal for Sequentials or the total state timer for the rest.
void GameShowQuestion::Update(GAMEQV* match, float dt)
{
    StateMachine<GAMEQV>& machine = match->GetStateMachine();
    // Without a type or a question left there is nothing to ask: the puzzle goes on.
    if (!match->GetQuestionMaster())
    {
        machine.ChangeState(GameQuestionFlowManager::Instance());
        return;
    }
    const int kind = CurrentType(match);
    // m_subStep 0 is the clip phase. The question clock is not advanced here, so the clip's length
    // does not count against the timer.
    if (match->m_subStep == 0 && PlaysAClipFirst(kind))
    {
        if (!match->IsVideoFinished())
            return;
        if (match->m_stateScratch == 0)
        {
            GAMEQV::RunOnScreen("OnEndVideo()");
            match->m_stateScratch = 1;
        }
        match->m_subStep = 1;
        return;
    }
    match->m_questionClock += dt;
    // The Sequentials screen decides by itself when it is ready; the timer below is not used for
    // it.
    if (kind == PUZZLE_TYPE_SEQUENTIALS)
    {
        if (match->IsReadyToChangeState())
            machine.ChangeState(GamePlayingSequentialQuestion::Instance());
        return;
    }
    if (match->m_questionClock <= match->GetTotalStateTimer())
        return;
    // The type is used without a null check because Enter sets the question to null when there is
    // no type, and that case has left above.
    switch (match->GetPuzzleTypeMaster()->GetInputType())
    {
    case PZ_INPUT_MULTIPLE_CHOICE:
        machine.ChangeState(GamePlayingMultipleChoiceQuestion::Instance());
        break;
    case PZ_INPUT_BUZZ_IN:
        machine.ChangeState(GamePlayingBuzzQuestion::Instance());
        break;
    default:
        LOG::e("%s> NOT PUZZLE TYPE SELECTED", "Update");
        break;
    }
}

void GamePlayingMultipleChoiceQuestion::Enter(GAMEQV* match)
{
    EnterPlaying(match);
}

void GamePlayingMultipleChoiceQuestion::Update(GAMEQV* match, float dt)
{
    if (!ContentShown(match, dt))
        return;
    match->m_questionClock += dt;
    // Time is tested before the remotes are read, so a press on the frame that runs over no longer
    // counts.
    if (match->m_questionClock > match->GetQuestionTime())
    {
        match->UpdateScoreBar(match->m_questionClock);
        match->GetStateMachine().ChangeState(GameFeedback::Instance());
        return;
    }
    for (int slot = GAMEQV::NextActivePlayer(0); slot < QV_PLAYERS; slot = GAMEQV::NextActivePlayer(slot + 1))
    {
        // The first answer is final: a player who has one is not read again.
        if (match->GetPlayerAnswer(slot) != QV_NO_ANSWER)
            continue;
        const int answer = match->ReadAnswerForPlayer(slot);
        match->SetAnswer(slot, answer);
        if (answer == QV_NO_ANSWER)
            continue;
        Answered(match, slot, answer);
        const bool right = answer == match->GetRightAnswer();
        // Points are fixed at the frame of the answer, so a quicker player keeps what the question
        // was worth then.
        match->SetPlayerAnswer(slot, answer, match->GetCurrentPoints(), right);
        if (right)
            LOG::i("\t And he answered right!");
    }
    if (match->EveryoneHasAnswered())
    {
        GAMEQV::RunOnScreen("OnEndQuestion()");
        match->GetStateMachine().ChangeState(GameFeedback::Instance());
    }
    else
        match->UpdateScoreBar(match->m_questionClock);
}

// ChangeState calls this before the feedback's Enter, so the choices are on screen when the
// feedback begins, whether time ran out or everyone answered.
void GamePlayingMultipleChoiceQuestion::Exit(GAMEQV* match)
{
    for (int slot = GAMEQV::NextActivePlayer(0); slot < QV_PLAYERS; slot = GAMEQV::NextActivePlayer(slot + 1))
        if (match->GetPlayerAnswer(slot) != QV_NO_ANSWER)
            GAMEQV::RunOnScreenFormat("ShowPlayerAnswer(%d, %d)", slot, match->GetPlayerAnswer(slot));
}

void GamePlayingBuzzQuestion::Enter(GAMEQV* match)
{
    EnterPlaying(match);
}

namespace
{
// The buzzing player answers within the answer time; the first 0.9 s after the buzz are not read.
void UpdateBuzzAnswer(GAMEQV* match, float dt)
{
    float* timers = match->m_modeTimers;
    // ScanForBuzz left the buzzing player's slot in m_subStep.
    const int player = match->m_subStep;
    match->m_everyoneAnswered = match->EveryoneHasAnswered() ? 1 : 0;
    GUIQV* gui = GAMEQV::Gui();
    if (GUIPROGRESSBAR* bar = gui ? gui->GetTimerBar() : nullptr)
    {
        // Rounding up makes the bar fall in whole seconds: 3.2 s left gives 4 and a full bar, 2.5
        // s gives 3 and 0.75, 0.4 s gives 0.25.
        const float seconds = std::ceil(timers[BUZZ_ANSWER_TIME]);
        bar->SetValue(seconds >= fTimeBarBuzz ? 1.0f : seconds / fTimeBarBuzz);
    }
    const int answer = timers[BUZZ_ANSWER_TIME] < fTimeToCheckInputAnswerBuzz
                           ? match->ReadAnswerForPlayer(player)
                           : QV_NO_ANSWER;
    if (answer != QV_NO_ANSWER)
    {
        match->SetAnswer(player, answer);
        Answered(match, player, answer);
        // A right answer ends the question for everybody. ChangeState runs this state's Exit and
        // the feedback's Enter before it returns, so the assignments after this block are made
        // with the feedback already current.
        if (answer == match->GetRightAnswer())
        {
            match->SetPlayerAnswer(player, answer, match->GetCurrentPoints(), true);
            GAMEQV::RunOnScreenFormat("OnRightAnswerBuzzin(%d)", player);
            GAMEQV::RunOnScreen("OnEndQuestionBuzzin()");
            match->GetStateMachine().ChangeState(GameFeedbackBuzzIn::Instance());
        }
        else
        {
            // A wrong answer is stored by SetAnswer alone, without points, and the question goes
            // on for the players who have not tried yet.
            LOG::i("\t And he answered wrong!");
            GAMEQV::RunOnScreenFormat("OnWrongAnswerBuzzin(%d)", player);
            GAMEQV::RunOnScreenFormat("SetScoreZero(%d)", player);
        }
        // With a player left to try this is 0 and the panel closes after the pause; otherwise it
        // stays at 1 and Update moves on to the feedback.
        match->m_wantedBuzzPanel = match->m_everyoneAnswered;
        timers[BUZZ_PAUSE] = BUZZ_AFTER_ANSWER;
        // Zero ends the answering phase, since Update comes here only while this timer is
        // positive.
        timers[BUZZ_ANSWER_TIME] = 0.0f;
        return;
    }
    timers[BUZZ_ANSWER_TIME] -= dt;
    if (timers[BUZZ_ANSWER_TIME] > 0.0f)
        return;
    // The rounded value drawn above is still one second's worth on this last frame, so the bar is
    // emptied explicitly.
    if (GUIPROGRESSBAR* bar = gui ? gui->GetTimerBar() : nullptr)
        bar->SetValue(0.0f);
    // The player keeps the QV_BUZZED_IN mark and is therefore passed over by later scans.
    GAMEQV::RunOnScreenFormat("OnEndTimeBuzzin(%d)", player);
    GAMEQV::RunOnScreenFormat("SetScoreZero(%d)", player);
    timers[BUZZ_PAUSE] = fDelayBuzz;
    match->m_wantedBuzzPanel = match->m_everyoneAnswered;
}

// The active players examined in a fresh random order; the first who shakes at full scale (and holds A on
// the clip puzzles) buzzes in. At most one a frame.
void ScanForBuzz(GAMEQV* match)
{
    int players[QV_PLAYERS];
    int count = 0;
    for (int slot = GAMEQV::NextActivePlayer(0); slot < QV_PLAYERS; slot = GAMEQV::NextActivePlayer(slot + 1))
        players[count++] = slot;
    const bool needsA = ClipFollowsShakes(CurrentType(match));
    while (count > 0)
    {
        // Drawing the order afresh keeps a low slot number from winning when two players shake on
        // the same frame.
        const int k = RandomIndex(count);
        const int player = players[k];
        // Closes the gap so that the rest stay packed: taking index 1 from slots 0, 1, 3 leaves 0,
        // 3.
        for (int i = k; i + 1 < count; ++i)
            players[i] = players[i + 1];
        --count;
        if (match->IsPausedByPlayer() || match->GetPlayerAnswer(player) != QV_NO_ANSWER)
            continue;
        // Someone can still buzz. If no player gets this far, the flag keeps the value from the
        // last answering phase.
        match->m_everyoneAnswered = 0;
        if (match->GetAccelerometersLevel(player) != FULL_SHAKE)
            continue;
        if (needsA && !(g_input && g_input->GetJoyButtonPressed(player, BUTTON_A)))
            continue;
        match->SetVibration(player, BUZZ_VIBRATION);
        // The mark uses up this player's single try, even if no answer follows.
        match->SetAnswer(player, QV_BUZZED_IN);
        match->m_subStep = player;
        // A positive answer time sends the following updates to UpdateBuzzAnswer instead of the
        // scan, once the pause is over.
        match->m_modeTimers[BUZZ_ANSWER_TIME] = fTimeToAnswerBuzz;
        GAMEQV::RunOnScreenFormat("OnBuzzin(%d, %d)", player, match->GetCurrentPoints());
        match->m_modeTimers[BUZZ_PAUSE] = fDelayBuzz;
        match->m_wantedBuzzPanel = 1;
        return;
    }
}
} // namespace

// The order of the tests matters: pause, panel change, answering phase, and only then the question
// clock and the scan. The question's time and points therefore stand still while somebody answers.
void GamePlayingBuzzQuestion::Update(GAMEQV* match, float dt)
{
    if (!ContentShown(match, dt))
        return;
    float* timers = match->m_modeTimers;
    if (timers[BUZZ_PAUSE] > 0.0f)
    {
        timers[BUZZ_PAUSE] -= dt;
        return;
    }
    // The state scratch is the panel state the screen shows.
    if (match->m_stateScratch != match->m_wantedBuzzPanel)
    {
        // The screen is told only when the wanted state differs from the shown one, so the
        // animation is not restarted on every frame.
        GAMEQV::RunOnScreen(match->m_wantedBuzzPanel == 0 ? "EndBuzzin()" : "BuzzinMove()");
        match->m_stateScratch = match->m_wantedBuzzPanel;
    }
    if (timers[BUZZ_ANSWER_TIME] > 0.0f)
    {
        UpdateBuzzAnswer(match, dt);
        return;
    }
    match->m_questionClock += dt;
    // Running out takes two visits if the panel is not at 1: the first asks for it and waits 0.4
    // s, the next finds m_stateScratch at 1 and changes state.
    if (match->m_questionClock >= match->GetQuestionTime())
    {
        match->UpdateScoreBar(match->m_questionClock);
        timers[BUZZ_PAUSE] = fDelayBuzz;
        if (match->m_stateScratch != 1)
            match->m_wantedBuzzPanel = 1;
        else
            match->GetStateMachine().ChangeState(GameFeedbackBuzzIn::Instance());
        return;
    }
    // Nobody has a try left, so the remaining time is not waited out.
    if (match->m_everyoneAnswered == 1)
    {
        GAMEQV::RunOnScreen("OnEndQuestionBuzzin()");
        match->GetStateMachine().ChangeState(GameFeedbackBuzzIn::Instance());
        return;
    }
    match->UpdateScoreBar(match->m_questionClock);
    if (match->m_questionClock <= BUZZ_SCAN_START)
        return;
    if (ClipFollowsShakes(CurrentType(match)))
        match->CkeckVideoSpeed();
    ScanForBuzz(match);
}

void GamePlayingBuzzQuestion::Exit(GAMEQV* match)
{
    for (int slot = GAMEQV::NextActivePlayer(0); slot < QV_PLAYERS; slot = GAMEQV::NextActivePlayer(slot + 1))
    {
        const int answer = match->GetPlayerAnswer(slot);
        // Only the four button answers, 0 to 3, have something to show on the screen.
        if (answer >= 0 && answer <= 3)
            GAMEQV::RunOnScreenFormat("ShowPlayerAnswer(%d, %d)", slot, answer);
    }
    // The feedback waits for the end of this animation: the mark is cleared before the screen is asked, since
    // a screen may answer BuzzInVideoEnded within the call.
    match->ClearBuzzInVideoEnded();
    match->m_buzzInVideoWait = 0.0f;
    GAMEQV::RunOnScreen("EndFrameAnimation()");
}

void GamePlayingSequentialQuestion::Enter(GAMEQV* match)
{
    EnterPlaying(match);
}

namespace
{
// With no active player this is true, which ends the question at once.
bool EveryoneRight(GAMEQV* match)
{
    for (int slot = GAMEQV::NextActivePlayer(0); slot < QV_PLAYERS; slot = GAMEQV::NextActivePlayer(slot + 1))
        if (!match->IsAnsweredRight(slot))
            return false;
    return true;
}

// The player starts the sequence again after a lock-out.
void ResetSequence(GAMEQV* match, int player)
{
    match->m_modeTimers[player] = SEQUENTIAL_RESET;
    GAMEQV::RunScriptObjectOnScreenFormat("OnResetAswer(%d)", player);
    // A code of 0 makes the next press count as the first digit again, and the emptied mask lets
    // the three images be chosen anew.
    match->SetAnswer(player, 0);
    match->m_pressedMask[player] = 0;
}

// The image slot (1 to 3) an answer button chooses and its mask bit; 0 for Left or no button.
int ChosenSlot(int answer, unsigned int& bit)
{
    // The bits only have to differ from each other, as they are used just to tell whether a slot
    // was already chosen.
    switch (answer)
    {
    case 0:
        bit = 0x1;
        return 1;
    case 1:
        bit = 0x100;
        return 2;
    case 3:
        bit = 0x10;
        return 3;
    default:
        bit = 0;
        return 0;
    }
}

// Builds the player's code one decimal digit for each press: slots 2, 3, 1 give 200, 230 and 231.
// The third digit is compared with the right answer, and a wrong code starts the sequence again.
void UpdateSequentialPlayer(GAMEQV* match, int player, float dt)
{
    match->m_modeTimers[player] += dt;
    if (match->m_modeTimers[player] < SEQUENTIAL_COOL_DOWN)
        return;
    if (!match->IsPausedByPlayer() && g_input && g_input->GetJoyButtonHit(player, BUTTON_B))
    {
        ResetSequence(match, player);
        return;
    }
    unsigned int bit = 0;
    const int slot = ChosenSlot(match->ReadAnswerForPlayer(player), bit);
    // An image already chosen is ignored, so the three digits of a code are different.
    if (slot == 0 || (match->m_pressedMask[player] & bit))
        return;
    match->m_pressedMask[player] |= bit;
    // Restarts the cool-down so that a button held down is not taken as several choices.
    match->m_modeTimers[player] = 0.0f;
    match->ShakePlayerControl(player);
    const int code = match->GetPlayerAnswer(player);
    if (code < 100)
    {
        match->SetAnswer(player, slot * 100);
        GAMEQV::RunScriptObjectOnScreenFormat("OnPlayerAswer(%d, 1, %d)", player, slot);
    }
    else if (code == 100 || code == 200 || code == 300)
    {
        match->SetAnswer(player, code + slot * 10);
        GAMEQV::RunScriptObjectOnScreenFormat("OnPlayerAswer(%d, 2, %d)", player, slot);
    }
    else
    {
        GAMEQV::RunScriptObjectOnScreenFormat("OnPlayerAswer(%d, 3, %d)", player, slot);
        const int whole = code + slot;
        match->SetAnswer(player, whole);
        if (whole == match->GetRightAnswer())
        {
            GAMEQV::RunScriptObjectOnScreenFormat("OnPlayerResponse(%d, %d)", player,
                                                  match->GetCurrentPoints());
            // Once marked right the player is left out of Update's loop, so the code and the
            // points stay as they are.
            match->SetPlayerAnswer(player, whole, match->GetCurrentPoints(), true);
        }
        else
            ResetSequence(match, player);
    }
}
} // namespace

void GamePlayingSequentialQuestion::Update(GAMEQV* match, float dt)
{
    if (!ContentShown(match, dt))
        return;
    match->m_questionClock += dt;
    if (match->m_questionClock > match->GetQuestionTime())
    {
        match->UpdateScoreBar(match->m_questionClock);
        match->GetStateMachine().ChangeState(GameSequentialFeedback::Instance());
        return;
    }
    // Tested before the players are read, so the last right sequence ends the question on the
    // following frame.
    if (EveryoneRight(match))
    {
        match->GetStateMachine().ChangeState(GameSequentialFeedback::Instance());
        return;
    }
    match->UpdateScoreBar(match->m_questionClock);
    for (int slot = GAMEQV::NextActivePlayer(0); slot < QV_PLAYERS; slot = GAMEQV::NextActivePlayer(slot + 1))
        if (!match->IsAnsweredRight(slot))
            UpdateSequentialPlayer(match, slot, dt);
}
