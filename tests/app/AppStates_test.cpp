// The application object's states in one process: the starting frames create one thing each, the running
// frame steps the kernel and renders, quitting tears down one thing per frame; and the kernel's reaction to
// the power and reset buttons.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "app/Startup.h"
#include "gui/gui.h"
#include "host/HostClock.h"
#include "host/HostSystem.h"
#include "render/Renderer.h"
#include "scene/Scene.h"
#include "vi/VI.h"

namespace
{
class AppStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostClockSetVirtual(true);
        APP::TimerInit();
        g_app = APPCreator();
    }
    void TearDown() override
    {
        for (int i = 0; i < 8 && g_app->m_state != APP::STATE_FINISHED; ++i)
        {
            if (g_app->m_state != APP::STATE_QUITTING)
                g_app->Quit(0);
            g_app->Step();
        }
        delete g_app;
        g_app = nullptr;
        HostClockSetVirtual(false);
    }

    // Steps through the start until the application runs; the number of starting frames.
    static int StartUp()
    {
        int frames = 0;
        while (g_app->m_state == APP::STATE_STARTING && frames < 100)
        {
            g_app->Step();
            ++frames;
        }
        return frames;
    }
};

HostLeaveKind s_leaveKinds[4];
int s_leaveCount = 0;

void RecordLeave(HostLeaveKind kind, const char*)
{
    if (s_leaveCount < 4)
        s_leaveKinds[s_leaveCount] = kind;
    ++s_leaveCount;
}
} // namespace

TEST_F(AppStates, StartingCreatesOneThingPerFrame)
{
    g_app->Step();
    EXPECT_NE(g_kernel, nullptr);
    EXPECT_EQ(g_renderer, nullptr);
    g_app->Step();
    ASSERT_NE(g_renderer, nullptr);
    EXPECT_EQ(g_renderer->GetFrameCount(), 1u) << "the renderer's first frame is presented at once";
    EXPECT_EQ(g_scene, nullptr);
    g_app->Step();
    EXPECT_NE(g_scene, nullptr);
    EXPECT_NE(g_app->m_startup, nullptr);
    EXPECT_FALSE(g_kernel->m_initialised);
    StartUp();
    EXPECT_EQ(g_app->m_state, APP::STATE_RUNNING);
    EXPECT_EQ(g_app->m_startup, nullptr);
    EXPECT_TRUE(g_kernel->m_initialised);
    // Without an "Init" script master the screen "Init" is shown.
    ASSERT_NE(g_gui, nullptr);
    EXPECT_STREQ(g_gui->GetScreen(), "Init");
    EXPECT_NE(g_renderer->GetRenderPass("Main"), nullptr);
}

TEST_F(AppStates, RunningFrameStepsTheKernelAndRendersOnce)
{
    StartUp();
    // The first frame presented finds the frame queue empty and does not wait for the display; from then on
    // each frame waits for one retrace.
    g_app->Step();
    unsigned int frames = g_renderer->GetFrameCount();
    uint32_t retraces = VIGetRetraceCount();
    g_app->Step();
    g_app->Step();
    EXPECT_EQ(g_kernel->m_steps, 3);
    EXPECT_EQ(g_renderer->GetFrameCount(), frames + 2);
    EXPECT_EQ(VIGetRetraceCount(), retraces + 2);
    EXPECT_FALSE(g_app->m_rendering);
}

TEST_F(AppStates, QuittingFromTheBootScreensTearsDownOnePerFrame)
{
    g_app->Step();
    g_app->Step();
    g_app->Step(); // kernel initialised, boot screens created
    ASSERT_NE(g_scene, nullptr);
    STARTUP* startup = g_app->m_startup;
    g_app->Quit(7);
    g_app->Step();
    EXPECT_EQ(g_scene, nullptr);
    EXPECT_EQ(g_gui, nullptr);
    EXPECT_NE(g_renderer, nullptr);
    g_app->Step();
    EXPECT_EQ(g_renderer, nullptr);
    EXPECT_NE(g_kernel, nullptr);
    g_app->Step();
    EXPECT_EQ(g_kernel, nullptr);
    EXPECT_EQ(g_app->m_state, APP::STATE_QUITTING);
    g_app->Step();
    EXPECT_EQ(g_app->m_state, APP::STATE_FINISHED);
    EXPECT_EQ(g_app->m_exitCode, 7);
    // The boot-screen sequence is not the quitting steps' to delete.
    EXPECT_EQ(g_app->m_startup, startup);
    delete startup;
    g_app->m_startup = nullptr;
}

TEST_F(AppStates, PowerIsTestedBeforeResetAndBothCleanUpFirst)
{
    StartUp();
    HostSetLeaveHandler(RecordLeave);
    struct CASE
    {
        bool m_power;
        bool m_reset;
        HostLeaveKind m_kind;
    };
    const CASE cases[] = {
        {true, false, HOSTLEAVE_SHUTDOWN},
        {false, true, HOSTLEAVE_RESTART},
        {true, true, HOSTLEAVE_SHUTDOWN},
    };
    for (const CASE& c : cases)
    {
        s_leaveCount = 0;
        g_WIIShutdownPressed = c.m_power;
        g_WIIResetPressed = c.m_reset;
        uint32_t retraces = VIGetRetraceCount();
        g_app->Step();
        EXPECT_EQ(s_leaveCount, 1);
        EXPECT_EQ(s_leaveKinds[0], c.m_kind);
        EXPECT_TRUE(VIGetBlack());
        // Three retraces of clean-up; they let the display catch up with the frame queue, so the frame's
        // own presentation does not wait for another.
        EXPECT_EQ(VIGetRetraceCount(), retraces + 3);
    }
    g_WIIShutdownPressed = false;
    g_WIIResetPressed = false;
    HostSetLeaveHandler(nullptr);
}

TEST_F(AppStates, HostButtonPressesReachTheKernelAtTheRetrace)
{
    StartUp();
    HostPressReset();
    EXPECT_FALSE(g_WIIResetPressed);
    VIWaitForRetrace();
    EXPECT_TRUE(g_WIIResetPressed);
    g_WIIResetPressed = false;
}

TEST_F(AppStates, ScreenHandshake)
{
    EXPECT_EQ(g_app->m_renderOwner, APP::RENDER_MAIN);
    g_app->TakeScreenHold(false); // the disc reader asks for the screen
    EXPECT_EQ(g_app->m_renderOwner, APP::RENDER_ASKED);
    g_app->TakeScreenHold(true); // the media player draws at once
    EXPECT_EQ(g_app->m_renderOwner, APP::RENDER_YIELDED);
    EXPECT_EQ(g_app->m_screenHolds, 2);
    g_app->ReleaseScreenHold();
    EXPECT_EQ(g_app->m_renderOwner, APP::RENDER_YIELDED);
    g_app->ReleaseScreenHold();
    EXPECT_EQ(g_app->m_renderOwner, APP::RENDER_MAIN);
    EXPECT_EQ(g_app->m_screenHolds, 0);
    g_app->ReleaseScreenHold(); // one release too many stays at 0
    EXPECT_EQ(g_app->m_screenHolds, 0);
}
