// Takes a bank's room down to a given size for as long as it lives, so that a test meets a heap's limits
// without filling it object by object.
#pragma once

#include <vector>

#include "foundation/HeapManager.h"

class HEAPFILL
{
public:
    // Leaves `left` bytes as the largest block the heap's bank can give (less when it had less).
    HEAPFILL(HEAP* heap, unsigned long left) : m_heap(heap)
    {
        m_blocks.reserve(64);
        HEAPFACTORY::FlushThreadCache();
        for (unsigned long room = heap->GetRoom(); room > left + 64 && m_blocks.size() < 64;
             room = heap->GetRoom())
        {
            void* block = heap->Align(32, room - left - 32, __FILE__, __LINE__);
            if (!block)
                break;
            m_blocks.push_back(block);
        }
    }
    // Leaves the heap's reserve and `above` bytes more.
    static unsigned long AboveReserve(HEAP* heap, long above) { return heap->GetReserve() + above; }

    ~HEAPFILL() { Release(); }
    HEAPFILL(const HEAPFILL&) = delete;
    HEAPFILL& operator=(const HEAPFILL&) = delete;

    void Release()
    {
        for (void* block : m_blocks)
            m_heap->Deallocate(block);
        m_blocks.clear();
    }

private:
    HEAP* m_heap;
    std::vector<void*> m_blocks;
};
