// Boost.Pool pools by record size, drawing their memory from the heap "BoostPool".
#pragma once

#include <cstddef>
#include <map>
#include <mutex>

#include <boost/pool/pool.hpp>

#include "foundation/HeapManager.h"

// The user allocator of the engine's Boost pools.
struct KorvanUserAllocator
{
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;

    static char* malloc(size_type bytes);
    static void free(char* block);

    static HEAP* s_heap;
};

// A Boost pool that several threads may use at once: the background loaders make and free records of the
// same sizes as the main thread does (a bare Boost pool is not safe for that).
class KORVANPOOL
{
public:
    KORVANPOOL(std::size_t requestedSize, std::size_t firstBlockChunks) : m_pool(requestedSize, firstBlockChunks) {}

    void* malloc()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_pool.malloc();
    }
    void free(void* chunk)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pool.free(chunk);
    }
    void* ordered_malloc(std::size_t count)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_pool.ordered_malloc(count);
    }
    void ordered_free(void* chunks, std::size_t count)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pool.ordered_free(chunks, count);
    }
    bool purge_memory()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_pool.purge_memory();
    }
    std::size_t get_requested_size() const { return m_pool.get_requested_size(); }

private:
    std::mutex m_lock;
    boost::pool<KorvanUserAllocator> m_pool;
};

class BoostPoolManager
{
public:
    // The process-wide instance, made on the first call and destroyed at exit.
    static BoostPoolManager& Get();
    // The pool for records of `size` bytes, made on the first request for that size.
    KORVANPOOL* GetPool(unsigned long size);

    ~BoostPoolManager();

private:
    BoostPoolManager() = default;

    std::mutex m_lock;
    std::map<unsigned long, KORVANPOOL*> m_pools;
};
