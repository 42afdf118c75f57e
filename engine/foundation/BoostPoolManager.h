// Boost.Pool pools by record size, drawing their memory from the heap "BoostPool".
#pragma once

#include <cstddef>
#include <map>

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

typedef boost::pool<KorvanUserAllocator> KORVANPOOL;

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

    std::map<unsigned long, KORVANPOOL*> m_pools;
};
