// The match's flow states.
#include "game/GameQVStates.h"

#include "foundation/Log.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"

// Decides what follows each step of a match. A round start leads to a puzzle, the puzzle to its
// questions, and when m_questionsLeft reaches zero the flow moves on to another puzzle, the recap
// or the final score. Normal matches are steered by m_round, m_puzzleInRound and m_finalRound,
// party matches by the number of questions asked. Several states only make a choice and change
// state on their first Update.
KORVAN_GAME_STATE_INSTANCE(GameGlobal)
KORVAN_GAME_STATE_INSTANCE(GameNoState)
KORVAN_GAME_STATE_INSTANCE(GameRoundFlowManager)
KORVAN_GAME_STATE_INSTANCE(GamePuzzleTypeSelector)
KORVAN_GAME_STATE_INSTANCE(GameQuestionFlowManager)
KORVAN_GAME_STATE_INSTANCE(GamePuzzleFlowManager)
KORVAN_GAME_STATE_INSTANCE(GameScoreRecap)
KORVAN_GAME_STATE_INSTANCE(GameFinalScoreScreen)
#undef KORVAN_GAME_STATE_INSTANCE

namespace
{
// The final round is a single text puzzle with this many questions.
constexpr int FINAL_ROUND_QUESTIONS = 6;
constexpr int TEXT_PUZZLE_QUESTIONS = 3;

void ShowTutorial(PUZZLETYPEMASTER* type)
{
    GAMEQV::DisplayGroup(type ? type->GetTutorialLayout().S() : "");
}

// A rotation position past the master list gives no type: the rotation's next position is taken instead (at
// most one pass over the longer rotation), with a message.
PUZZLETYPEMASTER* SkipEmptyPositions(PUZZLETYPEMASTER* type, int group)
{
    for (int attempt = 0; !type && g_PUZZLETYPEManager && attempt < RICH_MEDIA_LIST_LENGTH; ++attempt)
    {
        LOG::w("GamePuzzleTypeSelector> no puzzle type at this rotation position: the next one is taken");
        type = g_PUZZLETYPEManager->CicleInPuzzle(group);
    }
    return type;
}

PUZZLETYPEMASTER* NextPlayPuzzleType()
{
    if (!g_PUZZLETYPEManager)
        return nullptr;
    PUZZLETYPEMASTER* type = g_PUZZLETYPEManager->GetNextPlayPuzzleType();
    // The index is taken to have moved on already, so the position just used is one behind it. An
    // index outside the table returns the type as it came.
    const int taken = PUZZLETYPEMANAGER::m_playIndex - 1;
    if (taken < 0 || taken >= PLAY_GAME_FLOW_LENGTH)
        return type;
    return SkipEmptyPositions(type, PUZZLETYPEMANAGER::playGameFlow[taken]);
}

PUZZLETYPEMASTER* NextPartyPlayPuzzleType()
{
    if (!g_PUZZLETYPEManager)
        return nullptr;
    PUZZLETYPEMASTER* type = g_PUZZLETYPEManager->GetNextPartyPlayPuzzleType();
    // Adding the length before subtracting keeps the value from going negative: an index of 0
    // gives the last position.
    const int taken =
        (PUZZLETYPEMANAGER::m_partyPlayIndex + PARTY_PLAY_GAME_FLOW_LENGTH - 1) % PARTY_PLAY_GAME_FLOW_LENGTH;
    return SkipEmptyPositions(type, PUZZLETYPEMANAGER::partyPlayGameFlow[taken]);
}
} // namespace

void GameGlobal::Enter(GAMEQV*) {}
void GameGlobal::Update(GAMEQV*, float) {}

// Puts the match back to its start, so the first round start finds m_round at 0.
void GameNoState::Enter(GAMEQV* match)
{
    match->SetPuzzleType(nullptr);
    match->m_partyQuestionsAsked = 0;
    match->m_questionsLeft = 3;
    match->m_round = 0;
    match->SetQuestion(nullptr);
    match->m_finalRound = false;
    match->m_puzzleInRound = 0;
    match->ResetPlayerScore();
}

void GameNoState::Update(GAMEQV*, float) {}

void GameRoundFlowManager::Enter(GAMEQV* match)
{
    if (match->IsPartyMatch())
        return;
    for (int slot = GAMEQV::NextActivePlayer(0); slot < QV_PLAYERS; slot = GAMEQV::NextActivePlayer(slot + 1))
    {
        GAMEQV::ActivePlayer(slot)->m_roundScore = 0;
        GAMEQV::Gui()->SetRoundScore(slot, 0.0f);
    }
    GAMEQV::DisplayGroup("hud/roundintro/main");
}

void GameRoundFlowManager::Update(GAMEQV* match, float)
{
    if (!match->IsPartyMatch())
    {
        if (!match->IsStartRoundRequested())
            return;
        // The request is used up here, so the next round waits for its own.
        match->ClearStartRoundRequest();
        // Tested before the count goes up: the first three starts give rounds 1 to 3, and the
        // fourth finds 3, sets the final round and makes it 4.
        if (match->m_round == 3)
            match->m_finalRound = true;
        match->m_puzzleInRound = 0;
        match->m_round += 1;
    }
    match->GetStateMachine().ChangeState(GamePuzzleTypeSelector::Instance());
}

void GamePuzzleTypeSelector::Enter(GAMEQV* match)
{
    match->m_questionClock = 0.0f;
    if (match->IsPartyMatch())
    {
        match->SetPuzzleType(NextPartyPlayPuzzleType());
        match->m_questionsLeft = 1;
        ShowTutorial(match->GetPuzzleTypeMaster());
        return;
    }
    // The final round skips the tutorial and leaves from within Enter. The machine has already
    // made this state current, so the nested change works from the right state.
    if (match->m_finalRound)
    {
        match->SetPuzzleType(g_PUZZLETYPEManager ? g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_TEXT)
                                                 : nullptr);
        match->m_questionsLeft = FINAL_ROUND_QUESTIONS;
        match->m_puzzleInRound += 1;
        match->GetStateMachine().ChangeState(GameShowQuestion::Instance());
        return;
    }
    PUZZLETYPEMASTER* type = NextPlayPuzzleType();
    match->SetPuzzleType(type);
    // A missing type counts as one question, which GameShowQuestion then uses up and skips.
    match->m_questionsLeft =
        type && type->GetPuzzleGroup() == PUZZLE_GROUP_TEXT_PUZZLE ? TEXT_PUZZLE_QUESTIONS : 1;
    match->m_puzzleInRound += 1;
    ShowTutorial(type);
}

void GamePuzzleTypeSelector::Update(GAMEQV* match, float)
{
    if (match->IsReadyToChangeState())
        match->GetStateMachine().ChangeState(GameShowQuestion::Instance());
}

void GameQuestionFlowManager::Enter(GAMEQV*) {}

void GameQuestionFlowManager::Update(GAMEQV* match, float)
{
    // GameShowQuestion has already taken the current question off, so a puzzle of three arrives
    // here with 2, 1 and 0 left.
    if (match->m_questionsLeft > 0)
        match->GetStateMachine().ChangeState(GameShowQuestion::Instance());
    else
        match->GetStateMachine().ChangeState(GamePuzzleFlowManager::Instance());
}

void GamePuzzleFlowManager::Enter(GAMEQV*) {}

void GamePuzzleFlowManager::Update(GAMEQV* match, float)
{
    StateMachine<GAMEQV>& machine = match->GetStateMachine();
    if (match->IsPartyMatch())
    {
        // A party match shows the recap between puzzles until the chosen number of questions has
        // been asked.
        if (match->m_partyQuestionsAsked >= GAMEQV::Gui()->m_partyQuestionCount)
            machine.ChangeState(GameFinalScoreScreen::Instance());
        else
            machine.ChangeState(GameScoreRecap::Instance());
        return;
    }
    // A normal round has three puzzles and the final one has one. Past that, a round number of 4
    // means the final round is done; lower ones go to the recap.
    if ((match->m_finalRound && match->m_puzzleInRound < 1) ||
        (!match->m_finalRound && match->m_puzzleInRound < 3))
        machine.ChangeState(GamePuzzleTypeSelector::Instance());
    else if (match->m_round > 3)
        machine.ChangeState(GameFinalScoreScreen::Instance());
    else
        machine.ChangeState(GameScoreRecap::Instance());
}

void GameScoreRecap::Enter(GAMEQV* match)
{
    if (GUIQV* gui = GAMEQV::Gui())
        gui->SaveData();
    match->m_questionClock = 0.0f;
    match->ShowFinishRoundScreen();
}

void GameScoreRecap::Update(GAMEQV* match, float)
{
    if (match->IsReadyToChangeState())
        match->GetStateMachine().ChangeState(GameRoundFlowManager::Instance());
}

void GameFinalScoreScreen::Enter(GAMEQV* match)
{
    match->ResetWiimoteVibration();
    match->m_questionClock = 0.0f;
    match->ShowFinalScoreScreen();
    // The winner is set and the score added before SaveData, so that the save comes after both.
    const int winner = match->CalculateWinner();
    LOG::i("The winner player is %d", winner);
    if (GUIQV* gui = GAMEQV::Gui())
    {
        gui->SetWinnerPlayer(winner);
        gui->AddScoreToProfile();
        gui->SaveData();
    }
}

void GameFinalScoreScreen::Update(GAMEQV* match, float)
{
    if (match->IsReadyToChangeState())
        match->GetStateMachine().ChangeState(GameNoState::Instance());
}
