// The sample disc's first screen, headless: in the bottom-right corner a stream of sparks rises from the actor
// "windstream", and the field actor "windfield", a wind along +x, bends its upper half to the right. The same
// disc with the wind's Value at 0 shows the stream rising straight. Two runs give the same frames.
//
// The screen places come from the map's positions seen through the main camera at rest ((0.4, 1.8, -9), 14
// degrees down, 60 degrees wide, 640 x 456; see SampleDiscPaths_test.cpp), worked out apart from the engine:
// the sparks leave (3.09, -1.69, -4) (x 582, y 440) upwards at 1.3 units a second in a cone of 2 degrees and
// live 1.1 s, so that without wind they end at (3.09, -0.26) (x 599 +- 5, y 310). The wind (radius 0.9 about
// (3.3, -0.2), 1.5 a second squared on a mass of 1) takes them from y -1.075 (after 0.47 s, y 386) on: by the
// end of their life they have gone 0.75 x 0.63^2 = 0.3 units right, to x 629 +- 5 at y 310 (x 618 at y 322).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
// The main camera rests from frame 700 (SampleDiscPaths_test.cpp).
constexpr int FIRST_FRAME = 720, LAST_FRAME = 800, EVERY = 40;

// The sparks' colour (230, 70, 20) added onto the background (40, 72, 136): red well above the background's,
// its blue kept. Right of x 572 nothing else on the screen has both.
bool Spark(uint32_t pixel)
{
    const int r = pixel >> 16 & 255, g = pixel >> 8 & 255, b = pixel & 255;
    return r >= 120 && b >= 120 && r > g + 30;
}

int Sparks(const PICTURE& frame, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += Spark(frame.At(x, y)) ? 1 : 0;
    return count;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MOONVALERUN RunFirstScreen(TESTDISC& disc, const std::string& folder)
{
    return RunMoonvale(disc, {"--frames", std::to_string(LAST_FRAME + 1), "--capture", folder, "--capture-every",
                              std::to_string(EVERY), "--mute", "--input", WriteBootSkipInput(disc)});
}

// A copied disc and the frames of one run on it.
struct FIRSTSCREEN
{
    std::unique_ptr<TESTDISC> m_disc;
    std::string m_folder;
    MOONVALERUN m_run;
    std::vector<PICTURE> m_frames;

    // `calm`: the wind's Value set to 0 in the copy's map.
    void Run(const char* name, bool calm)
    {
        m_disc = std::make_unique<TESTDISC>();
        CopySampleDisc(m_disc->Root());
        if (calm)
        {
            std::string map = Bytes(m_disc->Root() + "/data/maps/disc.kxm");
            const std::string wind = "<p n=\"Value\" k=\"_value\">1.5</p>";
            const size_t at = map.find(wind, map.find("name=\"windfield\""));
            ASSERT_NE(at, std::string::npos);
            map.replace(at, wind.size(), "<p n=\"Value\" k=\"_value\">0</p>");
            m_disc->Write("data/maps/disc.kxm", map);
        }
        m_folder = m_disc->Root() + "-" + name;
        m_run = RunFirstScreen(*m_disc, m_folder);
        for (int frame = FIRST_FRAME; frame <= LAST_FRAME; frame += EVERY)
            m_frames.push_back(ReadPng(FramePath(m_folder, frame)));
    }

    void Clear()
    {
        std::filesystem::remove_all(m_folder);
        m_frames.clear();
        m_disc.reset();
    }
};

class SampleDiscField : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_windy.Run("field-frames", false);
        s_calm.Run("field-frames-calm", true);
    }

    static void TearDownTestSuite()
    {
        s_windy.Clear();
        s_calm.Clear();
    }

    void SetUp() override
    {
        for (const FIRSTSCREEN* screen : {&s_windy, &s_calm})
        {
            ASSERT_EQ(screen->m_run.m_exitCode, 0) << screen->m_run.m_output;
            for (const PICTURE& frame : screen->m_frames)
                ASSERT_FALSE(frame.Empty());
        }
    }

    static FIRSTSCREEN s_windy;
    static FIRSTSCREEN s_calm;
};

FIRSTSCREEN SampleDiscField::s_windy;
FIRSTSCREEN SampleDiscField::s_calm;
} // namespace

TEST_F(SampleDiscField, TheWindBendsTheStreamsUpperHalfToTheRight)
{
    for (size_t i = 0; i < s_windy.m_frames.size(); ++i)
    {
        const int frame = FIRST_FRAME + EVERY * static_cast<int>(i);
        const PICTURE& windy = s_windy.m_frames[i];
        const PICTURE& calm = s_calm.m_frames[i];
        // The foot, below the wind: at x 582 to 588 in both.
        EXPECT_GT(Sparks(windy, 572, 395, 600, 430), 0) << frame;
        EXPECT_GT(Sparks(calm, 572, 395, 600, 430), 0) << frame;
        // The top rows: right of x 607 with the wind and never left of it; left of it without.
        EXPECT_GT(Sparks(windy, 608, 300, 640, 322), 0) << frame;
        EXPECT_EQ(Sparks(windy, 572, 300, 607, 322), 0) << frame;
        EXPECT_GT(Sparks(calm, 572, 300, 607, 322), 0) << frame;
        EXPECT_EQ(Sparks(calm, 608, 300, 640, 322), 0) << frame;
    }
}

TEST_F(SampleDiscField, ASecondRunGivesTheSameFrames)
{
    FIRSTSCREEN again;
    again.Run("field-frames-again", false);
    ASSERT_EQ(again.m_run.m_exitCode, 0) << again.m_run.m_output;
    for (int frame = FIRST_FRAME; frame <= LAST_FRAME; frame += EVERY)
        EXPECT_EQ(Bytes(FramePath(s_windy.m_folder, frame)), Bytes(FramePath(again.m_folder, frame))) << frame;
    again.Clear();
}
