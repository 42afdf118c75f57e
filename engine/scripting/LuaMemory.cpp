// The memory of the Lua states: six fixed-size pools for small blocks and the heap "Lua2" for the rest.
//
// A shrink never moves a block (Lua assumes it cannot fail), so the size Lua reports for a block can be
// smaller than its chunk: a block is freed into the pool whose memory holds it, found by address, and a block
// of no pool goes back to the heap. The pools take blocks from their heaps in address order and free chunks
// in any order; the free list is sorted before blocks are handed back, as the pool's release requires.
#include <algorithm>
#include <cstring>
#include <vector>

#include <boost/pool/pool.hpp>

#include "foundation/HeapManager.h"
#include "foundation/Log.h"
#include "scripting/ScriptInterpreterLua.h"

HEAP* KorvanLuaHeap = nullptr;
HEAP* KorvanLuaHeap2 = nullptr;

namespace
{
constexpr unsigned long FIRST_BLOCK_CHUNKS = 32;
constexpr unsigned long BLOCK_ALIGNMENT = 32;
constexpr int POOL_COUNT = 6;
constexpr int HEAP_CLASS = POOL_COUNT;
constexpr unsigned long POOL_SIZES[POOL_COUNT] = {32, 64, 192, 736, 2048, 4096};

// The memory of every pool block, in address order, with the pool that owns it.
struct POOLRANGE
{
    const char* m_start;
    const char* m_end;
    int m_pool;
};
std::vector<POOLRANGE> s_poolRanges;
// The range the last look-up found: most frees come from the newest, largest block of a pool.
const POOLRANGE* s_lastRange = nullptr;

bool StartsBefore(const POOLRANGE& range, const char* address)
{
    return range.m_end <= address;
}

void AddPoolRange(const char* start, std::size_t bytes, int pool)
{
    const auto at = std::lower_bound(s_poolRanges.begin(), s_poolRanges.end(), start, StartsBefore);
    s_poolRanges.insert(at, {start, start + bytes, pool});
    s_lastRange = nullptr;
}

void RemovePoolRange(const char* start)
{
    const auto at = std::lower_bound(s_poolRanges.begin(), s_poolRanges.end(), start, StartsBefore);
    if (at != s_poolRanges.end() && at->m_start == start)
        s_poolRanges.erase(at);
    s_lastRange = nullptr;
}

// The pool whose memory holds `block`, or -1.
int PoolHolding(const void* block)
{
    const char* address = static_cast<const char*>(block);
    if (s_lastRange && s_lastRange->m_start <= address && address < s_lastRange->m_end)
        return s_lastRange->m_pool;
    const auto at = std::lower_bound(s_poolRanges.begin(), s_poolRanges.end(), address, StartsBefore);
    if (at == s_poolRanges.end() || at->m_start > address)
        return -1;
    s_lastRange = &*at;
    return at->m_pool;
}

constexpr int PoolIndexOf(unsigned long size)
{
    int pool = 0;
    while (pool < POOL_COUNT - 1 && POOL_SIZES[pool] != size)
        ++pool;
    return pool;
}

// A block of the heap for Lua; while a script runs, none that would eat into the heap's reserve.
void* TakeFromHeap(HEAP* heap, std::size_t bytes)
{
    if (!heap)
        return nullptr;
    if (SCRIPTINTERPRETERLUA::IsScriptRunning() && !heap->HasRoomFor(bytes, HEAP::CLAIM_SCRIPT))
    {
        LOG::e("%s> no room for %lu more bytes of script memory: %lu bytes left in heap %s, which keeps %lu",
               "KorvanLua_alloc", static_cast<unsigned long>(bytes), heap->GetRoom(), heap->GetName(),
               heap->GetReserve() / 2);
        return nullptr;
    }
    return heap->Align(BLOCK_ALIGNMENT, bytes, __FILE__, __LINE__);
}

template <unsigned long N> struct LuaAllocator
{
    static constexpr int POOL = PoolIndexOf(N);

    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;

    static char* malloc(size_type bytes)
    {
        char* block = static_cast<char*>(TakeFromHeap(s_heap, bytes));
        if (block)
            AddPoolRange(block, bytes, POOL);
        return block;
    }
    static void free(char* block)
    {
        RemovePoolRange(block);
        if (s_heap)
            s_heap->Deallocate(block);
    }

    inline static HEAP* s_heap = nullptr;
};

// A pool of N-byte chunks whose block list is kept in address order.
class LUAPOOLBASE
{
public:
    virtual ~LUAPOOLBASE() = default;
    virtual void* Take() = 0;
    virtual void Give(void* chunk) = 0;
    virtual void Release() = 0;
};

template <unsigned long N> class LUAPOOL final : public LUAPOOLBASE, private boost::pool<LuaAllocator<N>>
{
    typedef boost::pool<LuaAllocator<N>> BASE;

public:
    LUAPOOL() : BASE(N, FIRST_BLOCK_CHUNKS) {}

    void* Take() override { return BASE::ordered_malloc(); }
    void Give(void* chunk) override { BASE::free(chunk); }
    void Release() override
    {
        SortFreeList();
        BASE::release_memory();
    }

private:
    void SortFreeList()
    {
        std::vector<void*> chunks;
        for (void* chunk = this->first; chunk; chunk = this->nextof(chunk))
            chunks.push_back(chunk);
        std::sort(chunks.begin(), chunks.end(), std::less<void*>());
        void* next = nullptr;
        for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
        {
            this->nextof(*chunk) = next;
            next = *chunk;
        }
        this->first = next;
    }
};

template <unsigned long N> HEAP* PoolHeap(const char* name, HEAP* parent)
{
    LuaAllocator<N>::s_heap = HEAPFACTORY::CreateHeap(name, parent ? parent->GetName() : "MEM2");
    return LuaAllocator<N>::s_heap;
}

LUAPOOLBASE* s_pools[POOL_COUNT] = {};

struct LuaMemoryStartup
{
    LuaMemoryStartup()
    {
        KorvanLuaHeap = HEAPFACTORY::CreateHeap("Lua", "MEM1");
        KorvanLuaHeap2 = HEAPFACTORY::CreateHeap("Lua2", "MEM2");
        PoolHeap<32>("32b pool", KorvanLuaHeap);
        PoolHeap<64>("64b pool", KorvanLuaHeap);
        PoolHeap<192>("192b pool", KorvanLuaHeap);
        PoolHeap<736>("736b pool", KorvanLuaHeap);
        PoolHeap<2048>("2048b pool", KorvanLuaHeap2);
        PoolHeap<4096>("4096b pool", KorvanLuaHeap2);
        s_pools[0] = &m_pool32;
        s_pools[1] = &m_pool64;
        s_pools[2] = &m_pool192;
        s_pools[3] = &m_pool736;
        s_pools[4] = &m_pool2048;
        s_pools[5] = &m_pool4096;
    }
    ~LuaMemoryStartup()
    {
        for (LUAPOOLBASE*& pool : s_pools)
            pool = nullptr;
    }

    LUAPOOL<32> m_pool32;
    LUAPOOL<64> m_pool64;
    LUAPOOL<192> m_pool192;
    LUAPOOL<736> m_pool736;
    LUAPOOL<2048> m_pool2048;
    LUAPOOL<4096> m_pool4096;
} s_luaMemoryStartup;

int ClassOf(size_t size)
{
    for (int pool = 0; pool < POOL_COUNT; ++pool)
        if (size <= POOL_SIZES[pool])
            return pool;
    return HEAP_CLASS;
}

void* TakeBlock(int sizeClass, size_t size)
{
    if (sizeClass == HEAP_CLASS)
        return TakeFromHeap(KorvanLuaHeap2, size);
    return s_pools[sizeClass] ? s_pools[sizeClass]->Take() : nullptr;
}

// Back to the pool that holds the block, or to the heap.
void GiveBlock(void* block)
{
    const int pool = PoolHolding(block);
    if (pool < 0)
    {
        if (KorvanLuaHeap2)
            KorvanLuaHeap2->Deallocate(block);
    }
    else if (s_pools[pool])
    {
        s_pools[pool]->Give(block);
    }
}
} // namespace

void* KorvanLua_alloc(void*, void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0)
    {
        if (block)
        {
            SCRIPTINTERPRETERLUA::ForgetFreedMemory(block, oldSize);
            GiveBlock(block);
        }
        return nullptr;
    }
    if (block && newSize <= oldSize)
        return block;
    void* moved = TakeBlock(ClassOf(newSize), newSize);
    if (!moved)
        return nullptr;
    if (block)
    {
        std::memcpy(moved, block, oldSize);
        SCRIPTINTERPRETERLUA::ForgetFreedMemory(block, oldSize);
        GiveBlock(block);
    }
    return moved;
}

unsigned long KorvanLua_poolOf(const void* block)
{
    const int pool = PoolHolding(block);
    return pool < 0 ? 0 : POOL_SIZES[pool];
}

void SCRIPTINTERPRETERLUA::ResetPools()
{
    LOG::l("%s> start", "ResetPools");
    for (LUAPOOLBASE* pool : s_pools)
        if (pool)
            pool->Release();
    LOG::l("%s> OK!", "ResetPools");
}
