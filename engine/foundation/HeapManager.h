// Named heaps over the two memory banks, the global new and delete, the engine lock and fixed-slot pools.
//
// A HEAP owns no memory: it is a name in a tree under "MEM1" and "MEM2" and allocates from the bank heap of
// its root, so any block can be freed by address alone. Every block is rounded up to a multiple of 32 bytes.
#pragma once

#include <cstddef>
#include <new>

#include "os/OS.h"

class HEAP;

// Guards every call into a bank heap.
extern OSMutex g_HeapSection;

class HEAPFACTORY
{
public:
    static constexpr int MAX_HEAPS = 512;

    virtual ~HEAPFACTORY();

    static void Initialize();
    static HEAP* CreateHeap(const char* name, const char* parentName);
    static HEAP* CreateHeap(const char* name);
    static HEAP* FindHeap(const char* name);
    static HEAP* CreateNewHeap(const char* name, void* bank, unsigned int size);
    static HEAP* CreateNewHeap(const char* name);
    static HEAP* GetMEM1Heap();
    static HEAP* GetMEM2Heap();
    static HEAP* GetDefaultHeap();
    static void GenericFree(void* p);
    // Gives the calling thread's cached small blocks back to their banks, so a bank's free size counts them.
    static void FlushThreadCache();

    static HEAP s_heaps[MAX_HEAPS];
    static HEAP* s_pMEM1Heap;
    static HEAP* s_pMEM2Heap;
    static HEAP* s_pDefaultHeap;
};

class HEAP
{
public:
    static constexpr int NAME_LENGTH = 64;

    void* Align(unsigned long alignment, unsigned long size, const char* file, int line);
    void Deallocate(void* p);
    void AttachTo(HEAP* parent);

    bool IsActive() const { return m_active != 0; }
    const char* GetName() const { return m_name; }
    HEAP* GetParent() const { return m_parent; }
    HEAP* GetFirstChild() const { return m_firstChild; }
    HEAP* GetNextSibling() const { return m_nextSibling; }
    void* GetBank() const { return m_bank; }
    unsigned int GetSize() const { return m_size; }
    // The largest block the heap's bank could give now (blocks the threads keep cached count as given).
    unsigned long GetRoom() const;
    // Whether the bank can give `bytes` and still keep its reserve, a sixteenth of the bank: the room that
    // what is never refused (strings, lists, a frame's work) needs once content has taken the rest. What
    // content asks for (actors, resource copies, script memory) is checked here first and refused when there
    // is none. Script memory keeps half the reserve only, so that a script goes on after the actors or copies
    // it asked for were refused.
    enum CLAIM
    {
        CLAIM_CONTENT,
        CLAIM_SCRIPT
    };
    bool HasRoomFor(unsigned long bytes, CLAIM claim = CLAIM_CONTENT) const;
    // The whole reserve, in bytes.
    unsigned long GetReserve() const;

private:
    friend class HEAPFACTORY;

    void Activate(const char* name);

    unsigned char m_active;
    char m_name[NAME_LENGTH];
    HEAP* m_parent;
    HEAP* m_firstChild;
    HEAP* m_nextSibling;
    HEAP* m_prevSibling;
    void* m_bank;
    unsigned int m_size;
};

// While one lives on a thread, the global new of that thread takes its blocks from the host's C library, not
// from the banks: for host libraries that allocate through new and must not fill the console-sized arenas
// (the benchmarks' reference readers). The global delete gives such blocks back to the C library on any
// thread; blocks of the banks are freed as ever.
class HOSTALLOCATIONSCOPE
{
public:
    HOSTALLOCATIONSCOPE();
    ~HOSTALLOCATIONSCOPE();
    HOSTALLOCATIONSCOPE(const HOSTALLOCATIONSCOPE&) = delete;
    HOSTALLOCATIONSCOPE& operator=(const HOSTALLOCATIONSCOPE&) = delete;
};

// Allocation from a named heap; file and line name the caller and are not used.
void* operator new(std::size_t size, HEAP* heap, const char* file, int line) noexcept;
void* operator new[](std::size_t size, HEAP* heap, const char* file, int line) noexcept;
void operator delete(void* p, HEAP* heap, const char* file, int line) noexcept;
void operator delete[](void* p, HEAP* heap, const char* file, int line) noexcept;

// The runtime library's pool hooks, on the heap "Default" (the host's C library does not call them).
extern "C" void* __sys_alloc(std::size_t size);
extern "C" void __sys_free(void* p);

// Class heaps. A class that allocates names its heap after itself: KORVAN_HEAP_ROOT puts it under "MEM2",
// KORVAN_HEAP_CHILD under the heap of the given base class (created first). The class operator new is
// noexcept, so a new-expression yields null instead of constructing when the bank cannot serve it.
#define KORVAN_HEAP_COMMON(CLASS, CREATE)                                                                    \
public:                                                                                                      \
    inline static HEAP* s_pHeap = nullptr;                                                                   \
    static HEAP* GetClassHeap()                                                                              \
    {                                                                                                        \
        if (!s_pHeap)                                                                                        \
            s_pHeap = CREATE;                                                                                \
        return s_pHeap;                                                                                      \
    }                                                                                                        \
    static void* operator new(std::size_t size) noexcept                                                     \
    {                                                                                                        \
        return ::operator new(size, GetClassHeap(), __FILE__, __LINE__);                                     \
    }                                                                                                        \
    static void* operator new[](std::size_t size) noexcept                                                   \
    {                                                                                                        \
        return ::operator new[](size, GetClassHeap(), __FILE__, __LINE__);                                   \
    }                                                                                                        \
    static void* operator new(std::size_t, void* where) noexcept                                             \
    {                                                                                                        \
        return where;                                                                                        \
    }

#define KORVAN_HEAP_ROOT(CLASS) KORVAN_HEAP_COMMON(CLASS, HEAPFACTORY::CreateHeap(#CLASS))
#define KORVAN_HEAP_CHILD(CLASS, BASE)                                                                       \
    KORVAN_HEAP_COMMON(CLASS, HEAPFACTORY::CreateHeap(#CLASS, BASE::GetClassHeap()->GetName()))

// The engine's general lock: a recursive OS mutex.
class CRITICALSECTION
{
public:
    CRITICALSECTION();
    ~CRITICALSECTION();
    CRITICALSECTION(const CRITICALSECTION&) = delete;
    CRITICALSECTION& operator=(const CRITICALSECTION&) = delete;

    void Enter();
    void Leave();
    bool TryEnter();

private:
    OSMutex m_mutex;
};
