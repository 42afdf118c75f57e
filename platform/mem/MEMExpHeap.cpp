// The expanded heap as a two-level segregated fit over its region: free blocks in size classes found through
// bitmaps, a header on every block with its size and its physical predecessor, so both find and merge are
// O(1). In front of it, quick lists keep recently freed small blocks for reuse at their exact size; they are
// bounded and give their blocks back to the fit (where they merge) when an allocation would otherwise fail
// or the allocatable size is asked for.
#ifndef KORVAN_SANITIZE

#include "mem/MEM.h"

#include <bit>
#include <new>

namespace
{
constexpr size_t GRAIN = 32;
constexpr size_t HEADER = 32;
constexpr size_t MIN_BLOCK = HEADER + GRAIN;
constexpr int SL_SHIFT = 5;
constexpr int SL_COUNT = 1 << SL_SHIFT;
constexpr int FL_COUNT = 32;
constexpr size_t FREE_FLAG = 1;
constexpr size_t QUICK_FLAG = 2; // on a used block waiting in a quick list
constexpr size_t FLAGS = FREE_FLAG | QUICK_FLAG;
// Blocks of up to 256 bytes with their header go to the quick lists, which hold at most QUICK_BUDGET bytes in
// all.
constexpr size_t QUICK_CLASSES = 256 / 32 + 1;
constexpr size_t QUICK_BUDGET = 512 * 1024;
// Keeps every size class index below FL_COUNT.
constexpr size_t MAX_REQUEST = size_t(1) << 40;

struct Block
{
    size_t m_sizeAndFlag; // whole block with its header, a multiple of GRAIN; FREE_FLAG while free
    Block* m_prevPhys;    // null for the first block
    union
    {
        Block* m_nextFree;
        size_t m_requested; // while in use: the size asked for
    };
    Block* m_prevFree; // also the next block of a quick list

    size_t Size() const { return m_sizeAndFlag & ~FLAGS; }
    bool IsFree() const { return (m_sizeAndFlag & FREE_FLAG) != 0; }
    bool IsQuick() const { return (m_sizeAndFlag & QUICK_FLAG) != 0; }
    void SetFree(size_t size) { m_sizeAndFlag = size | FREE_FLAG; }
    void SetUsed(size_t size) { m_sizeAndFlag = size; }
    Block* Next() { return reinterpret_cast<Block*>(reinterpret_cast<char*>(this) + Size()); }
    char* Payload() { return reinterpret_cast<char*>(this) + HEADER; }
};
static_assert(sizeof(Block) == HEADER);

uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(uintptr_t(alignment) - 1);
}

struct ClassIndex
{
    int m_fl;
    int m_sl;
};

// Blocks of fewer than SL_COUNT grains have a class each; above, each power of two splits into SL_COUNT
// classes.
ClassIndex ClassOf(size_t size)
{
    size_t grains = size / GRAIN;
    if (grains < SL_COUNT)
        return {0, static_cast<int>(grains)};
    int top = std::bit_width(grains) - 1;
    return {top - SL_SHIFT + 1, static_cast<int>((grains >> (top - SL_SHIFT)) ^ SL_COUNT)};
}

// The first class whose every block holds `size`.
ClassIndex ClassAtLeast(size_t size)
{
    size_t grains = size / GRAIN;
    if (grains >= SL_COUNT)
        grains += (size_t(1) << (std::bit_width(grains) - 1 - SL_SHIFT)) - 1;
    return ClassOf(grains * GRAIN);
}

// The payload address a free block gives for `alignment`, leaving before it nothing or a block of its own.
uintptr_t AlignedPayload(Block* block, size_t alignment)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(block);
    uintptr_t payload = AlignUp(start + HEADER, alignment);
    if (payload - HEADER - start != 0 && payload - HEADER - start < MIN_BLOCK)
        payload += alignment;
    return payload;
}

bool Fits(Block* block, size_t need, size_t alignment)
{
    uintptr_t end = reinterpret_cast<uintptr_t>(block) + block->Size();
    uintptr_t payload = alignment > GRAIN ? AlignedPayload(block, alignment) : end - block->Size() + HEADER;
    return payload < end && end - payload >= need - HEADER;
}
} // namespace

struct MEMiExpHeap
{
    uint32_t m_flMap;
    uint32_t m_slMap[FL_COUNT];
    Block* m_heads[FL_COUNT][SL_COUNT];
    char* m_regionStart;
    char* m_regionEnd;
    Block* m_quick[QUICK_CLASSES];
    size_t m_quickBytes;

    void Insert(Block* block)
    {
        ClassIndex index = ClassOf(block->Size());
        Block*& head = m_heads[index.m_fl][index.m_sl];
        block->m_nextFree = head;
        block->m_prevFree = nullptr;
        if (head)
            head->m_prevFree = block;
        head = block;
        m_slMap[index.m_fl] |= 1u << index.m_sl;
        m_flMap |= 1u << index.m_fl;
    }

    void Remove(Block* block)
    {
        ClassIndex index = ClassOf(block->Size());
        if (block->m_prevFree)
            block->m_prevFree->m_nextFree = block->m_nextFree;
        else
        {
            m_heads[index.m_fl][index.m_sl] = block->m_nextFree;
            if (!block->m_nextFree)
            {
                m_slMap[index.m_fl] &= ~(1u << index.m_sl);
                if (!m_slMap[index.m_fl])
                    m_flMap &= ~(1u << index.m_fl);
            }
        }
        if (block->m_nextFree)
            block->m_nextFree->m_prevFree = block->m_prevFree;
    }

    // A block whose every size class member holds `search`, found from the bitmaps; failing that, near
    // exhaustion, the first block of the smaller classes that still holds `need` at `alignment`.
    Block* FindFree(size_t need, size_t search, size_t alignment) const
    {
        ClassIndex index = ClassAtLeast(search);
        if (index.m_fl < FL_COUNT)
        {
            uint32_t slots = m_slMap[index.m_fl] & (~0u << index.m_sl);
            uint32_t levels = index.m_fl + 1 < FL_COUNT ? m_flMap & (~0u << (index.m_fl + 1)) : 0;
            if (slots)
                return m_heads[index.m_fl][std::countr_zero(slots)];
            if (levels)
            {
                int fl = std::countr_zero(levels);
                return m_heads[fl][std::countr_zero(m_slMap[fl])];
            }
        }
        ClassIndex low = ClassOf(need);
        for (int fl = low.m_fl; fl < FL_COUNT && fl <= index.m_fl; ++fl)
        {
            for (int sl = fl == low.m_fl ? low.m_sl : 0; sl < SL_COUNT; ++sl)
            {
                for (Block* block = m_heads[fl][sl]; block; block = block->m_nextFree)
                {
                    if (Fits(block, need, alignment))
                        return block;
                }
            }
        }
        return nullptr;
    }

    // Cuts the used `block` after `size` bytes when the rest makes a block of its own; the rest becomes free.
    void Split(Block* block, size_t size)
    {
        size_t whole = block->Size();
        if (whole - size < MIN_BLOCK)
            return;
        Block* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + size);
        rest->SetFree(whole - size);
        rest->m_prevPhys = block;
        rest->Next()->m_prevPhys = rest;
        block->SetUsed(size);
        Insert(rest);
    }

    bool Holds(const void* address) const { return address >= m_regionStart && address < m_regionEnd; }

    // Takes a used block into its quick list when it is small and the budget allows.
    bool PushQuick(Block* block)
    {
        size_t size = block->Size();
        if (size / GRAIN >= QUICK_CLASSES || m_quickBytes + size > QUICK_BUDGET)
            return false;
        Block*& head = m_quick[size / GRAIN];
        block->m_sizeAndFlag = size | QUICK_FLAG;
        block->m_prevFree = head;
        head = block;
        m_quickBytes += size;
        return true;
    }

    // A block of exactly `size` bytes from its quick list, back in use; null when the list is empty.
    Block* PopQuick(size_t size)
    {
        if (size / GRAIN >= QUICK_CLASSES)
            return nullptr;
        Block*& head = m_quick[size / GRAIN];
        Block* block = head;
        if (!block)
            return nullptr;
        head = block->m_prevFree;
        block->SetUsed(size);
        m_quickBytes -= size;
        return block;
    }

    void Release(Block* block);

    // Gives every quick-listed block back to the fit.
    void FlushQuick()
    {
        for (Block*& head : m_quick)
        {
            while (Block* block = head)
            {
                head = block->m_prevFree;
                block->SetUsed(block->Size());
                Release(block);
            }
        }
        m_quickBytes = 0;
    }
};

// Frees a used block into the fit, merged with its free neighbours.
void MEMiExpHeap::Release(Block* block)
{
    size_t size = block->Size();
    Block* next = block->Next();
    if (next->IsFree())
    {
        Remove(next);
        size += next->Size();
    }
    Block* prev = block->m_prevPhys;
    if (prev && prev->IsFree())
    {
        Remove(prev);
        size += prev->Size();
        block = prev;
    }
    block->SetFree(size);
    block->Next()->m_prevPhys = block;
    Insert(block);
}

MEMHeapHandle MEMCreateExpHeapEx(void* start, size_t size, uint16_t)
{
    if (!start)
        return nullptr;
    uintptr_t regionStart = reinterpret_cast<uintptr_t>(start);
    uintptr_t regionEnd = regionStart + size;
    uintptr_t control = AlignUp(regionStart, alignof(MEMiExpHeap));
    uintptr_t first = AlignUp(control + sizeof(MEMiExpHeap), GRAIN);
    uintptr_t end = regionEnd & ~(uintptr_t(GRAIN) - 1);
    if (regionEnd < regionStart || end < first || end - first < MIN_BLOCK + HEADER)
        return nullptr;

    MEMiExpHeap* heap = new (reinterpret_cast<void*>(control)) MEMiExpHeap{};
    heap->m_regionStart = static_cast<char*>(start);
    heap->m_regionEnd = reinterpret_cast<char*>(regionEnd);

    Block* block = reinterpret_cast<Block*>(first);
    Block* sentinel = reinterpret_cast<Block*>(end - HEADER);
    block->SetFree(reinterpret_cast<char*>(sentinel) - reinterpret_cast<char*>(block));
    block->m_prevPhys = nullptr;
    sentinel->SetUsed(0);
    sentinel->m_prevPhys = block;
    heap->Insert(block);
    return heap;
}

void* MEMDestroyExpHeap(MEMHeapHandle heap)
{
    return heap ? heap->m_regionStart : nullptr;
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, size_t size, int alignment)
{
    size_t align = alignment > static_cast<int>(GRAIN) ? static_cast<size_t>(alignment) : GRAIN;
    if (!heap || (align & (align - 1)) != 0 || size > MAX_REQUEST)
        return nullptr;
    size_t need = AlignUp(size ? size : 1, GRAIN) + HEADER;
    if (align == GRAIN)
    {
        if (Block* quick = heap->PopQuick(need))
        {
            quick->m_requested = size;
            return quick->Payload();
        }
    }
    size_t search = align > GRAIN ? need + align + GRAIN : need;

    Block* block = heap->FindFree(need, search, align);
    if (!block && heap->m_quickBytes > 0)
    {
        heap->FlushQuick();
        block = heap->FindFree(need, search, align);
    }
    if (!block)
        return nullptr;
    heap->Remove(block);
    if (align > GRAIN)
    {
        uintptr_t payload = AlignedPayload(block, align);
        size_t front = payload - HEADER - reinterpret_cast<uintptr_t>(block);
        if (front)
        {
            Block* aligned = reinterpret_cast<Block*>(payload - HEADER);
            aligned->SetUsed(block->Size() - front);
            aligned->m_prevPhys = block;
            aligned->Next()->m_prevPhys = aligned;
            block->SetFree(front);
            heap->Insert(block);
            block = aligned;
        }
    }
    block->SetUsed(block->Size());
    heap->Split(block, need);
    block->m_requested = size;
    return block->Payload();
}

void MEMFreeToExpHeap(MEMHeapHandle heap, void* address)
{
    if (!heap || !heap->Holds(address) || (reinterpret_cast<uintptr_t>(address) & (GRAIN - 1)) != 0)
        return;
    Block* block = reinterpret_cast<Block*>(static_cast<char*>(address) - HEADER);
    if (block->IsFree() || block->IsQuick())
        return;
    if (!heap->PushQuick(block))
        heap->Release(block);
}

size_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int alignment)
{
    if (heap)
        heap->FlushQuick();
    if (!heap || !heap->m_flMap)
        return 0;
    size_t align = alignment > static_cast<int>(GRAIN) ? static_cast<size_t>(alignment) : GRAIN;
    int fl = std::bit_width(heap->m_flMap) - 1;
    int sl = std::bit_width(heap->m_slMap[fl]) - 1;
    size_t best = 0;
    for (Block* block = heap->m_heads[fl][sl]; block; block = block->m_nextFree)
    {
        uintptr_t end = reinterpret_cast<uintptr_t>(block) + block->Size();
        uintptr_t payload = align > GRAIN ? AlignedPayload(block, align) : end - block->Size() + HEADER;
        if (payload < end && end - payload > best)
            best = end - payload;
    }
    return best;
}

size_t MEMGetSizeForMBlockExpHeap(const void* address)
{
    return reinterpret_cast<const Block*>(static_cast<const char*>(address) - HEADER)->m_requested;
}

bool MEMIsBlockOfExpHeap(MEMHeapHandle heap, const void* address)
{
    return heap && heap->Holds(address);
}

#endif
