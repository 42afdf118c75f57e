// A point's squares of a tile shaded in shared gathered groups: the squares that join the packed shader of
// the first, each of their pixels with its own square's values (its slot's), and their groups gathered.
#include "gx/GXLanes.h"
#include "gx/GXPixel.h"

#if defined(__SSE2__)

namespace gx
{
template <class L>
bool PackedShader<L>::JoinSquare(const DrawState& triangleState, const float* planes, const double* z,
                                 float originX, float originY, int boxPixels)
{
#if defined(__AVX2__)
    const DrawState& state = m_state;
    const PackedStages& packed = state.m_packedStages;
    // What the shader's own square decides is looked at by the visit's first join alone: the shader stays
    // as it is until ShadeSquares ends the visit.
    if (m_joined == 0)
    {
        if (L::COUNT != 16 || !GathersRows() || m_uniformSamples || state.m_indirect || !m_flatW ||
            !m_flatDepth || m_varyingColorCount > 0)
            return false;
        for (unsigned coords = packed.m_coords; coords; coords &= coords - 1)
            if (!m_flatQ[__builtin_ctz(coords)])
                return false;
        m_joinsLookAtSamples = false;
        for (int k = 0; k < packed.m_sampleCount; ++k)
            m_joinsLookAtSamples =
                m_joinsLookAtSamples || m_laneSamples[k].m_readsDecoded ||
                (m_laneSamples[k].m_linear && state.m_textures[packed.m_samples[k].m_map].m_uniform);
    }
    if (m_joined == JOINED_SQUARES || !Flat(planes) || z[1] != 0.0 || z[2] != 0.0)
        return false;
    for (unsigned coords = packed.m_coords; coords; coords &= coords - 1)
        if (!Flat(planes + 3 * (9 + 3 * __builtin_ctz(coords) + 2)))
            return false;
    // The copies its samples would read, and no uniform tiles read (SetUpTriangle, SetUpUniformSamples),
    // where a sample reads decoded copies or may read uniform tiles (found at the visit's first join).
    for (int k = 0; m_joinsLookAtSamples && k < packed.m_sampleCount; ++k)
    {
        const LaneSample& sample = m_laneSamples[k];
        const bool large = 4 * static_cast<int64_t>(boxPixels) >= sample.m_texelCount;
        if (sample.m_readsDecoded)
        {
            DecodedTexels& decoded = *triangleState.m_textures[packed.m_samples[k].m_map].m_decoded;
            if ((large ? decoded.Level() : decoded.Complete()) != sample.m_decoded)
                return false;
        }
        const TextureView& view = state.m_textures[packed.m_samples[k].m_map];
        if (sample.m_linear && view.m_uniform &&
            (view.m_uniform->Found() ||
             4 * static_cast<int64_t>(boxPixels) >= view.m_widths[0] * view.m_heights[0]))
            return false;
    }
    __m128i bytes[2];
    const float w = Reciprocal(planes[0]);
    for (int channel = 0; channel < 2 && channel < state.m_numChans; ++channel)
        if (packed.m_usesChannel[channel] &&
            ChannelFlats(planes + 3 + 12 * channel, true, w, &bytes[channel]) != m_channelFlats[channel])
            return false;
    auto fill = [&](int slot, const float* squarePlanes, int32_t depth, float x, float y,
                    const __m128i* colors) __attribute__((always_inline))
    {
        m_slotOrigins[0][slot] = x, m_slotOrigins[1][slot] = y;
        m_slotDepths[slot] = depth;
        for (int channel = 0; channel < 2 && channel < state.m_numChans; ++channel)
            if (packed.m_usesChannel[channel])
            {
                m_slotBytes[4 * channel][slot] = _mm_cvtsi128_si32(colors[channel]);
                m_slotBytes[4 * channel + 1][slot] = _mm_extract_epi32(colors[channel], 1);
                m_slotBytes[4 * channel + 2][slot] = _mm_extract_epi32(colors[channel], 2);
                m_slotBytes[4 * channel + 3][slot] = _mm_extract_epi32(colors[channel], 3);
            }
        for (unsigned coords = m_groupCoords; coords; coords &= coords - 1)
        {
            const int coord = __builtin_ctz(coords);
            const float* values = squarePlanes + 3 * (9 + 3 * coord);
            m_slotCoords[coord][0][slot] = Reciprocal(values[6]);
            for (int i = 0; i < 6; ++i)
                m_slotCoords[coord][1 + i][slot] = values[i];
        }
    };
    if (m_joined == 0)
        fill(m_joined++, m_planes, L::First32(m_depth), m_originX, m_originY, m_channelBytes);
    // (A flat depth's first lane: the same value in lanes of eight.)
    fill(m_joined++, planes, Lanes8::First32(Lanes8::Depth(z, Lanes8::ZeroF(), 0.0)), originX, originY,
         bytes);
    return true;
#else
    return false;
#endif
}

template <class L>
void PackedShader<L>::ShadeSquares(const PackedRun* runs, const int* ends, int squares, unsigned flushes,
                                   uint32_t* color, uint32_t* depth)
{
    for (int square = 0, k = 0; square < squares; ++square)
    {
        if (flushes >> square & 1)
            Flush();
        for (; k < ends[square]; ++k)
        {
            const size_t row = static_cast<size_t>(runs[k].m_py) * GX_EFB_WIDTH;
            GatherRow<false, true>(runs[k].m_x0, runs[k].m_x1, runs[k].m_py, color + row, depth + row,
                                   square);
        }
    }
    Flush();
    m_joined = 0;
    // The flat colours' rows the groups took lane by lane, the square's own again (SetUpTriangle's).
    for (int channel = 0; channel < 2 && channel < m_state.m_numChans; ++channel)
        for (int c = 0; c < 4 && m_state.m_packedStages.m_usesChannel[channel]; ++c)
            m_table[PACKED_CHANNELS + 4 * channel + c] = L::Set16(m_slotBytes[4 * channel + c][0]);
}

template bool PackedShader<Lanes8>::JoinSquare(const DrawState&, const float*, const double*, float, float,
                                               int);
template void PackedShader<Lanes8>::ShadeSquares(const PackedRun*, const int*, int, unsigned, uint32_t*,
                                                 uint32_t*);
#if defined(__AVX2__)
template bool PackedShader<Lanes16>::JoinSquare(const DrawState&, const float*, const double*, float, float,
                                                int);
template void PackedShader<Lanes16>::ShadeSquares(const PackedRun*, const int*, int, unsigned, uint32_t*,
                                                  uint32_t*);
#endif

} // namespace gx

#endif
