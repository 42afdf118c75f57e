// What the vertex stages share between the one-at-a-time transform (GXVertex.cpp) and the four-in-lanes one
// (GXVertexLanes.cpp): a clip-space vertex, the plan a primitive's vertices transform by, their flags against
// the clip volume and where the transformed vertices go.
#pragma once

#include "gx/GXInternal.h"
#include "gx/GXVertexRead.h"

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

// A vertex in clip space with its attributes (colours 0..255, s t q per coordinate), before division.
struct ClipVertex
{
    float m_clip[4];
    float m_varyings[MAX_VARYINGS];
};

#if defined(__SSE2__)
// Four rows as their columns, the products of ColumnProducts.
struct Columns
{
    __m128 m_columns[4];
};
#endif

// What every vertex of a primitive transforms alike, found once a primitive (PlanTransform): whether a
// channel is lit (LitChannels), which channels are the vertex's colours as they are (unlit, colour and
// alpha of the vertex), which coordinates are a vertex coordinate through a matrix the coordinate's
// generation gives (no normalising, no post-transform): as it is (s and t the vertex's, q 1) where the matrix
// is the identity, else through that matrix's columns; which are the vertex's position through such a
// matrix or the identity (the lanes' alone: one vertex at a time takes them the general way); and, where no
// vertex gives its own position matrix, that matrix's and the projection's columns.
struct TransformPlan
{
    bool m_lit = false;
    bool m_fixedMatrix = false;
    uint8_t m_vertexColors = 0; // bit per channel
    uint8_t m_plainCoords = 0;  // bit per coordinate: the vertex's as it is
    uint8_t m_matrixCoords = 0; // bit per coordinate: through its matrix's columns (of three rows or two)
    uint8_t m_positionCoords = 0; // bit per coordinate: the position through its matrix's entries, or
    uint8_t m_identityCoords = 0; // as it is (x, y, and z or 1)
    uint8_t m_threeRows = 0;      // bit per coordinate of the lanes: of three rows (q its own), or two (q 1)
    int8_t m_coordSources[GX_MAX_TEXCOORD] = {};
#if defined(__SSE2__)
    Columns m_position, m_projection;
    Columns m_coordColumns[GX_MAX_TEXCOORD];
    // Each entry of a coordinate's matrix (its first three rows) in every lane, for four vertices a lane
    // each.
    __m128 m_coordEntries[GX_MAX_TEXCOORD][3][4];
#endif
};

TransformPlan PlanTransform(const VertexState& state);

// Varyings in use: colours of the enabled channels and the generated coordinates.
inline int VaryingCount(const VertexState& state)
{
    return 8 + 3 * state.m_numTexGens;
}

constexpr float GUARD_BAND = 4.0f;

// A transformed vertex's place against the clip volume, found once with it (VertexFlags): every triangle that
// has it as a corner reads its screen position rather than work it out again.
enum : uint8_t
{
    VERTEX_INSIDE = 1,   // inside every clip plane
    VERTEX_IN_FRONT = 2, // w not at or below 0: its screen position was found
};

// Transformed vertices: each with its VertexFlags and, in front, its screen vertex, and for each stream
// vertex the place of its transformed vertex.
struct TransformedVertices
{
    ClipVertex* m_vertices;
    ScreenVertex* m_screens;
    uint8_t* m_flags;
    uint32_t* m_places;
};

#if defined(__SSE2__)
// Whether every vertex of a primitive transforms as four in lanes do (TransformFours): the current position
// matrix (its channels lit or not, of the vertex's colours or the registers'), coordinates that are the
// vertex's as they are or through their matrices' columns.
bool FourInLanes(const VertexState& state, const TransformPlan& plan);

// Whether an indexed attribute of the reading (`wholes` its WholeReadOf) reads an array with a bound, which
// an index may reach past (where none has, no index is compared with one: WholeSource).
bool BoundedArrays(const VertexReading& reading, const WholeRead* wholes);

// Reads and transforms the stream vertices of places [first, first + n) of `out` (the place's stream vertex
// firsts[place - first], or with no `firsts` the places in stream order) of a primitive whose vertices four
// transform in lanes (FourInLanes), each attribute read whole (`wholes`) and every vertex's bytes in the
// stream, four at a time: the same values and flags to the bit as one at a time (TransformVertex,
// VertexFlags, ToScreen). With `bounded` (BoundedArrays) each index is compared with its array's bound. False
// where a read fails (an index past its array), with nothing of `out` to read.
bool TransformFours(const VertexState& state, const TransformPlan& plan, const WholeRead* wholes,
                    int attributes, bool bounded, const uint8_t* data, size_t vertexSize,
                    const TransformedVertices& out, int n, int first, const uint32_t* firsts);

// Reads and transforms a block of `count` points from `data` into `out` as TransformVertices does, four at a
// time, where their form is one FourInLanes takes, every attribute read whole: each point's clip position and
// screen vertex, the same values to the bit (the same products and sums in lanes, a point a lane; each
// attribute's reads of the four after one look at its form). Neither
// the points' clip-space varyings nor their flags are kept: a point reads its clip w and depth and its screen
// vertex alone (DrawPoint). False, with nothing of `out` to read, where the form is another. Its reads cannot
// fail (its caller's points read no array with a bound: ReadsMayFail), so no index is compared with a bound.
bool TransformPointBlock(const VertexState& state, const VertexReading& reading, const uint8_t* data,
                         const uint8_t* end, int count, const TransformedVertices& out);
#endif

} // namespace gx
