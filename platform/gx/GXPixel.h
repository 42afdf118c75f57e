// Per-pixel work of the rasteriser: the TEV stages, alpha compare, depth compare and blending.
#pragma once

#include "gx/GXTexture.h"

#include <cmath>

namespace gx
{

// Everything a drawn pixel needs, taken when a draw follows a state change.
struct DrawState
{
    PixelState m_pixel;
    TextureView m_textures[GX_MAX_TEXMAP];
    uint8_t m_numChans = 0;
    uint8_t m_numTexGens = 0;
    bool m_usesTexture = false;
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

constexpr int BIAS_VALUES[3] = {0, 128, -128};

// Runs the TEV on one pixel; returns PREV (r, g, b, a clamped to 0..255).
inline void RunTev(const DrawState& state, const Fragment& fragment, int out[4])
{
    const PixelState& pixel = state.m_pixel;
    int registers[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            registers[r][c] = pixel.m_registers[r][c];
    int lastTexture[4] = {0, 0, 0, 0};
    uint16_t lastKey = 0xFFFF;

    for (int stageIndex = 0; stageIndex < pixel.m_numStages; ++stageIndex)
    {
        const TevStage& stage = pixel.m_stages[stageIndex];
        int texture[4] = {0, 0, 0, 0};
        if (stage.m_map < GX_MAX_TEXMAP && state.m_textures[stage.m_map].m_valid)
        {
            const uint8_t coord = stage.m_coord < state.m_numTexGens ? stage.m_coord : 0xFF;
            const uint16_t key = static_cast<uint16_t>(stage.m_map << 8 | coord);
            if (key != lastKey)
            {
                float s = 0.0f, t = 0.0f, lod = 0.0f;
                const TextureView& view = state.m_textures[stage.m_map];
                if (coord != 0xFF)
                {
                    s = fragment.m_s[coord];
                    t = fragment.m_t[coord];
                    if (view.m_needsLod)
                    {
                        const float du = fragment.m_lodStep[coord][0] * view.m_widths[0];
                        const float dv = fragment.m_lodStep[coord][1] * view.m_heights[0];
                        const float step = du > dv ? du : dv;
                        lod = step > 0.0f ? std::log2(step) : -16.0f;
                    }
                }
                const uint32_t texel = SampleTexture(view, s, t, lod);
                for (int c = 0; c < 4; ++c)
                    lastTexture[c] = static_cast<int>((texel >> (8 * c)) & 255);
                lastKey = key;
            }
            const uint8_t* swap = pixel.m_swapTables[stage.m_texSwap];
            for (int c = 0; c < 4; ++c)
                texture[c] = lastTexture[swap[c]];
        }
        int raster[4] = {0, 0, 0, 0};
        if (stage.m_channel == GX_COLOR0A0 || stage.m_channel == GX_COLOR1A1 || stage.m_channel <= GX_ALPHA1)
        {
            const int channel = (stage.m_channel == GX_COLOR1A1 || stage.m_channel == GX_COLOR1 ||
                                 stage.m_channel == GX_ALPHA1)
                                    ? 1
                                    : 0;
            const uint8_t* swap = pixel.m_swapTables[stage.m_rasSwap];
            for (int c = 0; c < 4; ++c)
                raster[c] = fragment.m_color[channel][swap[c]];
        }
        int konst[4];
        for (int c = 0; c < 3; ++c)
            konst[c] = KonstValue(pixel, stage.m_kColorSel, c);
        konst[3] = KonstValue(pixel, stage.m_kAlphaSel, 3);

        auto colorInput = [&](uint8_t arg, int c) -> int {
            switch (arg)
            {
            case GX_CC_CPREV: return registers[0][c];
            case GX_CC_APREV: return registers[0][3];
            case GX_CC_C0: return registers[1][c];
            case GX_CC_A0: return registers[1][3];
            case GX_CC_C1: return registers[2][c];
            case GX_CC_A1: return registers[2][3];
            case GX_CC_C2: return registers[3][c];
            case GX_CC_A2: return registers[3][3];
            case GX_CC_TEXC: return texture[c];
            case GX_CC_TEXA: return texture[3];
            case GX_CC_RASC: return raster[c];
            case GX_CC_RASA: return raster[3];
            case GX_CC_ONE: return 255;
            case GX_CC_HALF: return 128;
            case GX_CC_KONST: return konst[c];
            default: return 0;
            }
        };
        auto alphaInput = [&](uint8_t arg) -> int {
            switch (arg)
            {
            case GX_CA_APREV: return registers[0][3];
            case GX_CA_A0: return registers[1][3];
            case GX_CA_A1: return registers[2][3];
            case GX_CA_A2: return registers[3][3];
            case GX_CA_TEXA: return texture[3];
            case GX_CA_RASA: return raster[3];
            case GX_CA_KONST: return konst[3];
            default: return 0;
            }
        };

        int colorA[3], colorB[3], colorC[3], colorD[3];
        for (int c = 0; c < 3; ++c)
        {
            colorA[c] = colorInput(stage.m_colorIn[0], c);
            colorB[c] = colorInput(stage.m_colorIn[1], c);
            colorC[c] = colorInput(stage.m_colorIn[2], c);
            colorD[c] = colorInput(stage.m_colorIn[3], c);
        }
        const int alphaA = alphaInput(stage.m_alphaIn[0]), alphaB = alphaInput(stage.m_alphaIn[1]);
        const int alphaC = alphaInput(stage.m_alphaIn[2]), alphaD = alphaInput(stage.m_alphaIn[3]);

        // Compare values of the colour inputs a and b: R8, GR16, BGR24.
        auto packed = [](const int* rgb, int bytes) {
            int value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = value << 8 | (rgb[i] & 255);
            return value;
        };
        auto compareOp = [&](uint8_t op, int a, int b) {
            const bool equal = op & 1;
            return equal ? a == b : a > b;
        };

        int colorResult[3];
        const uint8_t colorOp = stage.m_colorOp;
        for (int c = 0; c < 3; ++c)
        {
            int value;
            if (colorOp <= GX_TEV_SUB)
            {
                const int lerp = Lerp8(colorA[c], colorB[c], colorC[c]);
                value = ScaleAndClamp(colorD[c] + (colorOp == GX_TEV_SUB ? -lerp : lerp) + BIAS_VALUES[stage.m_colorBias],
                                      stage.m_colorScale, stage.m_colorClamp);
            }
            else
            {
                bool pass;
                if (colorOp >= GX_TEV_COMP_RGB8_GT)
                    pass = compareOp(colorOp, colorA[c] & 255, colorB[c] & 255);
                else
                {
                    const int bytes = colorOp < GX_TEV_COMP_GR16_GT ? 1 : (colorOp < GX_TEV_COMP_BGR24_GT ? 2 : 3);
                    pass = compareOp(colorOp, packed(colorA, bytes), packed(colorB, bytes));
                }
                value = ScaleAndClamp(colorD[c] + (pass ? (colorC[c] & 255) : 0), GX_CS_SCALE_1, stage.m_colorClamp);
            }
            colorResult[c] = value;
        }
        int alphaResult;
        const uint8_t alphaOp = stage.m_alphaOp;
        if (alphaOp <= GX_TEV_SUB)
        {
            const int lerp = Lerp8(alphaA, alphaB, alphaC);
            alphaResult = ScaleAndClamp(alphaD + (alphaOp == GX_TEV_SUB ? -lerp : lerp) + BIAS_VALUES[stage.m_alphaBias],
                                        stage.m_alphaScale, stage.m_alphaClamp);
        }
        else
        {
            bool pass;
            if (alphaOp >= GX_TEV_COMP_A8_GT)
                pass = compareOp(alphaOp, alphaA & 255, alphaB & 255);
            else
            {
                const int bytes = alphaOp < GX_TEV_COMP_GR16_GT ? 1 : (alphaOp < GX_TEV_COMP_BGR24_GT ? 2 : 3);
                pass = compareOp(alphaOp, packed(colorA, bytes), packed(colorB, bytes));
            }
            alphaResult = ScaleAndClamp(alphaD + (pass ? (alphaC & 255) : 0), GX_CS_SCALE_1, stage.m_alphaClamp);
        }
        for (int c = 0; c < 3; ++c)
            registers[stage.m_colorOut][c] = colorResult[c];
        registers[stage.m_alphaOut][3] = alphaResult;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = Clamp(registers[0][c], 0, 255);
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
