// The match stands still behind its pauses, end to end on a copy of the sample disc: a remote that goes away
// during a puzzle's tutorial holds the tutorial until it is back, and a player's own pause (+) holds the
// round intro, the tutorial, the question's feedback and the score recap, whose screens count their time on
// the match's clock, also when the Home menu opens and closes over it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/MoonvaleRun.h"
#include "SampleDiscRun.h"
#include "app/Pictures.h"

using samplediscrun::DemoEvents;
using samplediscrun::InputFile;

namespace
{
// Remote 1 taps + at `frame` (the match's pause) and again at `until` (the pause screen's + goes on).
void PlusPause(std::multimap<int, std::string>& events, int frame, int until)
{
    for (int at : {frame, until})
    {
        events.emplace(at, "1 press plus");
        events.emplace(at + 2, "1 release plus");
    }
}

// What the log says each time the match moves on.
const char* const PROGRESS[] = {"Round intro shown", "Tutorial shown", "Question shown", "Response:",
                                "Sequence answer", "Scores:",         "Score recap shown"};

// The log between each `from` and the next `to` after it, with where it starts.
std::vector<std::pair<size_t, std::string>> Windows(const std::string& output, const std::string& from,
                                                    const std::string& to)
{
    std::vector<std::pair<size_t, std::string>> windows;
    for (size_t start = output.find(from); start != std::string::npos; start = output.find(from, start + 1))
    {
        const size_t end = output.find(to, start);
        windows.emplace_back(start, output.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return windows;
}

// The first progress text in `window`, or "".
std::string MovedIn(const std::string& window)
{
    for (const char* moved : PROGRESS)
        if (window.find(moved) != std::string::npos)
            return moved;
    return "";
}

// The last progress text before `at`.
std::string LastProgressBefore(const std::string& output, size_t at)
{
    std::string last;
    size_t lastAt = 0;
    for (const char* moved : PROGRESS)
    {
        const size_t found = output.rfind(moved, at);
        if (found != std::string::npos && (last.empty() || found > lastAt))
        {
            last = moved;
            lastAt = found;
        }
    }
    return last;
}

std::string Tail(const std::string& output) { return output.substr(output.size() > 4000 ? output.size() - 4000 : 0); }
} // namespace

// The round intro (3 s from about frame 662) is paused with + for 3 s from frame 700; the tutorial that
// follows (4 s) loses remote 2 at frame 1100 until frame 1400. Neither pause lets the match move on, and the
// question comes only once the remote is back.
TEST(SampleDiscPause, ARemoteAwayDuringTheTutorialHoldsItUntilItIsBack)
{
    std::multimap<int, std::string> events = DemoEvents(1650);
    PlusPause(events, 700, 880);
    events.emplace(1100, "2 disconnect");
    events.emplace(1400, "2 connect");
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("pauses.txt", InputFile(events));
    const MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/pauses.txt", "--frames", "1650", "--log", "log", "--mute"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);

    EXPECT_EQ(FirstOutOfOrder(output, {"Round intro shown: round 1", "Pause: player 1", "Pause ended",
                                       "Tutorial shown: Sequentials", "Pause screen shown",
                                       "Message shown: Remote not connected: Player 2", "Pause screen hidden",
                                       "Question shown: Sequentials"}),
              "");
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"Pause: player 1", "Pause ended"},
                                   {"Pause screen shown", "Pause screen hidden"}})
    {
        const auto windows = Windows(output, from, to);
        ASSERT_EQ(windows.size(), 1u) << from;
        EXPECT_EQ(MovedIn(windows[0].second), "") << from;
    }
}

// The round intro is paused with + at frame 700; the Home menu opens over the pause panel at frame 740 and
// closes at frame 800; the match stays paused until remote 1's + at frame 1000 ends the pause, and only then
// goes on to the tutorial.
TEST(SampleDiscPause, TheHomeMenuOverAPlayersPauseLeavesThePauseToThePlayer)
{
    std::multimap<int, std::string> events = DemoEvents(1300);
    PlusPause(events, 700, 1000);
    for (int at : {740, 800})
    {
        events.emplace(at, "1 press home");
        events.emplace(at + 1, "1 release home");
    }
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("home.txt", InputFile(events));
    const MOONVALERUN run = RunMoonvale(
        disc, {"--input", disc.Root() + "/home.txt", "--frames", "1300", "--log", "log", "--mute"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);

    EXPECT_EQ(FirstOutOfOrder(output, {"Round intro shown: round 1", "Pause: player 1", "Pause screen shown",
                                       "Pause screen hidden", "Pause ended", "Tutorial shown"}),
              "");
    const auto windows = Windows(output, "Pause: player 1", "Pause ended");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(MovedIn(windows[0].second), "");
}

// A party match (its first puzzle ends in the score recap) paused with + for 40 frames in every 180 from the
// match's start (the shortest of the screens, the tutorial, runs 240 frames): the pauses fall on the tutorial,
// the question, its feedback and the recap, and none lets the match move on; between them it plays on to the
// next puzzle's tutorial. The questions follow the random draws made before the match, the first screen's
// content among them: the frames leave room for a first puzzle longer than the shortest.
TEST(SampleDiscPause, APlayersPauseHoldsTheTutorialTheFeedbackAndTheRecap)
{
    constexpr int FRAMES = 4000;
    std::multimap<int, std::string> events = DemoEvents(FRAMES);
    // Down to the party play before the main menu's A.
    events.emplace(500, "1 press down");
    events.emplace(502, "1 release down");
    for (int frame = 700; frame + 40 < FRAMES; frame += 180)
        PlusPause(events, frame, frame + 40);
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    disc.Write("party.txt", InputFile(events));
    const MOONVALERUN run = RunMoonvale(
        disc, {"--input", disc.Root() + "/party.txt", "--frames", std::to_string(FRAMES), "--log", "log", "--mute"});
    const std::string& output = run.m_output;
    ASSERT_EQ(run.m_exitCode, 0) << Tail(output);

    EXPECT_EQ(FirstOutOfOrder(output, {"Main menu: party play", "Tutorial shown", "Question shown", "Scores:",
                                       "Score recap shown", "Tutorial shown"}),
              "");
    std::map<std::string, int> pausedOver;
    for (const auto& [at, window] : Windows(output, "Pause: player 1", "Pause ended"))
    {
        EXPECT_EQ(MovedIn(window), "") << "paused over " << LastProgressBefore(output, at);
        ++pausedOver[LastProgressBefore(output, at)];
    }
    for (const char* screen : {"Tutorial shown", "Question shown", "Scores:", "Score recap shown"})
        EXPECT_GT(pausedOver[screen], 0) << screen;
}
