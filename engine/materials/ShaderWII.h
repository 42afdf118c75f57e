// The GX material set-up of shader masters: the TEV stage list that the Composite and MultiLayer plans fill
// and hand to GX in one go, and the texture sources. A draw sets up the renderer's states (g_renderer)
// itself.
#pragma once

#include <cstdint>

#include "foundation/matrix.h"
#include "gx/GX.h"
#include "materials/Shader.h"
#include "mtx/MTX.h"

class TEXTUREMASTER;

// The colour of shadowed surfaces.
extern const GXColor g_ShadowColor;

constexpr int SHADER_MAX_TEV_STAGES = 16;

// One TEV stage of a set-up.
struct SHADERTEVSTAGE
{
    GXTevColorArg m_colorIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO};
    GXTevAlphaArg m_alphaIn[2] = {GX_CA_ZERO, GX_CA_ZERO};
    GXTevColorArg m_colorBlend = GX_CC_ZERO;
    GXTevAlphaArg m_alphaBlend = GX_CA_ZERO;
    GXTexCoordID m_coord = GX_TEXCOORD_NULL;
    uint32_t m_map = GX_TEXMAP_NULL;
    GXChannelID m_channel = GX_COLOR_NULL;
    int m_mode = SLB_MULTIPLY;
    GXTevOp m_compareOp = GX_TEV_ADD;
    GXTevRegID m_out = GX_TEVPREV;
    GXTevSwapSel m_rasSwap = GX_TEV_SWAP0;
    GXTevSwapSel m_texSwap = GX_TEV_SWAP0;
    // What GX_CA_KONST reads: 1.0, or the alpha of the material's constant register.
    GXTevKAlphaSel m_konstAlpha = GX_TEV_KASEL_8_8;
};

// One texture source of a set-up.
struct SHADERLAYERINPUT
{
    bool m_used = false;
    bool m_plainColor = false;
    unsigned int m_map = 0;
    GXColor m_color = {0, 0, 0, 255};
};

// The stage list of one draw, the constant-colour registers and texture maps taken so far.
struct SHADERTEVPROGRAM
{
    SHADERTEVSTAGE m_stages[SHADER_MAX_TEV_STAGES];
    int m_count = 0;
    int m_nextKonst = 0;
    unsigned int m_nextMap = 0;
    int m_texGens = 0;

    // A new stage with the defaults, or the last one when the list is full (logged).
    SHADERTEVSTAGE& Add();
    int Index(const SHADERTEVSTAGE& stage) const { return static_cast<int>(&stage - m_stages); }
    // The stage reads `color` as its constant: the next constant register is loaded and selected.
    void UseKonst(SHADERTEVSTAGE& stage, GXColor color);
    // Second inputs from a used source: the texture (coordinate and map n) or register 2 loaded with the
    // plain colour at once.
    static void UseInput(SHADERTEVSTAGE& stage, const SHADERLAYERINPUT& input);
    // Sets up a source from a texture slot, taking the next map for a bound texture.
    SHADERLAYERINPUT SetUpSource(TEXTUREMASTER* texture);
    // Hands the list to GX: stage count, per stage the constant alpha, inputs, operations, swap and order.
    void SendToGX() const;
};

// Loads the four swap tables of the layer set-ups: RGBA, RRRA, GGGA, BBBA.
void ShaderSetDefaultSwapTables();

// The Composite plan (stages of both layers) for the sources and material of a draw.
void ShaderBuildCompositeStages(SHADERTEVPROGRAM& program, int layers, const int layerBlend[2],
                                const SHADERLAYERINPUT layerInput[2], bool materialPlain, GXColor material);

// The sources of a MultiLayer draw and its plan.
struct SHADERMULTILAYERINPUTS
{
    SHADERLAYERINPUT m_diffuse;
    SHADERLAYERINPUT m_environment;
    SHADERLAYERINPUT m_environmentMask;
    SHADERLAYERINPUT m_lightMap;
    SHADERLAYERINPUT m_diffuse2;
    SHADERLAYERINPUT m_emissive;
};
void ShaderBuildMultilayerStages(SHADERTEVPROGRAM& program, const SHADERMULTILAYERINPUTS& inputs,
                                 bool vertexColors, bool materialPlain, GXColor material, bool emissiveBlack,
                                 GXColor emissive);

// The four shadow-receiving stages and their swap tables; `ramp` and `shadowMap` are used sources.
void ShaderBuildShadowStages(SHADERTEVPROGRAM& program, const SHADERLAYERINPUT& ramp,
                             const SHADERLAYERINPUT& shadowMap);
