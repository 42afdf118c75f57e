// The heap factory over the two banks, the named heaps, the global new and delete in all their forms, the
// runtime library's pool hooks, the engine lock and a per-thread cache of small blocks.
#include "foundation/HeapManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "mem/MEM.h"

MEMHeapHandle ghWIIExpendedHeap1 = nullptr;
MEMHeapHandle ghWIIExpendedHeap2 = nullptr;

// Constant-initialised, so it works in static initialisers that run before this unit's own.
constinit OSMutex g_HeapSection;

HEAP HEAPFACTORY::s_heaps[HEAPFACTORY::MAX_HEAPS];
HEAP* HEAPFACTORY::s_pMEM1Heap = nullptr;
HEAP* HEAPFACTORY::s_pMEM2Heap = nullptr;
HEAP* HEAPFACTORY::s_pDefaultHeap = nullptr;

namespace
{
constexpr unsigned long BLOCK_GRAIN = 32;
constexpr unsigned int SYSTEM_RESERVE = 0xC0000;

bool s_initialized = false;
int s_bankRecordCount = 0;

bool NamesEqual(const char* stored, const char* name)
{
    // Names are kept to NAME_LENGTH - 1 characters; a longer name matches its kept part.
    size_t length = strlen(stored);
    if (strncasecmp(stored, name, length) != 0)
        return false;
    return name[length] == '\0' || length == HEAP::NAME_LENGTH - 1;
}

MEMHeapHandle BankOf(const HEAP* heap)
{
    return static_cast<MEMHeapHandle>(heap->GetBank());
}

MEMHeapHandle BankOfAddress(const void* p)
{
    if (!HEAPFACTORY::s_pMEM1Heap || !HEAPFACTORY::s_pMEM2Heap)
        HEAPFACTORY::Initialize();
    return MEMIsBlockOfExpHeap(ghWIIExpendedHeap1, p) ? ghWIIExpendedHeap1 : ghWIIExpendedHeap2;
}

// Host allocation (HOSTALLOCATIONSCOPE): the scopes open on this thread, and the C library's blocks not
// yet given back (while there are none, a free looks no further).
constinit thread_local int t_hostScopes = 0;
std::atomic<long> s_hostBlocks{0};

void* AllocateFromHost(std::size_t size, std::size_t alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        return nullptr;
    s_hostBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

// Gives a block of the C library back; false for a block of the banks.
bool FreeToHost(void* p)
{
    if (s_hostBlocks.load(std::memory_order_relaxed) == 0 || MEMIsBlockOfExpHeap(ghWIIExpendedHeap1, p) ||
        MEMIsBlockOfExpHeap(ghWIIExpendedHeap2, p))
        return false;
    free(p);
    s_hostBlocks.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void* AllocateFromDefault(std::size_t size, std::size_t alignment)
{
    if (t_hostScopes > 0)
        return AllocateFromHost(size, alignment);
    HEAP* heap = HEAPFACTORY::GetDefaultHeap();
    if (!heap)
    {
        LOG::e("%s> Heap invalid", "__nw");
        return nullptr;
    }
    return heap->Align(alignment, size, __FILE__, __LINE__);
}

// A throwing new-expression must not see null: the engine's answer to exhaustion is to stop.
void* AllocateOrAbort(std::size_t size, std::size_t alignment)
{
    void* p = AllocateFromDefault(size, alignment);
    if (p)
        return p;
    char message[96];
    int length = snprintf(message, sizeof message, "operator new> out of memory for %zu bytes\n", size);
    if (write(STDERR_FILENO, message, static_cast<size_t>(length)) < 0)
        abort();
    abort();
}

std::size_t AlignmentOf(std::align_val_t alignment)
{
    std::size_t value = static_cast<std::size_t>(alignment);
    return value > BLOCK_GRAIN ? value : BLOCK_GRAIN;
}

// A per-thread cache of small blocks in front of g_HeapSection. The lock's two atomic operations cost more
// than the bank heap's own work for a small block, so each thread keeps lists of small blocks, per bank and
// size, that it takes and gives back without the lock; the lock is taken once for a batch of blocks when a
// list runs empty, or when the thread's blocks of a bank would pass CACHE_BUDGET bytes. A cached block is
// still allocated as far as its bank is concerned. A thread's lists go back to their banks when the thread
// ends, and when a bank cannot serve the calling thread. The sanitizer build does not cache, so that the
// address sanitizer sees every free and every reuse.
#ifdef KORVAN_SANITIZE
constexpr bool THREAD_CACHE = false;
#else
constexpr bool THREAD_CACHE = true;
#endif
constexpr unsigned long CACHED_LARGEST = 512;
constexpr int CACHE_CLASSES = CACHED_LARGEST / BLOCK_GRAIN;
// The bytes of one bank's blocks a thread keeps at most, of every size together (the 64 blocks a size it kept
// before came to 278,528 bytes when every size was full), and the blocks an empty list takes at once.
constexpr unsigned long CACHE_BUDGET = 256 * 1024;
constexpr int CACHE_BATCH = 32;
constexpr int BANK_COUNT = 2;

// Kept in the payload of a cached block. The key marks a block as cached, so that freeing it a second time is
// found in the list and ignored, as the bank ignores a block freed twice.
struct CachedBlock
{
    CachedBlock* m_next;
    uintptr_t m_key;
};

uintptr_t CacheKey()
{
    return reinterpret_cast<uintptr_t>(&g_HeapSection) ^ 0x9e3779b97f4a7c15ull;
}

enum class CacheState : unsigned char
{
    UNUSED,
    LIVE,   // its return at thread exit is registered
    RETIRED // returned at thread exit; later frees of the thread go to the bank
};

// Trivially constructed, so that reaching it allocates nothing.
struct ThreadCache
{
    CachedBlock* m_heads[BANK_COUNT][CACHE_CLASSES];
    int m_counts[BANK_COUNT][CACHE_CLASSES];
    unsigned long m_bytes[BANK_COUNT];
    CacheState m_state;
};

constinit thread_local ThreadCache t_cache{};

MEMHeapHandle BankHandle(int bankIndex)
{
    return bankIndex == 0 ? ghWIIExpendedHeap1 : ghWIIExpendedHeap2;
}

int BankIndex(MEMHeapHandle bank)
{
    return bank == ghWIIExpendedHeap1 ? 0 : 1;
}

int ClassOf(unsigned long rounded)
{
    return static_cast<int>(rounded / BLOCK_GRAIN) - 1;
}

unsigned long SizeOfClass(int sizeClass)
{
    return static_cast<unsigned long>(sizeClass + 1) * BLOCK_GRAIN;
}

void Push(int bankIndex, int sizeClass, void* p)
{
    CachedBlock* block = static_cast<CachedBlock*>(p);
    block->m_next = t_cache.m_heads[bankIndex][sizeClass];
    block->m_key = CacheKey();
    t_cache.m_heads[bankIndex][sizeClass] = block;
    ++t_cache.m_counts[bankIndex][sizeClass];
    t_cache.m_bytes[bankIndex] += SizeOfClass(sizeClass);
}

void* Pop(int bankIndex, int sizeClass)
{
    CachedBlock* block = t_cache.m_heads[bankIndex][sizeClass];
    if (block)
    {
        t_cache.m_heads[bankIndex][sizeClass] = block->m_next;
        block->m_key = 0;
        --t_cache.m_counts[bankIndex][sizeClass];
        t_cache.m_bytes[bankIndex] -= SizeOfClass(sizeClass);
    }
    return block;
}

// Frees up to `count` blocks of one list to their bank; the caller holds g_HeapSection.
void ReturnBlocks(int bankIndex, int sizeClass, int count)
{
    while (count-- > 0)
    {
        void* p = Pop(bankIndex, sizeClass);
        if (!p)
            return;
        MEMFreeToExpHeap(BankHandle(bankIndex), p);
    }
}

// Frees every cached block of the bank; the caller holds g_HeapSection. False when there were none.
bool ReturnBank(int bankIndex)
{
    bool any = false;
    for (int sizeClass = 0; sizeClass < CACHE_CLASSES; ++sizeClass)
    {
        any = any || t_cache.m_counts[bankIndex][sizeClass] > 0;
        ReturnBlocks(bankIndex, sizeClass, t_cache.m_counts[bankIndex][sizeClass]);
    }
    return any;
}

void ReturnAll()
{
    OSLockMutex(&g_HeapSection);
    for (int bankIndex = 0; bankIndex < BANK_COUNT; ++bankIndex)
        ReturnBank(bankIndex);
    OSUnlockMutex(&g_HeapSection);
}

struct CacheReturner
{
    ~CacheReturner()
    {
        ReturnAll();
        t_cache.m_state = CacheState::RETIRED;
    }
};

thread_local CacheReturner t_cacheReturner;

// Whether the thread may cache: the first time, registers the return of its lists at thread exit.
bool Enlist()
{
    if (t_cache.m_state == CacheState::UNUSED)
    {
        static_cast<void>(&t_cacheReturner);
        t_cache.m_state = CacheState::LIVE;
    }
    return t_cache.m_state == CacheState::LIVE;
}

// An allocation from the bank under the lock; when the bank cannot serve it, the calling thread's blocks of
// that bank go back and it is tried once more.
void* AllocateFromBank(MEMHeapHandle bank, unsigned long rounded, unsigned long alignment)
{
    void* p = MEMAllocFromExpHeapEx(bank, rounded, static_cast<int>(alignment));
    if (!p && ReturnBank(BankIndex(bank)))
        p = MEMAllocFromExpHeapEx(bank, rounded, static_cast<int>(alignment));
    return p;
}

// A small 32-aligned block: from the thread's list, else from the bank with a batch more for the list.
void* AllocateSmall(MEMHeapHandle bank, unsigned long rounded)
{
    int bankIndex = BankIndex(bank);
    int sizeClass = ClassOf(rounded);
    if (void* p = Pop(bankIndex, sizeClass))
        return p;
    bool caching = Enlist();
    OSLockMutex(&g_HeapSection);
    void* p = AllocateFromBank(bank, rounded, BLOCK_GRAIN);
    for (int i = 1; caching && p && i < CACHE_BATCH && t_cache.m_bytes[bankIndex] + rounded <= CACHE_BUDGET; ++i)
    {
        void* spare = MEMAllocFromExpHeapEx(bank, rounded, BLOCK_GRAIN);
        if (!spare)
            break;
        Push(bankIndex, sizeClass, spare);
    }
    OSUnlockMutex(&g_HeapSection);
    return p;
}

// Whether the block already waits in the thread's list: a second free of it.
bool IsCached(int bankIndex, int sizeClass, void* p)
{
    if (static_cast<CachedBlock*>(p)->m_key != CacheKey())
        return false;
    for (CachedBlock* block = t_cache.m_heads[bankIndex][sizeClass]; block; block = block->m_next)
    {
        if (block == p)
            return true;
    }
    return false;
}

// Keeps a small block of a bank in the thread's list. When the thread's blocks of the bank would pass the
// budget, a quarter of each of its lists of that bank goes back to the bank first, so that the sizes in use
// now take the room of those used before.
bool CacheBlock(int bankIndex, void* p)
{
    if (reinterpret_cast<uintptr_t>(p) % BLOCK_GRAIN != 0)
        return false;
    // Blocks of HEAP::Align record their rounded size.
    size_t size = MEMGetSizeForMBlockExpHeap(p);
    if (size == 0 || size > CACHED_LARGEST || size % BLOCK_GRAIN != 0 || !Enlist())
        return false;
    int sizeClass = ClassOf(size);
    if (IsCached(bankIndex, sizeClass, p))
        return true;
    if (t_cache.m_bytes[bankIndex] + size > CACHE_BUDGET)
    {
        OSLockMutex(&g_HeapSection);
        for (int each = 0; each < CACHE_CLASSES; ++each)
            ReturnBlocks(bankIndex, each, (t_cache.m_counts[bankIndex][each] + 3) / 4);
        OSUnlockMutex(&g_HeapSection);
    }
    Push(bankIndex, sizeClass, p);
    return true;
}

// The regions of the two banks as they were made (a bank's blocks are the addresses of its region): the
// cache's test of which bank a freed block lies in. Empty until the banks are made.
struct BANKRANGE
{
    uintptr_t m_start;
    uintptr_t m_end;
};
BANKRANGE s_bankRanges[BANK_COUNT];

// The index of the bank whose region holds `p`, or -1.
int BankIndexOfAddress(const void* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    for (int bankIndex = 0; bankIndex < BANK_COUNT; ++bankIndex)
    {
        const BANKRANGE& range = s_bankRanges[bankIndex];
        if (address - range.m_start < range.m_end - range.m_start)
            return bankIndex;
    }
    return -1;
}

void FreeByAddress(void* p)
{
    if (THREAD_CACHE)
    {
        const int bankIndex = BankIndexOfAddress(p);
        if (bankIndex >= 0 && CacheBlock(bankIndex, p))
            return;
    }
    MEMHeapHandle bank = BankOfAddress(p);
    OSLockMutex(&g_HeapSection);
    MEMFreeToExpHeap(bank, p);
    OSUnlockMutex(&g_HeapSection);
}
} // namespace

HEAPFACTORY::~HEAPFACTORY()
{
    MEMDestroyExpHeap(ghWIIExpendedHeap1);
    MEMDestroyExpHeap(ghWIIExpendedHeap2);
}

void HEAPFACTORY::Initialize()
{
    if (s_initialized)
        return;
    s_initialized = true;
    OSInit();
    for (HEAP& heap : s_heaps)
    {
        heap.m_active = 0;
        heap.m_parent = heap.m_firstChild = heap.m_nextSibling = heap.m_prevSibling = nullptr;
    }

    char* lo = static_cast<char*>(OSGetArenaLo());
    char* hi = static_cast<char*>(OSGetArenaHi());
    char* lo32 = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(lo) + 31) & ~uintptr_t(31));
    unsigned int mem1Size = static_cast<unsigned int>((hi - lo32 - SYSTEM_RESERVE) & ~std::ptrdiff_t(31));
    ghWIIExpendedHeap1 = MEMCreateExpHeapEx(lo, mem1Size, 0);
    if (ghWIIExpendedHeap1)
        s_bankRanges[0] = {reinterpret_cast<uintptr_t>(lo), reinterpret_cast<uintptr_t>(lo) + mem1Size};
    s_pMEM1Heap = CreateNewHeap("MEM1", ghWIIExpendedHeap1, mem1Size);
    OSSetMEM1ArenaLo(lo32 + mem1Size);

    char* lo2 = static_cast<char*>(OSGetMEM2ArenaLo());
    char* hi2 = static_cast<char*>(OSGetMEM2ArenaHi());
    ghWIIExpendedHeap2 = MEMCreateExpHeapEx(lo2, static_cast<size_t>(hi2 - lo2), 0);
    if (ghWIIExpendedHeap2)
        s_bankRanges[1] = {reinterpret_cast<uintptr_t>(lo2), reinterpret_cast<uintptr_t>(hi2)};
    s_pMEM2Heap =
        CreateNewHeap("MEM2", ghWIIExpendedHeap2,
                      static_cast<unsigned int>(MEMGetAllocatableSizeForExpHeapEx(ghWIIExpendedHeap2, 8)));

    s_pDefaultHeap = CreateHeap("Default");
}

HEAP* HEAPFACTORY::CreateHeap(const char* name, const char* parentName)
{
    if (!s_pMEM2Heap || !s_pMEM1Heap)
        Initialize();
    HEAP* parent = FindHeap(parentName);
    if (!parent)
    {
        parent = CreateNewHeap(parentName);
        if (!parent)
            return nullptr;
        parent->AttachTo(s_pMEM2Heap);
        parent->m_bank = s_pMEM2Heap->m_bank;
    }
    HEAP* heap = FindHeap(name);
    if (!heap)
    {
        heap = CreateNewHeap(name);
        if (!heap)
            return nullptr;
    }
    heap->AttachTo(parent);
    if (heap->m_parent == parent)
        heap->m_bank = parent->m_bank;
    return heap;
}

HEAP* HEAPFACTORY::CreateHeap(const char* name)
{
    return CreateHeap(name, "MEM2");
}

HEAP* HEAPFACTORY::FindHeap(const char* name)
{
    if (!name)
        return nullptr;
    for (HEAP& heap : s_heaps)
    {
        if (heap.m_active && NamesEqual(heap.m_name, name))
            return &heap;
    }
    return nullptr;
}

void HEAP::Activate(const char* name)
{
    if (!name)
    {
        LOG::e("%s> name is null", "Activate");
        name = "";
    }
    else if (strlen(name) >= NAME_LENGTH)
        LOG::e("%s> name has an invalid length", "Activate");
    strncpy(m_name, name, NAME_LENGTH - 1);
    m_name[NAME_LENGTH - 1] = '\0';
    m_active = 1;
    m_parent = m_firstChild = m_nextSibling = m_prevSibling = nullptr;
}

HEAP* HEAPFACTORY::CreateNewHeap(const char* name, void* bank, unsigned int size)
{
    if (s_bankRecordCount >= MAX_HEAPS)
    {
        LOG::e("%s> MAX HEAPS REACHED!!", "CreateNewHeap");
        return nullptr;
    }
    HEAP* heap = &s_heaps[s_bankRecordCount];
    if (heap->m_active)
    {
        LOG::e("%s> The next heap to use is active!", "CreateNewHeap");
        return nullptr;
    }
    heap->Activate(name);
    heap->m_bank = bank;
    heap->m_size = size;
    ++s_bankRecordCount;
    return heap;
}

HEAP* HEAPFACTORY::CreateNewHeap(const char* name)
{
    for (HEAP& heap : s_heaps)
    {
        if (!heap.m_active)
        {
            heap.Activate(name);
            return &heap;
        }
    }
    return nullptr;
}

HEAP* HEAPFACTORY::GetMEM1Heap()
{
    if (!s_pMEM1Heap)
        Initialize();
    return s_pMEM1Heap;
}

HEAP* HEAPFACTORY::GetMEM2Heap()
{
    if (!s_pMEM2Heap)
        Initialize();
    return s_pMEM2Heap;
}

HEAP* HEAPFACTORY::GetDefaultHeap()
{
    if (!s_pDefaultHeap)
        Initialize();
    return s_pDefaultHeap;
}

void HEAPFACTORY::GenericFree(void* p)
{
    if (p && !FreeToHost(p))
        FreeByAddress(p);
}

HOSTALLOCATIONSCOPE::HOSTALLOCATIONSCOPE()
{
    ++t_hostScopes;
}

HOSTALLOCATIONSCOPE::~HOSTALLOCATIONSCOPE()
{
    --t_hostScopes;
}

void HEAPFACTORY::FlushThreadCache()
{
    ReturnAll();
}

void* HEAP::Align(unsigned long alignment, unsigned long size, const char*, int)
{
    if (!m_bank || size > ~0ul - BLOCK_GRAIN || alignment > 0x40000000ul)
        return nullptr;
    unsigned long rounded = size ? (size + BLOCK_GRAIN - 1) & ~(BLOCK_GRAIN - 1) : BLOCK_GRAIN;
    if (THREAD_CACHE && alignment <= BLOCK_GRAIN && rounded <= CACHED_LARGEST)
        return AllocateSmall(BankOf(this), rounded);
    OSLockMutex(&g_HeapSection);
    void* p = AllocateFromBank(BankOf(this), rounded, alignment);
    OSUnlockMutex(&g_HeapSection);
    return p;
}

unsigned long HEAP::GetRoom() const
{
    if (!m_bank)
        return 0;
    OSLockMutex(&g_HeapSection);
    const size_t room = MEMGetAllocatableSizeForExpHeapEx(BankOf(this), static_cast<int>(BLOCK_GRAIN));
    OSUnlockMutex(&g_HeapSection);
    return static_cast<unsigned long>(room);
}

unsigned long HEAP::GetReserve() const
{
    // The bank's size is kept by the root heap of the tree ("MEM1" or "MEM2").
    const HEAP* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_size / 16;
}

bool HEAP::HasRoomFor(unsigned long bytes, CLAIM claim) const
{
    const unsigned long room = GetRoom();
    const unsigned long kept = claim == CLAIM_SCRIPT ? GetReserve() / 2 : GetReserve();
    return room > bytes && room - bytes >= kept;
}

// By address, like every free form: a heap moved to the other bank may still free its earlier blocks.
void HEAP::Deallocate(void* p)
{
    if (p && m_bank)
        FreeByAddress(p);
}

void HEAP::AttachTo(HEAP* parent)
{
    if (!parent)
    {
        LOG::e("%s> parent is null", "AttachTo");
        return;
    }
    if (parent == m_parent)
        return;
    // Attaching below itself would cut the heap and its children off the tree.
    for (HEAP* above = parent; above; above = above->m_parent)
    {
        if (above == this)
        {
            LOG::e("%s> parent is inside the heap", "AttachTo");
            return;
        }
    }
    if (m_prevSibling)
        m_prevSibling->m_nextSibling = m_nextSibling;
    if (m_nextSibling)
        m_nextSibling->m_prevSibling = m_prevSibling;
    if (m_parent && m_parent->m_firstChild == this)
        m_parent->m_firstChild = m_nextSibling;

    m_nextSibling = parent->m_firstChild;
    if (m_nextSibling)
        m_nextSibling->m_prevSibling = this;
    m_prevSibling = nullptr;
    m_parent = parent;
    parent->m_firstChild = this;
}

extern "C" void* __sys_alloc(std::size_t size)
{
    HEAP* heap = HEAPFACTORY::GetDefaultHeap();
    return heap ? heap->Align(BLOCK_GRAIN, size, __FILE__, __LINE__) : nullptr;
}

extern "C" void __sys_free(void* p)
{
    HEAPFACTORY::GenericFree(p);
}

CRITICALSECTION::CRITICALSECTION()
{
    OSInitMutex(&m_mutex);
}

CRITICALSECTION::~CRITICALSECTION() = default;

void CRITICALSECTION::Enter()
{
    OSLockMutex(&m_mutex);
}

void CRITICALSECTION::Leave()
{
    OSUnlockMutex(&m_mutex);
}

bool CRITICALSECTION::TryEnter()
{
    return OSTryLockMutex(&m_mutex);
}

// Global allocation: the heap "Default", 32-byte blocks, larger alignments when asked.
void* operator new(std::size_t size)
{
    return AllocateOrAbort(size, BLOCK_GRAIN);
}

void* operator new[](std::size_t size)
{
    return AllocateOrAbort(size, BLOCK_GRAIN);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateFromDefault(size, BLOCK_GRAIN);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateFromDefault(size, BLOCK_GRAIN);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateOrAbort(size, AlignmentOf(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateOrAbort(size, AlignmentOf(alignment));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateFromDefault(size, AlignmentOf(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateFromDefault(size, AlignmentOf(alignment));
}

void* operator new(std::size_t size, HEAP* heap, const char* file, int line) noexcept
{
    if (!heap)
    {
        LOG::e("%s> Heap invalid", "__nw");
        return nullptr;
    }
    return heap->Align(BLOCK_GRAIN, size, file, line);
}

void* operator new[](std::size_t size, HEAP* heap, const char* file, int line) noexcept
{
    return operator new(size, heap, file, line);
}

void operator delete(void* p) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete[](void* p) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete(void* p, HEAP*, const char*, int) noexcept
{
    HEAPFACTORY::GenericFree(p);
}

void operator delete[](void* p, HEAP*, const char*, int) noexcept
{
    HEAPFACTORY::GenericFree(p);
}
