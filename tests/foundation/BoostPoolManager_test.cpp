// Boost pools by record size on the heap "BoostPool".
#include "foundation/BoostPoolManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mem/MEM.h"

TEST(BoostPoolManager, OnePoolPerSizeDrawingFromBoostPoolHeap)
{
    BoostPoolManager& manager = BoostPoolManager::Get();
    EXPECT_EQ(&BoostPoolManager::Get(), &manager);
    KORVANPOOL* pool48 = manager.GetPool(48);
    ASSERT_NE(pool48, nullptr);
    EXPECT_EQ(manager.GetPool(48), pool48);
    EXPECT_NE(manager.GetPool(64), pool48);
    EXPECT_EQ(pool48->get_requested_size(), 48u);

    void* chunk = pool48->malloc();
    ASSERT_NE(chunk, nullptr);
    HEAP* heap = HEAPFACTORY::FindHeap("BoostPool");
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(KorvanUserAllocator::s_heap, heap);
    EXPECT_EQ(heap->GetParent(), HEAPFACTORY::GetMEM2Heap());
    EXPECT_TRUE(MEMIsBlockOfExpHeap(static_cast<MEMHeapHandle>(heap->GetBank()), chunk));
    pool48->free(chunk);
}

// The background loaders and the main thread take records of one size from one pool at the same time: no chunk
// is handed to two threads at once.
TEST(BoostPoolManager, ThreadsTakingFromOnePoolNeverShareAChunk)
{
    KORVANPOOL* pool = BoostPoolManager::Get().GetPool(40);
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [pool, t, &shared]
            {
                for (int round = 0; round < 20000; ++round)
                {
                    void* chunks[16];
                    for (void*& chunk : chunks)
                    {
                        chunk = pool->malloc();
                        *static_cast<int*>(chunk) = t;
                    }
                    for (void* chunk : chunks)
                        if (*static_cast<int*>(chunk) != t)
                            ++shared;
                    for (void* chunk : chunks)
                        pool->free(chunk);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.load(), 0);
}
