// Vertices read and transformed four at a time, a vertex a lane: the same products and sums in the same order
// as each vertex's own (GXVertex.cpp), so that every value and flag is the same to the bit.
#include "gx/GXVertexTransform.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
namespace gx
{
bool FourInLanes(const VertexState& state, const TransformPlan& plan)
{
    const unsigned channels = (1u << state.m_numChans) - 1, coords = (1u << state.m_numTexGens) - 1;
    return plan.m_fixedMatrix && !plan.m_lit && (plan.m_vertexColors & channels) == channels &&
           ((plan.m_plainCoords | plan.m_matrixCoords) & coords) == coords;
}

bool BoundedArrays(const VertexReading& reading, const WholeRead* wholes)
{
    bool bounded = false;
    for (int a = 0; a < reading.m_count; ++a)
        bounded = bounded || (reading.m_reads[a].m_desc != GX_DIRECT && wholes[a].m_limit != SIZE_MAX);
    return bounded;
}

namespace
{

// Four vertices' clip positions (x, y, z and w of the four, a vertex a lane) and screen values, the same to
// the bit as TransformVertex's products and sums and ToScreen's arithmetic give each of them.
struct FourPositions
{
    __m128 m_clip[4];
    __m128 m_x, m_y, m_z, m_invW;
};

[[gnu::always_inline]] inline FourPositions TransformFourPositions(const VertexState& state,
                                                                   const RawVertex (&raws)[4])
{
    const float(*const position)[4] = state.m_matrices + static_cast<uint8_t>(state.m_currentMatrix);
    const float(*const projection)[4] = state.m_projection;
    const float* const viewport = state.m_viewport;
    const __m128 one = _mm_set1_ps(1.0f);
    // A row's products in ColumnProducts's order, ((m0 x + m1 y) + m2 z) + m3 1.
    auto row = [&](const float* m, __m128 x, __m128 y, __m128 z)
    {
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0]), x), _mm_mul_ps(_mm_set1_ps(m[1]), y)),
                       _mm_mul_ps(_mm_set1_ps(m[2]), z)),
            _mm_mul_ps(_mm_set1_ps(m[3]), one));
    };
    __m128 x = _mm_loadu_ps(raws[0].m_pos), y = _mm_loadu_ps(raws[1].m_pos), z = _mm_loadu_ps(raws[2].m_pos),
           w = _mm_loadu_ps(raws[3].m_pos);
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 eye0 = row(position[0], x, y, z), eye1 = row(position[1], x, y, z),
                 eye2 = row(position[2], x, y, z);
    FourPositions four;
    for (int r = 0; r < 4; ++r)
        four.m_clip[r] = row(projection[r], eye0, eye1, eye2);
    const __m128* const clip = four.m_clip;
    // ToScreen's arithmetic (x and y limited to +-16384, depth to 0..1, a value not a number kept).
    const __m128 invW = _mm_div_ps(one, clip[3]);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
    const __m128 sx = _mm_mul_ps(clip[0], invW), sy = _mm_xor_ps(_mm_mul_ps(clip[1], invW), sign);
    auto limit = [](__m128 v)
    { return _mm_max_ps(_mm_set1_ps(-16384.0f), _mm_min_ps(_mm_set1_ps(16384.0f), v)); };
    four.m_x = limit(_mm_add_ps(_mm_set1_ps(viewport[0]),
                                _mm_mul_ps(_mm_mul_ps(_mm_add_ps(sx, one), _mm_set1_ps(viewport[2])), half)));
    four.m_y = limit(_mm_add_ps(_mm_set1_ps(viewport[1]),
                                _mm_mul_ps(_mm_mul_ps(_mm_add_ps(sy, one), _mm_set1_ps(viewport[3])), half)));
    const __m128 depth = _mm_add_ps(
        _mm_mul_ps(_mm_add_ps(_mm_set1_ps(viewport[5]),
                              _mm_mul_ps(_mm_mul_ps(clip[2], invW), _mm_set1_ps(viewport[5] - viewport[4]))),
                   _mm_set1_ps(state.m_zScale)),
        _mm_set1_ps(state.m_zOffset));
    four.m_z = _mm_andnot_ps(_mm_cmplt_ps(depth, _mm_setzero_ps()), _mm_min_ps(one, depth));
    four.m_invW = invW;
    return four;
}

// The varyings TransformVertex gives four vertices of a form FourInLanes takes, into targets[k] for each lane
// (one past the vertices repeats the last, and may be given its target): the colours of the channels in use
// (read whole, bytes, which their clamp to 0..255 keeps) and each coordinate's s, t and q, found for the four
// at once (a vertex a lane: each lane the same products and sums in the same order as the vertex's own) and
// written through one transpose. A coordinate's s, t, q are followed by a +0, which the next coordinate's
// overwrites. With SCREENS, each vertex's varyings times its 1/w (`invW`, a vertex a lane) too, into
// screens[k], as ToScreen gives them (the colours' two fours, a channel not in use as its target holds it;
// the coordinates' products found in lanes before their transpose).
template <bool SCREENS>
[[gnu::always_inline]] inline void FourVaryings(const VertexState& state, const TransformPlan& plan,
                                                const RawVertex (&raws)[4], float* const (&targets)[4],
                                                __m128 invW, float* const (&screens)[4])
{
    const __m128 invWs[4] = {_mm_shuffle_ps(invW, invW, 0x00), _mm_shuffle_ps(invW, invW, 0x55),
                             _mm_shuffle_ps(invW, invW, 0xAA), _mm_shuffle_ps(invW, invW, 0xFF)};
    // Each channel's colour copied at a size known at once (a copy of a size found as it runs is a call).
    for (int k = 0; k < 4; ++k)
    {
        if (state.m_numChans > 0)
            std::memcpy(targets[k], raws[k].m_color[0], 4 * sizeof(float));
        if (state.m_numChans > 1)
            std::memcpy(targets[k] + 4, raws[k].m_color[1], 4 * sizeof(float));
        if constexpr (SCREENS)
        {
            _mm_storeu_ps(screens[k], _mm_mul_ps(_mm_loadu_ps(targets[k]), invWs[k]));
            _mm_storeu_ps(screens[k] + 4, _mm_mul_ps(_mm_loadu_ps(targets[k] + 4), invWs[k]));
        }
    }
    const __m128 one = _mm_set1_ps(1.0f);
    // Stores a coordinate's four vertices' values (a vertex a lane in s, t, q) at `at` of each vertex's
    // varyings, each followed by a +0 where it lies inside them.
    auto store = [&](__m128 s, __m128 t, __m128 q, int at, float* const(&to)[4])
    {
        __m128 after = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(s, t, q, after);
        const __m128 stq[4] = {s, t, q, after};
        for (int k = 0; k < 4; ++k)
        {
            if (at + 4 <= MAX_VARYINGS)
                _mm_storeu_ps(to[k] + at, stq[k]);
            else
            {
                _mm_storel_pi(reinterpret_cast<__m64*>(to[k] + at), stq[k]);
                _mm_store_ss(to[k] + at + 2, _mm_movehl_ps(stq[k], stq[k]));
            }
        }
    };
    for (int coord = 0; coord < state.m_numTexGens; ++coord)
    {
        // The four vertices' s and t, a vertex a lane.
        const int source = plan.m_coordSources[coord];
        auto pair = [&](int k) {
            return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(raws[k].m_tex[source])));
        };
        const __m128 low = _mm_unpacklo_ps(pair(0), pair(1)), high = _mm_unpacklo_ps(pair(2), pair(3));
        __m128 s = _mm_movelh_ps(low, high), t = _mm_movehl_ps(high, low), q = one;
        const unsigned bit = 1u << coord;
        if (!(plan.m_plainCoords & bit))
        {
            // ColumnProducts's sums of (s, t, 1, 1), a row at a time: ((m0 s + m1 t) + m2 1) + m3 1.
            const __m128(*const m)[4] = plan.m_coordEntries[coord];
            auto row = [&](int r)
            {
                return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[r][0], s), _mm_mul_ps(m[r][1], t)),
                                             _mm_mul_ps(m[r][2], one)),
                                  _mm_mul_ps(m[r][3], one));
            };
            const __m128 products[3] = {row(0), row(1), plan.m_threeRows & bit ? row(2) : one};
            s = products[0], t = products[1], q = products[2];
        }
        const int at = 8 + 3 * coord;
        store(s, t, q, at, targets);
        if constexpr (SCREENS)
            store(_mm_mul_ps(s, invW), _mm_mul_ps(t, invW), _mm_mul_ps(q, invW), at, screens);
    }
}

// TransformFours with the stream vertex of the i-th place index(i), each attribute's reads of the four after
// one look at its form.
template <bool BOUNDED, class Index>
bool FoursOf(const VertexState& state, const TransformPlan& plan, const WholeRead* wholes, int attributes,
             const uint8_t* data, size_t vertexSize, const TransformedVertices& out, int n, int first,
             const Index& index)
{
    // What the transform reads of an attribute the vertices do not give, once: a form's reads write the same
    // fields at every vertex.
    RawVertex raws[4];
    for (RawVertex& raw : raws)
    {
        std::fill(std::begin(raw.m_normal), std::end(raw.m_normal), 0.0f);
        std::fill(&raw.m_color[0][0], &raw.m_color[0][0] + 8, 255.0f);
        std::fill(&raw.m_tex[0][0], &raw.m_tex[0][0] + 2 * GX_MAX_TEXCOORD, 0.0f);
    }
    for (int done = 0; done < n; done += 4)
    {
        // The lanes past the vertices repeat the last, and write its place again with the same values.
        const int last = std::min(3, n - done - 1);
        const int places[4] = {first + done, first + done + std::min(1, last),
                               first + done + std::min(2, last), first + done + last};
        const uint8_t* at[4];
        for (int k = 0; k < 4; ++k)
            at[k] = data + static_cast<size_t>(index(places[k] - first)) * vertexSize;
        for (int a = 0; a < attributes; ++a)
            if (!ReadWholeOfFour<BOUNDED>(wholes[a], at, raws))
                return false;
        const FourPositions four = TransformFourPositions(state, raws);
        // VertexFlags's planes four vertices at a time.
        const __m128* const clip = four.m_clip;
        const __m128 zero = _mm_setzero_ps();
        const __m128 band = _mm_mul_ps(_mm_set1_ps(GUARD_BAND), clip[3]);
        auto atLeastZero = [&](__m128 distance) { return _mm_cmpge_ps(distance, zero); };
        const __m128 sides = _mm_and_ps(
            _mm_and_ps(atLeastZero(_mm_sub_ps(band, clip[0])), atLeastZero(_mm_add_ps(band, clip[0]))),
            _mm_and_ps(atLeastZero(_mm_sub_ps(band, clip[1])), atLeastZero(_mm_add_ps(band, clip[1]))));
        const __m128 others = _mm_and_ps(
            _mm_and_ps(atLeastZero(_mm_add_ps(clip[2], clip[3])),
                       atLeastZero(_mm_xor_ps(clip[2], _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN))))),
            atLeastZero(_mm_sub_ps(clip[3], _mm_set1_ps(1e-6f))));
        const unsigned insides = static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(sides, others)));
        const unsigned inFronts = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnle_ps(clip[3], zero)));
        // In front: w not at or below 0 (one not a number included). Each lane's flags a byte, lane k's at
        // bit 8k: a lane's bit of a mask moved to its byte's first bit by one product (the four shifted
        // copies' bits lie apart, so none carries into another).
        auto bytes = [](unsigned mask) { return (mask * 0x00204081u) & 0x01010101u; };
        const uint32_t laneFlags = bytes(insides) * VERTEX_INSIDE | bytes(inFronts) * VERTEX_IN_FRONT;
        __m128 screenX = four.m_x, screenY = four.m_y, screenZ = four.m_z, screenW = four.m_invW;
        _MM_TRANSPOSE4_PS(screenX, screenY, screenZ, screenW);
        const __m128 screens[4] = {screenX, screenY, screenZ, screenW};
        __m128 clips[4] = {clip[0], clip[1], clip[2], clip[3]};
        _MM_TRANSPOSE4_PS(clips[0], clips[1], clips[2], clips[3]);
        float* targets[4];
        float* screenTargets[4];
        for (int k = 0; k < 4; ++k)
        {
            targets[k] = out.m_vertices[places[k]].m_varyings;
            screenTargets[k] = out.m_screens[places[k]].m_varyings;
        }
        // The screen vertex of one behind the eye is written too: nothing reads it (VERTEX_IN_FRONT).
        FourVaryings<true>(state, plan, raws, targets, four.m_invW, screenTargets);
        for (int k = 0; k < 4; ++k)
        {
            _mm_storeu_ps(out.m_vertices[places[k]].m_clip, clips[k]);
            out.m_flags[places[k]] = static_cast<uint8_t>(laneFlags >> 8 * k);
            _mm_storeu_ps(&out.m_screens[places[k]].m_x, screens[k]);
        }
    }
    return true;
}

} // namespace

bool TransformFours(const VertexState& state, const TransformPlan& plan, const WholeRead* wholes,
                    int attributes, bool bounded, const uint8_t* data, size_t vertexSize,
                    const TransformedVertices& out, int n, int first, const uint32_t* firsts)
{
    auto inOrder = [](int i) { return i; };
    auto listed = [firsts](int i) { return static_cast<int>(firsts[i]); };
    if (bounded)
        return firsts
                   ? FoursOf<true>(state, plan, wholes, attributes, data, vertexSize, out, n, first, listed)
                   : FoursOf<true>(state, plan, wholes, attributes, data, vertexSize, out, n, first, inOrder);
    return firsts ? FoursOf<false>(state, plan, wholes, attributes, data, vertexSize, out, n, first, listed)
                  : FoursOf<false>(state, plan, wholes, attributes, data, vertexSize, out, n, first, inOrder);
}

bool TransformPointBlock(const VertexState& state, const VertexReading& reading, const uint8_t* data,
                         const uint8_t* end, int count, const TransformedVertices& out)
{
    const TransformPlan plan = PlanTransform(state);
    if (!FourInLanes(state, plan))
        return false;
    const size_t vertexSize = reading.m_vertexSize;
    if (static_cast<size_t>(end - data) < vertexSize * static_cast<size_t>(count))
        return false;
    WholeRead wholes[GX_VA_MAX_ATTR];
    const int attributes = reading.m_count;
    for (int a = 0, at = 0; a < attributes; at += reading.m_reads[a++].m_bytes)
    {
        wholes[a] = WholeReadOf(state, reading.m_reads[a], static_cast<size_t>(at), false);
        if (!wholes[a].m_whole)
            return false;
    }
    // What the transform reads of an attribute the vertices do not give, once: a form's reads write the
    // same fields at every point.
    RawVertex raws[4];
    for (RawVertex& raw : raws)
    {
        std::fill(std::begin(raw.m_normal), std::end(raw.m_normal), 0.0f);
        std::fill(&raw.m_color[0][0], &raw.m_color[0][0] + 8, 255.0f);
        std::fill(&raw.m_tex[0][0], &raw.m_tex[0][0] + 2 * GX_MAX_TEXCOORD, 0.0f);
    }
    const int varyings = VaryingCount(state);
    for (int first = 0; first < count; first += 4)
    {
        // The lanes past the block repeat its last point.
        const int lanes = std::min(4, count - first);
        const uint8_t* at[4];
        for (int k = 0; k < 4; ++k)
            at[k] = data + static_cast<size_t>(first + std::min(k, lanes - 1)) * vertexSize;
        for (int a = 0; a < attributes; ++a)
            if (!ReadWholeOfFour<false>(wholes[a], at, raws))
                return false;
        const FourPositions four = TransformFourPositions(state, raws);
        __m128 screenX = four.m_x, screenY = four.m_y, screenZ = four.m_z, screenW = four.m_invW;
        _MM_TRANSPOSE4_PS(screenX, screenY, screenZ, screenW);
        const __m128 screens[4] = {screenX, screenY, screenZ, screenW};
        __m128 clips[4] = {four.m_clip[0], four.m_clip[1], four.m_clip[2], four.m_clip[3]};
        _MM_TRANSPOSE4_PS(clips[0], clips[1], clips[2], clips[3]);
        alignas(16) float invWs[4];
        _mm_store_ps(invWs, four.m_invW);
        // The varyings as the transform leaves them (one of a channel not in use +0).
        alignas(16) float values[4][MAX_VARYINGS];
        const __m128 zero = _mm_setzero_ps();
        for (int k = 0; k < lanes; ++k)
        {
            _mm_store_ps(values[k], zero), _mm_store_ps(values[k] + 4, zero);
            _mm_store_ps(values[k] + (varyings - 1) / 4 * 4, zero); // past the last coordinate's
        }
        float* const targets[4] = {values[0], values[1], values[2], values[3]};
        FourVaryings<false>(state, plan, raws, targets, four.m_invW, targets);
        for (int k = 0; k < lanes; ++k)
        {
            const int place = first + k;
            _mm_storeu_ps(out.m_vertices[place].m_clip, clips[k]);
            ScreenVertex& screen = out.m_screens[place];
            _mm_storeu_ps(&screen.m_x, screens[k]);
            // Times 1/w four at a time.
            const __m128 lanesInvW = _mm_set1_ps(invWs[k]);
            for (int i = 0; i < varyings; i += 4)
                _mm_storeu_ps(screen.m_varyings + i, _mm_mul_ps(_mm_load_ps(values[k] + i), lanesInvW));
        }
    }
    return true;
}
} // namespace gx
#endif
