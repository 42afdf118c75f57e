// TEV stage compilation: inputs resolved to places of the per-pixel value table, constants taken once a draw.
#include "gx/GXPixel.h"

namespace gx
{
namespace
{
constexpr TevInput Rgb(int row)
{
    return {static_cast<uint8_t>(row * 4), 1};
}
constexpr TevInput Alpha(int row)
{
    return {static_cast<uint8_t>(row * 4 + 3), 0};
}

constexpr TevInput COLOR_INPUTS[16] = {
    Rgb(ROW_PREV),    Alpha(ROW_PREV),    Rgb(ROW_REG0),   Alpha(ROW_REG0),   Rgb(ROW_REG1),  Alpha(ROW_REG1),
    Rgb(ROW_REG2),    Alpha(ROW_REG2),    Rgb(ROW_TEXTURE), Alpha(ROW_TEXTURE), Rgb(ROW_RASTER), Alpha(ROW_RASTER),
    Rgb(ROW_ONE),     Rgb(ROW_HALF),      Rgb(ROW_KONST),  Rgb(ROW_ZERO),
};
constexpr TevInput ALPHA_INPUTS[8] = {
    Alpha(ROW_PREV),    Alpha(ROW_REG0),   Alpha(ROW_REG1),  Alpha(ROW_REG2),
    Alpha(ROW_TEXTURE), Alpha(ROW_RASTER), Alpha(ROW_KONST), Alpha(ROW_ZERO),
};
constexpr int BIAS_VALUES[3] = {0, 128, -128};
} // namespace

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
        for (int c = 0; c < 3; ++c)
            out.m_konst[c] = KonstValue(pixel, stage.m_kColorSel, c);
        out.m_konst[3] = KonstValue(pixel, stage.m_kAlphaSel, 3);
        out.m_map = static_cast<int8_t>(stage.m_map < GX_MAX_TEXMAP && state.m_textures[stage.m_map].m_valid ? stage.m_map : -1);
        out.m_coord = static_cast<int8_t>(stage.m_coord < state.m_numTexGens ? stage.m_coord : -1);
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
        for (int c = 0; c < 4; ++c)
        {
            out.m_texSwap[c] = pixel.m_swapTables[stage.m_texSwap][c];
            out.m_rasSwap[c] = pixel.m_swapTables[stage.m_rasSwap][c];
        }
        out.m_colorOp = stage.m_colorOp;
        out.m_alphaOp = stage.m_alphaOp;
        out.m_colorBias = BIAS_VALUES[stage.m_colorBias % 3];
        out.m_alphaBias = BIAS_VALUES[stage.m_alphaBias % 3];
        out.m_colorScale = stage.m_colorScale;
        out.m_alphaScale = stage.m_alphaScale;
        out.m_colorClamp = stage.m_colorClamp;
        out.m_alphaClamp = stage.m_alphaClamp;
        out.m_colorOut = stage.m_colorOut;
        out.m_alphaOut = stage.m_alphaOut;
    }
}

} // namespace gx
