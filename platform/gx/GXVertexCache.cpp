// The vertex cache: the places of a primitive's vertices by their stream bytes, in a unit of its own so that
// its loop keeps the cache's arrays and the places' counts in registers.
#include "gx/GXVertexCache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace gx
{
namespace
{

// Where the transformed vertices of the running primitive lie, by their stream bytes (the GPU runs one
// primitive at a time), in sets of two slots: a vertex takes the slot its set used longer ago, so that an
// indexed mesh's vertices stay while its next row of triangles comes back to them. A slot holds the place
// of the vertex in the primitive's store, which keeps every vertex the primitive transformed: a vertex
// found again is not copied, its stream vertex points at the same place. A set's slots are the two from
// its first, an even one; its older way is kept at its first.
struct VertexCache
{
    static constexpr int SETS = 512, WAYS = 2, SLOTS = SETS * WAYS;
    bool m_used[SLOTS];
    uint8_t m_older[SLOTS];
    // A vertex's bytes (at most CACHE_KEY_BYTES), zero past them, as two words, each word in its own array.
    uint64_t m_words[2][SLOTS];
    uint32_t m_places[SLOTS];
    // The stream vertices seen first, by their places from the primitive's first.
    std::vector<uint32_t> m_firsts;
};

// One a thread: the threads that transform parts of a primitive each keep their own.
VertexCache& Cache()
{
    static thread_local std::unique_ptr<VertexCache> cache(new VertexCache);
    return *cache;
}

// The look-ups of stream vertices [from, to), the places from `next` on and *seen (where their stream
// vertices go) given to the vertices seen first; returns the next place after them. A key is a vertex's
// bytes, zero past them: with ONE_WORD (a vertex of at most 8 bytes) its second word is 0 and not kept. With
// IN_STREAM each vertex's CACHE_KEY_BYTES lie in the stream and are read whole, `mask` keeping the vertex's
// bytes of its last word; the others' bytes alone are read.
template <bool ONE_WORD, bool IN_STREAM>
uint32_t LookUp(VertexCache& cache, const uint8_t* data, size_t vertexSize, uint64_t mask, int from, int to,
                uint32_t next, uint32_t*& seen, uint32_t* places)
{
    // The cache's arrays at their offsets from the one address, the stream vertices seen first through a
    // local (a byte stored to the cache may be any value as far as the compiler knows, which would read an
    // address kept in memory again a vertex).
    uint32_t* seenAt = seen;
    const uint8_t* bytes = data + static_cast<size_t>(from) * vertexSize;
    for (int i = from; i < to; ++i, bytes += vertexSize)
    {
        uint64_t key[2] = {0, 0};
        if constexpr (IN_STREAM)
        {
            std::memcpy(key, bytes, ONE_WORD ? sizeof(key[0]) : CACHE_KEY_BYTES);
            key[ONE_WORD ? 0 : 1] &= mask;
        }
        else
            std::memcpy(key, bytes, vertexSize);
        const uint64_t mixed = (key[0] ^ key[1] * 0xC2B2AE3D27D4EB4Full) * 0x9E3779B97F4A7C15ull;
        const uint32_t slot0 = static_cast<uint32_t>(mixed >> 40) % VertexCache::SETS * VertexCache::WAYS;
        // Both ways compared without a branch apiece; a vertex found takes its way (which its slot already
        // holds), another the way its set used longer ago.
        static_assert(VertexCache::WAYS == 2);
        auto holds = [&](uint32_t at)
        {
            if constexpr (ONE_WORD)
                return cache.m_used[at] & (cache.m_words[0][at] == key[0]);
            else
                return cache.m_used[at] &
                       (((cache.m_words[0][at] ^ key[0]) | (cache.m_words[1][at] ^ key[1])) == 0);
        };
        // The ways that hold the key as bits (at most one: a key is kept in one way of its set).
        const uint32_t hits = uint32_t(holds(slot0)) | uint32_t(holds(slot0 + 1)) << 1;
        const bool found = hits != 0;
        const uint32_t way = found ? hits >> 1 : cache.m_older[slot0];
        cache.m_older[slot0] = static_cast<uint8_t>(way ^ 1);
        const uint32_t slot = slot0 + way;
        const uint32_t place = found ? cache.m_places[slot] : next;
        places[i] = place;
        *seenAt = static_cast<uint32_t>(i);
        if (!found)
        {
            ++seenAt, ++next;
            cache.m_used[slot] = true;
            cache.m_words[0][slot] = key[0];
            if constexpr (!ONE_WORD)
                cache.m_words[1][slot] = key[1];
            cache.m_places[slot] = place;
        }
    }
    seen = seenAt;
    return next;
}

} // namespace

int FindPlaces(const uint8_t* data, const uint8_t* end, size_t vertexSize, int count, uint32_t first,
               uint32_t* places, const uint32_t** firsts)
{
    VertexCache& cache = Cache();
    std::memset(cache.m_used, 0, sizeof(cache.m_used));
    std::memset(cache.m_older, 0, sizeof(cache.m_older));
    if (cache.m_firsts.size() < static_cast<size_t>(count))
        cache.m_firsts.resize(static_cast<size_t>(count));
    *firsts = cache.m_firsts.data();
    // The vertex's bytes of its key's last word.
    const size_t lastBytes = vertexSize > 8 ? vertexSize - 8 : vertexSize;
    const uint64_t mask = lastBytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * lastBytes)) - 1;
    // The vertices whose keys' CACHE_KEY_BYTES lie in the stream, then the rest.
    const size_t streamBytes = static_cast<size_t>(end - data);
    const int inStream =
        streamBytes < CACHE_KEY_BYTES
            ? 0
            : static_cast<int>(std::min<size_t>(count, (streamBytes - CACHE_KEY_BYTES) / vertexSize + 1));
    uint32_t* seen = cache.m_firsts.data();
    auto lookUps = [&](auto oneWord)
    {
        constexpr bool ONE_WORD = decltype(oneWord)::value;
        const uint32_t next =
            LookUp<ONE_WORD, true>(cache, data, vertexSize, mask, 0, inStream, first, seen, places);
        return LookUp<ONE_WORD, false>(cache, data, vertexSize, mask, inStream, count, next, seen, places) -
               first;
    };
    return static_cast<int>(vertexSize <= 8 ? lookUps(std::true_type()) : lookUps(std::false_type()));
}

} // namespace gx
