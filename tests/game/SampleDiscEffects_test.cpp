// The effects of the sample disc's game screens end to end, on the party match of five questions
// (tools/demo/party5.txt) captured every 5 frames: its one right answer, player 2's (the second panel) on the
// third question, bursts the panel into sparks while the points won are counted up above it; at the final
// score the winner's composition plays on the winner's row: a comet with its ribbon trail going round the
// row, confetti and sparks. What the effects add is told from the frame before they start (the screen is
// still then). A second run pauses the match with + during the count and on the final score: the picture
// stands still there, and until the first pause it is the first run's, frame for frame. (The particles draw
// on the console's generator, which the match draws on too: a disc without them plays other questions after
// its first right answer.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "SampleDiscRun.h"

using samplediscrun::DemoEvents;
using samplediscrun::Frame;
using samplediscrun::InputFile;

namespace
{
constexpr int EVERY = 5;
// The right answer comes at about frame 4,725, the final score at about frame 8,490 (the recaps, tutorials
// and questions between them are looked past).
constexpr int LOOK_FROM = 4650;
constexpr int FINAL_FROM = 8400;
constexpr int LOOK_TO = 8650;
// The pausing run: + during the count (100 frames) and on the final score (100 frames, which it reaches
// 100 frames later than the others).
constexpr int COUNT_PAUSE = 4760;
constexpr int FINAL_PAUSE = 8700;
constexpr int PAUSE_FRAMES = 100;
constexpr int FRAMES = 8850;
constexpr int PAUSED_FRAMES = 8950;
constexpr int RUN_TIMEOUT_MS = 1200000;

struct AREA
{
    int m_x0, m_x1, m_y0, m_y1;
};
// Above the second panel (which starts at row 402): the sparks and the counted points (the pause panel ends
// above it).
constexpr AREA ABOVE_PANEL{140, 350, 305, 400};
// The line of the counted points, on the time bars.
constexpr AREA COUNT_LINE{140, 350, 355, 392};
constexpr AREA WHOLE{0, 640, 0, 456};
// The top of the final score, where the confetti falls.
constexpr AREA CONFETTI{0, 640, 0, 140};
// The final score's rows and around them, where the comet goes (below the title, above the totals).
constexpr AREA WINNER_BAND{0, 640, 100, 300};
// The rows' gold totals (two players: rows 1 and 2).
constexpr AREA TOTALS{400, 576, 140, 236};

bool Inside(const AREA& area, int x, int y)
{
    return x >= area.m_x0 && x < area.m_x1 && y >= area.m_y0 && y < area.m_y1;
}

int Channel(uint32_t colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}
bool Bright(uint32_t c)
{
    return Channel(c, 16) >= 215 && Channel(c, 8) >= 215 && Channel(c, 0) >= 215;
}
// The trail's gold to orange.
bool Warm(uint32_t c)
{
    return Channel(c, 16) >= 200 && Channel(c, 8) >= 120 && Channel(c, 0) <= 160;
}
// The confetti's red to blue, away from the screens' dark blue.
bool Confetti(uint32_t c)
{
    return Channel(c, 16) >= 150 ? Channel(c, 8) <= 110 : Channel(c, 0) >= 150;
}

struct RUNFRAMES
{
    std::string m_folder;
    PICTURE At(int frame) const
    {
        PICTURE picture = ReadPng(Frame(m_folder, frame));
        EXPECT_FALSE(picture.Empty()) << Frame(m_folder, frame);
        return picture;
    }
};

// The pixels of `area` that differ from the frame before the effects began and pass `test`, with the leftmost
// and rightmost of them.
struct ADDED
{
    int m_count = 0;
    int m_left = 1 << 20;
    int m_right = -1;
    int Width() const { return m_right >= m_left ? m_right - m_left + 1 : 0; }
};
template <class TEST> ADDED Added(const PICTURE& shown, const PICTURE& before, const AREA& area, TEST test)
{
    ADDED added;
    if (shown.Empty() || before.Empty())
        return added;
    for (int y = area.m_y0; y < area.m_y1; ++y)
        for (int x = area.m_x0; x < area.m_x1; ++x)
        {
            const uint32_t colour = shown.At(x, y);
            if (colour == before.At(x, y) || !test(colour))
                continue;
            ++added.m_count;
            added.m_left = std::min(added.m_left, x);
            added.m_right = std::max(added.m_right, x);
        }
    return added;
}

// The pixels of `area` outside `skip` that pass `test`.
template <class TEST>
int Count(const PICTURE& picture, const AREA& area, TEST test, const AREA* skip = nullptr)
{
    int count = 0;
    if (picture.Empty())
        return 0;
    for (int y = area.m_y0; y < area.m_y1; ++y)
        for (int x = area.m_x0; x < area.m_x1; ++x)
            count += !(skip && Inside(*skip, x, y)) && test(picture.At(x, y));
    return count;
}

int DifferingPixels(const PICTURE& a, const PICTURE& b, const AREA& area)
{
    int differing = 0;
    for (int y = area.m_y0; y < area.m_y1; ++y)
        for (int x = area.m_x0; x < area.m_x1; ++x)
            differing += a.At(x, y) != b.At(x, y);
    return differing;
}

void PlusPause(std::multimap<int, std::string>& events, int frame)
{
    // The release of the + that paused arms the pause screen's +, whose next release goes on.
    for (int at : {frame, frame + PAUSE_FRAMES})
    {
        events.emplace(at, "1 press plus");
        events.emplace(at + 2, "1 release plus");
    }
}

MOONVALERUN RunParty(TESTDISC& disc, const std::multimap<int, std::string>& events, int frames,
                     const std::string& folder)
{
    disc.Write("input.txt", InputFile(events));
    std::filesystem::create_directories(folder);
    MOONVALERUNOPTIONS options;
    options.m_timeoutMs = RUN_TIMEOUT_MS;
    return RunMoonvale(disc,
                       {"--input", disc.Root() + "/input.txt", "--frames", std::to_string(frames), "--log",
                        "log", "--mute", "--capture", folder, "--capture-every", std::to_string(EVERY)},
                       options);
}

std::string Tail(const std::string& output)
{
    return output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
}
} // namespace

TEST(SampleDiscEffects, ARightAnswerAndTheWinnerShowTheirEffectsOnGameTimeAndThePauseHoldsThem)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "whole matches on the sample disc are played in the normal build only";
#endif
    const std::string party = std::string(MOONVALE_MATCH_INPUTS) + "/party5.txt";
    const std::multimap<int, std::string> events = DemoEvents(PAUSED_FRAMES, party);

    TESTDISC withEffects;
    CopySampleDisc(withEffects.Root());
    const RUNFRAMES effects{withEffects.Root() + "-frames"};
    const MOONVALERUN run = RunParty(withEffects, events, FRAMES, effects.m_folder);
    ASSERT_EQ(run.m_exitCode, 0) << Tail(run.m_output);
    EXPECT_EQ(run.m_output.find("[error]"), std::string::npos);
    EXPECT_NE(run.m_output.find("Effects: player 2 counts 2000 points"), std::string::npos);
    EXPECT_NE(run.m_output.find("Effects: the winner's composition on row 2"), std::string::npos);

    // The right answer: the first frame that shows the sparks above the second panel (gold to orange: never
    // as bright as the counted points' white) and the count's first number, against the one before.
    int burst = 0;
    for (int frame = LOOK_FROM; frame <= LOOK_TO && !burst; frame += EVERY)
    {
        const PICTURE shown = effects.At(frame), before = effects.At(frame - EVERY);
        if (Added(shown, before, ABOVE_PANEL, Warm).m_count > 20 &&
            Added(shown, before, COUNT_LINE, Bright).m_count > 20)
            burst = frame;
    }
    ASSERT_GT(burst, 0) << "no sparks over the second panel";
    ASSERT_LT(burst, COUNT_PAUSE);
    const PICTURE before = effects.At(burst - EVERY);
    // Sparks fly apart: two sixths of a second later they are spread wider than half the panel.
    const ADDED sparks = Added(effects.At(burst + 2 * EVERY), before, ABOVE_PANEL, Warm);
    EXPECT_GT(sparks.m_count, 150);
    EXPECT_GT(sparks.Width(), 75);
    // The count: a number every 4 frames for 60 frames (each number's effect logs it), from 0 up to the
    // 2,000 points won in steps of a fifteenth; the last grows a quarter and holds until frame 84, the sparks
    // gone out by then: "2,000", five of the font's glyphs wide.
    std::vector<int> shown;
    for (size_t at = run.m_output.find("Effects: shown "); at != std::string::npos;
         at = run.m_output.find("Effects: shown ", at + 1))
        shown.push_back(std::atoi(run.m_output.c_str() + at + std::strlen("Effects: shown ")));
    ASSERT_GE(shown.size(), 16u);
    const std::vector<int> lastCount(shown.end() - 16, shown.end());
    for (int step = 0; step <= 15; ++step)
        EXPECT_EQ(lastCount[static_cast<size_t>(step)], 2000 * step / 15) << "step " << step;
    EXPECT_GT(Added(effects.At(burst), before, COUNT_LINE, Bright).m_count, 20) << "the count's first number";
    const ADDED last = Added(effects.At(burst + 80), before, COUNT_LINE, Bright);
    EXPECT_GT(last.Width(), 60);
    EXPECT_LT(last.Width(), 120);
    // It rises and fades, and is gone by frame 148, the sparks before it.
    EXPECT_EQ(Added(effects.At(burst + 155), before, ABOVE_PANEL, Bright).m_count, 0);
    EXPECT_EQ(Added(effects.At(burst + 155), before, ABOVE_PANEL, Warm).m_count, 0);

    // The final score: the first frame of the winner's composition (gold to orange but for the rows' totals).
    int final = 0;
    for (int frame = FINAL_FROM; frame <= LOOK_TO && !final; frame += EVERY)
        if (Count(effects.At(frame), WINNER_BAND, Warm, &TOTALS) > 40)
            final = frame;
    ASSERT_GT(final, 0) << "no trail on the final score";
    ASSERT_LT(final + 40 + PAUSE_FRAMES, FINAL_PAUSE);
    // The ribbon trail round the winner's row: gold to orange in every frame, and
    // somewhere else a sixth of a second later.
    for (int frame = final + 20; frame <= final + 140; frame += 20)
    {
        const PICTURE now = effects.At(frame);
        EXPECT_GT(Count(now, WINNER_BAND, Warm, &TOTALS), 40) << "frame " << frame;
        EXPECT_GT(DifferingPixels(now, effects.At(frame + 10), WINNER_BAND), 100) << "frame " << frame;
    }
    // The confetti, red to blue, above the rows.
    EXPECT_GT(Count(effects.At(final + 30), CONFETTI, Confetti), 100);

    // The + pauses: the paused run's frames are the effects run's until the first pause, then stand still.
    TESTDISC paused;
    CopySampleDisc(paused.Root());
    std::multimap<int, std::string> pausing = events;
    PlusPause(pausing, COUNT_PAUSE);
    PlusPause(pausing, FINAL_PAUSE);
    const RUNFRAMES held{paused.Root() + "-frames"};
    const MOONVALERUN pausedRun = RunParty(paused, pausing, PAUSED_FRAMES, held.m_folder);
    ASSERT_EQ(pausedRun.m_exitCode, 0) << Tail(pausedRun.m_output);
    EXPECT_EQ(pausedRun.m_output.find("[error]"), std::string::npos);
    for (int frame = burst - 2 * EVERY; frame <= COUNT_PAUSE; frame += EVERY)
        EXPECT_EQ(DifferingPixels(held.At(frame), effects.At(frame), WHOLE), 0) << "frame " << frame;
    for (const int pause : {COUNT_PAUSE, FINAL_PAUSE})
    {
        const PICTURE start = held.At(pause + 10);
        for (int frame = pause + 30; frame < pause + PAUSE_FRAMES; frame += 30)
            EXPECT_EQ(DifferingPixels(start, held.At(frame), pause == COUNT_PAUSE ? ABOVE_PANEL : WHOLE), 0)
                << "paused at " << frame;
    }
    // Over the same stretch of the count the effects run moves on.
    EXPECT_GT(DifferingPixels(effects.At(COUNT_PAUSE + 10), effects.At(COUNT_PAUSE + 70), ABOVE_PANEL), 50);

    for (const std::string& folder : {effects.m_folder, held.m_folder})
        std::filesystem::remove_all(folder);
}
