// Fixed-slot pools: slot order, the block limit with its messages, LIFO reuse and give-back without room.
#include "foundation/MemoryManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LogRecorder.h"

namespace
{
struct SLOT
{
    char m_bytes[512];
};

// Both limits are 32, so the pool ends at 32 * 32 = 1024 slots, the total the tests count up to.
typedef MEMORYMANAGER<SLOT, 32, 32> POOL;

class PoolTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the recorder also outlives the pool and can still
    // take the messages of its destructor.
    LOGRECORDER m_log{HOSTLOG_TRACE};

    // Built after the sink, so the pool's messages are seen.
    POOL m_pool;
};
} // namespace

TEST_F(PoolTest, FreshBlockHandsOutSlotsInOrderUntilTheLimit)
{
    std::vector<SLOT*> slots;
    for (int i = 0; i < 32; ++i)
        slots.push_back(m_pool.AllocObj());
    // The slots of one block are neighbours in memory and are handed out by rising address.
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(slots[k], slots[0] + k);
    EXPECT_EQ(m_pool.GetBlockCount(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slots[0]) % 32, 0u);

    // The 33rd slot no longer fits in the first block and opens the second.
    SLOT* first = m_pool.AllocObj();
    EXPECT_EQ(m_pool.GetBlockCount(), 2);
    EXPECT_EQ(m_log.Lines().back(), "MEMORYMANAGER - Allocation of a new block success, num blocks: 2");
    EXPECT_EQ(m_pool.AllocObj(), first + 1);
    slots.push_back(first);

    // 32 + 2 slots are out by now, so counting from 34 takes the remaining 990 and reaches 1024
    // exactly.
    for (int i = 34; i < 1024; ++i)
        ASSERT_NE(m_pool.AllocObj(), nullptr) << i;
    EXPECT_EQ(m_pool.GetBlockCount(), 32);
    m_log.Clear();
    // At the limit the pool returns null and logs two messages, and the refused call does not
    // raise the count of slots out.
    EXPECT_EQ(m_pool.AllocObj(), nullptr);
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"Allocation of a new block failded",
                                                       "Memory block allocation failed"}));
    EXPECT_EQ(m_pool.GetSlotsOut(), 1024);

    // Every slot can be given back, and the last given back comes out first.
    SLOT* back = slots[5];
    // DeallocObj gets the address of the pointer and nulls it on success; the copy in slots[5]
    // keeps the address for the comparison.
    m_pool.DeallocObj(&back);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(m_pool.AllocObj(), slots[5]);
}

TEST_F(PoolTest, SlotsComeBackInReverseOrderOfReturn)
{
    std::vector<SLOT*> slots;
    for (int i = 0; i < 70; ++i)
        slots.push_back(m_pool.AllocObj());
    // Give back 40 from the middle, across blocks; they return last in, first out.
    std::vector<SLOT*> returned;
    // Slots 10 to 31 belong to the first block and 32 to 49 to the second, so the reverse order
    // has to hold across the block border.
    for (int i = 10; i < 50; ++i)
    {
        returned.push_back(slots[i]);
        SLOT* slot = slots[i];
        m_pool.DeallocObj(&slot);
    }
    for (auto it = returned.rbegin(); it != returned.rend(); ++it)
        EXPECT_EQ(m_pool.AllocObj(), *it);
    // 70 slots need 32 + 32 + 6, three blocks; the 40 reused slots must not have opened a fourth.
    EXPECT_EQ(m_pool.GetBlockCount(), 3);
}

TEST_F(PoolTest, GiveBackWithoutRoomIsReportedAndKeptOut)
{
    SLOT* const taken = m_pool.AllocObj();
    SLOT* slot = taken;
    m_pool.DeallocObj(&slot);
    m_log.Clear();
    SLOT* again = taken;
    // The slot is already back, so the only block has all 32 entries available, head index 31, and
    // no room for another. The refusal leaves the caller's pointer and the count of slots out as
    // they were.
    m_pool.DeallocObj(&again);
    EXPECT_EQ(again, taken);
    EXPECT_EQ(m_log.Lines(),
              std::vector<std::string>{
                  "Dealloc without space, num blocks: 1, m_blockOfAvailables: 0, m_headIndex: 31"});
    EXPECT_EQ(m_pool.GetSlotsOut(), 0);
}

TEST_F(PoolTest, DestroyingWithSlotsOutReportsTheLeak)
{
    {
        MEMORYMANAGER<unsigned char[1024], 1, 4> small;
        ASSERT_NE(small.AllocObj(), nullptr);
        ASSERT_NE(small.AllocObj(), nullptr);
    }
    // The inner scope has just destroyed the small pool while m_pool is still alive, so the leak
    // report is the last line logged.
    EXPECT_EQ(m_log.Lines().back(),
              "MEMORYMANAGER - MEMORY LEAK DETECTED!!! there are 2 objects that were never DeAllocated!");
}
