// The packed pipeline: a triangle's row shaded in one pass over groups of eight pixels, the TEV values in
// 16-bit SSE2 lanes, with the pixels of the span stages (ShadeSpan in GXRaster.cpp, RunTev and BlendSpan).
// Interpolation, texel fetch, TEV arithmetic and the source-alpha blend are the same functions; what
// differs is that nothing goes through per-row arrays.
#include "gx/GXLanes.h"
#include "gx/GXPixel.h"

#include <atomic>
#include <cstring>

namespace gx
{
namespace
{
std::atomic<bool> s_packedEnabled{true};
} // namespace

void SetPackedPipeline(bool enabled)
{
    s_packedEnabled = enabled;
}

#if defined(__SSE2__)

namespace
{
inline int LaneClampLow(bool clamp)
{
    return clamp ? 0 : -1024;
}

inline int LaneClampHigh(bool clamp)
{
    return clamp ? 255 : 1023;
}
} // namespace

namespace
{
// The value table's row of a constant, added to the state's constants when it is new.
uint8_t ConstantRow(PackedStages& packed, int value)
{
    for (int i = 0; i < packed.m_constantCount; ++i)
        if (packed.m_constants[i] == value)
            return static_cast<uint8_t>(PACKED_CONSTANTS + i);
    packed.m_constants[packed.m_constantCount] = static_cast<int16_t>(value);
    return static_cast<uint8_t>(PACKED_CONSTANTS + packed.m_constantCount++);
}

// The table row that component `component` of a span-stage input (TevInput) reads at a stage.
uint8_t InputRow(PackedStages& packed, const CompiledStage& stage, int sample, TevInput input, int component)
{
    const int place = input.m_offset + input.m_stride * component;
    const int row = place / 4, c = place % 4;
    switch (row)
    {
    case ROW_PREV:
    case ROW_REG0:
    case ROW_REG1:
    case ROW_REG2: return static_cast<uint8_t>(PACKED_REGISTERS + place);
    case ROW_TEXTURE:
        return sample < 0 ? ConstantRow(packed, 0) : static_cast<uint8_t>(PACKED_SAMPLES + 4 * sample + stage.m_texSwap[c]);
    case ROW_RASTER:
        return stage.m_channel < 0 ? ConstantRow(packed, 0)
                                   : static_cast<uint8_t>(PACKED_CHANNELS + 4 * stage.m_channel + stage.m_rasSwap[c]);
    case ROW_KONST: return ConstantRow(packed, stage.m_konst[c] & 255);
    case ROW_ONE: return ConstantRow(packed, 255);
    case ROW_HALF: return ConstantRow(packed, 128);
    default: return ConstantRow(packed, 0);
    }
}
} // namespace

bool PreparePackedPipeline(DrawState& state)
{
    if (!s_packedEnabled)
        return false;
    const PixelState& pixel = state.m_pixel;
    for (int s = 0; s < pixel.m_numStages; ++s)
        if (state.m_stages[s].m_colorOp > GX_TEV_SUB || state.m_stages[s].m_alphaOp > GX_TEV_SUB)
            return false;
    for (int coord = 0; coord < state.m_numTexGens && coord < GX_MAX_TEXCOORD; ++coord)
        if (state.m_needsLod[coord])
            return false;
    PackedStages& packed = state.m_packedStages;
    packed = PackedStages{};
    uint16_t written = 0, readFirst = 0;
    for (int s = 0; s < pixel.m_numStages; ++s)
    {
        const CompiledStage& stage = state.m_stages[s];
        packed.m_colorOps[s] = TevLaneOp(stage.m_colorOp == GX_TEV_SUB, stage.m_colorBias, stage.m_colorScale,
                                         LaneClampLow(stage.m_colorClamp), LaneClampHigh(stage.m_colorClamp));
        packed.m_alphaOps[s] = TevLaneOp(stage.m_alphaOp == GX_TEV_SUB, stage.m_alphaBias, stage.m_alphaScale,
                                         LaneClampLow(stage.m_alphaClamp), LaneClampHigh(stage.m_alphaClamp));
        // A (map, coordinate) pair gives the same texels at every stage that reads it: sampled once a group.
        int sample = -1;
        if (stage.m_map >= 0)
        {
            for (int k = 0; k < packed.m_sampleCount && sample < 0; ++k)
                if (packed.m_sampleMaps[k] == stage.m_map && packed.m_sampleCoords[k] == stage.m_coord)
                    sample = k;
            if (sample < 0)
            {
                sample = packed.m_sampleCount++;
                packed.m_sampleMaps[sample] = stage.m_map;
                packed.m_sampleCoords[sample] = stage.m_coord;
                if (stage.m_coord >= 0)
                    packed.m_coords |= 1u << stage.m_coord;
            }
        }
        for (int i = 0; i < 4; ++i)
        {
            for (int c = 0; c < 3; ++c)
                packed.m_inputs[s][c][i] = InputRow(packed, stage, sample, stage.m_color[i], c);
            packed.m_inputs[s][3][i] = InputRow(packed, stage, sample, stage.m_alpha[i], 3);
        }
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 4; ++i)
            {
                const int row = packed.m_inputs[s][c][i];
                if (row < PACKED_CHANNELS && !(written & (1u << row)))
                    readFirst |= static_cast<uint16_t>(1u << row);
            }
        for (int c = 0; c < 3; ++c)
            packed.m_outputs[s][c] = static_cast<uint8_t>(PACKED_REGISTERS + (stage.m_colorOut & 3) * 4 + c);
        packed.m_outputs[s][3] = static_cast<uint8_t>(PACKED_REGISTERS + (stage.m_alphaOut & 3) * 4 + 3);
        for (int c = 0; c < 4; ++c)
            written |= static_cast<uint16_t>(1u << packed.m_outputs[s][c]);
        if (stage.m_channel >= 0)
            packed.m_usesChannel[stage.m_channel] = true;
    }
    readFirst |= static_cast<uint16_t>(~written & 0xF); // the output reads PREV
    packed.m_resetRegisters = readFirst & written;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            packed.m_registers[r * 4 + c] = pixel.m_registers[r][c];
    return true;
}

namespace
{
constexpr int GROUP = 8;

// Reciprocal() of four lanes: 1 / v, 0 where v is 0.
inline __m128 ReciprocalLanes(__m128 value)
{
    const __m128 nonzero = _mm_cmpneq_ps(value, _mm_setzero_ps());
    const __m128 safe = _mm_or_ps(_mm_and_ps(nonzero, value), _mm_andnot_ps(nonzero, _mm_set1_ps(1.0f)));
    return _mm_and_ps(nonzero, _mm_div_ps(_mm_set1_ps(1.0f), safe));
}

// ColorByte() of four lanes (max and min give their second operand for NaN and for equal zeros, as the
// comparisons of ColorByte do).
inline __m128i ColorBytesLanes(__m128 value)
{
    __m128 rounded = _mm_add_ps(value, _mm_set1_ps(0.5f));
    rounded = _mm_max_ps(rounded, _mm_setzero_ps());
    rounded = _mm_min_ps(rounded, _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(rounded);
}

// Eight floats: lanes 0..3 and 4..7.
struct Float8
{
    __m128 m_low, m_high;
};

// Plane() of eight lanes: (value + d/dx * fx) + d/dy * fy, the coefficients already in lanes.
inline Float8 PlaneLanes8(const __m128* plane, const Float8& fx, __m128 fy)
{
    const __m128 row = _mm_mul_ps(plane[2], fy);
    return {_mm_add_ps(_mm_add_ps(plane[0], _mm_mul_ps(plane[1], fx.m_low)), row),
            _mm_add_ps(_mm_add_ps(plane[0], _mm_mul_ps(plane[1], fx.m_high)), row)};
}

// The first `count` (1..8) of eight pixels in lanes, the rest zero, read without touching the pixels past
// them (another tile's, maybe drawn at the same time).
inline void LoadPixels8(const uint32_t* row, int count, __m128i pixels[2])
{
    auto part = [](const uint32_t* at, int n) {
        if (n >= 4)
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (n <= 0)
            return _mm_setzero_si128();
        const __m128i first = n >= 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))
                                     : _mm_cvtsi32_si128(static_cast<int>(at[0]));
        return n == 3 ? _mm_unpacklo_epi64(first, _mm_cvtsi32_si128(static_cast<int>(at[2]))) : first;
    };
    pixels[0] = part(row, count);
    pixels[1] = part(row + 4, count - 4);
}

// Writes the first `count` (1..8) lanes of eight pixels.
inline void StorePixels8(uint32_t* row, int count, const __m128i pixels[2])
{
    auto part = [](uint32_t* at, int n, __m128i value) {
        if (n >= 4)
            return _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
        if (n >= 2)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), value);
        if (n & 1)
            at[n - 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(n == 3 ? _mm_srli_si128(value, 8) : value));
    };
    part(row, count, pixels[0]);
    if (count > 4)
        part(row + 4, count - 4, pixels[1]);
}

// A group's depth test (GX_LEQUAL and the rest on 24-bit values, which compare alike signed) of the lanes
// in `alive`, a bit each, against the first `count` pixels of `depthRow`; the passing lanes are written
// when the state updates depth, and returned.
unsigned DepthTest8(const PixelState& pixel, const __m128i z[2], uint32_t* depthRow, int count, unsigned alive)
{
    __m128i depth[2];
    LoadPixels8(depthRow, count, depth);
    unsigned passing = 0;
    for (int half = 0; half < 2; ++half)
    {
        const __m128i a = z[half], b = depth[half], all = _mm_set1_epi32(-1);
        __m128i pass;
        switch (pixel.m_zFunction)
        {
        case GX_NEVER: pass = _mm_setzero_si128(); break;
        case GX_LESS: pass = _mm_cmpgt_epi32(b, a); break;
        case GX_EQUAL: pass = _mm_cmpeq_epi32(a, b); break;
        case GX_LEQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(a, b), all); break;
        case GX_GREATER: pass = _mm_cmpgt_epi32(a, b); break;
        case GX_NEQUAL: pass = _mm_xor_si128(_mm_cmpeq_epi32(a, b), all); break;
        case GX_GEQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(b, a), all); break;
        default: pass = all; break;
        }
        passing |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(pass))) << (4 * half);
    }
    passing &= alive;
    if (!pixel.m_zUpdate || passing == 0)
        return passing;
    const __m128i bits = _mm_setr_epi32(1, 2, 4, 8), lanes = _mm_set1_epi32(static_cast<int>(passing));
    __m128i written[2];
    for (int half = 0; half < 2; ++half)
    {
        const __m128i write = _mm_cmpeq_epi32(_mm_and_si128(_mm_srli_epi32(lanes, 4 * half), bits), bits);
        written[half] = _mm_or_si128(_mm_and_si128(write, z[half]), _mm_andnot_si128(write, depth[half]));
    }
    StorePixels8(depthRow, count, written);
    return passing;
}

// DepthAt() of two lanes. The plane and offsets are finite, so max and min clamp as its comparisons do.
inline __m128i DepthLanes(const double* z, __m128 fx, __m128d fy)
{
    const __m128d value = _mm_add_pd(_mm_add_pd(_mm_set1_pd(z[0]), _mm_mul_pd(_mm_set1_pd(z[1]), _mm_cvtps_pd(fx))),
                                     _mm_mul_pd(_mm_set1_pd(z[2]), fy));
    const __m128d clamped = _mm_min_pd(_mm_max_pd(value, _mm_setzero_pd()), _mm_set1_pd(1.0));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(clamped, _mm_set1_pd(GX_MAX_Z24)), _mm_set1_pd(0.5)));
}

// The texel lanes r, g, b, a of eight RGBA texels (r | g << 8 | b << 16 | a << 24).
inline void UnpackTexels(__m128i low, __m128i high, __m128i* out)
{
    for (int c = 0; c < 4; ++c)
        out[c] = Component8(low, high, 8 * c);
}

} // namespace

PackedShader::PackedShader(const DrawState& state, const float* planes, const double* z, float originX,
                           float originY)
    : m_state(state), m_z(z), m_originX(originX), m_originY(originY)
{
    const PackedStages& packed = state.m_packedStages;
    auto lanes = [&](int plane) {
        for (int i = 0; i < 3; ++i)
            m_planeLanes[plane][i] = _mm_set1_ps(planes[3 * plane + i]);
    };
    m_flatW = Flat(planes);
    m_w = Reciprocal(planes[0]);
    if (!m_flatW)
        lanes(0);
    for (int channel = 0; channel < 2; ++channel)
    {
        if (!packed.m_usesChannel[channel])
            continue;
        for (int c = 0; c < 4; ++c)
        {
            const float* varying = planes + 3 + 12 * channel + 3 * c;
            const int row = PACKED_CHANNELS + 4 * channel + c;
            if (channel >= state.m_numChans)
                m_table[row] = _mm_setzero_si128();
            else if (m_flatW && Flat(varying))
                m_table[row] = _mm_set1_epi16(static_cast<int16_t>(ColorByte(varying[0] * m_w)));
            else
            {
                m_varyingColors[m_varyingColorCount++] = static_cast<uint8_t>(4 * channel + c);
                lanes(1 + 4 * channel + c);
            }
        }
    }
    for (int coord = 0; coord < GX_MAX_TEXCOORD; ++coord)
        if (packed.m_coords & (1u << coord))
        {
            const float* planeQ = planes + 3 + 24 + 9 * coord + 6;
            m_flatQ[coord] = Flat(planeQ);
            m_invQ[coord] = Reciprocal(planeQ[0]);
            for (int plane = 0; plane < 3; ++plane)
                lanes(9 + 3 * coord + plane);
        }
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        const TextureView& view = state.m_textures[packed.m_sampleMaps[k]];
        if (packed.m_sampleCoords[k] < 0 || !(view.m_decoded || view.m_rgba8) || view.m_needsLod ||
            view.m_magFilter != GX_NEAR)
            continue;
        LaneSample& sample = m_laneSamples[k];
        sample.m_s = NearTexelLanes(view.m_widths[0], view.m_wrapS);
        sample.m_t = NearTexelLanes(view.m_heights[0], view.m_wrapT);
        if (!sample.m_s.Exact() || !sample.m_t.Exact())
            continue;
        sample.m_decoded = view.m_decoded ? view.m_decoded->Level() : nullptr;
        sample.m_rowPairs = _mm_set1_epi32(1 | view.m_widths[0] << 16);
        if (!view.m_decoded && (view.m_widths[0] + 3) / 4 * 64 < 32768) // the pairs' factor fits 16 bits
        {
            sample.m_rgba8 = view.m_levels[0];
            sample.m_tilePairs = _mm_set1_epi32(64 | ((view.m_widths[0] + 3) / 4 * 64) << 16);
        }
    }
    for (int r = 0; r < 16; ++r)
        m_table[PACKED_REGISTERS + r] = _mm_set1_epi16(packed.m_registers[r]);
    for (int i = 0; i < packed.m_constantCount; ++i)
        m_table[PACKED_CONSTANTS + i] = _mm_set1_epi16(packed.m_constants[i]);
}

void PackedShader::Shade(int x0, int x1, int py, uint32_t* colorRow, uint32_t* depthRow)
{
    const DrawState& state = m_state;
    const PixelState& pixel = state.m_pixel;
    const PackedStages& packed = state.m_packedStages;
    __m128i* table = m_table;
    const float fyValue = static_cast<float>(py) + 0.5f - m_originY;
    const __m128 fy = _mm_set1_ps(fyValue);
    const __m128d fyDouble = _mm_set1_pd(fyValue);
    const bool sourceAlpha = pixel.m_blendMode == GX_BM_BLEND && pixel.m_blendSource == GX_BL_SRCALPHA &&
                             pixel.m_blendDestination == GX_BL_INVSRCALPHA;
    const bool constantFactor = pixel.m_blendMode == GX_BM_BLEND && (ConstantBlendFactor(pixel.m_blendSource) ||
                                                                     ConstantBlendFactor(pixel.m_blendDestination));
    const bool earlyDepth = state.m_depthTest && pixel.m_zBeforeTexture;
    const bool lateDepth = state.m_depthTest && !pixel.m_zBeforeTexture;
    const __m128 half = _mm_set1_ps(0.5f), origin = _mm_set1_ps(m_originX);
    const __m128i laneBits = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);

    for (int x = x0; x < x1; x += GROUP)
    {
        const int count = x1 - x < GROUP ? x1 - x : GROUP;
        const __m128i column = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
        Float8 fx;
        fx.m_low = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(column), half), origin);
        fx.m_high = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(column, _mm_set1_epi32(4))), half), origin);

        unsigned alive = (1u << count) - 1;
        __m128i z24[2];
        if (state.m_depthTest)
        {
            const __m128 fxHigh = _mm_movehl_ps(fx.m_low, fx.m_low);
            const __m128 fxHigher = _mm_movehl_ps(fx.m_high, fx.m_high);
            z24[0] = _mm_unpacklo_epi64(DepthLanes(m_z, fx.m_low, fyDouble), DepthLanes(m_z, fxHigh, fyDouble));
            z24[1] = _mm_unpacklo_epi64(DepthLanes(m_z, fx.m_high, fyDouble), DepthLanes(m_z, fxHigher, fyDouble));
            if (earlyDepth)
            {
                alive = DepthTest8(pixel, z24, depthRow + x, count, alive);
                if (alive == 0)
                    continue;
            }
        }

        Float8 w;
        if (m_flatW)
            w.m_low = w.m_high = _mm_set1_ps(m_w);
        else
        {
            const Float8 value = PlaneLanes8(m_planeLanes[0], fx, fy);
            w = {ReciprocalLanes(value.m_low), ReciprocalLanes(value.m_high)};
        }
        for (int k = 0; k < m_varyingColorCount; ++k)
        {
            const Float8 value = PlaneLanes8(m_planeLanes[1 + m_varyingColors[k]], fx, fy);
            table[PACKED_CHANNELS + m_varyingColors[k]] = _mm_packs_epi32(
                ColorBytesLanes(_mm_mul_ps(value.m_low, w.m_low)), ColorBytesLanes(_mm_mul_ps(value.m_high, w.m_high)));
        }
        alignas(16) float s[GX_MAX_TEXCOORD][GROUP], t[GX_MAX_TEXCOORD][GROUP];
        Float8 sLanes[GX_MAX_TEXCOORD], tLanes[GX_MAX_TEXCOORD];
        for (unsigned coords = packed.m_coords; coords; coords &= coords - 1)
        {
            const int coord = __builtin_ctz(coords);
            const __m128(*planeS)[3] = m_planeLanes + 9 + 3 * coord;
            Float8 invQ;
            if (m_flatQ[coord])
                invQ.m_low = invQ.m_high = _mm_set1_ps(m_invQ[coord]);
            else
            {
                const Float8 q = PlaneLanes8(planeS[2], fx, fy);
                invQ = {ReciprocalLanes(q.m_low), ReciprocalLanes(q.m_high)};
            }
            const Float8 sValue = PlaneLanes8(planeS[0], fx, fy), tValue = PlaneLanes8(planeS[1], fx, fy);
            sLanes[coord] = {_mm_mul_ps(sValue.m_low, invQ.m_low), _mm_mul_ps(sValue.m_high, invQ.m_high)};
            tLanes[coord] = {_mm_mul_ps(tValue.m_low, invQ.m_low), _mm_mul_ps(tValue.m_high, invQ.m_high)};
            _mm_store_ps(s[coord], sLanes[coord].m_low);
            _mm_store_ps(s[coord] + 4, sLanes[coord].m_high);
            _mm_store_ps(t[coord], tLanes[coord].m_low);
            _mm_store_ps(t[coord] + 4, tLanes[coord].m_high);
        }
        for (int k = 0; k < packed.m_sampleCount; ++k)
        {
            const int coord = packed.m_sampleCoords[k];
            const TextureView& view = state.m_textures[packed.m_sampleMaps[k]];
            alignas(16) uint32_t texels[GROUP];
            auto unpackTexels = [&] {
                UnpackTexels(_mm_load_si128(reinterpret_cast<const __m128i*>(texels)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(texels + 4)), table + PACKED_SAMPLES + 4 * k);
            };
            if (coord < 0)
            {
                SampleTexels(view, nullptr, nullptr, GROUP, texels);
                unpackTexels();
                continue;
            }
            const LaneSample& lanes = m_laneSamples[k];
            const Float8 &sk = sLanes[coord], &tk = tLanes[coord];
            // The texels' (x, y) as pairs of 16-bit lanes.
            auto texelPairs = [&](__m128 sHalf, __m128 tHalf) {
                return _mm_or_si128(lanes.m_s(sHalf), _mm_slli_epi32(lanes.m_t(tHalf), 16));
            };
            if (const uint32_t* level = lanes.m_decoded)
            {
                alignas(16) int at[GROUP];
                _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_madd_epi16(texelPairs(sk.m_low, tk.m_low), lanes.m_rowPairs));
                _mm_store_si128(reinterpret_cast<__m128i*>(at + 4),
                                _mm_madd_epi16(texelPairs(sk.m_high, tk.m_high), lanes.m_rowPairs));
                auto texels = [&](const int* four) {
                    return _mm_setr_epi32(static_cast<int>(level[four[0]]), static_cast<int>(level[four[1]]),
                                          static_cast<int>(level[four[2]]), static_cast<int>(level[four[3]]));
                };
                UnpackTexels(texels(at), texels(at + 4), table + PACKED_SAMPLES + 4 * k);
                continue;
            }
            if (lanes.m_rgba8)
            {
                // A texel's A, R bytes at its offset in the 64-byte tile, its G, B bytes 32 further on.
                const __m128i withinTile = _mm_setr_epi16(2, 8, 2, 8, 2, 8, 2, 8), three = _mm_set1_epi32(0x30003);
                alignas(16) int at[GROUP];
                for (int half = 0; half < 2; ++half)
                {
                    const __m128i pairs = half ? texelPairs(sk.m_high, tk.m_high) : texelPairs(sk.m_low, tk.m_low);
                    const __m128i offset = _mm_add_epi32(_mm_madd_epi16(_mm_srli_epi16(pairs, 2), lanes.m_tilePairs),
                                                         _mm_madd_epi16(_mm_and_si128(pairs, three), withinTile));
                    _mm_store_si128(reinterpret_cast<__m128i*>(at + 4 * half), offset);
                }
                __m128i ar = _mm_setzero_si128(), gb = _mm_setzero_si128();
                auto pair = [&](int offset) {
                    uint16_t value;
                    std::memcpy(&value, lanes.m_rgba8 + offset, 2);
                    return value;
                };
                ar = _mm_insert_epi16(ar, pair(at[0]), 0), gb = _mm_insert_epi16(gb, pair(at[0] + 32), 0);
                ar = _mm_insert_epi16(ar, pair(at[1]), 1), gb = _mm_insert_epi16(gb, pair(at[1] + 32), 1);
                ar = _mm_insert_epi16(ar, pair(at[2]), 2), gb = _mm_insert_epi16(gb, pair(at[2] + 32), 2);
                ar = _mm_insert_epi16(ar, pair(at[3]), 3), gb = _mm_insert_epi16(gb, pair(at[3] + 32), 3);
                ar = _mm_insert_epi16(ar, pair(at[4]), 4), gb = _mm_insert_epi16(gb, pair(at[4] + 32), 4);
                ar = _mm_insert_epi16(ar, pair(at[5]), 5), gb = _mm_insert_epi16(gb, pair(at[5] + 32), 5);
                ar = _mm_insert_epi16(ar, pair(at[6]), 6), gb = _mm_insert_epi16(gb, pair(at[6] + 32), 6);
                ar = _mm_insert_epi16(ar, pair(at[7]), 7), gb = _mm_insert_epi16(gb, pair(at[7] + 32), 7);
                __m128i* rows = table + PACKED_SAMPLES + 4 * k;
                rows[0] = _mm_srli_epi16(ar, 8);
                rows[1] = _mm_and_si128(gb, _mm_set1_epi16(255));
                rows[2] = _mm_srli_epi16(gb, 8);
                rows[3] = _mm_and_si128(ar, _mm_set1_epi16(255));
                continue;
            }
            SampleTexels8(view, s[coord], t[coord], texels);
            unpackTexels();
        }
        for (unsigned reset = packed.m_resetRegisters; reset; reset &= reset - 1)
        {
            const int r = __builtin_ctz(reset);
            table[PACKED_REGISTERS + r] = _mm_set1_epi16(packed.m_registers[r]);
        }
        for (int stage = 0; stage < pixel.m_numStages; ++stage)
        {
            const uint8_t(*in)[4] = packed.m_inputs[stage];
            __m128i out[4];
            for (int c = 0; c < 3; ++c)
                out[c] = TevArithmetic8(table[in[c][0]], table[in[c][1]], table[in[c][2]], table[in[c][3]],
                                        packed.m_colorOps[stage]);
            out[3] = TevArithmetic8(table[in[3][0]], table[in[3][1]], table[in[3][2]], table[in[3][3]],
                                    packed.m_alphaOps[stage]);
            for (int c = 0; c < 4; ++c)
                table[packed.m_outputs[stage][c]] = out[c];
        }
        const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi16(255);
        __m128i out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = _mm_min_epi16(_mm_max_epi16(table[PACKED_REGISTERS + c], zero), byte);

        if (!state.m_alphaAlways)
        {
            alignas(16) int16_t alpha[GROUP];
            _mm_store_si128(reinterpret_cast<__m128i*>(alpha), out[3]);
            for (int i = 0; i < count; ++i)
                if (!state.m_alphaPasses[alpha[i]])
                    alive &= ~(1u << i);
        }
        if (lateDepth && alive)
            alive = DepthTest8(pixel, z24, depthRow + x, count, alive);
        if (!pixel.m_colorUpdate || alive == 0)
            continue;

        uint32_t* row = colorRow + x;
        if (pixel.m_blendMode != GX_BM_NONE && !sourceAlpha && !constantFactor)
        {
            Span span;
            span.m_count = count;
            span.m_lanes = GROUP;
            bool aliveFlags[GROUP];
            for (int i = 0; i < GROUP; ++i)
                aliveFlags[i] = (alive >> i) & 1;
            for (int c = 0; c < 4; ++c)
                Store8(span.m_out[c], out[c]);
            BlendSpan(pixel, span, aliveFlags, row);
            continue;
        }
        __m128i pixels[2];
        LoadPixels8(row, count, pixels);
        __m128i low = pixels[0], high = pixels[1];
        const __m128i oldLow = low, oldHigh = high;
        if (sourceAlpha)
            BlendSourceAlpha8(out[0], out[1], out[2], out[3], &low, &high);
        else if (constantFactor)
            BlendConstantFactor8(pixel.m_blendSource, pixel.m_blendDestination, out[0], out[1], out[2], out[3], &low,
                                 &high);
        else
            PackRgb8(out[0], out[1], out[2], &low, &high);
        if (alive != 0xFF)
        {
            const __m128i keep = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(static_cast<int16_t>(alive)), laneBits), zero);
            const __m128i keepLow = _mm_unpacklo_epi16(keep, keep), keepHigh = _mm_unpackhi_epi16(keep, keep);
            low = _mm_or_si128(_mm_and_si128(keepLow, oldLow), _mm_andnot_si128(keepLow, low));
            high = _mm_or_si128(_mm_and_si128(keepHigh, oldHigh), _mm_andnot_si128(keepHigh, high));
        }
        pixels[0] = low, pixels[1] = high;
        StorePixels8(row, count, pixels);
    }
}

#else

bool PreparePackedPipeline(DrawState&)
{
    return false;
}

#endif

} // namespace gx
