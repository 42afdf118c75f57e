// The storage of a frame's raster work in the host's memory (host/HostAllocator.h): its triangles' records in
// 8-byte words and its draw states by index.
#pragma once

#include "gx/GXPixel.h"
#include "host/HostAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace gx
{

// Triangle records one after another, in 8-byte words, in the host's memory: the words of a long
// primitive's parts get their places first (grown without a value) and are written there on the tile
// threads, and a record binned is copied at once to the end, or written in the room past it, its room
// checked once.
class RecordWords
{
public:
    RecordWords() = default;
    RecordWords(const RecordWords&) = delete;
    RecordWords& operator=(const RecordWords&) = delete;
    RecordWords(RecordWords&& other) noexcept { Swap(other); }
    RecordWords& operator=(RecordWords&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~RecordWords() { HOSTALLOCATOR<uint64_t>().deallocate(m_words, m_capacity); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    uint64_t* data() { return m_words; }
    const uint64_t* data() const { return m_words; }
    void clear() { m_size = 0; }
    void resize(size_t size)
    {
        if (size > m_capacity)
            Grow(size);
        m_size = size;
    }
    void Append(const uint64_t* words, size_t count)
    {
        std::memcpy(Room(count), words, count * sizeof(uint64_t));
        m_size += count;
    }
    // Room for `count` words past the end, for records written in place: the words taken then counted
    // (Extend).
    uint64_t* Room(size_t count)
    {
        if (m_size + count > m_capacity)
            Grow(m_size + count);
        return m_words + m_size;
    }
    void Extend(size_t count) { m_size += count; }

private:
    // Room for at least `size` words, twice as much as before at least (as a vector grows).
    void Grow(size_t size)
    {
        const size_t capacity = std::max(size, 2 * m_capacity);
        uint64_t* words = HOSTALLOCATOR<uint64_t>().allocate(capacity);
        if (m_size > 0)
            std::memcpy(words, m_words, m_size * sizeof(uint64_t));
        HOSTALLOCATOR<uint64_t>().deallocate(m_words, m_capacity);
        m_words = words;
        m_capacity = capacity;
    }
    void Swap(RecordWords& other)
    {
        std::swap(m_words, other.m_words);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    uint64_t* m_words = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

// The draw states of a work, by index. Each lives in a block of its own (a state is some 10 KB), and a work's
// Clear ends its states but keeps their blocks for the next work's, so a state taken allocates nothing once a
// work has held as many (a state's place stays the same while it lives).
class DrawStates
{
public:
    DrawStates() = default;
    DrawStates(const DrawStates&) = delete;
    DrawStates(DrawStates&& other) noexcept { Swap(other); }
    DrawStates& operator=(DrawStates&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~DrawStates()
    {
        clear();
        for (DrawState* block : m_blocks)
            HOSTALLOCATOR<DrawState>().deallocate(block, 1);
    }

    DrawState& emplace_back(const PixelState& pixel)
    {
        if (m_count == m_blocks.size())
            m_blocks.push_back(HOSTALLOCATOR<DrawState>().allocate(1));
        return *new (m_blocks[m_count++]) DrawState(pixel);
    }
    size_t size() const { return m_count; }
    DrawState& operator[](size_t index) { return *m_blocks[index]; }
    const DrawState& operator[](size_t index) const { return *m_blocks[index]; }
    void clear()
    {
        for (size_t i = 0; i < m_count; ++i)
            m_blocks[i]->~DrawState();
        m_count = 0;
    }

private:
    void Swap(DrawStates& other)
    {
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_count, other.m_count);
    }

    HOSTVECTOR<DrawState*> m_blocks;
    size_t m_count = 0;
};

} // namespace gx
