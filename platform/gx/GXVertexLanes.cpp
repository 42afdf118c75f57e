// Vertices read, transformed and lit four at a time, a vertex a lane: the same products and sums in the same
// order as each vertex's own (GXVertex.cpp, GXLighting.h), so that every value and flag is the same.
#include "gx/GXVertexTransform.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <type_traits>

#if defined(__SSE2__)
namespace gx
{
bool FourInLanes(const VertexState& state, const TransformPlan& plan)
{
    const unsigned coords = (1u << state.m_numTexGens) - 1;
    return plan.m_fixedMatrix &&
           ((plan.m_plainCoords | plan.m_matrixCoords | plan.m_positionCoords) & coords) == coords;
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

// Whether every channel in use is the vertices' colours as they are (no light, no material of the register).
bool OwnColors(const VertexState& state, const TransformPlan& plan)
{
    const unsigned channels = (1u << state.m_numChans) - 1;
    return (plan.m_vertexColors & channels) == channels;
}

// Four vertices' attributes as the lanes take them, each read straight from its bytes (WholeLanes), a
// vertex's at its lane's place; what the vertices do not give as the transform reads it (a channel's colour
// 255, a normal or a coordinate 0).
struct FourAttributes
{
    __m128 m_positions[4];               // each vertex's x, y, z, then +0
    __m128 m_normals[4];                 // each vertex's x, y, z, then +0 (read where a channel is lit)
    __m128 m_colors[2][4];               // each channel's of each vertex, 0..255
    __m128 m_coords[GX_MAX_TEXCOORD][4]; // each attribute coordinate's s and t of each vertex, then +0s

    FourAttributes()
    {
        const __m128 white = _mm_set1_ps(255.0f), zero = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            m_positions[k] = m_normals[k] = zero;
            m_colors[0][k] = m_colors[1][k] = white;
            for (__m128(&coord)[4] : m_coords)
                coord[k] = zero;
        }
    }
};

// Reads the same attribute of four vertices whose stream bytes lie at at[k] into `four`, with one switch on
// its kind for the four: false where an index of any reaches past its array (BOUNDED as WholeSource's). A
// normal is read for its bound alone where no channel is `lit` (no unlit channel reads it).
template <bool BOUNDED>
[[gnu::always_inline]] inline bool ReadFour(const WholeRead& read, const uint8_t* const (&at)[4], bool lit,
                                            FourAttributes& four)
{
    return OnWholeKind(
        read.m_kind,
        [&](auto index, auto store) [[gnu::always_inline]]
        {
            constexpr WholeRead::Index INDEX = decltype(index)::value;
            constexpr WholeRead::Store STORE = decltype(store)::value;
            const uint8_t* from[4];
            for (int k = 0; k < 4; ++k)
                from[k] = WholeSource<INDEX, BOUNDED>(read, at[k] + read.m_at);
            if constexpr (BOUNDED)
                if (!from[0] || !from[1] || !from[2] || !from[3])
                    return false;
            __m128* lanes;
            if constexpr (STORE == WholeRead::COLOR_BYTES)
                lanes = four.m_colors[(read.m_target - offsetof(RawVertex, m_color)) / (4 * sizeof(float))];
            else if constexpr (STORE == WholeRead::FLOATS2_OF_8 || STORE == WholeRead::FLOATS2_OF_4)
                lanes = four.m_coords[(read.m_target - offsetof(RawVertex, m_tex)) / (2 * sizeof(float))];
            else if (read.m_target == offsetof(RawVertex, m_pos))
                lanes = four.m_positions;
            else if (lit)
                lanes = four.m_normals;
            else
                return true;
            for (int k = 0; k < 4; ++k)
                lanes[k] = WholeLanes<STORE>(from[k]);
            return true;
        });
}

// Four vertices' own, eye-space and clip positions (x, y, z and w of the four, a vertex a lane) and screen
// values, the same to the bit as TransformVertex's products and sums and ToScreen's arithmetic give each of
// them.
struct FourPositions
{
    __m128 m_given[3];
    __m128 m_eye[3];
    __m128 m_clip[4];
    __m128 m_x, m_y, m_z, m_invW;
};

// What four vertices' positions transform by, each value in every lane, set once a primitive (the state
// stays the same through it): the current position matrix's first three rows and its normal matrix, the
// projection's four rows, the viewport's and the depth's values ToScreen takes.
struct PositionEntries
{
    __m128 m_position[3][4];
    __m128 m_normal[3][3];
    __m128 m_projection[4][4];
    __m128 m_left, m_top, m_width, m_height, m_far, m_depthRange, m_zScale, m_zOffset;

    explicit PositionEntries(const VertexState& state)
    {
        const uint8_t matrix = static_cast<uint8_t>(state.m_currentMatrix);
        const float(*const position)[4] = state.m_matrices + matrix;
        const float(*const normal)[3] = state.m_normalMatrices + matrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                if (r < 3)
                    m_position[r][c] = _mm_set1_ps(position[r][c]);
                if (r < 3 && c < 3)
                    m_normal[r][c] = _mm_set1_ps(normal[r][c]);
                m_projection[r][c] = _mm_set1_ps(state.m_projection[r][c]);
            }
        const float* const viewport = state.m_viewport;
        m_left = _mm_set1_ps(viewport[0]), m_top = _mm_set1_ps(viewport[1]);
        m_width = _mm_set1_ps(viewport[2]), m_height = _mm_set1_ps(viewport[3]);
        m_far = _mm_set1_ps(viewport[5]), m_depthRange = _mm_set1_ps(viewport[5] - viewport[4]);
        m_zScale = _mm_set1_ps(state.m_zScale), m_zOffset = _mm_set1_ps(state.m_zOffset);
    }
};

[[gnu::always_inline]] inline FourPositions TransformFourPositions(const PositionEntries& entries,
                                                                   const FourAttributes& given)
{
    const __m128 one = _mm_set1_ps(1.0f);
    // A row's products in ColumnProducts's order, ((m0 x + m1 y) + m2 z) + m3 1.
    auto row = [&](const __m128(&m)[4], __m128 x, __m128 y, __m128 z)
    {
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0], x), _mm_mul_ps(m[1], y)), _mm_mul_ps(m[2], z)),
            _mm_mul_ps(m[3], one));
    };
    __m128 x = given.m_positions[0], y = given.m_positions[1], z = given.m_positions[2],
           w = given.m_positions[3];
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 eye0 = row(entries.m_position[0], x, y, z), eye1 = row(entries.m_position[1], x, y, z),
                 eye2 = row(entries.m_position[2], x, y, z);
    FourPositions four;
    four.m_given[0] = x, four.m_given[1] = y, four.m_given[2] = z;
    four.m_eye[0] = eye0, four.m_eye[1] = eye1, four.m_eye[2] = eye2;
    for (int r = 0; r < 4; ++r)
        four.m_clip[r] = row(entries.m_projection[r], eye0, eye1, eye2);
    const __m128* const clip = four.m_clip;
    // ToScreen's arithmetic (x and y limited to +-16384, depth to 0..1, a value not a number kept).
    const __m128 invW = _mm_div_ps(one, clip[3]);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
    const __m128 sx = _mm_mul_ps(clip[0], invW), sy = _mm_xor_ps(_mm_mul_ps(clip[1], invW), sign);
    auto limit = [](__m128 v)
    { return _mm_max_ps(_mm_set1_ps(-16384.0f), _mm_min_ps(_mm_set1_ps(16384.0f), v)); };
    four.m_x =
        limit(_mm_add_ps(entries.m_left, _mm_mul_ps(_mm_mul_ps(_mm_add_ps(sx, one), entries.m_width), half)));
    four.m_y =
        limit(_mm_add_ps(entries.m_top, _mm_mul_ps(_mm_mul_ps(_mm_add_ps(sy, one), entries.m_height), half)));
    const __m128 depth = _mm_add_ps(
        _mm_mul_ps(_mm_add_ps(entries.m_far, _mm_mul_ps(_mm_mul_ps(clip[2], invW), entries.m_depthRange)),
                   entries.m_zScale),
        entries.m_zOffset);
    four.m_z = _mm_andnot_ps(_mm_cmplt_ps(depth, _mm_setzero_ps()), _mm_min_ps(one, depth));
    four.m_invW = invW;
    return four;
}

// std::floor of each lane.
[[gnu::always_inline]] inline __m128 FloorLanes(__m128 v)
{
#if defined(__SSE4_1__)
    return _mm_floor_ps(v);
#else
    // Below 2^23 in magnitude the truncation, less 1 where it lies above the value, with the value's sign (a
    // -0 stays -0); from 2^23 on (or not a number) the value itself, a whole number already.
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    const __m128 floored =
        _mm_or_ps(_mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f))),
                  _mm_and_ps(v, sign));
    const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(sign, v), _mm_set1_ps(8388608.0f));
    return _mm_or_ps(_mm_and_ps(small, floored), _mm_andnot_ps(small, v));
#endif
}

// Light's components [first, first + count) of a channel's control for four vertices, a component a vector
// and a vertex a lane (each lane the same products, sums and compares in the same order as the vertex's
// own): `vertex` the channel's vertex colour components, `eye` and `normal` the eye-space position and
// normal. A value not a number passes the clamps as Light's compares pass it (max(0, v) and min(1, v) give
// v then, and keep a -0).
[[gnu::always_inline]] inline void LightFour(const VertexState& state, const ChannelCtrl& ctrl, int channel,
                                             const __m128 (&vertex)[4], const __m128 (&eye)[3],
                                             const __m128 (&normal)[3], int first, int count,
                                             __m128 (&out)[4])
{
    auto source = [&](uint8_t from, const GXColor& color, int i)
    { return from == GX_SRC_VTX ? vertex[i] : _mm_set1_ps(static_cast<float>((&color.r)[i])); };
    __m128 material[4];
    for (int i = first; i < first + count; ++i)
        material[i] = source(ctrl.m_materialSource, state.m_material[channel], i);
    if (!ctrl.m_enable)
    {
        for (int i = first; i < first + count; ++i)
            out[i] = material[i];
        return;
    }
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 sums[4];
    for (int i = first; i < first + count; ++i)
        sums[i] = _mm_div_ps(source(ctrl.m_ambientSource, state.m_ambient[channel], i), _mm_set1_ps(255.0f));
    auto dot = [](const __m128(&a)[3], const __m128(&b)[3]) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a[0], b[0]), _mm_mul_ps(a[1], b[1])), _mm_mul_ps(a[2], b[2]));
    };
    for (unsigned mask = ctrl.m_lightMask & 0xFFu; mask; mask &= mask - 1)
    {
        const GXLightObj& object = state.m_lights[__builtin_ctz(mask)];
        __m128 toLight[3];
        for (int j = 0; j < 3; ++j)
            toLight[j] = _mm_sub_ps(_mm_set1_ps(object.m_position[j]), eye[j]);
        const __m128 distance = _mm_sqrt_ps(dot(toLight, toLight));
        const __m128 beyond = _mm_cmpgt_ps(distance, zero);
        for (__m128& component : toLight)
            component = _mm_or_ps(_mm_and_ps(beyond, _mm_div_ps(component, distance)),
                                  _mm_andnot_ps(beyond, component));
        __m128 diffuse = one;
        if (ctrl.m_diffuse != GX_DF_NONE)
        {
            diffuse = dot(toLight, normal);
            if (ctrl.m_diffuse == GX_DF_CLAMP)
                diffuse = _mm_max_ps(zero, diffuse);
        }
        __m128 attenuation = one;
        if (ctrl.m_attenuation == GX_AF_SPOT)
        {
            __m128 direction[3], a[3], k[3];
            for (int j = 0; j < 3; ++j)
                direction[j] = _mm_set1_ps(object.m_direction[j]), a[j] = _mm_set1_ps(object.m_a[j]),
                k[j] = _mm_set1_ps(object.m_k[j]);
            const __m128 c = _mm_xor_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(toLight[0], direction[0]),
                                                              _mm_mul_ps(toLight[1], direction[1])),
                                                   _mm_mul_ps(toLight[2], direction[2])),
                                        _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN)));
            const __m128 angle = _mm_max_ps(
                zero, _mm_add_ps(_mm_add_ps(a[0], _mm_mul_ps(a[1], c)), _mm_mul_ps(_mm_mul_ps(a[2], c), c)));
            const __m128 falloff = _mm_add_ps(_mm_add_ps(k[0], _mm_mul_ps(k[1], distance)),
                                              _mm_mul_ps(_mm_mul_ps(k[2], distance), distance));
            attenuation = _mm_and_ps(_mm_cmpgt_ps(falloff, zero), _mm_div_ps(angle, falloff));
        }
        for (int i = first; i < first + count; ++i)
        {
            const __m128 color = _mm_set1_ps(static_cast<float>((&object.m_color.r)[i]) / 255.0f);
            sums[i] = _mm_add_ps(sums[i], _mm_mul_ps(_mm_mul_ps(color, diffuse), attenuation));
        }
    }
    for (int i = first; i < first + count; ++i)
        out[i] = FloorLanes(_mm_add_ps(_mm_mul_ps(_mm_min_ps(one, _mm_max_ps(zero, sums[i])), material[i]),
                                       _mm_set1_ps(0.5f)));
}

// The colours TransformVertex gives four vertices' channels in use, a vertex's four components a vector
// (colors[channel][k] lane k's): a channel of the vertex's colours as it is (`given`), else its material or
// lit (LightFour) and clamped to 0..255 as Clamp255 does.
[[gnu::always_inline]] inline void FourColors(const VertexState& state, const TransformPlan& plan,
                                              const PositionEntries& entries, const FourAttributes& given,
                                              const FourPositions& four, __m128 (&colors)[2][4])
{
    __m128 normal[3] = {};
    if (plan.m_lit)
    {
        __m128 x = given.m_normals[0], y = given.m_normals[1], z = given.m_normals[2], w = given.m_normals[3];
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 lanes[3] = {x, y, z};
        // TransformVertex's sums, ((n0 x + n1 y) + n2 z).
        for (int r = 0; r < 3; ++r)
            normal[r] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(entries.m_normal[r][0], lanes[0]),
                                              _mm_mul_ps(entries.m_normal[r][1], lanes[1])),
                                   _mm_mul_ps(entries.m_normal[r][2], lanes[2]));
    }
    for (int channel = 0; channel < state.m_numChans; ++channel)
    {
        if (plan.m_vertexColors & (1u << channel))
        {
            for (int k = 0; k < 4; ++k)
                colors[channel][k] = given.m_colors[channel][k];
            continue;
        }
        // The vertices' components a vector (r, g, b and a of the four), and back.
        __m128 vertex[4] = {given.m_colors[channel][0], given.m_colors[channel][1],
                            given.m_colors[channel][2], given.m_colors[channel][3]};
        _MM_TRANSPOSE4_PS(vertex[0], vertex[1], vertex[2], vertex[3]);
        __m128 out[4];
        LightFour(state, state.m_channels[channel], channel, vertex, four.m_eye, normal, 0, 3, out);
        LightFour(state, state.m_channels[2 + channel], channel, vertex, four.m_eye, normal, 3, 1, out);
        _MM_TRANSPOSE4_PS(out[0], out[1], out[2], out[3]);
        for (int k = 0; k < 4; ++k)
            colors[channel][k] = _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(255.0f), out[k]));
    }
}

// The varyings TransformVertex gives four vertices of a form FourInLanes takes, into targets[k] for each lane
// (one past the vertices repeats the last, and may be given its target): the colours of the channels in use
// (`colors`: FourColors's, or the vertices' own as `given` holds them) and each coordinate's s, t and q (of
// the vertex's coordinate or its position, `four`'s), found for the four at once (a vertex a lane: each lane
// the same products and sums in the same order as the vertex's own) and written through one transpose. A
// coordinate's s, t, q are followed by a +0, which the next coordinate's overwrites. With SCREENS, each
// vertex's varyings times its 1/w (`four`'s, a vertex a lane) too, into
// screens[k], as ToScreen gives them (the colours' two fours, a channel not in use as its target holds it;
// the coordinates' products found in lanes before their transpose).
template <bool SCREENS>
[[gnu::always_inline]] inline void FourVaryings(const VertexState& state, const TransformPlan& plan,
                                                const FourAttributes& given, const __m128 (*colors)[4],
                                                const FourPositions& four, float* const (&targets)[4],
                                                float* const (&screens)[4])
{
    const __m128 invW = four.m_invW;
    // The state's and the plan's counts and bits as values: a store of lanes may write any memory as far as
    // the compiler knows, which would read them again after each.
    const int channels = state.m_numChans, coords = state.m_numTexGens;
    const unsigned plainCoords = plan.m_plainCoords, positionCoords = plan.m_positionCoords,
                   identityCoords = plan.m_identityCoords, threeRows = plan.m_threeRows;
    const __m128 invWs[4] = {_mm_shuffle_ps(invW, invW, 0x00), _mm_shuffle_ps(invW, invW, 0x55),
                             _mm_shuffle_ps(invW, invW, 0xAA), _mm_shuffle_ps(invW, invW, 0xFF)};
    for (int k = 0; k < 4; ++k)
    {
        if (channels > 0)
            _mm_storeu_ps(targets[k], colors[0][k]);
        if (channels > 1)
            _mm_storeu_ps(targets[k] + 4, colors[1][k]);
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
    for (int coord = 0; coord < coords; ++coord)
    {
        // The four vertices' s, t and the third value of what the matrix takes (a coordinate's 1, a
        // position's z), a vertex a lane.
        __m128 s, t, third = one, q = one;
        const unsigned bit = 1u << coord;
        if (positionCoords & bit)
            s = four.m_given[0], t = four.m_given[1], third = four.m_given[2];
        else
        {
            const __m128(&pairs)[4] = given.m_coords[plan.m_coordSources[coord]];
            const __m128 low = _mm_unpacklo_ps(pairs[0], pairs[1]),
                         high = _mm_unpacklo_ps(pairs[2], pairs[3]);
            s = _mm_movelh_ps(low, high), t = _mm_movehl_ps(high, low);
        }
        if (identityCoords & bit)
            q = threeRows & bit ? third : one;
        else if (!(plainCoords & bit))
        {
            // ColumnProducts's sums of (s, t, third, 1), a row at a time: ((m0 s + m1 t) + m2 third) + m3 1.
            const __m128(*const m)[4] = plan.m_coordEntries[coord];
            auto row = [&](int r)
            {
                return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[r][0], s), _mm_mul_ps(m[r][1], t)),
                                             _mm_mul_ps(m[r][2], third)),
                                  _mm_mul_ps(m[r][3], one));
            };
            const __m128 products[3] = {row(0), row(1), threeRows & bit ? row(2) : one};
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
    // lanes at every four.
    FourAttributes given;
    const PositionEntries entries(state);
    const bool lit = plan.m_lit, ownColors = OwnColors(state, plan);
    // The stores as values (as FourVaryings's counts are).
    ClipVertex* const vertices = out.m_vertices;
    ScreenVertex* const screenStore = out.m_screens;
    uint8_t* const flagStore = out.m_flags;
    // The four from `done` on, `whole` when all four lanes are vertices (their places one after another).
    auto fourFrom = [&](int done, auto whole) __attribute__((always_inline))
    {
        // The lanes past the vertices repeat the last, and write its place again with the same values.
        const int last = decltype(whole)::value ? 3 : std::min(3, n - done - 1);
        const int places[4] = {first + done, first + done + std::min(1, last),
                               first + done + std::min(2, last), first + done + last};
        const uint8_t* at[4];
        for (int k = 0; k < 4; ++k)
            at[k] = data + static_cast<size_t>(index(places[k] - first)) * vertexSize;
        for (int a = 0; a < attributes; ++a)
            if (!ReadFour<BOUNDED>(wholes[a], at, lit, given))
                return false;
        const FourPositions four = TransformFourPositions(entries, given);
        __m128 colors[2][4];
        if (!ownColors)
            FourColors(state, plan, entries, given, four, colors);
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
            targets[k] = vertices[places[k]].m_varyings;
            screenTargets[k] = screenStore[places[k]].m_varyings;
        }
        // The screen vertex of one behind the eye is written too: nothing reads it (VERTEX_IN_FRONT).
        FourVaryings<true>(state, plan, given, ownColors ? given.m_colors : colors, four, targets,
                           screenTargets);
        for (int k = 0; k < 4; ++k)
        {
            _mm_storeu_ps(vertices[places[k]].m_clip, clips[k]);
            flagStore[places[k]] = static_cast<uint8_t>(laneFlags >> 8 * k);
            _mm_storeu_ps(&screenStore[places[k]].m_x, screens[k]);
        }
        return true;
    };
    int done = 0;
    for (; done + 4 <= n; done += 4)
        if (!fourFrom(done, std::true_type()))
            return false;
    return done == n || fourFrom(done, std::false_type());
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
    // What the transform reads of an attribute the points do not give, once: a form's reads write the same
    // lanes at every four.
    FourAttributes given;
    const PositionEntries entries(state);
    const bool ownColors = OwnColors(state, plan);
    const int varyings = VaryingCount(state);
    for (int first = 0; first < count; first += 4)
    {
        // The lanes past the block repeat its last point.
        const int lanes = std::min(4, count - first);
        const uint8_t* at[4];
        for (int k = 0; k < 4; ++k)
            at[k] = data + static_cast<size_t>(first + std::min(k, lanes - 1)) * vertexSize;
        for (int a = 0; a < attributes; ++a)
            if (!ReadFour<false>(wholes[a], at, plan.m_lit, given))
                return false;
        const FourPositions four = TransformFourPositions(entries, given);
        __m128 colors[2][4];
        if (!ownColors)
            FourColors(state, plan, entries, given, four, colors);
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
        FourVaryings<false>(state, plan, given, ownColors ? given.m_colors : colors, four, targets, targets);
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
