// Setting triangles up for the tiles: a triangle's corners in 1/16-pixel fixed point, its box, its depth
// plane and its varyings' planes as one record, a quad's halves joined into one where their planes match, and
// a point's square set up from its centre.
#pragma once

#include "gx/GXPixel.h"
#include "gx/GXRasterRuns.h"

#include <cstddef>
#include <cstdint>

namespace gx
{

// A set-up triangle as a tile reads it, its planes right after it (1/w, the eight colour components, s, t, q
// per coordinate, 3 floats each). Every tile the triangle touches holds a copy of the record in its bin, in
// issue order: a tile reads its triangles front to back (a particle burst puts thousands in a tile, which
// lay apart in the work when the bins held their numbers).
struct Triangle
{
    int32_t m_x[3], m_y[3];                 // 1/16 pixel
    int16_t m_minX, m_minY, m_maxX, m_maxY; // covered pixels, max exclusive, inside the scissor
    double m_z[3];                          // depth plane: value at the origin (the first corner), d/dx, d/dy
    // Bounds of the depths its pixels take: those of its corners (a pixel's depth interpolates them), one
    // step wider for the rounding of the plane.
    uint32_t m_zLow, m_zHigh;
    uint32_t m_state;
    uint32_t m_index; // its number in the work: its tiles on one thread take the shader set up in the first
    uint32_t m_words; // the record's 8-byte words, its planes' included
    // 2 where it is a pair of triangles of the same planes drawn as one (JoinPair): the second one's corners
    // are the record's last three words, its x then its y.
    uint16_t m_halves;
    // Whether it covers every pixel centre of its box (a point's square found so as it is set up), and so of
    // every part of it.
    bool m_coversBox;
    // Whether it is one triangle whose corners lie close together (SmallTriangle), found as it is set up: the
    // runs of its narrow parts are found in 32-bit lanes (ForEachSmallTriangleRun).
    bool m_small;

    const float* Planes() const { return reinterpret_cast<const float*>(this + 1); }
    float* Planes() { return reinterpret_cast<float*>(this + 1); }
    const int32_t* SecondCorners() const
    {
        return reinterpret_cast<const int32_t*>(reinterpret_cast<const uint64_t*>(this) + m_words - 3);
    }
    // The origin of the planes, its first corner (exact: a corner's 1/16 pixels fit a float's digits).
    float OriginX() const { return m_x[0] / static_cast<float>(SUBPIXEL); }
    float OriginY() const { return m_y[0] / static_cast<float>(SUBPIXEL); }
};
static_assert(sizeof(Triangle) == 80 && alignof(Triangle) == 8, "records follow each other in 8-byte words");

// Whether a square on the axes from (left, top) to (right, bottom), in 1/16 pixels, covers every pixel centre
// of [x0, x1) x [y0, y1): its first column's and row's centres on or past its left and top edges (which take
// the centres on them), its last column's and row's before its right and bottom edges (which do not).
inline bool SquareCoversBox(int32_t left, int32_t right, int32_t top, int32_t bottom, int x0, int x1, int y0,
                            int y1)
{
    return x0 * SUBPIXEL + SUBPIXEL / 2 >= left && y0 * SUBPIXEL + SUBPIXEL / 2 >= top &&
           (x1 - 1) * SUBPIXEL + SUBPIXEL / 2 < right && (y1 - 1) * SUBPIXEL + SUBPIXEL / 2 < bottom;
}

// The most planes a triangle has, and the most words its record takes (a pair's second corners included).
constexpr int MAX_PLANE_FLOATS = 3 * (1 + 8 + 3 * GX_MAX_TEXCOORD);
constexpr int MAX_RECORD_WORDS =
    static_cast<int>((sizeof(Triangle) + MAX_PLANE_FLOATS * sizeof(float) + 7) / 8) + 3;

// One triangle's record being set up, on the stack, and its words as they are copied to the bins.
union TriangleRecord
{
    Triangle m_triangle;
    uint64_t m_words[MAX_RECORD_WORDS];
};

// Sets up a triangle of the state `stateIndex` for the tiles in `record`, its planes after it (its number in
// the work is given as it is binned): false when it is dropped (no pixel centre inside the scissor, or, with
// `notFinite` set, a position not a number).
bool SetUpTriangle(const PixelState& pixel, uint32_t stateIndex, const DrawState& state,
                   const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int numVaryings,
                   TriangleRecord& record, bool* notFinite);

// A triangle's corners as its planes take them (turned round to the positive area), their offsets from the
// first in pixels and the area they span.
struct PlaneFrame
{
    const ScreenVertex* m_v[3];
    float m_dx1, m_dy1, m_dx2, m_dy2, m_area;
};

// Two triangles of the state `stateIndex`, the corners `first` and `second`, set up as two SetUpTriangle
// calls would (their planes worked out together where both are set up), in two stages, so that a caller can
// write the records where they go once it knows their boxes. First the first words of the records
// (sizeof(Triangle): corners, box, depth plane and bounds, state and size) in `records`, and the frames their
// planes take; returns the halves set up as bits (1 the first, 2 the second), `notFinite` set for each
// dropped for a position not a number.
int SetUpPairCorners(const PixelState& pixel, uint32_t stateIndex, const DrawState& state,
                     const ScreenVertex* const first[3], const ScreenVertex* const second[3],
                     TriangleRecord records[2], bool notFinite[2], PlaneFrame frames[2]);
// Then the planes of the halves set up (`setUp`'s bits) in their records;
void SetPairPlanes(const DrawState& state, int numVaryings, const PlaneFrame frames[2], int setUp,
                   TriangleRecord records[2]);
// or the records of the halves set up, planes and all, one after the other at `room`
// (2 * MAX_RECORD_WORDS words: the planes' last stores may reach past a record's words); returns the words
// they take.
uint32_t WritePair(const DrawState& state, int numVaryings, const PlaneFrame frames[2], int setUp,
                   const TriangleRecord records[2], uint64_t* room);

// Makes `first` the record of itself and `second` drawn as one where they give the same pixels so (the
// halves (a, b, c) and (a, c, d) of a quad of the same box and planes bit for bit).
bool JoinPair(const DrawState& state, TriangleRecord& first, const TriangleRecord& second);

// Sets up a quad's halves (a, b, c) and (a, c, d) and hands add(record) the one record of both where they
// join (JoinPair), else each half set up; returns how many halves were dropped for a position not a number.
template <class Add>
int SetUpQuad(const PixelState& pixel, uint32_t stateIndex, const DrawState& state, const ScreenVertex& a,
              const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d, int numVaryings,
              const Add& add)
{
    TriangleRecord records[2];
    bool notFinite[2] = {false, false};
    const bool setUp[2] = {
        SetUpTriangle(pixel, stateIndex, state, a, b, c, numVaryings, records[0], &notFinite[0]),
        SetUpTriangle(pixel, stateIndex, state, a, c, d, numVaryings, records[1], &notFinite[1])};
    if (setUp[0] && setUp[1] && JoinPair(state, records[0], records[1]))
    {
        add(records[0]);
        return 0;
    }
    for (int half = 0; half < 2; ++half)
        if (setUp[half])
            add(records[half]);
    return int(notFinite[0]) + int(notFinite[1]);
}

// What a point's square set up from its centre came to: its record, no pixel centre inside the scissor, or
// a square that goes through its corners' set-up (an indirect state, a value not a finite number or too
// large for the square's own arithmetic to give its corners' planes bit for bit).
enum class SQUARE
{
    SET_UP,
    EMPTY,
    BY_CORNERS
};
SQUARE SetUpSquare(const PixelState& pixel, uint32_t stateIndex, const DrawState& state,
                   const PointSquare& point, int numVaryings, TriangleRecord& record);

// The corners of a point's square: a top left, b top right, c bottom right, d bottom left (x and y the
// centre's less or plus its half side, every varying the centre's but the s and t of the coordinates with
// offsets, moved by the offset at the right and the bottom side).
void PointCorners(const PointSquare& point, int numTexGens, ScreenVertex corners[4]);

// Sets up a point's square as SetUpQuad would set up its halves (a, b, c) and (a, c, d): from its centre
// where it can (both halves of one record, which they always join into while the planes stay far from
// overflowing), else from its corners; returns how many halves were dropped for a position not a number.
template <class Add>
int SetUpPoint(const PixelState& pixel, uint32_t stateIndex, const DrawState& state, const PointSquare& point,
               int numVaryings, const Add& add)
{
    TriangleRecord record;
    const SQUARE square = SetUpSquare(pixel, stateIndex, state, point, numVaryings, record);
    if (square == SQUARE::SET_UP)
        add(record);
    if (square != SQUARE::BY_CORNERS)
        return 0;
    ScreenVertex corners[4];
    PointCorners(point, state.m_numTexGens, corners);
    return SetUpQuad(pixel, stateIndex, state, corners[0], corners[1], corners[2], corners[3], numVaryings,
                     add);
}

} // namespace gx
