// The heap "Cal" behind the allocation hooks, and the flag tests of the animation file.
#include "animation/cal/global.h"

#include "foundation/HeapManager.h"

namespace KorvanCal
{
HEAP* GetCalHeap()
{
    static HEAP* heap = HEAPFACTORY::CreateHeap("Cal");
    return heap;
}

namespace
{
// Makes the heap before main, as every other named heap of the engine is made.
HEAP* const s_calHeapAtStart = GetCalHeap();
} // namespace

void* user_alloc(std::size_t size)
{
    return GetCalHeap()->Align(32, size, __FILE__, __LINE__);
}

void user_free(void* block)
{
    if (block)
        GetCalHeap()->Deallocate(block);
}

void ReleaseUnusedPoolMemory()
{
    object_pool<pool_tag, 32>::release_memory();
}

bool HasFlags(int version)
{
    return version > 1000;
}

bool HasFlag(int flags, int bit)
{
    return bit >= 0 && bit < 32 && (static_cast<unsigned>(flags) >> bit & 1u) != 0;
}
} // namespace KorvanCal
