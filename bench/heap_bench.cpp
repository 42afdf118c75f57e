// HEAP::Align and HEAP::Deallocate against the C library's malloc and free, on the same sequences of sizes
// (16 to 4096 bytes) freed last-in-first-out and in random order. Prints the heap-to-malloc time ratios at
// the end.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchRatios.h"

#include "foundation/HeapManager.h"

namespace
{
// Blocks held at once in each iteration. Both vectors of a Sequence have this length, so an index
// below BLOCKS is valid in them and in the benchmark's pointer array.
constexpr int BLOCKS = 1024;

struct Sequence
{
    std::vector<size_t> m_sizes;
    // A permutation of 0 to BLOCKS - 1, so freeing in this order releases each block exactly once.
    std::vector<int> m_randomOrder;
};

// Sizes spread evenly over the range, or a single size when the range is one value.
const Sequence& SequenceFor(size_t smallest, size_t largest)
{
    // Built once per range and then reused, so both allocators get identical sizes and free order.
    // Map nodes don't move on insertion, which keeps references returned earlier valid.
    static std::map<std::pair<size_t, size_t>, Sequence> s_sequences;
    Sequence& sequence = s_sequences[{smallest, largest}];
    if (sequence.m_sizes.empty())
    {
        // The seed depends only on the range, so runs of the same build repeat the sequence: 16 to
        // 16 gives 16 * 7919 + 16 = 126720.
        std::mt19937 random(static_cast<unsigned>(smallest * 7919 + largest));
        std::uniform_int_distribution<size_t> size(smallest, largest);
        for (int i = 0; i < BLOCKS; ++i)
        {
            sequence.m_sizes.push_back(size(random));
            sequence.m_randomOrder.push_back(i);
        }
        std::shuffle(sequence.m_randomOrder.begin(), sequence.m_randomOrder.end(), random);
    }
    return sequence;
}

struct EngineHeap
{
    static void* Allocate(size_t size)
    {
        static HEAP* s_heap = HEAPFACTORY::CreateHeap("HeapBench");
        return s_heap->Align(32, size, __FILE__, __LINE__);
    }
    static void Free(void* p)
    {
        static HEAP* s_heap = HEAPFACTORY::CreateHeap("HeapBench");
        s_heap->Deallocate(p);
    }
};

struct CLibrary
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* p) { free(p); }
};

template <class ALLOCATOR, bool RANDOM_ORDER> void AllocateAndFree(benchmark::State& state)
{
    // Fetched before the timed loop, so generating and shuffling the sequence isn't measured.
    const Sequence& sequence = SequenceFor(state.range(0), state.range(1));
    std::vector<void*> blocks(BLOCKS);
    for (auto _ : state)
    {
        for (int i = 0; i < BLOCKS; ++i)
            blocks[i] = ALLOCATOR::Allocate(sequence.m_sizes[i]);
        // Makes the stored pointers count as used, so the compiler can't drop the allocations as
        // dead work.
        benchmark::DoNotOptimize(blocks.data());
        // A template constant, so the choice costs nothing inside the timed loop.
        if (RANDOM_ORDER)
        {
            for (int i : sequence.m_randomOrder)
                ALLOCATOR::Free(blocks[i]);
        }
        else
        {
            for (int i = BLOCKS - 1; i >= 0; --i)
                ALLOCATOR::Free(blocks[i]);
        }
    }
    // One item is an allocation plus its free: 10 iterations report 10240 items.
    state.SetItemsProcessed(state.iterations() * BLOCKS);
}

void SizeRanges(benchmark::internal::Benchmark* benchmark)
{
    // The element type is deduced from the first pair, so that one must name its type. Each pair
    // arrives as state.range(0) and state.range(1).
    for (auto range :
         {std::pair<int, int>{16, 4096}, {16, 256}, {16, 16}, {64, 64}, {512, 512}, {4096, 4096}})
        benchmark->Args({range.first, range.second});
}

// Heap and Malloc entries share suffixes and size ranges, so every heap result has a malloc
// counterpart.
BENCHMARK_TEMPLATE(AllocateAndFree, EngineHeap, false)->Name("Heap/LIFO")->Apply(SizeRanges);
BENCHMARK_TEMPLATE(AllocateAndFree, CLibrary, false)->Name("Malloc/LIFO")->Apply(SizeRanges);
BENCHMARK_TEMPLATE(AllocateAndFree, EngineHeap, true)->Name("Heap/Random")->Apply(SizeRanges);
BENCHMARK_TEMPLATE(AllocateAndFree, CLibrary, true)->Name("Malloc/Random")->Apply(SizeRanges);

} // namespace

int main(int argc, char** argv)
{
    // The last two strings match the name prefixes registered above; rename them together.
    return RunWithRatios(argc, argv, "Heap time / malloc time (<= 1.0: the heap is as fast or faster)",
                         "Heap", "Malloc");
}
