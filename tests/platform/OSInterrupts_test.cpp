// Disabling interrupts takes one host lock per thread: nested disables keep it, only the outer restore
// gives it back, and another thread waits meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "os/OS.h"

TEST(OSInterrupts, OnlyTheOuterRestoreLetsAnotherThreadIn)
{
    std::atomic<bool> otherIn{false};
    bool outer = OSDisableInterrupts();
    EXPECT_TRUE(outer);
    bool inner = OSDisableInterrupts();
    EXPECT_FALSE(inner);

    std::thread other(
        [&]
        {
            bool enabled = OSDisableInterrupts();
            otherIn = true;
            OSRestoreInterrupts(enabled);
        });
    EXPECT_FALSE(OSRestoreInterrupts(inner)) << "still disabled before the call";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherIn) << "the inner restore keeps the lock";
    OSRestoreInterrupts(outer);
    other.join();
    EXPECT_TRUE(otherIn);
    EXPECT_TRUE(OSRestoreInterrupts(true)) << "enabled again";
}

// Threads that disable and restore in turn, nested, as the GX calls and the retrace callbacks do: each
// increment happens alone, and every waiter is woken as the lock is given back.
TEST(OSInterrupts, ContendedDisablingCountsEveryIncrement)
{
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&counter]
            {
                for (int i = 0; i < 50000; ++i)
                {
                    const bool outer = OSDisableInterrupts();
                    const bool inner = OSDisableInterrupts();
                    ++counter;
                    OSRestoreInterrupts(inner);
                    ++counter;
                    OSRestoreInterrupts(outer);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 400000);
}
