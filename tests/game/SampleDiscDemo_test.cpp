// The sample disc's built-in demo end to end: the game runs headless on a copy of the sample disc with the
// demo's input file (tools/demo/match.txt): from the first screen to the main menu, the lobby where two
// remotes join, four rounds of questions answered by the pad, by shaking and by putting pictures in order, to
// the final score screen. Each answer's points are checked against the time it came, the final scores and the
// winner the game reports against the scores worked out again from the screens' record of the answers (the
// points each answer was given with, then right or wrong player by player), and the last frame shows the
// final score screen. The run logs no error, and its sound stays below full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "MatchRecord.h"
#include "SampleDiscRun.h"

namespace
{
// The demo reaches its final score at about frame 20,000 and stays on it; the run stops a little later.
constexpr int FRAMES = 21000;
constexpr int RUN_TIMEOUT_MS = 1500000;
} // namespace

using matchrecord::Count;

TEST(SampleDiscDemo, TwoPlayersPlayTheDemoMatchToTheFinalScoreTheRecordGives)
{
#ifdef KORVAN_SANITIZE
    // Some ten times slower there, the whole demo would outlast the suite; the tests' match disc plays a
    // whole match under the sanitizers.
    GTEST_SKIP() << "the demo's whole match is played in the normal build only";
#endif
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string folder = disc.Root() + "-demo-frames";
    std::filesystem::create_directories(folder);
    MOONVALERUNOPTIONS options;
    options.m_timeoutMs = RUN_TIMEOUT_MS;
    const MOONVALERUN run = RunMoonvale(disc,
                                        {"--input", MOONVALE_DEMO_INPUT, "--frames", std::to_string(FRAMES),
                                         "--log", "log", "--capture-audio", folder + "/demo.wav", "--capture",
                                         folder, "--capture-every", std::to_string(FRAMES)},
                                        options);
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    // A good run logs no error (each would be the disc asking for what the engine refuses, or a fault), and
    // the host's reads are all the disc's whole aligned units.
    const size_t error = output.find("[error]");
    EXPECT_EQ(error, std::string::npos) << output.substr(error == std::string::npos ? 0 : error, 200);
    EXPECT_EQ(output.find("not reading aligned to 32 bytes"), std::string::npos);

    // The road: the main menu, the lobby with both players, the four rounds, the final score.
    EXPECT_EQ(
        FirstOutOfOrder(output, {"Main menu shown", "Lobby: player 1 joined", "Lobby: player 2 joined",
                                 "Lobby: the match starts with 2 players", "Round intro shown: round 1",
                                 "Round intro shown: round 2", "Round intro shown: round 3",
                                 "Round intro shown: round 4", "The winner player is", "Final score shown"}),
        "");
    EXPECT_EQ(Count(output, "Score recap shown"), 3);
    // Each answering mode came up: pictures in order, buzz-ins, and the answers dealt into the four labels.
    EXPECT_GT(Count(output, "Question shown: Sequentials"), 0);
    EXPECT_GT(Count(output, "Buzz in: player"), 0);
    const std::regex answers("Answers shown: ([^|\\n]+) \\| ([^|\\n]+) \\| ([^|\\n]+) \\| ([^|\\n]+)\\n");
    const auto dealt =
        std::distance(std::sregex_iterator(output.begin(), output.end(), answers), std::sregex_iterator());
    EXPECT_EQ(dealt, Count(output, "Answers shown:")) << "every deal shows four answers";
    // At least the text questions: three in each of rounds 1 to 3, six in the final round.
    EXPECT_GE(dealt, 15);

    // Each sequence's pictures are named by the items the game put in their slots: the names in the order of
    // the right answer's code (the slots of the first, second and third item) are the right answer's items.
    const std::regex shownLine("Sequence shown: (.+) \\| (.+) \\| (.+) for (.+)");
    const std::regex answerLine("Sequence answer: ([1-3])([1-3])([1-3])");
    int sequences = 0;
    // The names in slots 1 to 3 and the right answer of the sequence shown last (empty: none waits).
    std::vector<std::string> shown;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        if (std::regex_search(line, match, shownLine))
            shown = {match[1].str(), match[2].str(), match[3].str(), match[4].str()};
        else if (!shown.empty() && std::regex_search(line, match, answerLine))
        {
            std::string inOrder;
            for (int item = 1; item <= 3; ++item)
                inOrder += (item > 1 ? ", " : "") + shown[std::stoi(match[item].str()) - 1];
            EXPECT_EQ(inOrder, shown[3]);
            ++sequences;
            shown.clear();
        }
    }
    EXPECT_EQ(sequences, Count(output, "Question shown: Sequentials"));

    // Each answer's points are those the rule gives for the time it came, and the final scores and the winner
    // the game reports are those the answers give. A first match on a new storage: the accumulated score the
    // final screen shows is the winner's total.
    const matchrecord::CLOCKCHECK clock = matchrecord::CheckPointsAgainstTheClock(
        output, matchrecord::ReadPuzzleTimes(disc.Root() + "/data/templates/puzzletype.kxr"));
    EXPECT_GT(clock.m_timed, 0);
    const matchrecord::FINAL final = matchrecord::CheckFinalScores(output);
    EXPECT_EQ(final.m_accumulated, final.m_best);

    // The sound never reaches full scale: its peak stays below -1 dBFS, where a voice line over an answer's
    // click once clipped.
    // (The WAV, some 67 MB, is read a block at a time: the tests' heap does not hold it whole.)
    FILE* wav = std::fopen((folder + "/demo.wav").c_str(), "rb");
    ASSERT_NE(wav, nullptr);
    ASSERT_EQ(std::fseek(wav, 44, SEEK_SET), 0);
    static int16_t block[65536];
    int loudest = 0;
    size_t samples = 0, loudestAt = 0;
    for (size_t got; (got = std::fread(block, sizeof block[0], 65536, wav)) > 0; samples += got)
        for (size_t i = 0; i < got; ++i)
            if (std::abs(int{block[i]}) > loudest)
            {
                loudest = std::abs(int{block[i]});
                loudestAt = samples + i;
            }
    std::fclose(wav);
    EXPECT_GT(samples, size_t{FRAMES - 1} * 800 * 2);
    EXPECT_LT(loudest / 32768.0, std::pow(10.0, -1.0 / 20.0))
        << "at " << static_cast<double>(loudestAt / 2) / 48000.0 << " s";

    // The last frame is the final score screen.
    samplediscrun::ExpectFinalScoreScreen(samplediscrun::Frame(folder, FRAMES));
    std::filesystem::remove_all(folder);
}
