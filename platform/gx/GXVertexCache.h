// The vertex cache of the running primitive: where its transformed vertices lie by their stream bytes, and
// the keys of those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace gx
{

// Where the transformed vertices of the running primitive lie, by their stream bytes (the GPU runs one
// primitive at a time), in sets of two slots: a vertex takes the slot its set used longer ago, so that an
// indexed mesh's vertices stay while its next row of triangles comes back to them. A slot holds the place
// of the vertex in the primitive's store, which keeps every vertex the primitive transformed: a vertex
// found again is not copied, its stream vertex points at the same place.
struct VertexCache
{
    static constexpr int SETS = 512, WAYS = 2, SLOTS = SETS * WAYS;
    static constexpr size_t KEY_BYTES = 16;
    static constexpr int MIN_VERTICES = 64;
    // A vertex's bytes (at most KEY_BYTES), zero past them, as two words.
    struct Key
    {
        uint64_t m_words[2];
    };
    bool m_used[SLOTS];
    uint8_t m_older[SETS]; // the way a set fills next
    Key m_keys[SLOTS];
    uint32_t m_places[SLOTS];
    // The stream vertices seen first, by their places from the primitive's first.
    std::vector<uint32_t> m_firsts;
};

// One a thread: the threads that transform parts of a primitive each keep their own.
inline VertexCache& Cache()
{
    static thread_local std::unique_ptr<VertexCache> cache(new VertexCache);
    return *cache;
}

// The cache key of the `size` bytes (at most KEY_BYTES) at `bytes`, of a stream that ends at `end`.
inline VertexCache::Key CacheKey(const uint8_t* bytes, size_t size, const uint8_t* end)
{
    VertexCache::Key key{{0, 0}};
    if (static_cast<size_t>(end - bytes) >= VertexCache::KEY_BYTES)
    {
        std::memcpy(key.m_words, bytes, VertexCache::KEY_BYTES);
        if (size < 8)
            key.m_words[0] &= (uint64_t(1) << (8 * size)) - 1, key.m_words[1] = 0;
        else if (size < 16)
            key.m_words[1] &= (uint64_t(1) << (8 * (size - 8))) - 1;
    }
    else
        std::memcpy(key.m_words, bytes, size);
    return key;
}

// The first word of the cache key of the `size` bytes (at most 8) at `bytes`, of a stream that ends at `end`
// (CacheKey's, whose second word is then 0), `mask` the bytes' (all of a word's where they are 8).
inline uint64_t OneWordKey(const uint8_t* bytes, size_t size, uint64_t mask, const uint8_t* end)
{
    uint64_t word = 0;
    if (static_cast<size_t>(end - bytes) >= sizeof(word))
    {
        std::memcpy(&word, bytes, sizeof(word));
        return word & mask;
    }
    std::memcpy(&word, bytes, size);
    return word;
}

} // namespace gx
