// The Home menu's Reset in a window: the game starts again in the same window with the same options, as a
// fresh run, and the run ends as any window run does. Skipped, saying why, when no X server can be started or
// its windows cannot be listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "app/XServer.h"

namespace
{
constexpr const char* XDOTOOL = "/usr/bin/xdotool";
constexpr int B = BOOT_LOGO_FRAMES;
// Taps of A that skip the strap screen on the real clock (see WriteBootSkipInput).
constexpr int WINDOW_BOOT_TAPS = 4;

// Home opens the menu, remote 1 points at its third choice (Reset: 90 layout units below the centre of the
// 456) and A chooses it.
const char* const RESET_SCRIPT = "650 1 press home\n"
                                 "651 1 release home\n"
                                 "660 1 pointer 0.5 0.697368\n"
                                 "680 1 press A\n"
                                 "681 1 release A\n";

// The ids of the X server's visible windows named Moonvale, one a line.
std::string MoonvaleWindows(const std::string& display)
{
    const std::string command =
        "DISPLAY=" + display + " " + XDOTOOL + " search --onlyvisible --name Moonvale 2>/dev/null";
    std::string ids;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[64];
        while (std::fgets(line, sizeof line, pipe))
            ids += line;
        pclose(pipe);
    }
    return ids;
}

// Where the n-th (from 1) `text` starts in `output`; npos when there are fewer.
size_t NthAt(const std::string& output, const std::string& text, int n)
{
    size_t at = std::string::npos;
    for (size_t from = 0; n > 0; --n, from = at + text.size())
        if ((at = output.find(text, from)) == std::string::npos)
            return at;
    return at;
}
} // namespace

TEST(WindowRestart, TheHomeMenusResetStartsTheGameAgainInTheSameWindowWithTheSameOptions)
{
    if (access(XVFB, X_OK) != 0 || access(XDOTOOL, X_OK) != 0)
        GTEST_SKIP() << "no X server can be driven: " << XVFB << " or " << XDOTOOL
                     << " is missing (packages xvfb and xdotool)";
    XSERVER server;
    if (!server.Running())
        GTEST_SKIP() << "no X server can be started: Xvfb did not come up";

    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // The menu over the main pass's clear: short frames.
    WriteSceneFreeScripts(disc);
    const std::string folder = disc.Root() + "-restart-capture";
    std::string windowBefore, windowAfter;
    std::atomic<bool> restarted{false};
    bool emptied = false;
    MOONVALERUNOPTIONS options;
    options.m_headless = false;
    options.m_display = server.Name().c_str();
    options.m_whileRunning = [&](const std::string& output)
    {
        // The window once the first run's screens show, and again once the second run's show.
        if (windowBefore.empty() && NthAt(output, "running script master Init", 1) != std::string::npos)
            windowBefore = MoonvaleWindows(server.Name());
        // The first run's frames go once the restart is said: those found at the end are the second run's.
        if (!emptied && output.find("moonvale: the game restarts in its window") != std::string::npos)
        {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                std::filesystem::remove(entry.path(), error);
            emptied = true;
        }
        if (!restarted && NthAt(output, "running script master Init", 2) != std::string::npos)
        {
            windowAfter = MoonvaleWindows(server.Name());
            restarted = true;
        }
    };
    options.m_stop = &restarted;
    MOONVALERUN run = RunMoonvale(disc,
                                  {"--capture", folder, "--capture-every", "30", "--log", "info", "--input",
                                   WriteBootSkipInput(disc, RESET_SCRIPT, WINDOW_BOOT_TAPS)},
                                  options);
    ASSERT_TRUE(restarted) << run.m_output;
    // The run is then ended as a window run is (SIGTERM presses power): the code of the power button.
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output,
                              {"running script master Init", "START HBM", "OSRestart> restarting the game",
                               "moonvale: the game restarts in its window", "InitPlugins> plug-ins initialised",
                               "Framework version", "Kernel created", "running script master Config",
                               "running script master Init", "CheckSystemNotify> power button: shutting down"}),
              "")
        << run.m_output;
    // One window, the same before and after: the restart did not close it.
    EXPECT_EQ(std::count(windowBefore.begin(), windowBefore.end(), '\n'), 1) << windowBefore;
    EXPECT_EQ(windowAfter, windowBefore);
    // The second run is a fresh start: no registration left over from the first one, nothing refused.
    EXPECT_EQ(run.m_output.find("[error]"), std::string::npos) << run.m_output;
    EXPECT_EQ(run.m_output.find("no display can be opened"), std::string::npos) << run.m_output;
    // The same options: the second run logs at the level asked and captures into the folder asked (its
    // frames counted from its own start).
    const size_t restartAt = run.m_output.find("moonvale: the game restarts in its window");
    EXPECT_NE(run.m_output.find("[info] Kernel created", restartAt), std::string::npos);
    EXPECT_FALSE(ReadPng(FramePath(folder, 60)).Empty()) << "no frame 60 after the restart";
    std::filesystem::remove_all(folder);
}
