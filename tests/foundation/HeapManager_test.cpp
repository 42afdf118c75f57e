// The heap factory, named heaps, free by address and the global new and delete.
#include "foundation/HeapManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LogRecorder.h"
#include "mem/MEM.h"

namespace
{
// Made by a static initialiser, before main: the first allocations of the program.
int* const g_staticBlock = new int(7);

// Google Test builds a new fixture for each test, so a test has its own recorder and can compare
// the whole list of logged lines.
class HeapMessages : public ::testing::Test
{
protected:
    LOGRECORDER m_log{HOSTLOG_TRACE};
};

MEMHeapHandle Bank(HEAP* heap)
{
    return static_cast<MEMHeapHandle>(heap->GetBank());
}

MEMHeapHandle MEM1Bank()
{
    return Bank(HEAPFACTORY::GetMEM1Heap());
}

MEMHeapHandle MEM2Bank()
{
    return Bank(HEAPFACTORY::GetMEM2Heap());
}

// Looks through the direct children only; a heap further down the tree is not found.
bool IsChildOf(HEAP* heap, HEAP* parent)
{
    for (HEAP* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (child == heap)
            return true;
    }
    return false;
}

// These two classes get their operator new from the heap macros. LEAFTHING names ROOTTHING as its
// base, so its heap should hang below ROOTTHING's.
class ROOTTHING
{
    KORVAN_HEAP_ROOT(ROOTTHING)
public:
    char m_payload[40];
};

class LEAFTHING : public ROOTTHING
{
    KORVAN_HEAP_CHILD(LEAFTHING, ROOTTHING)
};
} // namespace

TEST(HeapFactory, FirstAllocationSetsUpTheBanksAndDefault)
{
    ASSERT_NE(g_staticBlock, nullptr);
    // The block was made before main could call any setup, so the banks must have been brought up
    // by that allocation itself.
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), g_staticBlock));

    // The first three records have fixed places, and the factory's three pointers must refer to
    // these same records.
    EXPECT_STREQ(HEAPFACTORY::s_heaps[0].GetName(), "MEM1");
    EXPECT_STREQ(HEAPFACTORY::s_heaps[1].GetName(), "MEM2");
    EXPECT_STREQ(HEAPFACTORY::s_heaps[2].GetName(), "Default");
    HEAP* mem1 = HEAPFACTORY::s_pMEM1Heap;
    HEAP* mem2 = HEAPFACTORY::s_pMEM2Heap;
    HEAP* defaultHeap = HEAPFACTORY::s_pDefaultHeap;
    ASSERT_EQ(mem1, &HEAPFACTORY::s_heaps[0]);
    ASSERT_EQ(mem2, &HEAPFACTORY::s_heaps[1]);
    ASSERT_EQ(defaultHeap, &HEAPFACTORY::s_heaps[2]);
    EXPECT_EQ(mem1->GetParent(), nullptr);
    EXPECT_EQ(mem2->GetParent(), nullptr);
    EXPECT_EQ(defaultHeap->GetParent(), mem2);
    EXPECT_TRUE(IsChildOf(defaultHeap, mem2));
    EXPECT_EQ(defaultHeap->GetBank(), mem2->GetBank());
    EXPECT_NE(mem1->GetBank(), mem2->GetBank());
    // These are lower limits, since part of a bank is not available to the heap: 24 MiB less
    // 0xC0000, 32 and 16384 bytes is 24362976.
    EXPECT_GE(mem1->GetSize(), (24u << 20) - 0xC0000 - 32 - 16384);
    EXPECT_GE(mem2->GetSize(), (64u << 20) - 16384);

    int* fresh = new int(3);
    // The global new draws on Default, which shares the bank of its parent MEM2.
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), fresh));
    EXPECT_FALSE(MEMIsBlockOfExpHeap(MEM1Bank(), fresh));
    delete fresh;
}

TEST(HeapAlign, SizesRoundToThirtyTwoAndBlocksAreAligned)
{
    HEAP* heap = HEAPFACTORY::CreateHeap("RoundingHeap");
    // Pairs of requested size and size taken. Sizes round up to a multiple of 32, as in 33 to 64
    // and 100 to 128, and a request for 0 still takes 32 so that it yields a real block.
    const std::pair<unsigned long, size_t> cases[] = {{0, 32},  {1, 32},    {32, 32},
                                                      {33, 64}, {100, 128}, {4096, 4096}};
    for (auto [size, taken] : cases)
    {
        void* fromHeap = heap->Align(32, size, __FILE__, __LINE__);
        void* fromNew = ::operator new(size);
        void* fromArray = ::operator new[](size);
        for (void* p : {fromHeap, fromNew, fromArray})
        {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
            EXPECT_EQ(MEMGetSizeForMBlockExpHeap(p), taken) << size;
        }
        heap->Deallocate(fromHeap);
        ::operator delete(fromNew);
        ::operator delete[](fromArray);
    }
}

TEST(HeapAlign, AlignedNewHonoursLargerAlignments)
{
    for (size_t alignment : {64, 128, 4096})
    {
        void* p = ::operator new(100, std::align_val_t(alignment));
        void* q = ::operator new[](10, std::align_val_t(alignment), std::nothrow);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignment, 0u);
        // The alignment affects the address but not the size: 100 bytes take 128 even when aligned
        // to 4096.
        EXPECT_EQ(MEMGetSizeForMBlockExpHeap(p), 128u);
        ::operator delete(p, 100, std::align_val_t(alignment));
        ::operator delete[](q, std::align_val_t(alignment));
    }
    // An alignment above the default for new makes the compiler call the align_val_t forms, so a
    // plain new expression reaches them here.
    struct alignas(256) Wide
    {
        char m_bytes[300];
    };
    Wide* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), wide));
    delete wide;
}

TEST(HeapFactory, NamesIgnoreCase)
{
    HEAP* heap = HEAPFACTORY::CreateHeap("CaseHeap");
    ASSERT_NE(heap, nullptr);
    // Creating a heap under a name already in use returns the existing heap, which keeps the
    // spelling it was first given.
    EXPECT_EQ(HEAPFACTORY::CreateHeap("CASEHEAP"), heap);
    EXPECT_EQ(HEAPFACTORY::FindHeap("caseheap"), heap);
    EXPECT_STREQ(heap->GetName(), "CaseHeap");
    // The whole name has to match; a shared beginning is not enough.
    EXPECT_EQ(HEAPFACTORY::FindHeap("CaseHeapX"), nullptr);
    EXPECT_EQ(HEAPFACTORY::FindHeap("default"), HEAPFACTORY::GetDefaultHeap());
}

TEST(HeapFactory, MissingParentIsCreatedUnderMEM2)
{
    HEAP* child = HEAPFACTORY::CreateHeap("OrphanChild", "NewParent");
    HEAP* parent = HEAPFACTORY::FindHeap("NewParent");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetParent(), HEAPFACTORY::GetMEM2Heap());
    EXPECT_EQ(child->GetParent(), parent);
    // Parent and child use the same bank handle: a heap made by name takes no region of its own
    // but allocates from its parent's bank.
    EXPECT_EQ(parent->GetBank(), MEM2Bank());
    EXPECT_EQ(child->GetBank(), MEM2Bank());
    void* p = child->Align(32, 64, __FILE__, __LINE__);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), p));
    child->Deallocate(p);
}

TEST(HeapFactory, HeapAskedForUnderMEM1MovesThereWithItsAllocations)
{
    // The heap that moves is created between two others, so taking it out of the sibling list has
    // to join up its neighbours. Both are looked for again after the move.
    HEAP* first = HEAPFACTORY::CreateHeap("SiblingA");
    HEAP* moving = HEAPFACTORY::CreateHeap("Mover");
    HEAP* last = HEAPFACTORY::CreateHeap("SiblingB");
    HEAP* mem1 = HEAPFACTORY::GetMEM1Heap();
    HEAP* mem2 = HEAPFACTORY::GetMEM2Heap();
    void* before = moving->Align(32, 64, __FILE__, __LINE__);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), before));

    EXPECT_EQ(HEAPFACTORY::CreateHeap("MOVER", "mem1"), moving);
    EXPECT_EQ(moving->GetParent(), mem1);
    // A heap that is attached goes to the front of its new parent's list of children.
    EXPECT_EQ(mem1->GetFirstChild(), moving);
    EXPECT_EQ(moving->GetBank(), mem1->GetBank());
    EXPECT_FALSE(IsChildOf(moving, mem2));
    EXPECT_TRUE(IsChildOf(first, mem2));
    EXPECT_TRUE(IsChildOf(last, mem2));
    void* after = moving->Align(32, 64, __FILE__, __LINE__);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM1Bank(), after));

    // Asked for again under its parent, it stays.
    EXPECT_EQ(HEAPFACTORY::CreateHeap("Mover", "MEM1"), moving);
    EXPECT_EQ(moving->GetParent(), mem1);
    // This block still lies in MEM2 although its heap now draws on MEM1, so it is freed by address
    // and not by the heap's present bank.
    HEAPFACTORY::GenericFree(before);
    HEAPFACTORY::GenericFree(after);
}

TEST(HeapFactory, ClassHeapsAreNamedAfterTheClassUnderTheirBase)
{
    // The derived class allocates first, so its heap needs a parent before this test has made a
    // ROOTTHING object.
    LEAFTHING* leaf = new LEAFTHING;
    ROOTTHING* root = new ROOTTHING;
    HEAP* rootHeap = HEAPFACTORY::FindHeap("ROOTTHING");
    HEAP* leafHeap = HEAPFACTORY::FindHeap("LEAFTHING");
    ASSERT_NE(rootHeap, nullptr);
    ASSERT_NE(leafHeap, nullptr);
    EXPECT_EQ(rootHeap->GetParent(), HEAPFACTORY::GetMEM2Heap());
    EXPECT_EQ(leafHeap->GetParent(), rootHeap);
    EXPECT_EQ(LEAFTHING::GetClassHeap(), leafHeap);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), leaf));
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), root));
    delete leaf;
    delete root;
}

// A large MEM1 block freed by any route must give MEM1 its room back.
TEST(HeapFree, BlocksGoBackToTheirBankByAddress)
{
    HEAP* mem1Heap = HEAPFACTORY::CreateHeap("Mem1Owner", "MEM1");
    HEAP* otherMem1Heap = HEAPFACTORY::CreateHeap("Mem1Other", "MEM1");
    // A block of 1 MiB goes straight back to the bank instead of into the thread's cache, so the
    // room can be compared without a flush.
    const size_t size = 1 << 20;
    struct Route
    {
        const char* name;
        void (*free)(void* p, HEAP* sameBank);
    };
    // The second argument matters to one route only, where a heap that did not make the
    // allocation, but shares its bank, frees the block.
    const Route routes[] = {
        {"operator delete", [](void* p, HEAP*) { ::operator delete(p); }},
        {"operator delete[]", [](void* p, HEAP*) { ::operator delete[](p); }},
        {"another heap of the bank", [](void* p, HEAP* sameBank) { sameBank->Deallocate(p); }},
        {"__sys_free", [](void* p, HEAP*) { __sys_free(p); }},
        {"GenericFree", [](void* p, HEAP*) { HEAPFACTORY::GenericFree(p); }},
    };
    for (const Route& route : routes)
    {
        const size_t mem1Before = MEMGetAllocatableSizeForExpHeapEx(MEM1Bank(), 32);
        const size_t mem2Before = MEMGetAllocatableSizeForExpHeapEx(MEM2Bank(), 32);
        void* p = new (mem1Heap, __FILE__, __LINE__) char[size];
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(MEMIsBlockOfExpHeap(MEM1Bank(), p));
        EXPECT_LE(MEMGetAllocatableSizeForExpHeapEx(MEM1Bank(), 32), mem1Before - size) << route.name;
        route.free(p, otherMem1Heap);
        EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(MEM1Bank(), 32), mem1Before) << route.name;
        // MEM2 is checked as well, because a block handed to the wrong bank would disturb its
        // figures.
        EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(MEM2Bank(), 32), mem2Before) << route.name;
    }
}

// Under a host allocation scope the global new takes the C library's blocks, even one larger than both banks
// together, and leaves the banks as they were; delete gives them back, on another thread too, and a bank
// block made before the scope is freed as ever inside it.
TEST(HeapHostScope, NewTakesTheHostsBlocksWhileAScopeLives)
{
    int* bankBlock = new int(5);
    const size_t mem1Before = MEMGetAllocatableSizeForExpHeapEx(MEM1Bank(), 32);
    const size_t mem2Before = MEMGetAllocatableSizeForExpHeapEx(MEM2Bank(), 32);
    char* huge = nullptr;
    void* aligned = nullptr;
    void* quiet = nullptr;
    {
        HOSTALLOCATIONSCOPE host;
        // The size is larger than the biggest free block of either bank, so success proves that
        // the memory came from elsewhere.
        const size_t size = mem1Before + mem2Before + (1u << 20);
        huge = new char[size];
        huge[0] = 1;
        huge[size - 1] = 2;
        aligned = ::operator new(100, std::align_val_t(256));
        quiet = ::operator new(64, std::nothrow);
        for (void* p : {static_cast<void*>(huge), aligned, quiet})
        {
            EXPECT_FALSE(MEMIsBlockOfExpHeap(MEM1Bank(), p));
            EXPECT_FALSE(MEMIsBlockOfExpHeap(MEM2Bank(), p));
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
        // The block's address decides how it is freed, not whether a scope is alive, so a bank
        // block can be deleted in here.
        delete bankBlock;
    }
    // The room may have grown, since bankBlock was still taken when the figures were noted.
    EXPECT_GE(MEMGetAllocatableSizeForExpHeapEx(MEM1Bank(), 32), mem1Before);
    EXPECT_GE(MEMGetAllocatableSizeForExpHeapEx(MEM2Bank(), 32), mem2Before);
    // The scope has ended and this is another thread, yet the block must still go back to the C
    // library.
    std::thread([&] { delete[] huge; }).join();
    ::operator delete(aligned, std::align_val_t(256));
    ::operator delete(quiet);
    // Outside the scope new serves from the banks again.
    int* again = new int(6);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM1Bank(), again) || MEMIsBlockOfExpHeap(MEM2Bank(), again));
    delete again;
}

TEST(HeapFree, NullIsIgnoredByEveryFreeForm)
{
    const size_t mem2Before = MEMGetAllocatableSizeForExpHeapEx(MEM2Bank(), 32);
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    ::operator delete(nullptr, std::align_val_t(64));
    HEAPFACTORY::GetDefaultHeap()->Deallocate(nullptr);
    HEAPFACTORY::GenericFree(nullptr);
    __sys_free(nullptr);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(MEM2Bank(), 32), mem2Before);
}

TEST(HeapSysHooks, SysAllocServesFromDefault)
{
    void* p = __sys_alloc(40);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), p));
    // The hook rounds as the other routes do: 40 bytes take 64.
    EXPECT_EQ(MEMGetSizeForMBlockExpHeap(p), 64u);
    __sys_free(p);
}

TEST_F(HeapMessages, FailuresAreReportedAndGiveNull)
{
    // The form of new that takes a heap reports a missing heap and returns null, where the plain
    // form would stop the program.
    EXPECT_EQ(operator new(64, static_cast<HEAP*>(nullptr), __FILE__, __LINE__), nullptr);
    HEAP* heap = HEAPFACTORY::CreateHeap("AttachProbe");
    heap->AttachTo(nullptr);
    // A refused attach leaves the heap under its old parent instead of cutting it loose.
    EXPECT_EQ(heap->GetParent(), HEAPFACTORY::GetMEM2Heap());
    // The two roots already hold the bank records.
    EXPECT_EQ(HEAPFACTORY::CreateNewHeap("Bank", MEM2Bank(), 0), nullptr);
    EXPECT_EQ(m_log.Lines(), (std::vector<std::string>{"__nw> Heap invalid", "AttachTo> parent is null",
                                                       "CreateNewHeap> The next heap to use is active!"}));
}

TEST_F(HeapMessages, OverlongNamesAreKeptToSixtyThreeCharacters)
{
    const std::string name(80, 'q');
    HEAP* heap = HEAPFACTORY::CreateHeap(name.c_str());
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(std::string(heap->GetName()), name.substr(0, 63));
    // The lookup shortens the name in the same way; comparing all 80 characters with the stored 63
    // would miss the heap and create a second one.
    EXPECT_EQ(HEAPFACTORY::CreateHeap(name.c_str()), heap);
    ASSERT_FALSE(m_log.Lines().empty());
    // The overlong name is passed in twice, so just the first line is compared and not the whole
    // list.
    EXPECT_EQ(m_log.Lines()[0], "Activate> name has an invalid length");
}

TEST_F(HeapMessages, AttachingBelowItselfIsRefused)
{
    HEAP* top = HEAPFACTORY::CreateHeap("CycleTop");
    HEAP* below = HEAPFACTORY::CreateHeap("CycleBelow", "CycleTop");
    // This would make the two heaps each other's ancestor, and a walk up the parents would never
    // end. The refusal has to leave both links as they were.
    top->AttachTo(below);
    EXPECT_EQ(top->GetParent(), HEAPFACTORY::GetMEM2Heap());
    EXPECT_EQ(below->GetParent(), top);
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"AttachTo> parent is inside the heap"});
}

TEST(HeapExhaustion, ThrowingNewStopsNothrowFormsGiveNull)
{
    // 4 GiB is far more than the 24 and 64 MiB banks hold together, so these requests cannot
    // succeed.
    const size_t tooLarge = size_t(1) << 32;
    EXPECT_EQ(::operator new(tooLarge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](tooLarge, std::align_val_t(64), std::nothrow), nullptr);
    EXPECT_EQ(new (HEAPFACTORY::GetDefaultHeap(), __FILE__, __LINE__) char[tooLarge], nullptr);
    // The plain form has no way to report failure by null, so it logs a message and ends the
    // program. The death test runs this in a child process, which keeps the test run alive.
    EXPECT_DEATH(
        {
            char* p = new char[tooLarge];
            p[0] = 1;
        },
        "operator new> out of memory");
}

TEST(HeapExhaustion, AllRecordsInUseGiveNull)
{
    // Using up the records would leave none for later tests, so this runs in a child process. Its
    // checks reach the parent through the exit code alone: 0 needs a refused extra heap, active
    // records throughout and more than 400 heaps made, so a loop that stops early fails.
    EXPECT_EXIT(
        {
            int made = 0;
            while (HEAPFACTORY::CreateHeap(("Filler" + std::to_string(made)).c_str()))
                ++made;
            bool full = HEAPFACTORY::CreateNewHeap("OneMore") == nullptr;
            bool allActive = true;
            for (HEAP& heap : HEAPFACTORY::s_heaps)
                allActive = allActive && heap.IsActive();
            std::exit(full && allActive && made > 400 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
// The per-thread cache of small blocks; the sanitizer build does not cache.
#ifdef KORVAN_SANITIZE
constexpr bool CACHING = false;
#else
// Tests use this to skip just the checks that a particular address comes back; their other checks
// hold with or without the cache.
constexpr bool CACHING = true;
#endif

// The bank's largest block once the calling thread's cached blocks are back in it.
size_t FreeSizeOf(MEMHeapHandle bank)
{
    // The flush covers the calling thread alone; blocks cached by other threads stay out of the
    // figure.
    HEAPFACTORY::FlushThreadCache();
    return MEMGetAllocatableSizeForExpHeapEx(bank, 32);
}
} // namespace

TEST(HeapThreadCache, FreedSmallBlockComesBackToTheSameThreadAtItsSize)
{
    HEAP* heap = HEAPFACTORY::CreateHeap("CacheReuse");
    // These sizes round to 32, 128 and 512, so the smallest and a 512-byte block are both tried.
    for (unsigned long size : {1ul, 100ul, 512ul})
    {
        void* p = heap->Align(32, size, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        heap->Deallocate(p);
        // Adding 32 moves the request to the next rounded size, for example 132 to 160, so it must
        // not be given the cached block p, which would be too small.
        void* larger = heap->Align(32, size + 32, __FILE__, __LINE__);
        // The global new may reuse a block freed through CacheReuse, because both draw on MEM2 and
        // the cache is shared by the heaps of a bank.
        void* again = ::operator new(size);
        EXPECT_NE(larger, p) << size;
        if (CACHING)
        {
            EXPECT_EQ(again, p) << size;
        }
        EXPECT_EQ(MEMGetSizeForMBlockExpHeap(again), (size + 31) / 32 * 32);
        ::operator delete(again);
        __sys_free(larger);
    }
}

TEST(HeapThreadCache, ASmallBlockFreedTwiceIsHandedOutOnce)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP() << "the sanitizer reports a second free";
#endif
    HEAP* heap = HEAPFACTORY::CreateHeap("CacheTwice");
    void* p = heap->Align(32, 64, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    heap->Deallocate(p);
    // The block is already in the cache at this point. Storing it a second time would hand one
    // address to two owners, who would overwrite each other's data.
    heap->Deallocate(p);
    void* first = heap->Align(32, 64, __FILE__, __LINE__);
    void* second = heap->Align(32, 64, __FILE__, __LINE__);
    EXPECT_NE(first, second);
    heap->Deallocate(first);
    heap->Deallocate(second);
}

TEST(HeapThreadCache, BlocksAreCachedByTheBankTheyLieIn)
{
    HEAP* mover = HEAPFACTORY::CreateHeap("CacheMover");
    HEAP* stay = HEAPFACTORY::CreateHeap("CacheStayer");
    void* fromMEM2 = mover->Align(32, 64, __FILE__, __LINE__);
    HEAPFACTORY::CreateHeap("CacheMover", "MEM1");
    // The heap now belongs to MEM1, but the block lies in MEM2. Filing it by the heap would make
    // the next MEM1 request return MEM2 memory.
    mover->Deallocate(fromMEM2);
    void* fromMEM1 = mover->Align(32, 64, __FILE__, __LINE__);
    // A different heap gets the freed block, since it draws on the bank where the block lies.
    void* again = stay->Align(32, 64, __FILE__, __LINE__);
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM1Bank(), fromMEM1));
    EXPECT_TRUE(MEMIsBlockOfExpHeap(MEM2Bank(), again));
    if (CACHING)
    {
        EXPECT_EQ(again, fromMEM2);
    }
    // Both go back through mover although again lies in MEM2; the address decides the bank here
    // too.
    mover->Deallocate(fromMEM1);
    mover->Deallocate(again);
}

TEST(HeapThreadCache, BlockFromOneThreadsCacheIsFreedAndReusedByAnother)
{
    HEAP* heap = HEAPFACTORY::CreateHeap("CacheHandOver", "MEM1");
    const size_t before = FreeSizeOf(MEM1Bank());
    void* handed = nullptr;
    std::thread(
        [&]
        {
            void* first = heap->Align(32, 96, __FILE__, __LINE__);
            heap->Deallocate(first);
            handed = heap->Align(32, 96, __FILE__, __LINE__);
            if (CACHING)
            {
                EXPECT_EQ(handed, first);
            }
        })
        .join();
    ASSERT_NE(handed, nullptr);
    // The block came from the other thread's cache, but it is this thread that frees it, so it
    // enters this thread's cache and is reused by the next request of that size.
    HEAPFACTORY::GenericFree(handed);
    void* again = heap->Align(32, 96, __FILE__, __LINE__);
    if (CACHING)
    {
        EXPECT_EQ(again, handed);
    }
    heap->Deallocate(again);
    EXPECT_EQ(FreeSizeOf(MEM1Bank()), before);
}

TEST(HeapThreadCache, ThreadsCacheGoesBackToTheBankWhenItEnds)
{
    // The vector and std::thread allocate through the global new, which draws on MEM2, so
    // measuring MEM1 keeps them out of the figures.
    HEAP* heap = HEAPFACTORY::CreateHeap("CacheThreadExit", "MEM1");
    const size_t before = FreeSizeOf(MEM1Bank());
    std::vector<void*> blocks;
    // The sizes run from 32 to 32 + 15 * 32 = 512 in steps of 32, so the 200 blocks fill many of
    // the cache's sizes.
    for (int i = 0; i < 200; ++i)
        blocks.push_back(heap->Align(32, 32 + (i % 16) * 32, __FILE__, __LINE__));
    size_t whileCached = 0;
    std::thread(
        [&]
        {
            for (void* p : blocks)
                ::operator delete(p);
            // Read without a flush while the thread still holds its blocks, so the bank's largest
            // block has to be smaller than before.
            whileCached = MEMGetAllocatableSizeForExpHeapEx(MEM1Bank(), 32);
        })
        .join();
    if (CACHING)
    {
        EXPECT_LT(whileCached, before);
    }
    // The main thread cannot flush another thread's cache, so the full figure shows that the
    // blocks went back when that thread ended.
    EXPECT_EQ(FreeSizeOf(MEM1Bank()), before);
}

// The thread's own cached blocks would cut the bank into pieces; a request that fails gets them back first.
TEST(HeapThreadCache, ExhaustionTakesTheThreadsCacheBackSoTheWholeBankFits)
{
    HEAP* heap = HEAPFACTORY::CreateHeap("CacheExhaustion", "MEM1");
    const size_t whole = FreeSizeOf(MEM1Bank());
    std::vector<void*> blocks;
    // Reserving up front keeps the list itself from growing while the bank is being filled.
    blocks.reserve(whole / 512);
    // The second pass starts with blocks from the first still cached, and must fill the bank just
    // as far.
    for (int pass = 0; pass < 2; ++pass)
    {
        while (void* p = heap->Align(32, 480, __FILE__, __LINE__))
            blocks.push_back(p);
        // More than whole / 1024 blocks of 480 bytes means that nearly half of the bank or more
        // was handed out before the first null.
        EXPECT_GT(blocks.size(), whole / 1024);
        for (void* p : blocks)
            heap->Deallocate(p);
        blocks.clear();
    }
    // No flush is called here: the request succeeds only if the cached blocks return to the bank
    // and merge into one piece.
    void* all = heap->Align(32, whole, __FILE__, __LINE__);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(heap->Align(32, 32, __FILE__, __LINE__), nullptr);
    heap->Deallocate(all);
    EXPECT_EQ(FreeSizeOf(MEM1Bank()), whole);
}

#ifdef KORVAN_SANITIZE
TEST(HeapSanitizer, OverflowOfAnEngineBlockIsCaught)
{
    // The 40 bytes round up to 64, so offset 64 is the first byte past even the rounded block.
    EXPECT_DEATH(
        {
            // Through a volatile pointer, so that only the address sanitizer can know the block's size.
            char* volatile block = static_cast<char*>(::operator new(40));
            char* p = block;
            p[64] = 1;
        },
        "heap-buffer-overflow");
}
#endif

TEST(CriticalSection, OwnerMayEnterAgain)
{
    CRITICALSECTION section;
    section.Enter();
    section.Enter();
    // This is the third entry by the same thread, so three calls to Leave must follow before the
    // section is free.
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
    section.Leave();
    section.Leave();
}
