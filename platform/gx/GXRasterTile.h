// A tile's records as its visit meets them: a record's runs in the tile, its depth compare against the
// tile's depth bounds, and the records after a triangle that its shader's groups take with it (a point's
// squares, the triangles after a pair). The tile loop's own (GXRaster.cpp), in its unit alone.
#pragma once

#include "gx/GXPixel.h"
#include "gx/GXRasterRuns.h"
#include "gx/GXRasterSetUp.h"
#include "gx/GXRasterStore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace gx
{
namespace
{

// Whether a record is a pair that is a square on the axes (a point's: a top left, b top right, c bottom
// right, then a, c and d bottom left).
bool AxisSquare(const Triangle& triangle)
{
    const int32_t* x = triangle.m_x;
    const int32_t* y = triangle.m_y;
    const int32_t* second = triangle.SecondCorners();
    return triangle.m_halves == 2 && y[1] == y[0] && x[2] == x[1] && x[1] > x[0] && y[2] > y[1] &&
           second[0] == x[0] && second[1] == x[2] && second[2] == x[0] && second[3] == y[0] &&
           second[4] == y[2] && second[5] == y[2];
}

// Whether a triangle's record covers every pixel centre of [x0, x1) x [y0, y1): no edge of a triangle cuts
// that box, or none of a pair's outer edges a-b, b-c, c-d and d-a (the shared one's functions, c-a in the
// first half and a-c in the second, give each pixel centre of the box to one half alone by their biases).
bool EdgesCoverBox(const Triangle& triangle, int x0, int x1, int y0, int y1)
{
    auto cuts = [&](const int32_t* xs, const int32_t* ys, int a, int b) {
        return TriangleEdge(xs, ys, a, b, x0, y0).Cuts(x0, x1, y0, y1);
    };
    // A square on the axes covers the box where its first column's and row's pixel centres lie on or past its
    // left and top edges (which take the centres on them) and its last column's and row's before its right
    // and bottom edges (which do not): what the four edges' functions give.
    if (AxisSquare(triangle))
        return SquareCoversBox(triangle.m_x[0], triangle.m_x[1], triangle.m_y[0], triangle.m_y[2], x0, x1, y0,
                               y1);
    if (cuts(triangle.m_x, triangle.m_y, 0, 1) || cuts(triangle.m_x, triangle.m_y, 1, 2))
        return false;
    if (triangle.m_halves == 1)
        return !cuts(triangle.m_x, triangle.m_y, 2, 0);
    const int32_t* second = triangle.SecondCorners();
    return !cuts(second, second + 3, 1, 2) && !cuts(second, second + 3, 2, 0);
}

// Whether a triangle's record covers every pixel centre of [x0, x1) x [y0, y1) (inside its box): one that
// covers its whole box (Triangle::m_coversBox) covers every part of it, without its edges' test.
inline bool CoversBox(const Triangle& triangle, int x0, int x1, int y0, int y1)
{
    return triangle.m_coversBox || EdgesCoverBox(triangle, x0, x1, y0, y1);
}

// The runs of a triangle's record inside [x0, x1) x [y0, y1) (at most a tile's rows), as ForEachTriangleRun
// gives them. A pair's halves lie on either side of their shared edge, whose pixel centres the top-left rule
// gives to one of them: in a row their runs meet (a quad's halves, convex), and are given as one, or lie
// apart, each given then. Where the shared edge is the only one that cuts the box in either half (a point's
// square whose sides lie on the box's edges), every row of the box is one run. (A small triangle's narrow
// box, a particle's, in 32-bit lanes from the start, in line: ForEachRun.)
template <class Run>
[[gnu::always_inline]] inline void ForEachRunOfRecord(const Triangle& triangle, int x0, int x1, int y0, int y1,
                                                      const Run& run)
{
    if (triangle.m_halves == 1)
        return ForEachTriangleRun(TriangleEdges(triangle.m_x, triangle.m_y, x0, y0), x0, x1, y0, y1, run);
    // The halves (a, b, c) and (a, c, d): where only their shared edge cuts the box, every row is one run.
    const int32_t* second = triangle.SecondCorners();
    if (CoversBox(triangle, x0, x1, y0, y1))
    {
        for (int py = y0; py < y1; ++py)
            run(x0, x1, py);
        return;
    }
    const TriangleEdges firstEdges(triangle.m_x, triangle.m_y, x0, y0);
    const TriangleEdges secondEdges(second, second + 3, x0, y0);
    int lows[TILE], highs[TILE];
    std::fill(lows, lows + (y1 - y0), 0);
    std::fill(highs, highs + (y1 - y0), 0);
    ForEachTriangleRun(firstEdges, x0, x1, y0, y1, [&](int low, int high, int py) {
        lows[py - y0] = low, highs[py - y0] = high;
    });
    ForEachTriangleRun(secondEdges, x0, x1, y0, y1, [&](int low, int high, int py) {
        int& firstLow = lows[py - y0];
        int& firstHigh = highs[py - y0];
        if (firstLow == firstHigh)
            firstLow = low, firstHigh = high;
        else if (high == firstLow)
            firstLow = low;
        else if (low == firstHigh)
            firstHigh = high;
        else
            run(low, high, py);
    });
    for (int py = y0; py < y1; ++py)
        if (lows[py - y0] < highs[py - y0])
            run(lows[py - y0], highs[py - y0], py);
}

#if defined(__AVX2__)
// Whether a triangle's runs in [x0, x1) are found in 32-bit lanes from the start (ForEachSmallTriangleRun).
inline bool RunsInSmallLanes(const Triangle& triangle, int x0, int x1)
{
    return triangle.m_small && x1 - x0 <= EdgeLanes::N;
}
#endif

template <class Run>
[[gnu::always_inline]] inline void ForEachRun(const Triangle& triangle, int x0, int x1, int y0, int y1,
                                              const Run& run)
{
#if defined(__AVX2__)
    if (RunsInSmallLanes(triangle, x0, x1))
        return ForEachSmallTriangleRun(triangle.m_x, triangle.m_y, x0, x1, y0, y1, run);
#endif
    ForEachRunOfRecord(triangle, x0, x1, y0, y1, run);
}

// What a triangle's depth compare does in a tile, by the depths its pixels there can take and the tile's bounds.
enum class TILEDEPTH
{
    COMPARED, // may pass or fail
    PASSES,   // passes at every pixel
    FAILS,    // fails at every pixel
};

TILEDEPTH TileDepth(uint8_t function, uint32_t low, uint32_t high, uint32_t tileLow, uint32_t tileHigh)
{
    switch (function)
    {
    case GX_NEVER: return TILEDEPTH::FAILS;
    case GX_LESS: return high < tileLow ? TILEDEPTH::PASSES : (low >= tileHigh ? TILEDEPTH::FAILS : TILEDEPTH::COMPARED);
    case GX_EQUAL: return high < tileLow || low > tileHigh ? TILEDEPTH::FAILS : TILEDEPTH::COMPARED;
    case GX_LEQUAL: return high <= tileLow ? TILEDEPTH::PASSES : (low > tileHigh ? TILEDEPTH::FAILS : TILEDEPTH::COMPARED);
    case GX_GREATER: return low > tileHigh ? TILEDEPTH::PASSES : (high <= tileLow ? TILEDEPTH::FAILS : TILEDEPTH::COMPARED);
    case GX_NEQUAL: return high < tileLow || low > tileHigh ? TILEDEPTH::PASSES : TILEDEPTH::COMPARED;
    case GX_GEQUAL: return low >= tileHigh ? TILEDEPTH::PASSES : (high < tileLow ? TILEDEPTH::FAILS : TILEDEPTH::COMPARED);
    default: return TILEDEPTH::PASSES;
    }
}

// The depth bounds of the tile being drawn, kept by its thread while it draws the tile's triangles and
// stored once it is done (the bounds of neighbouring tiles share cache lines).
struct TILEBOUNDS
{
    uint32_t m_low, m_high;
};

// A triangle's depth compare against the tile's depth bounds where its state compares (PASSES where not).
TILEDEPTH DepthAgainstBounds(const DrawState& state, const Triangle& triangle, const TILEBOUNDS& bounds)
{
    return state.m_depthTest ? TileDepth(state.m_pixel.m_zFunction, triangle.m_zLow, triangle.m_zHigh,
                                         bounds.m_low, bounds.m_high)
                             : TILEDEPTH::PASSES;
}

// Whether a triangle's pixels need the depth compare: not where its state has none, nor where it passes at
// every pixel and writes nothing.
bool NeedsDepthTest(const DrawState& state, TILEDEPTH depth)
{
    return state.m_depthTest && (state.m_pixel.m_zUpdate || depth != TILEDEPTH::PASSES);
}

// Whether a triangle's pixels write their depths (which widens the tile's bounds).
bool WritesDepth(const DrawState& state)
{
    return state.m_depthTest && state.m_pixel.m_zUpdate;
}

// The tile's depth bounds widened by a triangle's depths, once it writes them.
void WidenBounds(TILEBOUNDS& bounds, const Triangle& triangle)
{
    bounds.m_low = std::min(bounds.m_low, triangle.m_zLow);
    bounds.m_high = std::max(bounds.m_high, triangle.m_zHigh);
}

// The part [x0, x1) x [y0, y1) of a triangle's box in a tile's rows.
struct TileBox
{
    int m_x0, m_x1, m_y0, m_y1;
};

TileBox BoxInTile(const Triangle& triangle, int tileX, int firstRow, int endRow)
{
    return {std::max<int>(triangle.m_minX, tileX * TILE), std::min<int>(triangle.m_maxX, tileX * TILE + TILE),
            std::max<int>(triangle.m_minY, firstRow), std::min<int>(triangle.m_maxY, endRow)};
}

// The pixels of `box` (a part of its box) that a point's square covers, or any pair that is a square on the
// axes (AxisSquare): the box's columns and rows whose centres lie before its right and bottom sides (each of
// the box's lies on or past its left and top ones), as the edges' functions give them (empty: none).
TileBox SquareInBox(const Triangle& square, TileBox box)
{
    if (square.m_coversBox)
        return box;
    // The first column whose centre (16 c + 8) is not before the right side, and the first such row.
    auto end = [](int32_t side) { return (side - SUBPIXEL / 2 + SUBPIXEL - 1) >> 4; };
    box.m_x1 = std::min(box.m_x1, end(square.m_x[1]));
    box.m_y1 = std::min(box.m_y1, end(square.m_y[2]));
    return box;
}

// Whether a record is a point's square or another square on the axes (SquareInBox takes its pixels).
bool IsSquare(const Triangle& triangle)
{
    return triangle.m_halves == 2 && (triangle.m_coversBox || AxisSquare(triangle));
}

// Whether two triangles' records share an edge run the opposite way (a quad's halves, their diagonal): its
// edge function in one is the other's negated, and the top-left rule gives a pixel centre on it to one side
// alone (the biases of an edge and of its reverse are 0 and 1), so no pixel centre lies inside both.
bool ShareReversedEdge(const Triangle& first, const Triangle& second)
{
    for (int e = 2; e >= 0; --e)
        for (int f = 2; f >= 0; --f)
        {
            const int e1 = e == 2 ? 0 : e + 1, f1 = f == 2 ? 0 : f + 1;
            if (first.m_x[e] == second.m_x[f1] && first.m_y[e] == second.m_y[f1] &&
                first.m_x[e1] == second.m_x[f] && first.m_y[e1] == second.m_y[f])
                return true;
        }
    return false;
}

// Whether two triangles' runs in a tile, `count` of them from `runs` and `otherCount` from `other` (each
// triangle's in a row of its own, in order), share no pixel.
bool RunsApart(const PackedRun* runs, int count, const PackedRun* other, int otherCount)
{
    for (int k = 0, j = 0; k < otherCount; ++k)
    {
        while (j < count && runs[j].m_py < other[k].m_py)
            ++j;
        if (j < count && runs[j].m_py == other[k].m_py && runs[j].m_x0 < other[k].m_x1 &&
            other[k].m_x0 < runs[j].m_x1)
            return false;
    }
    return true;
}

// The pixels of a tile's rows [firstRow, firstRow + TILE) that the runs of the triangles taken into a visit's
// groups since its last flush cover, a bit a column from the tile's first: whether the runs of the next meet
// them is then a test of its own rows, whatever the number of triangles taken before it.
class TakenPixels
{
public:
    TakenPixels(int tileX, int firstRow) : m_firstColumn(tileX * TILE), m_firstRow(firstRow) {}
    // Takes the runs; whether they met any pixel taken before.
    bool Take(const PackedRun* runs, int count)
    {
        uint32_t met = 0;
        for (int k = 0; k < count; ++k)
        {
            const int x0 = runs[k].m_x0 - m_firstColumn, x1 = runs[k].m_x1 - m_firstColumn;
            const uint32_t columns = static_cast<uint32_t>((uint64_t{1} << x1) - (uint64_t{1} << x0));
            uint32_t& row = m_rows[runs[k].m_py - m_firstRow];
            met |= row & columns;
            row |= columns;
        }
        return met != 0;
    }
    // After a flush: the runs' pixels alone.
    void TakeAlone(const PackedRun* runs, int count)
    {
        std::fill(m_rows, m_rows + TILE, 0u);
        Take(runs, count);
    }

private:
    int m_firstColumn, m_firstRow;
    uint32_t m_rows[TILE] = {};
};

// How many 64-byte lines of a tile's records are asked for ahead of the one being drawn (a record of the
// mesh's triangles is three lines).
constexpr int RECORD_LINES_AHEAD = 8;

// Asks for the 64-byte lines [first, end) from `from` (addresses past a bin, worked out as integers, are
// only asked for): a request a line, without a loop's count where the lines are known (at most a visit's).
inline void AskForLines(const uint64_t* from, int first, int end)
{
#pragma GCC unroll 32
    for (int line = first; line < end; ++line)
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(from) + 64 * line));
}

#if defined(__SSE2__)
// The most runs a tile's visit shades: a pair's, or a square's and those of the squares joined to it.
constexpr int MAX_JOINED_RUNS = 4 * TILE;

// The runs a tile's visit shades and the widest of them, in one record: a run's store is then known to leave
// its count and the widest as they were, which stay in registers along a triangle's rows.
struct FoundRuns
{
    PackedRun m_runs[MAX_JOINED_RUNS];
    int m_count = 0, m_widest = 0;

    // Adds a run to `runs`, with its count and the widest as the caller keeps them (a walk's, in registers).
    [[gnu::always_inline]] static void Add(PackedRun* runs, int& count, int& widest, int low, int high, int py)
    {
        runs[count++] = {low, high, py};
        widest = std::max(widest, high - low);
    }
    void Keep(int low, int high, int py) { Add(m_runs, m_count, m_widest, low, high, py); }
};

// Adds a triangle's runs in [x0, x1) x [y0, y1) to `found` where they are not found in small lanes: its
// record's walk in line here, the count and the widest in registers along it and stored once.
[[gnu::noinline]] void KeepRunsOfRecord(const Triangle& triangle, int x0, int x1, int y0, int y1,
                                        FoundRuns& found)
{
    PackedRun* const runs = found.m_runs;
    int count = found.m_count, widest = found.m_widest;
    ForEachRunOfRecord(triangle, x0, x1, y0, y1,
                       [&](int low, int high, int py) { FoundRuns::Add(runs, count, widest, low, high, py); });
    found.m_count = count, found.m_widest = widest;
}

// Adds a triangle's runs in [x0, x1) x [y0, y1) to `found`, as ForEachRun finds them.
[[gnu::always_inline]] inline void KeepRuns(const Triangle& triangle, int x0, int x1, int y0, int y1,
                                            FoundRuns& found)
{
#if defined(__AVX2__)
    if (RunsInSmallLanes(triangle, x0, x1))
        return ForEachSmallTriangleRun(triangle.m_x, triangle.m_y, x0, x1, y0, y1,
                                       [&found](int low, int high, int py) { found.Keep(low, high, py); });
#endif
    KeepRunsOfRecord(triangle, x0, x1, y0, y1, found);
}

// The point squares after `square` (a square's record, IsSquare, whose runs in the tile, [0, count) of
// `runs`, are the rows of `box`, its pixels there) in [after, end) that join its shader's groups
// (PackedShader::JoinSquare): each square of its state or one alike to it (the next batch's) whose pixels
// there are at most GATHERED_ROW wide, as long as they come one after another, their runs added and the end
// of each square's in `ends`; a square whose pixels meet those of one taken since the last such square is
// shaded after the groups gathered before it (a bit in `flushes`); the records of
// those whose depth compare fails everywhere or without rows in [firstRow, endRow) are passed over with
// them, each taking its turn with the tile's depth bounds. The squares shaded (1: the first alone), the
// words passed over in `words`, and whether a joined one compares depth in `depthTest`.
template <class SHADER>
int JoinSquares(const DrawStates& states, const Triangle& square, const TileBox& box, const uint64_t* after,
                const uint64_t* end, int tileX, int firstRow, int endRow, SHADER& shader, PackedRun* runs,
                int& count, int* ends, unsigned* flushes, TILEBOUNDS& bounds, size_t* words, bool* depthTest)
{
    ends[0] = count;
    if (box.m_x1 - box.m_x0 > SHADER::GATHERED_ROW || !shader.GathersRows())
        return 1;
    // The records it may take, read at once one after another (a point's record is four lines).
    AskForLines(after, 0, 4 * SHADER::JOINED_SQUARES);
    const uint32_t like = states[square.m_state].m_like;
    TileBox boxes[SHADER::JOINED_SQUARES];
    boxes[0] = box;
    int squares = 1, apartFrom = 0; // the squares taken since the last flush: [apartFrom, squares)
    for (const uint64_t* at = after; at < end && squares < SHADER::JOINED_SQUARES;)
    {
        // (A square first: a depth poke's record has no state.)
        const Triangle& next = *reinterpret_cast<const Triangle*>(at);
        if (!IsSquare(next) || states[next.m_state].m_like != like)
            break;
        const DrawState& state = states[next.m_state];
        const TileBox nextBox = SquareInBox(next, BoxInTile(next, tileX, firstRow, endRow));
        const int rows = nextBox.m_x0 < nextBox.m_x1 ? std::max(0, nextBox.m_y1 - nextBox.m_y0) : 0;
        if (nextBox.m_x1 - nextBox.m_x0 > SHADER::GATHERED_ROW || count + rows > MAX_JOINED_RUNS)
            break;
        bool apart = true;
        for (int k = apartFrom; k < squares && apart; ++k)
            apart = nextBox.m_x1 <= boxes[k].m_x0 || boxes[k].m_x1 <= nextBox.m_x0 ||
                    nextBox.m_y1 <= boxes[k].m_y0 || boxes[k].m_y1 <= nextBox.m_y0;
        const TILEDEPTH nextDepth = DepthAgainstBounds(state, next, bounds);
        if (nextDepth != TILEDEPTH::FAILS && rows > 0)
        {
            if (!shader.JoinSquare(state, next.Planes(), next.m_z, next.OriginX(), next.OriginY(),
                                   (next.m_maxX - next.m_minX) * (next.m_maxY - next.m_minY)))
                break;
            *depthTest = *depthTest || NeedsDepthTest(state, nextDepth);
            if (!apart)
                *flushes |= 1u << squares, apartFrom = squares;
            for (int py = nextBox.m_y0; py < nextBox.m_y1; ++py)
                runs[count++] = {nextBox.m_x0, nextBox.m_x1, py};
            ends[squares] = count;
            boxes[squares++] = nextBox;
        }
        if (nextDepth != TILEDEPTH::FAILS && WritesDepth(state))
            WidenBounds(bounds, next);
        at += next.m_words;
        *words += next.m_words;
    }
    return squares;
}

// The most pixels of a triangle's box that JoinTriangles takes after a pair: a group of sixteen's.
constexpr int JOINED_TRIANGLE_PIXELS = 16;

// The triangles after a pair that may share gathered groups (`triangle` and `second`, one record after the
// other, whose pixels lie apart, their runs in the tile [0, ends[0]) and [ends[0], m_count) of `found`) that
// join the shader's groups with them, the second first, each pixel with its own triangle's values
// (PackedShader::JoinSquare, where every plane but the coordinates' s and t is flat): the records in
// [after, end) of the pair's state or one alike to it (the next batch's), one after another, each a small
// triangle wholly in the tile's rows [firstRow, endRow) (below) with pixels there, its runs added to `found`
// (at most GATHERED_ROW wide) and the end of each
// triangle's in `ends`; a triangle whose pixels meet those of one taken since the last such triangle is
// shaded after the groups gathered before it (a bit in `flushes`). Each takes its turn with the tile's depth
// bounds. The triangles shaded in joined groups (0:
// none, the second not taken, and the pair left to PairWith), the words of the records after the pair taken
// in `words`, and whether a taken one compares depth in `depthTest`.
template <class SHADER>
int JoinTriangles(const DrawStates& states, const Triangle& triangle, const Triangle& second,
                  const uint64_t* after, const uint64_t* end, int tileX, int firstRow, int endRow,
                  SHADER& shader, FoundRuns& found, int* ends, unsigned* flushes, TILEBOUNDS& bounds,
                  size_t* words, bool* depthTest)
{
    PackedRun* const runs = found.m_runs;
    int &count = found.m_count, &widest = found.m_widest;
    const DrawState& state = states[triangle.m_state];
    // What a record decides alone, looked at before its runs are found: of the pair's state or one alike to
    // it (whose maps' decoded copies JoinSquare looks at), one triangle, a depth plane without gradients
    // (JoinSquare's), and a box of at most JOINED_TRIANGLE_PIXELS wholly in the tile's rows (a larger
    // triangle's groups, full of its own pixels, cost more in slots than its set-up saves, and a triangle of
    // several tiles may find its shader kept from the one before, KeptShaders), which is then its box in
    // the tile.
    const int tileLeft = tileX * TILE;
    auto joins = [&](const Triangle& next)
    {
        // (One triangle first: a depth poke's record has no state.)
        return next.m_halves == 1 &&
               (next.m_state == triangle.m_state || states[next.m_state].m_like == state.m_like) &&
               next.m_z[1] == 0.0 && next.m_z[2] == 0.0 && next.m_minX >= tileLeft &&
               next.m_maxX <= tileLeft + TILE && next.m_minY >= firstRow && next.m_maxY <= endRow &&
               next.m_minX < next.m_maxX && next.m_minY < next.m_maxY &&
               (next.m_maxX - next.m_minX) * (next.m_maxY - next.m_minY) <= JOINED_TRIANGLE_PIXELS;
    };
    if (after >= end || !joins(*reinterpret_cast<const Triangle*>(after)))
        return 0;
    auto boxPixels = [](const Triangle& t) { return (t.m_maxX - t.m_minX) * (t.m_maxY - t.m_minY); };
    TakenPixels taken(tileX, firstRow);
    taken.Take(runs, count);
    ends[1] = count;
    int triangles = 2;
    bool secondJoined = false;
    for (const uint64_t* at = after; at < end && triangles < SHADER::JOINED_SQUARES;)
    {
        // (The first record was looked at above.)
        const Triangle& next = *reinterpret_cast<const Triangle*>(at);
        if ((at != after && !joins(next)) || count + next.m_maxY - next.m_minY > MAX_JOINED_RUNS)
            break;
        const DrawState& nextState = states[next.m_state];
        const TILEDEPTH depth = DepthAgainstBounds(nextState, next, bounds);
        if (depth == TILEDEPTH::FAILS)
            break;
        const int before = count, widestBefore = widest;
        KeepRuns(next, next.m_minX, next.m_maxX, next.m_minY, next.m_maxY, found);
        if (count > before && widest <= SHADER::GATHERED_ROW && !secondJoined)
            secondJoined = shader.JoinSquare(state, second.Planes(), second.m_z, second.OriginX(),
                                             second.OriginY(), boxPixels(second));
        if (!secondJoined || count == before || widest > SHADER::GATHERED_ROW ||
            !shader.JoinSquare(nextState, next.Planes(), next.m_z, next.OriginX(), next.OriginY(),
                               boxPixels(next)))
        {
            count = before, widest = widestBefore;
            break;
        }
        if (taken.Take(runs + before, count - before))
        {
            *flushes |= 1u << triangles;
            taken.TakeAlone(runs + before, count - before);
        }
        *depthTest = *depthTest || NeedsDepthTest(nextState, depth);
        if (WritesDepth(nextState))
            WidenBounds(bounds, next);
        ends[triangles++] = count;
        at += next.m_words;
        *words += next.m_words;
    }
    // (Where the second joined but no other did, the shader's groups are the joined ones all the same.)
    return secondJoined ? triangles : 0;
}
#endif

} // namespace
} // namespace gx
