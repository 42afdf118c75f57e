// The vertex cache's look-ups: a stream vertex takes the place of an earlier one only where their bytes are
// the same, every place from the first on is given once in stream order, and a vertex repeated at once
// is found, for every vertex size the cache takes, the last vertices' keys read up to the stream's end.
#include "gx/GXVertexCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Checks the look-ups of `count` vertices of `size` bytes at the start of `stream`, which ends where `end`
// bytes of it do, their places from `first` on.
void ExpectPlacesOfSameBytes(const std::vector<uint8_t>& stream, size_t end, size_t size, int count,
                             uint32_t first)
{
    const uint8_t* const data = stream.data();
    std::vector<uint32_t> places(static_cast<size_t>(count), 0xFFFFFFFFu);
    const uint32_t* firsts = nullptr;
    const int seen = gx::FindPlaces(data, data + end, size, count, first, places.data(), &firsts);
    ASSERT_GE(seen, 1);
    ASSERT_LE(seen, count);
    // The vertices seen first in stream order, each at its own place.
    for (int k = 0; k < seen; ++k)
    {
        if (k > 0)
        {
            EXPECT_LT(firsts[k - 1], firsts[k]) << k;
        }
        ASSERT_LT(firsts[k], static_cast<uint32_t>(count));
        EXPECT_EQ(places[firsts[k]], first + static_cast<uint32_t>(k)) << k;
    }
    int repeatsFound = 0, repeats = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t place = places[static_cast<size_t>(i)];
        ASSERT_GE(place, first) << i;
        ASSERT_LT(place, first + static_cast<uint32_t>(seen)) << i;
        const uint32_t of = firsts[place - first];
        ASSERT_LE(of, static_cast<uint32_t>(i)) << i;
        EXPECT_EQ(std::memcmp(data + of * size, data + static_cast<size_t>(i) * size, size), 0)
            << "vertex " << i << " takes the place of " << of;
        if (i > 0 && std::memcmp(data + (i - 1) * size, data + i * size, size) == 0)
        {
            ++repeats;
            repeatsFound += place == places[static_cast<size_t>(i) - 1];
        }
    }
    EXPECT_GT(repeats, 0);
    EXPECT_EQ(repeatsFound, repeats);
}

// Vertices of every size from 1 to 16 bytes drawn from a few patterns, some differing from another in
// their last byte alone (which the key must keep) and each followed in the stream by bytes that differ
// (which it must not), some repeated at once; the stream ending at the last vertex, so the last ones' keys
// are read from fewer bytes than a key's, and one ending further on.
TEST(GXVertexCache, VerticesTakeThePlaceOfOnesOfTheSameBytes)
{
    for (size_t size = 1; size <= gx::CACHE_KEY_BYTES; ++size)
        for (size_t past : {size_t(0), size_t(23)})
        {
            SCOPED_TRACE(testing::Message() << size << " bytes a vertex, " << past << " past them");
            constexpr int COUNT = 2000;
            std::vector<uint8_t> stream(COUNT * size + past, 0xA5);
            uint32_t seed = static_cast<uint32_t>(size * 31 + past);
            int pattern = 0;
            for (int i = 0; i < COUNT; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                // Every third vertex repeats the one before; the others one of 300 patterns.
                if (i % 3 != 2)
                    pattern = static_cast<int>((seed >> 8) % 300);
                uint8_t* const vertex = stream.data() + i * size;
                for (size_t b = 0; b < size; ++b)
                    vertex[b] = static_cast<uint8_t>(b == size - 1 ? pattern % 5 : (pattern / 5 + b) * 37);
            }
            ExpectPlacesOfSameBytes(stream, stream.size(), size, COUNT, 7);
        }
}

// A stream of one vertex repeated has one vertex seen first; one whose vertices all differ, every one.
TEST(GXVertexCache, OneVertexRepeatedIsSeenOnceAndAllDifferentEach)
{
    constexpr int COUNT = 100;
    constexpr size_t SIZE = 6;
    std::vector<uint8_t> same(COUNT * SIZE), different(COUNT * SIZE);
    for (int i = 0; i < COUNT; ++i)
        for (size_t b = 0; b < SIZE; ++b)
        {
            same[i * SIZE + b] = static_cast<uint8_t>(b + 1);
            different[i * SIZE + b] = static_cast<uint8_t>(b == SIZE - 1 ? i : 0);
        }
    std::vector<uint32_t> places(COUNT);
    const uint32_t* firsts = nullptr;
    EXPECT_EQ(gx::FindPlaces(same.data(), same.data() + same.size(), SIZE, COUNT, 0, places.data(), &firsts),
              1);
    for (uint32_t place : places)
        EXPECT_EQ(place, 0u);
    EXPECT_EQ(gx::FindPlaces(different.data(), different.data() + different.size(), SIZE, COUNT, 3,
                             places.data(), &firsts),
              COUNT);
    for (int i = 0; i < COUNT; ++i)
        EXPECT_EQ(places[i], static_cast<uint32_t>(3 + i));
}

} // namespace
