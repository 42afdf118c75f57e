// Leaving the program: each system call ends the process with its own exit code and message, and a host leave
// handler sees the call instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostClock.h"
#include "host/HostSystem.h"
#include "os/OS.h"
#include "vi/VI.h"

namespace
{
// Exercises the calls that leave the program in two ways. A death test runs each call in a child
// process and compares the exit code and the message; the other tests install handlers, so the
// calls return and the test can go on. The handlers capture nothing and record into vectors at
// file level, which are cleared before use. Handlers are global, so each test that sets one takes
// it away again.
TEST(OSSystemDeathTest, EachWayOutHasItsExitCodeAndMessage)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(OSReturnToMenu(), testing::ExitedWithCode(0), "OSReturnToMenu> returning to the system menu");
    EXPECT_EXIT(OSShutdownSystem(), testing::ExitedWithCode(70),
                "OSShutdownSystem> switching the console off");
    EXPECT_EXIT(OSRestart(3), testing::ExitedWithCode(71),
                "OSRestart> restarting the game \\(reset code 3\\)");
    EXPECT_EXIT(OSFatal(0xFFFFFFFF, 0x000000FF, "disc unreadable"), testing::ExitedWithCode(72),
                "OSFatal> disc unreadable");
}

std::vector<std::pair<HostLeaveKind, std::string>> s_seen;

TEST(OSSystemTest, LeaveHandlerSeesTheCallsInPlaceOfTheExit)
{
    s_seen.clear();
    HostSetLeaveHandler([](HostLeaveKind kind, const char* message) { s_seen.emplace_back(kind, message); });
    // With a handler set, this call and the three after it return, which is how all four get
    // recorded in order.
    OSReturnToMenu();
    OSShutdownSystem();
    OSRestart(0);
    OSFatal(0, 0, "x");
    HostSetLeaveHandler(nullptr);
    ASSERT_EQ(s_seen.size(), 4u);
    EXPECT_EQ(s_seen[0].first, HOSTLEAVE_RETURN_TO_MENU);
    EXPECT_EQ(s_seen[1].first, HOSTLEAVE_SHUTDOWN);
    EXPECT_EQ(s_seen[2].first, HOSTLEAVE_RESTART);
    EXPECT_EQ(s_seen[3], std::make_pair(HOSTLEAVE_FATAL, std::string("OSFatal> x")));
}
} // namespace

std::vector<std::string> s_order;

TEST(OSSystemTest, FatalDrawsItsMessageAndPresentsItBeforeLeaving)
{
    static uint16_t frameBuffer[4];
    s_order.clear();
    HostClockSetVirtual(true);
    // The buffer is only queued here and becomes current at a retrace. OSFatal has to let one
    // pass, or the last check would not find it.
    VISetNextFrameBuffer(frameBuffer);
    VIFlush();
    uint32_t before = VIGetRetraceCount();
    HostSetFatalScreen([](const char* message) { s_order.push_back(std::string("draw ") + message); });
    HostSetLeaveHandler(
        [](HostLeaveKind, const char*)
        { s_order.push_back("leave after " + std::to_string(VIGetRetraceCount()) + " retraces"); });
    OSFatal(0, 0, "storage corrupt");
    HostSetLeaveHandler(nullptr);
    HostSetFatalScreen(nullptr);
    HostClockSetVirtual(false);
    // The expected order is drawing first, then exactly one retrace, then leaving. The handler
    // reads the retrace count at the moment it is called, which is why it is compared with before
    // + 1.
    EXPECT_EQ(s_order, (std::vector<std::string>{"draw storage corrupt",
                                                 "leave after " + std::to_string(before + 1) + " retraces"}));
    EXPECT_EQ(VIGetCurrentFrameBuffer(), frameBuffer) << "the retrace shows the buffer the message went to";
}
