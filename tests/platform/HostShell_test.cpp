// The host shell's options: what each applies to the host layer, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/HostClock.h"
#include "host/HostDisc.h"
#include "host/HostLog.h"
#include "host/HostShell.h"
#include "host/HostVideo.h"
#include "sc/SC.h"
#include "vi/VI.h"
#include "vi/VIPresenter.h"

namespace
{
// Runs the shell's parser on `words` as a command line. The words are taken by value because argv
// needs writable, null-terminated strings that stay alive during the call. What the parser writes
// to `err` is gathered in memory and handed back through `errors`; its ordinary output is thrown
// away.
HostShellResult Parse(std::vector<std::string> words, std::string* errors = nullptr)
{
    words.insert(words.begin(), "moonvale");
    // These pointers lead into the strings of `words`, so `words` must not grow or be reordered
    // once argv is being filled. The program name has to be inserted before this point.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    char* text = nullptr;
    size_t size = 0;
    FILE* err = open_memstream(&text, &size);
    FILE* out = fopen("/dev/null", "w");
    HostShellResult result = HostShellParse(static_cast<int>(argv.size()), argv.data(), out, err);
    // Closing the memory stream flushes it and brings `text` and `size` up to date, so `text` may
    // only be read after this. The buffer then belongs to the caller, hence the free() below.
    fclose(err);
    fclose(out);
    if (errors)
        *errors = text ? text : "";
    free(text);
    return result;
}

class HostShell : public ::testing::Test
{
protected:
    // The options change state that is global to the process and outlives a test, so everything a
    // parse may have set goes back to a neutral value here, even after a failed assertion.
    void TearDown() override
    {
        HostSetDiscRoot(nullptr);
        HostSetStorageRoot(nullptr);
        HostSetFrameLimit(0);
        HostLogSetStderrLevel(HOSTLOG_OFF);
        HostClockSetVirtual(false);
        HostSetSettings(HOSTSETTINGS());
        HostSetCapture(nullptr, 1);
    }
};
} // namespace

TEST_F(HostShell, OptionsReachTheHostLayer)
{
    ASSERT_EQ(Parse({"--disc", "/tmp/some-disc", "--storage", "/tmp/some-storage", "--frames", "42", "--log",
                     "warning", "--headless"}),
              HOSTSHELL_RUN);
    EXPECT_STREQ(HostGetDiscRoot(), "/tmp/some-disc");
    EXPECT_STREQ(HostGetStorageRoot(), "/tmp/some-storage");
    EXPECT_EQ(HostGetFrameLimit(), 42u);
    EXPECT_TRUE(HostClockIsVirtual()) << "headless runs on the virtual clock";
}

TEST_F(HostShell, RefusalsAndHelp)
{
    struct CASE
    {
        std::vector<std::string> m_words;
        HostShellResult m_result;
        // Looked for as a part of the error text, not as the whole of it. The empty string of the
        // help case is found in any text, so that case checks only the result.
        const char* m_message;
    };
    // 99999999999 is a whole number above 0 but larger than 4294967295, the most 32 bits hold, and
    // gets the same refusal as -3. /proc/version is a file, so no folder can exist below it. In
    // the last case --help comes first and wins over the unknown option after it.
    const CASE cases[] = {
        {{"--headless", "--frames"}, HOSTSHELL_ERROR, "--frames needs a value"},
        {{"--headless", "--frames", "-3"}, HOSTSHELL_ERROR, "whole number above 0"},
        {{"--headless", "--frames", "99999999999"}, HOSTSHELL_ERROR, "whole number above 0"},
        {{"--headless", "--log", "verbose"}, HOSTSHELL_ERROR, "unknown log level"},
        {{"--headless", "--capture"}, HOSTSHELL_ERROR, "--capture needs a value"},
        {{"--headless", "--capture-every", "0"}, HOSTSHELL_ERROR, "whole number above 0"},
        {{"--headless", "--aspect", "21:9"}, HOSTSHELL_ERROR, "4:3 or 16:9"},
        {{"--headless", "--tv", "secam"}, HOSTSHELL_ERROR, "ntsc, pal or eurgb60"},
        {{"--headless", "--language", "klingon"}, HOSTSHELL_ERROR, "unknown language"},
        {{"--headless", "--capture", "/proc/version/x"}, HOSTSHELL_ERROR, "cannot use the capture folder"},
        {{"--bogus", "--headless"}, HOSTSHELL_ERROR, "unknown option '--bogus'"},
        {{"--help", "--bogus"}, HOSTSHELL_HELP, ""},
    };
    for (const CASE& c : cases)
    {
        std::string errors;
        EXPECT_EQ(Parse(c.m_words, &errors), c.m_result) << errors;
        EXPECT_NE(errors.find(c.m_message), std::string::npos) << errors;
        // Nearly every case names --headless before the word that fails, and an accepted headless
        // run would switch to the virtual clock. A real clock here shows that a refused command
        // line was not applied in part.
        EXPECT_FALSE(HostClockIsVirtual());
    }
}

TEST_F(HostShell, StorageRootDefaultsUnderTheUsersDataFolder)
{
    const char* saved = getenv("XDG_DATA_HOME");
    // A copy is needed because setenv may invalidate the pointer from getenv. `saved` is
    // afterwards used only to tell a variable that was unset from one that was empty.
    std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    // Passing null drops the set root, so the default is worked out from the environment as it
    // stands now. It is therefore called again after the variables change below.
    HostSetStorageRoot(nullptr);
    EXPECT_STREQ(HostGetStorageRoot(), "/tmp/xdg-data/moonvale");
    // A relative XDG_DATA_HOME does not count, and the root falls back to .local/share under HOME.
    // HOME gets a value if it has none, since the expected path is built from it.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
    HostSetStorageRoot(nullptr);
    EXPECT_EQ(std::string(HostGetStorageRoot()), std::string(getenv("HOME")) + "/.local/share/moonvale");
    if (saved)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(HostShell, ConsoleSettingsComeFromTheOptions)
{
    struct CASE
    {
        std::vector<std::string> m_words;
        uint8_t m_language, m_aspect, m_progressive, m_euRgb60;
        uint32_t m_tvFormat;
    };
    // --eurgb60 and --tv eurgb60 are separate settings: the second case turns the console flag on
    // with a PAL format, the third picks the EURGB60 format and leaves the flag off.
    const CASE cases[] = {
        {{"--headless"}, SC_LANG_ENGLISH, SC_ASPECT_RATIO_4x3, SC_PROGRESSIVE_OFF, SC_EURGB60_OFF, VI_NTSC},
        {{"--headless", "--language", "french", "--aspect", "16:9", "--tv", "pal", "--eurgb60"},
         SC_LANG_FRENCH,
         SC_ASPECT_RATIO_16x9,
         SC_PROGRESSIVE_OFF,
         SC_EURGB60_ON,
         VI_PAL},
        {{"--headless", "--language", "italian", "--progressive", "--tv", "eurgb60"},
         SC_LANG_ITALIAN,
         SC_ASPECT_RATIO_4x3,
         SC_PROGRESSIVE_ON,
         SC_EURGB60_OFF,
         VI_EURGB60},
    };
    // No teardown runs between the cases, so each parse must also reset what it does not name. The
    // third case follows one with 16:9 and --eurgb60, yet expects 4:3 and the flag off.
    for (const CASE& c : cases)
    {
        ASSERT_EQ(Parse(c.m_words), HOSTSHELL_RUN);
        EXPECT_EQ(SCGetLanguage(), c.m_language);
        EXPECT_EQ(SCGetAspectRatio(), c.m_aspect);
        EXPECT_EQ(SCGetProgressiveMode(), c.m_progressive);
        EXPECT_EQ(SCGetEuRgb60Mode(), c.m_euRgb60);
        EXPECT_EQ(VIGetTvFormat(), c.m_tvFormat);
        EXPECT_EQ(VIGetScanMode(), c.m_progressive ? VI_PROGRESSIVE : VI_INTERLACE);
    }
}

TEST_F(HostShell, WithoutADisplayTheRunSaysSoAndGoesHeadless)
{
    const char* display = getenv("DISPLAY");
    std::string keep = display ? display : "";
    // Forcing SDL's x11 driver while DISPLAY is unset makes opening a window fail even on a
    // machine with a working desktop, so the fallback is reached without --headless.
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string errors;
    EXPECT_EQ(Parse({"--frames", "3"}, &errors), HOSTSHELL_RUN);
    EXPECT_NE(errors.find("no display can be opened"), std::string::npos) << errors;
    // Counting line ends holds the notice to a single line; the run itself still counts as
    // accepted.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line: " << errors;
    EXPECT_TRUE(HostClockIsVirtual());
    EXPECT_FALSE(HostWindowIsOpen());
    unsetenv("SDL_VIDEODRIVER");
    if (display)
        setenv("DISPLAY", keep.c_str(), 1);
}
