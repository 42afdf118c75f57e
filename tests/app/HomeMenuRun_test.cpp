// End to end on the sample disc, headless with capture: a scripted input file skips the boot screens, opens
// the Home menu and goes back with B, opens it again and chooses Reset with the pointer and A; the run ends
// with the restart code, the frames show the strap screen, the logo, the running screen and the menu, and a
// second run gives the same frames byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
// The script after the boot screens are skipped, its frames counted from the end of the logo's timeline.
// Remote 1 points at the screen's centre line, at the height of the menu's third choice: its layout centre
// y = -90 of -228..228 (up), so 0.5 + 90 / 456 down the screen.
constexpr int B = BOOT_LOGO_FRAMES;
const std::pair<int, const char*> MENU_SCRIPT[] = {
    {300 + B, "1 press home"},
    {301 + B, "1 release home"},
    {330 + B, "1 press B"},
    {331 + B, "1 release B"},
    {360 + B, "1 press home"},
    {361 + B, "1 release home"},
    {370 + B, "1 pointer 0.5 0.697368"},
    {390 + B, "1 press A"},
    {391 + B, "1 release A"},
};

// Frames of the boot screens: the strap screen held (before the skip at frame 100), the logo at full
// opacity (between 1 s and 3 s of its timeline, which starts once the strap has faded out).
constexpr int STRAP_FRAME = 90;
constexpr int LOGO_FRAME = 250;

// The colours the menu draws (opaque), as the frames show them.
const uint32_t MAIN_CLEAR = ShownColour(40, 72, 136);
const uint32_t CHOICE = ShownColour(64, 84, 136);
const uint32_t CHOICE_POINTED = ShownColour(232, 188, 56);

// Picture rows of the three choices, 24 layout units above each centre (clear of the labels): the layout's
// 456 units span the picture's 456 rows, y = 90, 0, -90 at the centres.
constexpr int CHOICE_ROWS[3] = {228 - 114, 228 - 24, 228 + 66};
constexpr int CENTRE_COLUMN = 320;

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MOONVALERUN RunMenuScript(TESTDISC& disc, const std::string& folder)
{
    std::string script;
    for (const auto& [frame, event] : MENU_SCRIPT)
        script += std::to_string(frame) + " " + event + "\n";
    return RunMoonvale(disc, {"--frames", std::to_string(600 + B), "--capture", folder, "--log", "info",
                              "--input", WriteBootSkipInput(disc, script)});
}

// A screen picture of the boot screens against the disc's image it shows, centred and `size` screens wide and
// high: at the frame points over flat parts of the image (its 3 x 3 neighbourhood within a few levels), the
// frame shows the image's colour as the video path gives it back. Counts the points compared and those off,
// and which of the image's light, red and dark parts were among them.
struct IMAGEMATCH
{
    int m_compared = 0;
    int m_off = 0;
    bool m_light = false, m_red = false, m_dark = false;
};

IMAGEMATCH MatchScreenImage(const PICTURE& frame, const PICTURE& image, float width, float height)
{
    IMAGEMATCH match;
    auto channel = [](uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); };
    auto near = [&](uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance)
                return false;
        return true;
    };
    const float shownWidth = width * frame.m_width, shownHeight = height * frame.m_height;
    for (int y = 4; y < frame.m_height; y += 8)
        for (int x = 4; x < frame.m_width; x += 8)
        {
            const int u =
                static_cast<int>(((x + 0.5f - frame.m_width / 2.0f) / shownWidth + 0.5f) * image.m_width);
            const int v =
                static_cast<int>(((y + 0.5f - frame.m_height / 2.0f) / shownHeight + 0.5f) * image.m_height);
            if (u < 1 || v < 1 || u >= image.m_width - 1 || v >= image.m_height - 1)
                continue;
            const uint32_t source = image.At(u, v);
            bool flat = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    flat = flat && near(image.At(u + dx, v + dy), source, 6);
            if (!flat)
                continue;
            const uint32_t expected =
                ShownColour(channel(source, 16), channel(source, 8), channel(source, 0));
            ++match.m_compared;
            match.m_off += !near(frame.At(x, y), expected, 12);
            match.m_light = match.m_light || channel(source, 8) > 180;
            match.m_red = match.m_red || (channel(source, 16) > 150 && channel(source, 8) < 100);
            match.m_dark = match.m_dark || (source & 0xC0C0C0) == 0;
        }
    return match;
}
} // namespace

TEST(HomeMenuRun, TheScriptOpensTheMenuGoesBackThenChoosesResetAndTheRunRestarts)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // The menu is drawn over the main pass's clear: no scene behind it.
    WriteSceneFreeScripts(disc);
    std::string folder = disc.Root() + "-menu";
    MOONVALERUN run = RunMenuScript(disc, folder);
    EXPECT_EQ(run.m_exitCode, 71) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"running script master Init", "START HBM", "RESUME FROM HBM",
                                             "START HBM", "OSRestart> restarting the game"}),
              "")
        << run.m_output;
    // Opening and closing the menu are normal actions: no error (the menu's close used to wait for the GPU
    // while it was held at the breakpoint of the frame before).
    EXPECT_EQ(run.m_output.find("[error]"), std::string::npos) << run.m_output;

    // The strap screen of the console's language (1.6 x 1.06 screens), then the logo (1.3333 x 1 screens).
    const struct
    {
        int m_frame;
        const char* m_image;
        float m_width, m_height;
        bool m_hasRed;
    } boot[] = {{STRAP_FRAME, "/data/art/Wii/StrapScreen/strapA_English.jpg", 1.6f, 1.06f, false},
                {LOGO_FRAME, "/data/art/startup/lumeno.jpg", 1.3333f, 1.0f, true}};
    for (const auto& screen : boot)
    {
        SCOPED_TRACE(screen.m_image);
        PICTURE frame = ReadPng(FramePath(folder, screen.m_frame));
        PICTURE image = ReadJpeg(disc.Root() + screen.m_image);
        ASSERT_FALSE(frame.Empty());
        ASSERT_FALSE(image.Empty()) << "djpeg (libjpeg-turbo-progs) is needed";
        IMAGEMATCH match = MatchScreenImage(frame, image, screen.m_width, screen.m_height);
        EXPECT_GT(match.m_compared, 1000);
        EXPECT_LE(match.m_off, match.m_compared / 100) << "of " << match.m_compared << " points";
        EXPECT_TRUE(match.m_light && match.m_dark && match.m_red == screen.m_hasRed);
    }

    struct SHOWN
    {
        int m_frame;
        uint32_t m_rows[3]; // at the choices' rows of the centre column
    };
    const SHOWN shown[] = {
        {290 + B, {MAIN_CLEAR, MAIN_CLEAR, MAIN_CLEAR}}, // running, before the menu
        {320 + B, {CHOICE, CHOICE, CHOICE}},             // the menu, nothing pointed at
        {350 + B, {MAIN_CLEAR, MAIN_CLEAR, MAIN_CLEAR}}, // back with B
        {385 + B, {CHOICE, CHOICE, CHOICE_POINTED}},     // open again, the pointer on Reset
    };
    for (const SHOWN& expected : shown)
    {
        SCOPED_TRACE(expected.m_frame);
        PICTURE picture = ReadPng(FramePath(folder, expected.m_frame));
        ASSERT_EQ(picture.m_width, 640);
        ASSERT_EQ(picture.m_height, 456);
        for (int choice = 0; choice < 3; ++choice)
            EXPECT_EQ(picture.At(CENTRE_COLUMN, CHOICE_ROWS[choice]), expected.m_rows[choice])
                << "choice " << choice << std::hex << " shows "
                << picture.At(CENTRE_COLUMN, CHOICE_ROWS[choice]);
    }

    std::string again = disc.Root() + "-menu-again";
    MOONVALERUN second = RunMenuScript(disc, again);
    EXPECT_EQ(second.m_exitCode, 71);
    int frames = 0, different = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        ++frames;
        std::filesystem::path other = std::filesystem::path(again) / entry.path().filename();
        different += FileBytes(entry.path()) != FileBytes(other);
    }
    EXPECT_GT(frames, 380 + B);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(again), std::filesystem::directory_iterator()),
        frames);
    EXPECT_EQ(different, 0) << "frames differ between two runs of one script";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(again);
}

// The first screen's clip ends while the Home menu is open, and its ending script starts the second clip: with
// the game's time standing still, that clip's first frame cannot come due, and no frame waits for it (each
// frame used to wait five seconds, so the menu's pointer stood still in a window).
TEST(HomeMenuRun, AClipStartedUnderTheMenuHoldsNoFrame)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const auto before = std::chrono::steady_clock::now();
    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(430 + B), "--log", "log", "--input",
                                         WriteBootSkipInput(disc, std::to_string(200 + B) + " 1 press home\n" +
                                                                      std::to_string(201 + B) + " 1 release home\n")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    ASSERT_NE(run.m_output.find("Film: the disc clip ended"), std::string::npos)
        << "the clip did not end under the menu: " << run.m_output.substr(0, 2000);
    EXPECT_EQ(run.m_output.find("frame without updating video texture"), std::string::npos)
        << run.m_output.substr(0, 2000);
    EXPECT_LT(seconds, 150.0);
}
