// Recursive OS mutexes: a lock word (os/OSLockWord.h), the owner thread and a depth for re-entry; and the
// lock words' waits and wake-ups.
#include "os/OS.h"
#include "os/OSLockWord.h"

namespace
{
// Each thread's address of this variable identifies it.
thread_local char t_threadToken;

const void* CurrentThread()
{
    return &t_threadToken;
}
} // namespace

[[gnu::noinline, gnu::cold]] void OSWaitForLockWord(std::atomic<uint32_t>& word)
{
    // Storing 2 rather than 1 says that threads may be asleep, because a thread arriving here
    // cannot tell whether others are. An old value of 0 means the lock was free and is now held,
    // at the price of perhaps one needless wake-up later.
    uint32_t state = word.exchange(2, std::memory_order_acquire);
    while (state != 0)
    {
        // The wait returns at once if the word has already left 2, so a release between the
        // exchange and this line is not missed.
        word.wait(2, std::memory_order_relaxed);
        state = word.exchange(2, std::memory_order_acquire);
    }
}

[[gnu::noinline, gnu::cold]] void OSWakeLockWordWaiter(std::atomic<uint32_t>& word)
{
    word.notify_one();
}

void OSInitMutex(OSMutex* mutex)
{
    mutex->m_state.store(0, std::memory_order_relaxed);
    mutex->m_owner.store(nullptr, std::memory_order_relaxed);
    mutex->m_count = 0;
}

void OSLockMutex(OSMutex* mutex)
{
    const void* self = CurrentThread();
    // Relaxed order is enough: a thread finds its own token here after storing it itself, and a
    // stale value from another thread still compares unequal.
    if (mutex->m_owner.load(std::memory_order_relaxed) == self)
    {
        ++mutex->m_count;
        return;
    }
    OSTakeLockWord(mutex->m_state);
    mutex->m_owner.store(self, std::memory_order_relaxed);
    mutex->m_count = 1;
}

void OSUnlockMutex(OSMutex* mutex)
{
    if (mutex->m_owner.load(std::memory_order_relaxed) != CurrentThread())
        return;
    // Two locks by one thread make the depth 2, so the first unlock leaves 1 and keeps the word
    // held.
    if (--mutex->m_count > 0)
        return;
    // The owner is cleared while the word is still held. Done afterwards, it could erase the token
    // of the next thread to lock.
    mutex->m_owner.store(nullptr, std::memory_order_relaxed);
    OSGiveBackLockWord(mutex->m_state);
}

bool OSTryLockMutex(OSMutex* mutex)
{
    const void* self = CurrentThread();
    if (mutex->m_owner.load(std::memory_order_relaxed) == self)
    {
        ++mutex->m_count;
        return true;
    }
    if (!OSTryTakeLockWord(mutex->m_state))
        return false;
    mutex->m_owner.store(self, std::memory_order_relaxed);
    mutex->m_count = 1;
    return true;
}
