// Finding a triangle's covered pixels: its edge functions in 1/16-pixel fixed point and the runs of covered
// pixel centres, row by row, inside a box (in lanes where the box's edge values fit 32 bits).
#pragma once

#include "gx/GXInternal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

// The corners' fixed point: 1/16 pixel.
constexpr int SUBPIXEL = 16;

// The edge function of the edge from corner a to corner b of a triangle of corners (xs[i], ys[i]) at the
// first pixel centre of [x0, x1) x [y0, y1), and its steps a pixel across and a row down; whether it cuts
// that box (an edge function that is >= 0 at the box's four corner pixels is so at every pixel of it, being
// linear).
struct TriangleEdge
{
    int64_t m_rowStart, m_stepX, m_stepY;

    TriangleEdge(const int32_t* xs, const int32_t* ys, int a, int b, int x0, int y0)
    {
        const int64_t dx = xs[b] - xs[a], dy = ys[b] - ys[a];
        const int64_t px = static_cast<int64_t>(x0) * SUBPIXEL + SUBPIXEL / 2;
        const int64_t py = static_cast<int64_t>(y0) * SUBPIXEL + SUBPIXEL / 2;
        // Pixel centres on a top or left edge are covered, those on the others not.
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        m_rowStart = dx * (py - ys[a]) - dy * (px - xs[a]) - (topLeft ? 0 : 1);
        m_stepX = -dy * SUBPIXEL;
        m_stepY = dx * SUBPIXEL;
    }
    bool Cuts(int x0, int x1, int y0, int y1) const
    {
        const int64_t right = m_stepX * (x1 - x0 - 1), bottom = m_stepY * (y1 - 1 - y0);
        return std::min<int64_t>(0, right) + std::min<int64_t>(0, bottom) + m_rowStart < 0;
    }
};

// The edge functions of a triangle over a box whose first pixel is (x0, y0): edge e runs from corner e to
// corner e + 1.
struct TriangleEdges
{
    int64_t m_stepX[3], m_rowStart[3], m_stepY[3];

    [[gnu::always_inline]] TriangleEdges(const int32_t* xs, const int32_t* ys, int x0, int y0)
    {
#if defined(__AVX2__)
        // The three edges' TriangleEdge at once, in the same integers: a corner lies within +-2^19 sixteenths
        // (window positions are limited to +-16384 pixels), so the differences of corners and pixel centres
        // fit 32 bits and their products 64, as they do there (the fourth lanes are left out).
        const __m128i ax = _mm_setr_epi32(xs[0], xs[1], xs[2], 0),
                      ay = _mm_setr_epi32(ys[0], ys[1], ys[2], 0);
        const __m128i bx = _mm_setr_epi32(xs[1], xs[2], xs[0], 0),
                      by = _mm_setr_epi32(ys[1], ys[2], ys[0], 0);
        const __m128i dx = _mm_sub_epi32(bx, ax), dy = _mm_sub_epi32(by, ay);
        const __m128i toX = _mm_sub_epi32(_mm_set1_epi32(x0 * SUBPIXEL + SUBPIXEL / 2), ax);
        const __m128i toY = _mm_sub_epi32(_mm_set1_epi32(y0 * SUBPIXEL + SUBPIXEL / 2), ay);
        // Pixel centres on a top or left edge are covered, those on the others not: 1 less elsewhere.
        const __m128i zero = _mm_setzero_si128();
        const __m128i topLeft = _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi32(dy, zero), _mm_cmpgt_epi32(dx, zero)), _mm_cmpgt_epi32(zero, dy));
        const __m128i bias = _mm_add_epi32(_mm_set1_epi32(1), topLeft);
        auto wide = [](__m128i lanes) { return _mm256_cvtepi32_epi64(lanes); };
        const __m256i rowStart = _mm256_sub_epi64(
            _mm256_sub_epi64(_mm256_mul_epi32(wide(dx), wide(toY)), _mm256_mul_epi32(wide(dy), wide(toX))),
            wide(bias));
        static_assert(SUBPIXEL == 16);
        // Each array's three as four lanes, the fourth written over by the array after it (the last's left
        // out).
        static_assert(offsetof(TriangleEdges, m_rowStart) == offsetof(TriangleEdges, m_stepX) + 3 * 8 &&
                      offsetof(TriangleEdges, m_stepY) == offsetof(TriangleEdges, m_rowStart) + 3 * 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(m_stepX),
                            wide(_mm_slli_epi32(_mm_sub_epi32(zero, dy), 4)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(m_rowStart), rowStart);
        _mm256_maskstore_epi64(reinterpret_cast<long long*>(m_stepY), _mm256_setr_epi64x(-1, -1, -1, 0),
                               wide(_mm_slli_epi32(dx, 4)));
#else
        for (int e = 0; e < 3; ++e)
        {
            const TriangleEdge edge(xs, ys, e, (e + 1) % 3, x0, y0);
            m_rowStart[e] = edge.m_rowStart, m_stepX[e] = edge.m_stepX, m_stepY[e] = edge.m_stepY;
        }
#endif
    }
};

#if defined(__SSE2__)
// The edge values of a row's pixels in 32-bit lanes: eight a vector with AVX2, four without.
#if defined(__AVX2__)
struct EdgeLanes
{
    typedef __m256i V;
    static constexpr int N = 8;
    static V Set(int32_t value) { return _mm256_set1_epi32(value); }
    static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static uint32_t Bits(V a) { return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(a))); }
    // step * (first + lane) in each lane (the products fit: the caller checks the box's edge values do).
    static V Steps(int32_t step, int first)
    {
        return _mm256_mullo_epi32(
            _mm256_set1_epi32(step),
            _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    }
};
#else
struct EdgeLanes
{
    typedef __m128i V;
    static constexpr int N = 4;
    static V Set(int32_t value) { return _mm_set1_epi32(value); }
    static V Add(V a, V b) { return _mm_add_epi32(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static uint32_t Bits(V a) { return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(a))); }
    static V Steps(int32_t step, int first)
    {
        // Lanes past the box may wrap (their bits are left out): the products in unsigned arithmetic.
        auto times = [&](int k)
        { return static_cast<int32_t>(static_cast<uint32_t>(step) * static_cast<uint32_t>(first + k)); };
        return _mm_setr_epi32(times(0), times(1), times(2), times(3));
    }
};
#endif

// Whether every edge value of the box [x0, x1) x [y0, y1) fits 32 bits (its lanes' integers).
inline bool EdgeValuesFit(const TriangleEdges& edgeSet, int x0, int x1, int y0, int y1)
{
    constexpr int64_t FITS = int64_t(1) << 31;
#if defined(__AVX2__)
    // The three edges' reaches at once (each array's three as four lanes, the fourth left out): a step is
    // below 2^32 (TriangleEdges), so its product with the box's side is that of the low halves.
    auto magnitudes = [](__m256i values)
    {
        const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), values);
        return _mm256_sub_epi64(_mm256_xor_si256(values, negative), negative);
    };
    const __m256i rowStarts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edgeSet.m_rowStart));
    const __m256i stepsX = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edgeSet.m_stepX));
    const __m256i stepsY = _mm256_maskload_epi64(reinterpret_cast<const long long*>(edgeSet.m_stepY),
                                                 _mm256_setr_epi64x(-1, -1, -1, 0));
    const __m256i reach = _mm256_add_epi64(
        _mm256_add_epi64(magnitudes(rowStarts), _mm256_mul_epu32(magnitudes(stepsY), _mm256_set1_epi64x(y1 - y0))),
        _mm256_mul_epu32(magnitudes(stepsX), _mm256_set1_epi64x(x1 - x0)));
    return (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(FITS), reach))) & 7) == 7;
#else
    bool fits = true;
    for (int e = 0; e < 3; ++e)
        fits = fits && std::abs(edgeSet.m_rowStart[e]) + std::abs(edgeSet.m_stepY[e]) * (y1 - y0) +
                               std::abs(edgeSet.m_stepX[e]) * (x1 - x0) <
                           FITS;
    return fits;
#endif
}

// The rows' runs of a box at most VECTORS * EdgeLanes::N pixels wide whose edge values all fit 32 bits:
// every pixel's three edge values found at once in lanes (the first row's start plus the pixel's steps
// across, each row after it the row above's plus the steps down, the same integers where they all fit),
// the pixels where all three are >= 0 as bits, the run from the lowest to the highest (the covered pixels of
// a row are one run). The same pixels as the quotients of ForEachTriangleRun, without a division a row.
template <int VECTORS, class Run>
void ForEachTriangleRunInLanes(const TriangleEdges& edgeSet, int x0, int x1, int y0, int y1, const Run& run)
{
    typedef EdgeLanes L;
    typename L::V values[3][VECTORS], down[3];
    for (int e = 0; e < 3; ++e)
    {
        const typename L::V start = L::Set(static_cast<int32_t>(edgeSet.m_rowStart[e]));
        down[e] = L::Set(static_cast<int32_t>(edgeSet.m_stepY[e]));
        for (int v = 0; v < VECTORS; ++v)
            values[e][v] = L::Add(start, L::Steps(static_cast<int32_t>(edgeSet.m_stepX[e]), v * L::N));
    }
    const uint32_t inBox = x1 - x0 >= 32 ? ~0u : (1u << (x1 - x0)) - 1;
    for (int py = y0; py < y1; ++py)
    {
        // A pixel is covered where none of its three values is negative: where their bits' or has no sign.
        uint32_t outside = 0;
        for (int v = 0; v < VECTORS; ++v)
            outside |= L::Bits(L::Or(L::Or(values[0][v], values[1][v]), values[2][v])) << (v * L::N);
        const uint32_t covered = ~outside & inBox;
        if (covered)
            run(x0 + __builtin_ctz(covered), x0 + 32 - __builtin_clz(covered), py);
        for (int e = 0; e < 3; ++e)
            for (int v = 0; v < VECTORS; ++v)
                values[e][v] = L::Add(values[e][v], down[e]);
    }
}
#endif

#if defined(__AVX2__)
// The rows' runs of a box, four rows at a time in double lanes: where an edge's step across s is not 0 its
// value v at a row's first pixel gives the columns c it covers, v + s c >= 0, as c >= ceil(v / -s) (s > 0)
// or -c >= ceil(v / s) (s < 0): the ceiling of v over -|s| either way, a least column or a least negated last
// column; a row's run is from the greatest of the first to the least of the last. Every edge value of a box
// in the EFB's reach is below 2^53, so each value is exact in a double and its quotient rounded once, by
// less than its distance from any integer it is not (a multiple of 1 / |s|, while the error is below
// |v| 2^-53 / |s|): its ceiling is the integers' (the same pixels as the lanes' bits or the quotients of
// ForEachTriangleRun). An edge whose step across is 0 covers whole rows: the rows [firstRow, endRow) of the
// box it leaves, found first. `LOWS` of the three edges (in `order`, those first) bound the first column;
// one whose step across is 0 is left out as a first column of 0.
template <int LOWS, class Run>
[[gnu::always_inline]] inline void ForEachTriangleRunInQuotients(const TriangleEdges& edgeSet, const int* order,
                                                                 int x0, int x1, int y0, int firstRow,
                                                                 int endRow, const Run& run)
{
    __m256d values[3], downs[3], divisors[3];
    const __m256d rows = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    for (int k = 0; k < 3; ++k)
    {
        const int e = order[k];
        const bool across = edgeSet.m_stepX[e] != 0;
        const double down = across ? static_cast<double>(edgeSet.m_stepY[e]) : 0.0;
        values[k] = _mm256_add_pd(
            _mm256_set1_pd(across ? static_cast<double>(edgeSet.m_rowStart[e] + edgeSet.m_stepY[e] * firstRow)
                                  : 0.0),
            _mm256_mul_pd(_mm256_set1_pd(down), rows));
        downs[k] = _mm256_set1_pd(4.0 * down);
        divisors[k] = _mm256_set1_pd(across ? -static_cast<double>(std::abs(edgeSet.m_stepX[e])) : -1.0);
    }
    // The first column at most the box's width, the negated last at most 1 (no run either way), so that both
    // convert to 32 bits.
    const __m256d zero = _mm256_setzero_pd(), width = _mm256_set1_pd(x1 - x0), one = _mm256_set1_pd(1.0),
                  negatedLast = _mm256_set1_pd(1.0 - (x1 - x0));
    for (int row = firstRow; row < endRow; row += 4)
    {
        __m256d bounds[3];
        for (int k = 0; k < 3; ++k)
        {
            bounds[k] = _mm256_round_pd(_mm256_div_pd(values[k], divisors[k]),
                                        _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
            values[k] = _mm256_add_pd(values[k], downs[k]);
        }
        __m256d low = _mm256_max_pd(bounds[0], zero), negatedHigh = _mm256_max_pd(bounds[2], negatedLast);
        if (LOWS == 2)
            low = _mm256_max_pd(low, bounds[1]);
        else
            negatedHigh = _mm256_max_pd(negatedHigh, bounds[1]);
        alignas(16) int32_t lows[4], negatedHighs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm256_cvtpd_epi32(_mm256_min_pd(low, width)));
        _mm_store_si128(reinterpret_cast<__m128i*>(negatedHighs),
                        _mm256_cvtpd_epi32(_mm256_min_pd(negatedHigh, one)));
        const int rowsHere = std::min(4, endRow - row);
        for (int i = 0; i < rowsHere; ++i)
            if (lows[i] <= -negatedHighs[i])
                run(x0 + lows[i], x0 + 1 - negatedHighs[i], y0 + row + i);
    }
}

// The rows' runs of a box in quotients (above): the edges that bound the first column (those whose step
// across is 0 among them) before those that bound the last, and the rows the former leave whole. False where
// the edges' steps across are all 0 (a triangle of no area: each is a side's height, and they add to 0, so a
// triangle has a bound each way otherwise), left to the integers' quotients.
template <class Run>
[[gnu::always_inline]] inline bool ForEachTriangleRunInQuotients(const TriangleEdges& edgeSet, int x0, int x1,
                                                                 int y0, int y1, const Run& run)
{
    int order[3], lows = 0, firstRow = 0, endRow = y1 - y0;
    for (int e = 0; e < 3; ++e)
        if (edgeSet.m_stepX[e] >= 0)
            order[lows++] = e;
    for (int e = 0, k = lows; e < 3; ++e)
        if (edgeSet.m_stepX[e] < 0)
            order[k++] = e;
    if (lows != 1 && lows != 2)
        return false;
    for (int e = 0; e < 3; ++e)
    {
        const int64_t start = edgeSet.m_rowStart[e], down = edgeSet.m_stepY[e];
        if (edgeSet.m_stepX[e] != 0 || (start >= 0 && down >= 0))
            continue;
        if (start < 0 && down <= 0)
            return true; // no row
        if (start < 0)
            firstRow = static_cast<int>(std::clamp<int64_t>((-start + down - 1) / down, firstRow, y1 - y0));
        else
            endRow = static_cast<int>(std::clamp<int64_t>(start / -down + 1, 0, endRow));
    }
    if (lows == 1)
        ForEachTriangleRunInQuotients<1>(edgeSet, order, x0, x1, y0, firstRow, endRow, run);
    else
        ForEachTriangleRunInQuotients<2>(edgeSet, order, x0, x1, y0, firstRow, endRow, run);
    return true;
}
#endif

// The most a small triangle's corners lie apart on either axis (ForEachSmallTriangleRun), in 1/16 pixels.
constexpr int32_t SMALL_TRIANGLE_SPAN = 1 << 11;

// Whether corners that lie `spanX` and `spanY` sixteenths apart at most (the unsigned differences of their
// bounds, exact for any corners) make a small triangle.
inline bool SmallTriangle(uint32_t spanX, uint32_t spanY)
{
    return (spanX | spanY) < static_cast<uint32_t>(SMALL_TRIANGLE_SPAN);
}

#if defined(__AVX2__)
// The runs of a box at most EdgeLanes::N pixels wide inside the box of a small triangle (SmallTriangle) of
// corners (xs[i], ys[i]) (its corners' bounds, or a part of them): its three edge functions worked out at
// once in 32-bit lanes, the same integers as TriangleEdges's (a pixel centre of the box lies within the
// corners' bounds, so every difference from a corner is below 2^11, every product and edge value of the box
// below 2^24), so the same runs as ForEachTriangleRun's, without its 64-bit values or their reach.
template <class Run>
[[gnu::always_inline]] inline void ForEachSmallTriangleRun(const int32_t* xs, const int32_t* ys, int x0,
                                                           int x1, int y0, int y1, const Run& run)
{
    // (The fourth lanes repeat the first corner.)
    const __m128i ax = _mm_setr_epi32(xs[0], xs[1], xs[2], xs[0]),
                  ay = _mm_setr_epi32(ys[0], ys[1], ys[2], ys[0]);
    const __m128i bx = _mm_setr_epi32(xs[1], xs[2], xs[0], xs[1]),
                  by = _mm_setr_epi32(ys[1], ys[2], ys[0], ys[1]);
    const __m128i dx = _mm_sub_epi32(bx, ax), dy = _mm_sub_epi32(by, ay);
    const __m128i toX = _mm_sub_epi32(_mm_set1_epi32(x0 * SUBPIXEL + SUBPIXEL / 2), ax);
    const __m128i toY = _mm_sub_epi32(_mm_set1_epi32(y0 * SUBPIXEL + SUBPIXEL / 2), ay);
    // Pixel centres on a top or left edge are covered, those on the others not: 1 less elsewhere.
    const __m128i zero = _mm_setzero_si128();
    const __m128i topLeft = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(dy, zero), _mm_cmpgt_epi32(dx, zero)),
                                         _mm_cmpgt_epi32(zero, dy));
    const __m128i rowStart = _mm_sub_epi32(_mm_sub_epi32(_mm_mullo_epi32(dx, toY), _mm_mullo_epi32(dy, toX)),
                                           _mm_add_epi32(_mm_set1_epi32(1), topLeft));
    static_assert(SUBPIXEL == 16);
    const __m128i across = _mm_slli_epi32(_mm_sub_epi32(zero, dy), 4), down = _mm_slli_epi32(dx, 4);
    const __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i values[3], steps[3];
    alignas(16) int32_t starts[4], acrosses[4], downs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(starts), rowStart);
    _mm_store_si128(reinterpret_cast<__m128i*>(acrosses), across);
    _mm_store_si128(reinterpret_cast<__m128i*>(downs), down);
    for (int e = 0; e < 3; ++e)
    {
        values[e] = _mm256_add_epi32(_mm256_set1_epi32(starts[e]),
                                     _mm256_mullo_epi32(_mm256_set1_epi32(acrosses[e]), columns));
        steps[e] = _mm256_set1_epi32(downs[e]);
    }
    static_assert(EdgeLanes::N == 8);
    const uint32_t inBox = (1u << (x1 - x0)) - 1;
    for (int py = y0; py < y1; ++py)
    {
        const uint32_t covered =
            ~EdgeLanes::Bits(_mm256_or_si256(_mm256_or_si256(values[0], values[1]), values[2])) & inBox;
        if (covered)
            run(x0 + __builtin_ctz(covered), x0 + 32 - __builtin_clz(covered), py);
        for (int e = 0; e < 3; ++e)
            values[e] = _mm256_add_epi32(values[e], steps[e]);
    }
}
#endif

// Calls run(x0, x1, py) with the covered pixels [x0, x1) of every row py of a triangle's edges' box that has
// any.
template <class Run>
[[gnu::always_inline]] inline void ForEachTriangleRun(const TriangleEdges& edgeSet, int x0, int x1, int y0, int y1,
                                                      const Run& run)
{
#if defined(__SSE2__)
    // A box at most a tile wide whose edge values fit 32 bits at every pixel (a tile's triangles' do): its
    // runs found in lanes. An edge that does not cut the box is >= 0 all over it and changes no run. (With
    // AVX2 a box wider than a group of lanes, or whose values do not fit, in quotients.)
    if (x1 - x0 <= TILE)
    {
#if defined(__AVX2__)
        if (x1 - x0 <= EdgeLanes::N && EdgeValuesFit(edgeSet, x0, x1, y0, y1))
            return ForEachTriangleRunInLanes<1>(edgeSet, x0, x1, y0, y1, run);
        if (ForEachTriangleRunInQuotients(edgeSet, x0, x1, y0, y1, run))
            return;
#else
        if (EdgeValuesFit(edgeSet, x0, x1, y0, y1))
        {
            static_assert(TILE == 4 * EdgeLanes::N || TILE == 8 * EdgeLanes::N);
            if (x1 - x0 <= EdgeLanes::N)
                return ForEachTriangleRunInLanes<1>(edgeSet, x0, x1, y0, y1, run);
            if (x1 - x0 <= 2 * EdgeLanes::N)
                return ForEachTriangleRunInLanes<2>(edgeSet, x0, x1, y0, y1, run);
            if (x1 - x0 <= 4 * EdgeLanes::N)
                return ForEachTriangleRunInLanes<4>(edgeSet, x0, x1, y0, y1, run);
            return ForEachTriangleRunInLanes<TILE / EdgeLanes::N>(edgeSet, x0, x1, y0, y1, run);
        }
#endif
    }
#endif
    const int last = x1 - x0 - 1;
    // The edges that cut the box (TriangleEdge::Cuts), listed without a branch (which edges cut a small
    // triangle's box follows no pattern).
    int edges[3], edgeCount = 0;
    for (int e = 0; e < 3; ++e)
    {
        edges[edgeCount] = e;
        edgeCount += std::min<int64_t>(0, edgeSet.m_stepX[e] * last) +
                             std::min<int64_t>(0, edgeSet.m_stepY[e] * (y1 - 1 - y0)) + edgeSet.m_rowStart[e] <
                         0;
    }
    // The rows' runs in the narrowest integers that hold every edge value of the box (a tile's triangles'
    // do in 32 bits): the same quotients, found sooner.
    auto rows = [&](auto type)
    {
        typedef decltype(type) INT;
        INT start[3], across[3], down[3];
        for (int e = 0; e < 3; ++e)
            start[e] = static_cast<INT>(edgeSet.m_rowStart[e]),
            across[e] = static_cast<INT>(edgeSet.m_stepX[e]), down[e] = static_cast<INT>(edgeSet.m_stepY[e]);
        for (int py = y0; py < y1; ++py)
        {
            // Each edge function is linear along the row, so the pixels with all three >= 0 are one run.
            int low = 0, high = last;
            for (int k = 0; k < edgeCount && low <= high; ++k)
            {
                const int e = edges[k];
                const INT value = start[e], step = across[e];
                if (step > 0)
                {
                    if (value < 0)
                        low = static_cast<int>(std::max<INT>(low, (-value + step - 1) / step));
                }
                else if (step < 0)
                {
                    if (value < 0)
                        high = -1;
                    else
                        high = static_cast<int>(std::min<INT>(high, value / -step));
                }
                else if (value < 0)
                    high = -1;
            }
            if (low <= high)
                run(x0 + low, x0 + high + 1, py);
            start[0] += down[0], start[1] += down[1], start[2] += down[2];
        }
    };
    constexpr int64_t NARROW = int64_t(1) << 29;
    bool narrow = true;
    for (int e = 0; e < 3; ++e)
    {
        const int64_t reach = std::abs(edgeSet.m_rowStart[e]) + std::abs(edgeSet.m_stepY[e]) * (y1 - y0);
        narrow = narrow && reach < NARROW && std::abs(edgeSet.m_stepX[e]) < NARROW;
    }
    if (narrow)
        rows(int32_t());
    else
        rows(int64_t());
}

} // namespace gx
