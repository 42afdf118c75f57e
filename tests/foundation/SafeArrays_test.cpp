// SAFEARRAYS: pool slots for short arrays, heap arrays of whole slot lengths for long ones, contents kept.
#include <gtest/gtest.h>

#include "foundation/SafeArrays.h"

namespace
{

using ARRAY = SAFEARRAYS<unsigned int, 4, 1, 1>;

TEST(SAFEARRAYS, HeapArraysGrowInWholeSlotLengthsNotWithTheSquare)
{
    // Declared before the array, so it is destroyed after it and is still there when the array
    // gives its storage back.
    ARRAY::POOL pool;
    ARRAY array(&pool);
    struct CASE
    {
        unsigned long n, capacity;
        bool heap;
    };
    // ((n - 1) / N + 1) * N: enough whole slots for n elements.
    const CASE cases[] = {{3, 4, false},  {4, 4, false},    {5, 8, true},
                          {10, 12, true}, {100, 100, true}, {1001, 1004, true}};
    // Only the new tail is filled at each step, so the running value equals the index and array[i]
    // == i holds for everything kept.
    unsigned int next = 0;
    for (const CASE& c : cases)
    {
        unsigned long kept = array.Count();
        ASSERT_TRUE(array.SetSize(c.n));
        // The division drops the remainder: 5 gives (4 / 4 + 1) * 4 = 8 and 10 gives (9 / 4 + 1) *
        // 4 = 12.
        EXPECT_EQ(array.Capacity(), c.capacity) << c.n;
        EXPECT_EQ(array.IsHeapArray(), c.heap) << c.n;
        EXPECT_EQ(array.Count(), c.n);
        for (unsigned long i = 0; i < kept; ++i)
            ASSERT_EQ(array[i], i) << c.n;
        for (unsigned long i = kept; i < c.n; ++i)
            array[i] = next++;
    }
    // Shrinking keeps the array.
    ASSERT_TRUE(array.SetSize(2));
    EXPECT_EQ(array.Capacity(), 1004u);
    EXPECT_EQ(array.Count(), 2u);
    // Size 0 is the exception to keeping the array: the storage is released and Data is null.
    array.SetSize(0);
    EXPECT_EQ(array.Capacity(), 0u);
    EXPECT_EQ(array.Data(), nullptr);
    EXPECT_EQ(pool.GetSlotsOut(), 0);
}

TEST(SAFEARRAYS, PoolSlotsAreGivenBackAndAnEmptyPoolFallsBackToTheHeap)
{
    ARRAY::POOL pool;
    {
        ARRAY first(&pool);
        ARRAY second(&pool);
        first.SetSize(2);
        // This pool has a single slot and first holds it, so second gets a heap array, still one
        // whole slot length long.
        second.SetSize(2);
        EXPECT_FALSE(first.IsHeapArray());
        EXPECT_TRUE(second.IsHeapArray());
        EXPECT_EQ(second.Capacity(), 4u);
        EXPECT_EQ(pool.GetSlotsOut(), 1);
        // Clear returns the slot at once, without waiting for the destructor.
        first.Clear();
        EXPECT_EQ(pool.GetSlotsOut(), 0);
    }
    ARRAY noPool;
    // Three elements would fit a slot, but without a pool even a short array comes from the heap.
    noPool.SetSize(3);
    EXPECT_TRUE(noPool.IsHeapArray());
    EXPECT_EQ(noPool.Capacity(), 4u);
}

} // namespace
