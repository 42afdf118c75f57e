// TEV stage compilation: inputs resolved to places of the per-pixel value table, constants taken once a draw.
#include "gx/GXPixel.h"

#include "gx/GXLanes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace gx
{
namespace
{
// Compiles a draw state's TEV stages and pixel tests, then shades and blends spans with them.
// CompileTev resolves each stage's inputs to offsets into a table of row pointers. RunTev fills
// that table for a span, runs the stages in order and leaves colours of 0..255 in the span, which
// BlendSpan mixes into the destination row. CompileRegisterRows and CompileTev must both have run
// on a state before RunTev reads it. A state that compiles alike can take another's compiled
// stages instead.
constexpr TevInput Rgb(int row)
{
    return {static_cast<uint8_t>(row * 4), 1};
}
// A stride of 0 makes Row ignore the component, so one alpha value serves red, green and blue. Row
// 2 gives offset 11, and components 0, 1 and 2 all read rows[11]; Rgb(2) would read rows[8],
// rows[9] and rows[10].
constexpr TevInput Alpha(int row)
{
    return {static_cast<uint8_t>(row * 4 + 3), 0};
}

// Indexed by the stage's raw colour input, so the order of the entries is the encoding and must
// not change.
constexpr TevInput COLOR_INPUTS[16] = {
    Rgb(ROW_PREV),    Alpha(ROW_PREV),    Rgb(ROW_REG0),   Alpha(ROW_REG0),   Rgb(ROW_REG1),  Alpha(ROW_REG1),
    Rgb(ROW_REG2),    Alpha(ROW_REG2),    Rgb(ROW_TEXTURE), Alpha(ROW_TEXTURE), Rgb(ROW_RASTER), Alpha(ROW_RASTER),
    Rgb(ROW_ONE),     Rgb(ROW_HALF),      Rgb(ROW_KONST),  Rgb(ROW_ZERO),
};
// Each entry has stride 0, so the component 3 that RunTev passes for alpha does not move the
// offset.
constexpr TevInput ALPHA_INPUTS[8] = {
    Alpha(ROW_PREV),    Alpha(ROW_REG0),   Alpha(ROW_REG1),  Alpha(ROW_REG2),
    Alpha(ROW_TEXTURE), Alpha(ROW_RASTER), Alpha(ROW_KONST), Alpha(ROW_ZERO),
};
// Indexed by the stage's bias setting modulo 3; the value is added before the scale, so a bias of
// 128 at scale 2 adds 256.
constexpr int BIAS_VALUES[3] = {0, 128, -128};
} // namespace

// Spreads each register component over a whole span, so that a stage reads a register and an
// earlier stage's result through the same kind of pointer. RunTev reads these rows and not
// m_registers, so a changed register needs this call again.
void CompileRegisterRows(DrawState& state)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            std::fill(state.m_registerRows[r][c], state.m_registerRows[r][c] + SPAN,
                      state.m_pixel.m_registers[r][c]);
}

// True when the compiled stages of one state can serve the other. Anything new that CompileTev
// reads must be compared here too, or a state would take stages compiled from different settings.
// Blend, depth and alpha compare settings are left out because the compiled stages do not hold
// them.
bool TevCompilesAlike(const DrawState& a, const DrawState& b)
{
    const PixelState& p = a.m_pixel;
    const PixelState& q = b.m_pixel;
    // The counts are compared first: the ranges after them are measured with p's counts and would
    // otherwise run past the entries q uses.
    if (a.m_numTexGens != b.m_numTexGens || p.m_numStages != q.m_numStages ||
        p.m_numIndStages != q.m_numIndStages ||
        !std::equal(p.m_stages, p.m_stages + p.m_numStages, q.m_stages) ||
        !std::equal(p.m_indOrders, p.m_indOrders + p.m_numIndStages, q.m_indOrders) ||
        !std::equal(std::begin(p.m_indMatrices), std::end(p.m_indMatrices), q.m_indMatrices) ||
        std::memcmp(p.m_registers, q.m_registers, sizeof(p.m_registers)) != 0 ||
        std::memcmp(p.m_konst, q.m_konst, sizeof(p.m_konst)) != 0 ||
        std::memcmp(p.m_swapTables, q.m_swapTables, sizeof(p.m_swapTables)) != 0)
        return false;
    // Maps that no stage uses are compared as well, so a difference there only costs a compile.
    // Size, format and texels are not compared.
    for (int map = 0; map < GX_MAX_TEXMAP; ++map)
        if (a.m_textures[map].m_valid != b.m_textures[map].m_valid ||
            a.m_textures[map].m_needsLod != b.m_textures[map].m_needsLod)
            return false;
    return true;
}

// Call this only for a pair that TevCompilesAlike accepts. The number of stages copied is the
// source's, while RunTev goes by the target's own m_pixel, which is not touched here.
void TakeCompiledTev(const DrawState& from, DrawState& to)
{
    std::copy(from.m_stages, from.m_stages + from.m_pixel.m_numStages, to.m_stages);
    to.m_indirect = from.m_indirect;
    to.m_packed = from.m_packed;
#if defined(__SSE2__)
    // Without a packed form the target's m_packedStages keep their old contents, and the m_packed
    // flag just copied is what tells them apart.
    if (from.m_packed)
        to.m_packedStages.TakeUsed(from.m_packedStages);
#endif
}

// Needs m_textures and m_numTexGens in place, since they decide which maps and coordinates count
// as present. m_indirect is set here but not cleared; a true left from earlier makes RunTev read
// indirect texels that no stage uses.
void CompileTev(DrawState& state)
{
    const PixelState& pixel = state.m_pixel;
    for (int index = 0; index < pixel.m_numStages; ++index)
    {
        const TevStage& stage = pixel.m_stages[index];
        CompiledStage& out = state.m_stages[index];
        for (int i = 0; i < 4; ++i)
        {
            out.m_color[i] = COLOR_INPUTS[stage.m_colorIn[i] & 15];
            out.m_alpha[i] = ALPHA_INPUTS[stage.m_alphaIn[i] & 7];
        }
        // The konst colour is fixed for the draw, so its selectors are resolved here and RunTev
        // just points at the constant rows. Alpha has a selector of its own.
        for (int c = 0; c < 3; ++c)
            out.m_konst[c] = KonstValue(pixel, stage.m_kColorSel, c);
        out.m_konst[3] = KonstValue(pixel, stage.m_kAlphaSel, 3);
        // With -1 the stage reads a texel of zeros in RunTev.
        out.m_map = static_cast<int8_t>(stage.m_map < GX_MAX_TEXMAP && state.m_textures[stage.m_map].m_valid ? stage.m_map : -1);
        // With -1 the stage still samples its map, but SampleSpan is handed null coordinates and
        // steps.
        out.m_coord = static_cast<int8_t>(stage.m_coord < state.m_numTexGens ? stage.m_coord : -1);
        // The colour, alpha and combined names of a channel give the same index, because the
        // raster swap picks the components later. Any other channel becomes -1 and reads as zeros.
        switch (stage.m_channel)
        {
        case GX_COLOR0:
        case GX_ALPHA0:
        case GX_COLOR0A0: out.m_channel = 0; break;
        case GX_COLOR1:
        case GX_ALPHA1:
        case GX_COLOR1A1: out.m_channel = 1; break;
        default: out.m_channel = -1; break;
        }
        // Entry c names the source component that lands in component c, so a table of 3, 3, 3, 3
        // spreads alpha over the whole texel.
        for (int c = 0; c < 4; ++c)
        {
            out.m_texSwap[c] = pixel.m_swapTables[stage.m_texSwap][c];
            out.m_rasSwap[c] = pixel.m_swapTables[stage.m_rasSwap][c];
        }
        out.m_colorOp = stage.m_colorOp;
        out.m_alphaOp = stage.m_alphaOp;
        // A setting of 3 wraps to entry 0 and adds nothing.
        out.m_colorBias = BIAS_VALUES[stage.m_colorBias % 3];
        out.m_alphaBias = BIAS_VALUES[stage.m_alphaBias % 3];
        out.m_colorScale = stage.m_colorScale;
        out.m_alphaScale = stage.m_alphaScale;
        out.m_colorClamp = stage.m_colorClamp;
        out.m_alphaClamp = stage.m_alphaClamp;
        out.m_colorOut = stage.m_colorOut;
        out.m_alphaOut = stage.m_alphaOut;
        // The stage stays direct unless both tests below pass; when one fails it samples its map
        // at the unmoved coordinate.
        out.m_indirect = -1;
        // The stage's own map and coordinate must exist because RunTev's indirect branch uses both
        // indices without testing them again.
        if (stage.m_indMatrix != GX_ITM_OFF && stage.m_indStage < pixel.m_numIndStages && out.m_map >= 0 &&
            out.m_coord >= 0)
        {
            const IndirectOrder& order = pixel.m_indOrders[stage.m_indStage];
            // RunTev repeats this test before it reads an indirect stage's texels, so the two must
            // agree: a stage marked here would otherwise read a buffer that was never filled.
            if (order.m_map < GX_MAX_TEXMAP && state.m_textures[order.m_map].m_valid &&
                order.m_coord < state.m_numTexGens)
            {
                out.m_indirect = static_cast<int8_t>(stage.m_indStage);
                // The matrix is two rows of three floats lying one after another, copied as six.
                std::copy(&pixel.m_indMatrices[stage.m_indMatrix - GX_ITM_0].m_rows[0][0],
                          &pixel.m_indMatrices[stage.m_indMatrix - GX_ITM_0].m_rows[0][0] + 6, &out.m_indRows[0][0]);
                // Bits 0, 1 and 2 bias s, t and u. A biased texel of 0..255 becomes an offset of
                // -128..127; a setting of 5 biases s and u and leaves t unsigned.
                for (int k = 0; k < 3; ++k)
                    out.m_indBias[k] = (stage.m_indBias >> k) & 1 ? 128 : 0;
                state.m_indirect = true;
            }
        }
    }
}

// Works out the alpha compare for each of the 256 alphas once, so that testing a pixel is a
// lookup.
void CompilePixelTests(DrawState& state)
{
    const PixelState& pixel = state.m_pixel;
    // Depth matters unless it is compared always and not written.
    state.m_depthTest = pixel.m_zCompare && (pixel.m_zFunction != GX_ALWAYS || pixel.m_zUpdate);
    // The alpha compare's tables follow from its functions, references and op alone: those of the last
    // compare worked out on this thread serve a state with the same ones.
    struct AlphaTables
    {
        // No compare function has the value 0xFF, so the first call on a thread cannot match and
        // builds the tables.
        uint8_t m_compare[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // functions, references, op (none yet)
        bool m_always = true;
        bool m_passes[256] = {};
        uint32_t m_passBits[8] = {};
    };
    // One copy per thread needs no lock. It remembers a single compare, so draws that alternate
    // between two rebuild the tables each time.
    static thread_local AlphaTables last;
    const uint8_t compare[5] = {pixel.m_alphaComp[0], pixel.m_alphaComp[1], pixel.m_alphaRef[0], pixel.m_alphaRef[1],
                                pixel.m_alphaOp};
    if (std::memcmp(compare, last.m_compare, sizeof(compare)) != 0)
    {
        std::memcpy(last.m_compare, compare, sizeof(compare));
        last.m_always = true;
        // The bits are ORed in below, so the old ones must go first; m_passes is simply
        // overwritten.
        std::fill(std::begin(last.m_passBits), std::end(last.m_passBits), 0u);
        for (int alpha = 0; alpha < 256; ++alpha)
        {
            last.m_passes[alpha] = AlphaPasses(pixel, alpha);
            // Alpha 70 lands in bit 6 of word 2.
            last.m_passBits[alpha / 32] |= static_cast<uint32_t>(last.m_passes[alpha]) << (alpha % 32);
            last.m_always = last.m_always && last.m_passes[alpha];
        }
    }
    state.m_alphaAlways = last.m_always;
    std::copy(std::begin(last.m_passes), std::end(last.m_passes), state.m_alphaPasses);
    std::copy(std::begin(last.m_passBits), std::end(last.m_passBits), state.m_alphaPassBits);
}

namespace
{
// The compare ops come in pairs, greater-than on the even value and equal on the odd one, so the
// low bit alone tells them apart.
inline bool TevCompare(uint8_t op, int a, int b)
{
    return (op & 1) ? a == b : a > b;
}

// The TEV's inputs: one array of SPAN values per row component.
typedef const int* Rows[TEV_ROWS * 4];

// A row of SPAN copies of every value 0..255: constant inputs and konst colours point here.
const struct ConstantRows
{
    int m_values[256][SPAN];
    // Runs during static initialisation, so RunTev must not be called from another file's static
    // constructor, which may come first.
    ConstantRows()
    {
        for (int v = 0; v < 256; ++v)
            std::fill(m_values[v], m_values[v] + SPAN, v);
    }
} CONSTANT_ROWS;

// Equal values give the same pointer, and ArithmeticOp relies on that to recognise constant inputs
// by address. The mask keeps the index inside the table.
inline const int* Constant(int value)
{
    return CONSTANT_ROWS.m_values[value & 255];
}

inline const int* Row(const Rows& rows, TevInput input, int component)
{
    return rows[input.m_offset + input.m_stride * component];
}

// Component 0 ends up in the lowest byte, so the last component weighs most in a comparison: red 1
// and green 2 over two bytes give 2 * 256 + 1 = 513. An alpha input has stride 0 and repeats its
// value in each byte.
inline int Packed(const Rows& rows, TevInput input, int bytes, int i)
{
    int value = 0;
    for (int b = bytes - 1; b >= 0; --b)
        value = value << 8 | (Row(rows, input, b)[i] & 255);
    return value;
}

// d + (a OP b ? c : 0): R8, GR16 and BGR24 compare the packed colour inputs, RGB8 and A8 each component.
void CompareOp(const Rows& rows, const CompiledStage& stage, uint8_t op, const TevInput* in, int component,
               bool clamp, int n, int* out)
{
    const int *a = Row(rows, in[0], component), *b = Row(rows, in[1], component);
    const int *c = Row(rows, in[2], component), *d = Row(rows, in[3], component);
    // The op's range gives the packed width. The result is not used for the RGB8 and A8 ops.
    const int bytes = op < GX_TEV_COMP_GR16_GT ? 1 : (op < GX_TEV_COMP_BGR24_GT ? 2 : 3);
    for (int i = 0; i < n; ++i)
    {
        // The packed forms compare the stage's colour inputs even when the alpha result is being
        // worked out; c and d still come from the caller's inputs.
        const bool pass = op >= GX_TEV_COMP_RGB8_GT
                              ? TevCompare(op, a[i] & 255, b[i] & 255)
                              : TevCompare(op, Packed(rows, stage.m_color[0], bytes, i), Packed(rows, stage.m_color[1], bytes, i));
        // d keeps its full signed value while c counts by its low 8 bits. The stage's bias and
        // scale play no part.
        out[i] = ScaleAndClamp(d[i] + (pass ? (c[i] & 255) : 0), GX_CS_SCALE_1, clamp);
    }
}

#if defined(__SSE2__)
// ArithmeticOp on the first whole groups of eight pixels; returns how many pixels it did.
int ArithmeticLanes(const int* a, const int* b, const int* c, const int* d, const TevLaneOp& op, int n,
                    int* out)
{
    int i = 0;
    // With n = 20 this does 16 pixels and returns 16, leaving four to the caller's scalar loops.
    // Both must give the same values, or a pixel's colour would depend on its place in the span.
    for (; i + 8 <= n; i += 8)
        StoreInts<Lanes8>(out + i,
                          TevArithmetic<Lanes8>(LoadInts<Lanes8>(a + i), LoadInts<Lanes8>(b + i),
                                                LoadInts<Lanes8>(c + i), LoadInts<Lanes8>(d + i), op));
    return i;
}
#endif

// (d +/- lerp(a, b, c) + bias) * scale, clamped.
void ArithmeticOp(const Rows& rows, const TevInput* in, int component, bool subtract, int bias, uint8_t scale,
                  bool clamp, int n, int* out)
{
    const int *a = Row(rows, in[0], component), *b = Row(rows, in[1], component);
    const int *c = Row(rows, in[2], component), *d = Row(rows, in[3], component);
    const int sign = subtract ? -1 : 1;
    const int shift = scale == GX_CS_SCALE_2 ? 1 : (scale == GX_CS_SCALE_4 ? 2 : 0);
    // Without the clamp a result is still held to a signed 11-bit range.
    const int low = clamp ? 0 : -1024, high = clamp ? 255 : 1023;
    int first = 0;
#if defined(__SSE2__)
    first = ArithmeticLanes(a, b, c, d, TevLaneOp(subtract, bias, scale, low, high), n, out);
#endif
    // c = 0 gives lerp = a, c = 255 gives lerp = b (the low 8 bits): the common pass and add set-ups.
    const int* picked = c == Constant(0) ? a : (c == Constant(255) ? b : nullptr);
    // Halving is left to its own loop below, because shift is 0 for it and the multiplication here
    // would drop the division.
    if (picked && scale != GX_CS_DIVIDE_2)
    {
        if (picked == Constant(0))
            for (int i = first; i < n; ++i)
            {
                const int value = (d[i] + bias) * (1 << shift);
                out[i] = value < low ? low : (value > high ? high : value);
            }
        else
            for (int i = first; i < n; ++i)
            {
                // Multiplying rather than shifting left keeps a negative sum well defined. With d
                // = 10, a picked value of 200, subtraction, bias 128 and scale 2 this is (10 - 200
                // + 128) * 2 = -124, which the clamp turns into 0.
                const int value = (d[i] + sign * (picked[i] & 255) + bias) * (1 << shift);
                out[i] = value < low ? low : (value > high ? high : value);
            }
        return;
    }
    if (scale == GX_CS_DIVIDE_2)
    {
        for (int i = first; i < n; ++i)
        {
            // The shift rounds down where a division would round towards zero: -3 becomes -2, not
            // -1.
            const int value = (d[i] + sign * Lerp8(a[i], b[i], c[i]) + bias) >> 1;
            out[i] = value < low ? low : (value > high ? high : value);
        }
        return;
    }
    for (int i = first; i < n; ++i)
    {
        const int value = (d[i] + sign * Lerp8(a[i], b[i], c[i]) + bias) * (1 << shift);
        out[i] = value < low ? low : (value > high ? high : value);
    }
}

} // namespace

// Stages pass results on by repointing rows, without copying pixels. m_lanes must not exceed SPAN,
// the size of every buffer here.
void RunTev(const DrawState& state, Span& span)
{
    const PixelState& pixel = state.m_pixel;
    const int n = span.m_lanes;
    // Every stage writes its own buffers; the register rows then point at them.
    alignas(32) int result[GX_MAX_TEVSTAGE][4][SPAN];
    Rows rows;
    // The registers start at the draw's values; a stage's output replaces the pointer and leaves
    // the state's rows intact for the next span.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = state.m_registerRows[r][c];
    for (int c = 0; c < 4; ++c)
    {
        rows[ROW_ONE * 4 + c] = Constant(255);
        rows[ROW_HALF * 4 + c] = Constant(128);
        rows[ROW_ZERO * 4 + c] = Constant(0);
    }
    alignas(32) int sampled[4][SPAN];
    // Keys are never negative, so -1 forces the first textured stage to sample.
    int lastKey = -1;
    // The indirect stages' texels (s from alpha, t from blue, u from green), read once a span.
    alignas(32) int indirect[GX_MAX_INDTEXSTAGE][4][SPAN];
    if (state.m_indirect)
        for (int k = 0; k < pixel.m_numIndStages; ++k)
        {
            const IndirectOrder& order = pixel.m_indOrders[k];
            if (order.m_map < GX_MAX_TEXMAP && state.m_textures[order.m_map].m_valid &&
                order.m_coord < state.m_numTexGens)
                SampleSpan(state.m_textures[order.m_map], span.m_s[order.m_coord], span.m_t[order.m_coord],
                           span.m_stepS[order.m_coord], span.m_stepT[order.m_coord], n, indirect[k]);
        }

    for (int stageIndex = 0; stageIndex < pixel.m_numStages; ++stageIndex)
    {
        const CompiledStage& stage = state.m_stages[stageIndex];
        if (stage.m_map >= 0 && stage.m_indirect >= 0)
        {
            // The coordinate moved by the matrix's offsets, in texels of the map's level 0.
            const TextureView& view = state.m_textures[stage.m_map];
            const float width = view.m_widths[0], height = view.m_heights[0];
            const int(*texel)[SPAN] = indirect[stage.m_indirect];
            alignas(32) float s[SPAN], t[SPAN];
            const float* baseS = span.m_s[stage.m_coord];
            const float* baseT = span.m_t[stage.m_coord];
            for (int i = 0; i < n; ++i)
            {
                const float offset[3] = {static_cast<float>(texel[3][i] - stage.m_indBias[0]),
                                         static_cast<float>(texel[2][i] - stage.m_indBias[1]),
                                         static_cast<float>(texel[1][i] - stage.m_indBias[2])};
                const float(*matrix)[3] = stage.m_indRows;
                // The matrix gives texels and the coordinate is a fraction of the map, hence the
                // division. A factor of 0.5 on an offset of 16 moves s by 8 texels, or 0.125 on a
                // map 64 wide.
                s[i] = baseS[i] + (matrix[0][0] * offset[0] + matrix[0][1] * offset[1] + matrix[0][2] * offset[2]) / width;
                t[i] = baseT[i] + (matrix[1][0] * offset[0] + matrix[1][1] * offset[1] + matrix[1][2] * offset[2]) / height;
            }
            SampleSpan(view, s, t, span.m_stepS[stage.m_coord], span.m_stepT[stage.m_coord], n, sampled);
            // The buffer now holds texels from moved coordinates, so a later direct stage with the
            // same map and coordinate has to sample afresh.
            lastKey = -1;
            for (int c = 0; c < 4; ++c)
                rows[ROW_TEXTURE * 4 + c] = sampled[stage.m_texSwap[c]];
        }
        else if (stage.m_map >= 0)
        {
            // Stages in a row that share map and coordinate share one sampling, even when their
            // swaps differ. Map 2 with coordinate 1 gives 0x201; a coordinate of -1 becomes 0xFF
            // in the low byte.
            const int key = stage.m_map << 8 | (stage.m_coord & 0xFF);
            if (key != lastKey)
            {
                const bool coord = stage.m_coord >= 0;
                SampleSpan(state.m_textures[stage.m_map], coord ? span.m_s[stage.m_coord] : nullptr,
                           coord ? span.m_t[stage.m_coord] : nullptr, coord ? span.m_stepS[stage.m_coord] : nullptr,
                           coord ? span.m_stepT[stage.m_coord] : nullptr, n, sampled);
                lastKey = key;
            }
            for (int c = 0; c < 4; ++c)
                rows[ROW_TEXTURE * 4 + c] = sampled[stage.m_texSwap[c]];
        }
        else
            for (int c = 0; c < 4; ++c)
                rows[ROW_TEXTURE * 4 + c] = Constant(0);
        // These rows are set again for each stage because channel, swap and konst belong to the
        // stage.
        for (int c = 0; c < 4; ++c)
        {
            rows[ROW_RASTER * 4 + c] =
                stage.m_channel >= 0 ? span.m_color[stage.m_channel][stage.m_rasSwap[c]] : Constant(0);
            rows[ROW_KONST * 4 + c] = Constant(stage.m_konst[c]);
        }

        int(*out)[SPAN] = result[stageIndex];
        for (int c = 0; c < 3; ++c)
        {
            if (stage.m_colorOp <= GX_TEV_SUB)
                ArithmeticOp(rows, stage.m_color, c, stage.m_colorOp == GX_TEV_SUB, stage.m_colorBias, stage.m_colorScale,
                             stage.m_colorClamp, n, out[c]);
            else
                CompareOp(rows, stage, stage.m_colorOp, stage.m_color, c, stage.m_colorClamp, n, out[c]);
        }
        if (stage.m_alphaOp <= GX_TEV_SUB)
            ArithmeticOp(rows, stage.m_alpha, 3, stage.m_alphaOp == GX_TEV_SUB, stage.m_alphaBias, stage.m_alphaScale,
                         stage.m_alphaClamp, n, out[3]);
        else
            CompareOp(rows, stage, stage.m_alphaOp, stage.m_alpha, 3, stage.m_alphaClamp, n, out[3]);
        // The rows move only after colour and alpha are both done, so that the alpha inputs still
        // see the registers as they were before this stage. Colour and alpha may go to different
        // registers.
        for (int c = 0; c < 3; ++c)
            rows[(stage.m_colorOut & 3) * 4 + c] = out[c];
        rows[(stage.m_alphaOut & 3) * 4 + 3] = out[3];
    }
    // The pixel is taken from the PREV row, whichever register the last stage wrote. An unclamped
    // stage can leave -1024..1023 there, and the blends below count on 0..255.
    for (int c = 0; c < 4; ++c)
    {
        const int* value = rows[ROW_PREV * 4 + c];
        for (int i = 0; i < n; ++i)
            span.m_out[c][i] = Clamp(value[i], 0, 255);
    }
}

namespace
{
// The inverting ops also set bits above the colour, which the caller masks off.
inline uint32_t Logic(uint8_t op, uint32_t s, uint32_t d)
{
    switch (op)
    {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & ~d;
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return ~s & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return ~(s | d);
    case GX_LO_EQUIV: return ~(s ^ d);
    case GX_LO_INV: return ~d;
    case GX_LO_REVOR: return s | ~d;
    case GX_LO_INVCOPY: return ~s;
    case GX_LO_INVOR: return ~s | d;
    case GX_LO_NAND: return ~(s & d);
    default: return 0xFFFFFFFFu;
    }
}

// The factor (0..255) of every pixel of one component: a source factor's colour terms read the
// destination, a destination factor's the source; destination alpha reads 255.
void Factors(uint8_t factor, bool source, const int* src, const int* srcAlpha, const int* dst, int n, int* out)
{
    const int* colour = source ? dst : src;
    switch (factor)
    {
    case GX_BL_ZERO: std::fill(out, out + n, 0); break;
    case GX_BL_ONE:
    // The row keeps no alpha, so destination alpha counts as full.
    case GX_BL_DSTALPHA: std::fill(out, out + n, 255); break;
    case GX_BL_SRCCLR: std::copy(colour, colour + n, out); break;
    case GX_BL_INVSRCCLR:
        for (int i = 0; i < n; ++i)
            out[i] = 255 - colour[i];
        break;
    case GX_BL_SRCALPHA: std::copy(srcAlpha, srcAlpha + n, out); break;
    case GX_BL_INVSRCALPHA:
        for (int i = 0; i < n; ++i)
            out[i] = 255 - srcAlpha[i];
        break;
    // Inverse destination alpha ends here too: 255 - 255 is 0.
    default: std::fill(out, out + n, 0); break;
    }
}

// Each component must be 0..255, or it would spill into its neighbour. The top byte stays 0.
inline uint32_t PackRgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// (s * a + d * (255 - a) + 127) / 255 per component: the usual alpha blend.
void BlendSourceAlpha(const Span& span, const bool* alive, uint32_t* row)
{
    const int n = span.m_count;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8)
    {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 4));
        gx::BlendSourceAlpha<Lanes8>(LoadInts<Lanes8>(span.m_out[0] + i), LoadInts<Lanes8>(span.m_out[1] + i),
                                     LoadInts<Lanes8>(span.m_out[2] + i), LoadInts<Lanes8>(span.m_out[3] + i),
                                     &low, &high);
        alignas(16) uint32_t mixed[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(mixed), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(mixed + 4), high);
        // All eight pixels were blended, so the dead ones are given back their old value here.
        for (int k = 0; k < 8; ++k)
            row[i + k] = alive[i + k] ? mixed[k] : row[i + k];
    }
#endif
    // Finishes the pixels left over from the groups of eight, or the whole span without SSE2.
    for (; i < n; ++i)
    {
        if (!alive[i])
            continue;
        const uint32_t a = static_cast<uint32_t>(span.m_out[3][i]), inverse = 255 - a;
        const uint32_t destination = row[i];
        // Adding 127 rounds to the nearest value. For 200 over 100 at alpha 128 this is (25600 +
        // 12700 + 127) / 255 = 150.
        const uint32_t r = (static_cast<uint32_t>(span.m_out[0][i]) * a + ((destination >> 16) & 255) * inverse + 127) / 255;
        const uint32_t g = (static_cast<uint32_t>(span.m_out[1][i]) * a + ((destination >> 8) & 255) * inverse + 127) / 255;
        const uint32_t b = (static_cast<uint32_t>(span.m_out[2][i]) * a + (destination & 255) * inverse + 127) / 255;
        row[i] = r << 16 | g << 8 | b;
    }
}
} // namespace

// Takes the colours RunTev left in m_out and changes only the pixels marked alive. It covers
// m_count pixels, whereas RunTev shades m_lanes.
void BlendSpan(const PixelState& pixel, const Span& span, const bool* alive, uint32_t* row)
{
    const int n = span.m_count;
    if (pixel.m_blendMode == GX_BM_NONE)
    {
        for (int i = 0; i < n; ++i)
            if (alive[i])
                row[i] = PackRgb(span.m_out[0][i], span.m_out[1][i], span.m_out[2][i]);
        return;
    }
    if (pixel.m_blendMode == GX_BM_BLEND && pixel.m_blendSource == GX_BL_SRCALPHA &&
        pixel.m_blendDestination == GX_BL_INVSRCALPHA)
        return BlendSourceAlpha(span, alive, row);
    // Blend and subtract work on whole spans of separate components, dead pixels included; the
    // last loop decides what is written.
    alignas(32) int dst[3][SPAN], mixed[3][SPAN];
    for (int i = 0; i < n; ++i)
    {
        dst[0][i] = static_cast<int>((row[i] >> 16) & 255);
        dst[1][i] = static_cast<int>((row[i] >> 8) & 255);
        dst[2][i] = static_cast<int>(row[i] & 255);
    }
    switch (pixel.m_blendMode)
    {
    case GX_BM_BLEND:
    {
        alignas(32) int sourceFactor[SPAN], destinationFactor[SPAN];
        for (int c = 0; c < 3; ++c)
        {
            Factors(pixel.m_blendSource, true, span.m_out[c], span.m_out[3], dst[c], n, sourceFactor);
            Factors(pixel.m_blendDestination, false, span.m_out[c], span.m_out[3], dst[c], n, destinationFactor);
            for (int i = 0; i < n; ++i)
            {
                // The two factors can add up to more than 255: with both at 255, 200 and 100 give
                // 300, which is cut to 255. No term is negative, so there is no lower limit to
                // test.
                const int value = (span.m_out[c][i] * sourceFactor[i] + dst[c][i] * destinationFactor[i] + 127) / 255;
                mixed[c][i] = value > 255 ? 255 : value;
            }
        }
        break;
    }
    case GX_BM_SUBTRACT:
        // The source is taken from the destination and stops at 0; the blend factors are not
        // consulted.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i)
                mixed[c][i] = dst[c][i] - span.m_out[c][i] < 0 ? 0 : dst[c][i] - span.m_out[c][i];
        break;
    case GX_BM_LOGIC:
        // Logic ops act on the packed pixel, so they write the row directly and return before the
        // final loop, which would read a mixed buffer they never fill.
        for (int i = 0; i < n; ++i)
        {
            if (!alive[i])
                continue;
            const uint32_t s = static_cast<uint32_t>(span.m_out[0][i] << 16 | span.m_out[1][i] << 8 | span.m_out[2][i]);
            row[i] = Logic(pixel.m_logicOp, s, row[i]) & 0xFFFFFF;
        }
        return;
    // An unknown mode leaves the row as it was.
    default: return;
    }
    for (int i = 0; i < n; ++i)
        if (alive[i])
            row[i] = static_cast<uint32_t>(mixed[0][i] << 16 | mixed[1][i] << 8 | mixed[2][i]);
}

} // namespace gx
