// Per-pixel work of the rasteriser: the TEV stages, alpha compare, depth compare and blending.
#pragma once

#include "gx/GXLanes.h"
#include "gx/GXPackedPlan.h"
#include "gx/GXTexture.h"

#include <utility>

namespace gx
{

// Rows of the per-pixel value table that TEV inputs read (four components each).
enum TevRow
{
    ROW_PREV = 0,
    ROW_REG0,
    ROW_REG1,
    ROW_REG2,
    ROW_TEXTURE,
    ROW_RASTER,
    ROW_KONST,
    ROW_ONE,
    ROW_HALF,
    ROW_ZERO,
    TEV_ROWS
};

// One input: component c of it is table[m_offset + m_stride * c] (alpha inputs broadcast: stride 0).
struct TevInput
{
    uint8_t m_offset;
    uint8_t m_stride;
};

// A stage with its inputs resolved to table places and its constants taken.
struct CompiledStage
{
    TevInput m_color[4];
    TevInput m_alpha[4];
    int m_konst[4];
    int8_t m_map;          // -1: no texture
    int8_t m_coord;        // -1: coordinate (0, 0)
    int8_t m_channel;      // -1: zero
    uint8_t m_texSwap[4];
    uint8_t m_rasSwap[4];
    uint8_t m_colorOp, m_alphaOp;
    int m_colorBias, m_alphaBias;
    uint8_t m_colorScale, m_alphaScale;
    bool m_colorClamp, m_alphaClamp;
    uint8_t m_colorOut, m_alphaOut;
    // An indirect stage's offsets added to the coordinate: -1 none, else the indirect stage; the matrix rows
    // and the bias of s, t, u (0 or 128).
    int8_t m_indirect;
    float m_indRows[2][3];
    int m_indBias[3];
};

// Everything a drawn pixel needs, taken when a draw follows a state change.
struct DrawState
{
    DrawState() = default;
    // Begun from the GPU's pixel state, its other parts left for the state's taking to set.
    explicit DrawState(const PixelState& pixel) : m_pixel(pixel) {}

    PixelState m_pixel;
    TextureView m_textures[GX_MAX_TEXMAP];
    CompiledStage m_stages[GX_MAX_TEVSTAGE];
    uint8_t m_numChans = 0;
    uint8_t m_numTexGens = 0;
    // The registers' start values (PREV, REG0..2), a row each component: the span stages' alone
    // (CompileRegisterRows; a packed state reads its constants).
    int m_registerRows[4][4][SPAN];
    bool m_needsLod[GX_MAX_TEXCOORD] = {}; // a stage samples a map with levels through this coordinate
    bool m_depthTest = false;       // depth is compared or written
    bool m_alphaAlways = false;     // every alpha passes the alpha compare
    // Set by CompilePixelTests: the alpha compare's result for each TEV output alpha, and the same results a
    // bit each (alpha a at bit a % 32 of word a / 32).
    bool m_alphaPasses[256];
    uint32_t m_alphaPassBits[8];
    bool m_packed = false;          // drawn through the packed pipeline (GXPacked.cpp)
    bool m_indirect = false;        // a stage takes indirect offsets
    // The first of the consecutive states of its work that are alike to it but for their maps' decoded copies
    // (each load of a texture starts a new one): a packed shader set up for one takes the others' triangles.
    uint32_t m_like = 0;
#if defined(__SSE2__)
    PackedStages m_packedStages;    // its set-up of the stages
#endif
};

// Pixels are shaded in groups of this many; a span's values past its last pixel are computed and dropped.
constexpr int SPAN_GROUP = 8;
static_assert(SPAN % SPAN_GROUP == 0);

// A run of pixels of one row (at most a tile wide) and what the TEV needs of each: rasterised colours,
// texture coordinates and their steps per pixel for the LOD; the TEV writes the output colours.
struct Span
{
    int m_count = 0;
    int m_lanes = 0; // m_count rounded up to whole groups
    int m_color[2][4][SPAN];
    float m_s[GX_MAX_TEXCOORD][SPAN];
    float m_t[GX_MAX_TEXCOORD][SPAN];
    float m_stepS[GX_MAX_TEXCOORD][SPAN]; // the larger of |ds/dx| and |ds/dy|
    float m_stepT[GX_MAX_TEXCOORD][SPAN];
    int m_out[4][SPAN];
};

inline int KonstFraction(int eighths)
{
    return (eighths * 255 + 4) / 8;
}

inline int KonstValue(const PixelState& pixel, uint8_t select, int component)
{
    if (select < 8)
        return KonstFraction(8 - select);
    if (select >= 12 && select < 16)
        return pixel.m_konst[select - 12][component];
    if (select >= 16)
        return pixel.m_konst[(select - 16) & 3][(select - 16) >> 2];
    return 0;
}

// Resolves the stages' inputs and constants (GXPixel.cpp).
void CompileTev(DrawState& state);
// The span stages' start rows of the registers (m_registerRows).
void CompileRegisterRows(DrawState& state);
// Whether the TEV of two states (their maps' texture views taken) compiles alike: the same stages, indirect
// stages and matrices, registers, constants and swap tables, the same coordinates, and each map valid and
// with levels of detail in both or in neither. CompileTev and PreparePackedPipeline read nothing else, so
// one state's compiled stages and packed set-up serve the other (TakeCompiledTev).
bool TevCompilesAlike(const DrawState& a, const DrawState& b);
// The compiled stages, the indirect flag and the packed set-up of `from` given to `to` (TevCompilesAlike).
void TakeCompiledTev(const DrawState& from, DrawState& to);

inline bool Compare(uint8_t function, int a, int b)
{
    switch (function)
    {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
    }
}

inline int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

inline int ScaleAndClamp(int value, uint8_t scale, bool clamp)
{
    switch (scale)
    {
    case GX_CS_SCALE_2: value *= 2; break;
    case GX_CS_SCALE_4: value *= 4; break;
    case GX_CS_DIVIDE_2: value >>= 1; break;
    default: break;
    }
    return clamp ? Clamp(value, 0, 255) : Clamp(value, -1024, 1023);
}

inline int Lerp8(int a, int b, int c)
{
    a &= 255, b &= 255, c &= 255;
    c += c >> 7;
    return (a * (256 - c) + b * c + 128) >> 8;
}

// Takes the depth and alpha compare set-ups of the state's pixel state (GXPixel.cpp).
void CompilePixelTests(DrawState& state);

// Runs the TEV stages over the span's pixels into m_out (r, g, b, a clamped to 0..255).
void RunTev(const DrawState& state, Span& span);

inline bool AlphaPasses(const PixelState& pixel, int alpha)
{
    const bool first = Compare(pixel.m_alphaComp[0], alpha, pixel.m_alphaRef[0]);
    const bool second = Compare(pixel.m_alphaComp[1], alpha, pixel.m_alphaRef[1]);
    switch (pixel.m_alphaOp)
    {
    case GX_AOP_AND: return first && second;
    case GX_AOP_OR: return first || second;
    case GX_AOP_XOR: return first != second;
    default: return first == second;
    }
}

// Blends the span's TEV output into the EFB row (0x00RRGGBB) where alive.
void BlendSpan(const PixelState& pixel, const Span& span, const bool* alive, uint32_t* row);

// --- one pixel's interpolation, the same in both pipelines ---

// A plane (value at the triangle's origin, d/dx, d/dy) at a pixel centre's offset from the origin.
inline float Plane(const float* plane, float fx, float fy)
{
    return plane[0] + plane[1] * fx + plane[2] * fy;
}

// A plane without gradients gives its value at the origin on every pixel (0 * fx adds a zero).
inline bool Flat(const float* plane)
{
    return plane[1] == 0.0f && plane[2] == 0.0f;
}

inline float Reciprocal(float value)
{
    const float safe = value != 0.0f ? value : 1.0f;
    return value != 0.0f ? 1.0f / safe : 0.0f;
}

// value + 0.5 truncated to 0..255 (NaN gives 0).
inline int ColorByte(float value)
{
    float rounded = value + 0.5f;
    rounded = rounded > 0.0f ? rounded : 0.0f;
    rounded = rounded < 255.0f ? rounded : 255.0f;
    return static_cast<int>(rounded);
}

// The 24-bit depth of the depth plane `z` at a pixel centre's offset from the origin.
inline uint32_t DepthAt(const double* z, float fx, float fy)
{
    double value = z[0] + z[1] * fx + z[2] * fy;
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return static_cast<uint32_t>(value * GX_MAX_Z24 + 0.5);
}

// Depth test and update of one pixel.
inline bool DepthPasses(const PixelState& pixel, uint32_t z24, uint32_t& depth)
{
    const bool pass = Compare(pixel.m_zFunction, static_cast<int>(z24), static_cast<int>(depth));
    if (pass && pixel.m_zUpdate)
        depth = z24;
    return pass;
}

// --- the packed pipeline (GXPacked.cpp) ---

// Whether a draw state can be shaded in one pass over groups of pixels in 16-bit lanes, with the same
// pixels as the span stages: arithmetic TEV ops only and no texture LOD; if so its stages are set up for
// it (into the set-up a new state holds). The switch turns it off (tests compare both pipelines).
bool PreparePackedPipeline(DrawState& state);
void SetPackedPipeline(bool enabled);
bool PackedPipelineEnabled();
// The packed pipeline's lanes a group: 16 where the GX is built for AVX2, else 8; set to 8 there, the
// groups are of eight (tests compare both).
int PackedLanes();
void SetPackedLanes(int lanes);

// Bounds of the values s and t a group computes in float, ((p0 + p1 * fx) + p2 * fy) * (1 / ((q0 + q1 * fx)
// + q2 * fy)) of the planes s, t, q (nine floats), at every (fx, fy) of the box [left, right] x [top,
// bottom]: low[0] <= s <= high[0], low[1] <= t <= high[1]. False (nothing bounded) where q may vanish in
// the box or a value is not finite.
bool CoordinatesInBox(const float* planes, float left, float right, float top, float bottom, double* low,
                      double* high);

#if defined(__SSE2__)
// ColorByte() of a half group's lanes (max and min give their second operand for NaN and for equal zeros,
// as the comparisons of ColorByte do).
template <class L> inline typename L::Int ColorBytesLanes(typename L::Float value)
{
    typename L::Float rounded = L::AddF(value, L::SetF(0.5f));
    rounded = L::MaxF(rounded, L::ZeroF());
    rounded = L::MinF(rounded, L::SetF(255.0f));
    return L::Truncate(rounded);
}

// A channel's four colour planes (value, across, down each, one after another) a component a lane: which are
// flat (a bit each; none where 1/w is not flat), and their values times 1/w (`w`) made bytes.
inline int ChannelFlats(const float* varying, bool flatW, float w, __m128i* bytes)
{
    const __m128 first = _mm_loadu_ps(varying), second = _mm_loadu_ps(varying + 4),
                 third = _mm_loadu_ps(varying + 8);
    const __m128 values = _mm_shuffle_ps(first, _mm_shuffle_ps(second, third, _MM_SHUFFLE(1, 1, 2, 2)),
                                         _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 across =
        _mm_shuffle_ps(_mm_shuffle_ps(first, second, _MM_SHUFFLE(0, 0, 1, 1)),
                       _mm_shuffle_ps(second, third, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 down =
        _mm_shuffle_ps(_mm_shuffle_ps(first, second, _MM_SHUFFLE(1, 1, 2, 2)),
                       _mm_shuffle_ps(third, third, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 zero = _mm_setzero_ps();
    *bytes = ColorBytesLanes<Lanes8>(_mm_mul_ps(values, _mm_set1_ps(w)));
    return flatW ? _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(across, zero), _mm_cmpeq_ps(down, zero))) : 0;
}

// Recognised lists of component ops, each run as one straight-line routine over a group's table rows
// (GXPackedFused.cpp): the list a state's ops are, op for op with their constants' values (or their rows
// alone, where a list takes any constant), or -1; and the routine of a list, given the state's ops.
int FusedOpsOf(const PackedStages& packed);
template <class L> using FusedOpsRun = void (*)(typename L::Int* table, const PackedOp* ops);
template <class L> FusedOpsRun<L> FusedRun(int list);

// The component ops (GXPackedOps.cpp): the run of an op's form over a group's table rows, which takes the
// consecutive ops of that form; and whether an op's result may differ from pixel to pixel where the table
// rows of `varies` do and every other row holds one value at every pixel, `inputs` the values of the rows
// of its m_inputs (those that vary unread): a copy reads d, a compare every row it compares and its c and
// d, an arithmetic op d and the terms of its lerp that the values leave (a c of 0 leaves out b, of 255 a; a
// b of 0 leaves out c's share of b, an a of 0 its share of a; bytes a and b equal give a * 256).
template <class L> using PackedOpRun = void (*)(typename L::Int* table, const PackedOp* ops, int count);
template <class L> PackedOpRun<L> PickOpRun(const PackedOp& op);
bool OpVaries(const PackedOp& op, const bool* varies, const int* inputs);

// What a recognised list's planned row reads: the shader's table (its constants and registers), the state's
// ops (the rows of the constants a list takes whatever their values), the row's kept reads (`readsAGroup` a
// group, in the order of the shader's group samples), and for each sample its place in a group's reads (or
// -1) and its I8 level.
template <class L> struct FusedRowJob
{
    const typename L::Int* m_table = nullptr;
    const PackedOp* m_ops = nullptr;
    int m_readsAGroup = 0;
    int8_t m_readOf[PACKED_MAX_SAMPLES] = {};
    const uint8_t* m_levels[PACKED_MAX_SAMPLES] = {};
};
// A planned row of a list whose results are stored as they are (no depth, alpha compare, blend or varying
// colour): each group's samples read as its kept reads say, the list's ops run with their rows in
// registers and the results stored, over the columns [x0, x1) of the EFB row `colorRow`.
template <class L>
using FusedRowRun = void (*)(const FusedRowJob<L>& job, const uint32_t* reads, int x0, int x1, uint32_t* colorRow);
// The row routine of `list` for the state's stages and a job, or null where the list has none for them (its
// results are other rows, or a sample it reads is not read a group).
template <class L> FusedRowRun<L> FusedRowOf(int list, const PackedStages& packed, const FusedRowJob<L>& job);

// Where a packed shader draws: its tile (an index of -1 keeps no plan) and its triangle's corners (1/16
// pixel, the x then the y).
struct PackedPlace
{
    int m_tile = -1;
    int m_firstRow = 0;
    int32_t m_corners[6] = {};
};

// A covered run [m_x0, m_x1) of row m_py of a triangle in a tile.
struct PackedRun
{
    int m_x0, m_x1, m_py;
};

// One triangle's pixels inside one tile through the packed pipeline, as the span stages shade them, in
// groups of L::COUNT pixels. What holds over the whole triangle is taken once: which planes are flat, the
// flat colours, the registers and the constants of the value table. `planes` holds 1/w, the eight colour
// components and s, t, q per coordinate; `z` the depth plane; offsets are taken from the origin;
// `boxPixels` the pixels of the triangle's box; its runs lie in the `columns` (at most PACKED_RUN_COLUMNS)
// from `firstColumn` of `place`.
template <class L> class PackedShader
{
public:
    PackedShader(const DrawState& state, const float* planes, const double* z, float originX, float originY,
                 int boxPixels, int firstColumn, int columns, const PackedPlace& place);
    // The widest row whose pixels are gathered (GatherRow), and whether the shader gathers them.
    static constexpr int GATHERED_ROW = 8;
    bool GathersRows() const { return m_gatherRows && !m_fill; }

    // Shades the pixels [x0, x1) of row py, all covered by the triangle: a row its plan holds through the
    // fused row routine where it has one, else a group at a time.
    // Where the state gathers rows, a row of at most GATHERED_SPLIT pixels is gathered (in two pieces past
    // eight), and so are the last pixels of a longer one past its whole groups where they are at most eight:
    // they fill fewer lanes gathered than a group of their own. A group is shaded as soon as the pieces
    // gathered fill one; Flush shades what is left waiting. `colorRow` and `depthRow` are the same row of
    // the colour and the depth buffer.
    void Shade(int x0, int x1, int py, uint32_t* colorRow, uint32_t* depthRow)
    {
        if (m_fill && (!m_depthTest || m_fillDepth))
            return Fill(x0, x1, colorRow, depthRow);
        if (m_gatherRows)
        {
            const int width = x1 - x0, rest = width % L::COUNT;
            if (width <= GATHERED_SPLIT)
            {
                if (width > GATHERED_ROW)
                    GatherRow(x0, x0 + GATHERED_ROW, py, colorRow, depthRow), x0 += GATHERED_ROW;
                return GatherRow(x0, x1, py, colorRow, depthRow);
            }
            if (rest > 0 && rest <= GATHERED_ROW)
            {
                // The whole groups first, the last ending where the rest starts (it reads no pixel past).
                ShadeGroups(x0, x1 - rest, py, colorRow, depthRow);
                return GatherRow(x1 - rest, x1, py, colorRow, depthRow);
            }
        }
        if (m_fusedRowRun && m_plan->Holds(py - m_firstRow, x0, x1))
            return m_fusedRowRun(m_fusedRowJob, m_plan->Reads(py - m_firstRow, 0), x0, x1, colorRow);
        ShadeGroups(x0, x1, py, colorRow, depthRow);
    }
    // The runs of a triangle in a tile, each shaded as Shade shades it in the EFB's colour and depth
    // (rows of GX_EFB_WIDTH), then Flush.
    void ShadeRuns(const PackedRun* runs, int count, uint32_t* color, uint32_t* depth);
    // Takes a second triangle of the shader's draw state, the next in the tile, into the groups of the next
    // ShadePair, where its pixels take its own planes (read from `planes` then), depth plane and origin:
    // where the shader gathers rows (and does not fill nor spare uniform samples) and every value the
    // set-up takes once over a triangle is the same for the second (which planes are flat, the flat colours'
    // bytes, 1/w and each 1/q where flat, a flat depth). Its samples read the copies of the state's textures
    // the shader's triangle chose (the same texels). False where not, the shader as it was.
    bool PairWith(const float* planes, const double* z, float originX, float originY);
    // The runs [0, second) of the shader's triangle and [second, count) of the one PairWith took, none
    // wider than GATHERED_ROW and no two of them on the same pixel, gathered and shaded in shared groups,
    // then Flush.
    void ShadePair(const PackedRun* runs, int second, int count, uint32_t* color, uint32_t* depth);
    // The most squares that share a visit's groups (JoinSquare), the shader's own among them.
    static constexpr int JOINED_SQUARES = 8;
    // Takes a point's square of the draw state `triangleState` (the shader's square's), a square that comes
    // after the shader's own in the tile (with those taken before it), into the groups of the next
    // ShadeSquares (so too a triangle after a pair's two, the pair's second first: JoinTriangles), each of
    // its pixels with its own origin, depth, flat colours and coordinates: where the
    // shader gathers rows into groups of sixteen and its square, like this one, has every plane flat but
    // coordinates' s and t (with q flat), and the square's own set-up would pick the same form (the same
    // decoded copies, no uniform tiles read). False where not, the shader as it was.
    bool JoinSquare(const DrawState& triangleState, const float* planes, const double* z, float originX,
                    float originY, int boxPixels);
    // The runs of the shader's square, [0, ends[0]), and of the squares JoinSquare took, [ends[j - 1],
    // ends[j]) the j-th's, none wider than GATHERED_ROW, gathered and shaded in shared groups, then Flush;
    // the groups gathered before a square of `flushes` (a bit each) are shaded before it is gathered, so no
    // two pixels of a group are the same where none of the squares between such squares share one. The
    // shader is then its own square's again.
    void ShadeSquares(const PackedRun* runs, const int* ends, int squares, unsigned flushes, uint32_t* color,
                      uint32_t* depth);
    void Flush()
    {
        if (m_gathered > 0)
        {
            ShadeGathered(m_gathered);
            m_gathered = 0;
            m_secondLanes = 0;
        }
    }
    // Moves the shader to another tile of its triangle, its runs in the `columns` from `firstColumn` of
    // `place` (what the set-up found for the triangle is kept).
    void Place(const PackedPlace& place, int firstColumn, int columns);
    // Takes another triangle of the same draw state or one alike to it (`triangleState`, whose maps' decoded
    // copies it reads), as a shader made for it would be: what the set-up found for the state is kept, what
    // it found for the triangle is found anew.
    void SetUpTriangle(const DrawState& triangleState, const float* planes, const double* z, float originX,
                       float originY, int boxPixels, int firstColumn, int columns, const PackedPlace& place);
    const DrawState& State() const { return m_state; }
    // Whether the rows shaded next compare depth (the state's choice, or off where the tile's depth bounds
    // show that the compare passes at every pixel and nothing is written).
    void SetDepthTest(bool depthTest) { m_depthTest = depthTest; }
    // Whether a clear overwrites the colour of the rows shaded next before anything reads it: their pixels
    // then write no colour.
    void SetColorOverwritten(bool overwritten)
    {
        m_writesColor = m_state.m_pixel.m_colorUpdate && !overwritten;
    }
    // Whether the triangle's pixels are written as fills of one colour and depth, whatever they held (a clear
    // drawn as a quad); and the values a fill writes (null: none).
    bool Fills() const { return m_fill && (!m_depthTest || m_fillDepth); }
    const uint32_t* FillColor() const { return m_state.m_pixel.m_colorUpdate ? &m_fillColor : nullptr; }
    const uint32_t* FillDepth() const
    {
        return m_depthTest && m_state.m_pixel.m_zUpdate ? &m_fillDepthValue : nullptr;
    }

private:
    typedef typename L::Int Int;
    typedef typename L::Float Float;
    // A group's floats: its first and second half.
    struct Floats
    {
        Float m_low, m_high;
    };
    // The set-up of what holds over every triangle of the state (blend forms, texel sources, op runs,
    // constants).
    void SetUpState();
    // The part of a triangle's set-up that the state decides (its move caches, sample reads, pairing), kept
    // by the next triangle whose samples read the same decoded copies (outside indirect states).
    void SetUpForm(const PackedPlace& place, const float* planes);
    bool LinearAtCoordinate(int k) const;
    // m_uniformSamples of a triangle, and where its linear samples read uniform tiles.
    void SetUpUniformSamples(int boxPixels);
    // For a triangle whose pixels may be one colour and depth wherever it covers them (m_fill, found as it is
    // set up): whether they are (m_fill kept; m_fillDepth where its rows compare depth), and those values,
    // found once through the ops.
    void PrepareFill();
    // The pixels [x0, x1) of a row of a triangle that fills, a half group's lanes a store (the last ending
    // at x1, over some the one before wrote where the run is not a whole number of them).
    void Fill(int x0, int x1, uint32_t* colorRow, uint32_t* depthRow) const
    {
        auto fill = [&](uint32_t* row, uint32_t value)
        {
            constexpr int HALF = L::COUNT / 2;
            const Int lanes = L::Set32(static_cast<int>(value));
            if (x1 - x0 < HALF)
                return L::StoreFirst(row + x0, x1 - x0, lanes);
            for (int x = x0; x < x1 - HALF; x += HALF)
                L::Store(row + x, lanes);
            L::Store(row + x1 - HALF, lanes);
        };
        if (m_state.m_pixel.m_colorUpdate)
            fill(colorRow, m_fillColor);
        if (m_depthTest && m_state.m_pixel.m_zUpdate)
            fill(depthRow, m_fillDepthValue);
    }
    void ShadeGroups(int x0, int x1, int py, uint32_t* colorRow, uint32_t* depthRow);
    // A gathered group costs about a third more than a group of one row (each lane's own position, the
    // texels of several rows): a row of up to 12 pixels is cheaper gathered in two pieces than a group.
    static constexpr int GATHERED_SPLIT = L::COUNT == 16 ? 12 : GATHERED_ROW;
    // The pixels of rows of at most GATHERED_ROW gathered lane by lane (m_gatherRows): each one's column,
    // row and place from the first gathered row's colour and depth (m_gatherColor, m_gatherDepth), a row's
    // pixels added with one store whatever their number.
    // SECOND: the row is the paired triangle's (ShadePair), its pixels marked in m_secondLanes; JOINED: the
    // row is the square of slot `slot`'s (ShadeSquares), its pixels' slot in m_gatherSlots.
    template <bool SECOND = false, bool JOINED = false>
    void GatherRow(int x0, int x1, int py, uint32_t* colorRow, uint32_t* depthRow, int slot = 0)
    {
        static_assert(GATHERED_ROW == 8 && L::COUNT >= GATHERED_ROW);
        if (m_gathered == 0)
            m_gatherColor = colorRow, m_gatherDepth = depthRow;
        const int32_t offset = static_cast<int32_t>(colorRow - m_gatherColor) + x0;
        const __m128i iota = _mm_setr_epi32(0, 1, 2, 3), four = _mm_set1_epi32(4);
        auto put = [&](int32_t* at, __m128i first, __m128i step) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + m_gathered), first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + m_gathered + 4), _mm_add_epi32(first, step));
        };
        put(m_gatherX, _mm_add_epi32(_mm_set1_epi32(x0), iota), four);
        put(m_gatherY, _mm_set1_epi32(py), _mm_setzero_si128());
        put(m_gatherOffsets, _mm_add_epi32(_mm_set1_epi32(offset), iota), four);
        if constexpr (SECOND)
            m_secondLanes |= ((1u << (x1 - x0)) - 1) << m_gathered;
        if constexpr (JOINED)
            put(m_gatherSlots, _mm_set1_epi32(slot), _mm_setzero_si128());
        m_gathered += x1 - x0;
        if (m_gathered >= L::COUNT)
            ShadeGatheredGroup();
    }
    // A whole group of the gathered pixels shaded, those past it (fewer than a row's) moved to the front.
    void ShadeGatheredGroup();
    // The first `count` gathered pixels shaded as a group, the lanes past them in their half taking the
    // last one again (the same values, stored again at the same place); where they fill the first half
    // alone, the second half's lanes are its copy, and neither read, sampled nor written (their planes,
    // depths and coordinates the first half's, found once).
    void ShadeGathered(int count);
    // Where a group's halves lie: their pixel centres' offsets (a paired group's each from its own
    // triangle's origin), their rows' (fy, and as floats for the depth), the first m_reach[h] pixels of each
    // half's colour and depth, and the bits of those pixels; a gathered group (GATHERED below) has every
    // lane's pixel at m_color[h] and m_depth[h] plus its m_offsets, its rows in m_fy, and its pixels in its
    // first m_halves halves (the lanes past them left out: neither read nor written).
    struct GroupRows
    {
        Floats m_fx, m_fy;
        Float m_secondMasks[2]; // a paired group's lanes of the second triangle's pixels (SecondLanes)
        float m_fyValues[2];
        uint32_t* m_color[2];
        uint32_t* m_depth[2];
        int m_reach[2];
        unsigned m_whole;
        const int32_t* m_offsets;
        int m_halves;
        Int m_slots[2]; // a joined group's (ShadeSquares): each lane's square's slot, a half each
    };
    // A half group's colours or depths (`at`: the rows' m_color or m_depth), and their store.
    template <bool GATHERED> static Int LoadPixels(uint32_t* const* at, const GroupRows& rows, int half)
    {
        if constexpr (GATHERED)
            return half < rows.m_halves ? L::LoadAt(at[half], rows.m_offsets + half * (L::COUNT / 2)) : L::Zero();
        else
            return L::LoadFirst(at[half], rows.m_reach[half]);
    }
    template <bool GATHERED> static void StorePixels(uint32_t* const* at, const GroupRows& rows, int half, Int value)
    {
        if constexpr (GATHERED)
        {
            if (half < rows.m_halves)
                L::StoreAt(at[half], rows.m_offsets + half * (L::COUNT / 2), value);
        }
        else
            L::StoreFirst(at[half], rows.m_reach[half], value);
    }
    // A group's depth, its early depth test of `alive` and its varying colours into the table; false where
    // no pixel is left. Then its results' alpha compare, late depth test, blend and store (`count`: the
    // pixels of a single row's group). GATHERED: a group of gathered pixels.
    // PAIRED: a gathered group some of whose pixels (its rows' m_secondMasks) are the paired triangle's.
    // JOINED: a gathered group of joined squares' pixels, each lane's flat depth and colours its square's.
    template <bool GATHERED = false, bool PAIRED = false, bool JOINED = false>
    bool StartGroup(const GroupRows& rows, Int z24[2], unsigned* alive);
    template <bool GATHERED = false>
    void FinishGroup(const GroupRows& rows, const Int z24[2], unsigned alive, int count);
    void RunOps();
    Int Result(int c) const;
    Floats PlaneAt(const Float* plane, const Floats& fx, Float fy) const;
    Floats PlaneAt(const Float* plane, const Floats& fx, const Floats& fy) const;
    // PlaneAt of coefficients that differ from lane to lane, a half each.
    static Floats PlaneAt(const Floats* plane, const Floats& fx, const Floats& fy);
    static Floats Times(const Floats& a, const Floats& b)
    {
        return {L::MulF(a.m_low, b.m_low), L::MulF(a.m_high, b.m_high)};
    }
    // The pixel centres' offsets from the origin along x of the group at column x.
    Floats GroupX(int x) const;
    // The group's lanes of a coordinate (of the planes `planeLanes`: m_planeLanes, or the paired
    // triangle's).
    void CoordinateAt(int coord, const Floats& fx, const Floats& fy, Floats* s, Floats* t) const
    {
        CoordinateAt(m_planeLanes + 9 + 3 * coord, coord, fx, fy, s, t);
    }
    template <class PlaneRow>
    void CoordinateAt(const PlaneRow* planeS, int coord, const Floats& fx, const Floats& fy, Floats* s,
                      Floats* t) const;
    // A joined group's lanes of a coordinate, each from its square's planes (ShadeSquares).
    void JoinedCoordinateAt(int coord, const GroupRows& rows, Floats* s, Floats* t) const;
    // A group's samples read at its rows' coordinates (`count`: the pixels of a single row's group; PAIRED
    // and JOINED as StartGroup's).
    template <bool PAIRED = false, bool JOINED = false> void ReadSamples(const GroupRows& rows, int count);
    // Of a paired group's half: the lanes of `second`'s pixels set.
    static Float SecondLanes(unsigned second, int half);
    // Plane `plane` (1/w's, a colour's, a coordinate's: SetUpTriangle's) of a paired group in lanes, each
    // lane's coefficients its own triangle's (m_planeLanes, or the paired one's where its mask is set).
    void PairedPlane(int plane, const GroupRows& rows, Floats lanes[3]) const;
    // Plane `plane` at a group's pixels: of the shader's triangle, or (PAIRED) of each lane's own.
    template <bool PAIRED> Floats PlanesAt(int plane, const GroupRows& rows) const;
    // A group's depth test of a compare and update, constants; and of the state's (m_depthForm: the compare
    // * 2 + the update), each form inlined.
    template <int FUNCTION, bool UPDATE, bool GATHERED>
    unsigned DepthTest(const Int z[2], const GroupRows& rows, unsigned alive) const;
    template <bool GATHERED> unsigned StateDepthTest(const Int z[2], const GroupRows& rows, unsigned alive) const;
    // The texels of sample k of a group whose first `count` pixels are drawn: the one of its forms below
    // that the shader's set-up picked for it, through m_sampleReads.
    typedef void (PackedShader::*SampleRead)(int k, const Floats* sLanes, const Floats* tLanes, int count);
    // A sample without a coordinate, a linear one moved by offsets or one fetched a texel at a time.
    void Sample(int k, const Floats* sLanes, const Floats* tLanes, int count);
    // A linear sample of a level read in place through its coordinate as it is (no offsets).
    void SampleLinearAtCoordinate(int k, const Floats* sLanes, const Floats* tLanes, int count);
    // The nearest texels found in lanes: KIND of NEAR_DECODED, NEAR_RGBA8, NEAR_I8, NEAR_TILED; PAIRS of the NEAR_*
    // bits (the wraps, the offsets, the pairs of an earlier sample).
    template <int KIND, int PAIRS>
    void SampleNear(int k, const Floats* sLanes, const Floats* tLanes, int count);
    // The read of a sample whose NearForm is `form`.
    static SampleRead PickSampleRead(int form);
    // The form of sample k's nearest read in lanes (KIND * NEAR_FORMS + PAIRS), or -1: read by Sample.
    int NearForm(int k) const;
    template <size_t... FORMS> static const SampleRead* NearReads(std::index_sequence<FORMS...>);
    // Ops of the stages over a group's table rows, one after another, of one form that is a constant of the
    // run (PickOpRun): each run takes the consecutive ops of its form.
    typedef void (*OpRun)(Int* table, const PackedOp* ops, int count);
    struct OpRunOfOps
    {
        OpRun m_run;
        uint8_t m_first, m_count;
    };
    void MoveByOffsets(int k, Floats* s, Floats* t) const;
    // What the offsets move sample k's coordinate by, from its offsets sample's table rows.
    void OffsetMoves(int k, Floats* s, Floats* t) const;
    // The moves of a sample whose offsets are read through an upright coordinate, kept a column each; and
    // the caches emptied for a tile.
    void PrepareMoveCaches(const float* planes);
    void ResetMoveCaches();
    // Each cache's slot for row fy, its moves found first if no slot holds its table row.
    void SelectMoveRows(Float fy);
    // The key of the tiles' plans of this shader's texel addresses, where every sample read a group is a
    // nearest read of an I8 level in place and a stage's coordinate is moved by offsets.
    void PreparePlanKey(const PackedPlace& place, const float* planes);
    // A group's texels read as the plan's row keeps them; a group's addresses kept in the plan's row.
    void ReadPlanned(const uint32_t* reads);
    void KeepReads(int row, int group, int x, int count);
    // The samples of m_uniformSamples whose texels at every pixel of the runs (a triangle's in a tile) lie
    // in uniform tiles of one value: their rows hold it and their read is KeepRows (the reads to put back in
    // `reads`), a bit each.
    unsigned TakeUniformSamples(const PackedRun* runs, int count, SampleRead* reads);
    void KeepRows(int, const Floats*, const Floats*, int) {}
    // Whether, with the samples of `uniform` taken, the runs leave every pixel as it was: their alpha is one
    // value everywhere, which the alpha compare fails, or their colour is 0 everywhere, which the blend adds
    // or subtracts, with no depth written (a result of the varying colours or other samples but where the
    // ops' values leave them out varies).
    bool LeavesPixels(unsigned uniform);
    struct LaneSample;
    static void SampleLinear(const LaneSample& lanes, const Floats& s, const Floats& t, int halves,
                             Int* rows);

    const DrawState& m_state;
    const double* m_z;
    float m_originX, m_originY;
    bool m_sourceAlpha;    // the usual alpha blend
    bool m_constantFactor; // a blend with one factor of 0 or 255 at every pixel
    bool m_sourceFactorConstant; // with m_constantFactor, whether the source's factor is the constant one
    bool m_copySource;     // no blend, or one that gives the source (factors one and zero)
    bool m_plainStore;     // the source stored without depth, alpha compare or varying colours
    bool m_blackKeeps;     // a source colour of 0 leaves the pixel as it was (added, or subtracted)
    bool m_depthTest;      // the rows compare depth
    bool m_writesColor;    // the rows write their colours (SetColorOverwritten)
    bool m_fill = false;      // the triangle's pixels are m_fillColor wherever it covers them (PrepareFill)
    bool m_fillDepth = false; // and, where its rows compare depth, the compare passes and writes m_fillDepthValue
    uint32_t m_fillColor = 0;
    uint32_t m_fillDepthValue = 0;
    BlendFactorLanes<L> m_blendFactors[2]; // with m_constantFactor: the source's and the destination's
    bool m_gatherRows = false; // rows of at most GATHERED_ROW gather their pixels (GatherRow)
    int m_gathered = 0;        // the pixels gathered
    uint32_t* m_gatherColor = nullptr;
    uint32_t* m_gatherDepth = nullptr;
    alignas(32) int32_t m_gatherX[L::COUNT + GATHERED_ROW] = {};
    alignas(32) int32_t m_gatherY[L::COUNT + GATHERED_ROW] = {};
    alignas(32) int32_t m_gatherOffsets[L::COUNT + GATHERED_ROW] = {};
    int m_depthForm;
    bool m_clampResult[4]; // a result whose row may hold a value outside 0..255
    bool m_flatW;
    bool m_flatDepth;
    Int m_depth; // the depth of every pixel of a flat depth plane
    float m_w;
    const uint32_t* m_formDecoded[PACKED_MAX_SAMPLES]; // the samples' copies when SetUpForm last ran
    bool m_formKept = false;                           // false before the first triangle
    int m_varyingColorCount = 0;
    uint8_t m_varyingColors[8];     // the colour components (channel * 4 + c) with gradients
    float m_invQ[GX_MAX_TEXCOORD];  // 1/q of the coordinates whose q is flat
    bool m_flatQ[GX_MAX_TEXCOORD];
    Float m_planeLanes[1 + 8 + 3 * GX_MAX_TEXCOORD][3]; // the planes read by the groups, in lanes
    int m_channelFlats[2] = {};     // a channel's flat components, a bit each (SetUpTriangle)
    __m128i m_channelBytes[2] = {}; // and their bytes, a 32-bit lane each
    // The paired triangle's (PairWith): its planes, depth plane and origin, and which gathered pixels are
    // its, a bit each from m_gatherX's first.
    const float* m_secondPlanes = nullptr;
    const double* m_secondZ = nullptr;
    float m_secondOriginX = 0.0f, m_secondOriginY = 0.0f;
    uint32_t m_secondLanes = 0;
    // The squares joined to the shader's own (JoinSquare, ShadeSquares): each one's values in a slot, the
    // shader's square's in slot 0, and the slots taken (0: none joined); each gathered pixel's slot.
    const float* m_planes = nullptr; // the shader's triangle's (SetUpTriangle)
    int m_joined = 0;
    bool m_joinsLookAtSamples = false; // a sample reads decoded copies or may read uniform tiles
    alignas(32) int32_t m_gatherSlots[L::COUNT + GATHERED_ROW] = {};
    alignas(32) float m_slotOrigins[2][JOINED_SQUARES];
    alignas(32) int32_t m_slotDepths[JOINED_SQUARES];
    alignas(32) int32_t m_slotBytes[8][JOINED_SQUARES];                 // a colour component's byte
    alignas(32) float m_slotCoords[GX_MAX_TEXCOORD][7][JOINED_SQUARES]; // 1/q, the s and the t plane
    // Samples whose texel lanes need no wrap afterwards, nearest ones of a decoded level or of a level read
    // in place (RGBA8 and I8 by their own forms, the other TiledTexels through the reader), linear ones of
    // a level read in place (every TiledTexels); and a sample's indirect matrix.
    struct LaneSample
    {
        const uint32_t* m_decoded = nullptr;
        const uint8_t* m_rgba8 = nullptr;
        const uint8_t* m_i8 = nullptr;
        int m_i8Bytes = 0;
        TiledTexelReader<L> m_linear; // a linear sample's level 0 read in place
        TiledTexelReader<L> m_tiled;  // a nearest sample's level 0 of another format read in place
        NearTexelLanes<L> m_s, m_t;
        bool m_readsDecoded = false; // a nearest read of a decoded copy (m_decoded: the triangle's choice)
        Int m_rowPairs;       // decoded: (1, width), x + y * width of (x, y) pairs
        int m_texelCount = 0; // decoded: width * height
        Int m_tilePairs;      // the tile's offset of (x, y) pairs of tiles: RGBA8 (64, 64 * tiles a row) of
                              // (x / 4, y / 4), I8 (32, 32 * tiles a row) of (x / 8, y / 4)
        Float m_rows[2][3];   // with offsets: the matrix rows and the level's size
        Float m_width, m_height;
        int8_t m_samePairs = -1; // an earlier sample whose texel pairs this one reads, or -1
        Int m_pairs[2];          // the group's texel (x, y) pairs, a half group each
        // A nearest sample whose texels are found in lanes (one of the NearKinds).
        bool NearInLanes() const { return m_decoded || m_rgba8 || m_i8 || m_tiled; }
    };
    // Only the state's samples are set up (made at the shader's start): a set-up a triangle in each of its
    // tiles writes no more than it reads.
    union
    {
        LaneSample m_laneSamples[PACKED_MAX_SAMPLES];
    };
    int8_t m_nearForms[PACKED_MAX_SAMPLES]; // each sample's NearForm, found after the move caches
    SampleRead m_sampleReads[PACKED_MAX_SAMPLES];
    OpRunOfOps m_opRuns[4 * GX_MAX_TEVSTAGE];
    int m_opRunCount = 0;
    FusedOpsRun<L> m_fusedRun = nullptr; // the ops as one routine, where the state's are a recognised list
    FusedRowRun<L> m_fusedRowRun = nullptr; // a planned row of a plain store as one routine, where there is one
    FusedRowJob<L> m_fusedRowJob;
    // Where a nearest sample's offsets come from a nearest sample read through a coordinate whose s has no
    // gradient down and whose t none across (q flat), the offsets' texel row is the same along a pixel
    // row and its columns the same down a column (the sums differ at most in the sign of a zero, which
    // gives every texel read the same): the moves depend on the column and the texel row alone, and are
    // kept for the last few texel rows, a column each from the shader's first one. The offsets sample is
    // then not read a group where nothing else reads it.
    static constexpr int MOVE_SLOTS = 4;
    static constexpr int MOVE_COLUMNS = PACKED_RUN_COLUMNS + L::COUNT; // the runs and a group past them
    static constexpr int MAX_MOVE_CACHES = 4;
    struct MoveCache
    {
        int8_t m_sample, m_offsets, m_coord; // the moved sample, its offsets sample and their coordinate
        int m_slot = 0;                      // the slot of the row being shaded
        int m_next = 0;                      // the slot taken next
        int m_rows[MOVE_SLOTS];              // the texel row each slot holds, -1 none
        float m_s[MOVE_SLOTS][MOVE_COLUMNS], m_t[MOVE_SLOTS][MOVE_COLUMNS];
    } m_moveCaches[MAX_MOVE_CACHES];
    int m_moveCacheCount = 0;
    int8_t m_moveCacheOf[PACKED_MAX_SAMPLES];       // a sample's cache, or -1
    bool m_readOnlyToMove[PACKED_MAX_SAMPLES] = {}; // an offsets sample whose moves are all kept
    unsigned m_groupCoords = 0;                     // the coordinates a group finds
    // The linear samples through a coordinate as it is of a level whose uniform tiles are found, whose reads
    // a tile's runs may spare (TakeUniformSamples), a bit each: with q flat, or of a level mostly of such
    // tiles (every pixel's texels then found).
    unsigned m_uniformSamples = 0;
    int m_firstColumn, m_columns;
    int m_groupColumn = 0; // the group's first column less m_firstColumn
    int m_tileEnd = 0;     // the column past the tile's: a group inside it reads and writes all its pixels
    std::shared_ptr<const PackedPlanKey> m_planKey; // null: no plan
    PackedPlan* m_plan = nullptr;                    // the tile's
    int m_firstRow = 0;                                // the tile's, the plan's row 0
    int m_groupSampleCount = 0;                        // with a plan: the samples read a group
    int8_t m_groupSamples[PACKED_MAX_SAMPLES];
    Int m_texelOffsets[PACKED_MAX_SAMPLES][2];         // an I8 sample's texel offsets, a half group each
    Int m_table[PACKED_ROWS];
};
#endif

} // namespace gx
