// ATTRIBUTELIST: the values of an attribute with a variable number of elements. The list grows in steps of 4
// entries up to its element count; new entries take the default, and reading past the end gives the default.
// Its storage comes from the shared pools of fixed-size records; the storage doubles as the list outgrows it
// (4, 8, 16, ... entries), so that long lists grow in few moves and few pool sizes.
#pragma once

#include <new>

#include "foundation/BoostPoolManager.h"

template <class T, unsigned long MAX> class ATTRIBUTELIST
{
public:
    static constexpr unsigned long STEP = 4;

    explicit ATTRIBUTELIST(const T& defaultValue = T()) : m_default(defaultValue) {}
    ATTRIBUTELIST(const ATTRIBUTELIST&) = delete;
    ATTRIBUTELIST& operator=(const ATTRIBUTELIST&) = delete;
    ~ATTRIBUTELIST() { Clear(); }

    // Entries held (a multiple of 4, at most MAX).
    unsigned long Count() const { return m_count; }
    const T& Get(unsigned long index) const { return index < m_count ? m_items[index] : m_default; }
    const T& Default() const { return m_default; }

    // Grows the list to hold the index and stores the value; false (nothing stored) for an index at or past
    // MAX or when no storage could be had.
    bool Set(unsigned long index, const T& value)
    {
        if (index >= MAX || !Reserve(index + 1))
            return false;
        m_items[index] = value;
        return true;
    }

    // The other list's entries, element by element.
    bool CopyFrom(const ATTRIBUTELIST& other)
    {
        if (&other == this)
            return true;
        Clear();
        if (!Reserve(other.m_count))
            return false;
        for (unsigned long i = 0; i < other.m_count; ++i)
            m_items[i] = other.m_items[i];
        return true;
    }

    void Clear()
    {
        if (!m_items)
            return;
        for (unsigned long i = 0; i < m_capacity; ++i)
            m_items[i].~T();
        PoolOf(m_capacity)->free(m_items);
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

private:
    static KORVANPOOL* PoolOf(unsigned long count)
    {
        return BoostPoolManager::Get().GetPool(static_cast<unsigned long>(count * sizeof(T)));
    }

    // Room for `needed` entries: the count in whole steps of 4 capped at MAX, the storage doubled until it
    // holds them.
    bool Reserve(unsigned long needed)
    {
        if (needed <= m_count)
            return true;
        unsigned long count = (needed + STEP - 1) / STEP * STEP;
        if (count > MAX)
            count = MAX;
        if (count > m_capacity)
        {
            unsigned long capacity = m_capacity ? m_capacity : STEP;
            while (capacity < count)
                capacity *= 2;
            if (capacity > MAX)
                capacity = MAX;
            T* items = static_cast<T*>(PoolOf(capacity)->malloc());
            if (!items)
                return false;
            for (unsigned long i = 0; i < capacity; ++i)
                new (items + i) T(i < m_count ? m_items[i] : m_default);
            T* old = m_items;
            const unsigned long oldCapacity = m_capacity;
            m_items = items;
            m_capacity = capacity;
            if (old)
            {
                for (unsigned long i = 0; i < oldCapacity; ++i)
                    old[i].~T();
                PoolOf(oldCapacity)->free(old);
            }
        }
        m_count = count;
        return true;
    }

    T* m_items = nullptr;
    // Entries held, and entries the storage holds (every one constructed, the unused ones at the default).
    unsigned long m_count = 0;
    unsigned long m_capacity = 0;
    T m_default;
};
