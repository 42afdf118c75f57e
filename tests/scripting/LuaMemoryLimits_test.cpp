// Script memory past the room a heap keeps in reserve is refused: the script ends with a memory error in the
// log, and the interpreter and the rest of the program go on.
#include <gtest/gtest.h>

#include "LuaFixture.h"
#include "foundation/HeapFill.h"

extern HEAP* KorvanLuaHeap;
extern HEAP* KorvanLuaHeap2;

namespace
{
class LuaMemoryTest : public LuaFixture
{
protected:
    // Runs the script with the heap down to half its reserve (what script memory keeps) and half a megabyte
    // more.
    void ExpectTheScriptRunsOutOfMemory(HEAP* heap, const char* script)
    {
        HEAPFILL fill(heap,
                      HEAPFILL::AboveReserve(heap, 512 * 1024 - static_cast<long>(heap->GetReserve() / 2)));
        EXPECT_FALSE(Run(script)) << script;
        EXPECT_GE(heap->GetRoom(), heap->GetReserve() / 2) << "the reserve is still there";
    }
};
} // namespace

TEST_F(LuaMemoryTest, AScriptThatAsksForMoreThanTheHeapsHoldEndsWithAMemoryError)
{
    struct CASE
    {
        HEAP* heap;
        const char* script;
    };
    // Large blocks (the table's array and long strings) and small ones (the pools of small tables).
    const CASE cases[] = {
        {KorvanLuaHeap2, "local t = {} for i = 1, 1e9 do t[i] = i end"},
        {KorvanLuaHeap2, "local s = 'x' for i = 1, 40 do s = s .. s end"},
        {KorvanLuaHeap, "kept = {} for i = 1, 1e9 do kept[i] = {} end"},
    };
    for (const CASE& c : cases)
    {
        m_log.Clear();
        ExpectTheScriptRunsOutOfMemory(c.heap, c.script);
        EXPECT_TRUE(Logged("KorvanLua_alloc> no room for ")) << c.script;
        EXPECT_TRUE(Logged("LUA status 4: not enough memory")) << c.script;
        Run("kept = nil; collectgarbage()");
    }
    ASSERT_TRUE(Run("luaprobe.Ping()"));
    EXPECT_EQ(m_probe->m_pings, 1);
}
