// The match object: its attributes and script commands called through the interpreters, the context names
// of the current puzzle type and question, the points of a question over its clock, the shake levels of a
// remote and the random deal of the answers.
#include "GameFixture.h"

#include "scripting/KernelCommands.h"

#include <climits>
#include <cstdlib>

#include "app/App.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "sc/SC.h"
#include "text/UniStringsManager.h"

namespace
{
// Each test gets a GUI and a match of its own, reached both through the members and through the
// globals g_gui and g_game. The GUI is made first and deleted last, so it exists for the match's
// whole life.
class GameQVTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here. Returning early leaves both members null, and the deletes in TearDown then do
        // nothing.
        if (HasFatalFailure())
            return;
        m_gui = new GUIQV();
        g_gui = m_gui;
        m_match = new GAMEQV();
        g_game = m_match;
    }
    void TearDown() override
    {
        // The global is cleared before its object is deleted, so it never points at a freed match;
        // the GUI below follows the same order.
        g_game = nullptr;
        delete m_match;
        g_gui = nullptr;
        delete m_gui;
        GameTest::TearDown();
    }

    GAMEQV* m_match = nullptr;
    GUIQV* m_gui = nullptr;
};

TEST_F(GameQVTest, TheMatchsCommandsAnswerTheScreensScripts)
{
    EXPECT_TRUE(LoggedPart("Creating game"));
    EXPECT_EQ(m_match->GetCmdType(), CMDTYPE_GAMEQVId);
    EXPECT_EQ(EvalLua("game.ScoreStep").GetInt(0), 100);
    EXPECT_FLOAT_EQ(EvalNative("game.ScoreUpdateDelta").GetFloat(0.0f), 0.2f);
    // The value handed to GetBool is the opposite of the expected one, so a fallback could not
    // pass for the real answer. The other checks choose their defaults in the same way.
    EXPECT_FALSE(EvalNative("game.UpdateScore").GetBool(true));
    ASSERT_TRUE(m_manager->Run("game.UpdateScore = true", SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    EXPECT_TRUE(m_match->GetUpdateScore());

    EXPECT_FALSE(m_match->IsStartRoundRequested());
    EXPECT_TRUE(EvalLua("game.StartRound()").GetBool(false));
    EXPECT_TRUE(m_match->IsStartRoundRequested());

    // The flag is raised from Lua and lowered through the native language, which shows that both
    // interpreters act on the same match.
    EXPECT_TRUE(EvalLua("game.ReadyToChangeState()").GetBool(false));
    EXPECT_TRUE(m_match->IsReadyToChangeState());
    EXPECT_TRUE(EvalNative("game.BlockChangeState").GetBool(false));
    EXPECT_FALSE(m_match->IsReadyToChangeState());

    EXPECT_TRUE(EvalLua("game.SetTotalStateTimer(4.5)").GetBool(false));
    EXPECT_FLOAT_EQ(m_match->GetTotalStateTimer(), 4.5f);
    EXPECT_TRUE(EvalLua("game.EnableSkipVideo()").GetBool(false));
    EXPECT_TRUE(m_match->IsSkipVideo());
    EXPECT_TRUE(EvalLua("game.DisableSkipVideo()").GetBool(false));
    EXPECT_FALSE(m_match->IsSkipVideo());
    EXPECT_TRUE(EvalLua("game.BuzzInVideoEnded()").GetBool(false));
    EXPECT_TRUE(m_match->IsBuzzInVideoEnded());
    EXPECT_TRUE(EvalLua("game.ExitPause()").GetBool(false));
    EXPECT_FLOAT_EQ(m_match->GetPauseCoolDown(), 0.2f);
    EXPECT_FALSE(m_match->IsPausedByPlayer());
    EXPECT_TRUE(EvalLua("game.BlockPause()").GetBool(false));
    EXPECT_TRUE(m_match->IsPauseBlocked());

    // The four values differ, so a command that reads the wrong field fails its check.
    m_match->m_round = 2;
    m_match->m_puzzleInRound = 3;
    m_match->m_partyQuestionsAsked = 7;
    m_match->m_winningScore = 12345;
    EXPECT_EQ(EvalLua("game.GetRound()").GetInt(-1), 2);
    EXPECT_EQ(EvalLua("game.GetPuzzle()").GetInt(-1), 3);
    // In party play GetPuzzle answers with the questions asked, 7, instead of the puzzle's place
    // in the round, 3.
    m_gui->m_partyPlay = true;
    EXPECT_EQ(EvalNative("game.GetPuzzle").GetInt(-1), 7);
    EXPECT_EQ(EvalLua("game.GetMaxScore()").GetInt(-1), 12345);
}

TEST_F(GameQVTest, ScriptsInTheMatchsContextReachTheCurrentPuzzleTypeAndQuestion)
{
    WritePuzzleTypes();
    auto* question = static_cast<TRIVIAMASTER*>(g_TRIVIAManager->AddMaster("q"));
    question->SetPuzzleType(PUZZLE_TYPE_SEQUENTIALS);
    question->SetOrder2(3);
    // The name gives null until a puzzle type is set.
    EXPECT_EQ(m_match->FindObjectInMyContext("puzzletype"), nullptr);
    m_match->SetPuzzleType(g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_SEQUENTIALS));
    m_match->SetQuestion(question);
    EXPECT_EQ(EvalNative("game.puzzletype.Score").GetInt(0), 1005);
    EXPECT_EQ(EvalLua("game.question.Order2").GetInt(0), 3);
    EXPECT_EQ(EvalLua("game.question.Order3").GetInt(0), 3);
    EXPECT_EQ(m_match->FindObjectInMyContext("Question"), nullptr) << "names are compared exactly";
    EXPECT_EQ(m_match->FindObjectInMyContext("other"), nullptr);
}

TEST_F(GameQVTest, PointsStayFullUntilTheDelayThenFallToZero)
{
    // Question time 20 s, points delay 3 s, 2000 points: 2000 x (20 - t) / 17 after the delay.
    const struct
    {
        float m_t;
        int m_points;
    } cases[] = {{0.0f, 2000}, {2.99f, 2000}, {3.0f, 2000}, {11.5f, 1000},
                 {12.0f, 941}, {19.99f, 1},   {20.0f, 0},   {25.0f, 0}};
    // At 3 s the share left is 17/17, still the full score. At 11.5 s it is 2000 x 8.5 / 17 =
    // 1000, at 12 s 2000 x 8 / 17 = 941.18, taken as 941, and at 19.99 s 1.18, taken as 1.
    for (const auto& c : cases)
        EXPECT_EQ(GAMEQV::PointsAt(2000, c.m_t, 20.0f, 3.0f), c.m_points) << c.m_t;
    // Through the puzzle type's own numbers.
    PUZZLETYPEMASTER* type = static_cast<PUZZLETYPEMASTER*>(g_PUZZLETYPEManager->AddMaster("t"));
    type->SetScore(5000);
    type->SetQuestionTime(10.0f);
    type->SetDelayPointsDecrease(2.0f);
    m_match->SetPuzzleType(type);
    m_match->TakePuzzleTimes();
    m_match->SetScore(type->GetScore());
    m_match->UpdatePoints(6.0f);
    EXPECT_EQ(m_match->GetCurrentPoints(), 2500);
    // 5000 x (10 - 6) / 8 gave 2500, and 5000 x (10 - 9) / 8 gives 625. Each update starts from
    // the full score: working on from the 2500 left would give 312.
    m_match->UpdatePoints(9.0f);
    EXPECT_EQ(m_match->GetCurrentPoints(), 625);
}

// Content times that leave the points no time to fall in: the full score until the question time, 0 from
// then on.
TEST_F(GameQVTest, PointsOfAQuestionNoLongerThanItsDelayAreFullUntilItsTimeThenZero)
{
    // With a time of 2 s and a delay of 3 s the falling span would be -1 s, and with 3 s for both
    // it would be 0, a division by zero. The question time also wins over the delay: at 2 s of 2
    // the points are 0 although the delay has not passed.
    const struct
    {
        float m_t, m_questionTime, m_pointsDelay;
        int m_points;
    } cases[] = {
        {1.0f, 2.0f, 3.0f, 2000}, {1.99f, 2.0f, 3.0f, 2000}, {2.0f, 2.0f, 3.0f, 0}, {5.0f, 2.0f, 3.0f, 0},
        {2.9f, 3.0f, 3.0f, 2000}, {3.0f, 3.0f, 3.0f, 0},     {4.0f, 3.0f, 3.0f, 0}, {0.0f, 0.0f, 0.0f, 0},
        {0.0f, -1.0f, 0.0f, 0},   {-1.0f, 20.0f, 3.0f, 2000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GAMEQV::PointsAt(2000, c.m_t, c.m_questionTime, c.m_pointsDelay), c.m_points)
            << c.m_t << " into " << c.m_questionTime << " with delay " << c.m_pointsDelay;
    // The largest score at the delay: its float is 2^31, one above what an int holds.
    EXPECT_EQ(GAMEQV::PointsAt(INT_MAX, 3.0f, 20.0f, 3.0f), INT_MAX);
}

TEST_F(GameQVTest, AShakeIsMeasuredOnItsStrongestAxis)
{
    const struct
    {
        // The cases pin the borders: 300 gives level 1, 301 and 339 give 2, 340 gives 3 and 341
        // gives 1 again. The sign matters below 340: -320 gives 1 where 320 gives 2, while -340
        // gives 3 just as 340 does.
        int m_x, m_y, m_z, m_level;
    } cases[] = {{0, 0, 0, 1},     {-320, 0, 0, 1}, {320, 0, 0, 2},    {0, 301, 0, 2},
                 {0, 0, 300, 1},   {0, 0, 339, 2},  {340, 0, 0, 3},    {0, -340, 0, 3},
                 {0, 320, 340, 3}, {341, 0, 0, 1},  {-339, -301, 0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GAMEQV::AccelerometerLevel(c.m_x, c.m_y, c.m_z), c.m_level)
            << c.m_x << " " << c.m_y << " " << c.m_z;
}

TEST_F(GameQVTest, TheAnswersAreDealtAtRandomAndTheLastWithoutTheGenerator)
{
    for (unsigned int seed : {1u, 2u, 99u, 12345u})
    {
        // The deal computed on its own: k among the answers left, from rand() / 32768.
        std::srand(seed);
        std::vector<int> left = {0, 1, 2, 3};
        std::vector<int> expected;
        for (int n = 4; n > 1; --n)
        {
            // For draws below 32768 k stays below n. Three draws of 16384 would give k = 2, 1 and
            // 1, taking answers 2, 1 and 3 and leaving 0 for the last place.
            int k = static_cast<int>(KERNELCOMMANDSUTIL::NextRandom() / 32768.0 * n);
            expected.push_back(left[k]);
            left.erase(left.begin() + k);
        }
        expected.push_back(left[0]);
        // The number after the three draws is kept: the real deal must leave the generator at this
        // same place.
        const int after = KERNELCOMMANDSUTIL::NextRandom();

        std::srand(seed);
        int dealt[4];
        const int right = GAMEQV::DealAnswers(dealt);
        EXPECT_EQ(std::vector<int>(dealt, dealt + 4), expected) << seed;
        // The returned value is the place where answer 0, the right one, has landed.
        EXPECT_EQ(dealt[right], 0) << seed;
        EXPECT_EQ(KERNELCOMMANDSUTIL::NextRandom(), after) << "three draws for four answers";
    }
}
} // namespace

namespace
{
// A match made on a European disc with a French console takes the French tutorial texts (a missing variant
// gives the empty text); on an English console the texts stay.
TEST_F(GameQVTest, AFrenchEuropeanConsoleGetsTheFrenchTutorialTexts)
{
    CreateResourceManager(UNISTRINGSMANAGERCreator, g_UNISTRINGSManager, "UNISTRINGS", RESOURCEFLAG_NOPOOL);
    // Region and host settings outlive the test, so both are saved here and put back at the end.
    // The checks between are EXPECTs, which do not return early and so cannot skip the restoring.
    const int region = APP::m_wiiSkuRegion;
    const HOSTSETTINGS settings = HostGetSettings();
    APP::m_wiiSkuRegion = 1;
    for (uint8_t language : {SC_LANG_ENGLISH, SC_LANG_FRENCH})
    {
        // The texts are written again on each pass because making a match can replace them in the
        // manager.
        g_UNISTRINGSManager->SetText("puzzles/tutorial/TXT", L"Answer the question");
        g_UNISTRINGSManager->SetText("puzzles/tutorial/TXT_FRENCH", L"Repondez");
        g_UNISTRINGSManager->SetText("puzzles/tutorial/SILH", L"Find the shape");
        HOSTSETTINGS french = settings;
        french.m_language = language;
        HostSetSettings(french);
        // The constructor does the swap, so the region, language and texts must be in place before
        // it. The match can go at once, as the checks read only the manager.
        delete new GAMEQV();
        const bool fr = language == SC_LANG_FRENCH;
        EXPECT_EQ(std::wstring(g_UNISTRINGSManager->GetText("puzzles/tutorial/TXT", L"?")),
                  fr ? L"Repondez" : L"Answer the question");
        EXPECT_EQ(std::wstring(g_UNISTRINGSManager->GetText("puzzles/tutorial/SILH", L"?")),
                  fr ? L"" : L"Find the shape");
    }
    HostSetSettings(settings);
    APP::m_wiiSkuRegion = region;
    g_UNISTRINGSManager = nullptr; // the resource root deletes it
}
} // namespace
