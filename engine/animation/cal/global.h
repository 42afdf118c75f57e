// The engine's side of the skeletal-animation library: its memory hooks on the heap "Cal", the per-size
// object pools and the pooled containers that the engine's animation classes use, and the version window and
// flag tests of the skeleton and animation files. Everything of ours lives in the namespace KorvanCal; the
// library's own classes keep their global names and are never redefined.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <vector>

#include <boost/pool/pool_alloc.hpp>
#include <boost/pool/singleton_pool.hpp>

class HEAP;

namespace KorvanCal
{
// The heap "Cal", made during static initialisation.
HEAP* GetCalHeap();
// 32-byte aligned blocks of the heap "Cal"; null when it is full.
void* user_alloc(std::size_t size);
void user_free(void* block);

// The block source of the pools: the allocation hooks above.
struct cal_pool_allocator
{
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;
    static char* malloc(size_type bytes) { return static_cast<char*>(user_alloc(bytes)); }
    static void free(char* block) { user_free(block); }
};

// Tag of the object pools. Each pool takes its own lock: the main thread's mixers make and free instances and
// records every frame while a loader thread may build a model (a template's box is measured by playing every
// animation on a model of its own while it loads).
struct pool_tag
{
};
// Tag of the core-model pool, which only the core-data pool's holders (under its lock) use.
struct core_model_pool_tag
{
};

template <typename Tag, std::size_t Size>
using object_pool =
    boost::singleton_pool<Tag, Size, cal_pool_allocator, boost::details::pool::default_mutex, 32, 0>;

// Class operators new and delete on the pool for the size of T; new yields null when the pool cannot grow.
template <typename T> struct pool_allocated
{
    static void* operator new(std::size_t size) noexcept
    {
        return size == sizeof(T) ? object_pool<pool_tag, sizeof(T)>::malloc() : nullptr;
    }
    static void operator delete(void* block) noexcept
    {
        if (block)
            object_pool<pool_tag, sizeof(T)>::free(block);
    }
};

// Frees the chunks of the 32-byte object pool that hold no block in use.
void ReleaseUnusedPoolMemory();

template <typename T>
using allocator =
    boost::fast_pool_allocator<T, cal_pool_allocator, boost::details::pool::default_mutex, 32, 0>;
template <typename T> using vector = std::vector<T, allocator<T>>;
template <typename T> using list = std::list<T, allocator<T>>;
template <typename K, typename V> using map = std::map<K, V, std::less<K>, allocator<std::pair<const K, V>>>;

// The version window of the skeleton and animation files, and the animation file's flags.
constexpr int EARLIEST_FILE_VERSION = 699;
constexpr int LATEST_FILE_VERSION = 1010;
// True from version 1001 on: the animation file carries a flags word after its version.
bool HasFlags(int version);
// True when that bit (0 for the lowest) of the flags is set; bit 1 announces the root-motion table.
bool HasFlag(int flags, int bit);
constexpr int FLAG_TRANSLATION_DELTAS = 1;
} // namespace KorvanCal
