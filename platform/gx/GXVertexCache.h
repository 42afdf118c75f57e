// The vertex cache of the running primitive: where its transformed vertices lie by their stream bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx
{

// A primitive of at least this many vertices of at most this many bytes finds its vertices in the cache.
constexpr int CACHE_MIN_VERTICES = 64;
constexpr size_t CACHE_KEY_BYTES = 16;

// Finds the place of each of the `count` stream vertices of `vertexSize` bytes (at most CACHE_KEY_BYTES) at
// `data`, of a stream that ends at `end`, into `places`: a vertex whose bytes the cache holds takes the place
// of the one seen first, another the next place from `first` on. Returns how many were seen first, with
// *firsts their stream vertices by their places from `first` (kept by the thread until its next look-up).
int FindPlaces(const uint8_t* data, const uint8_t* end, size_t vertexSize, int count, uint32_t first,
               uint32_t* places, const uint32_t** firsts);

} // namespace gx
