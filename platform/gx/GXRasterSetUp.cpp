// Setting triangles up for the tiles (GXRasterSetUp.h).
#include "gx/GXRasterSetUp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{
namespace
{
void SetPlane(float* plane, float f0, float f1, float f2, float dx1, float dy1, float dx2, float dy2,
              float area)
{
    plane[0] = f0;
    plane[1] = ((f1 - f0) * dy2 - (f2 - f0) * dy1) / area;
    plane[2] = ((f2 - f0) * dx1 - (f1 - f0) * dx2) / area;
}

// A window coordinate in 1/16 pixels, to the nearest.
[[gnu::always_inline]] inline int32_t ToSubpixels(float value)
{
    return static_cast<int32_t>(std::floor(value * SUBPIXEL + 0.5f));
}

#if defined(__SSE4_1__)
// SetBox of the lanes (min x, min y, max x, max y): the four at once, the first pixels of the least corners
// and the ends of the most, in the record's order, the first two no less than the scissor's and the last two
// no more, each kept as its low 16 bits (the fields' conversion).
[[gnu::always_inline]] inline bool SetBoxOfLanes(const PixelState& pixel, __m128i corners, Triangle& triangle)
{
    // (Shifts that round down: SUBPIXEL is 16.)
    static_assert(SUBPIXEL == 16);
    static_assert(offsetof(Triangle, m_minY) == offsetof(Triangle, m_minX) + 2 &&
                  offsetof(Triangle, m_maxX) == offsetof(Triangle, m_minX) + 4 &&
                  offsetof(Triangle, m_maxY) == offsetof(Triangle, m_minX) + 6);
    const __m128i firsts = _mm_srai_epi32(_mm_add_epi32(corners, _mm_set1_epi32(SUBPIXEL / 2 - 1)), 4);
    const __m128i ends = _mm_add_epi32(
        _mm_srai_epi32(_mm_sub_epi32(corners, _mm_set1_epi32(SUBPIXEL / 2)), 4), _mm_set1_epi32(1));
    const __m128i scissor =
        _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel.m_scissor)));
    const __m128i box = _mm_blend_epi16(_mm_max_epi32(firsts, scissor), _mm_min_epi32(ends, scissor), 0xF0);
    _mm_storel_epi64(
        reinterpret_cast<__m128i*>(&triangle.m_minX),
        _mm_shuffle_epi8(box, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1)));
    return triangle.m_minX < triangle.m_maxX && triangle.m_minY < triangle.m_maxY;
}
#endif

// The pixels whose centre (16 p + 8) lies in [min, max] of x and y, inside the scissor, as the triangle's
// box: false when it holds none.
[[gnu::always_inline]] inline bool SetBox(const PixelState& pixel, int32_t minX, int32_t maxX, int32_t minY,
                                          int32_t maxY, Triangle& triangle)
{
#if defined(__SSE4_1__)
    return SetBoxOfLanes(pixel, _mm_setr_epi32(minX, minY, maxX, maxY), triangle);
#else
    static_assert(SUBPIXEL == 16);
    auto first = [](int32_t low) { return (low - SUBPIXEL / 2 + SUBPIXEL - 1) >> 4; };
    auto last = [](int32_t high) { return ((high - SUBPIXEL / 2) >> 4) + 1; };
    triangle.m_minX = static_cast<int16_t>(std::max(first(minX), static_cast<int>(pixel.m_scissor[0])));
    triangle.m_maxX = static_cast<int16_t>(std::min(last(maxX), static_cast<int>(pixel.m_scissor[2])));
    triangle.m_minY = static_cast<int16_t>(std::max(first(minY), static_cast<int>(pixel.m_scissor[1])));
    triangle.m_maxY = static_cast<int16_t>(std::min(last(maxY), static_cast<int>(pixel.m_scissor[3])));
    return triangle.m_minX < triangle.m_maxX && triangle.m_minY < triangle.m_maxY;
#endif
}

// The bounds of the depths between the least and the most of the corners', one step wider.
[[gnu::always_inline]] inline void SetDepthBounds(double least, double most, Triangle& triangle)
{
    const uint32_t low = static_cast<uint32_t>(least * GX_MAX_Z24 + 0.5);
    const uint32_t high = static_cast<uint32_t>(most * GX_MAX_Z24 + 0.5);
    triangle.m_zLow = low > 0 ? low - 1 : 0;
    triangle.m_zHigh = high < GX_MAX_Z24 ? high + 1 : GX_MAX_Z24;
}

// Whether a vertex's x, y, depth and 1/w are finite numbers.
[[gnu::always_inline]] inline bool Finite(const ScreenVertex& vertex)
{
#if defined(__SSE2__)
    // Their magnitudes below infinity, four at once.
    static_assert(offsetof(ScreenVertex, m_invW) == 3 * sizeof(float));
    const __m128 magnitudes =
        _mm_and_ps(_mm_loadu_ps(&vertex.m_x), _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    return _mm_movemask_ps(_mm_cmplt_ps(magnitudes, _mm_set1_ps(INFINITY))) == 15;
#else
    return std::isfinite(vertex.m_x) && std::isfinite(vertex.m_y) && std::isfinite(vertex.m_z) &&
           std::isfinite(vertex.m_invW);
#endif
}

// The planes of a triangle of the state: 1/w, 8 colour components (the unused ones are never read but keep
// the layout fixed), s t q per coordinate.
[[gnu::always_inline]] inline int PlaneCount(const DrawState& state)
{
    return 1 + 8 + 3 * state.m_numTexGens;
}

// The 8-byte words of one triangle's record of the state, its planes' included.
[[gnu::always_inline]] inline uint32_t RecordWordsOf(const DrawState& state)
{
    return static_cast<uint32_t>((sizeof(Triangle) + 3 * PlaneCount(state) * sizeof(float) + 7) / 8);
}

// Zeros the record's planes' words (the last one's padding too: pairs compare them byte for byte).
[[gnu::always_inline]] inline void ZeroPlanes(const DrawState& state, TriangleRecord& record)
{
    std::fill(record.m_words + sizeof(Triangle) / 8, record.m_words + RecordWordsOf(state), 0);
}

// Gives the record its state and its size, one half, and its planes' words as zeros unless the caller writes
// every one of them (`zeroed` false); returns its planes.
[[gnu::always_inline]] inline float* StartPlanes(uint32_t stateIndex, const DrawState& state,
                                                 TriangleRecord& record, bool zeroed = true)
{
    Triangle& triangle = record.m_triangle;
    triangle.m_state = stateIndex;
    triangle.m_words = RecordWordsOf(state);
    triangle.m_halves = 1;
    triangle.m_coversBox = false;
    triangle.m_small = false;
    if (zeroed)
        ZeroPlanes(state, record);
    return triangle.Planes();
}

// The varyings that have planes in the record, before those of the channels the state leaves out (HasPlane).
[[gnu::always_inline]] inline int PlanedVaryings(const DrawState& state, int numVaryings)
{
    return std::min(8 + 3 * state.m_numTexGens, numVaryings);
}

// Whether varying i takes a plane: not a colour of a channel past a state's `numChans`.
[[gnu::always_inline]] inline bool HasPlane(int numChans, int i)
{
    return !(i < 8 && i >= 4 * numChans);
}

// Adds a second half's corners (its x then its y) to the record of its pair, drawn as one.
[[gnu::always_inline]] inline void AddSecondHalf(TriangleRecord& record, const int32_t (&corners)[6])
{
    Triangle& triangle = record.m_triangle;
    triangle.m_words += 3;
    triangle.m_halves = 2;
    triangle.m_small = false;
    std::memcpy(record.m_words + triangle.m_words - 3, corners, sizeof(corners));
}

// Zeros the record's words from the plane of varying `varyings` on (the planes of the varyings the vertices
// lack, and the last one's padding: pairs compare them byte for byte), of the size its state gives (its first
// words may not be written yet). Where the varyings are all the planes that is the padding alone, at most
// one float (the planes' floats after the 8-byte header rounded up to words), stored without a call.
[[gnu::always_inline]] inline void ZeroPadding(const DrawState& state, int varyings, TriangleRecord& record)
{
    static_assert(sizeof(Triangle) % 8 == 0);
    float* const from = record.m_triangle.Planes() + 3 * (varyings + 1);
    float* const end = reinterpret_cast<float*>(record.m_words + RecordWordsOf(state));
    if (end - from > 1)
        std::fill(from, end, 0.0f);
    else if (from < end)
        *from = 0.0f;
}

// SetUpTriangle's first stage: the record's corners, box, depth plane and bounds, state and size, and the
// frame its planes are set up in; false when the triangle is dropped.
[[gnu::always_inline]] inline bool SetUpCorners(const PixelState& pixel, uint32_t stateIndex,
                                                const DrawState& state, const ScreenVertex& a,
                                                const ScreenVertex& b, const ScreenVertex& c,
                                                TriangleRecord& record, bool* notFinite, PlaneFrame& frame)
{
    Triangle& triangle = record.m_triangle;
    *notFinite = false;
    const ScreenVertex** v = frame.m_v;
    v[0] = &a, v[1] = &b, v[2] = &c;
    if (!Finite(a) || !Finite(b) || !Finite(c))
    {
        *notFinite = true;
        return false;
    }
    // The corners' offsets from the first in pixels.
    float dx1, dy1, dx2, dy2;
#if defined(__SSE4_1__)
    // The six at once, ToSubpixels's product, sum and floor (an integer each, exact as a 32-bit one).
    auto subpixels = [](__m128 values)
    {
        return _mm_cvtps_epi32(_mm_floor_ps(
            _mm_add_ps(_mm_mul_ps(values, _mm_set1_ps(static_cast<float>(SUBPIXEL))), _mm_set1_ps(0.5f))));
    };
    const __m128i first = subpixels(_mm_set_ps(b.m_y, b.m_x, a.m_y, a.m_x));
    const __m128i last = subpixels(_mm_set_ps(c.m_y, c.m_x, c.m_y, c.m_x));
    // The least and the most x and y of the three (lanes x, y, x, y: a's and c's, b's and c's), as the box's
    // (min x, min y, max x, max y).
    const __m128i low = _mm_min_epi32(first, last), high = _mm_max_epi32(first, last);
    const __m128i corners =
        _mm_unpacklo_epi64(_mm_min_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2))),
                           _mm_max_epi32(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2))));
    // The first corner's (x, y) twice and the others' (x, y, x, y), their differences wrapping as 32-bit
    // integers (a corner past their reach, taken as the least integer, gives a wrapped area) and the area's
    // products (dx1 dy2, dx2 dy1) of them sign-extended, in 64 bits.
    const __m128i origin = _mm_unpacklo_epi64(first, first);
    __m128i others = _mm_unpackhi_epi64(first, last);
    const __m128i offsets = _mm_sub_epi32(others, origin);
    const __m128i products = _mm_mul_epi32(offsets, _mm_shuffle_epi32(offsets, _MM_SHUFFLE(1, 1, 3, 3)));
    const int64_t across = _mm_cvtsi128_si64(products), back = _mm_extract_epi64(products, 1);
    if (across == back)
        return false;
    if (across < back)
    {
        std::swap(v[1], v[2]);
        others = _mm_shuffle_epi32(others, _MM_SHUFFLE(1, 0, 3, 2));
    }
    if (!SetBoxOfLanes(pixel, corners, triangle))
        return false;
    // The x's, then the y's (written over the x's store's last lane).
    const __m128 firstLanes = _mm_castsi128_ps(_mm_unpacklo_epi64(first, others));
    const __m128 otherLanes = _mm_castsi128_ps(others);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(triangle.m_x),
                     _mm_castps_si128(_mm_shuffle_ps(firstLanes, otherLanes, _MM_SHUFFLE(2, 2, 2, 0))));
    const __m128i ys = _mm_castps_si128(_mm_shuffle_ps(firstLanes, otherLanes, _MM_SHUFFLE(3, 3, 3, 1)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(triangle.m_y), ys);
    triangle.m_y[2] = _mm_extract_epi32(ys, 2);
    // In pixels (exact: a corner's 1/16 pixels fit a float's digits, a power of two apart), the others less
    // the first, as one by one.
    const __m128 toPixels = _mm_set1_ps(1.0f / static_cast<float>(SUBPIXEL));
    alignas(16) float pixelOffsets[4];
    _mm_store_ps(pixelOffsets, _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(others), toPixels),
                                          _mm_mul_ps(_mm_cvtepi32_ps(origin), toPixels)));
    dx1 = pixelOffsets[0], dy1 = pixelOffsets[1], dx2 = pixelOffsets[2], dy2 = pixelOffsets[3];
#else
    int32_t x[3], y[3];
    for (int i = 0; i < 3; ++i)
        x[i] = ToSubpixels(v[i]->m_x), y[i] = ToSubpixels(v[i]->m_y);
    // The corners' differences wrap as 32-bit integers (a corner past their reach, taken as the least
    // integer, gives a wrapped area), without a signed overflow.
    auto difference = [](int32_t a, int32_t b) {
        return static_cast<int64_t>(
            static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
    };
    const int64_t area =
        difference(x[1], x[0]) * difference(y[2], y[0]) - difference(x[2], x[0]) * difference(y[1], y[0]);
    if (area == 0)
        return false;
    if (area < 0)
    {
        std::swap(v[1], v[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    const int32_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    const int32_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    if (!SetBox(pixel, minX, maxX, minY, maxY, triangle))
        return false;
    for (int e = 0; e < 3; ++e)
    {
        triangle.m_x[e] = x[e];
        triangle.m_y[e] = y[e];
    }
    const float x0 = x[0] / static_cast<float>(SUBPIXEL), y0 = y[0] / static_cast<float>(SUBPIXEL);
    dx1 = x[1] / static_cast<float>(SUBPIXEL) - x0, dy1 = y[1] / static_cast<float>(SUBPIXEL) - y0;
    dx2 = x[2] / static_cast<float>(SUBPIXEL) - x0, dy2 = y[2] / static_cast<float>(SUBPIXEL) - y0;
#endif
    const float areaF = dx1 * dy2 - dx2 * dy1;
    {
        const double ddx1 = dx1, ddy1 = dy1, ddx2 = dx2, ddy2 = dy2, areaD = ddx1 * ddy2 - ddx2 * ddy1;
        const double z0 = v[0]->m_z, z1 = v[1]->m_z, z2 = v[2]->m_z;
        triangle.m_z[0] = z0;
#if defined(__SSE2__)
        // Both gradients at once, each lane the same products, difference and quotient.
        const __m128d differences = _mm_sub_pd(_mm_setr_pd(z1, z2), _mm_set1_pd(z0));
        const __m128d crossed = _mm_shuffle_pd(differences, differences, 1);
        _mm_storeu_pd(triangle.m_z + 1,
                      _mm_div_pd(_mm_sub_pd(_mm_mul_pd(differences, _mm_setr_pd(ddy2, ddx1)),
                                            _mm_mul_pd(crossed, _mm_setr_pd(ddy1, ddx2))),
                                 _mm_set1_pd(areaD)));
#else
        triangle.m_z[1] = ((z1 - z0) * ddy2 - (z2 - z0) * ddy1) / areaD;
        triangle.m_z[2] = ((z2 - z0) * ddx1 - (z1 - z0) * ddx2) / areaD;
#endif
        SetDepthBounds(std::min({z0, z1, z2}), std::max({z0, z1, z2}), triangle);
    }

    StartPlanes(stateIndex, state, record, false);
#if defined(__SSE4_1__)
    // The corners' spans: the most less the least of each axis.
    const __m128i spans = _mm_sub_epi32(_mm_srli_si128(corners, 8), corners);
    triangle.m_small = SmallTriangle(static_cast<uint32_t>(_mm_cvtsi128_si32(spans)),
                                     static_cast<uint32_t>(_mm_extract_epi32(spans, 1)));
#else
    triangle.m_small = SmallTriangle(static_cast<uint32_t>(maxX) - static_cast<uint32_t>(minX),
                                     static_cast<uint32_t>(maxY) - static_cast<uint32_t>(minY));
#endif
    frame.m_dx1 = dx1, frame.m_dy1 = dy1, frame.m_dx2 = dx2, frame.m_dy2 = dy2, frame.m_area = areaF;
    return true;
}

#if defined(__SSE2__)
// The lanes SetPlanes works in: four floats for one triangle, four for each of two (AVX: the first's in the
// low half), every operation and shuffle the same within each four.
template <int N> struct PlaneLanes;
template <> struct PlaneLanes<1>
{
    typedef __m128 V;
    static V Load(const PlaneFrame* frames, int corner, int i)
    {
        return _mm_loadu_ps(frames[0].m_v[corner]->m_varyings + i);
    }
    static V Broadcast(const PlaneFrame* frames, float PlaneFrame::*field)
    {
        return _mm_set1_ps(frames[0].*field);
    }
    static V UnpackLow(V a, V b) { return _mm_unpacklo_ps(a, b); }
    static V UnpackHigh(V a, V b) { return _mm_unpackhi_ps(a, b); }
    template <int IMM> static V Shuffle(V a, V b) { return _mm_shuffle_ps(a, b, IMM); }
    static void Store(float* const* to, V value) { _mm_storeu_ps(to[0], value); }
};
#if defined(__AVX__)
template <> struct PlaneLanes<2>
{
    typedef __m256 V;
    static V Load(const PlaneFrame* frames, int corner, int i)
    {
        return _mm256_setr_m128(_mm_loadu_ps(frames[0].m_v[corner]->m_varyings + i),
                                _mm_loadu_ps(frames[1].m_v[corner]->m_varyings + i));
    }
    static V Broadcast(const PlaneFrame* frames, float PlaneFrame::*field)
    {
        return _mm256_setr_m128(_mm_set1_ps(frames[0].*field), _mm_set1_ps(frames[1].*field));
    }
    static V UnpackLow(V a, V b) { return _mm256_unpacklo_ps(a, b); }
    static V UnpackHigh(V a, V b) { return _mm256_unpackhi_ps(a, b); }
    template <int IMM> static V Shuffle(V a, V b) { return _mm256_shuffle_ps(a, b, IMM); }
    static void Store(float* const* to, V value)
    {
        _mm_storeu_ps(to[0], _mm256_castps256_ps128(value));
        _mm_storeu_ps(to[1], _mm256_extractf128_ps(value, 1));
    }
};
#endif
#endif

// SetUpTriangle's second stage for N triangles of one state (1, or 2 where AVX gives the lanes): the planes
// of 1/w and of the varyings in `records`, every word after them zeroed, those SetUpCorners started or room
// of MAX_RECORD_WORDS for them (no word before the planes is read or written).
template <int N>
[[gnu::always_inline]] inline void SetPlanes(const DrawState& state, int numVaryings,
                                             const PlaneFrame* frames, TriangleRecord* const* records)
{
    const int varyings = std::max(PlanedVaryings(state, numVaryings), 0), numChans = state.m_numChans;
    float* planes[N];
    for (int t = 0; t < N; ++t)
    {
        const PlaneFrame& frame = frames[t];
        const ScreenVertex* const* v = frame.m_v;
#if !defined(__SSE2__)
        ZeroPlanes(state, *records[t]);
#endif
        planes[t] = records[t]->m_triangle.Planes();
        SetPlane(planes[t], v[0]->m_invW, v[1]->m_invW, v[2]->m_invW, frame.m_dx1, frame.m_dy1, frame.m_dx2,
                 frame.m_dy2, frame.m_area);
    }
#if defined(__SSE2__)
    // Four varyings at a time, each the same float arithmetic as SetPlane's, every plane written (the
    // channels' left out as zeros); the last four may reach past the varyings in use (loads within the
    // vertices' arrays, stores within the record or, as a whole state's planes' would, just past it), the
    // words after those varyings' planes zeroed after them.
    static_assert(MAX_PLANE_FLOATS / 3 - 1 <= MAX_VARYINGS && MAX_VARYINGS % 4 == 0);
    typedef PlaneLanes<N> L;
    typedef typename L::V V;
    const V lanesDx1 = L::Broadcast(frames, &PlaneFrame::m_dx1),
            lanesDy1 = L::Broadcast(frames, &PlaneFrame::m_dy1),
            lanesDx2 = L::Broadcast(frames, &PlaneFrame::m_dx2),
            lanesDy2 = L::Broadcast(frames, &PlaneFrame::m_dy2),
            lanesArea = L::Broadcast(frames, &PlaneFrame::m_area);
    for (int i = 0; i < varyings; i += 4)
    {
        if (!HasPlane(numChans, i))
        {
            for (int t = 0; t < N; ++t)
                std::fill(planes[t] + 3 * (i + 1), planes[t] + 3 * (i + 5), 0.0f);
            continue;
        }
        const V f0 = L::Load(frames, 0, i);
        const V d1 = L::Load(frames, 1, i) - f0;
        const V d2 = L::Load(frames, 2, i) - f0;
        const V across = (d1 * lanesDy2 - d2 * lanesDy1) / lanesArea;
        const V down = (d2 * lanesDx1 - d1 * lanesDx2) / lanesArea;
        float* plane[N];
        for (int t = 0; t < N; ++t)
            plane[t] = planes[t] + 3 * (i + 1);
        // The four planes (value, across, down each) as three stores.
        const V low = L::UnpackLow(f0, across), high = L::UnpackHigh(f0, across);
        const V downValue1 = L::template Shuffle<_MM_SHUFFLE(1, 1, 0, 0)>(down, f0);
        const V across1Down = L::template Shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(across, down);
        const V down2Value3 = L::template Shuffle<_MM_SHUFFLE(3, 3, 2, 2)>(down, f0);
        const V across3Down = L::template Shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(across, down);
        L::Store(plane, L::template Shuffle<_MM_SHUFFLE(2, 0, 1, 0)>(low, downValue1));
        for (int t = 0; t < N; ++t)
            plane[t] += 4;
        L::Store(plane, L::template Shuffle<_MM_SHUFFLE(1, 0, 2, 0)>(across1Down, high));
        for (int t = 0; t < N; ++t)
            plane[t] += 4;
        L::Store(plane, L::template Shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(down2Value3, across3Down));
    }
    for (int t = 0; t < N; ++t)
        ZeroPadding(state, varyings, *records[t]);
#else
    for (int i = 0; i < varyings; ++i)
    {
        if (!HasPlane(numChans, i))
            continue;
        for (int t = 0; t < N; ++t)
        {
            const PlaneFrame& frame = frames[t];
            const ScreenVertex* const* v = frame.m_v;
            SetPlane(planes[t] + 3 * (i + 1), v[0]->m_varyings[i], v[1]->m_varyings[i], v[2]->m_varyings[i],
                     frame.m_dx1, frame.m_dy1, frame.m_dx2, frame.m_dy2, frame.m_area);
        }
    }
#endif
}

} // namespace

bool SetUpTriangle(const PixelState& pixel, uint32_t stateIndex, const DrawState& state,
                   const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int numVaryings,
                   TriangleRecord& record, bool* notFinite)
{
    PlaneFrame frame;
    if (!SetUpCorners(pixel, stateIndex, state, a, b, c, record, notFinite, frame))
        return false;
    TriangleRecord* const records[1] = {&record};
    SetPlanes<1>(state, numVaryings, &frame, records);
    return true;
}

int SetUpPairCorners(const PixelState& pixel, uint32_t stateIndex, const DrawState& state,
                     const ScreenVertex* const first[3], const ScreenVertex* const second[3],
                     TriangleRecord records[2], bool notFinite[2], PlaneFrame frames[2])
{
    const bool setUp[2] = {SetUpCorners(pixel, stateIndex, state, *first[0], *first[1], *first[2], records[0],
                                        &notFinite[0], frames[0]),
                           SetUpCorners(pixel, stateIndex, state, *second[0], *second[1], *second[2],
                                        records[1], &notFinite[1], frames[1])};
    return int(setUp[0]) | int(setUp[1]) << 1;
}

namespace
{
// The planes of the halves set up (`setUp`'s bits) in `places`, as SetPlanes writes them.
void SetPlanesAt(const DrawState& state, int numVaryings, const PlaneFrame frames[2], int setUp,
                 TriangleRecord* const places[2])
{
#if defined(__AVX__)
    if (setUp == 3)
    {
        SetPlanes<2>(state, numVaryings, frames, places);
        return;
    }
#endif
    for (int t = 0; t < 2; ++t)
        if (setUp & (1 << t))
            SetPlanes<1>(state, numVaryings, &frames[t], &places[t]);
}
} // namespace

void SetPairPlanes(const DrawState& state, int numVaryings, const PlaneFrame frames[2], int setUp,
                   TriangleRecord records[2])
{
    TriangleRecord* const places[2] = {&records[0], &records[1]};
    SetPlanesAt(state, numVaryings, frames, setUp, places);
}

uint32_t WritePair(const DrawState& state, int numVaryings, const PlaneFrame frames[2], int setUp,
                   const TriangleRecord records[2], uint64_t* room)
{
    // The second's planes after the first's record; the first words of each written last, over the first's
    // last stores.
    const uint32_t firstWords = setUp & 1 ? records[0].m_triangle.m_words : 0;
    TriangleRecord* const places[2] = {reinterpret_cast<TriangleRecord*>(room),
                                       reinterpret_cast<TriangleRecord*>(room + firstWords)};
    SetPlanesAt(state, numVaryings, frames, setUp, places);
    uint32_t words = 0;
    for (int t = 0; t < 2; ++t)
        if (setUp & (1 << t))
        {
            std::memcpy(room + words, &records[t].m_triangle, sizeof(Triangle));
            words += records[t].m_triangle.m_words;
        }
    return words;
}

// Makes `first` the record of itself and `second` drawn as one, where they give the same pixels so: triangles
// (a, b, c) and (a, c, d), set up alike (the same first corner, the planes' origin, neither turned round), of
// the same box and planes bit for bit (a pixel then takes the same values in either), lying on either side of
// their shared edge a-c. A state whose shaders keep texel plans per triangle (indirect) is left out.
bool JoinPair(const DrawState& state, TriangleRecord& first, const TriangleRecord& second)
{
    const Triangle& a = first.m_triangle;
    const Triangle& b = second.m_triangle;
    if (state.m_indirect || a.m_x[0] != b.m_x[0] || a.m_y[0] != b.m_y[0] || a.m_x[2] != b.m_x[1] ||
        a.m_y[2] != b.m_y[1] || a.m_words != b.m_words)
        return false;
    // The box, the depth plane and its bounds and the state, then the planes.
    constexpr size_t FROM = offsetof(Triangle, m_minX), TO = offsetof(Triangle, m_index);
    const size_t planeBytes = a.m_words * sizeof(uint64_t) - sizeof(Triangle);
    if (std::memcmp(reinterpret_cast<const char*>(&a) + FROM, reinterpret_cast<const char*>(&b) + FROM,
                    TO - FROM) != 0 ||
        std::memcmp(a.Planes(), b.Planes(), planeBytes) != 0)
        return false;
    int32_t corners[6];
    std::copy(b.m_x, b.m_x + 3, corners);
    std::copy(b.m_y, b.m_y + 3, corners + 3);
    AddSecondHalf(first, corners);
    return true;
}

// The largest values a point's square is set up from where its corners' planes are worked out from the
// centre: every difference and product of its corners' set-up then stays a finite number, far from
// overflowing.
constexpr float SQUARE_VALUES_BELOW = 0x1p90f;

SQUARE SetUpSquare(const PixelState& pixel, uint32_t stateIndex, const DrawState& state,
                   const PointSquare& point, int numVaryings, TriangleRecord& record)
{
    // The corners' set-up, (a, b, c) with a top left, b top right and c bottom right, by the values it gives
    // where a's and b's y are the same, b's and c's x, and every varying of the three the same but the
    // offsets' s at b and c, t at c (each difference +0 or at least +0, of finite numbers).
    const ScreenVertex& centre = *point.m_centre;
    const float left = centre.m_x - point.m_half, right = centre.m_x + point.m_half;
    const float top = centre.m_y - point.m_half, bottom = centre.m_y + point.m_half;
    const int varyings = PlanedVaryings(state, numVaryings);
    if (state.m_indirect || !std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
        !std::isfinite(bottom) || !std::isfinite(centre.m_z) || !(centre.m_invW > 0.0f) ||
        !(centre.m_invW < SQUARE_VALUES_BELOW) || !(point.m_offset >= 0.0f && point.m_offset <= 1.0f))
        return SQUARE::BY_CORNERS;
    const int32_t x0 = ToSubpixels(left), x1 = ToSubpixels(right), y0 = ToSubpixels(top),
                  y1 = ToSubpixels(bottom);
    Triangle& triangle = record.m_triangle;
    if (x0 == x1 || y0 == y1 || !SetBox(pixel, x0, x1, y0, y1, triangle))
        return SQUARE::EMPTY;
    triangle.m_x[0] = x0, triangle.m_x[1] = x1, triangle.m_x[2] = x1;
    triangle.m_y[0] = y0, triangle.m_y[1] = y0, triangle.m_y[2] = y1;
    const float originX = x0 / static_cast<float>(SUBPIXEL), originY = y0 / static_cast<float>(SUBPIXEL);
    const float width = x1 / static_cast<float>(SUBPIXEL) - originX;
    const float height = y1 / static_cast<float>(SUBPIXEL) - originY;
    const float area = width * height;
    // One depth: its gradients +0.
    triangle.m_z[0] = centre.m_z, triangle.m_z[1] = 0.0, triangle.m_z[2] = 0.0;
    SetDepthBounds(centre.m_z, centre.m_z, triangle);
    // Every plane the value at a, its gradients +0 but an offset s's across and an offset t's down: the
    // values of the state's channels' colours, then of its coordinates, each below the bound.
    const int colours = std::min(4 * state.m_numChans, varyings);
#if defined(__SSE2__)
    // Every plane written whole, four varyings' at a time (+0 where a varying has no value: a channel the
    // state leaves out, one past those given), the magnitudes against the bound at once (a value not a
    // number fails it, as one compared alone), with no zeroing first.
    float* planes = StartPlanes(stateIndex, state, record, false);
    planes[0] = centre.m_invW, planes[1] = 0.0f, planes[2] = 0.0f;
    const int planeFloats = 3 * (1 + 8 + 3 * state.m_numTexGens);
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    const __m128i colourEnd = _mm_set1_epi32(colours), varyingEnd = _mm_set1_epi32(varyings),
                  coordsFirst = _mm_set1_epi32(8);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 first = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, -1)),
                 second = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, 0)),
                 third = _mm_castsi128_ps(_mm_set_epi32(0, 0, -1, 0));
    int outOfRange = 0;
    // The groups end at most at the last varying's (MAX_VARYINGS, a multiple of 4): the last one's planes
    // past the record's (zeros) stay inside its room.
    static_assert(MAX_VARYINGS % 4 == 0);
    for (int i = 0; 3 * (i + 1) < planeFloats; i += 4)
    {
        const __m128i index = _mm_add_epi32(_mm_set1_epi32(i), lane);
        // A channel's colour of the state's, or a coordinate's value given.
        const __m128i given = _mm_or_si128(
            _mm_cmpgt_epi32(colourEnd, index),
            _mm_andnot_si128(_mm_cmpgt_epi32(coordsFirst, index), _mm_cmpgt_epi32(varyingEnd, index)));
        const __m128 values = _mm_and_ps(_mm_loadu_ps(centre.m_varyings + i), _mm_castsi128_ps(given));
        outOfRange |=
            _mm_movemask_ps(_mm_cmpnlt_ps(_mm_and_ps(values, magnitude), _mm_set1_ps(SQUARE_VALUES_BELOW)));
        // (v0, 0, 0, v1), (0, 0, v2, 0), (0, v3, 0, 0).
        float* plane = planes + 3 * (i + 1);
        _mm_storeu_ps(plane, _mm_and_ps(_mm_shuffle_ps(values, values, _MM_SHUFFLE(1, 0, 0, 0)), first));
        _mm_storeu_ps(plane + 4, _mm_and_ps(_mm_shuffle_ps(values, values, _MM_SHUFFLE(0, 2, 0, 0)), second));
        _mm_storeu_ps(plane + 8, _mm_and_ps(_mm_shuffle_ps(values, values, _MM_SHUFFLE(0, 0, 3, 0)), third));
    }
    if (planeFloats & 1)
        planes[planeFloats] = 0.0f; // the last word's padding
    if (outOfRange)
        return SQUARE::BY_CORNERS;
#else
    float* planes = StartPlanes(stateIndex, state, record);
    planes[0] = centre.m_invW;
    bool inRange = true;
    auto values = [&](int first, int end)
    {
        for (int i = first; i < end; ++i)
        {
            const float value = centre.m_varyings[i];
            inRange &= std::fabs(value) < SQUARE_VALUES_BELOW;
            planes[3 * (i + 1)] = value;
        }
    };
    values(0, colours);
    values(8, varyings);
    if (!inRange)
        return SQUARE::BY_CORNERS;
#endif
    const float still = 0.0f * centre.m_invW, moved = point.m_offset * centre.m_invW;
    for (int coord = 0; coord < state.m_numTexGens; ++coord)
    {
        if (!(point.m_offsetCoords & (1u << coord)))
            continue;
        const int s = 8 + 3 * coord, t = s + 1;
        if (s < varyings)
        {
            const float atLeft = centre.m_varyings[s] + still, atRight = centre.m_varyings[s] + moved;
            planes[3 * (s + 1)] = atLeft;
            planes[3 * (s + 1) + 1] = (atRight - atLeft) * height / area;
        }
        if (t < varyings)
        {
            const float atTop = centre.m_varyings[t] + still, atBottom = centre.m_varyings[t] + moved;
            planes[3 * (t + 1)] = atTop;
            planes[3 * (t + 1) + 2] = (atBottom - atTop) * width / area;
        }
    }
    // Every plane below 2^96 (the values below 2^91, a gradient a difference below 2^92 over a side of at
    // least 1/16): the moves of s and t, a gradient times the square's side of at most 2^14 sixteenths, stay
    // far from overflowing in the second half's sums too, so it takes the same planes bit for bit and joins
    // the first (JoinPair).
    // The second half's corners a, c, d.
    AddSecondHalf(record, {x0, x1, x0, y0, y1, y1});
    triangle.m_coversBox =
        SquareCoversBox(x0, x1, y0, y1, triangle.m_minX, triangle.m_maxX, triangle.m_minY, triangle.m_maxY);
    return SQUARE::SET_UP;
}

void PointCorners(const PointSquare& point, int numTexGens, ScreenVertex corners[4])
{
    const ScreenVertex& centre = *point.m_centre;
    const float dx[4] = {-1, 1, 1, -1}, dy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        corners[i] = centre;
        corners[i].m_x = centre.m_x + dx[i] * point.m_half;
        corners[i].m_y = centre.m_y + dy[i] * point.m_half;
        for (int coord = 0; coord < numTexGens; ++coord)
        {
            if (!(point.m_offsetCoords & (1u << coord)))
                continue;
            // The offsets are added to s and t; the stored varyings are pre-divided by w.
            corners[i].m_varyings[8 + 3 * coord] += (dx[i] > 0 ? point.m_offset : 0.0f) * centre.m_invW;
            corners[i].m_varyings[8 + 3 * coord + 1] += (dy[i] > 0 ? point.m_offset : 0.0f) * centre.m_invW;
        }
    }
}

} // namespace gx
