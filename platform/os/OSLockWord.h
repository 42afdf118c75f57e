// Inside the OS layer: a lock in one atomic word, 0 free, 1 held, 2 held with waiters (who sleep on the
// word). Taking a free lock and giving back one nobody waits for cost one atomic exchange each, in line; the
// waits and wake-ups are out of line (OSMutex.cpp), so the short path keeps its few instructions without the
// slow paths' saved registers. The word knows no owner: the recursive mutexes and the interrupt lock keep
// theirs.
#pragma once

#include <atomic>
#include <cstdint>

// Waits for a word that was found held, then holds it.
void OSWaitForLockWord(std::atomic<uint32_t>& word);
// Wakes one of the threads waiting for a word just given back.
void OSWakeLockWordWaiter(std::atomic<uint32_t>& word);

inline void OSTakeLockWord(std::atomic<uint32_t>& word)
{
    uint32_t expected = 0;
    if (!word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        OSWaitForLockWord(word);
}

inline bool OSTryTakeLockWord(std::atomic<uint32_t>& word)
{
    uint32_t expected = 0;
    return word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

inline void OSGiveBackLockWord(std::atomic<uint32_t>& word)
{
    if (word.exchange(0, std::memory_order_release) == 2)
        OSWakeLockWordWaiter(word);
}
