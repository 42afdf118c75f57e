// OS threads and thread queues: suspended start, resume, self-suspension without lost resumes, join with the
// exit value, detach, OSExitThread, and a thread queue whose wake-up is never lost.
#include "os/OS.h"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Drives OS threads from the test's main thread, with entry routines that capture nothing and
// report back through static variables. Threads are created suspended, so a test creates one,
// resumes it, and then joins it or, if it is detached, polls a flag. The statics outlive a run of
// their test, so counters and flags are set back before the thread can touch them. The last test
// passes a condition between two threads through a queue, with the interrupt lock guarding it.
void* ReturnParameter(void* parameter)
{
    return parameter;
}

TEST(OSThread, StartsSuspendedRunsOnResumeAndJoinsWithItsExitValue)
{
    static std::atomic<int> s_ran{0};
    s_ran = 0;
    OSThread thread;
    auto entry = [](void* parameter) -> void*
    {
        s_ran = 1;
        EXPECT_NE(OSGetCurrentThread(), nullptr);
        return parameter;
    };
    int value = 7;
    ASSERT_TRUE(OSCreateThread(&thread, entry, &value, nullptr, 0, 14, 0));
    EXPECT_EQ(OSGetThreadPriority(&thread), 14);
    EXPECT_TRUE(OSSetThreadPriority(&thread, 20));
    // Priorities end at 31; the refused call leaves the 20 in place.
    EXPECT_FALSE(OSSetThreadPriority(&thread, 32));
    EXPECT_EQ(OSGetThreadPriority(&thread), 20);
    // Gives the new thread a chance to run, which it must not take while suspended.
    OSYieldThread();
    EXPECT_EQ(s_ran, 0) << "not before the resume";
    // The result is the suspend count before the call: 1 for a thread that has just been created.
    EXPECT_EQ(OSResumeThread(&thread), 1);
    void* exitValue = nullptr;
    ASSERT_TRUE(OSJoinThread(&thread, &exitValue));
    EXPECT_EQ(exitValue, &value);
    EXPECT_EQ(s_ran, 1);
    EXPECT_TRUE(OSIsThreadTerminated(&thread));
    EXPECT_FALSE(OSJoinThread(&thread, nullptr)) << "joined once";
    EXPECT_EQ(OSGetCurrentThread(), nullptr) << "the main thread is not an OS thread";
}

TEST(OSThread, RefusesBadPrioritiesAndMissingEntries)
{
    OSThread thread;
    EXPECT_FALSE(OSCreateThread(&thread, ReturnParameter, nullptr, nullptr, 0, -1, 0));
    EXPECT_FALSE(OSCreateThread(&thread, ReturnParameter, nullptr, nullptr, 0, 32, 0));
    EXPECT_FALSE(OSCreateThread(&thread, nullptr, nullptr, nullptr, 0, 16, 0));
    // The three refused calls created nothing, so there is no thread to join.
    EXPECT_FALSE(OSJoinThread(&thread, nullptr));
}

TEST(OSThread, RunsOnTheStackItIsGiven)
{
    static std::atomic<uintptr_t> s_local{0};
    constexpr uint32_t SIZE = 1u << 20;
    std::vector<char> stack(SIZE);
    auto entry = [](void*) -> void*
    {
        char here = 0;
        s_local = reinterpret_cast<uintptr_t>(&here);
        return nullptr;
    };
    OSThread thread;
    // The stack is passed by its upper end, since it grows downwards, with the size counted below
    // that.
    ASSERT_TRUE(OSCreateThread(&thread, entry, nullptr, stack.data() + SIZE, SIZE, 14, 0));
    OSResumeThread(&thread);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    // A local of the thread must lie inside the vector, from its first byte up to but not
    // including its end.
    EXPECT_GE(s_local.load(), reinterpret_cast<uintptr_t>(stack.data()));
    EXPECT_LT(s_local.load(), reinterpret_cast<uintptr_t>(stack.data() + SIZE));
}

TEST(OSThread, SelfSuspensionWaitsForAResumeAndKeepsOneThatCameEarly)
{
    static std::atomic<int> s_passes{0};
    s_passes = 0;
    auto entry = [](void*) -> void*
    {
        for (int i = 0; i < 3; ++i)
        {
            OSSuspendThread(OSGetCurrentThread());
            ++s_passes;
        }
        return nullptr;
    };
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, entry, nullptr, nullptr, 0, 12, 0));
    // This resume only starts the thread; the three in the loop answer its three suspensions.
    OSResumeThread(&thread);
    // Three resumes, sent whenever: none is lost, whether the thread is already asleep or not.
    for (int i = 0; i < 3; ++i)
    {
        // Waits for i finished passes, so there is never more than one resume outstanding. The
        // resume may still arrive before the thread suspends itself, and must then be kept for it.
        while (s_passes < i)
            OSYieldThread();
        OSResumeThread(&thread);
    }
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(s_passes, 3);
}

TEST(OSThread, ExitEndsTheThreadWithItsValueAndDetachedThreadsCannotBeJoined)
{
    auto exits = [](void*) -> void*
    {
        // On an OS thread this call does not come back; its argument becomes the value that the
        // join hands out.
        OSExitThread(reinterpret_cast<void*>(42));
        ADD_FAILURE() << "OSExitThread returned";
        return nullptr;
    };
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, exits, nullptr, nullptr, 0, 16, 0));
    OSResumeThread(&thread);
    void* exitValue = nullptr;
    ASSERT_TRUE(OSJoinThread(&thread, &exitValue));
    EXPECT_EQ(exitValue, reinterpret_cast<void*>(42));
    OSExitThread(nullptr); // not an OS thread: returns

    static std::atomic<bool> s_done{false};
    s_done = false;
    auto flag = [](void*) -> void*
    {
        s_done = true;
        return nullptr;
    };
    OSThread detached;
    ASSERT_TRUE(OSCreateThread(&detached, flag, nullptr, nullptr, 0, 16, OS_THREAD_ATTR_DETACH));
    EXPECT_FALSE(OSJoinThread(&detached, nullptr));
    OSResumeThread(&detached);
    // A detached thread cannot be joined, so the flag is the only sign that it has run.
    while (!s_done)
        OSYieldThread();

    OSThread later;
    ASSERT_TRUE(OSCreateThread(&later, flag, nullptr, nullptr, 0, 16, 0));
    // Detaching after creation rules out a join just as the creation attribute does.
    OSDetachThread(&later);
    EXPECT_FALSE(OSJoinThread(&later, nullptr));
}

TEST(OSThreadQueue, AWakeUpRaisedUnderTheInterruptLockIsNeverLost)
{
    static OSThreadQueue s_queue;
    static std::atomic<int> s_done{0};
    static bool s_ready; // guarded by the interrupt lock
    constexpr int ROUNDS = 2000;
    OSInitThreadQueue(&s_queue);
    s_done = 0;
    auto waker = [](void*) -> void*
    {
        for (int i = 0; i < ROUNDS; ++i)
        {
            // As an interrupt handler: under the lock, raise the condition and wake the sleeper.
            const bool enabled = OSDisableInterrupts();
            s_ready = true;
            OSWakeupThread(&s_queue);
            OSRestoreInterrupts(enabled);
            // Waits until the main thread has used up round i. Two rounds raised in a row would
            // merge into one s_ready, and the sleeper would then wait for a wake-up that never
            // comes.
            while (s_done <= i)
                OSYieldThread();
        }
        return nullptr;
    };
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, waker, nullptr, nullptr, 0, 16, 0));
    // Needs no lock, as the waker is still suspended.
    s_ready = false;
    OSResumeThread(&thread);
    for (int i = 0; i < ROUNDS; ++i)
    {
        const bool enabled = OSDisableInterrupts();
        // The test and the sleep happen under one lock, so a wake-up cannot fall between them. The
        // sleep has to give the lock up while it waits, or the waker could never raise the
        // condition. The loop tests again after each wake-up.
        while (!s_ready)
            OSSleepThread(&s_queue);
        s_ready = false;
        OSRestoreInterrupts(enabled);
        // Counted only after the condition is cleared, because this lets the waker raise it for
        // the next round.
        ++s_done;
    }
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(s_done, ROUNDS);
}
} // namespace
