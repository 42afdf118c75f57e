// The host shell's options: what each applies to the host layer, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/HostClock.h"
#include "host/HostDisc.h"
#include "host/HostLog.h"
#include "host/HostShell.h"
#include "host/HostVideo.h"

namespace
{
HostShellResult Parse(std::vector<std::string> words, std::string* errors = nullptr)
{
    words.insert(words.begin(), "moonvale");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    char* text = nullptr;
    size_t size = 0;
    FILE* err = open_memstream(&text, &size);
    FILE* out = fopen("/dev/null", "w");
    HostShellResult result = HostShellParse(static_cast<int>(argv.size()), argv.data(), out, err);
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
    void TearDown() override
    {
        HostSetDiscRoot(nullptr);
        HostSetStorageRoot(nullptr);
        HostSetFrameLimit(0);
        HostLogSetStderrLevel(HOSTLOG_OFF);
        HostClockSetVirtual(false);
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
        const char* m_message;
    };
    const CASE cases[] = {
        {{}, HOSTSHELL_ERROR, "a window is not available"},
        {{"--headless", "--frames"}, HOSTSHELL_ERROR, "--frames needs a value"},
        {{"--headless", "--frames", "-3"}, HOSTSHELL_ERROR, "whole number above 0"},
        {{"--headless", "--frames", "99999999999"}, HOSTSHELL_ERROR, "whole number above 0"},
        {{"--headless", "--log", "verbose"}, HOSTSHELL_ERROR, "unknown log level"},
        {{"--headless", "--capture", "x"}, HOSTSHELL_ERROR, "unknown option '--capture'"},
        {{"--help", "--bogus"}, HOSTSHELL_HELP, ""},
    };
    for (const CASE& c : cases)
    {
        std::string errors;
        EXPECT_EQ(Parse(c.m_words, &errors), c.m_result) << errors;
        EXPECT_NE(errors.find(c.m_message), std::string::npos) << errors;
        EXPECT_FALSE(HostClockIsVirtual());
    }
}

TEST_F(HostShell, StorageRootDefaultsUnderTheUsersDataFolder)
{
    const char* saved = getenv("XDG_DATA_HOME");
    std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    HostSetStorageRoot(nullptr);
    EXPECT_STREQ(HostGetStorageRoot(), "/tmp/xdg-data/moonvale");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
    HostSetStorageRoot(nullptr);
    EXPECT_EQ(std::string(HostGetStorageRoot()), std::string(getenv("HOME")) + "/.local/share/moonvale");
    if (saved)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
