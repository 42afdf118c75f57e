// The packed shaders a tile thread keeps of the last triangles it drew (GXRaster.cpp's tiles).
#pragma once

#include "gx/GXPixel.h"
#include "host/HostAllocator.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

#if defined(__SSE2__)

namespace gx
{
// A thread's packed shaders of the last triangles it drew: a tile of a triangle whose shader the thread set
// up in the same work takes it again, placed in the tile, rather than set one up anew (all but the place is
// the triangle's; a picture's tiles hold two). Another triangle takes over the shader of its draw state, or
// of one alike to it (DrawState::m_like), that was used longest ago, set up for the triangle alone (the
// particles' many small triangles of one state, drawn in batches that each load their texture again; a
// tile's triangles of a few states, which the next tile sets up again); one of a state no shader has replaces
// the shader used longest ago.
template <class SHADER> class KeptShaders
{
public:
    KeptShaders()
    {
        std::fill(std::begin(m_triangles), std::end(m_triangles), NONE);
        std::fill(std::begin(m_likes), std::end(m_likes), NONE);
    }
    KeptShaders(const KeptShaders&) = delete;
    KeptShaders& operator=(const KeptShaders&) = delete;
    ~KeptShaders()
    {
        for (SHADER* shader : m_shaders)
            if (shader)
                shader->~SHADER();
        if (m_block)
            HOSTALLOCATOR<unsigned char>().deallocate(m_block, BLOCK_BYTES);
    }

    SHADER& Get(uint64_t pass, uint32_t triangle, int firstColumn, int columns, const PackedPlace& place,
                const DrawState& state, const float* planes, const double* z, float originX, float originY,
                int boxPixels)
    {
        // The slots hold the triangles and states of one work: another's forget them (their shaders stay,
        // to be replaced).
        if (pass != m_pass)
        {
            std::fill(std::begin(m_triangles), std::end(m_triangles), NONE);
            std::fill(std::begin(m_likes), std::end(m_likes), NONE);
            m_pass = pass;
        }
        if (const unsigned own = Matches(m_triangles, triangle))
        {
            const int slot = __builtin_ctz(own);
            Touch(slot);
            m_shaders[slot]->Place(place, firstColumn, columns);
            return *m_shaders[slot];
        }
        // The shader of the triangle's state (or of one alike to it) used longest ago, taken over; else the
        // slot used longest ago.
        const unsigned alike = Matches(m_likes, state.m_like);
        int slot = alike ? __builtin_ctz(alike) : static_cast<int>(m_order & 0xFF);
        if (alike & (alike - 1)) // of several, the first in m_order
            for (int i = 0; i < SLOTS; ++i)
                if (alike & (1u << ((m_order >> (8 * i)) & 0xFF)))
                {
                    slot = static_cast<int>((m_order >> (8 * i)) & 0xFF);
                    break;
                }
        Touch(slot);
        if (alike)
            m_shaders[slot]->SetUpTriangle(state, planes, z, originX, originY, boxPixels, firstColumn,
                                           columns, place);
        else
        {
            if (!m_block)
                m_block = HOSTALLOCATOR<unsigned char>().allocate(BLOCK_BYTES);
            if (m_shaders[slot])
                m_shaders[slot]->~SHADER();
            const uintptr_t first = (reinterpret_cast<uintptr_t>(m_block) + alignof(SHADER) - 1) /
                                    alignof(SHADER) * alignof(SHADER);
            m_shaders[slot] = new (reinterpret_cast<void*>(first + slot * sizeof(SHADER)))
                SHADER(state, planes, z, originX, originY, boxPixels, firstColumn, columns, place);
        }
        m_triangles[slot] = triangle;
        m_likes[slot] = state.m_like;
        return *m_shaders[slot];
    }

private:
    static constexpr int SLOTS = 8;
    static constexpr uint32_t NONE = ~0u; // no triangle or state of the work
    static constexpr size_t BLOCK_BYTES = SLOTS * sizeof(SHADER) + alignof(SHADER);

    // The slots whose value is `value`, a bit each.
    static unsigned Matches(const uint32_t (&values)[SLOTS], uint32_t value)
    {
        const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
        const __m128i low = _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(values)), wanted);
        const __m128i high =
            _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(values + 4)), wanted);
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(low)) |
                                     _mm_movemask_ps(_mm_castsi128_ps(high)) << 4);
    }
    // Moves a slot to the end of m_order, the one used last.
    void Touch(int slot)
    {
        if (static_cast<int>(m_order >> 56) == slot)
            return;
        constexpr uint64_t ONES = 0x0101010101010101ull;
        const uint64_t other = m_order ^ (ONES * static_cast<uint64_t>(slot)); // 0 at the slot's byte
        const int at = __builtin_ctzll((other - ONES) & ~other & (ONES << 7)) / 8;
        const uint64_t before = (1ull << (8 * at)) - 1; // the bytes before it
        m_order = (m_order & before) | ((m_order >> 8) & ~before) | static_cast<uint64_t>(slot) << 56;
    }

    SHADER* m_shaders[SLOTS] = {};
    alignas(16) uint32_t m_triangles[SLOTS]; // each slot's triangle in the work m_pass, or NONE
    alignas(16) uint32_t m_likes[SLOTS];     // and its shader's state's DrawState::m_like, or NONE
    uint64_t m_pass = 0;
    uint64_t m_order = 0x0706050403020100ull; // the slots, a byte each, from the one used longest ago
    unsigned char* m_block = nullptr;         // the slots' shaders, from its first aligned byte
};

} // namespace gx

#endif
