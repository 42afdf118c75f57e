// Disabling interrupts takes one host lock per thread: nested disables keep it, only the outer restore
// gives it back, and another thread waits meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
