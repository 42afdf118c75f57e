// Vertex processing: vertices read (GXVertexRead.h), transformed (four at a time: GXVertexLanes.cpp) and lit
// (GXLighting.h), texture-coordinate generation, primitive assembly, clipping and culling.
#include "gx/GXInternal.h"
#include "gx/GXLighting.h"
#include "gx/GXVertexCache.h"
#include "gx/GXVertexRead.h"
#include "gx/GXVertexTransform.h"
#include "host/HostAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{
namespace
{

#if defined(__SSE2__)
// Four rows as their columns, the products of ColumnProducts.
inline Columns ColumnsOf(const float (*rows)[4])
{
    Columns out{{_mm_loadu_ps(rows[0]), _mm_loadu_ps(rows[1]), _mm_loadu_ps(rows[2]), _mm_loadu_ps(rows[3])}};
    _MM_TRANSPOSE4_PS(out.m_columns[0], out.m_columns[1], out.m_columns[2], out.m_columns[3]);
    return out;
}

// Four rows' products with (x, y, z, w) at once, each row's sum in MultiplyRows's order.
inline __m128 ColumnProducts(const Columns& rows, __m128 x, __m128 y, __m128 z, __m128 w)
{
    const __m128* c = rows.m_columns;
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], y)), _mm_mul_ps(c[2], z)),
                      _mm_mul_ps(c[3], w));
}

inline __m128 RowProducts(const float (*rows)[4], const float in[4])
{
    return ColumnProducts(ColumnsOf(rows), _mm_set1_ps(in[0]), _mm_set1_ps(in[1]), _mm_set1_ps(in[2]),
                          _mm_set1_ps(in[3]));
}
#endif

// The first `count` rows' products with `in` (four rows readable from `rows`: a texture matrix's or a
// post-transform matrix's, the rows after it inside the matrices).
static_assert(sizeof(VertexState::m_matrices) / sizeof(VertexState::m_matrices[0]) >= GX_IDENTITY + 3 &&
              sizeof(VertexState::m_postMatrices) / sizeof(VertexState::m_postMatrices[0]) >=
                  GX_PTIDENTITY - GX_PTTEXMTX0 + 3);
void MultiplyRows(const float (*rows)[4], const float in[4], int count, float* out)
{
#if defined(__SSE2__)
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, RowProducts(rows, in));
    for (int row = 0; row < count; ++row)
        out[row] = lanes[row];
#else
    for (int row = 0; row < count; ++row)
        out[row] = rows[row][0] * in[0] + rows[row][1] * in[1] + rows[row][2] * in[2] + rows[row][3] * in[3];
#endif
}

// The four colour components clamped to 0..255 (a value not a number kept).
void Clamp255(float color[4])
{
#if defined(__SSE2__)
    // min(255, v) and max(0, v) give v where it is not a number, as the compares below.
    _mm_storeu_ps(color, _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(255.0f), _mm_loadu_ps(color))));
#else
    for (int i = 0; i < 4; ++i)
        color[i] = color[i] < 0.0f ? 0.0f : (color[i] > 255.0f ? 255.0f : color[i]);
#endif
}

// Whether a channel in use is lit (its colour or its alpha), which alone reads the normal.
bool LitChannels(const VertexState& state)
{
    bool lit = false;
    for (int channel = 0; channel < state.m_numChans; ++channel)
        lit = lit || state.m_channels[channel].m_enable || state.m_channels[2 + channel].m_enable;
    return lit;
}

} // namespace

TransformPlan PlanTransform(const VertexState& state)
{
    TransformPlan plan;
    plan.m_lit = LitChannels(state);
    plan.m_fixedMatrix = state.m_desc[GX_VA_PNMTXIDX] == GX_NONE;
#if defined(__SSE2__)
    if (plan.m_fixedMatrix)
    {
        plan.m_position = ColumnsOf(state.m_matrices + static_cast<uint8_t>(state.m_currentMatrix));
        plan.m_projection = ColumnsOf(state.m_projection);
    }
#endif
    for (int channel = 0; channel < state.m_numChans; ++channel)
    {
        const ChannelCtrl& rgb = state.m_channels[channel];
        const ChannelCtrl& alpha = state.m_channels[2 + channel];
        if (!rgb.m_enable && !alpha.m_enable && rgb.m_materialSource == GX_SRC_VTX &&
            alpha.m_materialSource == GX_SRC_VTX)
            plan.m_vertexColors |= static_cast<uint8_t>(1u << channel);
    }
    for (int coord = 0; coord < state.m_numTexGens; ++coord)
    {
        const TexGen& texGen = state.m_texGens[coord];
        const bool fromPosition = texGen.m_source == GX_TG_POS;
        if (!(fromPosition || (texGen.m_source >= GX_TG_TEX0 && texGen.m_source <= GX_TG_TEX7)) ||
            state.m_desc[GX_VA_TEX0MTXIDX + coord] || texGen.m_normalize ||
            texGen.m_postMatrix != GX_PTIDENTITY)
            continue;
        const uint8_t bit = static_cast<uint8_t>(1u << coord);
        const bool identity = texGen.m_matrix >= GX_IDENTITY;
#if defined(__SSE2__)
        plan.m_threeRows |= texGen.m_func == GX_TG_MTX3x4 ? bit : 0;
        if (!identity)
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    plan.m_coordEntries[coord][row][column] =
                        _mm_set1_ps(state.m_matrices[texGen.m_matrix + row][column]);
        if (fromPosition)
        {
            plan.m_positionCoords |= bit;
            plan.m_identityCoords |= identity ? bit : 0;
            continue;
        }
#else
        if (fromPosition)
            continue;
#endif
        plan.m_coordSources[coord] = static_cast<int8_t>(texGen.m_source - GX_TG_TEX0);
        if (identity)
            plan.m_plainCoords |= bit;
#if defined(__SSE2__)
        else
        {
            plan.m_matrixCoords |= bit;
            plan.m_coordColumns[coord] = ColumnsOf(state.m_matrices + texGen.m_matrix);
        }
#endif
    }
    return plan;
}

namespace
{

// Transforms a vertex read into clip space with its colours and coordinates, as `plan` (PlanTransform) says.
[[gnu::always_inline]] inline void TransformVertex(const VertexState& state, const TransformPlan& plan,
                                                   const RawVertex& vertex, ClipVertex& out)
{
    const bool lit = plan.m_lit;
    float eye[4] = {0, 0, 0, 1.0f};
#if defined(__SSE2__)
    // Both products four rows at a time, each row's sum in MultiplyRows's order (its fourth lane of the
    // position matrix, the row after it, left out).
    {
        static_assert(sizeof(state.m_matrices) / sizeof(state.m_matrices[0]) >= 30 + 4);
        const Columns position =
            plan.m_fixedMatrix ? plan.m_position : ColumnsOf(state.m_matrices + vertex.m_posMatrix);
        const Columns& projection = plan.m_fixedMatrix ? plan.m_projection : ColumnsOf(state.m_projection);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 eyeLanes =
            ColumnProducts(position, _mm_set1_ps(vertex.m_pos[0]), _mm_set1_ps(vertex.m_pos[1]),
                           _mm_set1_ps(vertex.m_pos[2]), one);
        _mm_storeu_ps(out.m_clip,
                      ColumnProducts(projection, _mm_shuffle_ps(eyeLanes, eyeLanes, _MM_SHUFFLE(0, 0, 0, 0)),
                                     _mm_shuffle_ps(eyeLanes, eyeLanes, _MM_SHUFFLE(1, 1, 1, 1)),
                                     _mm_shuffle_ps(eyeLanes, eyeLanes, _MM_SHUFFLE(2, 2, 2, 2)), one));
        if (lit)
        {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, eyeLanes);
            eye[0] = lanes[0], eye[1] = lanes[1], eye[2] = lanes[2];
        }
    }
#else
    const float position[4] = {vertex.m_pos[0], vertex.m_pos[1], vertex.m_pos[2], 1.0f};
    MultiplyRows(state.m_matrices + vertex.m_posMatrix, position, 3, eye);
    MultiplyRows(state.m_projection, eye, 4, out.m_clip);
#endif

    // The normal in eye space, which only lit channels read.
    float eyeNormal[3] = {0, 0, 0};
    const float(*normalMatrix)[3] = state.m_normalMatrices + vertex.m_posMatrix;
    for (int row = 0; row < 3 && lit; ++row)
        eyeNormal[row] = normalMatrix[row][0] * vertex.m_normal[0] + normalMatrix[row][1] * vertex.m_normal[1] +
                         normalMatrix[row][2] * vertex.m_normal[2];

    for (int channel = 0; channel < state.m_numChans; ++channel)
    {
        float* color = out.m_varyings + 4 * channel;
        const ChannelCtrl& rgb = state.m_channels[channel];
        const ChannelCtrl& alpha = state.m_channels[2 + channel];
        if (plan.m_vertexColors & (1u << channel))
            std::memcpy(color, vertex.m_color[channel], 4 * sizeof(float));
        else if (!rgb.m_enable && !alpha.m_enable)
        {
            Material(state, rgb, channel, vertex, 0, 3, color);
            Material(state, alpha, channel, vertex, 3, 1, color);
        }
        else
        {
            Light(state, rgb, channel, vertex, eye, eyeNormal, 0, 3, color);
            Light(state, alpha, channel, vertex, eye, eyeNormal, 3, 1, color);
        }
        Clamp255(color);
    }

    for (int coord = 0; coord < state.m_numTexGens; ++coord)
    {
        float* target = out.m_varyings + 8 + 3 * coord;
        const unsigned bit = 1u << coord;
        if (plan.m_plainCoords & bit)
        {
            const float* tex = vertex.m_tex[plan.m_coordSources[coord]];
            target[0] = tex[0], target[1] = tex[1], target[2] = 1.0f;
            continue;
        }
#if defined(__SSE2__)
        if (plan.m_matrixCoords & bit)
        {
            // MultiplyRows's products of (s, t, 1, 1): three rows, or two and a q of 1.
            const float* tex = vertex.m_tex[plan.m_coordSources[coord]];
            const __m128 one = _mm_set1_ps(1.0f);
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, ColumnProducts(plan.m_coordColumns[coord], _mm_set1_ps(tex[0]),
                                               _mm_set1_ps(tex[1]), one, one));
            target[0] = lanes[0], target[1] = lanes[1], target[2] = plan.m_threeRows & bit ? lanes[2] : 1.0f;
            continue;
        }
#endif
        const TexGen& texGen = state.m_texGens[coord];
        float in[4] = {0, 0, 1, 1};
        if (texGen.m_source == GX_TG_POS)
            in[0] = vertex.m_pos[0], in[1] = vertex.m_pos[1], in[2] = vertex.m_pos[2];
        else if (texGen.m_source == GX_TG_NRM)
            in[0] = vertex.m_normal[0], in[1] = vertex.m_normal[1], in[2] = vertex.m_normal[2];
        else if (texGen.m_source >= GX_TG_TEX0 && texGen.m_source <= GX_TG_TEX7)
            in[0] = vertex.m_tex[texGen.m_source - GX_TG_TEX0][0], in[1] = vertex.m_tex[texGen.m_source - GX_TG_TEX0][1];
        float stq[3] = {0, 0, 1};
        const uint32_t id = state.m_desc[GX_VA_TEX0MTXIDX + coord] ? vertex.m_texMatrix[coord] : texGen.m_matrix;
        const bool identity = id >= GX_IDENTITY;
        if (texGen.m_func == GX_TG_MTX3x4)
        {
            if (identity)
                stq[0] = in[0], stq[1] = in[1], stq[2] = in[2];
            else
                MultiplyRows(state.m_matrices + id, in, 3, stq);
        }
        else
        {
            if (identity)
                stq[0] = in[0], stq[1] = in[1];
            else
                MultiplyRows(state.m_matrices + id, in, 2, stq);
        }
        if (texGen.m_normalize)
        {
            const float length = std::sqrt(stq[0] * stq[0] + stq[1] * stq[1] + stq[2] * stq[2]);
            if (length > 0.0f)
                for (float& value : stq)
                    value /= length;
        }
        if (texGen.m_postMatrix != GX_PTIDENTITY)
        {
            const float post[4] = {stq[0], stq[1], stq[2], 1.0f};
            MultiplyRows(state.m_postMatrices + (texGen.m_postMatrix - GX_PTTEXMTX0), post, 3, stq);
        }
        target[0] = stq[0], target[1] = stq[1], target[2] = stq[2];
    }
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t, int varyings)
{
    ClipVertex out;
    for (int i = 0; i < 4; ++i)
        out.m_clip[i] = a.m_clip[i] + (b.m_clip[i] - a.m_clip[i]) * t;
    for (int i = 0; i < varyings; ++i)
        out.m_varyings[i] = a.m_varyings[i] + (b.m_varyings[i] - a.m_varyings[i]) * t;
    return out;
}

constexpr int CLIP_PLANES = 7;

float PlaneDistance(const ClipVertex& v, int plane)
{
    const float x = v.m_clip[0], y = v.m_clip[1], z = v.m_clip[2], w = v.m_clip[3];
    switch (plane)
    {
    case 0: return z + w;                 // near
    case 1: return -z;                    // far
    case 2: return GUARD_BAND * w - x;
    case 3: return GUARD_BAND * w + x;
    case 4: return GUARD_BAND * w - y;
    case 5: return GUARD_BAND * w + y;
    default: return w - 1e-6f;
    }
}

// Writes the screen vertex of v in place (a copy of a returned one would load it whole as its fields were just
// stored one by one).
inline void ToScreen(const VertexState& state, const ClipVertex& v, int varyings, ScreenVertex& out)
{
    const float invW = 1.0f / v.m_clip[3];
    const float* viewport = state.m_viewport;
#if defined(__SSE2__)
    // x and y at once, in the same arithmetic (1 less a value is 1 plus it negated), limited to +-16384
    // (min(16384, v) and max(-16384, v) give v where it is not a number, as the compares below).
    {
        const __m128 scaled = _mm_set_ps(0.0f, 0.0f, -(v.m_clip[1] * invW), v.m_clip[0] * invW);
        const __m128 half = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(scaled, _mm_set1_ps(1.0f)),
                                                  _mm_set_ps(0.0f, 0.0f, viewport[3], viewport[2])),
                                       _mm_set1_ps(0.5f));
        const __m128 xy = _mm_add_ps(_mm_set_ps(0.0f, 0.0f, viewport[1], viewport[0]), half);
        const __m128 limited = _mm_max_ps(_mm_set1_ps(-16384.0f), _mm_min_ps(_mm_set1_ps(16384.0f), xy));
        out.m_x = _mm_cvtss_f32(limited);
        out.m_y = _mm_cvtss_f32(_mm_shuffle_ps(limited, limited, 1));
    }
#else
    auto limit = [](float value) { return value < -16384.0f ? -16384.0f : (value > 16384.0f ? 16384.0f : value); };
    out.m_x = limit(viewport[0] + (v.m_clip[0] * invW + 1.0f) * viewport[2] * 0.5f);
    out.m_y = limit(viewport[1] + (1.0f - v.m_clip[1] * invW) * viewport[3] * 0.5f);
#endif
    const float depth = (viewport[5] + v.m_clip[2] * invW * (viewport[5] - viewport[4])) * state.m_zScale + state.m_zOffset;
    out.m_z = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
    out.m_invW = invW;
    int i = 0;
#if defined(__SSE2__)
    // Four at a time: the last four may reach past the varyings in use, within both arrays.
    static_assert(MAX_VARYINGS % 4 == 0);
    const __m128 lanesInvW = _mm_set1_ps(invW);
    for (; i < varyings; i += 4)
        _mm_storeu_ps(out.m_varyings + i, _mm_mul_ps(_mm_loadu_ps(v.m_varyings + i), lanesInvW));
#endif
    for (; i < varyings; ++i)
        out.m_varyings[i] = v.m_varyings[i] * invW;
}

float SignedArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    return (b.m_x - a.m_x) * (c.m_y - a.m_y) - (c.m_x - a.m_x) * (b.m_y - a.m_y);
}

uint8_t VertexFlags(const ClipVertex& v)
{
    // Every plane's test taken, without a branch apiece.
#if defined(__SSE2__)
    // PlaneDistance's seven four at a time: the guard band's sides (x or y added negated is its subtraction),
    // then near, far and w's bound.
    static_assert(CLIP_PLANES == 7);
    const float x = v.m_clip[0], y = v.m_clip[1], z = v.m_clip[2], w = v.m_clip[3];
    const __m128 sides = _mm_add_ps(_mm_set1_ps(GUARD_BAND * w), _mm_set_ps(y, -y, x, -x));
    const __m128 others = _mm_set_ps(w - 1e-6f, w - 1e-6f, -z, z + w);
    const __m128 zero = _mm_setzero_ps();
    const bool inside =
        (_mm_movemask_ps(_mm_cmpge_ps(sides, zero)) & _mm_movemask_ps(_mm_cmpge_ps(others, zero))) == 15;
#else
    bool inside = true;
    for (int plane = 0; plane < CLIP_PLANES; ++plane)
        inside &= PlaneDistance(v, plane) >= 0.0f;
#endif
    return static_cast<uint8_t>((inside ? VERTEX_INSIDE : 0) | (!(v.m_clip[3] <= 0.0f) ? VERTEX_IN_FRONT : 0));
}

// True when a triangle of this signed screen area is not drawn: it has no area, or its face is culled.
bool Culled(const VertexState& state, float area)
{
    if (area == 0.0f)
        return true;
    const bool front = area > 0.0f;
    return state.m_cull == GX_CULL_ALL || (state.m_cull == GX_CULL_FRONT && front) ||
           (state.m_cull == GX_CULL_BACK && !front);
}

// Clips, culls and hands one triangle to the rasteriser through emit(a, b, c, varyings); `screens` and
// `flags` are its corners' screen vertices and VertexFlags (the screen vertex read only where it was found).
template <class Emit>
[[gnu::always_inline]] inline void
DrawTriangle(const VertexState& state, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
             const ScreenVertex* const screens[3], const uint8_t flags[3], const Emit& emit)
{
    const int varyings = VaryingCount(state);
    // Inside every clip plane: clipping would keep the three corners as they are.
    const bool inside = (flags[0] & flags[1] & flags[2] & VERTEX_INSIDE) != 0;
    if (!state.m_clip && !(flags[0] & flags[1] & flags[2] & VERTEX_IN_FRONT))
        return;
    if (!state.m_clip || inside)
    {
        const ScreenVertex& sa = *screens[0];
        const ScreenVertex& sb = *screens[1];
        const ScreenVertex& sc = *screens[2];
        if (Culled(state, SignedArea(sa, sb, sc)))
            return;
        emit(sa, sb, sc, varyings);
        return;
    }
    ScreenVertex screen[3 + CLIP_PLANES];
    int count = 3;
    {
        ClipVertex polygon[2][3 + CLIP_PLANES];
        polygon[0][0] = a, polygon[0][1] = b, polygon[0][2] = c;
        int current = 0;
        for (int plane = 0; plane < CLIP_PLANES && count > 0; ++plane)
        {
            const ClipVertex* in = polygon[current];
            ClipVertex* out = polygon[current ^ 1];
            int outCount = 0;
            for (int i = 0; i < count; ++i)
            {
                const ClipVertex& p = in[i];
                const ClipVertex& q = in[(i + 1) % count];
                const float dp = PlaneDistance(p, plane), dq = PlaneDistance(q, plane);
                if (dp >= 0.0f)
                    out[outCount++] = p;
                if ((dp >= 0.0f) != (dq >= 0.0f))
                    out[outCount++] = Lerp(p, q, dp / (dp - dq), varyings);
            }
            count = outCount;
            current ^= 1;
        }
        if (count < 3)
            return;
        for (int i = 0; i < count; ++i)
            ToScreen(state, polygon[current][i], varyings, screen[i]);
    }
    float area = 0.0f;
    for (int i = 1; i + 1 < count && area == 0.0f; ++i)
        area = SignedArea(screen[0], screen[i], screen[i + 1]);
    if (Culled(state, area))
        return;
    for (int i = 1; i + 1 < count; ++i)
        emit(screen[0], screen[i], screen[i + 1], varyings);
}

// Draws a quad's halves (a, b, c) and (a, c, d), its corners' vertices at `at` (a, b, c, d), through
// emitQuad(a, b, c, d, varyings) where neither half needs clipping or is culled (their set-up may then join
// them into one record), else each half through DrawTriangle and emit.
template <class EmitQuad, class Emit>
void DrawQuad(const VertexState& state, const ClipVertex* vertices, const ScreenVertex* screens,
              const uint8_t* flags, const int at[4], const EmitQuad& emitQuad, const Emit& emit)
{
    const uint8_t all = flags[at[0]] & flags[at[1]] & flags[at[2]] & flags[at[3]];
    if ((all & VERTEX_IN_FRONT) && (!state.m_clip || (all & VERTEX_INSIDE)))
    {
        const ScreenVertex &a = screens[at[0]], &b = screens[at[1]], &c = screens[at[2]], &d = screens[at[3]];
        if (!Culled(state, SignedArea(a, b, c)) && !Culled(state, SignedArea(a, c, d)))
            return emitQuad(a, b, c, d, VaryingCount(state));
    }
    for (int half = 0; half < 2; ++half)
    {
        const int corners[3] = {at[0], at[1 + half], at[2 + half]};
        const ScreenVertex* const cornerScreens[3] = {&screens[corners[0]], &screens[corners[1]],
                                                      &screens[corners[2]]};
        const uint8_t cornerFlags[3] = {flags[corners[0]], flags[corners[1]], flags[corners[2]]};
        DrawTriangle(state, vertices[corners[0]], vertices[corners[1]], vertices[corners[2]], cornerScreens,
                     cornerFlags, emit);
    }
}

// Draws two triangles of a primitive, their corners' vertices at `at`, through emitPair(first, second,
// varyings) where neither needs clipping or is culled (their set-up may then work them out together), else
// each through DrawTriangle and emit.
template <class EmitPair, class Emit>
[[gnu::always_inline]] inline void
DrawTrianglePair(const VertexState& state, const ClipVertex* vertices, const ScreenVertex* screens,
                 const uint8_t* flags, const int at[2][3], const EmitPair& emitPair, const Emit& emit)
{
    const ScreenVertex* const pair[2][3] = {{&screens[at[0][0]], &screens[at[0][1]], &screens[at[0][2]]},
                                            {&screens[at[1][0]], &screens[at[1][1]], &screens[at[1][2]]}};
    const uint8_t all = flags[at[0][0]] & flags[at[0][1]] & flags[at[0][2]] & flags[at[1][0]] &
                        flags[at[1][1]] & flags[at[1][2]];
    if ((all & VERTEX_IN_FRONT) && (!state.m_clip || (all & VERTEX_INSIDE)) &&
        !Culled(state, SignedArea(*pair[0][0], *pair[0][1], *pair[0][2])) &&
        !Culled(state, SignedArea(*pair[1][0], *pair[1][1], *pair[1][2])))
        return emitPair(pair[0], pair[1], VaryingCount(state));
    for (int half = 0; half < 2; ++half)
    {
        const int* corners = at[half];
        const ScreenVertex* const cornerScreens[3] = {&screens[corners[0]], &screens[corners[1]],
                                                      &screens[corners[2]]};
        const uint8_t cornerFlags[3] = {flags[corners[0]], flags[corners[1]], flags[corners[2]]};
        DrawTriangle(state, vertices[corners[0]], vertices[corners[1]], vertices[corners[2]], cornerScreens,
                     cornerFlags, emit);
    }
}

// The triangles a primitive of `count` vertices assembles, and the corners of triangle t.
int TriangleCount(uint8_t primitive, int count)
{
    switch (primitive & 0xF8)
    {
    case GX_TRIANGLES: return count / 3;
    case GX_QUADS: return count / 4 * 2;
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN: return count >= 3 ? count - 2 : 0;
    default: return 0;
    }
}

void TriangleCorners(uint8_t primitive, int t, int corners[3])
{
    switch (primitive & 0xF8)
    {
    case GX_TRIANGLES: corners[0] = 3 * t, corners[1] = 3 * t + 1, corners[2] = 3 * t + 2; break;
    case GX_QUADS:
    {
        const int q = 4 * (t / 2);
        corners[0] = q, corners[1] = q + 1 + (t & 1), corners[2] = q + 2 + (t & 1);
        break;
    }
    case GX_TRIANGLESTRIP: // every other one turned back to the same winding
        corners[0] = t + (t & 1), corners[1] = t + 1 - (t & 1), corners[2] = t + 2;
        break;
    default: corners[0] = 0, corners[1] = t + 1, corners[2] = t + 2; break; // fan
    }
}

// Primitives with at least two parts of this many triangles are set up on the tile threads, in parts of at
// most this many.
constexpr int TRIANGLE_PART = 512;

// Reads and transforms the `count` vertices of a primitive's stream from `data` (each vertexSize bytes) into
// `out`, from its place `stored` on (a vertex found again in the cache takes the place of the first), and
// gives each stream vertex's place; returns the places then used, or -1 when a vertex cannot be read.
// With the cache, every stream vertex's place is found first (FindPlaces), then the vertices seen first are
// read and transformed one after another, in stream order, each independent of the look-ups.
int TransformVertices(const VertexState& state, uint8_t format, const VertexReading& reading, const uint8_t* data,
                      const uint8_t* end, bool bigEndian, bool useCache, int count, const TransformedVertices& out,
                      int stored)
{
    const size_t vertexSize = reading.m_vertexSize;
    const int varyings = VaryingCount(state);
    const TransformPlan plan = PlanTransform(state);
    // How each attribute is read whole (ReadWhole), and whether every one is, found once for the primitive.
    WholeRead wholes[GX_VA_MAX_ATTR];
    bool whole = true;
    const int attributes = reading.m_count;
    for (int a = 0, at = 0; a < attributes; at += reading.m_reads[a++].m_bytes)
    {
        wholes[a] = WholeReadOf(state, reading.m_reads[a], static_cast<size_t>(at), bigEndian);
        whole = whole && wholes[a].m_whole;
    }
    // Reads and transforms stream vertex i into place `place`: false when it cannot be read. In line in both
    // loops (the attribute's GNU form: the standard one has no place on a lambda here).
    auto transform = [&](int i, int place) __attribute__((always_inline))
    {
        const uint8_t* const at = data + static_cast<size_t>(i) * vertexSize;
        // What the transform reads of an attribute the vertex does not give.
        RawVertex raw;
        raw.m_posMatrix = static_cast<uint8_t>(state.m_currentMatrix);
        std::fill(std::begin(raw.m_texMatrix), std::end(raw.m_texMatrix), uint8_t(0));
        std::fill(std::begin(raw.m_normal), std::end(raw.m_normal), 0.0f);
        std::fill(&raw.m_color[0][0], &raw.m_color[0][0] + 8, 255.0f);
        std::fill(&raw.m_tex[0][0], &raw.m_tex[0][0] + 2 * GX_MAX_TEXCOORD, 0.0f);
        // A vertex of whole forms, all its bytes in the stream, is read without a reader; one with an index past
        // its array is read again attribute by attribute (ReadAttribute, which tells the failure).
        bool read = whole && static_cast<size_t>(end - at) >= vertexSize;
        for (int a = 0; a < attributes && read; ++a)
            read = ReadWhole(wholes[a], at + wholes[a].m_at, raw);
        if (!read)
        {
            Reader reader{at, end, bigEndian};
            for (int a = 0; a < reading.m_count; ++a)
                ReadAttribute(state, format, reading.m_reads[a], wholes[a], reader, raw);
            if (reader.m_failed)
                return false;
        }
        ClipVertex& vertex = out.m_vertices[place];
        TransformVertex(state, plan, raw, vertex);
        const uint8_t flags = VertexFlags(vertex);
        out.m_flags[place] = flags;
        if (flags & VERTEX_IN_FRONT)
            ToScreen(state, vertex, varyings, out.m_screens[place]);
        return true;
    };
#if defined(__SSE2__)
    // A primitive whose vertices four transform in lanes (FourInLanes), every attribute read whole and every
    // vertex's bytes in the stream, has them read and transformed four at a time (TransformFours); where a
    // read fails there (an index past its array) they are read again one at a time, which tells the failure.
    const bool inLanes = whole && FourInLanes(state, plan) &&
                         static_cast<size_t>(end - data) >= vertexSize * static_cast<size_t>(count);
    const bool bounded = BoundedArrays(reading, wholes);
    auto transformFours = [&](int n, int place, const uint32_t* firsts) {
        return TransformFours(state, plan, wholes, attributes, bounded, data, vertexSize, out, n, place,
                              firsts);
    };
#endif
    if (!useCache)
    {
#if defined(__SSE2__)
        if (inLanes && transformFours(count, stored, nullptr))
        {
            for (int i = 0; i < count; ++i)
                out.m_places[i] = static_cast<uint32_t>(stored++);
            return stored;
        }
#endif
        for (int i = 0; i < count; ++i)
        {
            if (!transform(i, stored))
                return -1;
            out.m_places[i] = static_cast<uint32_t>(stored++);
        }
        return stored;
    }
    // Vertices repeat in indexed lists: the same vertex bytes within one primitive give the same result
    // (a primitive of a few vertices keeps none).
    const int first = stored;
    const uint32_t* firsts = nullptr;
    stored += FindPlaces(data, end, vertexSize, count, static_cast<uint32_t>(first), out.m_places, &firsts);
#if defined(__SSE2__)
    if (inLanes && transformFours(stored - first, first, firsts))
        return stored;
#endif
    for (int place = first; place < stored; ++place)
        if (!transform(static_cast<int>(firsts[place - first]), place))
            return -1;
    return stored;
}

// The transformed vertices of a primitive or of a part of one, on the thread that transforms them (one store
// a thread, kept from primitive to primitive): the stream's [m_first, m_first + m_count) and, for a fan whose
// part starts past it, the fan's first vertex after them.
struct PartVertices
{
    std::vector<ClipVertex> m_vertices;
    std::vector<ScreenVertex> m_screens;
    std::vector<uint8_t> m_flags;
    std::vector<uint32_t> m_places;
    int m_first = 0, m_count = 0;

    void Reserve(int count)
    {
        if (static_cast<int>(m_flags.size()) >= count)
            return;
        m_vertices.resize(static_cast<size_t>(count));
        m_screens.resize(static_cast<size_t>(count));
        m_flags.resize(static_cast<size_t>(count));
        m_places.resize(static_cast<size_t>(count));
    }
    TransformedVertices Out() { return {m_vertices.data(), m_screens.data(), m_flags.data(), m_places.data()}; }
    // Where stream vertex `corner`'s transformed vertex lies in the part's store.
    int Slot(int corner) const { return static_cast<int>(m_places[corner >= m_first ? corner - m_first : m_count]); }
};

PartVertices& ThreadPartVertices()
{
    static thread_local PartVertices store;
    return store;
}

// The store of a primitive drawn as it is run, on one thread (apart from the parts', which binning it may
// set up).
PartVertices& DrawnPrimitiveVertices()
{
    static PartVertices store;
    return store;
}

// Reads and transforms the vertices that the triangles [firstTriangle, endTriangle) of a primitive take (into
// the store of the thread, its own vertex cache), then clips, culls and sets them up into `list`: the vertices
// up to `readTo` too where it lies past them (so that one that cannot be read fails the draw); false when a
// vertex cannot be read (none of the range's triangles is added then).
bool SetUpTriangleRange(const VertexState& state, uint8_t primitive, uint8_t format, const VertexReading& reading,
                        const uint8_t* data, const uint8_t* end, bool bigEndian, bool useCache, int firstTriangle,
                        int endTriangle, int readTo, TriangleList& list)
{
    const bool fan = (primitive & 0xF8) == GX_TRIANGLEFAN;
    int corners[3];
    TriangleCorners(primitive, firstTriangle, corners);
    const int first = fan ? corners[1] : std::min({corners[0], corners[1], corners[2]});
    TriangleCorners(primitive, endTriangle - 1, corners);
    const int last = std::max(readTo, std::max({corners[0], corners[1], corners[2]}) + 1);
    PartVertices& local = ThreadPartVertices();
    local.m_first = first;
    local.m_count = last - first;
    local.Reserve(local.m_count + 1);
    const TransformedVertices out = local.Out();
    const int stored = TransformVertices(state, format, reading, data + static_cast<size_t>(first) * reading.m_vertexSize,
                                         end, bigEndian, useCache, local.m_count, out, 0);
    if (stored < 0)
        return false;
    if (fan && first > 0)
    {
        const TransformedVertices fanFirst = {out.m_vertices, out.m_screens, out.m_flags, out.m_places + local.m_count};
        if (TransformVertices(state, format, reading, data, end, bigEndian, false, 1, fanFirst, stored) < 0)
            return false;
    }
    auto add = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int varyings)
    { AddTriangle(list, a, b, c, varyings); };
    auto addQuad = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d,
                       int varyings) { AddQuad(list, a, b, c, d, varyings); };
    auto addPair = [&](const ScreenVertex* const first[3], const ScreenVertex* const second[3], int varyings)
    { AddTrianglePair(list, first, second, varyings); };
    const bool quads = (primitive & 0xF8) == GX_QUADS;
    for (int t = firstTriangle; t < endTriangle; ++t)
    {
        if (quads && !(t & 1) && t + 1 < endTriangle)
        {
            const int q = 2 * t;
            const int at[4] = {local.Slot(q), local.Slot(q + 1), local.Slot(q + 2), local.Slot(q + 3)};
            DrawQuad(state, local.m_vertices.data(), local.m_screens.data(), local.m_flags.data(), at, addQuad, add);
            ++t;
            continue;
        }
        if (!quads && t + 1 < endTriangle)
        {
            int at[2][3];
            for (int half = 0; half < 2; ++half)
            {
                TriangleCorners(primitive, t + half, at[half]);
                for (int& corner : at[half])
                    corner = local.Slot(corner);
            }
            DrawTrianglePair(state, local.m_vertices.data(), local.m_screens.data(), local.m_flags.data(), at,
                             addPair, add);
            ++t;
            continue;
        }
        TriangleCorners(primitive, t, corners);
        const int at[3] = {local.Slot(corners[0]), local.Slot(corners[1]), local.Slot(corners[2])};
        const ScreenVertex* const cornerScreens[3] = {&local.m_screens[at[0]], &local.m_screens[at[1]],
                                                      &local.m_screens[at[2]]};
        const uint8_t cornerFlags[3] = {local.m_flags[at[0]], local.m_flags[at[1]], local.m_flags[at[2]]};
        DrawTriangle(state, local.m_vertices[at[0]], local.m_vertices[at[1]], local.m_vertices[at[2]], cornerScreens,
                     cornerFlags, add);
    }
    return true;
}

// A long primitive's triangles in parts on the tile threads, each part reading and transforming the vertices
// its triangles take and setting its triangles up (the binning in EmitTriangleParts); false when a vertex
// cannot be read (nothing is drawn then).
bool DrawTriangleParts(Gpu& gpu, uint8_t primitive, uint8_t format, const VertexReading& reading, int count,
                       const uint8_t* data, size_t size, bool bigEndian, bool useCache, int triangles)
{
    const VertexState& state = gpu.m_vertex;
    // At most TRIANGLE_PART triangles a part, as many parts for every thread.
    const int threads = GetThreadCount();
    const int parts = ((triangles + TRIANGLE_PART - 1) / TRIANGLE_PART + threads - 1) / threads * threads;
    return EmitTriangleParts(
        gpu, parts,
        [&](int part, TriangleList& list)
        {
            const int firstTriangle = static_cast<int>(static_cast<int64_t>(triangles) * part / parts);
            const int endTriangle = static_cast<int>(static_cast<int64_t>(triangles) * (part + 1) / parts);
            // The last part reads the vertices past the last triangle too (one that cannot be read fails the
            // draw, as on one thread).
            return SetUpTriangleRange(state, primitive, format, reading, data, data + size, bigEndian, useCache,
                                      firstTriangle, endTriangle, part + 1 == parts ? count : 0, list);
        });
}

const float TEX_OFFSETS[6] = {0.0f, 1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f, 1.0f / 2.0f, 1.0f};

// The point size and texture offset a point is drawn with (the vertex state's, or a recorded point's own).
struct PointLook
{
    uint8_t m_size;
    uint8_t m_texOffset;
};

PointLook CurrentPointLook(const VertexState& state)
{
    return {state.m_pointSize, state.m_pointTexOffset};
}

// A point of clip vertex v, whose screen vertex `centre` was found with it where w is above 0, handed to the
// rasteriser as its square through emit(point, varyings).
template <class Emit> void DrawPoint(const VertexState& state, PointLook look, const ClipVertex& v,
                                     const ScreenVertex& centre, const Emit& emit)
{
    if (v.m_clip[3] <= 0.0f || (state.m_clip && (PlaneDistance(v, 0) < 0.0f || PlaneDistance(v, 1) < 0.0f)))
        return;
    const float half = look.m_size / 12.0f;
    if (half <= 0.0f)
        return;
    const float offset = look.m_texOffset < 6 ? TEX_OFFSETS[look.m_texOffset] : 0.0f;
    emit(PointSquare{&centre, half, offset, state.m_pointTexOffsetsOn}, VaryingCount(state));
}

// --- short primitives recorded for the tile threads ---

// A primitive too short for parts, recorded on several tile threads with what its vertices are read,
// transformed and set up by: its vertex state (one copy for the primitives that share it but for the point
// size and texture offset, which a primitive keeps itself), the reading of its descriptor and format, and its
// draw state.
struct RecordedPrimitive
{
    const VertexState* m_vertex;
    PointLook m_pointLook;
    VertexReading m_reading;
    const uint8_t* m_data;
    const uint8_t* m_end;
    const DrawState* m_state;
    uint32_t m_stateIndex;
    int m_units;         // its triangles, or its points
    int64_t m_firstUnit; // the units of the primitives recorded before it
    uint8_t m_primitive;
    uint8_t m_format;
    bool m_bigEndian;
    bool m_useCache;
};

struct Recorded
{
    HOSTVECTOR<RecordedPrimitive> m_primitives;
    HOSTDEQUE<VertexState> m_vertexStates;
    int64_t m_units = 0;
};
static_assert(std::is_trivially_copyable_v<VertexState>, "vertex states are copied and compared byte for byte");
// The bytes of a vertex state recorded primitives compare: all but the point size and texture offset.
constexpr size_t SHARED_VERTEX_BYTES = offsetof(VertexState, m_pointSize);
static_assert(offsetof(VertexState, m_pointTexOffset) >= SHARED_VERTEX_BYTES);

Recorded& Recording()
{
    static Recorded recorded;
    return recorded;
}

// Recorded primitives are set up once this many units are recorded, or this many while the tile threads are
// idle (so that they set them up while the next commands are recorded); fewer than INLINE_UNITS are set up
// on the issuing thread (while the tile threads draw ahead), more in parts of at least PART_UNITS, at most
// two parts a thread.
constexpr int64_t FLUSH_UNITS = 8192;
constexpr int64_t IDLE_FLUSH_UNITS = 512;
constexpr int64_t INLINE_UNITS = 64;
constexpr int64_t PART_UNITS = 64;

// The units [from, to) of recorded primitive `primitive` (from its first unit) set up into `list`.
void SetUpRecorded(const RecordedPrimitive& primitive, int from, int to, TriangleList& list)
{
    UseState(list, primitive.m_stateIndex, *primitive.m_state);
    const VertexState& state = *primitive.m_vertex;
    const VertexReading& reading = primitive.m_reading;
    if ((primitive.m_primitive & 0xF8) != GX_POINTS)
    {
        // Its vertices were found readable as it was recorded.
        SetUpTriangleRange(state, primitive.m_primitive, primitive.m_format, reading, primitive.m_data,
                           primitive.m_end, primitive.m_bigEndian, primitive.m_useCache, from, to, 0, list);
        return;
    }
    PartVertices& local = ThreadPartVertices();
    local.Reserve(to - from);
    if (TransformVertices(state, primitive.m_format, reading,
                          primitive.m_data + static_cast<size_t>(from) * reading.m_vertexSize, primitive.m_end,
                          primitive.m_bigEndian, primitive.m_useCache, to - from, local.Out(), 0) < 0)
        return;
    auto add = [&](const PointSquare& point, int varyings) { AddPoint(list, point, varyings); };
    for (int i = 0; i < to - from; ++i)
    {
        const uint32_t place = local.m_places[static_cast<size_t>(i)];
        DrawPoint(state, primitive.m_pointLook, local.m_vertices[place], local.m_screens[place], add);
    }
}

void Record(Gpu& gpu, uint8_t primitive, uint8_t format, const VertexReading& reading, const uint8_t* data,
            const uint8_t* end, bool bigEndian, bool useCache, int units)
{
    Recorded& recorded = Recording();
    const VertexState& state = gpu.m_vertex;
    // Compared only after a change: the primitives of a burst share the copy without a look at its bytes.
    if (recorded.m_vertexStates.empty() ||
        (gpu.m_vertexChanged && std::memcmp(&recorded.m_vertexStates.back(), &state, SHARED_VERTEX_BYTES) != 0))
        std::memcpy(static_cast<void*>(&recorded.m_vertexStates.emplace_back()), &state, sizeof(VertexState));
    gpu.m_vertexChanged = false;
    RecordedPrimitive& recording = recorded.m_primitives.emplace_back();
    recording.m_vertex = &recorded.m_vertexStates.back();
    recording.m_pointLook = CurrentPointLook(state);
    recording.m_reading = reading;
    recording.m_data = data;
    recording.m_end = end;
    recording.m_stateIndex = TakeDrawState(gpu, &recording.m_state);
    recording.m_units = units;
    recording.m_firstUnit = recorded.m_units;
    recording.m_primitive = primitive;
    recording.m_format = format;
    recording.m_bigEndian = bigEndian;
    recording.m_useCache = useCache;
    recorded.m_units += units;
    if (recorded.m_units >= FLUSH_UNITS || (recorded.m_units >= IDLE_FLUSH_UNITS && TileThreadsIdle()))
    {
        FlushRecordedPrimitives(gpu);
        DrawAhead(gpu);
    }
}

} // namespace

void FlushRecordedPrimitives(Gpu& gpu)
{
    // Taken out first: binning them may draw the work, which flushes again.
    static Recorded running;
    if (Recording().m_primitives.empty())
        return;
    std::swap(Recording(), running);
    const int64_t units = running.m_units;
    const int parts = units < INLINE_UNITS
                          ? 1
                          : static_cast<int>(std::clamp<int64_t>(units / PART_UNITS, 1, 2 * GetThreadCount()));
    const RecordedPrimitive* const primitives = running.m_primitives.data();
    const size_t count = running.m_primitives.size();
    EmitRecordedParts(gpu, parts,
                      [&](int part, TriangleList& list)
                      {
                          const int64_t from = units * part / parts, to = units * (part + 1) / parts;
                          // The primitive holding unit `from`, then those after it up to `to`.
                          size_t at = static_cast<size_t>(
                              std::upper_bound(primitives, primitives + count, from,
                                               [](int64_t unit, const RecordedPrimitive& primitive)
                                               { return unit < primitive.m_firstUnit; }) -
                              primitives) - 1;
                          for (; at < count && primitives[at].m_firstUnit < to; ++at)
                          {
                              const RecordedPrimitive& primitive = primitives[at];
                              const int first = static_cast<int>(std::max<int64_t>(from - primitive.m_firstUnit, 0));
                              const int last = static_cast<int>(
                                  std::min<int64_t>(to - primitive.m_firstUnit, primitive.m_units));
                              if (first < last)
                                  SetUpRecorded(primitive, first, last, list);
                          }
                      });
    running.m_primitives.clear();
    running.m_vertexStates.clear();
    running.m_units = 0;
}

size_t VertexSize(const VertexState& state, uint8_t format)
{
    return Reading(state, format & 7).m_vertexSize;
}

bool DrawPrimitive(Gpu& gpu, uint8_t primitive, uint8_t format, uint16_t count, const uint8_t* data,
                   size_t size, bool bigEndian, size_t* used)
{
    const VertexState& state = gpu.m_vertex;
    format &= 7;
    *used = 0;
    const VertexReading& reading = Reading(state, format);
    const size_t vertexSize = reading.m_vertexSize;
    if (state.m_desc[GX_VA_POS] == GX_NONE || vertexSize * count > size)
        return false;
    *used = vertexSize * count;
    if (count == 0)
        return true;
    const bool useCache = count >= CACHE_MIN_VERTICES && vertexSize <= CACHE_KEY_BYTES;
    const int triangles = TriangleCount(primitive, count); // lines: read, not drawn
    if (GetThreadCount() > 1)
    {
        if (triangles >= 2 * TRIANGLE_PART)
        {
            if (!DrawTriangleParts(gpu, primitive, format, reading, count, data, size, bigEndian, useCache,
                                   triangles))
                return false;
            DrawAhead(gpu);
            return true;
        }
        if (!IndicesReadable(state, reading, data, count, bigEndian))
            return false;
        const int units = (primitive & 0xF8) == GX_POINTS ? count : triangles;
        if (units > 0)
            Record(gpu, primitive, format, reading, data, data + size, bigEndian, useCache, units);
        return true;
    }

    // A primitive of a few vertices (a point, a quad) keeps them on the stack, a longer one in the thread's
    // store.
    constexpr int FEW = 8;
    ClipVertex few[FEW];
    ScreenVertex fewScreens[FEW];
    uint8_t fewFlags[FEW];
    uint32_t fewPlaces[FEW];
    TransformedVertices out{few, fewScreens, fewFlags, fewPlaces};
    if (count > FEW)
    {
        PartVertices& store = DrawnPrimitiveVertices();
        store.Reserve(count);
        out = store.Out();
    }
    if (TransformVertices(state, format, reading, data, data + size, bigEndian, useCache, count, out, 0) < 0)
        return false;
    const ClipVertex* const vertices = out.m_vertices;
    const ScreenVertex* const screens = out.m_screens;
    const uint8_t* const flags = out.m_flags;
    const uint32_t* const places = out.m_places;

    if ((primitive & 0xF8) == GX_POINTS)
    {
        auto emitSquare = [&](const PointSquare& point, int varyings)
        { EmitPoints(gpu, &point, 1, varyings); };
        for (uint16_t i = 0; i < count; ++i)
            DrawPoint(state, CurrentPointLook(state), vertices[places[i]], screens[places[i]], emitSquare);
        return true;
    }
    auto draw = [&](int t, const auto& emit) {
        int corners[3];
        TriangleCorners(primitive, t, corners);
        const uint32_t at[3] = {places[corners[0]], places[corners[1]], places[corners[2]]};
        const ScreenVertex* const cornerScreens[3] = {&screens[at[0]], &screens[at[1]], &screens[at[2]]};
        const uint8_t cornerFlags[3] = {flags[at[0]], flags[at[1]], flags[at[2]]};
        DrawTriangle(state, vertices[at[0]], vertices[at[1]], vertices[at[2]], cornerScreens, cornerFlags, emit);
    };
    auto emit = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int varyings)
    { EmitTriangle(gpu, a, b, c, varyings); };
    if ((primitive & 0xF8) == GX_QUADS)
    {
        auto emitQuad = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                            const ScreenVertex& d, int varyings) { EmitQuad(gpu, a, b, c, d, varyings); };
        for (int q = 0; q + 3 < count; q += 4)
        {
            const int at[4] = {static_cast<int>(places[q]), static_cast<int>(places[q + 1]),
                               static_cast<int>(places[q + 2]), static_cast<int>(places[q + 3])};
            DrawQuad(state, vertices, screens, flags, at, emitQuad, emit);
        }
    }
    else
    {
        // Two triangles at a time (set up together), an odd one left over alone; the corners of each of the
        // primitive's kind, found once for the pairs.
        auto emitPair = [&](const ScreenVertex* const first[3], const ScreenVertex* const second[3],
                            int varyings) { EmitTrianglePair(gpu, first, second, varyings); };
        int t = 0;
        auto pairsOf = [&](auto kind)
        {
            for (; t + 1 < triangles; t += 2)
            {
                int at[2][3];
                for (int half = 0; half < 2; ++half)
                {
                    TriangleCorners(decltype(kind)::value, t + half, at[half]);
                    for (int& corner : at[half])
                        corner = static_cast<int>(places[corner]);
                }
                DrawTrianglePair(state, vertices, screens, flags, at, emitPair, emit);
            }
        };
        switch (primitive & 0xF8)
        {
        case GX_TRIANGLES: pairsOf(std::integral_constant<uint8_t, GX_TRIANGLES>()); break;
        case GX_TRIANGLESTRIP: pairsOf(std::integral_constant<uint8_t, GX_TRIANGLESTRIP>()); break;
        default: pairsOf(std::integral_constant<uint8_t, GX_TRIANGLEFAN>()); break;
        }
        if (t < triangles)
            draw(t, emit);
    }
    DrawAhead(gpu);
    return true;
}

size_t DrawPointSteps(Gpu& gpu, const PointStep* steps, size_t count, const uint8_t* data, const uint8_t* end)
{
    // A block's points are read and transformed together, then drawn in turn.
    constexpr int BLOCK_POINTS = 32;
    VertexState& state = gpu.m_vertex;
    const bool recorded = GetThreadCount() > 1;
    size_t at = 0;
    for (;;)
    {
        for (; at < count && steps[at].m_format == POINT_SIZE_STEP; ++at)
        {
            state.m_pointSize = static_cast<uint8_t>(steps[at].m_count);
            state.m_pointTexOffset = steps[at].m_texOffset;
        }
        if (at == count || recorded)
            return at;
        const uint8_t format = steps[at].m_format;
        const VertexReading& reading = Reading(state, format);
        const size_t vertexSize = reading.m_vertexSize;
        if (state.m_desc[GX_VA_POS] == GX_NONE || ReadsMayFail(state, reading))
            return at;
        // The block: the primitives of the format whose data hold exactly their points, with the point sizes
        // between them.
        struct BlockPrimitive
        {
            PointLook m_look;
            int m_count;
        } primitives[BLOCK_POINTS];
        int primitiveCount = 0, points = 0;
        size_t last = at;
        for (; last < count; ++last)
        {
            const PointStep& step = steps[last];
            if (step.m_format == POINT_SIZE_STEP)
            {
                state.m_pointSize = static_cast<uint8_t>(step.m_count);
                state.m_pointTexOffset = step.m_texOffset;
                continue;
            }
            if (step.m_format != format || step.m_bytes != vertexSize * step.m_count ||
                points + step.m_count > BLOCK_POINTS || primitiveCount == BLOCK_POINTS)
                break;
            primitives[primitiveCount++] = {CurrentPointLook(state), step.m_count};
            points += step.m_count;
        }
        if (primitiveCount == 0)
            return at;
        PartVertices& store = DrawnPrimitiveVertices();
        store.Reserve(BLOCK_POINTS);
        const TransformedVertices out = store.Out();
        // Its reads cannot fail: every attribute's bytes are there and no index is bounded.
#if defined(__SSE2__)
        if (!TransformPointBlock(state, reading, data, end, points, out))
#endif
            TransformVertices(state, format, reading, data, end, false, false, points, out, 0);
        PointSquare squares[BLOCK_POINTS];
        int squareCount = 0, varyings = 0;
        auto keep = [&](const PointSquare& point, int pointVaryings)
        {
            squares[squareCount++] = point;
            varyings = pointVaryings;
        };
        for (int p = 0, vertex = 0; p < primitiveCount; ++p)
            for (int i = 0; i < primitives[p].m_count; ++i, ++vertex)
                DrawPoint(state, primitives[p].m_look, out.m_vertices[vertex], out.m_screens[vertex], keep);
        EmitPoints(gpu, squares, squareCount, varyings);
        data += static_cast<size_t>(points) * vertexSize;
        at = last;
    }
}

} // namespace gx
