// SAFEARRAYS: a growable array on N-element slots of a shared fixed-slot pool, or on a heap array when it
// outgrows a slot or the pool has none left.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/MemoryManager.h"

template <class T, int N> struct SAFEARRAYSLOT
{
    T m_elements[N];
};

template <class T, int N, int SLOTS_PER_BLOCK, int MAX_BLOCKS, int = 0> class SAFEARRAYS
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved by copying bytes");

public:
    using POOL = MEMORYMANAGER<SAFEARRAYSLOT<T, N>, SLOTS_PER_BLOCK, MAX_BLOCKS>;

    // A null pool makes every array a heap array.
    explicit SAFEARRAYS(POOL* pool = nullptr) : m_pool(pool) {}
    SAFEARRAYS(const SAFEARRAYS&) = delete;
    SAFEARRAYS& operator=(const SAFEARRAYS&) = delete;
    virtual ~SAFEARRAYS() { Clear(); }

    // Resizes to n elements, keeping the first ones; false (array unchanged) when no memory could be had.
    bool SetSize(unsigned long n)
    {
        if (n == 0)
        {
            Clear();
            return true;
        }
        if (n <= m_capacity)
        {
            m_count = n;
            return true;
        }
        T* data = nullptr;
        unsigned long capacity = 0;
        bool heap = false;
        if (n <= static_cast<unsigned long>(N) && m_pool)
            if (SAFEARRAYSLOT<T, N>* slot = m_pool->AllocObj())
            {
                data = slot->m_elements;
                capacity = N;
            }
        if (!data)
        {
            // Whole slots' worth of elements, enough for n.
            capacity = ((n - 1) / N + 1) * N;
            data = new (std::nothrow) T[capacity];
            heap = true;
            if (!data)
                return false;
        }
        if (m_data)
            std::memcpy(data, m_data, m_count * sizeof(T));
        Free();
        m_data = data;
        m_heap = heap;
        m_capacity = capacity;
        m_count = n;
        return true;
    }

    // Gives the array back; the pool is kept.
    void Clear()
    {
        Free();
        m_data = nullptr;
        m_heap = false;
        m_capacity = 0;
        m_count = 0;
    }

    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](unsigned long i) { return m_data[i]; }
    const T& operator[](unsigned long i) const { return m_data[i]; }
    unsigned long Count() const { return m_count; }
    unsigned long Capacity() const { return m_capacity; }
    bool IsHeapArray() const { return m_heap; }

private:
    void Free()
    {
        if (!m_data)
            return;
        if (m_heap)
            delete[] m_data;
        else if (m_pool)
        {
            auto* slot = reinterpret_cast<SAFEARRAYSLOT<T, N>*>(m_data);
            m_pool->DeallocObj(&slot);
        }
    }

    T* m_data = nullptr;
    bool m_heap = false;
    unsigned long m_capacity = 0;
    unsigned long m_count = 0;
    POOL* m_pool;
};
