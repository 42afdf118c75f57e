// The expanded heap: aligned blocks from one memory region, freed by address, free neighbours merged.
//
// Blocks are 32-byte aligned (or more when asked) and sized in steps of 32 bytes. Allocation and free take
// constant time: free blocks sit in size classes found through two levels of bitmaps, and every block knows
// its physical neighbours. The heap keeps its control data at the start of its region. It takes no lock.
//
// Sanitizer build (KORVAN_SANITIZE): each block comes from the C library's aligned allocator, so the address
// sanitizer sees every block; the heap records its blocks in a side table and counts their sizes against the
// region's size, so ownership, size queries and exhaustion behave as in the normal build.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct MEMiExpHeap* MEMHeapHandle;

#define MEM_HEAP_INVALID_HANDLE nullptr

// `options` is accepted for the callers' sake and not used. Null when the region is too small.
MEMHeapHandle MEMCreateExpHeapEx(void* start, size_t size, uint16_t options);
// Returns the start of the heap's region; the heap's blocks are gone.
void* MEMDestroyExpHeap(MEMHeapHandle heap);
// `alignment` is a power of two; anything up to 32 gives 32. Null when no free block fits.
void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, size_t size, int alignment);
// A block that the heap does not hold is ignored; so is null.
void MEMFreeToExpHeap(MEMHeapHandle heap, void* block);
// The largest block that one allocation with `alignment` could get now.
size_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int alignment);
// The size asked for when the block was allocated.
size_t MEMGetSizeForMBlockExpHeap(const void* block);
// Whether `block` is a block of `heap` (a range test on the heap's region in the normal build).
bool MEMIsBlockOfExpHeap(MEMHeapHandle heap, const void* block);
