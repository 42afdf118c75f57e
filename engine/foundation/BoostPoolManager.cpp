// The pools of BoostPoolManager and their allocator on the heap "BoostPool".
#include "foundation/BoostPoolManager.h"

namespace
{
constexpr std::size_t FIRST_BLOCK_CHUNKS = 32;
}

HEAP* KorvanUserAllocator::s_heap = nullptr;

char* KorvanUserAllocator::malloc(size_type bytes)
{
    // Two pools may grow at once on two threads: the heap is made once.
    static std::mutex s_making;
    {
        std::lock_guard<std::mutex> hold(s_making);
        if (!s_heap)
            s_heap = HEAPFACTORY::CreateHeap("BoostPool");
    }
    if (!s_heap)
        return nullptr;
    return static_cast<char*>(s_heap->Align(32, bytes, __FILE__, __LINE__));
}

void KorvanUserAllocator::free(char* block)
{
    if (s_heap)
        s_heap->Deallocate(block);
}

BoostPoolManager& BoostPoolManager::Get()
{
    static BoostPoolManager s_instance;
    return s_instance;
}

KORVANPOOL* BoostPoolManager::GetPool(unsigned long size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_pools.find(size);
    if (found != m_pools.end())
        return found->second;
    KORVANPOOL* pool = new KORVANPOOL(size, FIRST_BLOCK_CHUNKS);
    m_pools[size] = pool;
    return pool;
}

BoostPoolManager::~BoostPoolManager()
{
    for (auto& entry : m_pools)
    {
        entry.second->purge_memory();
        delete entry.second;
    }
}
