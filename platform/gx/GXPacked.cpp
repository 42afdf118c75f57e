// The packed pipeline: a triangle's row shaded in one pass over groups of eight or sixteen pixels, the TEV
// values in 16-bit lanes, with the pixels of the span stages (ShadeSpan in GXRaster.cpp, RunTev and
// BlendSpan). Interpolation, texel fetch, TEV arithmetic and the blends are the same functions; what
// differs is that nothing goes through per-row arrays.
#include "gx/GXLanes.h"
#include "gx/GXPixel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace gx
{
namespace
{
#if defined(__AVX2__)
std::atomic<int> s_packedLanes{16};
#else
std::atomic<int> s_packedLanes{8};
#endif
} // namespace

bool CoordinatesInBox(const float* planes, float left, float right, float top, float bottom, double* low,
                      double* high)
{
    // In exact arithmetic s = S / Q of planes affine in (fx, fy) keeps its order along every line where Q
    // keeps its sign, so that its extremes over the box are those at its corners, and |Q|'s least is at one
    // too; a pixel's float value lies within its error of the exact one. Each of the float plane's three
    // operations errs by at most 2^-24 of its result, which sums to less than 4 * 2^-24 of |p0| + |p1 * fx| +
    // |p2 * fy| (and the terms past a subnormal's flush); the quotient then errs by at most (eS + |s| eQ) /
    // |Q| and the reciprocal and the product by 2^-24 of it each. The bounds take twice that, and the double
    // arithmetic's own error besides. Values that a float may not hold (planes not finite, terms or
    // quotients near its largest) have none.
    constexpr double UNIT = 1.0 / (1 << 24), FLUSHED = 1e-37, LARGEST = 1e37;
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(planes[i]))
            return false;
    const double xs[2] = {left, right}, ys[2] = {top, bottom};
    const double widestX = std::max(std::fabs(xs[0]), std::fabs(xs[1]));
    const double widestY = std::max(std::fabs(ys[0]), std::fabs(ys[1]));
    auto at = [&](const float* p, int corner)
    { return (static_cast<double>(p[0]) + p[1] * xs[corner & 1]) + p[2] * ys[corner >> 1]; };
    auto terms = [&](const float* p)
    { return std::fabs(p[0]) + std::fabs(p[1]) * widestX + std::fabs(p[2]) * widestY; };
    auto error = [&](const float* p) { return 4.0 * UNIT * terms(p) + FLUSHED; };
    const float* q = planes + 6;
    double qs[4];
    int positive = 0;
    for (int corner = 0; corner < 4; ++corner)
        qs[corner] = at(q, corner), positive += qs[corner] > 0.0;
    const double eQ = error(q);
    const double qLeast =
        std::min({std::fabs(qs[0]), std::fabs(qs[1]), std::fabs(qs[2]), std::fabs(qs[3])}) * (1.0 - 1e-12);
    if ((positive != 0 && positive != 4) || !(qLeast > 4.0 * eQ) || !(terms(q) < LARGEST))
        return false;
    for (int k = 0; k < 2; ++k)
    {
        const float* p = planes + 3 * k;
        double least = std::numeric_limits<double>::infinity(), greatest = -least;
        for (int corner = 0; corner < 4; ++corner)
        {
            const double value = at(p, corner) / qs[corner];
            least = std::min(least, value), greatest = std::max(greatest, value);
        }
        const double largest = std::max(std::fabs(least), std::fabs(greatest)) * (1.0 + 1e-12);
        double e = (error(p) + largest * eQ) / (qLeast - eQ);
        e = 2.0 * (e + 3.0 * UNIT * (largest + e)) + 1e-12 * largest;
        low[k] = least - e, high[k] = greatest + e;
        if (!(terms(p) < LARGEST) || !(largest + e < LARGEST))
            return false;
    }
    return true;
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
// Reciprocal() of a half group's lanes: 1 / v, 0 where v is 0.
template <class L> inline typename L::Float ReciprocalLanes(typename L::Float value)
{
    const typename L::Float nonzero = L::NotEqualF(value, L::ZeroF());
    const typename L::Float safe = L::OrF(L::AndF(nonzero, value), L::AndNotF(nonzero, L::SetF(1.0f)));
    return L::AndF(nonzero, L::DivF(L::SetF(1.0f), safe));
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

// The table rows r, g, b, a of a group's texel pairs, a half each.
template <class L> inline void UnpackTexelPairs(const TexelPairs<L>* halves, typename L::Int* rows)
{
    const typename L::Int low16 = L::Set32(0xFFFF);
    rows[0] = L::Packs32(L::And(halves[0].m_rb, low16), L::And(halves[1].m_rb, low16));
    rows[1] = L::Packs32(L::And(halves[0].m_ga, low16), L::And(halves[1].m_ga, low16));
    rows[2] = L::Packs32(L::ShiftRight32(halves[0].m_rb, 16), L::ShiftRight32(halves[1].m_rb, 16));
    rows[3] = L::Packs32(L::ShiftRight32(halves[0].m_ga, 16), L::ShiftRight32(halves[1].m_ga, 16));
}

// The forms of a nearest sample read in lanes: its texels from a decoded level, an RGBA8 or an I8 level
// read in place, or a level of another format read in place through the tiled reader; and its texel pairs found through a clamp (else a repeat of a power of two) along s and
// along t, moved by offsets (found, or kept a column each) or not, or taken from an earlier sample.
enum NearKind
{
    NEAR_DECODED,
    NEAR_RGBA8,
    NEAR_I8,
    NEAR_TILED,
    NEAR_KINDS,
};
enum NearPairs
{
    NEAR_S_CLAMP = 1,
    NEAR_T_CLAMP = 2,
    NEAR_MOVED = 4,
    NEAR_MOVES_KEPT = 8,
    NEAR_SAME_PAIRS = 12,
    NEAR_FORMS = 13, // the wraps and offsets (0..11), or the same pairs
};

} // namespace

template <class L>
PackedShader<L>::PackedShader(const DrawState& state, const float* planes, const double* z, float originX,
                              float originY, int boxPixels, int firstColumn, int columns,
                              const PackedPlace& place)
    : m_state(state)
{
    SetUpState();
    SetUpTriangle(state, planes, z, originX, originY, boxPixels, firstColumn, columns, place);
}

// A linear sample read at its coordinate (no near form, no offsets).
template <class L> bool PackedShader<L>::LinearAtCoordinate(int k) const
{
    const PackedSample& read = m_state.m_packedStages.m_samples[k];
    return m_nearForms[k] < 0 && read.m_coord >= 0 && read.m_offsets < 0 && m_laneSamples[k].m_linear;
}

// A triangle's samples that may take the values of the uniform tiles of the level they read in place
// (TakeUniformSamples): its linear samples at their coordinates, without offsets, where the level's uniform
// tiles are found (for a triangle whose box holds at least a quarter as many pixels as the level has texels,
// once for the work) and the coordinate's q is flat or most of the level's tiles are uniform. Set for every
// triangle, a kept form's too: the box and q are the triangle's.
template <class L> [[gnu::always_inline]] inline void PackedShader<L>::SetUpUniformSamples(int boxPixels)
{
    const PackedStages& packed = m_state.m_packedStages;
    m_uniformSamples = 0;
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        TiledTexelReader<L>& linear = m_laneSamples[k].m_linear;
        const TextureView& view = m_state.m_textures[packed.m_samples[k].m_map];
        if (!linear || !view.m_uniform)
            continue;
        UniformTiles& tiles = *view.m_uniform;
        const bool large = 4 * static_cast<int64_t>(boxPixels) >= view.m_widths[0] * view.m_heights[0];
        linear.ReadUniform(tiles.Found() || (large && tiles.Find()) ? &tiles : nullptr);
        if (LinearAtCoordinate(k) && linear.ReadsUniform() &&
            (m_flatQ[packed.m_samples[k].m_coord] || linear.ReadsMostlyUniform()) &&
            !(packed.m_offsetSamples & (1u << k)))
            m_uniformSamples |= 1u << k;
    }
}

template <class L>
void PackedShader<L>::SetUpTriangle(const DrawState& triangleState, const float* planes, const double* z,
                                    float originX, float originY, int boxPixels, int firstColumn, int columns,
                                    const PackedPlace& place)
{
    const DrawState& state = m_state;
    const PackedStages& packed = state.m_packedStages;
    m_z = z;
    m_planes = planes;
    m_originX = originX;
    m_originY = originY;
    m_depthTest = state.m_depthTest;
    m_writesColor = state.m_pixel.m_colorUpdate;
    m_varyingColorCount = 0;
    auto lanes = [&](int plane)
    {
        for (int i = 0; i < 3; ++i)
            m_planeLanes[plane][i] = L::SetF(planes[3 * plane + i]);
    };
    m_flatW = Flat(planes);
    // A depth plane without gradients adds zeros to its value at every pixel.
    m_flatDepth = z[1] == 0.0 && z[2] == 0.0;
    if (m_flatDepth)
        m_depth = L::Depth(z, L::ZeroF(), 0.0);
    m_w = Reciprocal(planes[0]);
    if (!m_flatW)
        lanes(0);
    for (int channel = 0; channel < 2; ++channel)
    {
        if (!packed.m_usesChannel[channel])
            continue;
        if (channel >= state.m_numChans)
        {
            for (int c = 0; c < 4; ++c)
                m_table[PACKED_CHANNELS + 4 * channel + c] = L::Zero();
            continue;
        }
        const int flat = ChannelFlats(planes + 3 + 12 * channel, m_flatW, m_w, &m_channelBytes[channel]);
        m_channelFlats[channel] = flat;
        alignas(16) int32_t bytes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), m_channelBytes[channel]);
        for (int c = 0; c < 4; ++c)
        {
            if (flat & (1 << c))
                m_table[PACKED_CHANNELS + 4 * channel + c] = L::Set16(bytes[c]);
            else
            {
                m_varyingColors[m_varyingColorCount++] = static_cast<uint8_t>(4 * channel + c);
                lanes(1 + 4 * channel + c);
            }
        }
    }
    for (unsigned coords = packed.m_coords; coords; coords &= coords - 1)
    {
        const int coord = __builtin_ctz(coords);
        const float* planeQ = planes + 3 + 24 + 9 * coord + 6;
        m_flatQ[coord] = Flat(planeQ);
        m_invQ[coord] = Reciprocal(planeQ[0]);
        // Its s, t and q planes, nine floats one after another in both.
        const float* values = planes + 3 * (9 + 3 * coord);
        Float* lanesOf = m_planeLanes[9 + 3 * coord];
        for (int i = 0; i < 9; ++i)
            lanesOf[i] = L::SetF(values[i]);
    }
    // A triangle that covers at least a quarter as many pixels as the level has texels has it decoded
    // whole; a smaller one reads it in lanes once other draws have. The decoded copies the samples read are
    // all that the state's part of the set-up (SetUpForm) reads of a triangle outside indirect states (whose
    // move caches and plans are the triangle's): a triangle whose samples read the copies the last one's did
    // keeps what that one's SetUpForm found.
    bool sameForm = m_formKept && !state.m_indirect;
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        LaneSample& sample = m_laneSamples[k];
        if (sample.m_readsDecoded)
        {
            DecodedTexels& decoded = *triangleState.m_textures[packed.m_samples[k].m_map].m_decoded;
            const bool large = 4 * static_cast<int64_t>(boxPixels) >= sample.m_texelCount;
            sample.m_decoded = large ? decoded.Level() : decoded.Complete();
        }
        sameForm = sameForm && m_formDecoded[k] == sample.m_decoded;
        m_formDecoded[k] = sample.m_decoded;
    }
    if (!sameForm)
    {
        SetUpForm(place, planes);
        m_formKept = true;
    }
    SetUpUniformSamples(boxPixels);
    // Without samples or varying colours every table row a group reads holds the same value at every pixel
    // (constants, flat colours, registers): the results are the same everywhere, and a blend that stores the
    // source, an alpha compare that passes them and a depth compare that always passes leave a pixel's old
    // values out of it.
    m_fill = m_copySource && packed.m_sampleCount == 0 && m_varyingColorCount == 0;
    if (m_fill)
        PrepareFill();
    Place(place, firstColumn, columns);
}

template <class L> void PackedShader<L>::SetUpForm(const PackedPlace& place, const float* planes)
{
    const DrawState& state = m_state;
    const PixelState& pixel = state.m_pixel;
    const PackedStages& packed = state.m_packedStages;
    // What an earlier triangle of the state found goes.
    m_moveCacheCount = 0;
    std::memset(m_moveCacheOf, -1, sizeof(m_moveCacheOf));
    std::fill(std::begin(m_readOnlyToMove), std::end(m_readOnlyToMove), false);
    m_groupCoords = 0;
    m_planKey.reset();
    m_plan = nullptr;
    m_firstRow = 0;
    m_groupSampleCount = 0;
    m_fusedRowRun = nullptr;
    // A linear sample's small level is decoded whole at once (the state's copy, the same for every
    // triangle).
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        LaneSample& sample = m_laneSamples[k];
        sample.m_samePairs = -1;
        if (sample.m_linear && state.m_textures[packed.m_samples[k].m_map].m_decoded)
            sample.m_linear.ReadDecoded(state.m_textures[packed.m_samples[k].m_map].m_decoded->Level());
    }
    // Samples read in lanes through the same coordinates (moved alike) on levels of the same size and wraps
    // find the same texels.
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        LaneSample& sample = m_laneSamples[k];
        if (!sample.NearInLanes())
            continue;
        const TextureView& view = state.m_textures[packed.m_samples[k].m_map];
        for (int j = 0; j < k && sample.m_samePairs < 0; ++j)
        {
            const LaneSample& earlier = m_laneSamples[j];
            const TextureView& other = state.m_textures[packed.m_samples[j].m_map];
            PackedSample read = packed.m_samples[k];
            read.m_map = packed.m_samples[j].m_map;
            if (earlier.NearInLanes() && earlier.m_samePairs < 0 &&
                read == packed.m_samples[j] && view.m_widths[0] == other.m_widths[0] &&
                view.m_heights[0] == other.m_heights[0] && view.m_wrapS == other.m_wrapS &&
                view.m_wrapT == other.m_wrapT)
                sample.m_samePairs = static_cast<int8_t>(j);
        }
    }
    m_plainStore = m_copySource && !state.m_depthTest && state.m_alphaAlways && pixel.m_colorUpdate &&
                   m_varyingColorCount == 0;
    PrepareMoveCaches(planes);
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        m_nearForms[k] = static_cast<int8_t>(NearForm(k));
        m_sampleReads[k] = LinearAtCoordinate(k) ? &PackedShader::SampleLinearAtCoordinate
                                                 : PickSampleRead(m_nearForms[k]);
    }
    PreparePlanKey(place, planes);
    if (m_planKey && m_plainStore && packed.m_fused >= 0)
    {
        m_fusedRowJob.m_table = m_table;
        m_fusedRowJob.m_ops = packed.m_ops;
        m_fusedRowJob.m_readsAGroup = m_groupSampleCount;
        std::fill(std::begin(m_fusedRowJob.m_readOf), std::end(m_fusedRowJob.m_readOf), int8_t(-1));
        for (int i = 0; i < m_groupSampleCount; ++i)
            m_fusedRowJob.m_readOf[m_groupSamples[i]] = static_cast<int8_t>(i);
        for (int k = 0; k < packed.m_sampleCount; ++k)
            m_fusedRowJob.m_levels[k] = m_laneSamples[k].m_i8;
        m_fusedRowRun = FusedRowOf<L>(packed.m_fused, packed, m_fusedRowJob);
    }
    // Where a group keeps no texel addresses and no moves (a plan's and a move cache's are a row's) and its
    // blend is none, source alpha or of a factor of 0 or 255 (not BlendSpan's), its lanes may hold pixels
    // of any of the triangle's rows, each with its own position, coordinates and texels (found by the same
    // lane arithmetic as in a group of its row alone): the narrow rows' pixels are gathered, so that a
    // group holds as many as it has lanes.
    m_gatherRows = !m_planKey && m_moveCacheCount == 0 && (m_copySource || m_sourceAlpha || m_constantFactor);
}

template <class L> void PackedShader<L>::PrepareFill()
{
    const PixelState& pixel = m_state.m_pixel;
    RunOps();
    Int out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = Result(c);
    if (!m_state.m_alphaAlways)
    {
        int alpha[L::COUNT];
        StoreInts<L>(alpha, out[3]);
        if (!m_state.m_alphaPasses[alpha[0]])
        {
            m_fill = false;
            return;
        }
    }
    Int low, high;
    PackRgb<L>(out[0], out[1], out[2], &low, &high);
    L::StoreFirst(&m_fillColor, 1, low);
    // A depth test that may be on here always passes; where it writes, the depth is the same at every pixel.
    m_fillDepth = pixel.m_zFunction == GX_ALWAYS && (!pixel.m_zUpdate || m_flatDepth);
    if (m_fillDepth && pixel.m_zUpdate)
        L::StoreFirst(&m_fillDepthValue, 1, m_depth);
}

template <class L> int PackedShader<L>::NearForm(int k) const
{
    const LaneSample& lanes = m_laneSamples[k];
    if (m_state.m_packedStages.m_samples[k].m_coord < 0 || lanes.m_linear || !lanes.NearInLanes())
        return -1;
    const int kind = lanes.m_decoded ? NEAR_DECODED
                                     : (lanes.m_rgba8 ? NEAR_RGBA8 : (lanes.m_i8 ? NEAR_I8 : NEAR_TILED));
    const int move = m_moveCacheOf[k] >= 0
                         ? NEAR_MOVES_KEPT
                         : (m_state.m_packedStages.m_samples[k].m_offsets >= 0 ? NEAR_MOVED : 0);
    const int pairs = lanes.m_samePairs >= 0 ? NEAR_SAME_PAIRS
                                             : (lanes.m_s.m_clamp ? NEAR_S_CLAMP : 0) |
                                                   (lanes.m_t.m_clamp ? NEAR_T_CLAMP : 0) | move;
    return kind * NEAR_FORMS + pairs;
}

template <class L> typename PackedShader<L>::SampleRead PackedShader<L>::PickSampleRead(int form)
{
    return form < 0 ? &PackedShader::Sample : NearReads(std::make_index_sequence<int(NEAR_KINDS) * NEAR_FORMS>())[form];
}

template <class L> void PackedShader<L>::PreparePlanKey(const PackedPlace& place, const float* planes)
{
    const PackedStages& packed = m_state.m_packedStages;
    if (place.m_tile < 0 || !m_state.m_indirect)
        return;
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        if (m_readOnlyToMove[k])
            continue;
        const int form = m_nearForms[k];
        if (form < 0 || form / NEAR_FORMS != NEAR_I8)
            return;
        m_groupSamples[m_groupSampleCount++] = static_cast<int8_t>(k);
    }
    PackedPlanShape shape;
    std::memset(static_cast<void*>(&shape), 0, sizeof(shape)); // the padding too: compared byte for byte
    shape.m_lanes = L::COUNT;
    std::memcpy(shape.m_corners, place.m_corners, sizeof(shape.m_corners));
    shape.m_originX = m_originX;
    shape.m_originY = m_originY;
    for (int coord = 0; coord < GX_MAX_TEXCOORD; ++coord)
        if (packed.m_coords & (1u << coord))
            std::memcpy(shape.m_coords[coord], planes + 3 + 24 + 9 * coord, sizeof(shape.m_coords[coord]));
    shape.m_sampleCount = packed.m_sampleCount;
    PackedPlanTexels texels[PACKED_MAX_SAMPLES];
    int texelCount = 0;
    uint32_t texelBytes = 0;
    for (int k = 0; k < packed.m_sampleCount; ++k)
    {
        // Member by member: the padding stays zero.
        const PackedSample& read = packed.m_samples[k];
        PackedSample& kept = shape.m_samples[k];
        kept.m_map = read.m_map;
        kept.m_coord = read.m_coord;
        kept.m_offsets = read.m_offsets;
        std::memcpy(kept.m_rows, read.m_rows, sizeof(kept.m_rows));
        std::memcpy(kept.m_bias, read.m_bias, sizeof(kept.m_bias));
        shape.m_forms[k] = m_nearForms[k];
        const TextureView& view = m_state.m_textures[read.m_map];
        PackedPlanShape::Level& level = shape.m_levels[k];
        level.m_format = view.m_format;
        level.m_width = view.m_widths[0];
        level.m_height = view.m_heights[0];
        level.m_wrapS = view.m_wrapS;
        level.m_wrapT = view.m_wrapT;
        if (!(packed.m_offsetSamples & (1u << k)))
            continue;
        // An offsets sample is read in lanes (a stage or its moves read it so): its texels are those of its
        // decoded level, else the level's bytes read in place.
        const LaneSample& lanes = m_laneSamples[k];
        texels[texelCount] = lanes.m_decoded
                                 ? PackedPlanTexels{reinterpret_cast<const uint8_t*>(lanes.m_decoded),
                                                    static_cast<uint32_t>(lanes.m_texelCount) * 4u}
                                 : PackedPlanTexels{view.m_levels[0],
                                                    LevelSize(view.m_format, view.m_widths[0], view.m_heights[0])};
        texelBytes += texels[texelCount++].m_size;
    }
    if (texelBytes > PACKED_PLAN_MAX_TEXEL_BYTES)
        return;
    m_planKey = PackedPlanKey::Find(shape, texels, texelCount);
}

static_assert(GX_EFB_WIDTH % PACKED_RUN_COLUMNS == 0, "a tile's groups inside it stay inside the EFB's row");

template <class L> void PackedShader<L>::Place(const PackedPlace& place, int firstColumn, int columns)
{
    m_firstColumn = firstColumn;
    m_columns = columns;
    m_tileEnd = firstColumn / PACKED_RUN_COLUMNS * PACKED_RUN_COLUMNS + PACKED_RUN_COLUMNS;
    if (m_moveCacheCount > 0) // (a call that empties none costs some thirty instructions a tile)
        ResetMoveCaches();
    if (m_planKey && place.m_tile >= 0)
    {
        m_plan = &PackedPlan::Find(place.m_tile, m_planKey, m_firstColumn, m_columns, m_groupSampleCount);
        m_firstRow = place.m_firstRow;
    }
    else
        m_plan = nullptr; // a place that keeps no plan (a part of a tile's rows)
}

template <class L> inline void PackedShader<L>::ReadPlanned(const uint32_t* reads)
{
    for (int i = 0; i < m_groupSampleCount; ++i)
    {
        const int k = m_groupSamples[i];
        const Int value = PackedPlan::Texels<L>(m_laneSamples[k].m_i8, reads[i]);
        Int* rows = m_table + PACKED_SAMPLES + 4 * k;
        rows[0] = rows[1] = rows[2] = rows[3] = value;
    }
}


template <class L>
template <size_t... FORMS>
const typename PackedShader<L>::SampleRead* PackedShader<L>::NearReads(std::index_sequence<FORMS...>)
{
    static const SampleRead reads[] = {&PackedShader::SampleNear<FORMS / NEAR_FORMS, FORMS % NEAR_FORMS>...};
    return reads;
}



// Plane() of a group's lanes: (value + d/dx * fx) + d/dy * fy, the coefficients already in lanes.
template <class L>
inline typename PackedShader<L>::Floats PackedShader<L>::PlaneAt(const Float* plane, const Floats& fx,
                                                                 Float fy) const
{
    return PlaneAt(plane, fx, Floats{fy, fy});
}

template <class L>
inline typename PackedShader<L>::Floats PackedShader<L>::PlaneAt(const Float* plane, const Floats& fx,
                                                                 const Floats& fy) const
{
    const Floats lanes[3] = {{plane[0], plane[0]}, {plane[1], plane[1]}, {plane[2], plane[2]}};
    return PlaneAt(lanes, fx, fy);
}

template <class L>
inline typename PackedShader<L>::Floats PackedShader<L>::PlaneAt(const Floats* plane, const Floats& fx,
                                                                 const Floats& fy)
{
    return {L::AddF(L::AddF(plane[0].m_low, L::MulF(plane[1].m_low, fx.m_low)),
                    L::MulF(plane[2].m_low, fy.m_low)),
            L::AddF(L::AddF(plane[0].m_high, L::MulF(plane[1].m_high, fx.m_high)),
                    L::MulF(plane[2].m_high, fy.m_high))};
}

template <class L> inline typename PackedShader<L>::Floats PackedShader<L>::GroupX(int x) const
{
    const Float half = L::SetF(0.5f), origin = L::SetF(m_originX);
    const Int column = L::Add32(L::Set32(x), L::Iota32());
    return {L::SubF(L::AddF(L::ToFloat(column), half), origin),
            L::SubF(L::AddF(L::ToFloat(L::Add32(column, L::Set32(L::COUNT / 2))), half), origin)};
}

template <class L>
template <class PlaneRow>
inline void PackedShader<L>::CoordinateAt(const PlaneRow* planeS, int coord, const Floats& fx,
                                          const Floats& fy, Floats* s, Floats* t) const
{
    Floats invQ;
    if (m_flatQ[coord])
        invQ.m_low = invQ.m_high = L::SetF(m_invQ[coord]);
    else
    {
        const Floats q = PlaneAt(planeS[2], fx, fy);
        invQ = {ReciprocalLanes<L>(q.m_low), ReciprocalLanes<L>(q.m_high)};
    }
    *s = Times(PlaneAt(planeS[0], fx, fy), invQ);
    *t = Times(PlaneAt(planeS[1], fx, fy), invQ);
}

#if defined(__AVX2__)
// The values of a joined group's half (a slot's values in one register of eight, aligned), each lane its
// slot's: permutes rather than gathers, which take many times as long.
static_assert(PackedShader<Lanes16>::JOINED_SQUARES == 8);
inline __m256 SlotLanes(const float* values, __m256i slots)
{
    return _mm256_permutevar8x32_ps(_mm256_load_ps(values), slots);
}
inline __m256i SlotLanes(const int32_t* values, __m256i slots)
{
    return _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(values)), slots);
}

template <class L>
void PackedShader<L>::JoinedCoordinateAt(int coord, const GroupRows& rows, Floats* s, Floats* t) const
{
    if constexpr (L::COUNT == 16)
    {
        const float(*values)[JOINED_SQUARES] = m_slotCoords[coord];
        auto lanes = [&](int i) -> Floats {
            return {SlotLanes(values[i], rows.m_slots[0]), SlotLanes(values[i], rows.m_slots[1])};
        };
        const Floats invQ = lanes(0);
        const Floats planeS[3] = {lanes(1), lanes(2), lanes(3)}, planeT[3] = {lanes(4), lanes(5), lanes(6)};
        *s = Times(PlaneAt(planeS, rows.m_fx, rows.m_fy), invQ);
        *t = Times(PlaneAt(planeT, rows.m_fx, rows.m_fy), invQ);
    }
}
#endif

// A group's depth test (GX_LEQUAL and the rest on 24-bit values, which compare alike signed) of the pixels
// in `alive`, a bit each, against the depths of the group's rows (GroupRows); the passing pixels are written
// when the state updates depth (UPDATE), and returned. GX_ALWAYS reads depth only where some
// pixel of the group keeps its own.
template <class L>
template <int FUNCTION, bool UPDATE, bool GATHERED>
[[gnu::always_inline]] inline unsigned PackedShader<L>::DepthTest(const Int z[2], const GroupRows& rows,
                                                                 unsigned alive) const
{
    constexpr int HALF = L::COUNT / 2;
    const unsigned whole = rows.m_whole;
    if constexpr (FUNCTION == GX_NEVER)
        return 0;
    else if constexpr (FUNCTION == GX_ALWAYS)
    {
        if (!UPDATE)
            return alive;
        if (alive == whole)
        {
            StorePixels<GATHERED>(rows.m_depth, rows, 0, z[0]);
            StorePixels<GATHERED>(rows.m_depth, rows, 1, z[1]);
            return alive;
        }
    }
    const Int depth[2] = {LoadPixels<GATHERED>(rows.m_depth, rows, 0), LoadPixels<GATHERED>(rows.m_depth, rows, 1)};
    unsigned passing = alive;
    if constexpr (FUNCTION != GX_ALWAYS)
    {
        unsigned bits = 0;
        for (int half = 0; half < 2; ++half)
        {
            const Int a = z[half], b = depth[half];
            Int pass; // or its complement, where `invert`
            bool invert = false;
            if constexpr (FUNCTION == GX_LESS)
                pass = L::Greater32(b, a);
            else if constexpr (FUNCTION == GX_EQUAL)
                pass = L::Equal32(a, b);
            else if constexpr (FUNCTION == GX_LEQUAL)
                pass = L::Greater32(a, b), invert = true;
            else if constexpr (FUNCTION == GX_GREATER)
                pass = L::Greater32(a, b);
            else if constexpr (FUNCTION == GX_NEQUAL)
                pass = L::Equal32(a, b), invert = true;
            else
                pass = L::Greater32(b, a), invert = true;
            const unsigned sign = L::SignBits32(pass);
            bits |= (invert ? ~sign & ((1u << HALF) - 1) : sign) << (HALF * half);
        }
        passing &= bits;
    }
    if (!UPDATE || passing == 0)
        return passing;
    if (passing == whole)
        for (int half = 0; half < 2; ++half)
            StorePixels<GATHERED>(rows.m_depth, rows, half, z[half]);
    else
        for (int half = 0; half < 2; ++half)
            StorePixels<GATHERED>(rows.m_depth, rows, half,
                                  Select<L>(PixelsOutside<L>(passing, half), depth[half], z[half]));
    return passing;
}

template <class L>
template <bool GATHERED>
[[gnu::always_inline]] inline unsigned PackedShader<L>::StateDepthTest(const Int z[2], const GroupRows& rows,
                                                                      unsigned alive) const
{
    switch (m_depthForm)
    {
    case 0: return DepthTest<GX_NEVER, false, GATHERED>(z, rows, alive);
    case 1: return DepthTest<GX_NEVER, true, GATHERED>(z, rows, alive);
    case 2: return DepthTest<GX_LESS, false, GATHERED>(z, rows, alive);
    case 3: return DepthTest<GX_LESS, true, GATHERED>(z, rows, alive);
    case 4: return DepthTest<GX_EQUAL, false, GATHERED>(z, rows, alive);
    case 5: return DepthTest<GX_EQUAL, true, GATHERED>(z, rows, alive);
    case 6: return DepthTest<GX_LEQUAL, false, GATHERED>(z, rows, alive);
    case 7: return DepthTest<GX_LEQUAL, true, GATHERED>(z, rows, alive);
    case 8: return DepthTest<GX_GREATER, false, GATHERED>(z, rows, alive);
    case 9: return DepthTest<GX_GREATER, true, GATHERED>(z, rows, alive);
    case 10: return DepthTest<GX_NEQUAL, false, GATHERED>(z, rows, alive);
    case 11: return DepthTest<GX_NEQUAL, true, GATHERED>(z, rows, alive);
    case 12: return DepthTest<GX_GEQUAL, false, GATHERED>(z, rows, alive);
    case 13: return DepthTest<GX_GEQUAL, true, GATHERED>(z, rows, alive);
    case 14: return DepthTest<GX_ALWAYS, false, GATHERED>(z, rows, alive);
    default: return DepthTest<GX_ALWAYS, true, GATHERED>(z, rows, alive);
    }
}

// Sample k's coordinate moved by its offsets (the texels of the sample they come from, minus the bias)
// through the matrix, in texels of its map's level 0: s + (row 0 . offsets) / width, t + (row 1 .
// offsets) / height, each sum taken in the span stages' order.
template <class L>
[[gnu::always_inline]] inline void PackedShader<L>::MoveByOffsets(int k, Floats* s, Floats* t) const
{
    Floats moveS, moveT;
    OffsetMoves(k, &moveS, &moveT);
    *s = {L::AddF(s->m_low, moveS.m_low), L::AddF(s->m_high, moveS.m_high)};
    *t = {L::AddF(t->m_low, moveT.m_low), L::AddF(t->m_high, moveT.m_high)};
}

// (row 0 . offsets) / width and (row 1 . offsets) / height of sample k.
template <class L>
[[gnu::always_inline]] inline void PackedShader<L>::OffsetMoves(int k, Floats* s, Floats* t) const
{
    const PackedSample& read = m_state.m_packedStages.m_samples[k];
    const LaneSample& lanes = m_laneSamples[k];
    const Int* texels = m_table + PACKED_SAMPLES + 4 * read.m_offsets;
    Floats offsets[3]; // s from alpha, t from blue, u from green
    for (int i = 0; i < 3; ++i)
    {
        const Int value = L::Sub16(texels[3 - i], L::Set16(read.m_bias[i]));
        const Int sign = L::ShiftRightSigned16(value, 15);
        offsets[i] = {L::ToFloat(L::UnpackLow16(value, sign)), L::ToFloat(L::UnpackHigh16(value, sign))};
    }
    auto move = [&](const Float* row, Float size, Float os, Float ot, Float ou)
    {
        const Float sum = L::AddF(L::AddF(L::MulF(row[0], os), L::MulF(row[1], ot)), L::MulF(row[2], ou));
        return L::DivF(sum, size);
    };
    s->m_low = move(lanes.m_rows[0], lanes.m_width, offsets[0].m_low, offsets[1].m_low, offsets[2].m_low);
    s->m_high = move(lanes.m_rows[0], lanes.m_width, offsets[0].m_high, offsets[1].m_high, offsets[2].m_high);
    t->m_low = move(lanes.m_rows[1], lanes.m_height, offsets[0].m_low, offsets[1].m_low, offsets[2].m_low);
    t->m_high =
        move(lanes.m_rows[1], lanes.m_height, offsets[0].m_high, offsets[1].m_high, offsets[2].m_high);
}

template <class L> void PackedShader<L>::SelectMoveRows(Float fy)
{
    constexpr int HALF = L::COUNT / 2;
    for (int c = 0; c < m_moveCacheCount; ++c)
    {
        MoveCache& cache = m_moveCaches[c];
        const LaneSample& offsets = m_laneSamples[cache.m_offsets];
        // The row's texel row from its first pixels' t, as CoordinateAt finds it (q is flat).
        const Float* planeT = m_planeLanes[9 + 3 * cache.m_coord + 1];
        const Float t = L::AddF(L::AddF(planeT[0], L::MulF(planeT[1], GroupX(m_firstColumn).m_low)),
                                L::MulF(planeT[2], fy));
        const int row = L::First32(offsets.m_t(L::MulF(t, L::SetF(m_invQ[cache.m_coord]))));
        int slot = 0;
        while (slot < MOVE_SLOTS && cache.m_rows[slot] != row)
            ++slot;
        if (slot == MOVE_SLOTS)
        {
            slot = cache.m_next;
            cache.m_next = (slot + 1) % MOVE_SLOTS;
            cache.m_rows[slot] = row;
            Floats coordS[GX_MAX_TEXCOORD], coordT[GX_MAX_TEXCOORD];
            for (int column = 0; column < m_columns; column += L::COUNT)
            {
                CoordinateAt(cache.m_coord, GroupX(m_firstColumn + column), Floats{fy, fy}, &coordS[cache.m_coord],
                             &coordT[cache.m_coord]);
                (this->*m_sampleReads[cache.m_offsets])(cache.m_offsets, coordS, coordT, L::COUNT);
                Floats moveS, moveT;
                OffsetMoves(cache.m_sample, &moveS, &moveT);
                L::StoreF(cache.m_s[slot] + column, moveS.m_low);
                L::StoreF(cache.m_s[slot] + column + HALF, moveS.m_high);
                L::StoreF(cache.m_t[slot] + column, moveT.m_low);
                L::StoreF(cache.m_t[slot] + column + HALF, moveT.m_high);
            }
        }
        cache.m_slot = slot;
    }
}

// The texels of sample k of a group into its four table rows (the pixels past `count` are dropped): read at
// (0, 0), linear, or fetched eight at a time.
template <class L> void PackedShader<L>::Sample(int k, const Floats* sLanes, const Floats* tLanes, int count)
{
    const DrawState& state = m_state;
    const PackedSample& read = state.m_packedStages.m_samples[k];
    const int coord = read.m_coord;
    const TextureView& view = state.m_textures[read.m_map];
    Int* rows = m_table + PACKED_SAMPLES + 4 * k;
    constexpr int HALF = L::COUNT / 2;
    alignas(32) uint32_t texels[L::COUNT];
    if (coord < 0)
    {
        SampleTexels(view, nullptr, nullptr, L::COUNT, texels);
        UnpackTexels<L>(L::Load(texels), L::Load(texels + HALF), rows);
        return;
    }
    LaneSample& lanes = m_laneSamples[k];
    if (lanes.m_linear)
    {
        Floats sk = sLanes[coord], tk = tLanes[coord];
        if (read.m_offsets >= 0)
            MoveByOffsets(k, &sk, &tk);
        return SampleLinear(lanes, sk, tk, count > HALF ? 2 : 1, rows);
    }
    Floats sk = sLanes[coord], tk = tLanes[coord];
    if (read.m_offsets >= 0)
        MoveByOffsets(k, &sk, &tk);
    alignas(32) float s[L::COUNT], t[L::COUNT];
    std::memcpy(s, &sk.m_low, sizeof(Float));
    std::memcpy(s + HALF, &sk.m_high, sizeof(Float));
    std::memcpy(t, &tk.m_low, sizeof(Float));
    std::memcpy(t + HALF, &tk.m_high, sizeof(Float));
    for (int part = 0; part < L::COUNT; part += 8)
        SampleTexels8(view, s + part, t + part, texels + part);
    UnpackTexels<L>(L::Load(texels), L::Load(texels + HALF), rows);
}

template <class L>
void PackedShader<L>::SampleLinearAtCoordinate(int k, const Floats* sLanes, const Floats* tLanes, int count)
{
    const int coord = m_state.m_packedStages.m_samples[k].m_coord;
    SampleLinear(m_laneSamples[k], sLanes[coord], tLanes[coord], count > L::COUNT / 2 ? 2 : 1,
                 m_table + PACKED_SAMPLES + 4 * k);
}

// The nearest texels of sample k in lanes, as its form (KIND and PAIRS, constants) reads them.
template <class L>
template <int KIND, int PAIRS>
void PackedShader<L>::SampleNear(int k, const Floats* sLanes, const Floats* tLanes, int)
{
    LaneSample& lanes = m_laneSamples[k];
    Int* rows = m_table + PACKED_SAMPLES + 4 * k;
    // The texels' (x, y) as pairs of 16-bit lanes, each half group's; taken from an earlier sample with the
    // same coordinates on a level of the same size and wraps.
    const Int* pairs = lanes.m_pairs;
    if constexpr (PAIRS == NEAR_SAME_PAIRS)
        pairs = m_laneSamples[lanes.m_samePairs].m_pairs;
    else
    {
        const int coord = m_state.m_packedStages.m_samples[k].m_coord;
        Floats sk = sLanes[coord], tk = tLanes[coord];
        if constexpr ((PAIRS & NEAR_MOVES_KEPT) != 0)
        {
            const MoveCache& cache = m_moveCaches[m_moveCacheOf[k]];
            const float* moveS = cache.m_s[cache.m_slot] + m_groupColumn;
            const float* moveT = cache.m_t[cache.m_slot] + m_groupColumn;
            constexpr int HALF = L::COUNT / 2;
            sk = {L::AddF(sk.m_low, L::LoadF(moveS)), L::AddF(sk.m_high, L::LoadF(moveS + HALF))};
            tk = {L::AddF(tk.m_low, L::LoadF(moveT)), L::AddF(tk.m_high, L::LoadF(moveT + HALF))};
        }
        else if constexpr ((PAIRS & NEAR_MOVED) != 0)
            MoveByOffsets(k, &sk, &tk);
        constexpr bool S_CLAMP = (PAIRS & NEAR_S_CLAMP) != 0, T_CLAMP = (PAIRS & NEAR_T_CLAMP) != 0;
        auto pair = [&](Float s, Float t)
        {
            return L::Or(lanes.m_s.template Texels<S_CLAMP, !S_CLAMP>(s),
                         L::ShiftLeft32(lanes.m_t.template Texels<T_CLAMP, !T_CLAMP>(t), 16));
        };
        lanes.m_pairs[0] = pair(sk.m_low, tk.m_low);
        lanes.m_pairs[1] = pair(sk.m_high, tk.m_high);
    }
    if constexpr (KIND == NEAR_DECODED)
    {
        const uint32_t* level = lanes.m_decoded;
        UnpackTexels<L>(L::GatherTexels(level, L::Madd16(pairs[0], lanes.m_rowPairs), lanes.m_texelCount),
                        L::GatherTexels(level, L::Madd16(pairs[1], lanes.m_rowPairs), lanes.m_texelCount),
                        rows);
    }
    else if constexpr (KIND == NEAR_TILED)
    {
        TexelPairs<L> texels[2];
        lanes.m_tiled.NearestPairs(pairs, texels);
        UnpackTexelPairs<L>(texels, rows);
    }
    else if constexpr (KIND == NEAR_RGBA8)
    {
        // A texel's A, R bytes at its offset in the 64-byte tile, its G, B bytes 32 further on: read as the
        // low half of the word at the offset and the high half of the word 30 further on, both inside the
        // tile.
        // A half group whose texels follow each other along one texel row (a picture drawn upright at its
        // own size) reads them as tile rows instead.
        const Int withinTile = L::Set32(2 | 8 << 16), three = L::Set32(0x30003), byte = L::Set32(255);
        constexpr unsigned HALF_LANES = (1u << L::COUNT / 2) - 1;
        Int ar[2], gb[2];
        for (int half = 0; half < 2; ++half)
        {
            const Int offset = L::Add32(L::Madd16(L::ShiftRight16(pairs[half], 2), lanes.m_tilePairs),
                                        L::Madd16(L::And(pairs[half], three), withinTile));
            const int first = L::First32(pairs[half]);
            if (L::SignBits32(L::Equal32(pairs[half], L::Add32(L::Set32(first), L::Iota32()))) == HALF_LANES)
            {
                const int column = first & 3;
                const uint8_t* row = lanes.m_rgba8 + L::First32(offset) - 2 * column;
                L::Rgba8RowTexels(row, column, &ar[half], &gb[half]);
                // The first texel row of a tile row asks for the tiles the rows below read next.
                if ((first & 0x30000) == 0)
                {
                    const uint8_t* below = row + (L::First32(lanes.m_tilePairs) >> 16);
                    for (int line = 0; line < 3; ++line)
                        _mm_prefetch(reinterpret_cast<const char*>(below + 64 * line), _MM_HINT_T0);
                }
                continue;
            }
            ar[half] = L::Gather(lanes.m_rgba8, offset);
            gb[half] = L::Gather(lanes.m_rgba8, L::Add32(offset, L::Set32(30)));
        }
        rows[0] =
            L::Packs32(L::And(L::ShiftRight32(ar[0], 8), byte), L::And(L::ShiftRight32(ar[1], 8), byte));
        rows[1] =
            L::Packs32(L::And(L::ShiftRight32(gb[0], 16), byte), L::And(L::ShiftRight32(gb[1], 16), byte));
        rows[2] = L::Packs32(L::ShiftRight32(gb[0], 24), L::ShiftRight32(gb[1], 24));
        rows[3] = L::Packs32(L::And(ar[0], byte), L::And(ar[1], byte));
    }
    else
    {
        // An I8 texel's byte at its tile's offset, (x / 8, y / 4) of the pairs, plus x % 8 + 8 * (y % 4);
        // every component reads it.
        const Int withinTile = L::Set32(1 | 8 << 16), within = L::Set32(7 | 3 << 16),
                  column = L::Set32(0xFFFF);
        Int value[2];
        for (int half = 0; half < 2; ++half)
        {
            const Int tiles = L::Or(L::ShiftRight32(L::And(pairs[half], column), 3),
                                    L::ShiftLeft32(L::ShiftRight32(pairs[half], 18), 16));
            const Int offset = L::Add32(L::Madd16(tiles, lanes.m_tilePairs),
                                        L::Madd16(L::And(pairs[half], within), withinTile));
            value[half] = L::GatherBytes(lanes.m_i8, offset, lanes.m_i8Bytes);
            m_texelOffsets[k][half] = offset;
        }
        rows[0] = rows[1] = rows[2] = rows[3] = L::Packs32(value[0], value[1]);
    }
}

// A linear sample of a group of a level read in place, into its four table rows: of its first half alone
// when `halves` is 1 (the second half's pixels are dropped), the second half's lanes then a copy of the
// first's.
template <class L>
[[gnu::always_inline]] inline void PackedShader<L>::SampleLinear(const LaneSample& lanes, const Floats& s,
                                                                const Floats& t, int halves, Int* rows)
{
    lanes.m_linear.Linear(s.m_low, s.m_high, t.m_low, t.m_high, halves, rows);
}

template <class L> [[gnu::always_inline]] inline void PackedShader<L>::RunOps()
{
    if (m_fusedRun)
        m_fusedRun(m_table, m_state.m_packedStages.m_ops);
    else
        for (int k = 0; k < m_opRunCount; ++k)
            m_opRuns[k].m_run(m_table, m_state.m_packedStages.m_ops + m_opRuns[k].m_first, m_opRuns[k].m_count);
}

template <class L> [[gnu::always_inline]] inline typename L::Int PackedShader<L>::Result(int c) const
{
    const Int value = m_table[m_state.m_packedStages.m_results[c]];
    return m_clampResult[c] ? L::Min16(L::Max16(value, L::Zero()), L::Set16(255)) : value;
}

template <class L>
[[gnu::always_inline]] inline typename L::Float PackedShader<L>::SecondLanes(unsigned second, int half)
{
    return L::NotEqualF(L::ToFloat(L::And(L::Set32(static_cast<int>(second)), PixelBits<L>(half))),
                        L::ZeroF());
}

template <class L>
template <bool PAIRED>
[[gnu::always_inline]] inline typename PackedShader<L>::Floats
PackedShader<L>::PlanesAt(int plane, const GroupRows& rows) const
{
    if constexpr (PAIRED)
    {
        Floats lanes[3];
        PairedPlane(plane, rows, lanes);
        return PlaneAt(lanes, rows.m_fx, rows.m_fy);
    }
    else
        return PlaneAt(m_planeLanes[plane], rows.m_fx, rows.m_fy);
}

// Each lane's plane evaluated from its own triangle's coefficients and origin gives the value that triangle's
// plane gives there: the same operations on the same operands, lane by lane.
template <class L>
[[gnu::always_inline]] inline void PackedShader<L>::PairedPlane(int plane, const GroupRows& rows,
                                                                Floats lanes[3]) const
{
    for (int i = 0; i < 3; ++i)
    {
        const Float first = m_planeLanes[plane][i], second = L::SetF(m_secondPlanes[3 * plane + i]);
        lanes[i] = {L::SelectF(rows.m_secondMasks[0], second, first),
                    L::SelectF(rows.m_secondMasks[1], second, first)};
    }
}

template <class L>
template <bool GATHERED, bool PAIRED, bool JOINED>
[[gnu::always_inline]] inline bool PackedShader<L>::StartGroup(const GroupRows& rows, Int z24[2],
                                                               unsigned* alive)
{
    const Floats& fx = rows.m_fx;
    if constexpr (JOINED) // every colour is flat (JoinSquare): each lane's its square's
        for (int channel = 0; channel < 2 && channel < m_state.m_numChans; ++channel)
            for (int c = 0; c < 4 && m_state.m_packedStages.m_usesChannel[channel]; ++c)
            {
                const int32_t* bytes = m_slotBytes[4 * channel + c];
                m_table[PACKED_CHANNELS + 4 * channel + c] =
                    L::Packs32(SlotLanes(bytes, rows.m_slots[0]), SlotLanes(bytes, rows.m_slots[1]));
            }
    if (m_depthTest)
    {
        if constexpr (JOINED)
            z24[0] = SlotLanes(m_slotDepths, rows.m_slots[0]),
            z24[1] = SlotLanes(m_slotDepths, rows.m_slots[1]);
        else if (m_flatDepth)
            z24[0] = z24[1] = m_depth;
        else if constexpr (GATHERED)
        {
            z24[0] = L::Depth(m_z, fx.m_low, rows.m_fy.m_low);
            z24[1] = L::Depth(m_z, fx.m_high, rows.m_fy.m_high);
            if constexpr (PAIRED)
            {
                const Int secondLow = L::Depth(m_secondZ, fx.m_low, rows.m_fy.m_low);
                const Int secondHigh = L::Depth(m_secondZ, fx.m_high, rows.m_fy.m_high);
                z24[0] = Select<L>(L::Bits(rows.m_secondMasks[0]), secondLow, z24[0]);
                z24[1] = Select<L>(L::Bits(rows.m_secondMasks[1]), secondHigh, z24[1]);
            }
        }
        else
        {
            z24[0] = L::Depth(m_z, fx.m_low, rows.m_fyValues[0]);
            z24[1] = L::Depth(m_z, fx.m_high, rows.m_fyValues[1]);
        }
        if (m_state.m_pixel.m_zBeforeTexture)
        {
            *alive = StateDepthTest<GATHERED>(z24, rows, *alive);
            if (*alive == 0)
                return false;
        }
    }
    Floats w;
    if (m_flatW)
        w.m_low = w.m_high = L::SetF(m_w);
    else
    {
        const Floats value = PlanesAt<PAIRED>(0, rows);
        w = {ReciprocalLanes<L>(value.m_low), ReciprocalLanes<L>(value.m_high)};
    }
    for (int k = 0; k < m_varyingColorCount; ++k)
    {
        const Floats value = PlanesAt<PAIRED>(1 + m_varyingColors[k], rows);
        m_table[PACKED_CHANNELS + m_varyingColors[k]] =
            L::Packs32(ColorBytesLanes<L>(L::MulF(value.m_low, w.m_low)),
                       ColorBytesLanes<L>(L::MulF(value.m_high, w.m_high)));
    }
    return true;
}

template <class L>
template <bool GATHERED>
[[gnu::always_inline]] inline void PackedShader<L>::FinishGroup(const GroupRows& rows, const Int z24[2],
                                                               unsigned alive, int count)
{
    constexpr int GROUP = L::COUNT, HALF = L::COUNT / 2;
    const PixelState& pixel = m_state.m_pixel;
    Int out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = Result(c);
    const Int zero = L::Zero();
    if (!m_state.m_alphaAlways)
        alive &= L::TableBits(m_state.m_alphaPassBits, L::UnpackLow16(out[3], zero)) |
                 L::TableBits(m_state.m_alphaPassBits, L::UnpackHigh16(out[3], zero)) << HALF;
    if (m_depthTest && !pixel.m_zBeforeTexture && alive)
        alive = StateDepthTest<GATHERED>(z24, rows, alive);
    if (!m_writesColor || alive == 0)
        return;

    if (!GATHERED && !m_copySource && !m_sourceAlpha && !m_constantFactor)
    {
        // One row's group (gathered pixels never have this blend).
        Span span;
        span.m_count = count;
        span.m_lanes = GROUP;
        bool aliveFlags[GROUP];
        for (int i = 0; i < GROUP; ++i)
            aliveFlags[i] = (alive >> i) & 1;
        for (int c = 0; c < 4; ++c)
            StoreInts<L>(span.m_out[c], out[c]);
        BlendSpan(pixel, span, aliveFlags, rows.m_color[0]);
        return;
    }
    // The pixels are read only where a blend or a pixel left alone needs them.
    const bool whole = alive == rows.m_whole;
    Int old[2] = {L::Zero(), L::Zero()};
    if (!m_copySource || !whole)
        old[0] = LoadPixels<GATHERED>(rows.m_color, rows, 0), old[1] = LoadPixels<GATHERED>(rows.m_color, rows, 1);
    Int low = old[0], high = old[1];
    if (m_sourceAlpha)
        BlendSourceAlpha<L>(out[0], out[1], out[2], out[3], &low, &high);
    else if (m_constantFactor)
        BlendConstantFactor<L>(m_blendFactors[0], m_blendFactors[1], m_sourceFactorConstant, out[0], out[1],
                               out[2], out[3], &low, &high);
    else
        PackRgb<L>(out[0], out[1], out[2], &low, &high);
    if (!whole)
    {
        low = Select<L>(PixelsOutside<L>(alive, 0), old[0], low);
        high = Select<L>(PixelsOutside<L>(alive, 1), old[1], high);
    }
    StorePixels<GATHERED>(rows.m_color, rows, 0, low);
    StorePixels<GATHERED>(rows.m_color, rows, 1, high);
}

template <class L>
template <bool PAIRED, bool JOINED>
[[gnu::always_inline]] inline void PackedShader<L>::ReadSamples(const GroupRows& rows, int count)
{
    const PackedStages& packed = m_state.m_packedStages;
    Floats sLanes[GX_MAX_TEXCOORD], tLanes[GX_MAX_TEXCOORD];
    for (unsigned coords = m_groupCoords; coords; coords &= coords - 1)
    {
        const int coord = __builtin_ctz(coords);
        if constexpr (JOINED)
        {
            JoinedCoordinateAt(coord, rows, &sLanes[coord], &tLanes[coord]);
            continue;
        }
        if constexpr (PAIRED)
        {
            Floats planeS[3][3];
            for (int plane = 0; plane < 3; ++plane)
                PairedPlane(9 + 3 * coord + plane, rows, planeS[plane]);
            CoordinateAt(planeS, coord, rows.m_fx, rows.m_fy, &sLanes[coord], &tLanes[coord]);
        }
        else
            CoordinateAt(coord, rows.m_fx, rows.m_fy, &sLanes[coord], &tLanes[coord]);
    }
    for (int k = 0; k < packed.m_sampleCount; ++k)
        if (!m_readOnlyToMove[k])
            (this->*m_sampleReads[k])(k, sLanes, tLanes, count);
}

template <class L>
void PackedShader<L>::ShadeGroups(int x0, int x1, int py, uint32_t* colorRow, uint32_t* depthRow)
{
    constexpr int GROUP = L::COUNT, HALF = L::COUNT / 2;
    const float fyValue = static_cast<float>(py) + 0.5f - m_originY;
    const Float fy = L::SetF(fyValue);
    // A row the plan holds reads its texels where the plan says; another finds them and, with a plan, is
    // kept in it.
    const int planRow = py - m_firstRow;
    const bool planned = m_plan && m_plan->Holds(planRow, x0, x1);
    if (m_plan && !planned)
        m_plan->StartRow(planRow, x0);
    if (m_moveCacheCount > 0 && !planned)
        SelectMoveRows(fy);
    // A planned row whose pixels are the results as they are: its groups read their texels, run the ops
    // and store.
    if (planned && m_plainStore)
    {
        for (int x = x0; x < x1; x += GROUP)
        {
            const int count = x1 - x < GROUP ? x1 - x : GROUP;
            ReadPlanned(m_plan->Reads(planRow, (x - x0) / GROUP));
            RunOps();
            Int low, high;
            PackRgb<L>(Result(0), Result(1), Result(2), &low, &high);
            L::StoreFirst(colorRow + x, count, low);
            L::StoreFirst(colorRow + x + HALF, count - HALF, high);
        }
        return;
    }

    for (int x = x0; x < x1; x += GROUP)
    {
        const int count = x1 - x < GROUP ? x1 - x : GROUP;
        // A group of sixteen inside the tile reads and writes its pixels past the run too (the tile's own,
        // this thread's alone), giving them back as they were: whole loads and stores rather than masked
        // ones. Groups of eight (narrow triangles, whose neighbours' runs share their eight pixels) keep to
        // the run, so that a neighbour's reads find its stores without waiting for them.
        const int reach = GROUP == 16 && x + GROUP <= m_tileEnd ? GROUP : count;
        GroupRows rows;
        rows.m_fx = GroupX(x);
        rows.m_fy = {fy, fy};
        rows.m_fyValues[0] = rows.m_fyValues[1] = fyValue;
        rows.m_color[0] = colorRow + x, rows.m_color[1] = colorRow + x + HALF;
        rows.m_depth[0] = depthRow + x, rows.m_depth[1] = depthRow + x + HALF;
        rows.m_reach[0] = reach, rows.m_reach[1] = reach - HALF;
        rows.m_whole = (1u << reach) - 1;

        unsigned alive = (1u << count) - 1;
        Int z24[2] = {L::Zero(), L::Zero()}; // read only where the rows compare depth
        if (!StartGroup(rows, z24, &alive))
            continue;
        if (planned)
            ReadPlanned(m_plan->Reads(planRow, (x - x0) / GROUP));
        else
        {
            m_groupColumn = x - m_firstColumn;
            ReadSamples(rows, count);
            if (m_plan)
                KeepReads(planRow, (x - x0) / GROUP, x, count);
        }
        RunOps();
        FinishGroup(rows, z24, alive, count);
    }
}

template <class L>
void PackedShader<L>::ShadeRuns(const PackedRun* runs, int count, uint32_t* color, uint32_t* depth)
{
    SampleRead reads[PACKED_MAX_SAMPLES];
    const unsigned uniform = m_uniformSamples ? TakeUniformSamples(runs, count, reads) : 0;
    if (!uniform || !LeavesPixels(uniform))
    {
        for (int k = 0; k < count; ++k)
        {
            const size_t row = static_cast<size_t>(runs[k].m_py) * GX_EFB_WIDTH;
            Shade(runs[k].m_x0, runs[k].m_x1, runs[k].m_py, color + row, depth + row);
        }
        Flush();
    }
    for (unsigned samples = uniform; samples; samples &= samples - 1)
        m_sampleReads[__builtin_ctz(samples)] = reads[__builtin_ctz(samples)];
}

template <class L>
unsigned PackedShader<L>::TakeUniformSamples(const PackedRun* runs, int count, SampleRead* reads)
{
    constexpr int HALF = L::COUNT / 2;
    int left = runs[0].m_x0, right = runs[0].m_x1, top = runs[0].m_py, bottom = runs[0].m_py;
    for (int k = 1; k < count; ++k)
    {
        left = std::min(left, runs[k].m_x0), right = std::max(right, runs[k].m_x1);
        top = std::min(top, runs[k].m_py), bottom = std::max(bottom, runs[k].m_py);
    }
    // The box's corner pixels in a half's lanes, their centres' offsets as a group's rows find them: a
    // coordinate with q flat, an affine plane, grows or falls along x and along y by the same float
    // operations as at every pixel between, so that the texels between the corners' lie between theirs.
    alignas(32) int32_t columns[HALF];
    alignas(32) float rows[HALF];
    for (int i = 0; i < HALF; ++i)
    {
        columns[i] = i % 2 ? right - 1 : left;
        rows[i] = static_cast<float>(i / 2 % 2 ? bottom : top) + 0.5f - m_originY;
    }
    const Float fx = L::SubF(L::AddF(L::ToFloat(L::Load(columns)), L::SetF(0.5f)), L::SetF(m_originX)),
                fy = L::LoadF(rows);
    const PackedStages& packed = m_state.m_packedStages;
    unsigned uniform = 0;
    for (unsigned samples = m_uniformSamples; samples; samples &= samples - 1)
    {
        const int k = __builtin_ctz(samples), coord = packed.m_samples[k].m_coord;
        const TiledTexelReader<L>& linear = m_laneSamples[k].m_linear;
        Floats s, t;
        Int lowColumns, highColumns, lowRows, highRows;
        TexelPairs<L> pairs[2];
        CoordinateAt(coord, Floats{fx, fx}, Floats{fy, fy}, &s, &t);
        linear.FirstTexels(s.m_low, t.m_low, &lowColumns, &lowRows);
        highColumns = lowColumns, highRows = lowRows;
        if (m_flatQ[coord])
        {
            // A point of a coordinate not a number is read as the least one, wherever its neighbours lie.
            if (L::SignBits32(
                    L::Bits(L::OrF(L::NotEqualF(s.m_low, s.m_low), L::NotEqualF(t.m_low, t.m_low)))))
                continue;
        }
        else if (!linear.Uniform(lowColumns, highColumns, lowRows, highRows, &pairs[0]))
            continue; // the corners' texels (a corner the triangle leaves out too) are not all one value
        else
        {
            // Every pixel's texels (and those of the groups' pixels past the runs, whose samples are
            // dropped): the first texels of the least and greatest of their coordinates, bounded over the
            // runs' box from the planes (FirstTexels keeps their order).
            float planes[9]; // s, t, q as the groups read them
            for (int i = 0; i < 9; ++i)
            {
                const int32_t bits = L::First32(L::Bits(m_planeLanes[9 + 3 * coord + i / 3][i % 3]));
                std::memcpy(&planes[i], &bits, sizeof(float));
            }
            // The box's last column: the last pixel of the last group of the row that reaches furthest.
            int last = left;
            for (int r = 0; r < count; ++r)
                if (runs[r].m_x1 > runs[r].m_x0)
                    last = std::max(last, runs[r].m_x0 +
                                              (runs[r].m_x1 - runs[r].m_x0 - 1) / L::COUNT * L::COUNT +
                                              L::COUNT - 1);
            auto offset = [](int pixel, float origin) { return static_cast<float>(pixel) + 0.5f - origin; };
            double low[2], high[2];
            if (!CoordinatesInBox(planes, offset(left, m_originX), offset(last, m_originX),
                                  offset(top, m_originY), offset(bottom, m_originY), low, high))
                continue;
            // As floats no nearer the middle.
            auto outward = [](double value, float toward)
            {
                const float near = static_cast<float>(value);
                return (toward < 0.0f ? near > value : near < value) ? std::nextafter(near, toward) : near;
            };
            const float inf = std::numeric_limits<float>::infinity();
            linear.FirstTexels(L::SetF(outward(low[0], -inf)), L::SetF(outward(low[1], -inf)), &lowColumns,
                               &lowRows);
            linear.FirstTexels(L::SetF(outward(high[0], inf)), L::SetF(outward(high[1], inf)), &highColumns,
                               &highRows);
        }
        if (!linear.Uniform(lowColumns, highColumns, lowRows, highRows, &pairs[0]))
            continue;
        pairs[1] = pairs[0];
        UnpackTexelPairs<L>(pairs, m_table + PACKED_SAMPLES + 4 * k);
        reads[k] = m_sampleReads[k];
        m_sampleReads[k] = &PackedShader::KeepRows;
        uniform |= 1u << k;
    }
    return uniform;
}

template <class L> bool PackedShader<L>::LeavesPixels(unsigned uniform)
{
    // The table rows that may differ from pixel to pixel: the varying colours and the texels of the samples
    // read outside `uniform`. Every other row holds one value at every pixel (constants, flat colours,
    // registers and the uniform samples' texels), and so does each op's result that does not depend on
    // those that differ (OpVaries: the glow's vertex colour times texels of 0), found op by op as they run.
    // The rows that differ are read as 0 here (each group writes its own before its ops run), so that a
    // result taken for one value wrongly would show as a pixel left out.
    const PackedStages& packed = m_state.m_packedStages;
    bool varies[PACKED_ROWS] = {};
    auto vary = [&](int row) { varies[row] = true, m_table[row] = L::Zero(); };
    for (int k = 0; k < m_varyingColorCount; ++k)
        vary(PACKED_CHANNELS + m_varyingColors[k]);
    const unsigned samplesVarying = packed.m_samplesRead & ~uniform;
    for (unsigned samples = samplesVarying; samples; samples &= samples - 1)
        for (int c = 0; c < 4; ++c)
            vary(PACKED_SAMPLES + 4 * __builtin_ctz(samples) + c);
    if (m_varyingColorCount == 0 && samplesVarying == 0)
        RunOps();
    else
        for (int r = 0; r < m_opRunCount; ++r)
            for (int i = m_opRuns[r].m_first; i < m_opRuns[r].m_first + m_opRuns[r].m_count; ++i)
            {
                const PackedOp& op = packed.m_ops[i];
                int inputs[4];
                for (int k = 0; k < 4; ++k)
                    inputs[k] = L::First32(m_table[op.m_inputs[k]]);
                const bool varying = OpVaries(op, varies, inputs);
                m_opRuns[r].m_run(m_table, &op, 1);
                varies[op.m_output] = varying;
            }
    auto first = [&](int c) { return L::First32(Result(c)) & 0xFFFF; };
    // Depth is written only where it is compared and updated: before the alpha compare where it comes
    // before texturing.
    const bool depthWritten = m_depthTest && m_state.m_pixel.m_zUpdate;
    if (!varies[packed.m_results[3]] && !m_state.m_alphaPasses[first(3)])
        return !depthWritten || !m_state.m_pixel.m_zBeforeTexture;
    // A colour of 0 that the blend adds or subtracts leaves the pixel as it was, whether the alpha compare
    // passes or not.
    const bool black = !varies[packed.m_results[0]] && !varies[packed.m_results[1]] &&
                       !varies[packed.m_results[2]] && (first(0) | first(1) | first(2)) == 0;
    return m_blackKeeps && black && !depthWritten;
}

template <class L> void PackedShader<L>::ShadeGatheredGroup()
{
    ShadeGathered(L::COUNT);
    m_gathered -= L::COUNT;
    m_secondLanes >>= L::COUNT;
    // (GATHERED_ROW lanes: two loads and stores of four, each array's.)
    auto move = [](int32_t* at)
    {
        const __m128i* from = reinterpret_cast<const __m128i*>(at + L::COUNT);
        __m128i* to = reinterpret_cast<__m128i*>(at);
        _mm_store_si128(to, _mm_load_si128(from)), _mm_store_si128(to + 1, _mm_load_si128(from + 1));
    };
    move(m_gatherX), move(m_gatherY), move(m_gatherOffsets);
    if (m_joined)
        move(m_gatherSlots);
}

template <class L> void PackedShader<L>::ShadeGathered(int count)
{
    constexpr int HALF = L::COUNT / 2;
    const int halves = count > HALF ? 2 : 1, lanes = HALF * halves;
    // The lanes past `count`, in the last half, the last pixel's: the half's first `count - lastHalf` kept.
    if (count < lanes)
    {
        const int lastHalf = lanes - HALF;
        const Int kept = L::Greater32(L::Set32(count - lastHalf), L::Iota32());
        for (int32_t* at : {m_gatherX, m_gatherY, m_gatherOffsets, m_gatherSlots})
            L::Store(at + lastHalf, Select<L>(kept, L::Load(at + lastHalf), L::Set32(at[count - 1])));
    }
    // Joined squares' second half reads its lanes (their slots, and so their origins); another group's,
    // filled by the first half alone, takes the first's values below in place of those its lanes hold.
    if (halves == 1 && m_joined)
        for (int32_t* at : {m_gatherX, m_gatherY, m_gatherOffsets, m_gatherSlots})
            std::copy(at, at + HALF, at + HALF);
    // The pixel centres' offsets from the origin (each lane's its square's where squares are joined), as
    // GroupX and a row's fy find them.
    const Float half = L::SetF(0.5f);
    auto offsets = [&](const int32_t* at, const Floats& origin) -> Floats
    {
        return {L::SubF(L::AddF(L::ToFloat(L::Load(at)), half), origin.m_low),
                L::SubF(L::AddF(L::ToFloat(L::Load(at + HALF)), half), origin.m_high)};
    };
    GroupRows rows;
    Floats originX = {L::SetF(m_originX), L::SetF(m_originX)},
           originY = {L::SetF(m_originY), L::SetF(m_originY)};
#if defined(__AVX2__)
    if constexpr (L::COUNT == 16)
        if (m_joined)
        {
            rows.m_slots[0] = L::Load(m_gatherSlots), rows.m_slots[1] = L::Load(m_gatherSlots + HALF);
            originX = {SlotLanes(m_slotOrigins[0], rows.m_slots[0]),
                       SlotLanes(m_slotOrigins[0], rows.m_slots[1])};
            originY = {SlotLanes(m_slotOrigins[1], rows.m_slots[0]),
                       SlotLanes(m_slotOrigins[1], rows.m_slots[1])};
        }
#endif
    rows.m_fx = offsets(m_gatherX, originX);
    rows.m_fy = offsets(m_gatherY, originY);
    rows.m_color[0] = rows.m_color[1] = m_gatherColor;
    rows.m_depth[0] = rows.m_depth[1] = m_gatherDepth;
    rows.m_offsets = m_gatherOffsets;
    rows.m_halves = halves;
    rows.m_whole = (1u << lanes) - 1;
    unsigned alive = rows.m_whole;
    Int z24[2] = {L::Zero(), L::Zero()};
    // The pixels of a paired triangle (ShadePair) take its planes from its origin, the lanes past `count`
    // the last pixel's.
    unsigned second = m_secondLanes;
    if (second >> (count - 1) & 1)
        second |= ~((1u << count) - 1);
    second &= rows.m_whole;
    if (halves == 1) // the second half a copy of the first, each lane with its pixel's triangle
        second |= second << HALF;
    if (m_joined) // (squares join only where groups are of sixteen lanes)
    {
#if defined(__AVX2__)
        if constexpr (L::COUNT == 16)
        {
            if (!StartGroup<true, false, true>(rows, z24, &alive))
                return;
            ReadSamples<false, true>(rows, lanes);
        }
#endif
    }
    else if (second)
    {
        // Each lane's offsets from its own triangle's origin.
        for (int h = 0; h < 2; ++h)
            rows.m_secondMasks[h] = SecondLanes(second, h);
        auto origin = [&](float first, float other) -> Floats
        {
            return {L::SelectF(rows.m_secondMasks[0], L::SetF(other), L::SetF(first)),
                    L::SelectF(rows.m_secondMasks[1], L::SetF(other), L::SetF(first))};
        };
        rows.m_fx = offsets(m_gatherX, origin(m_originX, m_secondOriginX));
        rows.m_fy = offsets(m_gatherY, origin(m_originY, m_secondOriginY));
        if (halves == 1) // (as below)
        {
            rows.m_secondMasks[1] = rows.m_secondMasks[0];
            rows.m_fx.m_high = rows.m_fx.m_low, rows.m_fy.m_high = rows.m_fy.m_low;
            if (!StartGroup<true, true>(rows, z24, &alive))
                return;
            ReadSamples<true>(rows, lanes);
        }
        else
        {
            if (!StartGroup<true, true>(rows, z24, &alive))
                return;
            ReadSamples<true>(rows, lanes);
        }
    }
    else if (halves == 1)
    {
        // The second half's lanes are the first's, and so are their values: found once.
        rows.m_fx.m_high = rows.m_fx.m_low, rows.m_fy.m_high = rows.m_fy.m_low;
        if (!StartGroup<true>(rows, z24, &alive))
            return;
        ReadSamples(rows, lanes);
    }
    else
    {
        if (!StartGroup<true>(rows, z24, &alive))
            return;
        ReadSamples(rows, lanes);
    }
    RunOps();
    FinishGroup<true>(rows, z24, alive, lanes);
}

template class PackedShader<Lanes8>;
#if defined(__AVX2__)
template class PackedShader<Lanes16>;
#endif

#endif

} // namespace gx
