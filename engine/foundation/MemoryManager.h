// MEMORYMANAGER: a pool of fixed slots allocated a block at a time, never shrinking while it lives.
//
// The free slots form one stack over the blocks' free arrays; a fresh block hands out its slots in address
// order and the slot given back last is handed out first. Slot storage comes from the global operator new[]
// and is not constructed: the owner constructs in the slot when it needs to. Every operation takes the pool's
// mutex.
#pragma once

#include <new>

#include "foundation/Log.h"
#include "os/OS.h"

template <class T, int SLOTS_PER_BLOCK, int MAX_BLOCKS, int = 0, int = 0, int = 0, int = 0>
class MEMORYMANAGER
{
public:
    // Constant: a static pool is usable before its own unit's initialisers run.
    constexpr MEMORYMANAGER() = default;
    MEMORYMANAGER(const MEMORYMANAGER&) = delete;
    MEMORYMANAGER& operator=(const MEMORYMANAGER&) = delete;

    ~MEMORYMANAGER()
    {
        if (m_slotsOut > 0)
            LOG::e(
                "MEMORYMANAGER - MEMORY LEAK DETECTED!!! there are %d objects that were never DeAllocated!",
                m_slotsOut);
        for (int i = 0; i < m_blockCount; ++i)
        {
            ::operator delete[](m_blocks[i]);
            delete[] m_freeArrays[i];
            m_blocks[i] = nullptr;
            m_freeArrays[i] = nullptr;
        }
        m_alive = 0;
    }

    T* AllocObj()
    {
        OSLockMutex(&m_mutex);
        if (m_headIndex == -1)
        {
            if (m_blockOfAvailables > 0)
            {
                --m_blockOfAvailables;
                m_headIndex = SLOTS_PER_BLOCK - 1;
            }
            else if (!AllocBlock())
            {
                OSUnlockMutex(&m_mutex);
                LOG::e("Memory block allocation failed");
                return nullptr;
            }
        }
        ++m_slotsOut;
        T* slot = m_freeArrays[m_blockOfAvailables][m_headIndex--];
        OSUnlockMutex(&m_mutex);
        return slot;
    }

    // Gives the slot back and clears the caller's pointer; a null slot is ignored.
    void DeallocObj(T** slot)
    {
        if (!slot || !*slot)
            return;
        OSLockMutex(&m_mutex);
        if (m_headIndex == SLOTS_PER_BLOCK - 1)
        {
            if (m_blockOfAvailables >= m_blockCount - 1)
            {
                LOG::e("Dealloc without space, num blocks: %d, m_blockOfAvailables: %d, m_headIndex: %d",
                       m_blockCount, m_blockOfAvailables, m_headIndex);
                OSUnlockMutex(&m_mutex);
                return;
            }
            ++m_blockOfAvailables;
            m_headIndex = -1;
        }
        m_freeArrays[m_blockOfAvailables][++m_headIndex] = *slot;
        --m_slotsOut;
        OSUnlockMutex(&m_mutex);
        *slot = nullptr;
    }

    bool AllocBlock()
    {
        if (m_blockCount >= MAX_BLOCKS)
        {
            LOG::e("Allocation of a new block failded");
            return false;
        }
        T* storage = static_cast<T*>(::operator new[](sizeof(T) * SLOTS_PER_BLOCK, std::nothrow));
        T** freeArray = new (std::nothrow) T*[SLOTS_PER_BLOCK];
        if (!storage || !freeArray)
        {
            ::operator delete[](storage);
            delete[] freeArray;
            return false;
        }
        m_blocks[m_blockCount] = storage;
        m_freeArrays[m_blockCount] = freeArray;
        // The stack is empty, so the new block's slots go into free array 0, the lowest slot on top.
        for (int k = 0; k < SLOTS_PER_BLOCK; ++k)
            m_freeArrays[0][SLOTS_PER_BLOCK - 1 - k] = storage + k;
        m_headIndex = SLOTS_PER_BLOCK - 1;
        m_blockOfAvailables = 0;
        ++m_blockCount;
        LOG::d("MEMORYMANAGER - Allocation of a new block success, num blocks: %d", m_blockCount);
        return true;
    }

    int GetBlockCount() const { return m_blockCount; }
    int GetSlotsOut() const { return m_slotsOut; }

private:
    T* m_blocks[MAX_BLOCKS] = {};
    T** m_freeArrays[MAX_BLOCKS] = {};
    int m_headIndex = -1;
    int m_blockOfAvailables = -1;
    int m_blockCount = 0;
    int m_slotsOut = 0;
    unsigned char m_alive = 1;
    OSMutex m_mutex;
};
