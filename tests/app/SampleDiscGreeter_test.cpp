// The first screen's greeter on the sample disc, end to end and headless: it stands idling in the screen's
// bottom-right corner (columns 420 and up, rows 300 and up), and a remote's A (a player stepping up) blends it
// into its wave, whose animation events play the menu's sound and log it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
// The screen shows at about frame 380 (the boot screens skipped at 100); A at frame 600 starts the wave,
// whose arm is up a second later.
constexpr int IDLE_FRAME = 560, WAVE_FRAME = 660, LAST_FRAME = 700;

// Pixels of the colour (as the video path shows it) in columns x0..x1, rows y0..y1.
int Count(const PICTURE& frame, uint32_t colour, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            count += NearColour(frame.At(x, y), colour, 30);
    return count;
}
} // namespace

TEST(SampleDiscGreeter, TheGreeterIdlesOnTheFirstScreenAndWavesWhenAPlayerPressesA)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string folder = disc.Root() + "-greeter-frames";
    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(LAST_FRAME), "--capture", folder,
                                         "--capture-every", "20", "--log", "log", "--input",
                                         WriteBootSkipInput(disc, "600 1 press A\n601 1 release A\n")});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    std::istringstream lines(run.m_output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.find("[error]") != std::string::npos && line.find("greeter") != std::string::npos)
            << line;
    // Its two sound events, once the A has been let go.
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"Init screen shown", "A released", "Greeter: wave sound",
                                             "Greeter: wave sound"}),
              "")
        << run.m_output;

    const PICTURE idle = ReadPng(FramePath(folder, IDLE_FRAME));
    const PICTURE wave = ReadPng(FramePath(folder, WAVE_FRAME));
    ASSERT_FALSE(idle.Empty());
    ASSERT_FALSE(wave.Empty());
    const uint32_t cloth = ShownColour(230, 110, 40);
    const uint32_t skin = ShownColour(240, 196, 150);
    // Its body (cloth) stands in the corner in both.
    EXPECT_GT(Count(idle, cloth, 500, 340, 600, 450), 1000);
    EXPECT_GT(Count(wave, cloth, 500, 340, 600, 450), 1000);
    // Right of its head, above its shoulders, its raised arm and hand only while it waves.
    EXPECT_LT(Count(idle, skin, 560, 300, 610, 345), 10);
    EXPECT_GT(Count(wave, skin, 560, 300, 610, 345), 60);
}
