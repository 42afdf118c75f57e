// End-to-end runs of the game executable on small test discs: start-up order, quitting from a script,
// start-up failures, the region markers, the frame limit, the termination signals and the host options.
#include <gtest/gtest.h>

#include "MoonvaleRun.h"

namespace
{
// A disc that starts: the region marker and the two script masters.
void WriteStartingDisc(TESTDISC& disc, const std::string& initScript)
{
    disc.Write("SKU_NOE", "");
    disc.Write("data/scripts/config.lua", "-- config\n");
    disc.Write("data/scripts/init.lua", initScript);
}

const std::vector<std::string> STARTUP_ORDER = {
    "InitPlugins> plug-ins initialised",
    "Framework version: 2.17.0.33.MoonvaleCineQua",
    "Game path:",
    "Filesystem created",
    "Wii SKU region: 1",
    "Created profilers",
    "Processed command line",
    "Kernel created",
    "Renderer created",
    "Create File Loader Manager",
    "Creating Netman",
    "Creating Input",
    "Creating resources",
    "Creating valueManager",
    "Creating Gui",
    "Creating Scene",
    "Init videoplayer",
    "Init resources",
    "Setup Render Passes",
    "All resource managers and masters loaded",
    "Setup Render Passes",
    "running script master Config",
    "running script master Init",
};
} // namespace

TEST(Moonvale, StartsInOrderRunsConfigThenInitAndEndsAfterTheFrameLimit)
{
    TESTDISC disc;
    WriteStartingDisc(disc, "-- init\n");
    MOONVALERUN run =
        RunMoonvale(disc, {"--frames", std::to_string(120 + BOOT_LOGO_FRAMES), "--log", "info"});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    std::vector<std::string> order = STARTUP_ORDER;
    order.push_back("CheckSystemNotify> power button: shutting down");
    EXPECT_EQ(FirstOutOfOrder(run.m_output, order), "") << run.m_output;
}

TEST(Moonvale, InitScriptQuitsThroughTheScriptingRoot)
{
    TESTDISC disc;
    WriteStartingDisc(disc, "Quit()\n");
    // The frame limit only guards against a run that never quits; it must not be what ends this one.
    MOONVALERUN run = RunMoonvale(disc, {"--frames", "600", "--log", "info"});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"running script master Init", "Quit> Changing to QUIT state",
                                             "Destroy> destroying the kernel's systems", "Renderer destroyed",
                                             "Kernel deleted", "DestroyPlugins> plug-ins shut down",
                                             "MainEnd> application ended"}),
              "")
        << run.m_output;
    EXPECT_EQ(run.m_output.find("power button"), std::string::npos) << run.m_output;
}

TEST(Moonvale, HeadlessFramesStepTheGameClockBySixtiethsScaledByTheTimeFactor)
{
    TESTDISC disc;
    // The first frame presented does not wait for the display (its frame queue is empty): the clock is
    // measured once the frames are paced.
    WriteStartingDisc(disc, R"(WaitFrames(3)
Log(string.format("step %.6f", GetTimeElapsed()))
TimeFactor = 0.5
WaitFrames(2)
Log(string.format("half step %.6f", GetTimeElapsed()))
Quit()
)");
    MOONVALERUN run = RunMoonvale(disc, {"--frames", "600", "--log", "log"});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output,
                              {"step 0.016667", "half step 0.008333", "Quit> Changing to QUIT state"}),
              "")
        << run.m_output;
}

TEST(Moonvale, StartUpFailuresEndWithCode4)
{
    struct CASE
    {
        const char* m_name;
        const char* m_marker;
        const char* m_message;
    };
    const CASE cases[] = {
        {"no region marker", nullptr, "DetectWiiSpecifics> Missing Wii region code identifier!"},
    };
    for (const CASE& c : cases)
    {
        TESTDISC disc;
        disc.Write("data/scripts/init.lua", "-- init\n");
        if (c.m_marker)
            disc.Write(c.m_marker, "");
        MOONVALERUN run = RunMoonvale(disc, {"--frames", "60", "--log", "error"});
        EXPECT_EQ(run.m_exitCode, 4) << c.m_name << "\n" << run.m_output;
        EXPECT_NE(run.m_output.find(c.m_message), std::string::npos) << c.m_name << "\n" << run.m_output;
        EXPECT_EQ(run.m_output.find("Kernel created"), std::string::npos) << c.m_name;
    }
}

// At the default log level (nothing shown) a failed start still says why, in one line, before it returns to
// the system menu with code 4.
TEST(Moonvale, AFailedStartSaysWhyInOneLineAtTheDefaultLevel)
{
    TESTDISC disc;
    disc.Write("data/scripts/init.lua", "-- init\n");
    const std::string file = disc.Root() + "/data/scripts/init.lua";
    struct CASE
    {
        std::string m_disc;
        std::string m_cause;
    };
    const CASE cases[] = {
        {disc.Root() + "/missing", "moonvale: DVDInit> there is no disc folder '" + disc.Root() + "/missing'"},
        {file, "moonvale: DVDInit> the disc root '" + file + "' is a file, not a folder"},
        {disc.Root(), "moonvale: DetectWiiSpecifics> Missing Wii region code identifier! (the disc holds none of "
                      "SKU_NOA, SKU_NOE, SKU_NOJ)"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.m_disc);
        // The test disc's root is replaced by the --disc given last.
        MOONVALERUN run = RunMoonvale(disc, {"--disc", c.m_disc, "--frames", "60"});
        EXPECT_EQ(run.m_exitCode, 4) << run.m_output;
        EXPECT_EQ(run.m_output, c.m_cause + "\nOSReturnToMenu> returning to the system menu\n");
    }
}

TEST(Moonvale, RegionFollowsTheFirstMarkerFound)
{
    struct CASE
    {
        std::vector<const char*> m_markers;
        const char* m_region;
    };
    const CASE cases[] = {
        {{"SKU_NOA"}, "Wii SKU region: 0"},
        {{"SKU_NOE", "SKU_NOJ"}, "Wii SKU region: 1"},
        {{"SKU_NOJ"}, "Wii SKU region: 1"},
        {{"SKU_NOA", "SKU_NOE", "SKU_NOJ"}, "Wii SKU region: 0"},
    };
    for (const CASE& c : cases)
    {
        TESTDISC disc;
        for (const char* marker : c.m_markers)
            disc.Write(marker, "");
        MOONVALERUN run = RunMoonvale(disc, {"--frames", "5", "--log", "info"});
        EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
        EXPECT_NE(run.m_output.find(c.m_region), std::string::npos) << c.m_region << "\n" << run.m_output;
    }
}

TEST(Moonvale, TerminationSignalsEndTheRunThroughThePowerButton)
{
    for (int signal : {SIGTERM, SIGINT})
    {
        TESTDISC disc;
        WriteStartingDisc(disc, "-- init\n");
        // No frame limit: only the signal ends the run.
        MOONVALERUN run = RunMoonvale(disc, {"--log", "info"}, "running script master Init", signal);
        EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
        EXPECT_NE(run.m_output.find("CheckSystemNotify> power button: shutting down"), std::string::npos)
            << run.m_output;
        EXPECT_NE(run.m_output.find("OSShutdownSystem>"), std::string::npos) << run.m_output;
    }
}

TEST(Moonvale, HostOptions)
{
    struct CASE
    {
        std::vector<std::string> m_arguments;
        int m_exitCode;
        const char* m_message;
    };
    const CASE cases[] = {
        {{"--help"}, 0, "--frames N"},
        {{"--frames", "0"}, 2, "--frames takes a whole number above 0"},
        {{"--frames", "12x"}, 2, "--frames takes a whole number above 0"},
        {{"--log", "loud"}, 2, "unknown log level 'loud'"},
        {{"--storage"}, 2, "--storage needs a value"},
        {{"--window"}, 2, "unknown option '--window'"},
    };
    TESTDISC disc;
    disc.Write("SKU_NOA", "");
    for (const CASE& c : cases)
    {
        MOONVALERUN run = RunMoonvale(disc, c.m_arguments);
        EXPECT_EQ(run.m_exitCode, c.m_exitCode) << c.m_arguments[0] << "\n" << run.m_output;
        EXPECT_NE(run.m_output.find(c.m_message), std::string::npos) << c.m_arguments[0] << "\n"
                                                                     << run.m_output;
    }
}

namespace
{
std::vector<std::string> LoadedManagerCodes(const std::string& output)
{
    std::vector<std::string> codes;
    const std::string marker = "Loadmanager type: ";
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1))
        codes.push_back(output.substr(at + marker.size(), 4));
    return codes;
}
} // namespace

TEST(Moonvale, BootFramesLoadOneManagerEachInTheTableOrder)
{
    const std::vector<std::string> codes = {
        "PHYS", "SDFX", "SNFX", "VIDE", "SWFM", "ZRTT", "SHDR", "PAEM", "MESH", "BNMD", "RETT", "KTMD",
        "DECL", "MDEC", "TEXT", "PYTR", "TESL", "CLP3", "LGHT", "RPRI", "RVMP", "KCOM", "PATH", "PARE",
        "ACRS", "SCRI", "UNIS", "CRSR", "SCFX", "EMIT", "FXFX", "GPGB", "GGRP", "GACT", "GRES", "GBUT",
        "GEBX", "GBAR", "GLBL", "GPCT", "GRTX", "GMSG", "PLYR", "STRU", "TRIV", "PZZL", "LKDC"};
    TESTDISC disc;
    WriteStartingDisc(disc, "-- init\n");
    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(120 + BOOT_LOGO_FRAMES), "--log", "log"});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(LoadedManagerCodes(run.m_output), codes);
    EXPECT_EQ(
        FirstOutOfOrder(run.m_output, {"Loadmanager type: LKDC", "All resource managers and masters loaded",
                                       "running script master Init"}),
        "");
}
