// The packed pipeline: a triangle's row shaded in one pass over groups of eight or sixteen pixels, the TEV
// values in 16-bit lanes, with the pixels of the span stages (ShadeSpan in GXRaster.cpp, RunTev and
// BlendSpan). Interpolation, texel fetch, TEV arithmetic and the blends are the same functions; what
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
#if defined(__AVX2__)
std::atomic<int> s_packedLanes{16};
#else
std::atomic<int> s_packedLanes{8};
#endif
} // namespace

void SetPackedPipeline(bool enabled)
{
    s_packedEnabled = enabled;
}

int PackedLanes()
{
    return s_packedLanes;
}

void SetPackedLanes(int lanes)
{
#if defined(__AVX2__)
    s_packedLanes = lanes == 8 ? 8 : 16;
#else
    (void)lanes;
#endif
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
    case ROW_REG2:
        return static_cast<uint8_t>(PACKED_REGISTERS + place);
    case ROW_TEXTURE:
        return sample < 0 ? ConstantRow(packed, 0)
                          : static_cast<uint8_t>(PACKED_SAMPLES + 4 * sample + stage.m_texSwap[c]);
    case ROW_RASTER:
        return stage.m_channel < 0
                   ? ConstantRow(packed, 0)
                   : static_cast<uint8_t>(PACKED_CHANNELS + 4 * stage.m_channel + stage.m_rasSwap[c]);
    case ROW_KONST:
        return ConstantRow(packed, stage.m_konst[c] & 255);
    case ROW_ONE:
        return ConstantRow(packed, 255);
    case ROW_HALF:
        return ConstantRow(packed, 128);
    default:
        return ConstantRow(packed, 0);
    }
}
} // namespace

bool PreparePackedPipeline(DrawState& state)
{
    if (!s_packedEnabled || state.m_indirect)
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
// Reciprocal() of a half group's lanes: 1 / v, 0 where v is 0.
template <class L> inline typename L::Float ReciprocalLanes(typename L::Float value)
{
    const typename L::Float nonzero = L::NotEqualF(value, L::ZeroF());
    const typename L::Float safe = L::OrF(L::AndF(nonzero, value), L::AndNotF(nonzero, L::SetF(1.0f)));
    return L::AndF(nonzero, L::DivF(L::SetF(1.0f), safe));
}

// ColorByte() of a half group's lanes (max and min give their second operand for NaN and for equal zeros,
// as the comparisons of ColorByte do).
template <class L> inline typename L::Int ColorBytesLanes(typename L::Float value)
{
    typename L::Float rounded = L::AddF(value, L::SetF(0.5f));
    rounded = L::MaxF(rounded, L::ZeroF());
    rounded = L::MinF(rounded, L::SetF(255.0f));
    return L::Truncate(rounded);
}

// The bit (1 << pixel) of each 32-bit lane of a group's half.
template <class L> inline typename L::Int PixelBits(int half)
{
    alignas(32) static const int bits[16] = {1,   2,   4,    8,    16,   32,   64,    128,
                                             256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
    return L::Load(bits + half * (L::COUNT / 2));
}

// The 32-bit lanes of a group's half whose pixel is not in `pixels`.
template <class L> inline typename L::Int PixelsOutside(unsigned pixels, int half)
{
    const typename L::Int bits = PixelBits<L>(half);
    return L::Equal32(L::And(L::Set32(static_cast<int>(pixels)), bits), L::Zero());
}

// level[index] of each 32-bit lane of a group's half: one load where the lanes read consecutive texels (a
// texture drawn at its own size).
template <class L> inline typename L::Int TexelsAt(const uint32_t* level, typename L::Int index)
{
    const int first = L::First32(index);
    const typename L::Int consecutive = L::Equal32(index, L::Add32(L::Set32(first), L::Iota32()));
    if (L::SignBits32(consecutive) == (1u << L::COUNT / 2) - 1)
        return L::Load(level + first);
    return L::GatherTexels(level, index);
}

template <class L>
inline typename L::Int Select(typename L::Int mask, typename L::Int whereSet, typename L::Int elsewhere)
{
    return L::Or(L::And(mask, whereSet), L::AndNot(mask, elsewhere));
}

// The texel lanes r, g, b, a of a group's RGBA texels (r | g << 8 | b << 16 | a << 24).
template <class L> inline void UnpackTexels(typename L::Int low, typename L::Int high, typename L::Int* out)
{
    for (int c = 0; c < 4; ++c)
        out[c] = Component<L>(low, high, 8 * c);
}
} // namespace

template <class L>
PackedShader<L>::PackedShader(const DrawState& state, const float* planes, const double* z, float originX,
                              float originY, int boxPixels)
    : m_state(state), m_z(z), m_originX(originX), m_originY(originY)
{
    const PixelState& pixel = state.m_pixel;
    m_sourceAlpha = pixel.m_blendMode == GX_BM_BLEND && pixel.m_blendSource == GX_BL_SRCALPHA &&
                    pixel.m_blendDestination == GX_BL_INVSRCALPHA;
    m_constantFactor = pixel.m_blendMode == GX_BM_BLEND && (ConstantBlendFactor(pixel.m_blendSource) ||
                                                            ConstantBlendFactor(pixel.m_blendDestination));
    const PackedStages& packed = state.m_packedStages;
    auto lanes = [&](int plane)
    {
        for (int i = 0; i < 3; ++i)
            m_planeLanes[plane][i] = L::SetF(planes[3 * plane + i]);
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
                m_table[row] = L::Zero();
            else if (m_flatW && Flat(varying))
                m_table[row] = L::Set16(ColorByte(varying[0] * m_w));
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
        sample.m_s = NearTexelLanes<L>(view.m_widths[0], view.m_wrapS);
        sample.m_t = NearTexelLanes<L>(view.m_heights[0], view.m_wrapT);
        if (!sample.m_s.Exact() || !sample.m_t.Exact())
            continue;
        // A triangle that covers at least a quarter as many pixels as the level has texels has it decoded
        // whole; a smaller one reads it in lanes once other draws have.
        const bool large = 4 * static_cast<int64_t>(boxPixels) >= view.m_widths[0] * view.m_heights[0];
        if (view.m_decoded)
            sample.m_decoded = large ? view.m_decoded->Level() : view.m_decoded->Complete();
        sample.m_rowPairs = L::Set32(1 | view.m_widths[0] << 16);
        if (!view.m_decoded && (view.m_widths[0] + 3) / 4 * 64 < 32768) // the pairs' factor fits 16 bits
        {
            sample.m_rgba8 = view.m_levels[0];
            sample.m_tilePairs = L::Set32(64 | ((view.m_widths[0] + 3) / 4 * 64) << 16);
        }
    }
    for (int r = 0; r < 16; ++r)
        m_table[PACKED_REGISTERS + r] = L::Set16(packed.m_registers[r]);
    for (int i = 0; i < packed.m_constantCount; ++i)
        m_table[PACKED_CONSTANTS + i] = L::Set16(packed.m_constants[i]);
}

// Plane() of a group's lanes: (value + d/dx * fx) + d/dy * fy, the coefficients already in lanes.
template <class L>
inline typename PackedShader<L>::Floats PackedShader<L>::PlaneAt(const Float* plane, const Floats& fx,
                                                                 Float fy) const
{
    const Float row = L::MulF(plane[2], fy);
    return {L::AddF(L::AddF(plane[0], L::MulF(plane[1], fx.m_low)), row),
            L::AddF(L::AddF(plane[0], L::MulF(plane[1], fx.m_high)), row)};
}

// A group's depth test (GX_LEQUAL and the rest on 24-bit values, which compare alike signed) of the pixels
// in `alive`, a bit each, against the first `count` pixels of `depthRow`; the passing pixels are written
// when the state updates depth, and returned.
template <class L>
unsigned PackedShader<L>::DepthTest(const Int z[2], uint32_t* depthRow, int count, unsigned alive) const
{
    const PixelState& pixel = m_state.m_pixel;
    constexpr int HALF = L::COUNT / 2;
    const Int depth[2] = {L::LoadFirst(depthRow, count), L::LoadFirst(depthRow + HALF, count - HALF)};
    unsigned passing = 0;
    for (int half = 0; half < 2; ++half)
    {
        const Int a = z[half], b = depth[half], all = L::Set32(-1);
        Int pass;
        switch (pixel.m_zFunction)
        {
        case GX_NEVER:
            pass = L::Zero();
            break;
        case GX_LESS:
            pass = L::Greater32(b, a);
            break;
        case GX_EQUAL:
            pass = L::Equal32(a, b);
            break;
        case GX_LEQUAL:
            pass = L::Xor(L::Greater32(a, b), all);
            break;
        case GX_GREATER:
            pass = L::Greater32(a, b);
            break;
        case GX_NEQUAL:
            pass = L::Xor(L::Equal32(a, b), all);
            break;
        case GX_GEQUAL:
            pass = L::Xor(L::Greater32(b, a), all);
            break;
        default:
            pass = all;
            break;
        }
        passing |= L::SignBits32(pass) << (HALF * half);
    }
    passing &= alive;
    if (!pixel.m_zUpdate || passing == 0)
        return passing;
    for (int half = 0; half < 2; ++half)
        L::StoreFirst(depthRow + HALF * half, count - HALF * half,
                      Select<L>(PixelsOutside<L>(passing, half), depth[half], z[half]));
    return passing;
}

// The texels of sample k of a group into its four table rows.
template <class L> inline void PackedShader<L>::Sample(int k, const Floats* sLanes, const Floats* tLanes)
{
    const DrawState& state = m_state;
    const PackedStages& packed = state.m_packedStages;
    const int coord = packed.m_sampleCoords[k];
    const TextureView& view = state.m_textures[packed.m_sampleMaps[k]];
    Int* rows = m_table + PACKED_SAMPLES + 4 * k;
    constexpr int HALF = L::COUNT / 2;
    alignas(32) uint32_t texels[L::COUNT];
    if (coord < 0)
    {
        SampleTexels(view, nullptr, nullptr, L::COUNT, texels);
        UnpackTexels<L>(L::Load(texels), L::Load(texels + HALF), rows);
        return;
    }
    const LaneSample& lanes = m_laneSamples[k];
    const Floats &sk = sLanes[coord], &tk = tLanes[coord];
    // The texels' (x, y) as pairs of 16-bit lanes.
    auto texelPairs = [&](Float sHalf, Float tHalf)
    { return L::Or(lanes.m_s(sHalf), L::ShiftLeft32(lanes.m_t(tHalf), 16)); };
    if (const uint32_t* level = lanes.m_decoded)
    {
        const Int low = TexelsAt<L>(level, L::Madd16(texelPairs(sk.m_low, tk.m_low), lanes.m_rowPairs));
        const Int high = TexelsAt<L>(level, L::Madd16(texelPairs(sk.m_high, tk.m_high), lanes.m_rowPairs));
        UnpackTexels<L>(low, high, rows);
        return;
    }
    if (lanes.m_rgba8)
    {
        // A texel's A, R bytes at its offset in the 64-byte tile, its G, B bytes 32 further on: read as the
        // low half of the word at the offset and the high half of the word 30 further on, both inside the
        // tile.
        const Int withinTile = L::Set32(2 | 8 << 16), three = L::Set32(0x30003), byte = L::Set32(255);
        Int ar[2], gb[2];
        for (int half = 0; half < 2; ++half)
        {
            const Int pairs = half ? texelPairs(sk.m_high, tk.m_high) : texelPairs(sk.m_low, tk.m_low);
            const Int offset = L::Add32(L::Madd16(L::ShiftRight16(pairs, 2), lanes.m_tilePairs),
                                        L::Madd16(L::And(pairs, three), withinTile));
            ar[half] = L::Gather(lanes.m_rgba8, offset);
            gb[half] = L::Gather(lanes.m_rgba8, L::Add32(offset, L::Set32(30)));
        }
        rows[0] =
            L::Packs32(L::And(L::ShiftRight32(ar[0], 8), byte), L::And(L::ShiftRight32(ar[1], 8), byte));
        rows[1] =
            L::Packs32(L::And(L::ShiftRight32(gb[0], 16), byte), L::And(L::ShiftRight32(gb[1], 16), byte));
        rows[2] = L::Packs32(L::ShiftRight32(gb[0], 24), L::ShiftRight32(gb[1], 24));
        rows[3] = L::Packs32(L::And(ar[0], byte), L::And(ar[1], byte));
        return;
    }
    alignas(32) float s[L::COUNT], t[L::COUNT];
    std::memcpy(s, &sk.m_low, sizeof(Float));
    std::memcpy(s + HALF, &sk.m_high, sizeof(Float));
    std::memcpy(t, &tk.m_low, sizeof(Float));
    std::memcpy(t + HALF, &tk.m_high, sizeof(Float));
    for (int part = 0; part < L::COUNT; part += 8)
        SampleTexels8(view, s + part, t + part, texels + part);
    UnpackTexels<L>(L::Load(texels), L::Load(texels + HALF), rows);
}

template <class L> void PackedShader<L>::Shade(int x0, int x1, int py, uint32_t* colorRow, uint32_t* depthRow)
{
    constexpr int GROUP = L::COUNT, HALF = L::COUNT / 2;
    const DrawState& state = m_state;
    const PixelState& pixel = state.m_pixel;
    const PackedStages& packed = state.m_packedStages;
    Int* table = m_table;
    const float fyValue = static_cast<float>(py) + 0.5f - m_originY;
    const Float fy = L::SetF(fyValue);
    const bool sourceAlpha = m_sourceAlpha, constantFactor = m_constantFactor;
    const bool earlyDepth = state.m_depthTest && pixel.m_zBeforeTexture;
    const bool lateDepth = state.m_depthTest && !pixel.m_zBeforeTexture;
    const Float half = L::SetF(0.5f), origin = L::SetF(m_originX);

    for (int x = x0; x < x1; x += GROUP)
    {
        const int count = x1 - x < GROUP ? x1 - x : GROUP;
        const Int column = L::Add32(L::Set32(x), L::Iota32());
        Floats fx;
        fx.m_low = L::SubF(L::AddF(L::ToFloat(column), half), origin);
        fx.m_high = L::SubF(L::AddF(L::ToFloat(L::Add32(column, L::Set32(HALF))), half), origin);

        unsigned alive = (1u << count) - 1;
        Int z24[2];
        if (state.m_depthTest)
        {
            z24[0] = L::Depth(m_z, fx.m_low, fyValue);
            z24[1] = L::Depth(m_z, fx.m_high, fyValue);
            if (earlyDepth)
            {
                alive = DepthTest(z24, depthRow + x, count, alive);
                if (alive == 0)
                    continue;
            }
        }

        Floats w;
        if (m_flatW)
            w.m_low = w.m_high = L::SetF(m_w);
        else
        {
            const Floats value = PlaneAt(m_planeLanes[0], fx, fy);
            w = {ReciprocalLanes<L>(value.m_low), ReciprocalLanes<L>(value.m_high)};
        }
        for (int k = 0; k < m_varyingColorCount; ++k)
        {
            const Floats value = PlaneAt(m_planeLanes[1 + m_varyingColors[k]], fx, fy);
            table[PACKED_CHANNELS + m_varyingColors[k]] =
                L::Packs32(ColorBytesLanes<L>(L::MulF(value.m_low, w.m_low)),
                           ColorBytesLanes<L>(L::MulF(value.m_high, w.m_high)));
        }
        Floats sLanes[GX_MAX_TEXCOORD], tLanes[GX_MAX_TEXCOORD];
        for (unsigned coords = packed.m_coords; coords; coords &= coords - 1)
        {
            const int coord = __builtin_ctz(coords);
            const Float(*planeS)[3] = m_planeLanes + 9 + 3 * coord;
            Floats invQ;
            if (m_flatQ[coord])
                invQ.m_low = invQ.m_high = L::SetF(m_invQ[coord]);
            else
            {
                const Floats q = PlaneAt(planeS[2], fx, fy);
                invQ = {ReciprocalLanes<L>(q.m_low), ReciprocalLanes<L>(q.m_high)};
            }
            const Floats sValue = PlaneAt(planeS[0], fx, fy), tValue = PlaneAt(planeS[1], fx, fy);
            sLanes[coord] = {L::MulF(sValue.m_low, invQ.m_low), L::MulF(sValue.m_high, invQ.m_high)};
            tLanes[coord] = {L::MulF(tValue.m_low, invQ.m_low), L::MulF(tValue.m_high, invQ.m_high)};
        }
        for (int k = 0; k < packed.m_sampleCount; ++k)
            Sample(k, sLanes, tLanes);
        for (unsigned reset = packed.m_resetRegisters; reset; reset &= reset - 1)
        {
            const int r = __builtin_ctz(reset);
            table[PACKED_REGISTERS + r] = L::Set16(packed.m_registers[r]);
        }
        for (int stage = 0; stage < pixel.m_numStages; ++stage)
        {
            const uint8_t(*in)[4] = packed.m_inputs[stage];
            Int out[4];
            for (int c = 0; c < 3; ++c)
                out[c] = TevArithmetic<L>(table[in[c][0]], table[in[c][1]], table[in[c][2]], table[in[c][3]],
                                          packed.m_colorOps[stage]);
            out[3] = TevArithmetic<L>(table[in[3][0]], table[in[3][1]], table[in[3][2]], table[in[3][3]],
                                      packed.m_alphaOps[stage]);
            for (int c = 0; c < 4; ++c)
                table[packed.m_outputs[stage][c]] = out[c];
        }
        const Int zero = L::Zero(), byte = L::Set16(255);
        Int out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = L::Min16(L::Max16(table[PACKED_REGISTERS + c], zero), byte);

        if (!state.m_alphaAlways)
        {
            alignas(32) int alpha[GROUP];
            StoreInts<L>(alpha, out[3]);
            for (int i = 0; i < count; ++i)
                if (!state.m_alphaPasses[alpha[i]])
                    alive &= ~(1u << i);
        }
        if (lateDepth && alive)
            alive = DepthTest(z24, depthRow + x, count, alive);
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
                StoreInts<L>(span.m_out[c], out[c]);
            BlendSpan(pixel, span, aliveFlags, row);
            continue;
        }
        const Int old[2] = {L::LoadFirst(row, count), L::LoadFirst(row + HALF, count - HALF)};
        Int low = old[0], high = old[1];
        if (sourceAlpha)
            BlendSourceAlpha<L>(out[0], out[1], out[2], out[3], &low, &high);
        else if (constantFactor)
            BlendConstantFactor<L>(pixel.m_blendSource, pixel.m_blendDestination, out[0], out[1], out[2],
                                   out[3], &low, &high);
        else
            PackRgb<L>(out[0], out[1], out[2], &low, &high);
        if (alive != (1u << GROUP) - 1)
        {
            low = Select<L>(PixelsOutside<L>(alive, 0), old[0], low);
            high = Select<L>(PixelsOutside<L>(alive, 1), old[1], high);
        }
        L::StoreFirst(row, count, low);
        L::StoreFirst(row + HALF, count - HALF, high);
    }
}

template class PackedShader<Lanes8>;
#if defined(__AVX2__)
template class PackedShader<Lanes16>;
#endif

#else

bool PreparePackedPipeline(DrawState&)
{
    return false;
}

#endif

} // namespace gx
