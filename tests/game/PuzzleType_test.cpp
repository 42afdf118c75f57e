// Puzzle types: the template file's words and defaults, the play-flow and party tables, the media and
// film-clip rotations (carrying on and wrapping, and starting again from a position outside their tables),
// and the lookup by type.
#include "GameFixture.h"

namespace
{
// Checks how puzzle types are read from a template file and in what order they are dealt. Play
// flow and party play choose a group, and that group's rotation chooses the type. The sequence
// tests draw through Deal, which turns masters into type numbers so that a whole run compares at
// once. The positions are static members of the manager, so every draw affects the next, and the
// expected runs hold only if the positions start at zero or are set by the test.
class PuzzleTypeTest : public GameTest
{
protected:
    // The PUZZLE_TYPE of each master dealt by a call, -1 for none.
    template <class F> std::vector<int> Deal(int count, F next)
    {
        std::vector<int> types;
        for (int i = 0; i < count; ++i)
        {
            // Each call moves the manager's positions on, so next runs exactly once per pass and
            // its result is kept for both the null check and the type.
            PUZZLETYPEMASTER* type = next();
            types.push_back(type ? type->GetPuzzleType() : -1);
        }
        return types;
    }
};

TEST_F(PuzzleTypeTest, TemplatesReadTheirWordsAndKeepTheDefaultsOfWhatTheyDoNotSet)
{
    Write("data/templates/puzzletype.kxr",
          EntityFile("PUZZLETYPEMASTER", {{"bare", {}},
                                          {"buzz",
                                           {{"PuzzleGroup", "Text Puzzle"},
                                            {"PuzzleType", "What's Missing"},
                                            {"InputType", "Buzz In"},
                                            {"Score", "3500"},
                                            {"QuestionLayout", "hud/question/missing"},
                                            {"TutorialLayout", "hud/tutorial/missing"},
                                            {"TitleText", "puzzles/title/MISS"},
                                            {"TutorialText", "puzzles/tutorial/MISS"},
                                            {"Background", "backgrounds/bg_missing"},
                                            {"BackgroundGroup", "hud/bg/missing"},
                                            {"QuestionTime", "15.5"},
                                            {"DelayContent", "1.25"},
                                            {"DelayPointsDecrease", "4"}}}}));
    // Loading reads the file written above, so the write must come first; a failed load ends the
    // test here instead of failing every check below.
    ASSERT_TRUE(g_PUZZLETYPEManager->LoadDefaultMasters(false));
    EXPECT_STREQ(g_PUZZLETYPEManager->GetResourceTypeCode(), "PZZL");
    EXPECT_STREQ(g_PUZZLETYPEManager->GetTemplateName(), "puzzletype");
    auto* bare = static_cast<PUZZLETYPEMASTER*>(g_PUZZLETYPEManager->FindMaster("bare"));
    auto* buzz = static_cast<PUZZLETYPEMASTER*>(g_PUZZLETYPEManager->FindMaster("buzz"));
    ASSERT_TRUE(bare && buzz);
    EXPECT_EQ(bare->GetObjectVersion(), 1);
    // The entry "bare" sets nothing, so the values read from it down to the layout are the
    // defaults a new master starts with.
    EXPECT_EQ(bare->GetPuzzleGroup(), PUZZLE_GROUP_MOVIE_CLIP);
    EXPECT_EQ(bare->GetPuzzleType(), PUZZLE_TYPE_TEXT);
    EXPECT_EQ(bare->GetInputType(), PZ_INPUT_MULTIPLE_CHOICE);
    EXPECT_EQ(bare->GetScore(), 2000);
    EXPECT_FLOAT_EQ(bare->GetQuestionTime(), 20.0f);
    EXPECT_FLOAT_EQ(bare->GetDelayContent(), 2.0f);
    EXPECT_FLOAT_EQ(bare->GetDelayPointsDecrease(), 3.0f);
    EXPECT_STREQ(bare->GetQuestionLayout().S(), "");

    // The file holds words such as "Text Puzzle" and "Buzz In"; these three checks show that they
    // are turned into the enum values, each different from the default seen on "bare".
    EXPECT_EQ(buzz->GetPuzzleGroup(), PUZZLE_GROUP_TEXT_PUZZLE);
    EXPECT_EQ(buzz->GetPuzzleType(), PUZZLE_TYPE_WHATS_MISSING);
    EXPECT_EQ(buzz->GetInputType(), PZ_INPUT_BUZZ_IN);
    EXPECT_EQ(buzz->GetScore(), 3500);
    EXPECT_STREQ(buzz->GetQuestionLayout().S(), "hud/question/missing");
    EXPECT_STREQ(buzz->GetTutorialLayout().S(), "hud/tutorial/missing");
    EXPECT_STREQ(buzz->GetTitleText().S(), "puzzles/title/MISS");
    EXPECT_STREQ(buzz->GetTutorialText().S(), "puzzles/tutorial/MISS");
    EXPECT_STREQ(buzz->GetBackground().S(), "backgrounds/bg_missing");
    EXPECT_STREQ(buzz->GetBackgroundGroup().S(), "hud/bg/missing");
    EXPECT_FLOAT_EQ(buzz->GetQuestionTime(), 15.5f);
    EXPECT_FLOAT_EQ(buzz->GetDelayContent(), 1.25f);
    EXPECT_FLOAT_EQ(buzz->GetDelayPointsDecrease(), 4.0f);

    // A copy takes all thirteen.
    ASSERT_TRUE(bare->DoCloneAttributes(buzz));
    // Before the copy "bare" held the text type, multiple choice and 2000 points, so these values
    // must have come from "buzz".
    EXPECT_EQ(bare->GetPuzzleType(), PUZZLE_TYPE_WHATS_MISSING);
    EXPECT_EQ(bare->GetInputType(), PZ_INPUT_BUZZ_IN);
    EXPECT_EQ(bare->GetScore(), 3500);
    EXPECT_STREQ(bare->GetBackgroundGroup().S(), "hud/bg/missing");
    EXPECT_FLOAT_EQ(bare->GetDelayPointsDecrease(), 4.0f);
}

TEST_F(PuzzleTypeTest, ANormalMatchDealsFourMediaThreeTextAndTwoFilmClipPuzzles)
{
    WritePuzzleTypes();
    // Media, text, film, media, text, media, film, text, media; media rotation from its start, film too.
    const std::vector<int> expected = {
        PUZZLE_TYPE_SEQUENTIALS,   PUZZLE_TYPE_TEXT, PUZZLE_TYPE_WHO_SAID_THIS,
        PUZZLE_TYPE_MAVRIS_VISION, PUZZLE_TYPE_TEXT, PUZZLE_TYPE_FINISH_THE_LINE,
        PUZZLE_TYPE_WHO_AM_I,      PUZZLE_TYPE_TEXT, PUZZLE_TYPE_SILHOUETTE};
    EXPECT_EQ(Deal(9, [] { return g_PUZZLETYPEManager->GetNextPlayPuzzleType(); }), expected);
    // This position belongs to the media puzzles and m_mediaIndex to the film clips. Each names
    // the next entry to deal: four media puzzles leave 4, two film clips leave 2.
    EXPECT_EQ(PUZZLETYPEMANAGER::m_richMediaIndex, 4);
    EXPECT_EQ(PUZZLETYPEMANAGER::m_mediaIndex, 2);
    // The next match carries the rotations on.
    PUZZLETYPEMANAGER::m_playIndex = 0;
    EXPECT_EQ(Deal(1, [] { return g_PUZZLETYPEManager->GetNextPlayPuzzleType(); }),
              std::vector<int>{PUZZLE_TYPE_SEQUENTIALS});
    // The type alone can't tell carrying on from starting again, because the media rotation has
    // Sequentials at both entry 0 and entry 4. The position can: 4 moves on to 5, whereas a
    // restart would leave 1.
    EXPECT_EQ(PUZZLETYPEMANAGER::m_richMediaIndex, 5);
}

TEST_F(PuzzleTypeTest, TheRotationsGoRoundAndStartAgain)
{
    WritePuzzleTypes();
    // The numbers are PUZZLE_TYPE values. The media rotation has eight entries, 5 8 9 1 5 4 5 1,
    // so the ninth and tenth draws give 5 and 8 again. A type may occur more than once in a round.
    const std::vector<int> media = {5, 8, 9, 1, 5, 4, 5, 1, 5, 8};
    EXPECT_EQ(Deal(10, [] { return g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_MEDIA_PUZZLE); }), media);
    // Five film-clip entries, 6 3 2 6 7, then the sixth draw is back at the first. The media draws
    // above leave this rotation untouched, as it has its own position.
    const std::vector<int> films = {6, 3, 2, 6, 7, 6};
    EXPECT_EQ(Deal(6, [] { return g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_MOVIE_CLIP); }), films);
    // The text group gives the same type on every draw here.
    EXPECT_EQ(Deal(2, [] { return g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_TEXT_PUZZLE); }),
              (std::vector<int>{0, 0}));
    // A group number outside the three known ones gives a null master, which Deal reports as -1.
    EXPECT_EQ(Deal(1, [] { return g_PUZZLETYPEManager->CicleInPuzzle(7); }), std::vector<int>{-1});
}

TEST_F(PuzzleTypeTest, PartyPlayRepeatsItsTableFromTheFirstEntry)
{
    WritePuzzleTypes();
    // Groups: media, text, film, media, text, media, film, text, media, text, then media again.
    const std::vector<int> expected = {5, 0, 6, 8, 0, 9, 3, 0, 1, 0, 5, 0};
    // Only the table of groups starts over after ten entries; the rotations carry on. The eleventh
    // draw is a media puzzle again and takes entry 4 of its rotation, which is 5, after 5, 8, 9
    // and 1.
    EXPECT_EQ(Deal(12, [] { return g_PUZZLETYPEManager->GetNextPartyPlayPuzzleType(); }), expected);
    // Twelve draws from ten entries leave the position at 2, so it wraps and does not keep
    // counting.
    EXPECT_EQ(PUZZLETYPEMANAGER::m_partyPlayIndex, 2);
}

TEST_F(PuzzleTypeTest, CarriedOverRotationPositionsGiveTheirEntryAndWrap)
{
    WritePuzzleTypes();
    // Positions as a save record gives them back: the last entries, then the rotations wrap.
    PUZZLETYPEMANAGER::m_richMediaIndex = 7;
    // Entry 4 is the last of the five film clips, as 7 is the last of the eight media entries, so
    // the first draw of each pair gives the last entry and the second wraps.
    PUZZLETYPEMANAGER::m_mediaIndex = 4;
    EXPECT_EQ(Deal(2, [] { return g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_MEDIA_PUZZLE); }),
              (std::vector<int>{1, 5}));
    EXPECT_EQ(Deal(2, [] { return g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_MOVIE_CLIP); }),
              (std::vector<int>{7, 6}));
    // A position outside its table (the save's load refuses such a record) is never read past the table:
    // the rotation starts again from its first entry.
    for (int position : {8, 13, -1, -30000})
    {
        // 8 is the first position past the media table; 13 lies further out and the other two are
        // negative. All four are outside the shorter film-clip table as well, so one list serves
        // both rotations.
        PUZZLETYPEMANAGER::m_richMediaIndex = position;
        PUZZLETYPEMANAGER::m_mediaIndex = position;
        EXPECT_EQ(Deal(1, [] { return g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_MEDIA_PUZZLE); }),
                  std::vector<int>{5})
            << position;
        EXPECT_EQ(Deal(1, [] { return g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_MOVIE_CLIP); }),
                  std::vector<int>{6})
            << position;
        // A restart deals entry 0 and then steps on, which leaves 1. Clamping to the last entry
        // would have dealt types 1 and 7 instead of 5 and 6.
        EXPECT_EQ(PUZZLETYPEMANAGER::m_richMediaIndex, 1);
        EXPECT_EQ(PUZZLETYPEMANAGER::m_mediaIndex, 1);
    }
}

TEST_F(PuzzleTypeTest, AShortListGivesNoPuzzleTypeButTheRotationStillAdvances)
{
    Write("data/templates/puzzletype.kxr",
          EntityFile("PUZZLETYPEMASTER", {{"text", {}}, {"silhouette", {{"PuzzleType", "Silhouette"}}}}));
    ASSERT_TRUE(g_PUZZLETYPEManager->LoadDefaultMasters(false));
    // The first media entry asks for Sequentials, which this file lacks, so the draw is null. The
    // position moves on all the same, so a missing type does not hold up the rotation.
    EXPECT_EQ(g_PUZZLETYPEManager->CicleInPuzzle(PUZZLE_GROUP_MEDIA_PUZZLE), nullptr);
    EXPECT_EQ(PUZZLETYPEMANAGER::m_richMediaIndex, 1);
    // The ninth play-flow entry is the last; a tenth is refused without reading past the table.
    PUZZLETYPEMANAGER::m_playIndex = PLAY_GAME_FLOW_LENGTH;
    EXPECT_EQ(g_PUZZLETYPEManager->GetNextPlayPuzzleType(), nullptr);
    // The null above would not be enough: wrapping to the first entry would draw a media puzzle of
    // type 8, also absent here. The unchanged position shows that the call was refused. A new
    // match has to set it back to 0.
    EXPECT_EQ(PUZZLETYPEMANAGER::m_playIndex, PLAY_GAME_FLOW_LENGTH);

    // The lookup by type returns the loaded master itself, and null with a logged message when no
    // master has the type.
    EXPECT_EQ(g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_SILHOUETTE),
              g_PUZZLETYPEManager->FindMaster("silhouette"));
    EXPECT_EQ(g_PUZZLETYPEManager->GetPuzzleType(PUZZLE_TYPE_MY_PLAY), nullptr);
    EXPECT_TRUE(LoggedPart("The Puzzle Type you are looking for doesn't exist"));
}
} // namespace
