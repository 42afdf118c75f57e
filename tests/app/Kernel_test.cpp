// The kernel's clocks on the virtual host clock: variable and fixed rate, the raw-step clamp, the time
// factors, the paused match and the open Home menu.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/Game.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "host/HostClock.h"
#include "scripting/KernelCommands.h"

namespace
{
constexpr float FRAME = 1.0f / 60.0f;

class KernelClocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostClockSetVirtual(true);
        APP::TimerInit();
        m_kernel = new KERNEL();
        m_kernel->FinishInit();
    }
    void TearDown() override
    {
        delete g_game;
        g_game = nullptr;
        delete g_homeMenuWii;
        g_homeMenuWii = nullptr;
        delete m_kernel;
        HostClockSetVirtual(false);
    }
    static void Advance(float seconds)
    {
        HostClockAdvance(static_cast<int64_t>(seconds * 60.0f) * HOSTCLOCK_FRAME_TICKS);
    }

    KERNEL* m_kernel = nullptr;
};
} // namespace

TEST_F(KernelClocks, NothingStepsBeforeFinishInit)
{
    KERNEL fresh;
    Advance(FRAME);
    fresh.Step();
    EXPECT_EQ(fresh.m_steps, 0);
    EXPECT_EQ(fresh.m_realTime, 0.0f);
}

TEST_F(KernelClocks, VariableRateMeasuresFromTheApplicationClockAndClampsTheRawStep)
{
    Advance(0.3f); // the first step measures from the start of the clock
    m_kernel->Step();
    EXPECT_FLOAT_EQ(m_kernel->m_rawDt, 0.05f);
    Advance(FRAME);
    m_kernel->Step();
    EXPECT_NEAR(m_kernel->m_rawDt, FRAME, 1e-5f);
    EXPECT_NEAR(m_kernel->m_realTime, 0.05f + FRAME, 1e-5f);
    EXPECT_NEAR(m_kernel->m_gameTime, 0.05f + FRAME, 1e-5f);
    EXPECT_EQ(m_kernel->m_steps, 2);
    EXPECT_EQ(m_kernel->m_gameFrames, 2);

    m_kernel->m_maxRawDt = 0.0f; // no clamp
    Advance(0.3f);
    m_kernel->Step();
    EXPECT_NEAR(m_kernel->m_rawDt, 0.3f, 1e-4f);
}

TEST_F(KernelClocks, TimeFactorScalesTheGameStepOnly)
{
    m_kernel->m_timeFactor = 0.5f;
    Advance(FRAME);
    m_kernel->Step();
    EXPECT_NEAR(m_kernel->m_rawDt, FRAME, 1e-5f);
    EXPECT_NEAR(m_kernel->m_gameDt, FRAME * 0.5f, 1e-5f);
    EXPECT_NEAR(m_kernel->m_realTime, FRAME, 1e-5f);
    EXPECT_NEAR(m_kernel->m_gameTime, FRAME * 0.5f, 1e-5f);

    // The scripting root's factor multiplies the kernel's.
    KERNELCOMMANDS* root = new KERNELCOMMANDS();
    root->SetTimeFactor(4.0f);
    Advance(FRAME);
    m_kernel->Step();
    EXPECT_NEAR(m_kernel->m_gameDt, FRAME * 2.0f, 1e-5f);
    delete root;
}

TEST_F(KernelClocks, PausedMatchHoldsGameTimeAndFrames)
{
    Advance(FRAME);
    m_kernel->Step();
    g_game = new GAME();
    g_game->m_paused = true;
    for (int i = 0; i < 3; ++i)
    {
        Advance(FRAME);
        m_kernel->Step();
    }
    EXPECT_EQ(m_kernel->m_gameDt, 0.0f);
    EXPECT_NEAR(m_kernel->m_gameTime, FRAME, 1e-5f);
    EXPECT_EQ(m_kernel->m_gameFrames, 1);
    EXPECT_EQ(m_kernel->m_steps, 4);
    EXPECT_NEAR(m_kernel->m_realTime, 4 * FRAME, 1e-5f);

    g_game->m_paused = false;
    Advance(FRAME);
    m_kernel->Step();
    EXPECT_NEAR(m_kernel->m_gameTime, 2 * FRAME, 1e-5f);
    EXPECT_EQ(m_kernel->m_gameFrames, 2);
}

TEST_F(KernelClocks, OpenHomeMenuStopsTheRawClockButStepsCount)
{
    g_homeMenuWii = new HOMEMENUWIIBASE();
    g_homeMenuWii->m_isOpen = true;
    Advance(FRAME);
    m_kernel->Step();
    EXPECT_EQ(m_kernel->m_rawDt, 0.0f);
    EXPECT_EQ(m_kernel->m_gameDt, 0.0f);
    EXPECT_EQ(m_kernel->m_steps, 1);
    EXPECT_EQ(m_kernel->m_gameFrames, 1);

    // Closing it: the next step measures from the last step, not from the opening.
    g_homeMenuWii->m_isOpen = false;
    Advance(FRAME);
    m_kernel->Step();
    EXPECT_NEAR(m_kernel->m_rawDt, FRAME, 1e-5f);
}

TEST_F(KernelClocks, FixedRateStepsOnlyWhenTheNextStepIsDue)
{
    m_kernel->m_fixedRate = 60;
    m_kernel->m_timeFactor = 3.0f; // no factor applies at a fixed rate
    // A frame of ticks is a fraction of a nanosecond short of 1/60 s once converted: one tick ahead makes
    // each frame reach its step time.
    HostClockAdvance(1);
    m_kernel->Step();
    EXPECT_EQ(m_kernel->m_steps, 0) << "step 1 is due at 1/60 s";
    for (int k = 1; k <= 3; ++k)
    {
        Advance(FRAME);
        m_kernel->Step();
        m_kernel->Step(); // a second call in the same frame does nothing
        EXPECT_EQ(m_kernel->m_steps, k);
        EXPECT_NEAR(m_kernel->m_realTime, k * FRAME, 1e-6f);
        EXPECT_NEAR(m_kernel->m_gameTime, k * FRAME, 1e-6f);
        EXPECT_NEAR(m_kernel->m_gameDt, FRAME, 1e-6f);
    }

    // A paused match: the steps go on, the game frames stay.
    g_game = new GAME();
    g_game->m_paused = true;
    Advance(FRAME);
    m_kernel->Step();
    EXPECT_EQ(m_kernel->m_steps, 4);
    EXPECT_EQ(m_kernel->m_gameFrames, 3);
    EXPECT_EQ(m_kernel->m_gameDt, 0.0f);
}

TEST_F(KernelClocks, IncreaseTimersAddsToRealAndGameTime)
{
    m_kernel->IncreaseTimers(2.5f);
    EXPECT_FLOAT_EQ(m_kernel->m_realTime, 2.5f);
    EXPECT_FLOAT_EQ(m_kernel->m_gameTime, 2.5f);
}
