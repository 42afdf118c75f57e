// The OS layer: arenas, recursive mutexes, time and tick conversions.
#include "os/OS.h"

#include <thread>

#include <gtest/gtest.h>

// The second OSInit runs between taking the MEM2 start and comparing it, so a repeat that
// allocated or moved the arena would show.
TEST(OSArena, InitIsRepeatableAndArenasHaveTheirSizes)
{
    OSInit();
    char* mem2Lo = static_cast<char*>(OSGetMEM2ArenaLo());
    char* mem2Hi = static_cast<char*>(OSGetMEM2ArenaHi());
    OSInit();
    EXPECT_EQ(OSGetMEM2ArenaLo(), mem2Lo);
    EXPECT_GE(mem2Hi - mem2Lo, 64 << 20);
    // The heaps have taken MEM1 up to the system's share at its top.
    EXPECT_EQ(OSGetArenaHi(), OSGetMEM1ArenaHi());
    EXPECT_GE(static_cast<char*>(OSGetArenaHi()) - static_cast<char*>(OSGetArenaLo()), 0xC0000);
    // With the line above this pins the arena to 0xC0000 (786,432) bytes plus at most 63 more.
    EXPECT_LT(static_cast<char*>(OSGetArenaHi()) - static_cast<char*>(OSGetArenaLo()), 0xC0000 + 64);
}

TEST(OSMutex, OwnerMayLockAgainAndOthersWaitForTheLastUnlock)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    OSLockMutex(&mutex);
    EXPECT_TRUE(OSTryLockMutex(&mutex));

    // The try has to come from another thread, since the owner's own try succeeds. The join makes
    // the result safe to read, and a lock that was won is given back before the thread ends.
    auto tryFromOtherThread = [&mutex]
    {
        bool locked = false;
        std::thread other(
            [&]
            {
                locked = OSTryLockMutex(&mutex);
                if (locked)
                    OSUnlockMutex(&mutex);
            });
        other.join();
        return locked;
    };
    // Three locks are held, the try included, so two unlocks leave one and the mutex is still
    // closed to others.
    OSUnlockMutex(&mutex);
    OSUnlockMutex(&mutex);
    EXPECT_FALSE(tryFromOtherThread());
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(tryFromOtherThread());
}

TEST(OSMutex, UnlockByAnotherThreadDoesNothing)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    std::thread([&] { OSUnlockMutex(&mutex); }).join();
    // Starts as true, so the check below passes only if the other thread's try ran and failed.
    bool locked = true;
    std::thread([&] { locked = OSTryLockMutex(&mutex); }).join();
    EXPECT_FALSE(locked);
    OSUnlockMutex(&mutex);
}

TEST(OSMutex, ContendedLockingCountsEveryIncrement)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 50000; ++i)
                {
                    OSLockMutex(&mutex);
                    // A plain long on purpose: only the mutex keeps the four threads from losing
                    // increments, and one lost update makes the sum fall short of 4 x 50,000.
                    ++counter;
                    OSUnlockMutex(&mutex);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 200000);
}

TEST(OSTime, TickConversions)
{
    EXPECT_EQ(OSSecondsToTicks(1), OS_TIMER_CLOCK);
    EXPECT_EQ(OSTicksToMilliseconds(OSMillisecondsToTicks(1234)), 1234);
    EXPECT_EQ(OSTicksToMicroseconds(OSMicrosecondsToTicks(777)), 777);
    EXPECT_EQ(OSTicksToNanoseconds(OSNanosecondsToTicks(3000)), 3000);
    EXPECT_EQ(OSTicksToSeconds(OSSecondsToTicks(90)), 90);
    // The tick counter wraps at 32 bits: 0xFFFFFFFB is 5 before the wrap and 5 is 5 after it, so
    // 10 ticks lie between.
    EXPECT_EQ(OSDiffTick(5, 0xFFFFFFFBu), 10u);
}

TEST(OSTime, SleepAdvancesTheClock)
{
    OSTime before = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(20));
    OSTime elapsed = OSGetTime() - before;
    // The lower bound is the rule; the upper one is wide because a busy machine may wake the
    // thread late.
    EXPECT_GE(OSTicksToMilliseconds(elapsed), 20);
    EXPECT_LT(OSTicksToMilliseconds(elapsed), 2000);
}
