// The packed pipeline (in groups of eight and of sixteen) against the span stages: a table of draw set-ups,
// each drawn every way over the same scene (gradients, partial pixel groups, overlapping triangles, a
// triangle narrower than a group, perspective, a texture drawn at its own size and one magnified upright,
// whose indirect offsets the packed pipeline keeps a column each),
// must give the same colour and depth on every pixel (the film's conversion also with one op changed at a time,
// which then takes the general path), also where the film's picture is drawn again with the
// texel addresses kept from before as its planes and tables change; and decoded texels follow texture loads,
// invalidations and texture copies.
#include "GXPackedFixture.h"

#include "gx/GXTexture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <random>

TEST_F(GXPacked, EverySetUpGivesTheSpanStagesPixels)
{
    auto textured = [](GXTevMode mode) {
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, mode);
    };
    std::vector<std::pair<const char*, std::function<void()>>> setUps = {
        {"passed colour, depth less with update", [] { GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE); }},
        {"modulated RGBA8, source-alpha blend",
         [&] {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
             textured(GX_MODULATE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"RGBA8 too large to decode, clamped, of a width not a power of two",
         [&] {
             LoadTexture(m_rgba8Wide, 200, 136, GX_TF_RGBA8, GX_CLAMP, GX_NEAR);
             textured(GX_MODULATE);
         }},
        {"RGBA8 too large to decode, repeated, with a decoded I8 in a second stage",
         [&] {
             LoadTexture(m_rgba8Large, 256, 256, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
             LoadTexture(m_i8, 32, 32, GX_TF_I8, GX_CLAMP, GX_NEAR, GX_TEXMAP1);
             GXSetNumTevStages(2);
             textured(GX_REPLACE);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
             GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASC);
             GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
             GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"decal I8 mirrored, depth greater-equal without update",
         [&] {
             LoadTexture(m_i8, 32, 32, GX_TF_I8, GX_MIRROR, GX_NEAR);
             textured(GX_DECAL);
             GXSetZMode(GX_TRUE, GX_GEQUAL, GX_FALSE);
         }},
        {"IA8 of a width not a power of two, repeated, replace",
         [&] {
             LoadTexture(m_ia8, 24, 16, GX_TF_IA8, GX_REPEAT, GX_NEAR);
             textured(GX_REPLACE);
         }},
        // Nearest texels of levels too large to decode, read in place through the tiled reader.
        {"IA8 too large to decode, clamped, of a width not a power of two",
         [&] {
             LoadTexture(m_ia8Wide, 200, 136, GX_TF_IA8, GX_CLAMP, GX_NEAR);
             textured(GX_MODULATE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"RGB5A3 too large to decode, repeated",
         [&] {
             LoadTexture(m_rgb5a3Large, 256, 128, GX_TF_RGB5A3, GX_REPEAT, GX_NEAR);
             textured(GX_REPLACE);
         }},
        {"paletted C8 too large to decode, clamped",
         [&] {
             LoadTexture(m_c8Wide, 144, 200, GX_TF_C8, GX_CLAMP, GX_NEAR);
             textured(GX_DECAL);
         }},
        {"paletted C8 clamped, additive blend",
         [&] {
             LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_CLAMP, GX_NEAR);
             textured(GX_MODULATE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
         }},
        {"CMPR filtered linearly, subtractive blend",
         [&] {
             LoadTexture(m_cmpr, 32, 32, GX_TF_CMPR, GX_REPEAT, GX_LINEAR);
             textured(GX_MODULATE);
             GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
         }},
        // Linear samples of levels read in place in lanes: every wrap of every size, the paletted and the
        // 8-bit formats among them.
        {"C8 filtered linearly, mirrored, additive blend",
         [&] {
             LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_MIRROR, GX_LINEAR);
             textured(GX_MODULATE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
         }},
        {"I8 of a height not a power of two filtered linearly, repeated",
         [&] {
             LoadTexture(m_luma, 320, 228, GX_TF_I8, GX_REPEAT, GX_LINEAR);
             textured(GX_REPLACE);
         }},
        {"RGBA8 filtered linearly, clamped, source-alpha blend",
         [&] {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_LINEAR);
             textured(GX_MODULATE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"RGBA8 too large to decode filtered linearly, repeated",
         [&] {
             LoadTexture(m_rgba8Large, 256, 256, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR);
             textured(GX_REPLACE);
         }},
        {"IA8 of a width not a power of two filtered linearly, clamped",
         [&] {
             LoadTexture(m_ia8, 24, 16, GX_TF_IA8, GX_CLAMP, GX_LINEAR);
             textured(GX_MODULATE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"RGB565 filtered linearly, repeated, depth less with update",
         [&] {
             LoadTexture(m_rgb565, 32, 32, GX_TF_RGB565, GX_REPEAT, GX_LINEAR);
             textured(GX_MODULATE);
             GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
         }},
        {"RGB565 filtered linearly, mirrored",
         [&] {
             LoadTexture(m_rgb565, 32, 32, GX_TF_RGB565, GX_MIRROR, GX_LINEAR);
             textured(GX_DECAL);
         }},
        {"RGB5A3 (opaque and translucent texels) filtered linearly, repeated, with a linear IA8 repeated at a "
         "width not a power of two in a second stage",
         [&] {
             LoadTexture(m_rgb5a3, 32, 16, GX_TF_RGB5A3, GX_REPEAT, GX_LINEAR);
             LoadTexture(m_ia8, 24, 16, GX_TF_IA8, GX_REPEAT, GX_LINEAR, GX_TEXMAP1);
             GXSetNumTevStages(2);
             textured(GX_MODULATE);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
             GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
             GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
             GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"two stages: konst, registers, swaps, bias, scale, subtract, unclamped",
         [&] {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
             LoadTexture(m_i8, 32, 32, GX_TF_I8, GX_REPEAT, GX_NEAR, GX_TEXMAP1);
             GXSetNumTevStages(2);
             GXSetTevColor(GX_TEVREG0, {100, 50, 30, 200});
             GXSetTevColorS10(GX_TEVREG1, {-300, 400, 1000, -20});
             GXSetTevKColor(GX_KCOLOR1, {16, 130, 240, 77});
             GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA);
             GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP1, GX_TEV_SWAP0);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C0, GX_CC_TEXC, GX_CC_RASC, GX_CC_C1);
             GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_2, GX_FALSE, GX_TEVREG2);
             GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_TEXA, GX_CA_RASA, GX_CA_A0, GX_CA_ZERO);
             GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2, GX_TRUE, GX_TEVPREV);
             GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K1);
             GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K1_A);
             GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP2, GX_TEV_SWAP1);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR1A1);
             GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_C2, GX_CC_KONST, GX_CC_TEXC, GX_CC_RASC);
             GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE, GX_TEVPREV);
             GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_KONST, GX_CA_APREV, GX_CA_TEXA, GX_CA_RASA);
             GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
         }},
        {"alpha compare with depth after texturing",
         [&] {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_NEAR);
             textured(GX_MODULATE);
             GXSetAlphaCompare(GX_GREATER, 90, GX_AOP_AND, GX_LESS, 230);
             GXSetZCompLoc(GX_FALSE);
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
         }},
        {"logic XOR, no texture coordinate",
         [&] {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_NEAR);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR);
         }},
        {"colour not written, depth written",
         [] {
             GXSetColorUpdate(GX_FALSE);
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
         }},
        {"the film's conversion: offsets of two tables move three planes read in place",
         [&] { FilmStages(m_nearTable, m_nearTable); }},
        {"the film's conversion with random offsets, past the planes' edges", [&] { FilmStages(m_table, m_table); }},
        // The film's conversion runs as one routine where its ops are the film's, whatever rows its
        // constants take and whatever formats its planes have; any other op list takes the general path.
        {"the film's conversion with PREV starting elsewhere (other constant rows)",
         [&] {
             GXSetTevColorS10(GX_TEVPREV, {5, -6, 700, 8});
             FilmStages(m_nearTable, m_nearTable);
         }},
        {"the film's conversion with an IA8 Cr plane",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             LoadTexture(m_luma, 160, 114, GX_TF_IA8, GX_CLAMP, GX_NEAR, GX_TEXMAP3);
         }},
        {"the film's conversion with an IA8 Cr plane whose red is read from its alpha",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             LoadTexture(m_luma, 160, 114, GX_TF_IA8, GX_CLAMP, GX_NEAR, GX_TEXMAP3);
             GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXA, GX_CC_KONST, GX_CC_CPREV);
         }},
        {"the film's conversion with one konst component changed",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             GXSetTevKColor(GX_KCOLOR1, {205, 0, 0, 104});
         }},
        {"the film's conversion with a register's start value changed",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             GXSetTevColorS10(GX_TEVREG0, {-111, 0, -136, 68});
         }},
        {"the film's conversion with a bias on the luma stage",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
         }},
        {"the film's conversion with the luma stage's colour scaled by four",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE, GX_TEVPREV);
         }},
        {"the film's conversion with the Cr stage's colour subtracted",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
         }},
        {"the film's conversion with the Cr stage's alpha clamped",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
         }},
        {"the film's conversion and a stage after it",
         [&] {
             FilmStages(m_nearTable, m_nearTable);
             GXSetNumTevStages(5);
             GXSetTevOrder(GX_TEVSTAGE4, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
             GXSetTevColorIn(GX_TEVSTAGE4, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
             GXSetTevColorOp(GX_TEVSTAGE4, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             GXSetTevAlphaIn(GX_TEVSTAGE4, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
             GXSetTevAlphaOp(GX_TEVSTAGE4, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
         }},
        {"offsets read upright through a flipped coordinate (zeros of either sign), more table rows a tile "
         "than a shader keeps, the table also read by a stage",
         [&] {
             LoadTexture(m_luma, 320, 228, GX_TF_I8, GX_CLAMP, GX_NEAR, GX_TEXMAP0);
             LoadTexture(m_table, 16, 8, GX_TF_IA8, GX_REPEAT, GX_NEAR, GX_TEXMAP1);
             Mtx flipped = {{-1.0f, 0, 0, 0}, {0, -2.6f, 0, 0}, {0, 0, 1, 0}};
             GXLoadTexMtxImm(flipped, GX_TEXMTX1, GX_MTX2x4);
             GXSetNumTexGens(2);
             GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
             GXSetNumIndStages(1);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
             const float offsets[2][3] = {{0.5f, 0, 0}, {0, 0.25f, 0}};
             GXSetIndTexMtx(GX_ITM_0, offsets, 3);
             GXSetNumTevStages(2);
             textured(GX_REPLACE);
             GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF,
                              GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
             GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_TEXC, GX_CC_HALF, GX_CC_ZERO);
             GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
             GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
         }},
        {"offsets on an RGBA8 and a decoded I8 through matrices of every sign, and the I8 unmoved",
         [&] {
             LoadTexture(m_rgba8Large, 256, 256, GX_TF_RGBA8, GX_REPEAT, GX_NEAR, GX_TEXMAP0);
             LoadTexture(m_i8, 32, 32, GX_TF_I8, GX_MIRROR, GX_NEAR, GX_TEXMAP1);
             LoadTexture(m_table, 64, 4, GX_TF_IA8, GX_REPEAT, GX_NEAR, GX_TEXMAP2);
             GXSetNumIndStages(1);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP2);
             const float first[2][3] = {{0.3f, -0.7f, 0.2f}, {1.5f, 0, -0.25f}};
             const float second[2][3] = {{-0.125f, 0.5f, 0}, {0, 0.75f, 0.33f}};
             GXSetIndTexMtx(GX_ITM_1, first, 1);
             GXSetIndTexMtx(GX_ITM_2, second, -2);
             GXSetNumTevStages(3);
             textured(GX_MODULATE);
             GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_ST, GX_ITM_1, GX_ITW_OFF,
                              GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
             for (GXTevStageID stage : {GX_TEVSTAGE1, GX_TEVSTAGE2})
             {
                 GXSetTevOrder(stage, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
                 GXSetTevColorIn(stage, GX_CC_CPREV, GX_CC_TEXC, GX_CC_HALF, GX_CC_ZERO);
                 GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                 GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
                 GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             }
             GXSetTevIndirect(GX_TEVSTAGE1, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_2, GX_ITW_OFF,
                              GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"offsets of a linear table on a plane repeated across a width not a power of two",
         [&] {
             LoadTexture(m_luma, 320, 228, GX_TF_I8, GX_REPEAT, GX_NEAR, GX_TEXMAP0);
             LoadTexture(m_table, 64, 4, GX_TF_IA8, GX_REPEAT, GX_LINEAR, GX_TEXMAP1);
             GXSetNumIndStages(1);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
             const float offsets[2][3] = {{0.5f, 0, 0}, {0, 0.0625f, 0.5f}};
             GXSetIndTexMtx(GX_ITM_0, offsets, 3);
             textured(GX_REPLACE);
             GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF,
                              GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
         }},
        {"components left constant, passed on unchanged and read from registers' start values",
         [&] {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
             GXSetNumTevStages(6);
             GXSetTevColorS10(GX_TEVREG0, {-40, 300, 7, 1000});
             GXSetTevColorS10(GX_TEVREG1, {256, 0, 5, 90});
             GXSetTevColorS10(GX_TEVREG2, {12, -512, 200, 33});
             GXSetTevKColor(GX_KCOLOR0, {0, 255, 128, 0});
             GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
             GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K0_A);
             auto stage = [](GXTevStageID id, bool texture, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                             GXTevColorArg d, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp,
                             GXTevRegID out, GXTevAlphaArg alphaA, GXTevAlphaArg alphaB, GXTevAlphaArg alphaC,
                             GXTevAlphaArg alphaD, GXTevScale alphaScale, bool alphaClamp,
                             GXTevRegID alphaOut)
             {
                 GXSetTevOrder(id, texture ? GX_TEXCOORD0 : GX_TEXCOORD_NULL,
                               texture ? GX_TEXMAP0 : GX_TEXMAP_NULL, GX_COLOR0A0);
                 GXSetTevColorIn(id, a, b, c, d);
                 GXSetTevColorOp(id, op, bias, scale, clamp, out);
                 GXSetTevAlphaIn(id, alphaA, alphaB, alphaC, alphaD);
                 GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, alphaScale, alphaClamp, alphaOut);
             };
             // The texel passed on; alpha a register's start value.
             stage(GX_TEVSTAGE0, true, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO,
                   GX_CS_SCALE_1, false, GX_TEVPREV, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A1,
                   GX_CS_SCALE_1, false, GX_TEVPREV);
             // Konst 0 (red: constants alone), 255 and 128 as c; alpha from constants, doubled and clamped.
             stage(GX_TEVSTAGE1, false, GX_CC_C1, GX_CC_CPREV, GX_CC_KONST, GX_CC_C0, GX_TEV_SUB,
                   GX_TB_ADDHALF, GX_CS_SCALE_1, false, GX_TEVREG2, GX_CA_APREV, GX_CA_KONST, GX_CA_KONST,
                   GX_CA_A2, GX_CS_SCALE_2, true, GX_TEVREG2);
             // A lerp of 0 (the register's low bytes) over an unclamped register, clamped.
             stage(GX_TEVSTAGE2, false, GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C2, GX_TEV_ADD, GX_TB_ZERO,
                   GX_CS_SCALE_1, true, GX_TEVREG1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV,
                   GX_CS_SCALE_1, true, GX_TEVREG1);
             // A colour given a register's alpha as it was before the stage's alpha replaces it.
             stage(GX_TEVSTAGE3, true, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_A2, GX_TEV_ADD, GX_TB_ZERO,
                   GX_CS_SCALE_1, false, GX_TEVPREV, GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO,
                   GX_CS_SCALE_1, false, GX_TEVREG2);
             // An unclamped register's low bytes as a, and a register's alpha copied into another.
             stage(GX_TEVSTAGE4, false, GX_CC_C2, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO,
                   GX_CS_SCALE_1, false, GX_TEVREG0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A2,
                   GX_CS_SCALE_1, true, GX_TEVREG0);
             // Every register read; the output's alpha a constant.
             stage(GX_TEVSTAGE5, false, GX_CC_C1, GX_CC_CPREV, GX_CC_A0, GX_CC_C0, GX_TEV_ADD, GX_TB_ZERO,
                   GX_CS_SCALE_1, true, GX_TEVPREV, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A1,
                   GX_CS_SCALE_1, true, GX_TEVPREV);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"perspective: 1/w and q vary across the triangles",
         [&] {
             Mtx44 perspective;
             C_MTXPerspective(perspective, 60.0f, 640.0f / 456.0f, 0.5f, 10.0f);
             GXSetProjection(perspective, GX_PERSPECTIVE);
             // Pixel positions to eye space, the depth 2 to 5 units away.
             Mtx toEye = {{1.0f / 320, 0, 0, -1}, {0, -1.0f / 228, 0, 1}, {0, 0, 3, -2}};
             GXLoadPosMtxImm(toEye, GX_PNMTX0);
             Mtx projective = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0.3f, 0.2f, 1, 0}};
             GXLoadTexMtxImm(projective, GX_TEXMTX0, GX_MTX3x4);
             GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
             textured(GX_MODULATE);
             GXSetZMode(GX_TRUE, GX_GEQUAL, GX_TRUE); // the depths lie past the clear value
         }},
    };
    // Blends with factors of every kind, saturating over the background: all but the last pair have a
    // factor of 0 or 255 at every pixel.
    const std::pair<GXBlendFactor, GXBlendFactor> blends[] = {
        {GX_BL_SRCALPHA, GX_BL_ONE},       {GX_BL_DSTCLR, GX_BL_ZERO},        {GX_BL_ZERO, GX_BL_SRCCLR},
        {GX_BL_INVDSTCLR, GX_BL_ONE},      {GX_BL_ONE, GX_BL_INVSRCALPHA},    {GX_BL_DSTALPHA, GX_BL_INVSRCCLR},
        {GX_BL_INVDSTALPHA, GX_BL_SRCALPHA}, {GX_BL_SRCALPHA, GX_BL_DSTALPHA}, {GX_BL_DSTCLR, GX_BL_SRCCLR}};
    std::vector<std::string> blendNames;
    for (const auto& [source, destination] : blends)
        blendNames.push_back("modulated C8, blend factors " + std::to_string(source) + " and " + std::to_string(destination));
    for (size_t i = 0; i < std::size(blends); ++i)
        setUps.push_back({blendNames[i].c_str(), [&, blend = blends[i]] {
                              LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_CLAMP, GX_NEAR);
                              textured(GX_MODULATE);
                              GXSetBlendMode(GX_BM_BLEND, blend.first, blend.second, GX_LO_CLEAR);
                          }});
    // Compare ops, each kind on colour and alpha: d + (a OP b ? c : 0) of the texture against the modulated
    // colour (alpha against the vertex alpha), over a register of negative values, unclamped and clamped.
    const GXTevOp compares[] = {GX_TEV_COMP_R8_GT,    GX_TEV_COMP_R8_EQ,    GX_TEV_COMP_GR16_GT, GX_TEV_COMP_GR16_EQ,
                                GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_RGB8_EQ};
    std::vector<std::string> compareNames;
    for (GXTevOp compare : compares)
        compareNames.push_back("modulated RGBA8, then compare op " + std::to_string(compare));
    for (size_t i = 0; i < std::size(compares); ++i)
        setUps.push_back({compareNames[i].c_str(), [&, compare = compares[i], clamp = GXBool(i % 2)] {
                              LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
                              GXSetNumTevStages(2);
                              textured(GX_MODULATE);
                              GXSetTevColorS10(GX_TEVREG1, {-100, 100, 50, -20});
                              GXSetTevKColor(GX_KCOLOR0, {200, 90, 150, 140});
                              GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
                              GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K0_A);
                              GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
                              GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_TEXC, GX_CC_CPREV, GX_CC_KONST, GX_CC_C1);
                              GXSetTevColorOp(GX_TEVSTAGE1, compare, GX_TB_ZERO, GX_CS_SCALE_1, clamp, GX_TEVPREV);
                              GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_A1);
                              GXSetTevAlphaOp(GX_TEVSTAGE1, compare, GX_TB_ZERO, GX_CS_SCALE_1, !clamp, GX_TEVPREV);
                              // The alpha's result shows in which pixels are drawn.
                              GXSetAlphaCompare(GX_GREATER, 60, GX_AOP_AND, GX_ALWAYS, 0);
                          }});
    // The shadow stages of the engine's materials: a ramp's texel into REG0, then a GR16 compare of REG0
    // against a swapped texel written into REG0 itself (its compared components read before it is written),
    // then the shadow colour weighed by it over PREV.
    setUps.push_back({"a GR16 compare of a register written by the same stage (the shadow stages)", [&] {
                          LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
                          LoadTexture(m_i8, 32, 32, GX_TF_I8, GX_REPEAT, GX_NEAR, GX_TEXMAP1);
                          GXSetNumTevStages(4);
                          GXSetTevColor(GX_TEVPREV, {180, 120, 60, 255});
                          GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_ALPHA);
                          GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
                          GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
                          GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);
                          GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
                          GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
                          GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
                          GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP2);
                          GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_C0, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO);
                          GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_COMP_GR16_GT, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
                                          GX_TEVREG0);
                          GXSetTevKColor(GX_KCOLOR0, {60, 70, 90, 255});
                          GXSetTevKColorSel(GX_TEVSTAGE2, GX_TEV_KCSEL_K0);
                          GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
                          GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ONE, GX_CC_KONST, GX_CC_C0, GX_CC_ZERO);
                          GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
                          GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
                          GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_ZERO, GX_CC_C0, GX_CC_CPREV, GX_CC_ZERO);
                          GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                      }});
    for (const auto& [name, setUp] : setUps)
        ExpectSpanStagesPixels(name, setUp);
}

// Levels too large to decode drawn upright at their own size (a texel a pixel, each half group's texels along
// one texel row of the tiles, from every column of a tile), and past their edges (clamped texels repeat,
// repeated ones wrap), beside a rect a texel a pixel in x but not in y.
TEST_F(GXPacked, NearestTexelsAlongTileRowsGiveTheSpanStagesPixels)
{
    auto modulated = [] {
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    };
    ExpectSpanStagesPixels(
        "RGBA8 200 x 136 clamped at its own size",
        [&] {
            LoadTexture(m_rgba8Wide, 200, 136, GX_TF_RGBA8, GX_CLAMP, GX_NEAR);
            modulated();
        },
        [] {
            for (int k = 0; k < 4; ++k)
                TexturedRect(10.0f + k * 0.25f + k, 10.0f + 2 * k, 210.0f + k * 0.25f + k, 146.0f + 2 * k, 0, 0,
                             1, 1, 0xFFFFFFA0);
            TexturedRect(233.5f, 160.5f, 473.5f, 310.1f, -0.1f, -0.05f, 1.1f, 1.05f, 0xC0FFFFFF);
            TexturedRect(300.0f, 320.0f, 500.0f, 450.0f, 0, 0.2f, 1, 0.3f, 0xFFFFFFFF);
        });
    ExpectSpanStagesPixels(
        "RGBA8 256 x 256 repeated at its own size",
        [&] {
            LoadTexture(m_rgba8Large, 256, 256, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
            modulated();
        },
        [] {
            TexturedRect(3.0f, 5.0f, 515.0f, 261.0f, -0.5f, 0.25f, 1.5f, 1.25f, 0xFFFFFF80);
            TexturedRect(101.75f, 270.0f, 357.75f, 450.0f, 0.0f, 0.0f, 1.0f, 180.0f / 256.0f, 0xFFFFFFFF);
        });
}

// Every depth compare, written or not, before the texture stage and after it, under a source-alpha blend:
// the scene drawn once with its depth written and then again compared (the same depths where a triangle
// was drawn last, others where overlapping triangles meet), so that each compare passes at some pixels of
// a group and fails at others, and the runs that end inside a group read and write the pixels past them.
TEST_F(GXPacked, EveryDepthCompareGivesTheSpanStagesPixels)
{
    const char* functions[] = {"never", "less", "equal", "less or equal", "greater", "not equal",
                               "greater or equal", "always"};
    for (int function = GX_NEVER; function <= GX_ALWAYS; ++function)
        for (int form = 0; form < 4; ++form)
        {
            auto setUp = [function, form] {
                GXSetZMode(GX_TRUE, static_cast<GXCompare>(function), (form & 1) ? GX_TRUE : GX_FALSE);
                GXSetZCompLoc(form >= 2 ? GX_TRUE : GX_FALSE);
                GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
            };
            auto scene = [setUp] {
                GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                Scene();
                setUp();
                Scene();
            };
            const char* forms[] = {"read", "written", "read before texturing", "written before texturing"};
            ExpectSpanStagesPixels(std::string(functions[function]) + ", " + forms[form], setUp, scene);
        }
}

// A shader taken over by a triangle of a state alike to its own (a texture loaded again) reads that
// triangle's texels as they are then: a large triangle decodes its copy whole, and a small one that takes its
// shader over in the same tile (every triangle after the first: a tile thread takes over its state's shader),
// whose fresh copy nothing has decoded yet, reads the level in place, as the span stages do.
TEST_F(GXPacked, TakenOverShadersReadTheirTrianglesTexels)
{
    auto setUp = [&]
    {
        LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_CLAMP, GX_NEAR);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    };
    auto scene = [&]
    {
        for (int i = 0; i < 8; ++i)
        {
            GXLoadTexObj(&m_objects[GX_TEXMAP0], GX_TEXMAP0);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            const float x = 4.5f + 3.0f * static_cast<float>(i), y = 5.25f, size = i % 4 == 0 ? 14.0f : 5.5f;
            Corner(x, y, 0.4f, 0x20406080u, 0.1f, 0.3f);
            Corner(x + size, y + 0.5f, 0.4f, 0x80604020u, 0.9f, 0.2f);
            Corner(x + 1.5f, y + size * 0.75f, 0.4f, 0x406080FFu, 0.4f, 1.1f);
            GXEnd();
        }
    };
    ExpectSpanStagesPixels("taken-over shaders", setUp, scene);
}

// A tile thread keeps the shaders of its last triangles and hands a triangle the one of its state (or of one
// alike to it) used longest ago: triangles of more states than it keeps, each over a few tiles, their states
// (a stage's op, a blend, a texture loaded again) coming back in a changing order, take over shaders set up
// for other triangles, in this tile and others, from among those kept, and must shade as their own.
TEST_F(GXPacked, ShadersTakenOverFromAmongThoseKeptGiveTheSpanStagesPixels)
{
    auto setUp = [&]
    {
        LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    };
    auto scene = [&]
    {
        const GXTevMode ops[] = {GX_MODULATE, GX_REPLACE, GX_DECAL, GX_PASSCLR, GX_BLEND};
        auto triangle = [&](int i, float dx)
        {
            // Over two to four tiles across and one or two down, in tiles the triangles before it drew in.
            const float x = 6.5f + dx + 9.25f * static_cast<float>(i % 20),
                        y = 3.75f + 21.5f * static_cast<float>(i / 20);
            const float width = 40.0f + 13.0f * static_cast<float>(i % 5),
                        height = 20.0f + 7.0f * static_cast<float>(i % 3);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            Corner(x, y, 0.3f, 0x20406080u + 0x01030507u * static_cast<uint32_t>(i), 0.1f, 0.2f);
            Corner(x + width, y + 2.5f, 0.5f, 0xC0806040u, 1.3f, 0.4f);
            Corner(x + 3.0f, y + height, 0.7f, 0x6080A0FFu, 0.3f, 1.7f);
            GXEnd();
        };
        for (int i = 0; i < 60; ++i)
        {
            // Ten states, five ops each blended or not; every third one's triangle followed by one of a state
            // alike to it (its texture loaded again).
            const int state = (i * 7) % 10;
            GXSetTevOp(GX_TEVSTAGE0, ops[state % 5]);
            if (state >= 5)
                GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
            else
                GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
            triangle(i, 0.0f);
            if (i % 3 == 0)
            {
                GXLoadTexObj(&m_objects[GX_TEXMAP0], GX_TEXMAP0);
                triangle(i, 4.5f);
            }
        }
    };
    ExpectSpanStagesPixels("shaders taken over from among those kept", setUp, scene);
}

// The film's de-swizzle table for an I8 plane `width` bytes a row drawn at its own size: pixel (x, y) is to
// read the plane's byte y * width + x, which the I8 tiles (8 x 4 bytes) hold at texel (tx, ty) with
// ty % 4 and tx % 8 the byte's place in its 32-byte tile and ty / 4, tx / 8 the tile's row and column. For
// the pixels of table row r = y % 4 in 8-texel group c, n = r * groups + c counts their 8 bytes' place in
// the 4-row band: the tile is n / 4 of the band's, the row n % 4 in it, so the offsets are n / 4 - c groups
// along and n % 4 - r rows down (biased by 128), the table `tableWidth` IA8 texels wide in 4 x 4 tiles.
std::vector<uint8_t> DeSwizzleTable(int width, int tableWidth)
{
    std::vector<uint8_t> table(GXGetTexBufferSize(static_cast<uint16_t>(tableWidth), 4, GX_TF_IA8, GX_FALSE, 0));
    const int groups = width / 8;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < groups; ++c)
        {
            const int n = r * groups + c;
            uint8_t* texel = table.data() + ((c / 4) * 16 + r * 4 + c % 4) * 2;
            texel[0] = static_cast<uint8_t>(n / 4 - c + 128);
            texel[1] = static_cast<uint8_t>(n % 4 - r + 128);
        }
    return table;
}

// Texel addresses kept from one draw to the next (the film's, whose planes are read as runs of bytes) give
// the span stages' pixels as the plane's texels change, and are found again when the tables change in place
// or the picture is drawn elsewhere or past its planes' edges.
TEST_F(GXPacked, KeptTexelAddressesFollowPlanesAndTables)
{
    std::vector<uint8_t> lumaTable = DeSwizzleTable(320, 64), chromaTable = DeSwizzleTable(160, 32);
    const std::vector<uint8_t> lumaRuns = lumaTable, chromaRuns = chromaTable;
    // The picture at its own size; moved by part of a group (its groups read across two of the table's);
    // and larger than its planes, whose edges clamp the reads.
    const struct
    {
        const char* m_name;
        float m_x0, m_y0, m_x1, m_y1, m_s1, m_t1;
    } pictures[] = {{"at its own size", 0, 0, 320, 228, 1, 1},
                    {"moved by part of a group", 13, 7, 333, 235, 1, 1},
                    {"past its planes' edges", 0, 0, 400, 300, 1.25f, 1.3f}};
    for (const auto& picture : pictures)
        for (int threads : {1, 4})
            for (int lanes : {8, 16})
            {
                SetUp();
                HostGXSetThreadCount(threads);
                HostGXSetPackedLanes(lanes);
                if (HostGXGetPackedLanes() != lanes)
                    continue;
                std::copy(lumaRuns.begin(), lumaRuns.end(), lumaTable.begin());
                std::copy(chromaRuns.begin(), chromaRuns.end(), chromaTable.begin());
                auto setUp = [&] { FilmStages(lumaTable, chromaTable, 0.625f); };
                auto scene = [&] {
                    TexturedRect(picture.m_x0, picture.m_y0, picture.m_x1, picture.m_y1, 0, 0, picture.m_s1,
                                 picture.m_t1);
                };
                auto expectSpanPixels = [&](const char* when) {
                    const Frame reference = Draw(setUp, false, scene);
                    const Frame packed = Draw(setUp, true, scene);
                    EXPECT_TRUE(packed == reference) << picture.m_name << ", " << when << ", " << threads
                                                     << " threads, " << lanes << " lanes: first difference at "
                                                     << FirstDifference(packed, reference);
                };
                expectSpanPixels("first drawn");
                expectSpanPixels("drawn again");
                const std::vector<uint8_t> luma = RandomBytes(m_luma.size(), 20), cb = RandomBytes(m_cb.size(), 21);
                std::copy(luma.begin(), luma.end(), m_luma.begin());
                std::copy(cb.begin(), cb.end(), m_cb.begin());
                expectSpanPixels("its planes' texels changed");
                // The tables changed where they lie: one entry, then random offsets.
                lumaTable[2 * 21] ^= 1;
                expectSpanPixels("one table entry changed");
                std::copy(m_table.begin(), m_table.begin() + static_cast<long>(chromaTable.size()),
                          chromaTable.begin());
                expectSpanPixels("random chroma offsets");
                expectSpanPixels("random chroma offsets drawn again");
            }
}

// A picture drawn again with its texel addresses kept stores its conversion's results as they are only where
// nothing else decides its pixels: depth, the alpha compare, a blend, the colour update and the vertices'
// colours still do.
TEST_F(GXPacked, KeptTexelAddressesKeepDepthAlphaCompareBlendsAndVertexColours)
{
    const std::vector<uint8_t> lumaTable = DeSwizzleTable(320, 64), chromaTable = DeSwizzleTable(160, 32);
    const std::pair<const char*, std::function<void()>> stores[] = {
        {"depth compared and written", [] { GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE); }},
        {"alpha compare failing", [] { GXSetAlphaCompare(GX_LESS, 100, GX_AOP_AND, GX_ALWAYS, 0); }},
        {"the frame's colour kept by the blend",
         [] { GXSetBlendMode(GX_BM_BLEND, GX_BL_INVSRCALPHA, GX_BL_SRCALPHA, GX_LO_CLEAR); }},
        {"colour not written", [] { GXSetColorUpdate(GX_FALSE); }},
        {"the vertices' colours added",
         [] {
             GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
             GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_RASC);
         }},
    };
    for (const auto& [name, store] : stores)
        for (int lanes : {8, 16})
        {
            SetUp();
            HostGXSetPackedLanes(lanes);
            if (HostGXGetPackedLanes() != lanes)
                continue;
            auto setUp = [&, &store = store] {
                FilmStages(lumaTable, chromaTable, 0.625f);
                store();
            };
            // The picture at its own size, its corners' colours apart.
            auto scene = [] {
                GXBegin(GX_QUADS, GX_VTXFMT0, 4);
                Corner(0, 0, 0.5f, 0xFF000080, 0, 0);
                Corner(320, 0, 0.5f, 0x00FF0080, 1, 0);
                Corner(320, 228, 0.5f, 0x0000FF80, 1, 1);
                Corner(0, 228, 0.5f, 0x40404080, 0, 1);
                GXEnd();
            };
            const Frame reference = Draw(setUp, false, scene);
            for (const char* when : {"first drawn", "drawn again"})
            {
                const Frame packed = Draw(setUp, true, scene);
                EXPECT_TRUE(packed == reference) << name << ", " << when << ", " << lanes
                                                 << " lanes: first difference at " << FirstDifference(packed, reference);
            }
        }
}

TEST_F(GXPacked, DecodedTexelsFollowLoadsInvalidationsAndCopies)
{
    Rect(100, 100, 108, 104, 0x405060FF);
    GXDrawDone();
    UseTexturedVertices();
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    std::vector<uint8_t> texels(GXGetTexBufferSize(8, 4, GX_TF_I8, GX_FALSE, 0), 10);
    GXTexObj object;
    GXInitTexObj(&object, texels.data(), 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    auto drawAt = [&](float x) {
        TexturedRect(x, 0, x + 8, 4, 0, 0, 1, 1);
        GXDrawDone();
    };
    GXLoadTexObj(&object, GX_TEXMAP0);
    drawAt(0);
    EXPECT_EQ(Pixel(3, 2), Rgb(10, 10, 10));

    // Texels written by the processor are read again after the invalidation, as after a new load.
    std::fill(texels.begin(), texels.end(), 20);
    GXInvalidateTexAll();
    drawAt(10);
    EXPECT_EQ(Pixel(13, 2), Rgb(20, 20, 20));
    std::fill(texels.begin(), texels.end(), 30);
    GXLoadTexObj(&object, GX_TEXMAP0);
    drawAt(20);
    EXPECT_EQ(Pixel(23, 2), Rgb(30, 30, 30));

    // A texture copy over the texels is read by the next draw.
    std::vector<uint8_t> copied(GXGetTexBufferSize(8, 4, GX_TF_RGBA8, GX_FALSE, 0));
    GXInitTexObj(&object, copied.data(), 8, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&object, GX_TEXMAP0);
    drawAt(30);
    EXPECT_EQ(Pixel(33, 2), Rgb(0, 0, 0));
    GXSetTexCopySrc(100, 100, 8, 4);
    GXSetTexCopyDst(8, 4, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(copied.data(), GX_FALSE);
    drawAt(40);
    EXPECT_EQ(Pixel(43, 2), Rgb(0x40, 0x50, 0x60));
}

// Draws whose pixels are one colour and depth wherever they cover, whatever lies under them (the colour and
// depth constant over the triangle, a blend that stores the source, an alpha compare that passes it, a depth
// compare that cannot fail), are written as fills of those values; every other draw is shaded. A quad over
// most of the EFB and a triangle across tiles' edges, drawn in each state over gradients of colour and depth,
// must give the span stages' pixels either way.
TEST_F(GXPacked, ConstantDrawsFilledOrShadedGiveTheSpanStagesPixels)
{
    const uint32_t flat[3] = {0xC8641EA0, 0xC8641EA0, 0xC8641EA0};
    const uint32_t varied[3] = {0xC8641EA0, 0x3080F040, 0xC8641EA0};
    const float nearDepth[3] = {0.05f, 0.05f, 0.05f}, middle[3] = {0.5f, 0.5f, 0.5f};
    const float sloped[3] = {0.2f, 0.6f, 0.4f};
    auto passColour = []
    {
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    };
    auto depthAlways = [] { GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE); };
    // A lerp of a konst colour and a register by the rasterised alpha, and the konst alpha.
    auto konstStage = []
    {
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevKColor(GX_KCOLOR0, {30, 200, 90, 170});
        GXSetTevColor(GX_TEVREG0, {250, 10, 120, 40});
        GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
        GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_KONST, GX_CC_C0, GX_CC_RASA, GX_CC_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    };
    const struct
    {
        const char* name;
        bool fills; // what the case stands for
        const uint32_t* colours;
        const float* depths;
        std::function<void()> state;
    } cases[] = {
        {"vertex colour, depth off", true, flat, sloped,
         [&]
         {
             passColour();
             GXSetZMode(GX_FALSE, GX_LESS, GX_TRUE);
         }},
        {"depth always passing and written", true, flat, middle,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
         }},
        {"the same before texturing", true, flat, middle,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
             GXSetZCompLoc(GX_TRUE);
         }},
        {"depth alone written", true, flat, middle,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
             GXSetColorUpdate(GX_FALSE);
         }},
        {"depth always passing, sloped, not written", true, flat, sloped,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
         }},
        {"nearer than every depth, not written", true, flat, nearDepth,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_LESS, GX_FALSE);
         }},
        {"konst and register, one-zero blend, a passing alpha compare", true, flat, middle,
         [&]
         {
             konstStage();
             GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
             GXSetAlphaCompare(GX_GREATER, 160, GX_AOP_AND, GX_ALWAYS, 0);
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
         }},
        {"a map ordered, its texels unread", true, flat, middle,
         [&]
         {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR);
             GXSetNumTexGens(1);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
         }},
        {"vertex colours differ", false, varied, middle,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
         }},
        {"textured", false, flat, middle,
         [&]
         {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR);
             GXSetNumTexGens(1);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
         }},
        {"source alpha blend", false, flat, middle,
         [&]
         {
             passColour();
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
             depthAlways();
         }},
        {"additive blend", false, flat, middle,
         [&]
         {
             passColour();
             GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
             depthAlways();
         }},
        {"subtractive blend", false, flat, middle,
         [&]
         {
             passColour();
             GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
             depthAlways();
         }},
        {"logic op", false, flat, middle,
         [&]
         {
             passColour();
             GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR);
             depthAlways();
         }},
        {"a failing alpha compare, depth written first", false, flat, middle,
         [&]
         {
             konstStage();
             GXSetAlphaCompare(GX_LESS, 160, GX_AOP_AND, GX_ALWAYS, 0);
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
             GXSetZCompLoc(GX_TRUE);
         }},
        {"compared less and written", false, flat, middle,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
         }},
        {"compared greater or equal, not written", false, flat, middle,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_GEQUAL, GX_FALSE);
         }},
        {"always written, sloped", false, flat, sloped,
         [&]
         {
             passColour();
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
         }},
    };
    for (const auto& test : cases)
    {
        auto scene = [&test]
        {
            GXSetNumTexGens(0);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
            GXSetZCompLoc(GX_FALSE);
            GXSetColorUpdate(GX_TRUE);
            GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            Scene();
            test.state();
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const float xs[4] = {7.25f, 610.5f, 610.5f, 7.25f}, ys[4] = {5.5f, 5.5f, 440.75f, 440.75f};
            for (int i = 0; i < 4; ++i)
                Corner(xs[i], ys[i], test.depths[i % 3], test.colours[i % 3], 0.1f * i, 0.2f * i);
            GXEnd();
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            Corner(40.5f, 300.25f, test.depths[0], test.colours[0], 0.0f, 0.0f);
            Corner(630.0f, 330.5f, test.depths[1], test.colours[1], 1.3f, 0.2f);
            Corner(100.75f, 454.0f, test.depths[2], test.colours[2], 0.4f, 1.1f);
            GXEnd();
        };
        ExpectSpanStagesPixels(
            std::string(test.name) + (test.fills ? " (filled)" : " (shaded)"), [] {}, scene);
    }
}

// A clearing copy's pixels are written by the tiles as they are drawn, or left for a first triangle that
// fills all of a tile's cleared pixels with its colour and depth: a rectangle off the tiles' edges cleared
// over the scene, then a constant quad over part of it (slanted, past its edges) or a textured one, then the
// scene again, must give the span stages' pixels (which write every tile's clear before its triangles).
TEST_F(GXPacked, ClearsLeftToTheTilesGiveTheSpanStagesPixels)
{
    const struct
    {
        const char* name;
        bool textured;
    } cases[] = {{"a constant quad first", false}, {"a textured quad first", true}};
    for (const auto& test : cases)
    {
        auto scene = [this, &test]
        {
            Scene();
            alignas(32) static uint8_t copied[300 * 200 * 4];
            GXSetCopyClear({200, 30, 90, 255}, 0x2468AC);
            GXSetTexCopySrc(45, 33, 297, 187);
            GXSetTexCopyDst(297, 187, GX_TF_RGBA8, GX_FALSE);
            GXCopyTex(copied, GX_TRUE);
            GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
            GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            if (test.textured)
            {
                LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR);
                GXSetNumTexGens(1);
                GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
                GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
            }
            else
            {
                GXSetNumTexGens(0);
                GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
                GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
            }
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const float xs[4] = {20.5f, 330.25f, 360.0f, 30.75f}, ys[4] = {10.0f, 25.5f, 180.25f, 230.0f};
            for (int i = 0; i < 4; ++i)
                Corner(xs[i], ys[i], 0.3f, 0x50A0F0FF, 0.3f * i, 0.2f * i);
            GXEnd();
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
            Scene();
        };
        ExpectSpanStagesPixels(test.name, [] {}, scene);
    }
}

// A texture times the rasterised colour (the modulating preset, the texel as b, and the texel as c), the
// commonest stage, runs as one routine: every texel byte under colours of 0, 1, 127, 128, 254 and 255, at its
// own size, and the fixture's scene of gradients, through a plain store and a source-alpha blend, must give
// the span stages' pixels.
TEST_F(GXPacked, ModulatedStagesGiveTheSpanStagesPixels)
{
    std::vector<uint8_t> everyByte(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_FALSE, 0));
    for (size_t i = 0; i < everyByte.size(); ++i)
        everyByte[i] = static_cast<uint8_t>(i * 7 + i / 256);
    auto scene = []
    {
        const uint32_t colours[] = {0x00000000, 0xFFFFFFFF, 0x7F7F7F7F, 0x80808080, 0x01FE80FF, 0xFE017F01};
        for (int k = 0; k < 6; ++k)
        {
            const float x = 8.0f + 72.0f * k;
            TexturedRect(x, 8.0f, x + 64.0f, 72.0f, 0, 0, 1, 1, colours[k]);
        }
        Scene();
    };
    for (const bool texelFirst : {true, false})
        for (const bool blended : {false, true})
        {
            auto setUp = [&]
            {
                LoadTexture(everyByte, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
                GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
                if (texelFirst)
                    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
                else
                {
                    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_TEXC, GX_CC_ZERO);
                    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_RASA, GX_CA_TEXA, GX_CA_ZERO);
                    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                }
                if (blended)
                    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
            };
            ExpectSpanStagesPixels(std::string(texelFirst ? "texel as b" : "texel as c") +
                                       (blended ? ", source-alpha blend" : ", stored"),
                                   setUp, scene);
        }
}

// Stages run as one routine whatever their konst values: the rasterised colour tinted by konst (its alpha,
// or its green and blue with a red of 255) then modulated by a texture, a modulated texture with a second
// one added, and the engine's shadow stages (a GR16 compare of two textures' swapped texels) over a tinted
// colour.
TEST_F(GXPacked, TintedAddedAndShadowedStagesGiveTheSpanStagesPixels)
{
    std::vector<uint8_t> everyByte(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_FALSE, 0));
    for (size_t i = 0; i < everyByte.size(); ++i)
        everyByte[i] = static_cast<uint8_t>(i * 7 + i / 256);
    auto twoStages = [&]
    {
        LoadTexture(everyByte, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
        GXSetNumTevStages(2);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
        GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
        for (const GXTevStageID stage : {GX_TEVSTAGE0, GX_TEVSTAGE1})
        {
            GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        }
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
    };
    const std::pair<const char*, std::function<void()>> setUps[] = {
        {"the colour's alpha tinted, source-alpha blend",
         [&]
         {
             twoStages();
             GXSetTevKColor(GX_KCOLOR0, {0, 0, 0, 127});
             GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
             GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO);
             GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_RASC, GX_CC_TEXC, GX_CC_ZERO);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"the colour's green and blue tinted, source-alpha blend",
         [&]
         {
             twoStages();
             GXSetTevKColor(GX_KCOLOR0, {255, 128, 1, 0});
             GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO);
             GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
        {"a second texture added to a modulated one",
         [&]
         {
             LoadTexture(everyByte, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_MIRROR, GX_NEAR, GX_TEXMAP1);
             GXSetNumTevStages(2);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_TEXC, GX_CC_ZERO);
             GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_RASA, GX_CA_TEXA, GX_CA_ZERO);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
             GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_1);
             GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ONE, GX_CC_TEXC);
             GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_TEXA);
             for (const GXTevStageID stage : {GX_TEVSTAGE0, GX_TEVSTAGE1})
             {
                 GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                 GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             }
         }},
        {"the engine's shadow stages over a tinted colour",
         [&]
         {
             LoadTexture(everyByte, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_NEAR);
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_MIRROR, GX_NEAR, GX_TEXMAP1);
             GXSetNumTevStages(5);
             GXSetTevKColor(GX_KCOLOR0, {230, 225, 210, 255});
             GXSetTevKColor(GX_KCOLOR1, {150, 150, 150, 255});
             GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
             GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K1);
             GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_ALPHA);
             GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
             GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP1);
             GXSetTevSwapMode(GX_TEVSTAGE2, GX_TEV_SWAP0, GX_TEV_SWAP2);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
             GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
             GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
             GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
             GXSetTevOrder(GX_TEVSTAGE4, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
             const struct
             {
                 GXTevColorArg a, b, c, d;
                 GXTevOp op;
                 GXBool clamp;
                 GXTevRegID out;
             } stages[] = {
                 {GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO, GX_TEV_ADD, GX_TRUE, GX_TEVPREV},
                 {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_TEV_ADD, GX_TRUE, GX_TEVREG0},
                 {GX_CC_C0, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO, GX_TEV_COMP_GR16_GT, GX_FALSE, GX_TEVREG0},
                 {GX_CC_ONE, GX_CC_KONST, GX_CC_C0, GX_CC_ZERO, GX_TEV_ADD, GX_FALSE, GX_TEVREG0},
                 {GX_CC_ZERO, GX_CC_C0, GX_CC_CPREV, GX_CC_ZERO, GX_TEV_ADD, GX_FALSE, GX_TEVPREV}};
             for (int k = 0; k < 5; ++k)
             {
                 const auto stage = static_cast<GXTevStageID>(k);
                 GXSetTevColorIn(stage, stages[k].a, stages[k].b, stages[k].c, stages[k].d);
                 GXSetTevColorOp(stage, stages[k].op, GX_TB_ZERO, GX_CS_SCALE_1, stages[k].clamp,
                                 stages[k].out);
                 GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
                 GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
             }
         }},
    };
    for (const auto& [name, setUp] : setUps)
        ExpectSpanStagesPixels(name, setUp);
}
