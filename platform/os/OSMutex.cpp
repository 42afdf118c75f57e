// Recursive OS mutexes: one atomic word for the lock, the owner thread and a depth for re-entry.
// An uncontended lock and unlock cost one atomic exchange each; waiters sleep on the word.
#include "os/OS.h"

namespace
{
// Each thread's address of this variable identifies it.
thread_local char t_threadToken;

const void* CurrentThread()
{
    return &t_threadToken;
}

// The waits and wake-ups out of line, so that an uncontended lock and unlock (the host interrupt lock's,
// taken at most GX calls) keep their few instructions without the slow paths' saved registers.
[[gnu::noinline, gnu::cold]] void LockContended(OSMutex* mutex)
{
    uint32_t state = mutex->m_state.exchange(2, std::memory_order_acquire);
    while (state != 0)
    {
        mutex->m_state.wait(2, std::memory_order_relaxed);
        state = mutex->m_state.exchange(2, std::memory_order_acquire);
    }
}

[[gnu::noinline, gnu::cold]] void WakeWaiter(OSMutex* mutex)
{
    mutex->m_state.notify_one();
}
} // namespace

void OSInitMutex(OSMutex* mutex)
{
    mutex->m_state.store(0, std::memory_order_relaxed);
    mutex->m_owner.store(nullptr, std::memory_order_relaxed);
    mutex->m_count = 0;
}

void OSLockMutex(OSMutex* mutex)
{
    const void* self = CurrentThread();
    if (mutex->m_owner.load(std::memory_order_relaxed) == self)
    {
        ++mutex->m_count;
        return;
    }
    uint32_t expected = 0;
    if (!mutex->m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                std::memory_order_relaxed))
        LockContended(mutex);
    mutex->m_owner.store(self, std::memory_order_relaxed);
    mutex->m_count = 1;
}

void OSUnlockMutex(OSMutex* mutex)
{
    if (mutex->m_owner.load(std::memory_order_relaxed) != CurrentThread())
        return;
    if (--mutex->m_count > 0)
        return;
    mutex->m_owner.store(nullptr, std::memory_order_relaxed);
    if (mutex->m_state.exchange(0, std::memory_order_release) == 2)
        WakeWaiter(mutex);
}

bool OSTryLockMutex(OSMutex* mutex)
{
    const void* self = CurrentThread();
    if (mutex->m_owner.load(std::memory_order_relaxed) == self)
    {
        ++mutex->m_count;
        return true;
    }
    uint32_t expected = 0;
    if (!mutex->m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                std::memory_order_relaxed))
        return false;
    mutex->m_owner.store(self, std::memory_order_relaxed);
    mutex->m_count = 1;
    return true;
}
