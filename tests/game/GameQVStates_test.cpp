// The match's flow: a whole four-round match and party matches driven frame by frame with the screens'
// commands through the interpreter (rounds, puzzles per round, questions per puzzle, the final round, the
// winner), every question played through its state and left unanswered; questions without a puzzle type or
// without a question of their type skipped.
#include "MatchFixture.h"

#include "scripting/InterpolationManager.h"

namespace
{
class GameQVStatesTest : public MatchTest
{
protected:
    // Frames played as the screens would, nobody answering: the round intro starts its round, the
    // tutorials and score screens end at once, the Sequentials screen lets its question start and the
    // buzz-in feedback's clip ends. Each question shown is logged as round:puzzle:type.
    void PlayAsScreens(State<GAMEQV>* until, int limit = 20000)
    {
        for (int i = 0; i < limit && Current() != until; ++i)
        {
            State<GAMEQV>* state = Current();
            const bool sequentials =
                m_match->GetPuzzleTypeMaster() &&
                m_match->GetPuzzleTypeMaster()->GetPuzzleType() == PUZZLE_TYPE_SEQUENTIALS;
            if (state == GameRoundFlowManager::Instance())
                Lua("game.StartRound()");
            else if (state == GamePuzzleTypeSelector::Instance() || state == GameScoreRecap::Instance() ||
                     (state == GameShowQuestion::Instance() && sequentials))
                Lua("game.ReadyToChangeState()");
            else if (state == GameFeedbackBuzzIn::Instance())
                Lua("game.BuzzInVideoEnded()");
            else
                Lua("game.BlockChangeState()");
            Frame();
            if (Current() == GameShowQuestion::Instance() && state != GameShowQuestion::Instance())
                m_log.push_back(std::to_string(m_match->m_round) + ":" +
                                std::to_string(m_match->m_puzzleInRound) + ":" +
                                std::to_string(m_match->GetPuzzleTypeMaster()->GetPuzzleType()));
        }
    }

    std::vector<std::string> m_log;
};

TEST_F(GameQVStatesTest, AWholeMatchRunsFourRoundsThenTheFinalScore)
{
    Frame();
    EXPECT_EQ(m_match->GetStatus(), 3);
    EXPECT_EQ(Current(), GameRoundFlowManager::Instance());
    EXPECT_EQ(m_match->GetStateMachine().GetGlobalState(), GameGlobal::Instance());
    EXPECT_EQ(m_match->GetStateMachine().GetPreviousState(), nullptr);
    for (int round = 1; round <= 4; ++round)
    {
        // The intro waits for its StartRound; the coming final round is told while round 3's intro shows.
        Frame();
        ASSERT_EQ(Current(), GameRoundFlowManager::Instance()) << round;
        EXPECT_EQ(EvalLua("game.IsMoonvaleingRound()").GetBool(round != 4), round == 4) << round;
        Lua("game.StartRound()");
        Frame();
        EXPECT_EQ(EvalLua("game.GetRound()").GetInt(0), round);
        if (round == 4)
        {
            // No tutorial: straight into the question.
            EXPECT_EQ(Current(), GameShowQuestion::Instance());
            EXPECT_TRUE(EvalLua("game.IsMoonvaleingRound()").GetBool(false));
            m_log.push_back("4:1:0");
        }
        else
        {
            ASSERT_EQ(Current(), GamePuzzleTypeSelector::Instance());
            Frame();
            EXPECT_EQ(Current(), GamePuzzleTypeSelector::Instance()) << "the tutorial screen is up";
        }
        PlayAsScreens(round < 4 ? static_cast<State<GAMEQV>*>(GameScoreRecap::Instance())
                                : GameFinalScoreScreen::Instance());
        ASSERT_EQ(Current(), round < 4 ? static_cast<State<GAMEQV>*>(GameScoreRecap::Instance())
                                       : GameFinalScoreScreen::Instance())
            << round;
        if (round < 4)
        {
            EXPECT_EQ(m_match->m_puzzleInRound, 3);
            Lua("game.ReadyToChangeState()");
            Frame();
            Lua("game.BlockChangeState()");
            ASSERT_EQ(Current(), GameRoundFlowManager::Instance());
        }
    }
    // Rounds 1 to 3: media, text (3 questions), film; media, text, media; film, text, media. Round 4: six
    // text.
    const std::vector<std::string> expected = {"1:1:5", "1:2:0", "1:2:0", "1:2:0", "1:3:6", "2:1:8", "2:2:0",
                                               "2:2:0", "2:2:0", "2:3:9", "3:1:3", "3:2:0", "3:2:0", "3:2:0",
                                               "3:3:1", "4:1:0", "4:1:0", "4:1:0", "4:1:0", "4:1:0", "4:1:0"};
    EXPECT_EQ(m_log, expected);
    // Nobody answered: nobody scored.
    EXPECT_EQ(m_gui->GetPlayer(0)->m_matchScore, 0);

    Lua("game.ReadyToChangeState()");
    Frame();
    EXPECT_EQ(Current(), GameNoState::Instance());
    EXPECT_EQ(EvalLua("game.GetRound()").GetInt(-1), 0);
    EXPECT_EQ(m_match->m_questionsLeft, 3);
    EXPECT_FALSE(m_match->m_finalRound);
}

TEST_F(GameQVStatesTest, TheWinnerIsTheFirstWithTheGreatestScore)
{
    m_gui->GetPlayer(3)->m_joined = m_gui->GetPlayer(3)->m_ready = true;
    const struct
    {
        int m_scores[4];
        int m_winner, m_best;
    } cases[] = {{{100, 999, 300, 200}, 3, 300}, {{500, 0, 500, 500}, 1, 500}, {{0, 0, 0, 700}, 4, 700}};
    for (const auto& c : cases)
    {
        for (int slot = 0; slot < 4; ++slot)
            m_gui->GetPlayer(slot)->m_matchScore = c.m_scores[slot];
        EXPECT_EQ(m_match->CalculateWinner(), c.m_winner);
        EXPECT_EQ(EvalLua("game.GetMaxScore()").GetInt(-1), c.m_best);
    }
    // The final score screen names it.
    m_match->GetStateMachine().ChangeState(GameFinalScoreScreen::Instance());
    EXPECT_EQ(m_gui->GetWinnerPlayer(), 4);
    EXPECT_TRUE(LoggedPart("The winner player is 4"));
}

TEST_F(GameQVStatesTest, APartyMatchAsksSingleQuestionsUntilItsCount)
{
    Frame(); // set up
    for (int count : {0, 1, 3})
    {
        m_gui->m_partyPlay = true;
        m_gui->m_partyQuestionCount = count;
        m_log.clear();
        PUZZLETYPEMANAGER::m_partyPlayIndex = 0;
        m_match->GetStateMachine().ChangeState(GameNoState::Instance());
        m_match->GetStateMachine().ChangeState(GameRoundFlowManager::Instance());
        Frame(); // the round flow passes straight on
        ASSERT_EQ(Current(), GamePuzzleTypeSelector::Instance()) << count;
        EXPECT_EQ(m_match->m_questionsLeft, 1);
        PlayAsScreens(GameFinalScoreScreen::Instance());
        ASSERT_EQ(Current(), GameFinalScoreScreen::Instance()) << count;
        // At least one question, then the count: groups media, text, film of the party table.
        const std::vector<std::string> all = {"0:0:5", "0:0:0", "0:0:6"};
        EXPECT_EQ(m_log, std::vector<std::string>(all.begin(), all.begin() + (count < 1 ? 1 : count)))
            << count;
        EXPECT_FALSE(m_match->m_finalRound);
        EXPECT_EQ(EvalLua("game.GetPuzzle()").GetInt(-1), count < 1 ? 1 : count);
        PUZZLETYPEMANAGER::m_richMediaIndex = PUZZLETYPEMANAGER::m_mediaIndex = 0;
    }
}
} // namespace

namespace
{
// The scores after a question, player by player: a right answer adds its points, a wrong final-round answer
// takes them off (never below 0), and after the last player the question joins its type's asked list.
TEST_F(GameQVStatesTest, TheScoresOfAQuestionPlayerByPlayer)
{
    auto* question = static_cast<TRIVIAMASTER*>(g_TRIVIAManager->AddMaster("q"));
    m_match->SetPuzzleType(g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_TEXT));
    m_match->SetQuestion(question);
    LITEPLAYER* first = m_gui->GetPlayer(0);
    LITEPLAYER* third = m_gui->GetPlayer(2);
    const struct
    {
        bool m_final;
        int m_round0, m_match0, m_round2, m_match2;
        int m_points0, m_points2;
        bool m_right0, m_right2;
        int m_wantRound0, m_wantMatch0, m_wantRound2, m_wantMatch2;
    } cases[] = {
        // Right adds to both scores; wrong outside the final round changes nothing.
        {false, 100, 900, 50, 50, 700, 300, true, false, 800, 1600, 50, 50},
        // Final round: the wrong answer's points come off the round score, and as much off the match score.
        {true, 4000, 9000, 5000, 6000, 5000, 3000, true, false, 9000, 14000, 2000, 3000},
        // Only the round score is taken off the match score.
        {true, 1000, 8000, 0, 0, 4000, 5000, false, false, 0, 7000, 0, 0},
        // A match score below the round score would go negative: it stops at 0.
        {true, 3000, 1000, 0, 0, 2500, 0, false, true, 500, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        m_match->m_finalRound = c.m_final;
        *first = {true, true, c.m_round0, c.m_match0};
        *third = {true, true, c.m_round2, c.m_match2};
        m_match->CleanCurrentQuestionInfo();
        m_match->SetPlayerAnswer(0, 1, c.m_points0, c.m_right0);
        m_match->SetPlayerAnswer(2, 2, c.m_points2, c.m_right2);
        m_match->m_stateScratch = 0;
        m_match->m_subStep = 4;
        m_gui->m_askedQuestions.ClearAll();
        m_match->DisplayScores();
        EXPECT_EQ(m_match->m_stateScratch, 2) << "the slot that does not play is skipped";
        EXPECT_EQ(m_match->m_subStep, 4);
        EXPECT_FALSE(m_gui->m_askedQuestions.Contains(PUZZLE_TYPE_TEXT, question->GetIndexId()));
        m_match->DisplayScores();
        EXPECT_EQ(m_match->m_subStep, 5);
        EXPECT_TRUE(m_gui->m_askedQuestions.Contains(PUZZLE_TYPE_TEXT, question->GetIndexId()));
        EXPECT_EQ(first->m_roundScore, c.m_wantRound0);
        EXPECT_EQ(first->m_matchScore, c.m_wantMatch0);
        EXPECT_EQ(third->m_roundScore, c.m_wantRound2);
        EXPECT_EQ(third->m_matchScore, c.m_wantMatch2);
        // The HUD's round score runs to the new score over 2 s.
        m_manager->m_interpolationManager->Step(2.0f);
        EXPECT_FLOAT_EQ(m_gui->GetShownRoundScore(0), static_cast<float>(c.m_wantRound0));
    }
    EXPECT_TRUE(LoggedPart("Inconceivable!"));
}

// A question without a puzzle type (a final round whose content lacks the text type) is skipped with a
// message: no question, the points as they were, and the puzzle goes on.
TEST_F(GameQVStatesTest, AQuestionWithoutAPuzzleTypeIsSkipped)
{
    Frame(); // set up
    m_match->GetStateMachine().ChangeState(GameNoState::Instance());
    ASSERT_EQ(m_match->GetPuzzleTypeMaster(), nullptr);
    m_match->SetScore(777);
    m_match->m_questionsLeft = 1;
    m_match->GetStateMachine().ChangeState(GameShowQuestion::Instance());
    EXPECT_TRUE(LoggedPart("GameShowQuestion> no puzzle type: the question is skipped"));
    EXPECT_EQ(m_match->GetQuestionMaster(), nullptr);
    EXPECT_EQ(m_match->m_questionsLeft, 0);
    Frame();
    EXPECT_EQ(Current(), GameQuestionFlowManager::Instance());
    Frame();
    EXPECT_EQ(Current(), GamePuzzleFlowManager::Instance());
    Frame();
    EXPECT_EQ(Current(), GamePuzzleTypeSelector::Instance()) << "the round's next puzzle";
    EXPECT_EQ(m_match->GetCurrentPoints(), 777);
}

// Content without a single text question: every text question of the match is skipped with a message (none
// is played, none joins the asked list), and the match goes on through its other puzzles to its final score.
TEST_F(GameQVStatesTest, AMatchWithoutQuestionsOfATypeSkipsThemAndGoesOn)
{
    for (const char* name : {"q0_1", "q0_2"})
        ASSERT_TRUE(g_TRIVIAManager->RemoveMaster(g_TRIVIAManager->FindMaster(name)->GetSafeId()));
    Frame();
    PlayAsScreens(GameFinalScoreScreen::Instance());
    ASSERT_EQ(Current(), GameFinalScoreScreen::Instance());
    EXPECT_TRUE(LoggedPart("GetRandomQuestion> no question of type 0 in the content"));
    // The questions asked, three text questions in each of rounds 1 to 3 and six in round 4 among them.
    const std::vector<std::string> expected = {"1:1:5", "1:2:0", "1:2:0", "1:2:0", "1:3:6", "2:1:8", "2:2:0",
                                               "2:2:0", "2:2:0", "2:3:9", "3:1:3", "3:2:0", "3:2:0", "3:2:0",
                                               "3:3:1", "4:1:0", "4:1:0", "4:1:0", "4:1:0", "4:1:0", "4:1:0"};
    EXPECT_EQ(m_log, expected);
    EXPECT_EQ(m_gui->m_askedQuestions.Count(PUZZLE_TYPE_TEXT), 0);
    for (int type : {PUZZLE_TYPE_SEQUENTIALS, PUZZLE_TYPE_WHO_SAID_THIS, PUZZLE_TYPE_MAVRIS_VISION,
                     PUZZLE_TYPE_FINISH_THE_LINE, PUZZLE_TYPE_WHO_AM_I, PUZZLE_TYPE_SILHOUETTE})
        EXPECT_EQ(m_gui->m_askedQuestions.Count(type), 1) << type;
}

// A media rotation position past the master list gives no puzzle type: the selector takes the rotation's next
// position instead, with a message.
TEST_F(GameQVStatesTest, ARotationPositionPastTheMasterListIsSkipped)
{
    for (int type : {PUZZLE_TYPE_FINISH_THE_LINE, PUZZLE_TYPE_MAVRIS_VISION})
        ASSERT_TRUE(g_PUZZLETYPEManager->RemoveMaster(g_PUZZLETYPEManager->GetPuzzleType(type)->GetSafeId()));
    // The second media puzzle of the flow: positions 8 and 9 are gone, position 1 (Silhouette) follows.
    PUZZLETYPEMANAGER::m_richMediaIndex = 1;
    Frame();
    Lua("game.StartRound()");
    Frame();
    ASSERT_EQ(Current(), GamePuzzleTypeSelector::Instance());
    ASSERT_NE(m_match->GetPuzzleTypeMaster(), nullptr);
    EXPECT_EQ(m_match->GetPuzzleTypeMaster()->GetPuzzleType(), PUZZLE_TYPE_SILHOUETTE);
    EXPECT_EQ(PUZZLETYPEMANAGER::m_richMediaIndex, 4);
    EXPECT_TRUE(LoggedPart("no puzzle type at this rotation position"));
}
} // namespace
