// End-to-end runs driven by a scripted input file: the console's reset button from the script, and a bad line
// that stops the run before it starts.
#include <gtest/gtest.h>

#include "MoonvaleRun.h"

namespace
{
// Runs the whole program on a small disc of test files and judges it by its exit code and output.
// Each test writes the disc first, adds an input script, and passes its path to RunMoonvale. A
// script that works ends in the restart code 71; one that cannot be used ends in 2.
void WriteStartingDisc(TESTDISC& disc)
{
    disc.Write("SKU_NOE", "");
    disc.Write("data/scripts/config.lua", "-- config\n");
    disc.Write("data/scripts/init.lua", "-- init\n");
}
} // namespace

TEST(MoonvaleInput, TheScriptsResetEndsTheRunWithTheRestartCode)
{
    TESTDISC disc;
    WriteStartingDisc(disc);
    // Each line gives a frame, a remote and an action; reset names no remote. Its frame is moved
    // back by the boot logo's length and must stay below the 600-frame limit.
    disc.Write("input.txt", "# remote 1 joins and presses A, then the console restarts\n"
                            "10 1 connect\n"
                            "40 1 press A\n"
                            "41 1 release A\n" +
                                std::to_string(70 + BOOT_LOGO_FRAMES) + " reset\n");
    MOONVALERUN run =
        RunMoonvale(disc, {"--input", disc.Root() + "/input.txt", "--frames", "600", "--log", "info"});
    EXPECT_EQ(run.m_exitCode, 71) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output,
                              {"running script master Init", "CheckSystemNotify> reset button: restarting"}),
              "")
        << run.m_output;
}

TEST(MoonvaleInput, ABadLineStopsTheRunWithItsNumber)
{
    TESTDISC disc;
    WriteStartingDisc(disc);
    disc.Write("input.txt", "10 1 connect\n\n20 1 press X\n");
    MOONVALERUN run = RunMoonvale(disc, {"--input", disc.Root() + "/input.txt", "--frames", "60"});
    EXPECT_EQ(run.m_exitCode, 2) << run.m_output;
    EXPECT_NE(run.m_output.find("input.txt: line 3: unknown button 'X'"), std::string::npos) << run.m_output;
    // The script is checked before the kernel is created.
    EXPECT_EQ(run.m_output.find("Kernel created"), std::string::npos);
}

TEST(MoonvaleInput, AFolderAsTheInputFileStopsTheRunAsAnUnreadableFileDoes)
{
    TESTDISC disc;
    WriteStartingDisc(disc);
    // Writing a file inside it is what creates the folder.
    disc.Write("inputs/keep.txt", "");
    const std::string folder = disc.Root() + "/inputs";
    for (const std::string& input : {folder, disc.Root() + "/missing.txt"})
    {
        SCOPED_TRACE(input);
        MOONVALERUN run = RunMoonvale(disc, {"--input", input, "--frames", "60"});
        EXPECT_EQ(run.m_exitCode, 2) << run.m_output;
        EXPECT_NE(run.m_output.find(input + ": cannot be read"), std::string::npos) << run.m_output;
    }
}
