// OS threads over host threads: suspend counts, join and detach, exit, and thread queues tied to the
// interrupt lock.
#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "os/OS.h"
#include "os/OSTimeBase.h"

// The host side of one OSThread, allocated by OSCreateThread. It is freed by a successful join, by
// Finish when the thread is detached, or by OSDetachThread when the thread has already ended.
// m_lock guards the suspend state and the choice between the last two.
struct OSThreadHost
{
    pthread_t m_thread{};
    OSThreadStartFunction m_entry = nullptr;
    void* m_parameter = nullptr;
    void* m_exitValue = nullptr;
    OSThread* m_record = nullptr;
    std::mutex m_lock;
    std::condition_variable m_resumed;
    // Starting at 1 keeps a new thread waiting in Trampoline until OSResumeThread brings the count
    // to 0.
    int32_t m_suspendCount = 1;
    // Remembers a resume that arrived while the count was 0, for the thread's next suspend of
    // itself.
    bool m_resumePending = false;
    bool m_detached = false;
    std::atomic<bool> m_terminated{false};
};

namespace
{
thread_local OSThread* t_current = nullptr;

// Waits while the count is above 0; the caller holds the host lock.
void WaitWhileSuspended(OSThreadHost* host, std::unique_lock<std::mutex>& lock)
{
    // The wait gives up the host lock while it sleeps, which lets OSResumeThread in to lower the
    // count, and tests the count again after each wake-up.
    host->m_resumed.wait(lock, [host] { return host->m_suspendCount <= 0; });
}

void Finish(OSThreadHost* host)
{
    bool detached;
    {
        // Marking the end and reading m_detached under one lock settles who frees the host. If the
        // detach came first, this thread deletes it; if the end came first, OSDetachThread sees
        // m_terminated and does so.
        std::lock_guard<std::mutex> lock(host->m_lock);
        host->m_terminated.store(true, std::memory_order_release);
        detached = host->m_detached;
    }
    if (detached)
        delete host;
}

void* Trampoline(void* argument)
{
    OSThreadHost* host = static_cast<OSThreadHost*>(argument);
    {
        std::unique_lock<std::mutex> lock(host->m_lock);
        WaitWhileSuspended(host, lock);
        // The current thread is set before the entry function runs, because OSGetCurrentThread,
        // OSExitThread and a suspend of oneself depend on it.
        t_current = host->m_record;
    }
    // Returning from the entry function ends the thread with the returned value as its exit value.
    // It is stored before Finish, which may delete the host.
    host->m_exitValue = host->m_entry(host->m_parameter);
    Finish(host);
    return nullptr;
}

bool ValidPriority(int32_t priority)
{
    return priority >= OS_PRIORITY_MIN && priority <= OS_PRIORITY_MAX;
}

// This lock and condition serve all thread queues together; each sleeper tells its own wake-up by
// its queue's m_wakeups.
std::mutex s_queueLock;
std::condition_variable s_queueWakeup;
} // namespace

bool OSCreateThread(OSThread* thread, OSThreadStartFunction entry, void* parameter, void* stackTop,
                    uint32_t stackSize, int32_t priority, uint16_t attributes)
{
    if (!thread || !entry || !ValidPriority(priority))
        return false;
    OSThreadHost* host = new OSThreadHost;
    // The host's fields are filled in before pthread_create, since the new thread reads them
    // without further hand-over.
    host->m_entry = entry;
    host->m_parameter = parameter;
    host->m_record = thread;
    host->m_detached = (attributes & OS_THREAD_ATTR_DETACH) != 0;
    thread->m_host = host;
    thread->m_priority = priority;
    thread->m_attributes = attributes;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A caller's stack below the host's minimum is left unused, and the host then allocates one of
    // at least that minimum.
    if (stackTop && stackSize >= OS_THREAD_MIN_HOST_STACK)
    {
        // The stack grows down from its top; its lowest 16-byte boundary starts the host's stack.
        uintptr_t top = reinterpret_cast<uintptr_t>(stackTop) & ~uintptr_t(15);
        // Rounding the bottom up and the top down keeps the host's stack inside the caller's
        // memory. A stackTop of 0x20008 with a stackSize of 0x10000 gives top 0x20000 and bottom
        // 0x10010, so 0xFFF0 bytes are used.
        uintptr_t bottom = (reinterpret_cast<uintptr_t>(stackTop) - stackSize + 15) & ~uintptr_t(15);
        pthread_attr_setstack(&attr, reinterpret_cast<void*>(bottom), top - bottom);
    }
    else
        pthread_attr_setstacksize(&attr, stackSize > OS_THREAD_MIN_HOST_STACK ? stackSize
                                                                              : OS_THREAD_MIN_HOST_STACK);
    if (host->m_detached)
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const int failed = pthread_create(&host->m_thread, &attr, Trampoline, host);
    pthread_attr_destroy(&attr);
    if (failed)
    {
        // With no host the other calls treat the record as having no thread, so they never reach
        // the deleted object.
        thread->m_host = nullptr;
        delete host;
        return false;
    }
    return true;
}

int32_t OSResumeThread(OSThread* thread)
{
    if (!thread || !thread->m_host)
        return 0;
    OSThreadHost* host = thread->m_host;
    std::lock_guard<std::mutex> lock(host->m_lock);
    const int32_t before = host->m_suspendCount;
    if (before > 0)
    {
        // Suspends nest: a count of 2 drops to 1 and the thread stays stopped, and the step from 1
        // to 0 wakes it.
        if (--host->m_suspendCount == 0)
            host->m_resumed.notify_all();
    }
    else
        host->m_resumePending = true;
    return before;
}

int32_t OSSuspendThread(OSThread* thread)
{
    if (!thread || !thread->m_host)
        return 0;
    OSThreadHost* host = thread->m_host;
    std::unique_lock<std::mutex> lock(host->m_lock);
    const int32_t before = host->m_suspendCount;
    // Another thread is not stopped on the spot. Its count goes up, and it waits when it next
    // reaches OSStopIfSuspended, as in OSYieldThread and OSSleepTicks.
    if (thread != t_current)
    {
        ++host->m_suspendCount;
        return before;
    }
    // A resume that came before this suspend cancels it, so the wake-up is not lost. This is a
    // flag and not a count: two early resumes cancel one suspend.
    if (host->m_resumePending)
    {
        host->m_resumePending = false;
        return before;
    }
    ++host->m_suspendCount;
    WaitWhileSuspended(host, lock);
    return before;
}

void OSStopIfSuspended()
{
    OSThread* self = t_current;
    if (!self || !self->m_host)
        return;
    std::unique_lock<std::mutex> lock(self->m_host->m_lock);
    WaitWhileSuspended(self->m_host, lock);
}

bool OSSetThreadPriority(OSThread* thread, int32_t priority)
{
    if (!thread || !ValidPriority(priority))
        return false;
    // The priority is checked and recorded for OSGetThreadPriority; the host thread's own
    // scheduling is not changed here.
    thread->m_priority = priority;
    return true;
}

int32_t OSGetThreadPriority(OSThread* thread)
{
    return thread ? thread->m_priority : 0;
}

bool OSJoinThread(OSThread* thread, void** exitValue)
{
    // A thread joining itself would wait for ever, and a detached one cannot be joined, so both
    // are refused.
    if (!thread || !thread->m_host || thread->m_host->m_detached || thread == t_current)
        return false;
    OSThreadHost* host = thread->m_host;
    if (pthread_join(host->m_thread, nullptr) != 0)
        return false;
    // The exit value is read without the host lock, because pthread_join has already waited for
    // the thread's end.
    if (exitValue)
        *exitValue = host->m_exitValue;
    // Clearing the host makes a second join fail and makes OSIsThreadTerminated answer true.
    thread->m_host = nullptr;
    delete host;
    return true;
}

void OSDetachThread(OSThread* thread)
{
    if (!thread || !thread->m_host)
        return;
    OSThreadHost* host = thread->m_host;
    bool ended;
    {
        std::lock_guard<std::mutex> lock(host->m_lock);
        if (host->m_detached)
            return;
        host->m_detached = true;
        ended = host->m_terminated.load(std::memory_order_acquire);
        // Detaching under the lock keeps the host alive while m_thread is read: a running thread
        // must take the same lock in Finish before it can delete the host.
        pthread_detach(host->m_thread);
    }
    thread->m_host = nullptr;
    thread->m_attributes |= OS_THREAD_ATTR_DETACH;
    if (ended)
        delete host;
}

void OSExitThread(void* exitValue)
{
    OSThread* self = t_current;
    if (!self || !self->m_host)
        return;
    OSThreadHost* host = self->m_host;
    host->m_exitValue = exitValue;
    Finish(host);
    // pthread_exit does not go back through Trampoline, so Finish has to be called here and still
    // runs once.
    pthread_exit(nullptr);
}

bool OSIsThreadTerminated(OSThread* thread)
{
    return !thread || !thread->m_host || thread->m_host->m_terminated.load(std::memory_order_acquire);
}

OSThread* OSGetCurrentThread()
{
    return t_current;
}

void OSYieldThread()
{
    OSStopIfSuspended();
    sched_yield();
}

void OSInitThreadQueue(OSThreadQueue* queue)
{
    std::lock_guard<std::mutex> lock(s_queueLock);
    queue->m_wakeups = 0;
}

void OSSleepThread(OSThreadQueue* queue)
{
    std::unique_lock<std::mutex> lock(s_queueLock);
    // Sleepers compare a count instead of waiting for a flag. One that saw 4 goes on when a
    // wake-up makes it 5, while one that joins later remembers 5 and waits for the next.
    const uint64_t seen = queue->m_wakeups;
    // Joined the queue (the queue lock is held): now the interrupt lock may go.
    const bool hadInterruptsDisabled = !OSRestoreInterrupts(true);
    s_queueWakeup.wait(lock, [queue, seen] { return queue->m_wakeups != seen; });
    // The queue lock is let go before interrupts are disabled again. Otherwise a thread calling
    // OSWakeupThread with interrupts disabled would wait for this lock while this thread waited
    // for the interrupt lock.
    lock.unlock();
    if (hadInterruptsDisabled)
        OSDisableInterrupts();
}

void OSWakeupThread(OSThreadQueue* queue)
{
    {
        std::lock_guard<std::mutex> lock(s_queueLock);
        // Counting under the queue lock means the change cannot fall between a sleeper's test and
        // its wait, where the notification would be missed.
        ++queue->m_wakeups;
    }
    // All sleepers are woken because the condition is shared; those of other queues find their
    // count unchanged and sleep on.
    s_queueWakeup.notify_all();
}
