// Path repositories on a disc: both forms written by the path tools fill the same paths, the text form's
// positions in either spelling, parameter lengths, paths that templates define, the text form's messages,
// damaged binary files, and file names kept on the disc.
#include <gtest/gtest.h>

#include "PathDisc.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Two tracks: a bent one of three samples and an empty one.
REPOSITORYSOURCE Tracks()
{
    // The frame delta of 3 differs from the default of 1, so a reader that drops it shows up. The
    // samples differ in y and z, so swapped axes show up as well.
    REPOSITORYSOURCE repository;
    repository.m_fileName = "tracks/set.rep";
    repository.m_frameDelta = 3;
    repository.m_frames = 40;
    REPOSITORYSOURCE::TRACK bent;
    bent.m_name = "bent";
    bent.m_positions = {{0.0f, 0.0f, 0.0f}, {3.0f, 0.5f, 4.0f}, {3.0f, 1.0f, 10.0f}};
    REPOSITORYSOURCE::TRACK empty;
    empty.m_name = "empty";
    repository.m_tracks = {bent, empty};
    return repository;
}
} // namespace

TEST_F(PathDiscTest, BothFormsOfARepositoryFillTheSamePaths)
{
    const REPOSITORYSOURCE source = Tracks();
    struct Case
    {
        std::string file;
        std::string bytes;
    };
    // The two text cases share a file name and differ only in the flag handed to the writer, which
    // picks how the positions are spelled.
    const Case cases[] = {
        {"data/art/tracks/set.rep.bin", WriteRepositoryBinary(source)},
        {"data/art/tracks/set.rep", WriteRepositoryText(source, true)},
        {"data/art/tracks/set.rep", WriteRepositoryText(source, false)},
    };
    for (const Case& c : cases)
    {
        Write(c.file, c.bytes);
        LoadRepository("tracks/set.rep");
        // The file has to go before the next case: a binary file left here would still lie beside
        // the text form and could be read in its place.
        std::filesystem::remove(m_root / c.file);
        PATHMASTER* bent = Path("bent");
        ASSERT_NE(bent, nullptr) << c.file;
        ASSERT_EQ(bent->GetPointCount(), 3u) << c.file;
        // No tolerance is needed: these coordinates are exact as floats, so both forms must bring
        // them back unchanged.
        ExpectNear(bent->GetPoint(1).m_position, VECTOR3(3.0f, 0.5f, 4.0f), 0.0f);
        ExpectNear(bent->GetPoint(2).m_position, VECTOR3(3.0f, 1.0f, 10.0f), 0.0f);
        EXPECT_TRUE(bent->GetPointsLoaded());
        EXPECT_EQ(bent->GetFrameDelta(), 3);
        EXPECT_EQ(bent->GetCurvature(), CURVATURES_LINEAR);
        EXPECT_TRUE(bent->GetSmoothFwd());
        EXPECT_FALSE(bent->GetIsParamLength());
        // Tangents from the neighbours, every other field at its default.
        ExpectNear(bent->GetPoint(1).m_tangent, VECTOR3(3.0f, 1.0f, 10.0f));
        // The tangent above is point 2 minus point 0, (3, 1, 10) - (0, 0, 0), left at its full
        // length and not normalised.
        EXPECT_FLOAT_EQ(bent->GetPoint(1).m_radius, 1.0f);
        EXPECT_EQ(bent->GetPoint(1).m_integer, 1);
        EXPECT_NEAR(bent->GetTotalLength(), std::sqrt(9.0 + 0.25 + 16.0) + std::sqrt(0.25 + 36.0), 1e-4);
        // A track without samples still makes a master, which is found by name and holds no
        // points.
        PATHMASTER* empty = Path("empty");
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->GetPointCount(), 0u);
        EXPECT_FLOAT_EQ(empty->GetTotalLength(), 0.0f);
        // The next form refills the same masters.
        g_PATHREPOSITORYManager->RemoveMaster(g_PATHREPOSITORYManager->FindMaster("repository")->GetSafeId());
    }
    // Three loads of two tracks leave two masters, not six: removing a repository keeps its paths,
    // and the next load finds them by name.
    EXPECT_EQ(g_PATHManager->GetMasterCount(), 2);
    EXPECT_TRUE(Logged("PathRepository 'data\\art\\tracks\\set.rep': reading 2 paths"));
}

TEST_F(PathDiscTest, TextPositionsReadXThenZThenY)
{
    // Only the first word of the name line names the path. Brackets, commas and leading blanks
    // around the numbers are accepted, and 1 2 3 becomes x = 1, z = 2, y = 3. No frameDelta line
    // is given, so the default holds.
    Write("data/art/hand.rep", "paramLength:false\nTotal:1\nhand extra words\n2\n  [1,2,3]\n1 2 3\n");
    LoadRepository("hand.rep");
    PATHMASTER* hand = Path("hand");
    ASSERT_NE(hand, nullptr);
    ASSERT_EQ(hand->GetPointCount(), 2u);
    ExpectNear(hand->GetPoint(0).m_position, VECTOR3(1.0f, 3.0f, 2.0f), 0.0f);
    ExpectNear(hand->GetPoint(1).m_position, VECTOR3(1.0f, 3.0f, 2.0f), 0.0f);
    EXPECT_EQ(hand->GetFrameDelta(), 1) << "the default frame delta";
}

TEST_F(PathDiscTest, ARepositoryParameterLengthGivesEqualSegments)
{
    REPOSITORYSOURCE source = Tracks();
    source.m_paramLength = true;
    Write("data/art/tracks/set.rep.bin", WriteRepositoryBinary(source));
    LoadRepository("tracks/set.rep");
    PATHMASTER* bent = Path("bent");
    ASSERT_NE(bent, nullptr);
    EXPECT_TRUE(bent->GetIsParamLength());
    // The segments measure about 5.02 and 6.02, yet each gets half of the 11.05 total, since three
    // points of an open path make two segments.
    EXPECT_FLOAT_EQ(bent->GetPoint(0).m_segmentLength, bent->GetTotalLength() / 2.0f);
    EXPECT_FLOAT_EQ(bent->GetPoint(1).m_segmentLength, bent->GetTotalLength() / 2.0f);
}

TEST_F(PathDiscTest, ARepositoryOverwritesATemplatesPathBeforeItsFileIsRead)
{
    // Five points here against three in the repository: the count at the end tells which source
    // filled the path.
    PATHSOURCE file;
    file.m_name = "bent";
    file.m_points.resize(5);
    Write("data/paths/bent.txt", WritePathText(file));
    // The master exists but its file is still unread, because that waits for the manager's OnLoad.
    // The repository must load in between for its points to come first.
    g_PATHManager->AddMaster("bent");
    Write("data/art/tracks/set.rep.bin", WriteRepositoryBinary(Tracks()));
    LoadRepository("tracks/set.rep");
    g_PATHManager->OnLoad();
    EXPECT_EQ(Path("bent")->GetPointCount(), 3u) << "the path file is not read any more";
    // The repository took over the existing "bent" and added only "empty".
    EXPECT_EQ(g_PATHManager->GetMasterCount(), 2);
}

TEST_F(PathDiscTest, TextRepositoriesSayWhatTheyMiss)
{
    struct Case
    {
        const char* text;
        const char* message;
        // Only compared with 0 below, as the check looks up a single path, "first".
        int paths;      // paths filled
        int lastPoints; // points of the last one
    };
    // A point count that is no number still leaves an empty path, while a missing or short sample
    // line leaves none, even after a good sample. In the last case the second record has two
    // samples, so "first" ends with 2 points instead of 1.
    const Case cases[] = {
        {"frameDelta:2\nframes:5\n", "PathRepository 'data\\art\\r': expecting 'Total:'", 0, 0},
        {"Total:2\nfirst\n1\n0 0 0\n", "PathRepository: path name missing (data\\art\\r)", 1, 1},
        {"Total:1\nfirst\n", "PathRepository: Pointcount missing (data\\art\\r)", 0, 0},
        {"Total:1\nfirst\nmany\n", "PathRepository 'data\\art\\r': expecting point count", 1, 0},
        {"Total:1\nfirst\n3\n0 0 0\n1 1\n", "PathRepository:Line missing", 0, 0},
        {"Total:1\nfirst\n1000000000\n0 0 0\n", "PathRepository:Line missing", 0, 0},
        // A blank name line keeps the name before it: the second path refills the first.
        {"Total:2\nfirst\n1\n0 0 0\n\n2\n1 1 1\n2 2 2\n",
         "PathRepository 'data\\art\\r': expecting new path name", 1, 2},
    };
    for (const Case& c : cases)
    {
        Write("data/art/r", c.text);
        LoadRepository("r");
        EXPECT_TRUE(Logged(c.message)) << c.text;
        PATHMASTER* first = Path("first");
        EXPECT_EQ(first != nullptr, c.paths > 0) << c.text;
        if (first)
        {
            EXPECT_EQ(first->GetPointCount(), static_cast<unsigned int>(c.lastPoints)) << c.text;
        }
        // Both masters go before the next case. A "first" left over from the second case would be
        // found in the third, which expects no path.
        g_PATHREPOSITORYManager->RemoveMaster(g_PATHREPOSITORYManager->FindMaster("repository")->GetSafeId());
        if (first)
            g_PATHManager->RemoveMaster(first->GetSafeId());
    }
}

TEST_F(PathDiscTest, DamagedBinaryRepositoriesKeepTheWholePathsBeforeTheDamage)
{
    const std::string whole = WriteRepositoryBinary(Tracks());
    // The second record (name "empty", no points) starts after the header and the first one.
    const size_t second = 16 + 4 + 4 + 4 + 3 * 12;
    // The second record starts at 16 + 4 + 4 + 4 + 36 = 64: header, name length, the four letters
    // of "bent", point count and three samples of 12 bytes. Its first byte belongs to the name
    // length, and the changed length runs past the end of the file.
    std::string hugeName = whole;
    hugeName[second] = '\x7f';
    std::string hugeCount = whole;
    // Past the 4 bytes of name length and the 5 letters of "empty" lies the point count, at 64 + 9
    // = 73. No samples follow it, so a count above 0 asks for more than the file holds.
    hugeCount[second + 4 + 5] = '\x40';
    // The flag says whether "bent" survives. Cut 5 bytes short of its end, its last sample is
    // incomplete and the whole path is dropped, not just that sample.
    const struct
    {
        std::string bytes;
        bool bent;
    } cases[] = {
        {whole.substr(0, 10), false},         // no header
        {whole.substr(0, second - 5), false}, // cut in the first track's samples
        {whole.substr(0, second + 6), true},  // cut in the second name
        {hugeName, true},
        {hugeCount, true},
    };
    for (const auto& c : cases)
    {
        Write("data/art/d.bin", c.bytes);
        LoadRepository("d");
        EXPECT_EQ(Path("bent") != nullptr, c.bent) << c.bytes.size();
        // The damage reaches "empty" in each case, so no master may appear under its name, not
        // even one without points.
        EXPECT_EQ(Path("empty"), nullptr) << c.bytes.size();
        if (PATHMASTER* bent = Path("bent"))
        {
            EXPECT_EQ(bent->GetPointCount(), 3u);
            // Removed so that the next case cannot find this path and take it for its own.
            g_PATHManager->RemoveMaster(bent->GetSafeId());
        }
        g_PATHREPOSITORYManager->RemoveMaster(g_PATHREPOSITORYManager->FindMaster("repository")->GetSafeId());
    }
    EXPECT_TRUE(Logged("PathRepository 'data\\art\\d.bin': path 1 of 2 is cut: the rest is not read"));
}

TEST_F(PathDiscTest, RepositoryFileNamesStayOnTheDisc)
{
    std::ofstream(m_top / "outside.bin", std::ios::binary) << WriteRepositoryBinary(Tracks());
    LoadRepository("../outside");
    EXPECT_EQ(Path("bent"), nullptr);
    // A missing path alone would also fit a file that was not found. The message shows that the
    // name itself was refused, when it was set.
    EXPECT_TRUE(Logged("PATHREPOSITORYMASTER::SetFileName - file name ../outside leaves the disc: not read"));
    g_PATHREPOSITORYManager->RemoveMaster(g_PATHREPOSITORYManager->FindMaster("repository")->GetSafeId());
    // No file name: nothing read, nothing said.
    const size_t lines = m_log.Count();
    LoadRepository("");
    EXPECT_EQ(m_log.Count(), lines);
    // The file name is an attribute that scripts set.
    ASSERT_TRUE(SCRIPTCALLS::RunLua("resources['PARE:repository'].FileName = 'set.rep'"));
    // The name reads back as the script gave it, without the data/art folder in front.
    EXPECT_STREQ(static_cast<PATHREPOSITORYMASTER*>(g_PATHREPOSITORYManager->FindMaster("repository"))
                     ->GetFileName()
                     .S(),
                 "set.rep");
}
