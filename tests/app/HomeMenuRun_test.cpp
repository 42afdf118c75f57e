// End to end on the sample disc, headless with capture: a scripted input file skips the boot screens, opens
// the Home menu and goes back with B, opens it again and chooses Reset with the pointer and A; the run ends
// with the restart code, the frames show the running screen and the menu, and a second run gives the same
// frames byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
// The script after the boot screens are skipped. Remote 1 points at the screen's centre line, at the height
// of the menu's third choice: its layout centre y = -90 of -228..228 (up), so 0.5 + 90 / 456 down the screen.
constexpr const char* MENU_SCRIPT = "300 1 press home\n"
                                    "301 1 release home\n"
                                    "330 1 press B\n"
                                    "331 1 release B\n"
                                    "360 1 press home\n"
                                    "361 1 release home\n"
                                    "370 1 pointer 0.5 0.697368\n"
                                    "390 1 press A\n"
                                    "391 1 release A\n";

// The colours the menu draws (opaque), as the frames show them.
const uint32_t MAIN_CLEAR = ShownColour(40, 72, 136);
const uint32_t CHOICE = ShownColour(64, 84, 136);
const uint32_t CHOICE_POINTED = ShownColour(232, 188, 56);

// Picture rows of the three choices, 24 layout units above each centre (clear of the labels): the layout's
// 456 units span the picture's 456 rows, y = 90, 0, -90 at the centres.
constexpr int CHOICE_ROWS[3] = {228 - 114, 228 - 24, 228 + 66};
constexpr int CENTRE_COLUMN = 320;

std::string FramePath(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof name, "/frame_%06d.png", frame);
    return folder + name;
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MOONVALERUN RunMenuScript(TESTDISC& disc, const std::string& folder)
{
    return RunMoonvale(disc, {"--frames", "600", "--capture", folder, "--log", "info", "--input",
                              WriteBootSkipInput(disc, MENU_SCRIPT)});
}
} // namespace

TEST(HomeMenuRun, TheScriptOpensTheMenuGoesBackThenChoosesResetAndTheRunRestarts)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-menu";
    MOONVALERUN run = RunMenuScript(disc, folder);
    EXPECT_EQ(run.m_exitCode, 71) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"running script master Init", "START HBM", "RESUME FROM HBM",
                                             "START HBM", "OSRestart> restarting the game"}),
              "")
        << run.m_output;

    struct SHOWN
    {
        int m_frame;
        uint32_t m_rows[3]; // at the choices' rows of the centre column
    };
    const SHOWN shown[] = {
        {290, {MAIN_CLEAR, MAIN_CLEAR, MAIN_CLEAR}}, // running, before the menu
        {320, {CHOICE, CHOICE, CHOICE}},             // the menu, nothing pointed at
        {350, {MAIN_CLEAR, MAIN_CLEAR, MAIN_CLEAR}}, // back with B
        {385, {CHOICE, CHOICE, CHOICE_POINTED}},     // open again, the pointer on Reset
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
    EXPECT_GT(frames, 380);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(again), std::filesystem::directory_iterator()),
        frames);
    EXPECT_EQ(different, 0) << "frames differ between two runs of one script";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(again);
}
