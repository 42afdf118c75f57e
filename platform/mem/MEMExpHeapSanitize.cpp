// The expanded heap for the sanitizer build: every block comes from the C library, so the address sanitizer
// sees it; one side table maps each block to its heap and size. A heap counts its blocks against its region's
// size. The table holds each address inverted, so that the leak checker does not take the table for a
// reference that keeps every block alive.
#ifdef KORVAN_SANITIZE

#include "mem/MEM.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>

namespace
{
constexpr size_t GRAIN = 32;
// What a block costs the heap's capacity besides its payload, as a block header does in the normal build.
constexpr size_t HEADER = 32;

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

struct MEMiExpHeap
{
    char* m_regionStart;
    size_t m_capacity;
    size_t m_used;
};

namespace
{
struct Entry
{
    uintptr_t m_key; // the inverted block address; 0 for an empty slot
    MEMiExpHeap* m_heap;
    size_t m_size;
};

uintptr_t KeyOf(const void* block)
{
    return ~reinterpret_cast<uintptr_t>(block);
}

void* BlockOf(uintptr_t key)
{
    return reinterpret_cast<void*>(~key);
}

// Open addressing with linear probing; removal shifts the following run back, so there are no tombstones.
pthread_mutex_t s_tableLock = PTHREAD_MUTEX_INITIALIZER;
Entry* s_entries = nullptr;
size_t s_capacity = 0; // a power of two
size_t s_count = 0;

size_t Slot(uintptr_t key)
{
    return static_cast<size_t>((key >> 4) * 0x9E3779B97F4A7C15ull) & (s_capacity - 1);
}

Entry* Find(const void* block)
{
    if (!s_capacity)
        return nullptr;
    const uintptr_t key = KeyOf(block);
    for (size_t i = Slot(key);; i = (i + 1) & (s_capacity - 1))
    {
        if (s_entries[i].m_key == key)
            return &s_entries[i];
        if (!s_entries[i].m_key)
            return nullptr;
    }
}

void Place(const Entry& entry)
{
    size_t i = Slot(entry.m_key);
    while (s_entries[i].m_key)
        i = (i + 1) & (s_capacity - 1);
    s_entries[i] = entry;
}

bool Add(const Entry& entry)
{
    if ((s_count + 1) * 2 > s_capacity)
    {
        size_t oldCapacity = s_capacity;
        Entry* old = s_entries;
        size_t capacity = oldCapacity ? oldCapacity * 2 : 4096;
        Entry* entries = static_cast<Entry*>(calloc(capacity, sizeof(Entry)));
        if (!entries)
            return false;
        s_entries = entries;
        s_capacity = capacity;
        for (size_t i = 0; i < oldCapacity; ++i)
        {
            if (old[i].m_key)
                Place(old[i]);
        }
        free(old);
    }
    Place(entry);
    ++s_count;
    return true;
}

void Remove(Entry* entry)
{
    size_t hole = static_cast<size_t>(entry - s_entries);
    s_entries[hole].m_key = 0;
    for (size_t i = (hole + 1) & (s_capacity - 1); s_entries[i].m_key; i = (i + 1) & (s_capacity - 1))
    {
        size_t home = Slot(s_entries[i].m_key);
        // Move the entry into the hole unless its home lies cyclically in (hole, i].
        bool stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!stays)
        {
            s_entries[hole] = s_entries[i];
            s_entries[i].m_key = 0;
            hole = i;
        }
    }
    --s_count;
}

struct TableLock
{
    TableLock() { pthread_mutex_lock(&s_tableLock); }
    ~TableLock() { pthread_mutex_unlock(&s_tableLock); }
};
} // namespace

MEMHeapHandle MEMCreateExpHeapEx(void* start, size_t size, uint16_t)
{
    size_t control = AlignUp(sizeof(MEMiExpHeap), GRAIN);
    if (!start || size < control + 2 * HEADER + GRAIN)
        return nullptr;
    MEMiExpHeap* heap = new (start) MEMiExpHeap{};
    heap->m_regionStart = static_cast<char*>(start);
    heap->m_capacity = (size - control) & ~(GRAIN - 1);
    // The normal build's end marker.
    heap->m_used = HEADER;
    return heap;
}

void* MEMDestroyExpHeap(MEMHeapHandle heap)
{
    if (!heap)
        return nullptr;
    TableLock lock;
    for (size_t i = 0; i < s_capacity;)
    {
        if (s_entries[i].m_key && s_entries[i].m_heap == heap)
        {
            free(BlockOf(s_entries[i].m_key));
            Remove(&s_entries[i]);
        }
        else
            ++i;
    }
    return heap->m_regionStart;
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, size_t size, int alignment)
{
    size_t align = alignment > static_cast<int>(GRAIN) ? static_cast<size_t>(alignment) : GRAIN;
    if (!heap || (align & (align - 1)) != 0 || size > heap->m_capacity)
        return nullptr;
    size_t cost = AlignUp(size ? size : 1, GRAIN) + HEADER;
    TableLock lock;
    if (heap->m_used + cost > heap->m_capacity)
        return nullptr;
    void* block = nullptr;
    if (posix_memalign(&block, align, size ? size : 1) != 0)
        return nullptr;
    if (!Add({KeyOf(block), heap, size}))
    {
        free(block);
        return nullptr;
    }
    heap->m_used += cost;
    return block;
}

void MEMFreeToExpHeap(MEMHeapHandle heap, void* block)
{
    if (!heap || !block)
        return;
    TableLock lock;
    Entry* entry = Find(block);
    if (!entry)
    {
        // Not a live block of any heap: let the sanitizer report the double or wild free.
        free(block);
        return;
    }
    if (entry->m_heap != heap)
        return;
    heap->m_used -= AlignUp(entry->m_size ? entry->m_size : 1, GRAIN) + HEADER;
    Remove(entry);
    free(block);
}

size_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int)
{
    if (!heap)
        return 0;
    TableLock lock;
    size_t left = heap->m_capacity - heap->m_used;
    return left > HEADER ? (left - HEADER) & ~(GRAIN - 1) : 0;
}

size_t MEMGetSizeForMBlockExpHeap(const void* block)
{
    TableLock lock;
    Entry* entry = Find(block);
    return entry ? entry->m_size : 0;
}

bool MEMIsBlockOfExpHeap(MEMHeapHandle heap, const void* block)
{
    TableLock lock;
    Entry* entry = Find(block);
    return entry && entry->m_heap == heap;
}

#endif
