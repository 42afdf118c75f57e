// Per-pixel work of the rasteriser: the TEV stages, alpha compare, depth compare and blending.
#pragma once

#include "gx/GXTexture.h"

#include <cmath>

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
};

// Everything a drawn pixel needs, taken when a draw follows a state change.
struct DrawState
{
    PixelState m_pixel;
    TextureView m_textures[GX_MAX_TEXMAP];
    CompiledStage m_stages[GX_MAX_TEVSTAGE];
    uint8_t m_numChans = 0;
    uint8_t m_numTexGens = 0;
    bool m_needsLod[GX_MAX_TEXCOORD] = {}; // a stage samples a map with levels through this coordinate
};

// The inputs of one pixel: rasterised colours, texture coordinates and their texel steps for the LOD.
struct Fragment
{
    int m_color[2][4];
    float m_s[GX_MAX_TEXCOORD];
    float m_t[GX_MAX_TEXCOORD];
    float m_lodStep[GX_MAX_TEXCOORD][2]; // (ds, dt) per pixel, the larger axis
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

// Compare ops: a OP b on the packed R8 / GR16 / BGR24 of the colour inputs, or per component.
inline bool TevCompare(uint8_t op, int a, int b)
{
    return (op & 1) ? a == b : a > b;
}

inline int Packed(const int* table, TevInput input, int bytes)
{
    int value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | (table[input.m_offset + input.m_stride * i] & 255);
    return value;
}

inline int CompareResult(const int* table, const CompiledStage& stage, uint8_t op, const TevInput* in, int c,
                         bool alpha)
{
    bool pass;
    if (op >= GX_TEV_COMP_RGB8_GT)
        pass = TevCompare(op, table[in[0].m_offset + in[0].m_stride * c] & 255,
                          table[in[1].m_offset + in[1].m_stride * c] & 255);
    else
    {
        const int bytes = op < GX_TEV_COMP_GR16_GT ? 1 : (op < GX_TEV_COMP_BGR24_GT ? 2 : 3);
        pass = TevCompare(op, Packed(table, stage.m_color[0], bytes), Packed(table, stage.m_color[1], bytes));
    }
    (void)alpha;
    return table[in[3].m_offset + in[3].m_stride * c] + (pass ? (table[in[2].m_offset + in[2].m_stride * c] & 255) : 0);
}

// Runs the TEV on one pixel; returns PREV (r, g, b, a clamped to 0..255).
inline void RunTev(const DrawState& state, const Fragment& fragment, int out[4])
{
    const PixelState& pixel = state.m_pixel;
    int table[TEV_ROWS * 4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            table[r * 4 + c] = pixel.m_registers[r][c];
    for (int c = 0; c < 4; ++c)
    {
        table[ROW_ONE * 4 + c] = 255;
        table[ROW_HALF * 4 + c] = 128;
        table[ROW_ZERO * 4 + c] = 0;
    }
    int sampled[4] = {0, 0, 0, 0};
    int lastKey = -1;

    for (int stageIndex = 0; stageIndex < pixel.m_numStages; ++stageIndex)
    {
        const CompiledStage& stage = state.m_stages[stageIndex];
        int* texture = table + ROW_TEXTURE * 4;
        if (stage.m_map >= 0)
        {
            const int key = stage.m_map << 8 | (stage.m_coord & 0xFF);
            if (key != lastKey)
            {
                const TextureView& view = state.m_textures[stage.m_map];
                float s = 0.0f, t = 0.0f, lod = 0.0f;
                if (stage.m_coord >= 0)
                {
                    s = fragment.m_s[stage.m_coord];
                    t = fragment.m_t[stage.m_coord];
                    if (view.m_needsLod)
                    {
                        const float du = fragment.m_lodStep[stage.m_coord][0] * view.m_widths[0];
                        const float dv = fragment.m_lodStep[stage.m_coord][1] * view.m_heights[0];
                        const float step = du > dv ? du : dv;
                        lod = step > 0.0f ? std::log2(step) : -16.0f;
                    }
                }
                const uint32_t texel = SampleTexture(view, s, t, lod);
                for (int c = 0; c < 4; ++c)
                    sampled[c] = static_cast<int>((texel >> (8 * c)) & 255);
                lastKey = key;
            }
            for (int c = 0; c < 4; ++c)
                texture[c] = sampled[stage.m_texSwap[c]];
        }
        else
            texture[0] = texture[1] = texture[2] = texture[3] = 0;
        int* raster = table + ROW_RASTER * 4;
        if (stage.m_channel >= 0)
            for (int c = 0; c < 4; ++c)
                raster[c] = fragment.m_color[stage.m_channel][stage.m_rasSwap[c]];
        else
            raster[0] = raster[1] = raster[2] = raster[3] = 0;
        for (int c = 0; c < 4; ++c)
            table[ROW_KONST * 4 + c] = stage.m_konst[c];

        int colorResult[3];
        if (stage.m_colorOp <= GX_TEV_SUB)
        {
            const TevInput* in = stage.m_color;
            for (int c = 0; c < 3; ++c)
            {
                const int lerp = Lerp8(table[in[0].m_offset + in[0].m_stride * c], table[in[1].m_offset + in[1].m_stride * c],
                                       table[in[2].m_offset + in[2].m_stride * c]);
                const int d = table[in[3].m_offset + in[3].m_stride * c];
                colorResult[c] = ScaleAndClamp((stage.m_colorOp == GX_TEV_SUB ? d - lerp : d + lerp) + stage.m_colorBias,
                                               stage.m_colorScale, stage.m_colorClamp);
            }
        }
        else
            for (int c = 0; c < 3; ++c)
                colorResult[c] = ScaleAndClamp(CompareResult(table, stage, stage.m_colorOp, stage.m_color, c, false),
                                               GX_CS_SCALE_1, stage.m_colorClamp);
        int alphaResult;
        {
            const TevInput* in = stage.m_alpha;
            if (stage.m_alphaOp <= GX_TEV_SUB)
            {
                const int lerp = Lerp8(table[in[0].m_offset], table[in[1].m_offset], table[in[2].m_offset]);
                const int d = table[in[3].m_offset];
                alphaResult = ScaleAndClamp((stage.m_alphaOp == GX_TEV_SUB ? d - lerp : d + lerp) + stage.m_alphaBias,
                                            stage.m_alphaScale, stage.m_alphaClamp);
            }
            else
                alphaResult = ScaleAndClamp(CompareResult(table, stage, stage.m_alphaOp, in, 3, true), GX_CS_SCALE_1,
                                            stage.m_alphaClamp);
        }
        int* colorTarget = table + stage.m_colorOut * 4;
        colorTarget[0] = colorResult[0], colorTarget[1] = colorResult[1], colorTarget[2] = colorResult[2];
        table[stage.m_alphaOut * 4 + 3] = alphaResult;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = Clamp(table[c], 0, 255);
}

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

inline int BlendFactor(uint8_t factor, bool source, const int src[4], const int dst[3], int c)
{
    switch (factor)
    {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return source ? dst[c] : src[c];
    case GX_BL_INVSRCCLR: return 255 - (source ? dst[c] : src[c]);
    case GX_BL_SRCALPHA: return src[3];
    case GX_BL_INVSRCALPHA: return 255 - src[3];
    case GX_BL_DSTALPHA: return 255;
    default: return 0;
    }
}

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

// The new EFB colour (0x00RRGGBB) from the TEV output and the old one.
inline uint32_t Blend(const PixelState& pixel, const int src[4], uint32_t old)
{
    const int dst[3] = {static_cast<int>((old >> 16) & 255), static_cast<int>((old >> 8) & 255),
                        static_cast<int>(old & 255)};
    int out[3];
    switch (pixel.m_blendMode)
    {
    case GX_BM_BLEND:
        for (int c = 0; c < 3; ++c)
        {
            const int value = (src[c] * BlendFactor(pixel.m_blendSource, true, src, dst, c) +
                               dst[c] * BlendFactor(pixel.m_blendDestination, false, src, dst, c) + 127) / 255;
            out[c] = value > 255 ? 255 : value;
        }
        break;
    case GX_BM_SUBTRACT:
        for (int c = 0; c < 3; ++c)
            out[c] = dst[c] - src[c] < 0 ? 0 : dst[c] - src[c];
        break;
    case GX_BM_LOGIC:
    {
        const uint32_t s = static_cast<uint32_t>(src[0] << 16 | src[1] << 8 | src[2]);
        return Logic(pixel.m_logicOp, s, old) & 0xFFFFFF;
    }
    default:
        for (int c = 0; c < 3; ++c)
            out[c] = src[c];
        break;
    }
    return static_cast<uint32_t>(out[0] << 16 | out[1] << 8 | out[2]);
}

} // namespace gx
