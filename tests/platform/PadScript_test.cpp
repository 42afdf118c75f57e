// The scripted input file: what each line becomes, the refusal of bad lines by number, the events run at
// their retraces and the host option that loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dvd/DVD.h"
#include "host/HostShell.h"
#include "host/HostSystem.h"
#include "pad/KPAD.h"
#include "pad/PadScript.h"

namespace
{
// The length goes along with the pointer, so a NUL byte inside the text reaches the parser instead
// of ending the input.
bool Parse(const std::string& text, std::vector<PADSCRIPTEVENT>* events, std::string* error)
{
    return PadScriptParse(text.data(), text.size(), events, error);
}

// mkstemp writes the final name over the X's, so the path has to be a writable array. The stream
// from fdopen owns the descriptor, and fclose closes both. The file stays on disk until the caller
// removes it.
std::string WriteTemp(const std::string& text)
{
    char path[] = "/tmp/padscript-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    fputs(text.c_str(), file);
    fclose(file);
    return path;
}

// Runs scripts against the host's remotes, whose state outlives a single test, so it is reset both
// before and after. Every file made through File() is listed and deleted at the end.
class PadScriptRun : public ::testing::Test
{
protected:
    void SetUp() override { HostPadResetAll(); }
    void TearDown() override
    {
        HostPadResetAll();
        for (const std::string& path : m_files)
            remove(path.c_str());
    }
    // Returns a copy of the path. Used as File(...).c_str() in an argument, the temporary lives
    // until that whole call has returned, so the pointer stays good for the load.
    std::string File(const std::string& text)
    {
        m_files.push_back(WriteTemp(text));
        return m_files.back();
    }
    std::vector<std::string> m_files;
};
} // namespace

TEST(PadScriptParse, EveryEventOfTheFormat)
{
    // The lines also vary in form: a CRLF ending, leading blanks, a tab as separator and button
    // names in either case. Of the 19 lines the comment and the empty one yield nothing, which
    // leaves 17 events.
    const std::string text = "# a comment\n"
                             "\n"
                             "0 1 connect\r\n"
                             "2 2 connect nunchuk\n"
                             "  3\t1 press A home 1 Z\n"
                             "3 1 release a\n"
                             "4 1 pointer 0.5 -0.25\n"
                             "4 1 pointer away\n"
                             "5 3 shake\n"
                             "5 3 shake 12\n"
                             "6 2 stick -1 1\n"
                             "6 2 rstick 0.5 0\n"
                             "7 4 battery 0\n"
                             "7 2 extension classic\n"
                             "8 2 disconnect\n"
                             "9 reset\n"
                             "9 power\n"
                             "10 disc cover-open\n"
                             "11 disc ok\n";
    std::vector<PADSCRIPTEVENT> events;
    std::string error;
    ASSERT_TRUE(Parse(text, &events, &error)) << error;
    // An ASSERT, because the indexed checks below would read past the end of a shorter list.
    ASSERT_EQ(events.size(), 17u);
    EXPECT_EQ(events[0].m_kind, PADSCRIPT_CONNECT);
    // Scripts count remotes from 1 and events count channels from 0, so remote 1 becomes channel 0
    // and remote 4 becomes 3.
    EXPECT_EQ(events[0].m_chan, 0);
    EXPECT_EQ(events[0].m_extension, HOSTPAD_EXT_NONE);
    EXPECT_EQ(events[1].m_extension, HOSTPAD_EXT_NUNCHUK);
    EXPECT_EQ(events[1].m_chan, 1);
    EXPECT_EQ(events[2].m_frame, 3u);
    // All the buttons named on one line are joined into a single mask in one event.
    EXPECT_EQ(events[2].m_buttons, WPAD_BUTTON_A | WPAD_BUTTON_HOME | WPAD_BUTTON_1 | WPAD_BUTTON_Z);
    EXPECT_EQ(events[3].m_kind, PADSCRIPT_RELEASE);
    EXPECT_EQ(events[3].m_buttons, WPAD_BUTTON_A);
    EXPECT_FLOAT_EQ(events[4].m_x, 0.5f);
    EXPECT_FLOAT_EQ(events[4].m_y, -0.25f);
    EXPECT_EQ(events[5].m_kind, PADSCRIPT_POINTER_AWAY);
    // A shake without a number takes the default length; the next event gives its own, 12.
    EXPECT_EQ(events[6].m_count, HOSTPAD_SHAKE_FRAMES);
    EXPECT_EQ(events[7].m_count, 12u);
    EXPECT_EQ(events[8].m_kind, PADSCRIPT_STICK);
    EXPECT_EQ(events[9].m_kind, PADSCRIPT_RIGHT_STICK);
    EXPECT_EQ(events[10].m_kind, PADSCRIPT_BATTERY);
    EXPECT_EQ(events[10].m_chan, 3);
    EXPECT_EQ(events[11].m_extension, HOSTPAD_EXT_CLASSIC);
    EXPECT_EQ(events[12].m_kind, PADSCRIPT_DISCONNECT);
    EXPECT_EQ(events[13].m_kind, PADSCRIPT_RESET);
    // Reset, power and disc events belong to no remote and carry channel -1.
    EXPECT_EQ(events[13].m_chan, -1);
    EXPECT_EQ(events[14].m_kind, PADSCRIPT_POWER);
    EXPECT_EQ(events[15].m_kind, PADSCRIPT_DISC);
    EXPECT_EQ(events[15].m_driveStatus, DVD_STATE_NO_DISK);
    EXPECT_EQ(events[15].m_chan, -1);
    EXPECT_EQ(events[16].m_kind, PADSCRIPT_DISC);
    EXPECT_EQ(events[16].m_driveStatus, 0);
}

TEST(PadScriptParse, ABadLineIsRefusedWithItsNumber)
{
    struct CASE
    {
        const char* m_line;
        const char* m_reason;
    };
    // Each line breaks one rule, and m_reason is a piece of the message it must give. 4294967296
    // is 2^32, one more than a 32-bit frame holds. 0x1 would be in range as a value, so its
    // refusal shows that only plain decimals are taken; nan has to be caught although it compares
    // as neither below nor above a limit.
    const CASE cases[] = {
        {"x 1 connect", "frame 'x'"},
        {"-1 1 connect", "frame '-1'"},
        {"4294967296 1 connect", "frame"},
        {"5", "a frame, then an event"},
        {"5 0 connect", "neither a remote"},
        {"5 5 press A", "neither a remote"},
        {"5 1", "missing after the remote"},
        {"5 1 jump", "unknown event 'jump'"},
        {"5 1 press", "takes 1 to 13 values"},
        {"5 1 press A Q", "unknown button 'Q'"},
        {"5 1 connect wheel", "unknown extension 'wheel'"},
        {"5 1 connect nunchuk now", "takes 0 to 1 values"},
        {"5 1 extension", "takes 1 values"},
        {"5 1 disconnect now", "takes 0 values"},
        {"5 1 pointer 0.5", "takes 2 values"},
        {"5 1 pointer 0.5 2.5", "from -1 to 2"},
        {"5 1 pointer nan 0", "from -1 to 2"},
        {"5 1 pointer 0x1 0", "from -1 to 2"},
        {"5 1 pointer 1e1 0", "from -1 to 2"},
        {"5 1 stick 1.5 0", "from -1 to 1"},
        {"5 1 shake 0", "1 to 600 frames"},
        {"5 1 shake 601", "1 to 600 frames"},
        {"5 1 battery 5", "0 to 4"},
        {"5 1 battery", "takes 1 values"},
        {"5 reset now", "'reset' takes no value, not 'now'"},
        {"5 power off", "'power' takes no value, not 'off'"},
        {"5 1 reset", "unknown event 'reset'"},
        {"5 disc", "'disc' takes 1 value"},
        {"5 disc open", "unknown disc state 'open'"},
        {"5 disc cover-open now", "'disc' takes 1 value"},
        {"5 1 disc ok", "unknown event 'disc'"},
        {"3 1 connect", "frame 3 comes after frame 5"},
    };
    for (const CASE& entry : cases)
    {
        // The bad line is put third, between good ones, so the reported number has to count the
        // comment line too. The line before it sits at frame 5: other entries at frame 5 are not
        // refused for their order, while "3 1 connect" goes back and is.
        const std::string text = "# first\n5 1 connect\n" + std::string(entry.m_line) + "\n9 power\n";
        std::vector<PADSCRIPTEVENT> events;
        std::string error;
        EXPECT_FALSE(Parse(text, &events, &error)) << entry.m_line;
        // rfind with position 0 matches only at the very start, so this tests for a prefix.
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << entry.m_line << " -> " << error;
        EXPECT_NE(error.find(entry.m_reason), std::string::npos) << entry.m_line << " -> " << error;
    }
    std::vector<PADSCRIPTEVENT> events;
    std::string error;
    // The explicit length keeps the string from ending at its NUL. The first line is 12 bytes and
    // the 12 after it run up to the A, so the last line also lacks its newline.
    EXPECT_FALSE(Parse(std::string("1 1 connect\n2 1 pr\0ess A\n", 24), &events, &error));
    EXPECT_EQ(error, "line 2: the line holds a NUL byte");
    // Empty text is a valid script, and the list must be empty afterwards although it was passed
    // to the failed parse before.
    EXPECT_TRUE(Parse("", &events, &error));
    EXPECT_TRUE(events.empty());
}

TEST_F(PadScriptRun, EventsHappenAtTheirRetraces)
{
    std::string error;
    ASSERT_TRUE(
        HostPadLoadScript(File("2 1 connect\n3 1 press B\n3 1 shake 2\n5 1 disconnect\n").c_str(), &error))
        << error;
    KPADInit();
    WPADEnableMotor(true);
    // Nothing is due at retrace 1, so loading the script alone must not connect the remote.
    HostPadOnRetrace(1);
    EXPECT_FALSE(HostPadIsConnected(0));
    HostPadOnRetrace(2);
    EXPECT_TRUE(HostPadIsConnected(0));
    HostPadOnRetrace(3);
    KPADStatus status;
    ASSERT_EQ(KPADRead(0, &status, 1), 1);
    EXPECT_EQ(status.hold, WPAD_BUTTON_B);
    EXPECT_EQ(status.trig, WPAD_BUTTON_B);
    // The press and the shake share frame 3 and both show in the same read. The shake lasts two
    // frames, and its sign flips from the first to the second.
    EXPECT_FLOAT_EQ(status.acc.x, HOSTPAD_SHAKE_ACC);
    HostPadOnRetrace(4);
    ASSERT_EQ(KPADRead(0, &status, 1), 1);
    EXPECT_FLOAT_EQ(status.acc.x, -HOSTPAD_SHAKE_ACC);
    // B is still held but was pressed in the earlier read, so only hold reports it.
    EXPECT_EQ(status.trig, 0u);
    EXPECT_EQ(status.hold, WPAD_BUTTON_B);
    HostPadOnRetrace(7); // a skipped retrace still runs what was due
    EXPECT_FALSE(HostPadIsConnected(0));
    EXPECT_EQ(KPADRead(0, &status, 1), 0);
}

TEST_F(PadScriptRun, DiscEventsSetAndClearTheDriveFault)
{
    std::string error;
    ASSERT_TRUE(HostPadLoadScript(File("2 disc wrong-disc\n4 disc unreadable\n6 disc ok\n").c_str(), &error))
        << error;
    DVDInit();
    // Indexed by retrace - 1: no fault at 1, the wrong disc at 2 and 3, the unreadable one at 4
    // and 5, and at 6 the state from the start again.
    const int32_t expected[] = {DVD_STATE_END,   DVD_STATE_WRONG_DISK, DVD_STATE_WRONG_DISK,
                                DVD_STATE_RETRY, DVD_STATE_RETRY,      DVD_STATE_END};
    for (uint32_t retrace = 1; retrace <= 6; ++retrace)
    {
        HostPadOnRetrace(retrace);
        // The fault stands for any number of status queries until the script ends it.
        for (int query = 0; query < 3; ++query)
            EXPECT_EQ(DVDGetDriveStatus(), expected[retrace - 1]) << "retrace " << retrace;
    }
}

TEST_F(PadScriptRun, TheHostOptionStopsAtABadLine)
{
    const std::string bad = File("1 1 connect\n2 1 press A\n3 1 pres B\n");
    // argv points into these strings, so the vector must stay unchanged while the parser runs.
    std::vector<std::string> words = {"moonvale", "--input", bad, "--headless"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    char* text = nullptr;
    size_t size = 0;
    FILE* err = open_memstream(&text, &size);
    EXPECT_EQ(HostShellParse(static_cast<int>(argv.size()), argv.data(), stdout, err), HOSTSHELL_ERROR);
    // The memory stream sets text and size only on a flush or close, so it is closed before text
    // is read. The buffer then belongs to the caller, hence the free.
    fclose(err);
    // The whole message is compared: program name, file, line number and reason. The file's good
    // first two lines do not keep it from being refused.
    EXPECT_EQ(std::string(text), "moonvale: " + bad + ": line 3: unknown event 'pres'\n");
    free(text);

    std::string error;
    EXPECT_FALSE(HostPadLoadScript("/nonexistent/input.txt", &error));
    EXPECT_EQ(error, "/nonexistent/input.txt: cannot be read");
    // A folder is no input file: the same message, not an exception.
    const std::string folder = testing::TempDir() + "pad-script-folder";
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(HostPadLoadScript(folder.c_str(), &error));
    EXPECT_EQ(error, folder + ": cannot be read");
    std::filesystem::remove(folder);
}
