// Boost pools by record size on the heap "BoostPool".
#include "foundation/BoostPoolManager.h"

#include <gtest/gtest.h>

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
