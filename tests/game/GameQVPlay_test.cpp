// The question states and the feedbacks, played with the remotes: multiple choice by the pad (the points of
// the frame of the press, two buttons at once, the final round's 5,000 points), buzz in by shaking (the
// answer read only 0.9 s after the buzz, points frozen while the player answers, the lock-out after a
// time-out, A held on the clip puzzles), sequential by three presses (cool-downs, a slot chosen twice, a
// wrong sequence starting again), and the feedback steps with their timings, the pause that freezes them and
// the buzz-in clip's wait.
#include "MatchFixture.h"

#include <set>

namespace
{
class GameQVPlayTest : public MatchTest
{
protected:
    // Frames until the question clock has reached t (the points at t are those of the next frame's press
    // minus one frame).
    void FramesUntilClock(float t)
    {
        for (int i = 0; i < 400 && m_match->m_questionClock < t; ++i)
            Frame();
    }
    void Shake(int pad)
    {
        HostPadSetAcceleration(pad, HOSTPAD_SHAKE_ACC, HOSTPAD_SHAKE_ACC, HOSTPAD_SHAKE_ACC);
    }
    void Rest(int pad)
    {
        HostPadSetAcceleration(pad, HOSTPAD_REST_ACC_X, HOSTPAD_REST_ACC_Y, HOSTPAD_REST_ACC_Z);
    }
    // The sub-steps the current feedback goes through, one entry per frame, until it leaves.
    std::vector<int> FeedbackSteps(State<GAMEQV>* feedback)
    {
        std::vector<int> steps;
        for (int i = 0; i < 400 && Current() == feedback; ++i)
        {
            steps.push_back(m_match->m_subStep);
            Frame();
        }
        return steps;
    }
    // Runs of equal entries: (value, frames).
    static std::vector<std::pair<int, int>> Runs(const std::vector<int>& values)
    {
        std::vector<std::pair<int, int>> runs;
        for (int v : values)
            if (!runs.empty() && runs.back().first == v)
                ++runs.back().second;
            else
                runs.push_back({v, 1});
        return runs;
    }
    // The points of a question of this fixture at t: full until 0.5 s, then falling to 0 at the question
    // time.
    static int PointsAt(int score, float t, float questionTime = 2.0f)
    {
        return t < 0.5f ? score : static_cast<int>(score * (questionTime - t) / (questionTime - 0.5f));
    }
};

TEST_F(GameQVPlayTest, MultipleChoiceKeepsThePointsOfThePressAndFeedsBackPlayerByPlayer)
{
    StartQuestionOf(PUZZLE_TYPE_TEXT);
    ASSERT_NE(m_match->GetQuestionMaster(), nullptr);
    Lua("game.PrintAnswers()"); // as the question screen does
    const int right = m_match->GetRightAnswer();
    ASSERT_TRUE(right >= 0 && right < 4);
    // Two wrong buttons at once: the first in the order Up, Right, Left, Down counts.
    int wrong[2], n = 0;
    for (int a = 0; a < 4 && n < 2; ++a)
        if (a != right)
            wrong[n++] = a;
    Frame();
    ASSERT_EQ(Current(), GamePlayingMultipleChoiceQuestion::Instance());
    FramesUntilClock(0.9375f);
    EXPECT_NEAR(EvalLua("game.GetTimeLeft()").GetFloat(0.0f), 2.0f - 0.9375f, 1e-6f);
    HostPadPress(0, PAD_ANSWER[right]);
    HostPadPress(2, PAD_ANSWER[wrong[0]] | PAD_ANSWER[wrong[1]]);
    Frame(); // pressed at 1.0 s, worth the points shown since the frame before: 1000 x (2 - 0.9375) / 1.5
    ASSERT_EQ(Current(), GameFeedback::Instance()) << "everyone answered";
    EXPECT_EQ(m_match->GetPointsWon(0), 708);
    EXPECT_EQ(m_match->GetPointsWon(2), 708) << "a wrong answer keeps its points too";
    EXPECT_TRUE(m_match->IsAnsweredRight(0));
    EXPECT_FALSE(m_match->IsAnsweredRight(2));
    EXPECT_EQ(m_match->GetPlayerAnswer(2), wrong[0]);
    EXPECT_TRUE(m_match->IsVibrating(0) && m_match->IsVibrating(2));
    EXPECT_FLOAT_EQ(EvalLua("game.GetTimeLeft()").GetFloat(-1.0f), 0.0f) << "no longer answering";
    HostPadRelease(0, 0xffff);
    HostPadRelease(2, 0xffff);

    // Steps of 1/16 s: the right answer after 1.0 s (17 frames), then per player the tick or cross and the
    // scores 0.4 s apart (7 frames each), the answers close on the next frame, 3.5 s later (57) it ends.
    const std::vector<std::pair<int, int>> expected = {{2, 17}, {3, 7}, {4, 7}, {3, 7},
                                                       {4, 7},  {5, 1}, {6, 57}};
    EXPECT_EQ(Runs(FeedbackSteps(GameFeedback::Instance())), expected);
    EXPECT_EQ(Current(), GameQuestionFlowManager::Instance());
    EXPECT_EQ(m_gui->GetPlayer(0)->m_roundScore, 708);
    EXPECT_EQ(m_gui->GetPlayer(0)->m_matchScore, 708);
    EXPECT_EQ(m_gui->GetPlayer(2)->m_matchScore, 0);
    EXPECT_TRUE(
        m_gui->m_askedQuestions.Contains(PUZZLE_TYPE_TEXT, m_match->GetQuestionMaster()->GetIndexId()));
}

// The final round's questions are worth 5,000 points, whatever the text type's own score: they fall over the
// clock from 5,000, and a wrong answer takes its points off the round score and as much off the match score.
TEST_F(GameQVPlayTest, AFinalRoundQuestionIsWorth5000PointsAndAWrongAnswerCostsThem)
{
    Frame(); // set up: the round intro
    m_match->m_round = 3;
    Lua("game.StartRound()");
    Frame(); // the final round: its text puzzle goes straight to the question
    ASSERT_EQ(Current(), GameShowQuestion::Instance());
    ASSERT_TRUE(m_match->m_finalRound);
    ASSERT_NE(m_match->GetQuestionMaster(), nullptr);
    EXPECT_EQ(m_match->GetPuzzleTypeMaster()->GetScore(), 1000);
    EXPECT_EQ(m_match->GetCurrentPoints(), 5000);
    EXPECT_EQ(m_match->m_questionsLeft, 5);
    Lua("game.PrintAnswers()");
    const int right = m_match->GetRightAnswer();
    // Player 2 won points earlier in the round.
    m_gui->GetPlayer(2)->m_roundScore = 4000;
    m_gui->GetPlayer(2)->m_matchScore = 6000;
    Frame();
    ASSERT_EQ(Current(), GamePlayingMultipleChoiceQuestion::Instance());
    FramesUntilClock(0.25f);
    EXPECT_EQ(m_match->GetCurrentPoints(), 5000) << "full until the points delay";
    FramesUntilClock(0.9375f);
    HostPadPress(0, PAD_ANSWER[right]);
    HostPadPress(2, PAD_ANSWER[(right + 1) % 4]);
    Frame(); // 5,000 x (2 - 0.9375) / 1.5, truncated
    ASSERT_EQ(Current(), GameFeedback::Instance());
    EXPECT_EQ(m_match->GetPointsWon(0), 3541);
    EXPECT_EQ(m_match->GetPointsWon(2), 3541);
    HostPadRelease(0, 0xffff);
    HostPadRelease(2, 0xffff);
    ASSERT_TRUE(FramesTo(GameQuestionFlowManager::Instance()));
    EXPECT_EQ(m_gui->GetPlayer(0)->m_roundScore, 3541);
    EXPECT_EQ(m_gui->GetPlayer(0)->m_matchScore, 3541);
    EXPECT_EQ(m_gui->GetPlayer(2)->m_roundScore, 4000 - 3541);
    EXPECT_EQ(m_gui->GetPlayer(2)->m_matchScore, 6000 - 3541);
}

TEST_F(GameQVPlayTest, AQuestionNobodyAnswersEndsAtItsTimeWithNoPoints)
{
    StartQuestionOf(PUZZLE_TYPE_WHO_SAID_THIS);
    Lua("game.SetTotalStateTimer(1.0)"); // the screen's intro: the question waits for it
    for (int i = 0; i < 16; ++i)
        Frame();
    EXPECT_EQ(Current(), GameShowQuestion::Instance());
    Frame();
    ASSERT_EQ(Current(), GamePlayingMultipleChoiceQuestion::Instance()) << m_match->m_questionClock;
    // The content delay (3 frames before the clock runs), then 2 s of question clock: past 2.0 on the 36th.
    for (int i = 0; i < 35; ++i)
        Frame();
    EXPECT_EQ(Current(), GamePlayingMultipleChoiceQuestion::Instance());
    Frame();
    EXPECT_EQ(Current(), GameFeedback::Instance());
    EXPECT_EQ(m_match->GetCurrentPoints(), 0);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), QV_NO_ANSWER);
}

TEST_F(GameQVPlayTest, ABuzzInIsAnsweredOnlyAfterItsFirst0_9SecondsWithThePointsOfTheBuzz)
{
    StartQuestionOf(PUZZLE_TYPE_WHO_AM_I);
    Lua("game.PrintAnswers()");
    const int right = m_match->GetRightAnswer();
    Frame();
    ASSERT_EQ(Current(), GamePlayingBuzzQuestion::Instance());
    FramesUntilClock(0.75f);
    Shake(2);
    Frame();
    Rest(2);
    ASSERT_EQ(m_match->GetPlayerAnswer(2), QV_BUZZED_IN);
    EXPECT_EQ(m_match->m_subStep, 2);
    const int pointsAtBuzz = m_match->GetCurrentPoints();
    EXPECT_EQ(pointsAtBuzz, PointsAt(1003, m_match->m_questionClock));
    // The buzz shakes the remote for 0.6 s, counted down from its first frame.
    EXPECT_TRUE(m_match->IsVibrating(2));
    EXPECT_NEAR(m_match->GetVibrationTime(2), 0.6f - FRAME, 1e-6f);
    // Shaking player 0 now does nothing: one player answers at a time.
    Shake(0);
    // 0.5 s after the buzz (the 0.4 s pause, then the answer time runs): too early, ignored.
    for (int i = 0; i < 7; ++i)
        Frame();
    Press(2, PAD_ANSWER[right]);
    EXPECT_EQ(Current(), GamePlayingBuzzQuestion::Instance());
    EXPECT_EQ(m_match->GetPlayerAnswer(2), QV_BUZZED_IN);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), QV_NO_ANSWER);
    Rest(0);
    for (int i = 0; i < 13; ++i)
        Frame();
    EXPECT_LT(m_match->m_modeTimers[0], 4.1f);
    Press(2, PAD_ANSWER[right]);
    EXPECT_EQ(Current(), GameFeedbackBuzzIn::Instance());
    EXPECT_TRUE(m_match->IsAnsweredRight(2));
    EXPECT_EQ(m_match->GetPointsWon(2), pointsAtBuzz) << "the clock stops while a player answers";
}

TEST_F(GameQVPlayTest, ABuzzedPlayerWhoTimesOutCannotBuzzAgainAndTheQuestionEndsWhenAllHaveTried)
{
    StartQuestionOf(PUZZLE_TYPE_WHO_AM_I);
    Lua("game.PrintAnswers()");
    const int right = m_match->GetRightAnswer();
    Frame();
    FramesUntilClock(0.5f);
    Shake(0);
    Frame();
    Rest(0);
    ASSERT_EQ(m_match->GetPlayerAnswer(0), QV_BUZZED_IN);
    // 0.4 s pause, then 5 s to answer: nothing pressed.
    for (int i = 0; i < 7 + 80; ++i)
        Frame();
    EXPECT_LE(m_match->m_modeTimers[0], 0.0f);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), QV_BUZZED_IN) << "the buzzed mark stays";
    for (int i = 0; i < 8; ++i)
        Frame(); // the 0.4 s pause after the time-out
    Shake(0);
    Frame();
    Frame();
    Rest(0);
    EXPECT_EQ(m_match->m_modeTimers[0], 0.0f) << "player 0 cannot buzz again";
    Shake(2);
    Frame();
    Rest(2);
    ASSERT_EQ(m_match->GetPlayerAnswer(2), QV_BUZZED_IN);
    for (int i = 0; i < 7 + 15; ++i)
        Frame();
    Press(2, PAD_ANSWER[(right + 1) % 4]);
    EXPECT_FALSE(m_match->IsAnsweredRight(2));
    EXPECT_EQ(m_match->m_everyoneAnswered, 1);
    // 1.6 s after the wrong answer the question ends; the panel stays in.
    for (int i = 0; i < 30 && Current() == GamePlayingBuzzQuestion::Instance(); ++i)
        Frame();
    EXPECT_EQ(Current(), GameFeedbackBuzzIn::Instance());
    EXPECT_EQ(m_match->GetPointsWon(0) + m_match->GetPointsWon(2), 0);
}

TEST_F(GameQVPlayTest, OnTheClipPuzzlesAShakeBuzzesOnlyWithAHeld)
{
    StartQuestionOf(PUZZLE_TYPE_MAVRIS_VISION);
    Frame();
    FramesUntilClock(0.5f);
    Shake(0);
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(m_match->GetPlayerAnswer(0), QV_NO_ANSWER);
    HostPadPress(0, PAD_A);
    Frame();
    EXPECT_EQ(m_match->GetPlayerAnswer(0), QV_BUZZED_IN);
}

TEST_F(GameQVPlayTest, ASequenceIsThreePressesWithCoolDownsAndAWrongOneStartsAgain)
{
    // 10 s to play the sequences.
    g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_SEQUENTIALS)->SetQuestionTime(10.0f);
    StartQuestionOf(PUZZLE_TYPE_SEQUENTIALS);
    // The right code names the image slots (1 to 3) of the items in their order: a permutation.
    const int code = m_match->GetRightAnswer();
    const int slots[3] = {code / 100, code / 10 % 10, code % 10};
    EXPECT_EQ(std::set<int>(slots, slots + 3), (std::set<int>{1, 2, 3})) << code;
    Frame();
    EXPECT_EQ(Current(), GameShowQuestion::Instance()) << "the screen lets the question start";
    Lua("game.ReadyToChangeState()");
    Frame();
    ASSERT_EQ(Current(), GamePlayingSequentialQuestion::Instance());
    Lua("game.BlockChangeState()");
    const uint32_t button[4] = {0, PAD_UP, PAD_RIGHT, PAD_DOWN}; // image slots 1 to 3
    for (int i = 0; i < 10; ++i)
        Frame(); // content delay and the first cool-down
    // Player 2 goes wrong: the reversed sequence (its first two presses differ from the right ones).
    Press(0, button[slots[0]]);
    Press(2, button[slots[2]]);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), slots[0] * 100);
    // The same slot again within and after the cool-down does nothing.
    for (int i = 0; i < 5; ++i)
        Frame();
    Press(0, button[slots[0]]);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), slots[0] * 100);
    Press(0, button[slots[1]]);
    Press(2, button[slots[1]]);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), slots[0] * 100 + slots[1] * 10);
    for (int i = 0; i < 5; ++i)
        Frame();
    Press(2, button[slots[0]]);
    EXPECT_EQ(m_match->GetPlayerAnswer(2), 0) << "a wrong sequence starts again";
    EXPECT_EQ(m_match->m_pressedMask[2], 0u);
    // Locked out for 0.5 s: a press 0.25 s later is not taken.
    for (int i = 0; i < 2; ++i)
        Frame();
    Press(2, button[slots[0]]);
    EXPECT_EQ(m_match->GetPlayerAnswer(2), 0);
    for (int i = 0; i < 5; ++i)
        Frame();
    const float t = m_match->m_questionClock + FRAME;
    Press(0, button[slots[2]]);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), code);
    EXPECT_TRUE(m_match->IsAnsweredRight(0));
    EXPECT_EQ(m_match->GetPointsWon(0), PointsAt(1005, t, 10.0f));
    ASSERT_TRUE(FramesTo(GameSequentialFeedback::Instance()));
    // 1.0 s to the right sequence, then per player 0.4 s to the tick or cross and 1.0 s to the scores.
    const std::vector<std::pair<int, int>> expected = {{2, 17}, {3, 7}, {4, 17}, {3, 7},
                                                       {4, 17}, {5, 1}, {6, 57}};
    EXPECT_EQ(Runs(FeedbackSteps(GameSequentialFeedback::Instance())), expected);
    EXPECT_EQ(m_gui->GetPlayer(0)->m_matchScore, PointsAt(1005, t, 10.0f));
    EXPECT_EQ(m_gui->GetPlayer(2)->m_matchScore, 0);
}

TEST_F(GameQVPlayTest, TheBuzzInFeedbackWaitsForItsClipAndWhoAmIClosesLater)
{
    for (int type : {PUZZLE_TYPE_WHO_AM_I, PUZZLE_TYPE_UPON_REFLECTION, PUZZLE_TYPE_SILHOUETTE})
    {
        StartQuestionOf(type);
        m_match->GetStateMachine().ChangeState(GamePlayingBuzzQuestion::Instance());
        Lua("game.BuzzInVideoEnded()"); // sent before this feedback: it does not count for it
        m_match->GetStateMachine().ChangeState(GameFeedbackBuzzIn::Instance());
        // 1 s to the right answer, 0.4 s per player's score, Who Am I's answers close 3 s later.
        std::vector<std::pair<int, int>> expected = {{3, 17}, {4, 14}, {5, 1}, {6, 57}};
        if (type == PUZZLE_TYPE_WHO_AM_I)
        {
            expected[2] = {5, 49};
            // A pause freezes the sequence; the wait for the clip, too.
            Press(0, PAD_PLUS);
            for (int i = 0; i < 200; ++i)
                Frame();
            EXPECT_EQ(Current(), GameFeedbackBuzzIn::Instance());
            Lua("game.ExitPause()");
            Lua("game.BuzzInVideoEnded()");
            EXPECT_EQ(Runs(FeedbackSteps(GameFeedbackBuzzIn::Instance())), expected);
            EXPECT_FALSE(LoggedPart("no BuzzInVideoEnded"));
        }
        else
        {
            // No BuzzInVideoEnded from the screen: after 10 s the feedback goes on, with a message. Only the
            // step timer waits: Silhouette's answer clip starts (step 1) and is waited for (step 0) at once.
            std::vector<int> steps = FeedbackSteps(GameFeedbackBuzzIn::Instance());
            expected[0].second += 160;
            if (type == PUZZLE_TYPE_SILHOUETTE)
            {
                // The 10 s count from the feedback's start, two frames of which went to steps 1 and 0.
                expected[0].second -= 2;
                expected.insert(expected.begin(), {{1, 1}, {0, 1}});
            }
            EXPECT_EQ(Runs(steps), expected);
            EXPECT_TRUE(LoggedPart("no BuzzInVideoEnded from the screen after 10 s"));
        }
        EXPECT_EQ(Current(), GameQuestionFlowManager::Instance());
    }
}

// On Mavris Vision the clip runs at the idle speed, speeds up at once by a share of the rest for each player
// who shakes (the share: one over the joined players, three here) and slows down by a quarter of the gap a
// frame.
TEST_F(GameQVPlayTest, TheClipSpeedFollowsThePlayersWhoShake)
{
    Lua("g_idleSpeed = 0.5");
    delete m_match;
    m_match = new GAMEQV();
    g_game = m_match;
    StartQuestionOf(PUZZLE_TYPE_MAVRIS_VISION);
    EXPECT_FLOAT_EQ(m_match->GetClipSpeed(), 0.5f);
    Frame();
    FramesUntilClock(0.25f);
    HostPadSetAcceleration(0, 3.1f, 0.0f, 0.0f); // level 2: no buzz, but the clip speeds up
    Frame();
    const float fast = 0.5f + 0.5f / 3.0f;
    EXPECT_FLOAT_EQ(m_match->GetClipSpeed(), fast);
    EXPECT_EQ(m_match->GetPlayerAnswer(0), QV_NO_ANSWER);
    Rest(0);
    Frame();
    EXPECT_FLOAT_EQ(m_match->GetClipSpeed(), fast - (fast - 0.5f) * 0.25f);
}
} // namespace
