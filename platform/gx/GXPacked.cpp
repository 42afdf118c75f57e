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
    for (int s = 0; s < pixel.m_numStages; ++s)
    {
        const CompiledStage& stage = state.m_stages[s];
        packed.m_colorOps[s] = TevLaneOp(stage.m_colorOp == GX_TEV_SUB, stage.m_colorBias, stage.m_colorScale,
                                         LaneClampLow(stage.m_colorClamp), LaneClampHigh(stage.m_colorClamp));
        packed.m_alphaOps[s] = TevLaneOp(stage.m_alphaOp == GX_TEV_SUB, stage.m_alphaBias, stage.m_alphaScale,
                                         LaneClampLow(stage.m_alphaClamp), LaneClampHigh(stage.m_alphaClamp));
        for (int i = 0; i < 4; ++i)
        {
            for (int c = 0; c < 3; ++c)
                packed.m_inputs[s][c][i] = static_cast<uint8_t>(stage.m_color[i].m_offset + stage.m_color[i].m_stride * c);
            packed.m_inputs[s][3][i] = static_cast<uint8_t>(stage.m_alpha[i].m_offset + stage.m_alpha[i].m_stride * 3);
        }
        for (int c = 0; c < 4; ++c)
            packed.m_konst[s][c] = _mm_set1_epi16(static_cast<int16_t>(stage.m_konst[c] & 255));
        if (stage.m_channel >= 0)
            packed.m_usesChannel[stage.m_channel] = true;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            packed.m_registers[r * 4 + c] = _mm_set1_epi16(pixel.m_registers[r][c]);
    return true;
}

namespace
{
constexpr int GROUP = 8;

inline __m128 PlaneLanes(const float* plane, __m128 fx, __m128 fy)
{
    return _mm_add_ps(_mm_add_ps(_mm_set1_ps(plane[0]), _mm_mul_ps(_mm_set1_ps(plane[1]), fx)),
                      _mm_mul_ps(_mm_set1_ps(plane[2]), fy));
}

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

inline Float8 PlaneLanes8(const float* plane, const Float8& fx, __m128 fy)
{
    return {PlaneLanes(plane, fx.m_low, fy), PlaneLanes(plane, fx.m_high, fy)};
}

// What a span's pixels share: the flat planes' values.
struct SpanConstants
{
    bool m_flatW;
    __m128 m_w;                 // 1/w when flat
    bool m_flatColor[2][4] = {};
    __m128i m_colorValue[2][4]; // the flat colours, or zero for a channel past the count
};

// The texel lanes r, g, b, a of eight RGBA texels (r | g << 8 | b << 16 | a << 24).
inline void UnpackTexels(const uint32_t* texels, __m128i out[4])
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 4));
    for (int c = 0; c < 4; ++c)
        out[c] = Component8(low, high, 8 * c);
}

// The colours of one channel for a group whose offsets from the origin are fx, fy.
void ChannelLanes(const SpanConstants& constants, const float* planes, int channel, const Float8& fx, __m128 fy,
                  const Float8& w, __m128i out[4])
{
    const float* varying = planes + 3 + 12 * channel;
    for (int c = 0; c < 4; ++c, varying += 3)
    {
        if (constants.m_flatColor[channel][c])
        {
            out[c] = constants.m_colorValue[channel][c];
            continue;
        }
        const Float8 value = PlaneLanes8(varying, fx, fy);
        out[c] = _mm_packs_epi32(ColorBytesLanes(_mm_mul_ps(value.m_low, w.m_low)),
                                 ColorBytesLanes(_mm_mul_ps(value.m_high, w.m_high)));
    }
}

// s and t of one coordinate for a group.
void CoordinateLanes(const float* planes, int coord, const Float8& fx, __m128 fy, float* s, float* t)
{
    const float* planeS = planes + 3 + 24 + 9 * coord;
    const float* planeT = planeS + 3;
    const float* planeQ = planeS + 6;
    Float8 invQ;
    if (Flat(planeQ))
        invQ.m_low = invQ.m_high = _mm_set1_ps(Reciprocal(planeQ[0]));
    else
    {
        const Float8 q = PlaneLanes8(planeQ, fx, fy);
        invQ = {ReciprocalLanes(q.m_low), ReciprocalLanes(q.m_high)};
    }
    const Float8 sValue = PlaneLanes8(planeS, fx, fy), tValue = PlaneLanes8(planeT, fx, fy);
    _mm_storeu_ps(s, _mm_mul_ps(sValue.m_low, invQ.m_low));
    _mm_storeu_ps(s + 4, _mm_mul_ps(sValue.m_high, invQ.m_high));
    _mm_storeu_ps(t, _mm_mul_ps(tValue.m_low, invQ.m_low));
    _mm_storeu_ps(t + 4, _mm_mul_ps(tValue.m_high, invQ.m_high));
}

// The TEV stages of one group into its clamped output r, g, b, a. `rows` holds the constant rows.
inline void TevLanes(const DrawState& state, const SpanConstants& constants, __m128i* rows, const float* planes,
                     const Float8& fx, __m128 fy, const Float8& w, __m128i output[4])
{
    const PixelState& pixel = state.m_pixel;
    const PackedStages& packed = state.m_packedStages;
    for (int r = 0; r < 16; ++r)
        rows[r] = packed.m_registers[r];
    __m128i colors[2][4];
    for (int channel = 0; channel < 2; ++channel)
        if (packed.m_usesChannel[channel])
            ChannelLanes(constants, planes, channel, fx, fy, w, colors[channel]);
    alignas(16) float s[GX_MAX_TEXCOORD][GROUP], t[GX_MAX_TEXCOORD][GROUP];
    unsigned coordsDone = 0;
    __m128i sampled[4];
    int lastKey = -1;
    for (int stageIndex = 0; stageIndex < pixel.m_numStages; ++stageIndex)
    {
        const CompiledStage& stage = state.m_stages[stageIndex];
        if (stage.m_map >= 0)
        {
            const int key = stage.m_map << 8 | (stage.m_coord & 0xFF);
            if (key != lastKey)
            {
                const int coord = stage.m_coord;
                if (coord >= 0 && !(coordsDone & (1u << coord)))
                {
                    CoordinateLanes(planes, coord, fx, fy, s[coord], t[coord]);
                    coordsDone |= 1u << coord;
                }
                alignas(16) uint32_t texels[GROUP];
                SampleTexels(state.m_textures[stage.m_map], coord >= 0 ? s[coord] : nullptr,
                             coord >= 0 ? t[coord] : nullptr, GROUP, texels);
                UnpackTexels(texels, sampled);
                lastKey = key;
            }
            for (int c = 0; c < 4; ++c)
                rows[ROW_TEXTURE * 4 + c] = sampled[stage.m_texSwap[c]];
        }
        else
            for (int c = 0; c < 4; ++c)
                rows[ROW_TEXTURE * 4 + c] = _mm_setzero_si128();
        for (int c = 0; c < 4; ++c)
        {
            rows[ROW_RASTER * 4 + c] = stage.m_channel >= 0 ? colors[stage.m_channel][stage.m_rasSwap[c]] : _mm_setzero_si128();
            rows[ROW_KONST * 4 + c] = packed.m_konst[stageIndex][c];
        }
        const uint8_t(*in)[4] = packed.m_inputs[stageIndex];
        __m128i out[4];
        for (int c = 0; c < 3; ++c)
            out[c] = TevArithmetic8(rows[in[c][0]], rows[in[c][1]], rows[in[c][2]], rows[in[c][3]],
                                    packed.m_colorOps[stageIndex]);
        out[3] = TevArithmetic8(rows[in[3][0]], rows[in[3][1]], rows[in[3][2]], rows[in[3][3]],
                                packed.m_alphaOps[stageIndex]);
        for (int c = 0; c < 3; ++c)
            rows[(stage.m_colorOut & 3) * 4 + c] = out[c];
        rows[(stage.m_alphaOut & 3) * 4 + 3] = out[3];
    }
    const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi16(255);
    for (int c = 0; c < 4; ++c)
        output[c] = _mm_min_epi16(_mm_max_epi16(rows[ROW_PREV * 4 + c], zero), byte);
}

} // namespace

void ShadePackedSpan(const DrawState& state, const float* planes, const double* z, float originX, float originY,
                     int x0, int x1, int py, uint32_t* colorRow, uint32_t* depthRow)
{
    const PixelState& pixel = state.m_pixel;
    const float fyValue = static_cast<float>(py) + 0.5f - originY;
    const __m128 fy = _mm_set1_ps(fyValue);

    SpanConstants constants;
    constants.m_flatW = Flat(planes);
    const float flatW = Reciprocal(planes[0]);
    constants.m_w = _mm_set1_ps(flatW);
    for (int channel = 0; channel < 2; ++channel)
        for (int c = 0; c < 4; ++c)
        {
            const float* varying = planes + 3 + 12 * channel + 3 * c;
            const bool absent = channel >= state.m_numChans;
            constants.m_flatColor[channel][c] = absent || (constants.m_flatW && Flat(varying));
            constants.m_colorValue[channel][c] =
                _mm_set1_epi16(static_cast<int16_t>(absent ? 0 : ColorByte(varying[0] * flatW)));
        }
    __m128i rows[TEV_ROWS * 4];
    for (int c = 0; c < 4; ++c)
    {
        rows[ROW_ONE * 4 + c] = _mm_set1_epi16(255);
        rows[ROW_HALF * 4 + c] = _mm_set1_epi16(128);
        rows[ROW_ZERO * 4 + c] = _mm_setzero_si128();
    }
    const bool sourceAlpha = pixel.m_blendMode == GX_BM_BLEND && pixel.m_blendSource == GX_BL_SRCALPHA &&
                             pixel.m_blendDestination == GX_BL_INVSRCALPHA;
    const bool earlyDepth = state.m_depthTest && pixel.m_zBeforeTexture;
    const bool lateDepth = state.m_depthTest && !pixel.m_zBeforeTexture;

    for (int x = x0; x < x1; x += GROUP)
    {
        const int count = x1 - x < GROUP ? x1 - x : GROUP;
        const __m128i column = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
        const __m128 half = _mm_set1_ps(0.5f), origin = _mm_set1_ps(originX);
        Float8 fx;
        fx.m_low = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(column), half), origin);
        fx.m_high = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(column, _mm_set1_epi32(4))), half), origin);

        bool alive[GROUP];
        uint32_t z24[GROUP];
        int live = count;
        for (int i = 0; i < GROUP; ++i)
            alive[i] = i < count;
        if (state.m_depthTest)
        {
            alignas(16) float offsets[GROUP];
            _mm_store_ps(offsets, fx.m_low);
            _mm_store_ps(offsets + 4, fx.m_high);
            for (int i = 0; i < count; ++i)
                z24[i] = DepthAt(z, offsets[i], fyValue);
            if (earlyDepth)
            {
                live = 0;
                for (int i = 0; i < count; ++i)
                    live += alive[i] = DepthPasses(pixel, z24[i], depthRow[x + i]);
            }
        }
        if (live == 0)
            continue;

        Float8 w;
        if (constants.m_flatW)
            w.m_low = w.m_high = constants.m_w;
        else
        {
            const Float8 value = PlaneLanes8(planes, fx, fy);
            w = {ReciprocalLanes(value.m_low), ReciprocalLanes(value.m_high)};
        }
        __m128i out[4];
        TevLanes(state, constants, rows, planes, fx, fy, w, out);

        if (!state.m_alphaAlways)
        {
            alignas(16) int16_t alpha[GROUP];
            _mm_store_si128(reinterpret_cast<__m128i*>(alpha), out[3]);
            for (int i = 0; i < count; ++i)
                alive[i] = alive[i] && state.m_alphaPasses[alpha[i]];
        }
        if (lateDepth)
            for (int i = 0; i < count; ++i)
                alive[i] = alive[i] && DepthPasses(pixel, z24[i], depthRow[x + i]);
        if (!pixel.m_colorUpdate)
            continue;

        uint32_t* row = colorRow + x;
        if (pixel.m_blendMode != GX_BM_NONE && !sourceAlpha)
        {
            Span span;
            span.m_count = count;
            span.m_lanes = GROUP;
            for (int c = 0; c < 4; ++c)
                Store8(span.m_out[c], out[c]);
            BlendSpan(pixel, span, alive, row);
            continue;
        }
        // A whole group reads and writes the row in place; the last one of a row goes through a copy.
        alignas(16) uint32_t part[GROUP] = {};
        uint32_t* target = row;
        if (count < GROUP)
        {
            std::memcpy(part, row, sizeof(uint32_t) * count);
            target = part;
        }
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + 4));
        const __m128i oldLow = low, oldHigh = high;
        if (sourceAlpha)
            BlendSourceAlpha8(out[0], out[1], out[2], out[3], &low, &high);
        else
            PackRgb8(out[0], out[1], out[2], &low, &high);
        uint64_t aliveBytes;
        std::memcpy(&aliveBytes, alive, sizeof(aliveBytes));
        const __m128i zero = _mm_setzero_si128();
        const __m128i keep = _mm_cmpeq_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(aliveBytes)), zero), zero);
        const __m128i keepLow = _mm_unpacklo_epi16(keep, keep), keepHigh = _mm_unpackhi_epi16(keep, keep);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                         _mm_or_si128(_mm_and_si128(keepLow, oldLow), _mm_andnot_si128(keepLow, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4),
                         _mm_or_si128(_mm_and_si128(keepHigh, oldHigh), _mm_andnot_si128(keepHigh, high)));
        if (count < GROUP)
            std::memcpy(row, part, sizeof(uint32_t) * count);
    }
}

#else

bool PreparePackedPipeline(DrawState&)
{
    return false;
}

#endif

} // namespace gx
