// A triangle and the next record of its tile, of the same state, shaded in shared gathered groups: whether
// the shader takes the second (the values its set-up takes once over a triangle the same), and the pair's
// rows gathered, each pixel with its own triangle's planes.
#include "gx/GXLanes.h"
#include "gx/GXPixel.h"

#include <bit>

#if defined(__SSE2__)

namespace gx
{
template <class L>
bool PackedShader<L>::PairWith(const float* planes, const double* z, float originX, float originY)
{
    const DrawState& state = m_state;
    const PackedStages& packed = state.m_packedStages;
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    if (!m_gatherRows || m_fill || m_uniformSamples || state.m_indirect || Flat(planes) != m_flatW ||
        (m_flatW && !same(Reciprocal(planes[0]), m_w)))
        return false;
    const bool flatDepth = z[1] == 0.0 && z[2] == 0.0;
    if (flatDepth != m_flatDepth ||
        (flatDepth && std::bit_cast<uint64_t>(z[0]) != std::bit_cast<uint64_t>(m_z[0])))
        return false;
    // The flat colour components and their bytes, as SetUpTriangle finds them.
    for (int channel = 0; channel < 2 && channel < state.m_numChans; ++channel)
    {
        if (!packed.m_usesChannel[channel])
            continue;
        __m128i bytes;
        const int flat = ChannelFlats(planes + 3 + 12 * channel, m_flatW, m_w, &bytes);
        const int sameBytes =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bytes, m_channelBytes[channel])));
        if (flat != m_channelFlats[channel] || (sameBytes & flat) != flat)
            return false;
    }
    for (unsigned coords = packed.m_coords; coords; coords &= coords - 1)
    {
        const int coord = __builtin_ctz(coords);
        const float* planeQ = planes + 3 * (9 + 3 * coord + 2);
        if (Flat(planeQ) != m_flatQ[coord] || (m_flatQ[coord] && !same(Reciprocal(planeQ[0]), m_invQ[coord])))
            return false;
    }
    m_secondPlanes = planes;
    m_secondZ = z;
    m_secondOriginX = originX;
    m_secondOriginY = originY;
    return true;
}

template <class L>
void PackedShader<L>::ShadePair(const PackedRun* runs, int second, int count, uint32_t* color,
                                uint32_t* depth)
{
    for (int k = 0; k < count; ++k)
    {
        const size_t row = static_cast<size_t>(runs[k].m_py) * GX_EFB_WIDTH;
        if (k < second)
            GatherRow(runs[k].m_x0, runs[k].m_x1, runs[k].m_py, color + row, depth + row);
        else
            GatherRow<true>(runs[k].m_x0, runs[k].m_x1, runs[k].m_py, color + row, depth + row);
    }
    Flush();
}

template bool PackedShader<Lanes8>::PairWith(const float*, const double*, float, float);
template void PackedShader<Lanes8>::ShadePair(const PackedRun*, int, int, uint32_t*, uint32_t*);
#if defined(__AVX2__)
template bool PackedShader<Lanes16>::PairWith(const float*, const double*, float, float);
template void PackedShader<Lanes16>::ShadePair(const PackedRun*, int, int, uint32_t*, uint32_t*);
#endif

} // namespace gx

#endif
