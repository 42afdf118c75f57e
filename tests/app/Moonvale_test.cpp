// End-to-end runs of the game executable on small test discs: start-up order, quitting from a script,
// start-up failures, the region markers, the frame limit, the termination signals and the host options;
// content that asks for more than the engine holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "MoonvaleRun.h"
#include "Pictures.h"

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
        {disc.Root(), "moonvale: DetectWiiSpecifics> Missing Wii region code identifier! (the disc folder '" +
                          disc.Root() + "' must hold one of the empty files SKU_NOA, SKU_NOE or SKU_NOJ at its top, "
                          "such as '" + disc.Root() + "/SKU_NOA')"},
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

namespace
{
// Content that asks for more than the engine holds, on a copy of the sample disc: its Init script (and the
// files it names) ask for it, then log "after"; a line queued first logs 30 frames later.
struct OVERLOAD
{
    const char* m_name;
    std::string m_init;
    // Extra files of the disc: path and contents.
    std::vector<std::pair<std::string, std::string>> m_files;
    // The message the refusal logs.
    const char* m_refusal;
};

// 400 copies of one light entity, each with the lamp in every one of its 24 slots: 9,600 light copies where
// the resources' heap holds some 7,500 besides its reserve.
std::string LampsMap()
{
    std::string lamp = "  <object type=\"ACTOR\" name=\"lamp\">\n    <properties>\n"
                       "      <p n=\"Pos\" k=\"_pos\">-2 0 -4</p>\n"
                       "      <p n=\"Activation\" k=\"_activation\">AlwaysActive</p>\n";
    for (int slot = 0; slot < 24; ++slot)
        lamp +=
            "      <p n=\"Resources\" k=\"_resources\" i=\"" + std::to_string(slot) + "\">LGHT:lamp</p>\n";
    lamp += "    </properties>\n  </object>\n";
    std::string map = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Korvan>\n";
    for (int copy = 0; copy < 400; ++copy)
        map += lamp;
    return map + "</Korvan>\n";
}

const char* const LATER = "DelayFrames(30, 'Log(\"30 frames later\")')\n";

std::vector<OVERLOAD> Overloads()
{
    return {
        {"LightCopies",
         std::string(LATER) + "LoadScene('lamps')\nLog('after')\n",
         {{"data/maps/lamps.kxm", LampsMap()}},
         "CreateCopy> no room for another copy of LGHT:lamp"},
        // The sample disc's map a copy takes some 250 KB of the resources' heap: some 250 loads fit.
        {"RepeatedMapLoads",
         std::string(LATER) + "for i = 1, 300 do LoadScene('disc') end\nLog('after')\n",
         {},
         "CreateCopy> no room for another copy of"},
        // Each run of the script parses and calls it again, within the last: Lua's limit of 200 nested C
        // calls ends the chain with an error, which ends the Init script.
        {"ScriptRunningItself",
         "if not depth then " + std::string(LATER) +
             " end\ndepth = (depth or 0) + 1\ndofile('data/scripts/init.lua')\nLog('after')\n",
         {},
         "chunk has too many syntax levels"},
        // The scene's table of 6,000 actors refuses the rest.
        {"ManyActors",
         std::string(LATER) + "for i = 1, 50000 do CreateActor('ACTOR', 'a' .. i) end\nLog('after')\n",
         {},
         "SCENE::CreateActor - Could create insert actor type:ACTOR"},
    };
}

void PrintTo(const OVERLOAD& overload, std::ostream* out)
{
    *out << overload.m_name;
}

class MoonvaleOverload : public ::testing::TestWithParam<OVERLOAD>
{
};
} // namespace

TEST_P(MoonvaleOverload, IsRefusedWithAMessageAndTheRunGoesOn)
{
    const OVERLOAD& overload = GetParam();
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // No pass draws the scene and the sun casts no shadow, so that the frames after the load stay short.
    disc.Write("data/scripts/renderer/default.lua",
               "renderer.CreateRenderPass(\"main\")\nrenderer.main.RenderFlag = 0\n"
               "renderer.main.UseAppBackgroundColor = false\n"
               "renderer.CreateRenderPass(\"gui\")\nrenderer.gui.RenderFlag = 18\n"
               "renderer.gui.CameraName = \"guicam\"\nrenderer.gui.EraseOnStart = false\n");
    const std::string lightsPath = disc.Root() + "/data/templates/light.kxr";
    std::ifstream lightsIn(lightsPath, std::ios::binary);
    std::string lights((std::istreambuf_iterator<char>(lightsIn)), std::istreambuf_iterator<char>());
    const std::string shadows = "<p n=\"CastShadows\" k=\"_castshadows\">1</p>";
    ASSERT_NE(lights.find(shadows), std::string::npos);
    lights.erase(lights.find(shadows), shadows.size());
    disc.Write("data/templates/light.kxr", lights);
    disc.Write("data/scripts/init.lua", overload.m_init);
    for (const auto& file : overload.m_files)
        disc.Write(file.first, file.second);

    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(BOOT_SKIPPED_BY + 60), "--log", "log",
                                         "--mute", "--input", WriteBootSkipInput(disc)});
    // The tail of the output says how a run ended.
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output.substr(run.m_output.size() -
                                                        std::min<size_t>(run.m_output.size(), 4000));
    // The slots' copies are made as the actors first step, after the script that loaded them.
    const std::string shutDown = "CheckSystemNotify> power button: shutting down";
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"running script master Init", overload.m_refusal, shutDown}),
              "");
    std::vector<std::string> order = {"running script master Init", "[log] 30 frames later", shutDown};
    if (std::string(overload.m_name) != "ScriptRunningItself")
        order.insert(order.begin() + 1, "[log] after");
    EXPECT_EQ(FirstOutOfOrder(run.m_output, order), "");
    EXPECT_EQ(run.m_output.find("not enough memory"), std::string::npos);
    EXPECT_EQ(run.m_output.find("PANIC"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Content, MoonvaleOverload, ::testing::ValuesIn(Overloads()),
                         [](const ::testing::TestParamInfo<OVERLOAD>& info) { return info.param.m_name; });

// A storage folder that cannot hold saves (a file in its place, or a folder below a file) is said in one line at
// the default log level; the run goes on. A usable one is said nothing of.
TEST(Moonvale, AStorageFolderThatCannotBeUsedIsSaidAtStart)
{
    TESTDISC disc;
    WriteStartingDisc(disc, "-- init\n");
    disc.Write("plain-file", "not a folder");
    const std::string file = disc.Root() + "/plain-file";
    struct CASE
    {
        std::string m_storage;
        std::string m_line;
    };
    const CASE cases[] = {
        {file, "moonvale: the storage folder '" + file + "' cannot be used (it is not a folder): the game cannot save"},
        {file + "/below", "moonvale: the storage folder '" + file +
                              "/below' cannot be used (it cannot be made): the game cannot save"},
        {disc.Root() + "/fresh/storage", ""},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.m_storage);
        // The test disc's storage is replaced by the --storage given last.
        MOONVALERUN run = RunMoonvale(disc, {"--storage", c.m_storage, "--frames", "30"});
        EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
        if (c.m_line.empty())
        {
            EXPECT_EQ(run.m_output.find("storage folder"), std::string::npos) << run.m_output;
        }
        else
        {
            EXPECT_EQ(run.m_output.find(c.m_line + "\n"), 0u) << run.m_output;
        }
    }
}

// --help names the languages whose texts the disc holds, and a console language the disc lacks is said in one
// line at the default log level (the game shows its English texts then).
TEST(Moonvale, TheDiscsLanguagesAreListedAndAFallbackIsSaid)
{
    TESTDISC disc;
    WriteStartingDisc(disc, "-- init\n");
    disc.Write("data/languages/english.xml", "");
    disc.Write("data/languages/french.xml", "");
    MOONVALERUN help = RunMoonvale(disc, {"--help"});
    EXPECT_EQ(help.m_exitCode, 0);
    EXPECT_NE(help.m_output.find("the disc holds the texts of\n                  english, french (another language "
                                 "shows english)"),
              std::string::npos)
        << help.m_output;

    struct CASE
    {
        const char* m_language;
        const char* m_line;
    };
    const CASE cases[] = {
        {"japanese", "moonvale: the disc holds no japanese texts (only english, french): the game shows english\n"},
        {"french", nullptr},
        {"english", nullptr},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.m_language);
        MOONVALERUN run = RunMoonvale(disc, {"--language", c.m_language, "--frames", "30"});
        EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
        if (c.m_line)
        {
            EXPECT_EQ(run.m_output.find(c.m_line), 0u) << run.m_output;
        }
        else
        {
            EXPECT_EQ(run.m_output.find("texts"), std::string::npos) << run.m_output;
        }
    }
}
