// Trivia questions: the template file's texts and media by puzzle type, the media record changing with the
// type, the answers by index, copying, and the draw among the questions not asked yet (and the asked list that
// fills and starts again). The film-clip sizes are set by the language switch (VoiceOver_test.cpp).
#include "GameFixture.h"

#include "scripting/KernelCommands.h"

#include <cstdlib>

#include "game/AskedQuestions.h"

namespace
{
// The fixture adds lookup and creation helpers for questions to the game fixture. Questions come
// either from data/templates/trivia.kxr or from code, and both go through the puzzle type, which
// decides the media a question can hold. The draw tests combine the trivia manager with an asked
// list that the test itself owns and fills, since drawing a question does not enter it there.
class TriviaTest : public GameTest
{
protected:
    TRIVIAMASTER* Question(const char* name)
    {
        return static_cast<TRIVIAMASTER*>(g_TRIVIAManager->FindMaster(name));
    }
    // The type is set before the caller adds any media, because a change of type replaces the
    // media record and would drop what was already written.
    TRIVIAMASTER* Made(const char* name, int type)
    {
        auto* question = static_cast<TRIVIAMASTER*>(g_TRIVIAManager->AddMaster(name));
        question->SetPuzzleType(type);
        return question;
    }
    // The text is copied into a standard string so that the expectations compare characters and
    // not pointers.
    static std::wstring W(const CONSTANTSTRING<wchar_t>& text) { return text.S(); }
    static std::string S(const CONSTANTSTRING<char>& text) { return text.S(); }
};

TEST_F(TriviaTest, TemplatesCarryTheTextsAndTheMediaOfTheirType)
{
    // Each entity gives its type before its media. Two entries are special: text1 names no type
    // and must come out as a text question, and said1 gives a video that its type has no place
    // for.
    Write("data/templates/trivia.kxr",
          EntityFile(
              "TRIVIAMASTER",
              {{"text1",
                {{"Question", "Which moon?"},
                 {"RealAnswer", "Vale"},
                 {"FalseAnswer1", "Crest"},
                 {"FalseAnswer2", "Hollow"},
                 {"FalseAnswer3", "Ridge"}}},
               {"seq1", {{"PuzzleType", "Sequentials"}, {"VideoSEQ", "seq/one"}, {"Order2", "3"}}},
               {"who1", {{"PuzzleType", "Who Am I"}, {"Tip1", "Tall"}, {"Tip3", "Old"}}},
               {"line1",
                {{"PuzzleType", "Finish The Line"}, {"FirstVideo", "line/a"}, {"SecondVideo", "line/b"}}},
               {"sil1", {{"PuzzleType", "Silhouette"}, {"Silhouette", "sil/one"}}},
               {"up1", {{"PuzzleType", "Upon Reflection"}, {"VideoUponReflexion", "up/one"}}},
               {"play1", {{"PuzzleType", "My Play"}, {"Video", "play/one"}}},
               {"miss1", {{"PuzzleType", "What's Missing"}, {"WhatsMissing", "miss/one"}}},
               {"mav1", {{"PuzzleType", "Mavris Vision"}, {"VideoMavrisVision", "mav/one"}}},
               {"said1", {{"PuzzleType", "Who Said This"}, {"Video", "ignored"}}}}));
    ASSERT_TRUE(g_TRIVIAManager->LoadDefaultMasters(false));
    EXPECT_STREQ(g_TRIVIAManager->GetResourceTypeCode(), "TRIV");
    EXPECT_STREQ(g_TRIVIAManager->GetTemplateName(), "trivia");
    TRIVIAMASTER* text = Question("text1");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetPuzzleType(), PUZZLE_TYPE_TEXT);
    EXPECT_EQ(W(text->GetQuestion()), L"Which moon?");
    const wchar_t* answers[] = {L"Vale", L"Crest", L"Hollow", L"Ridge", L"ERROR", L"ERROR"};
    // Index 0 is the real answer and 1 to 3 are the false ones. Anything else, below or above,
    // gives the text ERROR rather than an empty answer.
    const int indexes[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(W(text->GetAnswer(indexes[i])), answers[i]) << indexes[i];

    TRIVIAMASTER* seq = Question("seq1");
    EXPECT_EQ(S(seq->GetVideoSEQ()), "seq/one");
    // Only the second order is in the file. The others keep the 1 and 3 of a new sequence record,
    // so the result is 1, 3, 3: nothing forces the orders to differ.
    EXPECT_EQ(seq->GetOrder1(), 1);
    EXPECT_EQ(seq->GetOrder2(), 3);
    EXPECT_EQ(seq->GetOrder3(), 3);
    TRIVIAMASTER* who = Question("who1");
    EXPECT_EQ(W(who->GetTip1()), L"Tall");
    EXPECT_EQ(W(who->GetTip2()), L"");
    EXPECT_EQ(W(who->GetTip3()), L"Old");
    EXPECT_EQ(S(Question("line1")->GetFirstVideo()), "line/a");
    EXPECT_EQ(S(Question("line1")->GetSecondVideo()), "line/b");
    EXPECT_EQ(S(Question("sil1")->GetSilhouette()), "sil/one");
    EXPECT_EQ(S(Question("up1")->GetVideoUponReflexion()), "up/one");
    EXPECT_EQ(S(Question("play1")->GetVideo()), "play/one");
    EXPECT_EQ(S(Question("miss1")->GetWhatsMissing()), "miss/one");
    EXPECT_EQ(S(Question("mav1")->GetVideoMavrisVision()), "mav/one");
    // A question without media of that kind keeps nothing of it.
    EXPECT_EQ(S(Question("said1")->GetVideo()), "");
    EXPECT_EQ(S(text->GetSilhouette()), "");
    // A question without a sequence record reports order 0, which tells it apart from a new
    // sequence, whose first order is 1.
    EXPECT_EQ(text->GetOrder1(), 0);
}

TEST_F(TriviaTest, ANewPuzzleTypeTakesAFreshMediaRecord)
{
    TRIVIAMASTER* question = Made("q", PUZZLE_TYPE_SEQUENTIALS);
    question->SetVideoSEQ(CONSTANTSTRING<char>("seq/a"));
    // Orders 3 and 1 are the reverse of the defaults, so a record rebuilt by mistake would be
    // noticed.
    question->SetOrder1(3);
    question->SetOrder3(1);
    question->SetPuzzleType(PUZZLE_TYPE_SEQUENTIALS);
    EXPECT_EQ(S(question->GetVideoSEQ()), "seq/a") << "the same type again changes nothing";
    EXPECT_EQ(question->GetOrder1(), 3);

    question->SetPuzzleType(PUZZLE_TYPE_SILHOUETTE);
    EXPECT_EQ(S(question->GetVideoSEQ()), "");
    EXPECT_EQ(question->GetOrder1(), 0);
    question->SetOrder2(9);
    EXPECT_EQ(question->GetOrder2(), 0) << "orders are not written into a silhouette's record";
    question->SetSilhouette(CONSTANTSTRING<char>("sil/a"));
    EXPECT_EQ(S(question->GetSilhouette()), "sil/a");

    // Going back to the first type does not bring its old media back: the clip is empty and the
    // orders are 1, 2, 3 again.
    question->SetPuzzleType(PUZZLE_TYPE_SEQUENTIALS);
    EXPECT_EQ(S(question->GetVideoSEQ()), "");
    EXPECT_EQ(question->GetOrder1(), 1);
    EXPECT_EQ(question->GetOrder2(), 2);
    EXPECT_EQ(question->GetOrder3(), 3);
    EXPECT_EQ(S(question->GetSilhouette()), "");
}

TEST_F(TriviaTest, ACopyTakesTheTextsTypeAndMedia)
{
    TRIVIAMASTER* from = Made("from", PUZZLE_TYPE_WHO_AM_I);
    from->SetQuestion(CONSTANTSTRING<wchar_t>(L"Who?"));
    from->SetFalseAnswer3(CONSTANTSTRING<wchar_t>(L"Nobody"));
    from->SetTip2(CONSTANTSTRING<wchar_t>(L"Hat"));
    // The target starts with another type and a video of its own, so the copy must also get rid of
    // the media it had.
    TRIVIAMASTER* to = Made("to", PUZZLE_TYPE_MY_PLAY);
    to->SetVideo(CONSTANTSTRING<char>("play/x"));
    ASSERT_TRUE(to->DoCloneAttributes(from));
    EXPECT_EQ(to->GetPuzzleType(), PUZZLE_TYPE_WHO_AM_I);
    EXPECT_EQ(W(to->GetQuestion()), L"Who?");
    EXPECT_EQ(W(to->GetAnswer(3)), L"Nobody");
    EXPECT_EQ(W(to->GetTip2()), L"Hat");
    EXPECT_EQ(S(to->GetVideo()), "");
}

TEST_F(TriviaTest, TheDrawSkipsAskedQuestionsAndStartsAgainOnceAllAreAsked)
{
    TRIVIAMASTER* a = Made("a", PUZZLE_TYPE_SILHOUETTE);
    // A question of another type sits between the candidates and must not turn up in their list.
    Made("text", PUZZLE_TYPE_TEXT);
    TRIVIAMASTER* b = Made("b", PUZZLE_TYPE_SILHOUETTE);
    TRIVIAMASTER* c = Made("c", PUZZLE_TYPE_SILHOUETTE);
    ASKEDQUESTIONS asked;
    asked.Append(PUZZLE_TYPE_SILHOUETTE, a->GetIndexId());
    // This silhouette question is put on the text list on purpose; it must stay available for
    // silhouettes.
    asked.Append(PUZZLE_TYPE_TEXT, c->GetIndexId());

    std::vector<TRIVIAMASTER*> list;
    g_TRIVIAManager->GetAvailableQuestionsList(PUZZLE_TYPE_SILHOUETTE, list, asked);
    EXPECT_EQ(list, (std::vector<TRIVIAMASTER*>{b, c})) << "only the type's own asked list counts";

    // One candidate left: taken without calling the generator (the sequence is the same after the draw).
    asked.Append(PUZZLE_TYPE_SILHOUETTE, b->GetIndexId());
    // The first number after the seed is noted and the seed set again. If the draw below took a
    // number, the next one would no longer match.
    std::srand(77);
    int expectedNext = KERNELCOMMANDSUTIL::NextRandom();
    std::srand(77);
    EXPECT_EQ(g_TRIVIAManager->GetRandomQuestion(PUZZLE_TYPE_SILHOUETTE, asked), c);
    EXPECT_EQ(KERNELCOMMANDSUTIL::NextRandom(), expectedNext);

    // All asked: the list starts again and the draw goes on among all three.
    asked.Append(PUZZLE_TYPE_SILHOUETTE, c->GetIndexId());
    ClearLog();
    std::srand(5);
    // The number the draw will use is read in advance, so the expected question can be worked out.
    int r = KERNELCOMMANDSUTIL::NextRandom();
    std::srand(5);
    TRIVIAMASTER* drawn = g_TRIVIAManager->GetRandomQuestion(PUZZLE_TYPE_SILHOUETTE, asked);
    TRIVIAMASTER* all[] = {a, b, c};
    // The number is scaled to the three candidates and cut down: 20000 / 32768 * 3 is 1.83, so
    // index 1, question b. Even 32767 gives 2.99 and stays at index 2.
    EXPECT_EQ(drawn, all[static_cast<int>(r / 32768.0 * 3)]);
    // The list is empty even after the draw, so the drawn question is not entered by it; whoever
    // asks the question has to append it.
    EXPECT_EQ(asked.Count(PUZZLE_TYPE_SILHOUETTE), 0);
    EXPECT_TRUE(LoggedPart("every question of type 1 asked"));

    // A type without any question gives none.
    EXPECT_EQ(g_TRIVIAManager->GetRandomQuestion(PUZZLE_TYPE_MAVRIS_VISION, asked), nullptr);
    EXPECT_TRUE(LoggedPart("no question of type 8 in the content"));
}

TEST_F(TriviaTest, AnAskedListThatFillsIsEmptiedAtOnce)
{
    ASKEDQUESTIONS asked;
    // One capacity for each puzzle type, in the order of the type values, as the loop uses the
    // type as the index.
    const int capacities[] = {480, 12, 28, 17, 61, 15, 21, 15, 20, 14};
    for (int type = 0; type < PUZZLE_TYPE_COUNT; ++type)
    {
        // The list is filled to one below its capacity. For a capacity of 12 that is 11 entries,
        // all still kept.
        for (int i = 0; i < capacities[type] - 1; ++i)
            asked.Append(type, SAFEID(1000 + i, static_cast<short>(i), SAFEIDTYPE(3)));
        EXPECT_EQ(asked.Count(type), capacities[type] - 1) << type;
        EXPECT_TRUE(asked.Contains(type, SAFEID(1000, 0, SAFEIDTYPE(3)))) << type;
        // This entry fills the list, which empties it at once. The entry itself goes too, so a
        // full list is never seen from outside.
        asked.Append(type, SAFEID(5000, 1, SAFEIDTYPE(3)));
        EXPECT_EQ(asked.Count(type), 0) << type;
        EXPECT_FALSE(asked.Contains(type, SAFEID(1000, 0, SAFEIDTYPE(3)))) << type;
        EXPECT_FALSE(asked.Contains(type, SAFEID(5000, 1, SAFEIDTYPE(3)))) << type;
    }
    // A handle matches on all eight bytes.
    asked.Append(PUZZLE_TYPE_TEXT, SAFEID(7, 2, SAFEIDTYPE(3)));
    // The two refused handles each differ from the stored one in a single part, first the second
    // number and then the type.
    EXPECT_FALSE(asked.Contains(PUZZLE_TYPE_TEXT, SAFEID(7, 3, SAFEIDTYPE(3))));
    EXPECT_FALSE(asked.Contains(PUZZLE_TYPE_TEXT, SAFEID(7, 2, SAFEIDTYPE(4))));
    EXPECT_TRUE(asked.Contains(PUZZLE_TYPE_TEXT, SAFEID(7, 2, SAFEIDTYPE(3))));
    // The count is one past the last valid type: the append is ignored and the count reads 0.
    asked.Append(PUZZLE_TYPE_COUNT, SAFEID(7, 2, SAFEIDTYPE(3)));
    EXPECT_EQ(asked.Count(PUZZLE_TYPE_COUNT), 0);
}
} // namespace
