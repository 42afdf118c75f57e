// The expanded heap: alignment, exhaustion, merging of free neighbours and ownership.
#include "mem/MEM.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr size_t REGION_SIZE = 1 << 20;

class ExpHeap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_heap = MEMCreateExpHeapEx(m_region.data(), m_region.size(), 0);
        ASSERT_NE(m_heap, nullptr);
        // The largest block the empty heap can give, which is less than the region because the
        // heap's own records take room. Tests compare with it at the end: an equal value means
        // every block came back and the free room is one piece again.
        m_initial = MEMGetAllocatableSizeForExpHeapEx(m_heap, 32);
    }
    void TearDown() override { MEMDestroyExpHeap(m_heap); }

    // The heap lives inside this buffer, so the buffer must outlast it; TearDown destroys the heap
    // before the members go.
    std::vector<char> m_region = std::vector<char>(REGION_SIZE);
    MEMHeapHandle m_heap = nullptr;
    size_t m_initial = 0;
};

bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
} // namespace

TEST_F(ExpHeap, BlocksAreAlignedAndKeepTheirSize)
{
    struct Case
    {
        size_t size;
        int alignment;
        size_t expectedAlignment;
    };
    // 32 is the smallest alignment the heap gives, so requests for 4 and 8 are expected at 32. The
    // size is reported as asked: a block of 1 byte answers 1, not a rounded 32.
    const Case cases[] = {{1, 4, 32},   {24, 8, 32},     {32, 32, 32},
                          {33, 64, 64}, {100, 256, 256}, {5000, 4096, 4096}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* p = MEMAllocFromExpHeapEx(m_heap, c.size, c.alignment);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_TRUE(IsAligned(p, c.expectedAlignment)) << c.size << " at " << c.alignment;
        EXPECT_EQ(MEMGetSizeForMBlockExpHeap(p), c.size);
        EXPECT_TRUE(MEMIsBlockOfExpHeap(m_heap, p));
        // Writing every requested byte would run into neighbouring data if a block were shorter
        // than it claims.
        memset(p, 0xA5, c.size);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        MEMFreeToExpHeap(m_heap, p);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), m_initial);
}

TEST_F(ExpHeap, ExhaustionGivesNullAndFreeingGivesRoomBack)
{
    EXPECT_EQ(MEMAllocFromExpHeapEx(m_heap, m_initial + 32, 32), nullptr);
    void* all = MEMAllocFromExpHeapEx(m_heap, m_initial, 32);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), 0u);
    EXPECT_EQ(MEMAllocFromExpHeapEx(m_heap, 1, 32), nullptr);
    MEMFreeToExpHeap(m_heap, all);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), m_initial);
}

// Three neighbours fill the heap; freeing two of them in any order must leave one block that holds both.
TEST_F(ExpHeap, FreeNeighboursMerge)
{
    // Each block costs 32 bytes of header besides its data, so room for three is set aside before
    // dividing, and the result is rounded down to a multiple of 32. With 1,048,000 bytes free,
    // (1,048,000 - 96) / 3 = 349,301, which becomes 349,280.
    const size_t third = ((m_initial - 3 * 32) / 3) & ~size_t(31);
    // The pairs free the lower or the upper neighbour first. The triples free the middle block
    // last, so it has to join with both sides at once.
    const std::vector<std::vector<int>> orders = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {0, 2, 1}, {2, 0, 1}};
    for (const std::vector<int>& order : orders)
    {
        void* blocks[3];
        for (void*& p : blocks)
        {
            p = MEMAllocFromExpHeapEx(m_heap, third, 32);
            ASSERT_NE(p, nullptr);
        }
        // Takes what is left over, so that the large request below can only be met from the merged
        // blocks.
        void* rest = MEMAllocFromExpHeapEx(m_heap, MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), 32);
        ASSERT_EQ(MEMAllocFromExpHeapEx(m_heap, third, 32), nullptr);

        for (int index : order)
            MEMFreeToExpHeap(m_heap, blocks[index]);
        // A merge also wins back the header between the blocks: two give 2 * third + 32, three
        // give 3 * third + 64.
        const size_t merged = third * order.size() + 32 * (order.size() - 1);
        void* big = MEMAllocFromExpHeapEx(m_heap, merged, 32);
        EXPECT_NE(big, nullptr) << "order of " << order.size() << " starting " << order[0];

        MEMFreeToExpHeap(m_heap, big);
        // Blocks the order left out are still held and are freed here, so the next order starts
        // from a whole heap.
        for (int index = 0; index < 3; ++index)
        {
            if (std::find(order.begin(), order.end(), index) == order.end())
                MEMFreeToExpHeap(m_heap, blocks[index]);
        }
        MEMFreeToExpHeap(m_heap, rest);
        EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), m_initial);
    }
}

TEST_F(ExpHeap, MergedBlockTakesTheAddressOfTheLowerNeighbour)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "blocks come from the C library in the sanitizer build";
#endif
    void* a = MEMAllocFromExpHeapEx(m_heap, 256, 32);
    void* b = MEMAllocFromExpHeapEx(m_heap, 256, 32);
    // Keeps `b` apart from the large free space behind it; without it, freeing `b` would merge it
    // into that space.
    void* guard = MEMAllocFromExpHeapEx(m_heap, 32, 32);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 256 + 32);
    MEMFreeToExpHeap(m_heap, b);
    MEMFreeToExpHeap(m_heap, a);
    // 544 bytes is exactly the two blocks plus the header of `b`. The free space behind the guard
    // could serve the request too, so getting `a` back also shows that the merged block is
    // preferred.
    EXPECT_EQ(MEMAllocFromExpHeapEx(m_heap, 512 + 32, 32), a);
    (void)guard;
}

TEST_F(ExpHeap, ForeignAndNullBlocksAreIgnored)
{
    std::vector<char> otherRegion(64 * 1024);
    MEMHeapHandle other = MEMCreateExpHeapEx(otherRegion.data(), otherRegion.size(), 0);
    ASSERT_NE(other, nullptr);
    void* p = MEMAllocFromExpHeapEx(m_heap, 64, 32);
    const size_t before = MEMGetAllocatableSizeForExpHeapEx(m_heap, 32);
    EXPECT_FALSE(MEMIsBlockOfExpHeap(other, p));
    // The wrong heap must leave the block alone: afterwards it still has its size of 64, and its
    // own heap has neither gained nor lost room.
    MEMFreeToExpHeap(other, p);
    MEMFreeToExpHeap(m_heap, nullptr);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), before);
    EXPECT_EQ(MEMGetSizeForMBlockExpHeap(p), 64u);
    MEMFreeToExpHeap(m_heap, p);
    MEMDestroyExpHeap(other);
}

TEST(ExpHeapCreate, TooSmallARegionGivesNoHeap)
{
    char region[64];
    EXPECT_EQ(MEMCreateExpHeapEx(region, sizeof region, 0), nullptr);
    EXPECT_EQ(MEMCreateExpHeapEx(nullptr, REGION_SIZE, 0), nullptr);
}

// Random allocations and frees with random alignments: blocks never overlap and all room comes back.
TEST_F(ExpHeap, RandomTrafficKeepsBlocksApartAndReturnsAllRoom)
{
    struct Live
    {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    // The fixed seed gives the same sequence on each run, so a failing step can be repeated.
    std::mt19937 random(7);
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step)
    {
        // Two steps in three allocate, so the heap fills up and the later traffic runs close to
        // exhaustion. A null result is then expected and the step is passed over.
        if (live.empty() || random() % 3 != 0)
        {
            size_t size = 1 + random() % 3000;
            int alignment = 1 << (random() % 10);
            auto* p = static_cast<unsigned char*>(MEMAllocFromExpHeapEx(m_heap, size, alignment));
            if (!p)
                continue;
            ASSERT_TRUE(IsAligned(p, alignment > 32 ? alignment : 32));
            // The low byte of the step marks the block, so steps 256 apart share a value. Blocks
            // that overlap with different marks show up when the older one is checked before its
            // free.
            unsigned char fill = static_cast<unsigned char>(step);
            memset(p, fill, size);
            live.push_back({p, size, fill});
        }
        else
        {
            size_t index = random() % live.size();
            Live block = live[index];
            for (size_t i = 0; i < block.size; ++i)
                ASSERT_EQ(block.p[i], block.fill) << "block overwritten at step " << step;
            MEMFreeToExpHeap(m_heap, block.p);
            // The last entry fills the gap, which is cheap and harmless because the order of
            // `live` has no meaning.
            live[index] = live.back();
            live.pop_back();
        }
    }
    for (const Live& block : live)
        MEMFreeToExpHeap(m_heap, block.p);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), m_initial);
}

// Freed small blocks wait for reuse; they still merge when a large block or the allocatable size needs them.
TEST_F(ExpHeap, FreedSmallBlocksMergeWhenTheRoomIsNeeded)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "blocks come from the C library in the sanitizer build";
#endif
    std::vector<void*> blocks;
    // Fills the heap until it returns null. At 64 bytes plus a 32-byte header each, the region
    // holds at most 10,922 blocks, far above the 1000 asked for below.
    for (void* p; (p = MEMAllocFromExpHeapEx(m_heap, 64, 32)) != nullptr;)
        blocks.push_back(p);
    ASSERT_GT(blocks.size(), 1000u);
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (void* p : blocks)
        MEMFreeToExpHeap(m_heap, p);
    MEMFreeToExpHeap(m_heap, blocks.front()); // a second free is ignored

    // Only succeeds if all the small blocks, freed in shuffled order, have been joined into a
    // single one again.
    void* whole = MEMAllocFromExpHeapEx(m_heap, m_initial, 32);
    ASSERT_NE(whole, nullptr);
    MEMFreeToExpHeap(m_heap, whole);

    void* first = MEMAllocFromExpHeapEx(m_heap, 64, 32);
    MEMFreeToExpHeap(m_heap, first);
    // If this second free put the block on a free list twice, the next two allocations would both
    // receive the same address.
    MEMFreeToExpHeap(m_heap, first);
    void* second = MEMAllocFromExpHeapEx(m_heap, 64, 32);
    void* third = MEMAllocFromExpHeapEx(m_heap, 64, 32);
    EXPECT_NE(second, third);
    MEMFreeToExpHeap(m_heap, second);
    MEMFreeToExpHeap(m_heap, third);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(m_heap, 32), m_initial);
}
