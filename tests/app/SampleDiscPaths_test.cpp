// The sample disc's first screen, headless: in the top-right corner a runner follows a closed Hermite path
// round a ring, its point scripts turning it green at the loop's rightmost point and gold at its leftmost; a
// spawner fills the ring with sixteen white beads that a trigger counts on the screen's label as they pass
// through it; in the bottom-left corner a ribbon from red to yellow and an electric arc run between two
// posts. The frames come from the main camera at its resting place (0.4, 1.8, -9), turned 14 degrees down, 60
// degrees wide on a 4:3 picture of 640 x 456; the screen places below are the map's positions seen through
// it (worked out apart from the engine). With KORVAN_PICTURES_DIR set the frames looked at are copied there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
// The loop's and the ring's centre; the loop's radius on the screen (0.68 units 7 units away) and the
// beads' (0.4 units).
constexpr int CENTRE_X = 566, CENTRE_Y = 84;
constexpr float ORBIT_RADIUS = 52.0f, RING_RADIUS = 32.0f;
// The posts at x 18 and 112 (y 410, 6 units away); the ribbon across them at y 396, the arc's line at y 422,
// bent at most 0.3 units (28 rows) either way.
constexpr int POST_A_X = 18, POST_B_X = 112, RIBBON_Y = 396, ARC_Y = 422, ARC_BEND = 28;

// The first screen is up by frame 400 (the boot screens skipped); the main camera rests from 5 s after it.
// The sixteenth bead is spawned 7.5 s after the map is loaded and is through the gate 0.6 s later.
constexpr int FIRST_FRAME = 700, LAST_FRAME = 1000, EVERY = 20;

struct RGB
{
    int r, g, b;
};

RGB Colour(uint32_t pixel)
{
    return {static_cast<int>(pixel >> 16 & 255), static_cast<int>(pixel >> 8 & 255),
            static_cast<int>(pixel & 255)};
}

bool Near(uint32_t pixel, RGB expected, int tolerance = 24)
{
    const RGB c = Colour(pixel);
    return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
           std::abs(c.b - expected.b) <= tolerance;
}

// The decals' colour textures (hud/c_gold, hud/c_right, hud/c_white).
constexpr RGB GOLD{232, 188, 56}, GREEN{44, 168, 76}, WHITE{236, 236, 240};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

float DistanceFromCentre(int x, int y)
{
    return std::hypot(static_cast<float>(x - CENTRE_X), static_cast<float>(y - CENTRE_Y));
}

// The runner in one frame: the gold or green pixels of the top-right corner (right of the yellow text that
// ends at x 508), and where their middle is.
struct RUNNER
{
    int m_gold = 0, m_green = 0;
    float m_x = 0.0f, m_y = 0.0f;
};

RUNNER FindRunner(const PICTURE& frame)
{
    RUNNER runner;
    for (int y = 0; y <= 150; ++y)
        for (int x = 512; x < 640; ++x)
        {
            const uint32_t p = frame.At(x, y);
            const bool gold = Near(p, GOLD, 16), green = Near(p, GREEN, 16);
            if (!gold && !green)
                continue;
            runner.m_gold += gold;
            runner.m_green += green;
            runner.m_x += static_cast<float>(x);
            runner.m_y += static_cast<float>(y);
        }
    const int count = runner.m_gold + runner.m_green;
    if (count > 0)
    {
        runner.m_x /= static_cast<float>(count);
        runner.m_y /= static_cast<float>(count);
    }
    return runner;
}

// The label's pixels: the square of 32 about the ring's centre, inside the beads.
std::vector<uint32_t> LabelPixels(const PICTURE& frame)
{
    std::vector<uint32_t> pixels;
    for (int y = CENTRE_Y - 16; y < CENTRE_Y + 16; ++y)
        for (int x = CENTRE_X - 16; x < CENTRE_X + 16; ++x)
            pixels.push_back(frame.At(x, y));
    return pixels;
}

int BrightPixels(const std::vector<uint32_t>& pixels)
{
    int count = 0;
    for (uint32_t p : pixels)
        count += Colour(p).r > 170 && Colour(p).g > 170 && Colour(p).b > 170;
    return count;
}

void KeepFrame(const std::string& folder, int frame, const char* name)
{
    const char* pictures = std::getenv("KORVAN_PICTURES_DIR");
    if (!pictures)
        return;
    std::error_code ignored;
    std::filesystem::copy_file(FramePath(folder, frame), std::string(pictures) + "/" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

MOONVALERUN RunFirstScreen(TESTDISC& disc, const std::string& folder)
{
    return RunMoonvale(disc, {"--frames", std::to_string(LAST_FRAME), "--capture", folder, "--capture-every",
                              std::to_string(EVERY), "--log", "log", "--input", WriteBootSkipInput(disc)});
}

// One run for the suite: its frames are only read.
class SampleDiscPaths : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_disc = std::make_unique<TESTDISC>();
        CopySampleDisc(s_disc->Root());
        s_folder = s_disc->Root() + "-path-frames";
        s_run = RunFirstScreen(*s_disc, s_folder);
        for (int frame = FIRST_FRAME; frame <= LAST_FRAME; frame += EVERY)
            s_frames.push_back(ReadPng(FramePath(s_folder, frame)));
    }

    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(s_folder);
        s_frames.clear();
        s_disc.reset();
    }

    void SetUp() override
    {
        ASSERT_EQ(s_run.m_exitCode, 0) << s_run.m_output;
        for (size_t i = 0; i < s_frames.size(); ++i)
            ASSERT_FALSE(s_frames[i].Empty()) << FIRST_FRAME + EVERY * static_cast<int>(i);
    }

    static const PICTURE& Frame(int frame) { return s_frames[(frame - FIRST_FRAME) / EVERY]; }

    static std::unique_ptr<TESTDISC> s_disc;
    static std::string s_folder;
    static MOONVALERUN s_run;
    static std::vector<PICTURE> s_frames;
};

std::unique_ptr<TESTDISC> SampleDiscPaths::s_disc;
std::string SampleDiscPaths::s_folder;
MOONVALERUN SampleDiscPaths::s_run;
std::vector<PICTURE> SampleDiscPaths::s_frames;
} // namespace

TEST_F(SampleDiscPaths, TheRunnerGoesRoundItsLoopGreenBelowAndGoldAboveAsItsPointScriptsSay)
{
    // The point scripts run each time the runner passes their points, the right one and the left one in turn.
    EXPECT_EQ(FirstOutOfOrder(s_run.m_output,
                              {"Init screen shown", "path runner: green past the right",
                               "path runner: gold past the left", "path runner: green past the right",
                               "path runner: gold past the left"}),
              "")
        << s_run.m_output;
    EXPECT_EQ(s_run.m_output.find("[error]"), std::string::npos) << s_run.m_output;

    int greenFrames = 0, goldFrames = 0;
    std::set<int> places;
    for (int frame = FIRST_FRAME; frame <= LAST_FRAME; frame += EVERY)
    {
        const RUNNER runner = FindRunner(Frame(frame));
        ASSERT_GT(runner.m_gold + runner.m_green, 60)
            << "the runner (0.2 units, 16 pixels wide) at " << frame;
        EXPECT_TRUE(runner.m_gold == 0 || runner.m_green == 0) << "one colour at a time, " << frame;
        const float distance =
            std::hypot(runner.m_x - static_cast<float>(CENTRE_X), runner.m_y - static_cast<float>(CENTRE_Y));
        EXPECT_NEAR(distance, ORBIT_RADIUS, 8.0f) << "on its loop at " << frame;
        // Away from the two points where the colour changes, the half of the loop tells the colour.
        if (runner.m_y > CENTRE_Y + 10)
        {
            EXPECT_GT(runner.m_green, 0) << "below the centre at " << frame;
            ++greenFrames;
        }
        else if (runner.m_y < CENTRE_Y - 10)
        {
            EXPECT_GT(runner.m_gold, 0) << "above the centre at " << frame;
            ++goldFrames;
            if (goldFrames == 1)
                KeepFrame(s_folder, frame, "firstscreen_runner_gold");
        }
        if (greenFrames == 1 && runner.m_y > CENTRE_Y + 10)
            KeepFrame(s_folder, frame, "firstscreen_runner_green");
        places.insert(static_cast<int>(runner.m_x) / 8 * 1000 + static_cast<int>(runner.m_y) / 8);
    }
    EXPECT_GT(greenFrames, 0);
    EXPECT_GT(goldFrames, 0);
    EXPECT_GT(places.size(), 8u) << "the runner moves";
}

TEST_F(SampleDiscPaths, TheSpawnerFillsTheRingAndTheTriggerCountsEachBeadOnTheLabel)
{
    // Sixteen beads, each counted once as it passes through the gate, in order.
    std::vector<std::string> counts = {"Init screen shown"};
    for (int i = 1; i <= 16; ++i)
        counts.push_back("beads through the gate: " + std::to_string(i) + "\n");
    EXPECT_EQ(FirstOutOfOrder(s_run.m_output, counts), "") << s_run.m_output;
    EXPECT_EQ(s_run.m_output.find("beads through the gate: 17"), std::string::npos);

    // The full ring: white beads about the centre at the ring's radius in most of its eight sectors (their
    // angles are random), none between the label and the ring, nor out to the runner's loop.
    const PICTURE& full = Frame(LAST_FRAME);
    KeepFrame(s_folder, LAST_FRAME, "firstscreen_ring");
    int onRing = 0, between = 0;
    std::set<int> sectors;
    for (int y = 0; y <= 150; ++y)
        for (int x = 500; x < 640; ++x)
        {
            if (!Near(full.At(x, y), WHITE, 16))
                continue;
            const float d = DistanceFromCentre(x, y);
            if (d > RING_RADIUS - 9.0f && d < RING_RADIUS + 9.0f)
            {
                ++onRing;
                const float angle =
                    std::atan2(static_cast<float>(y - CENTRE_Y), static_cast<float>(x - CENTRE_X));
                sectors.insert(static_cast<int>(std::floor((angle + 3.14159265f) / (3.14159265f / 4.0f))));
            }
            else if ((d > 17.0f && d <= RING_RADIUS - 9.0f) ||
                     (d >= RING_RADIUS + 9.0f && d < ORBIT_RADIUS - 10.0f))
                ++between;
        }
    EXPECT_GT(onRing, 16 * 40) << "sixteen beads of about 10 x 10 pixels, a few overlapping";
    EXPECT_GE(sectors.size(), 5u);
    EXPECT_EQ(between, 0);

    // The counter: text in the ring's middle, the same once the sixteenth bead is through, another number
    // while the ring was filling (at the first frame the camera rests, about 10 beads).
    const std::vector<uint32_t> last = LabelPixels(full);
    EXPECT_GT(BrightPixels(last), 20) << "two digits";
    EXPECT_EQ(LabelPixels(Frame(LAST_FRAME - 2 * EVERY)), last);
    EXPECT_GT(BrightPixels(LabelPixels(Frame(FIRST_FRAME))), 10);
    EXPECT_NE(LabelPixels(Frame(FIRST_FRAME)), last) << "the count went on";
    KeepFrame(s_folder, FIRST_FRAME, "firstscreen_counter_filling");
}

TEST_F(SampleDiscPaths, TheRibbonAndTheArcRunBetweenThePosts)
{
    const PICTURE& frame = Frame(LAST_FRAME);
    KeepFrame(s_folder, LAST_FRAME, "firstscreen_ribbon_arc");
    // The posts: white bars from y 388 to 431.
    for (int x : {POST_A_X, POST_B_X})
    {
        EXPECT_TRUE(Near(frame.At(x, 400), WHITE)) << std::hex << frame.At(x, 400);
        EXPECT_TRUE(Near(frame.At(x, 425), WHITE)) << std::hex << frame.At(x, 425);
        EXPECT_FALSE(Near(frame.At(x, 445), WHITE)) << "below the post";
    }
    // The ribbon, 0.1 units (9 rows) wide: red at the left post, yellow at the right one, orange between.
    const RGB left = Colour(frame.At(POST_A_X + 6, RIBBON_Y));
    const RGB middle = Colour(frame.At((POST_A_X + POST_B_X) / 2, RIBBON_Y));
    const RGB right = Colour(frame.At(POST_B_X - 6, RIBBON_Y));
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 90);
    EXPECT_GT(right.r, 200);
    EXPECT_GT(right.g, 190);
    EXPECT_GT(middle.g, left.g + 40);
    EXPECT_LT(middle.g, right.g - 40);
    EXPECT_LT(Colour(frame.At((POST_A_X + POST_B_X) / 2, RIBBON_Y - 8)).r, 120) << "above the ribbon";
    EXPECT_LT(Colour(frame.At(POST_A_X - 8, RIBBON_Y)).r, 120) << "left of the posts";

    // The arc: light cyan in every column between the posts, within its bend of the line, at rows that
    // change along it; in another frame (rebuilt twelve times a second) its bends are elsewhere.
    auto arcRows = [](const PICTURE& picture)
    {
        std::vector<int> rows;
        for (int x = POST_A_X + 4; x <= POST_B_X - 4; x += 4)
        {
            int found = -1;
            for (int y = ARC_Y - ARC_BEND; y <= ARC_Y + ARC_BEND && found < 0; ++y)
            {
                const RGB c = Colour(picture.At(x, y));
                if (c.r < 190 && c.g > 200 && c.b > 200)
                    found = y;
            }
            rows.push_back(found);
        }
        return rows;
    };
    const std::vector<int> rows = arcRows(frame);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_GE(rows[i], 0) << "column " << POST_A_X + 4 + 4 * static_cast<int>(i);
    const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
    EXPECT_GE(*highest - *lowest, 4) << "the arc bends";
    EXPECT_NE(arcRows(Frame(LAST_FRAME - EVERY)), rows);
}

// Everything on the first screen comes from the virtual clock and the seeded draws: a second run gives the
// same frames, byte for byte.
TEST_F(SampleDiscPaths, ASecondRunGivesTheSameFrames)
{
    const std::string again = s_disc->Root() + "-path-frames-again";
    MOONVALERUN second = RunFirstScreen(*s_disc, again);
    ASSERT_EQ(second.m_exitCode, 0);
    for (int frame = FIRST_FRAME; frame <= LAST_FRAME; frame += EVERY)
        EXPECT_EQ(Bytes(FramePath(s_folder, frame)), Bytes(FramePath(again, frame))) << frame;
    std::filesystem::remove_all(again);
}
