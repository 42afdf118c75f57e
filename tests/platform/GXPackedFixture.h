// The packed pipeline's tests' fixture: a frame's colour and depth captured and compared, textures of every
// format the tables draw, the vertices, the scenes, and a set-up drawn through the span stages and packed
// (in groups of eight and of sixteen) on one and four threads, which must give the same pixels.
#pragma once

#include "GXFixture.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Compares two ways of drawing the same set-up, pixel for pixel. ExpectSpanStagesPixels takes a
// set-up and a scene as callbacks; Draw chooses the pipeline, clears, declares the vertices, runs
// the set-up and then the scene, and captures the finished frame. The span stages' frame is the
// reference, and each packed frame must equal it in colour and depth. Textures are filled from
// fixed seeds, so every run draws the same bytes. GX state carries over from one draw to the next,
// so callbacks must set what they depend on and undo what the next draw must not see.
inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Both planes hold 640 x 456 values, row by row. Equality needs colour and depth alike, so a wrong
// depth fails even where the colours agree.
struct Frame
{
    std::vector<uint32_t> m_color, m_depth;
    bool operator==(const Frame& other) const { return m_color == other.m_color && m_depth == other.m_depth; }
};

// Call it after GXDrawDone, as Draw does, or the frame may still be in the making.
inline Frame Capture()
{
    Frame frame{std::vector<uint32_t>(640 * 456), std::vector<uint32_t>(640 * 456)};
    HostGXReadEfb(640, 456, frame.m_color.data(), frame.m_depth.data());
    return frame;
}

// The first pixel where two frames differ, for the failure message.
inline std::string FirstDifference(const Frame& a, const Frame& b)
{
    // The index counts along rows of 640, so 1290 is reported as pixel 10,2. Both frames must have
    // the same size, as Capture's do.
    for (size_t i = 0; i < a.m_color.size(); ++i)
        if (a.m_color[i] != b.m_color[i] || a.m_depth[i] != b.m_depth[i])
            return "pixel " + std::to_string(i % 640) + "," + std::to_string(i / 640) + ": colour " +
                   std::to_string(a.m_color[i]) + " / " + std::to_string(b.m_color[i]) + ", depth " +
                   std::to_string(a.m_depth[i]) + " / " + std::to_string(b.m_depth[i]);
    return "none";
}

// The members own the texels that loaded texture objects point to, so they must not be resized or
// refilled while a draw may still read them.
class GXPacked : public GXFixture
{
protected:
    // ExpectSpanStagesPixels calls this again for each thread count, with no TearDown in between,
    // so it must stay repeatable. Each texture has its own seed, which keeps the textures unlike
    // one another. The sizes come from GXGetTexBufferSize, which counts whole tiles.
    void SetUp() override
    {
        GXFixture::SetUp();
        m_rgba8 = RandomBytes(GXGetTexBufferSize(64, 64, GX_TF_RGBA8, GX_FALSE, 0), 1);
        m_i8 = RandomBytes(GXGetTexBufferSize(32, 32, GX_TF_I8, GX_FALSE, 0), 2);
        m_ia8 = RandomBytes(GXGetTexBufferSize(24, 16, GX_TF_IA8, GX_FALSE, 0), 3);
        m_c8 = RandomBytes(GXGetTexBufferSize(16, 16, GX_TF_C8, GX_FALSE, 0), 4);
        m_cmpr = RandomBytes(GXGetTexBufferSize(32, 32, GX_TF_CMPR, GX_FALSE, 0), 5);
        // 256 entries of two bytes, which LoadTexture reads as RGB5A3.
        m_palette = RandomBytes(2 * 256, 6);
        m_rgba8Wide = RandomBytes(GXGetTexBufferSize(200, 136, GX_TF_RGBA8, GX_FALSE, 0), 7);
        m_rgba8Large = RandomBytes(GXGetTexBufferSize(256, 256, GX_TF_RGBA8, GX_FALSE, 0), 8);
        // Planes too large to decode (read in place) and tables of offsets: random, and small ones around
        // the bias, as the film's de-swizzle tables have.
        m_luma = RandomBytes(GXGetTexBufferSize(320, 228, GX_TF_I8, GX_FALSE, 0), 9);
        m_cb = RandomBytes(GXGetTexBufferSize(160, 114, GX_TF_I8, GX_FALSE, 0), 10);
        m_cr = RandomBytes(GXGetTexBufferSize(160, 114, GX_TF_I8, GX_FALSE, 0), 11);
        m_table = RandomBytes(GXGetTexBufferSize(64, 4, GX_TF_IA8, GX_FALSE, 0), 12);
        m_nearTable = RandomBytes(m_table.size(), 13);
        // Gives 124 to 132, which is -4 to +4 once the bias of 128 is taken off.
        for (uint8_t& byte : m_nearTable)
            byte = static_cast<uint8_t>(124 + byte % 9);
        m_rgb565 = RandomBytes(GXGetTexBufferSize(32, 32, GX_TF_RGB565, GX_FALSE, 0), 14);
        m_rgb5a3 = RandomBytes(GXGetTexBufferSize(32, 16, GX_TF_RGB5A3, GX_FALSE, 0), 15);
        m_ia8Wide = RandomBytes(GXGetTexBufferSize(200, 136, GX_TF_IA8, GX_FALSE, 0), 16);
        m_rgb5a3Large = RandomBytes(GXGetTexBufferSize(256, 128, GX_TF_RGB5A3, GX_FALSE, 0), 17);
        m_c8Wide = RandomBytes(GXGetTexBufferSize(144, 200, GX_TF_C8, GX_FALSE, 0), 18);
    }

    void TearDown() override
    {
        // The pipeline and the group size are host settings that Draw and the lane loop leave as
        // last used; they are put back so that later tests do not inherit them.
        HostGXSetPackedPipeline(true);
        HostGXSetPackedLanes(16);
        GXFixture::TearDown();
    }

    // Position, two colours (the second from the material register) and one texture coordinate.
    static void UseVertices()
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetNumChans(2);
        // With lighting off and both sources set to the register, the second colour is the same at
        // every vertex and needs no vertex data.
        GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetChanMatColor(GX_COLOR1A1, {90, 200, 30, 140});
    }

    // Each map has its own object, which stays in m_objects so that a scene can load it again by
    // itself. The format is a plain integer because paletted textures go through a different init
    // call from the rest. The texels are not copied here, so the vector passed in must outlive the
    // draws.
    void LoadTexture(const std::vector<uint8_t>& texels, int width, int height, uint32_t format, GXTexWrapMode wrap,
                     GXTexFilter filter, GXTexMapID map = GX_TEXMAP0)
    {
        GXTexObj& object = m_objects[map];
        if (format == GX_TF_C8)
        {
            // All C8 textures share this one palette and GX_TLUT0.
            GXInitTlutObj(&m_tlut, m_palette.data(), GX_TL_RGB5A3, 256);
            GXLoadTlut(&m_tlut, GX_TLUT0);
            GXInitTexObjCI(&object, texels.data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                           GX_TF_C8, wrap, wrap, GX_FALSE, GX_TLUT0);
        }
        else
            GXInitTexObj(&object, texels.data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                         static_cast<GXTexFmt>(format), wrap, wrap, GX_FALSE);
        GXInitTexObjLOD(&object, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&object, map);
    }

    // Sends one vertex in the order UseVertices declares: position, colour, coordinate. Depth is
    // given as a positive distance and negated, since the view looks down the negative z axis.
    static void Corner(float x, float y, float depth, uint32_t rgba, float s, float t)
    {
        GXPosition3f32(x, y, -depth);
        GXColor1u32(rgba);
        GXTexCoord2f32(s, t);
    }

    // Overlapping triangles at fractional positions with colour, depth and coordinate gradients; texture
    // coordinates run past 0..1.
    static void Scene()
    {
        // The count must equal the number of Corner calls up to GXEnd: four triangles of three.
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 12);
        Corner(3.3f, 2.7f, 0.2f, 0xFF2010C0, -0.4f, -0.3f);
        Corner(301.6f, 40.2f, 0.7f, 0x10FF4080, 2.6f, 0.1f);
        Corner(57.1f, 233.9f, 0.5f, 0x3050FFFF, 0.2f, 3.1f);
        Corner(120.5f, 20.25f, 0.9f, 0xFFFFFF20, 0.0f, 0.0f);
        Corner(250.75f, 210.5f, 0.1f, 0x808080FF, 1.0f, 1.0f);
        Corner(33.0f, 180.0f, 0.4f, 0x00000000, 0.0f, 1.5f);
        // A sliver one pixel wide and five tall, for rows that cover a pixel or none.
        Corner(400.0f, 300.0f, 0.3f, 0xC0C0C0C0, 0.5f, 0.5f);
        Corner(401.0f, 300.0f, 0.3f, 0xC0C0C0C0, 0.6f, 0.5f);
        Corner(400.5f, 305.0f, 0.3f, 0xC0C0C0C0, 0.5f, 0.6f);
        Corner(410.2f, 250.1f, 0.6f, 0xFF00FF7F, 0.0f, 0.0f);
        Corner(639.0f, 260.7f, 0.6f, 0x00FF00FF, 9.7f, 0.3f);
        Corner(500.3f, 455.9f, 0.2f, 0xFFFF0001, 4.1f, 7.9f);
        GXEnd();
        // 64 x 64 pixels for coordinates 0 to 1: a 64 x 64 texture is drawn at one texel a pixel,
        // from a half-pixel position.
        TexturedRect(200.5f, 100.5f, 264.5f, 164.5f, 0, 0, 1, 1, 0xFFFFFF90);
        // Magnified upright, its coordinates running past the texture's edges.
        TexturedRect(300.25f, 330.5f, 520.75f, 450.0f, -0.35f, 0.1f, 1.4f, 0.9f, 0xFFFFFFC0);
    }

    // The set-up runs after UseVertices, so it may replace the vertex or coordinate state, and the
    // scene runs last, so it may change state between primitives. Only what UseVertices sets is
    // renewed here; anything else a callback changes stays for the next draw.
    Frame Draw(const std::function<void()>& setup, bool packed, const std::function<void()>& scene = Scene)
    {
        HostGXSetPackedPipeline(packed);
        // ExpectSpanStagesPixels looks for these same clear values to tell whether anything was
        // drawn, so change both together.
        ClearEfb({40, 60, 80, 255}, 0xC00000);
        UseVertices();
        setup();
        scene();
        GXDrawDone();
        return Capture();
    }

    // The set-up drawn through the span stages and packed (in groups of eight, and of sixteen where the GX is
    // built for them), on one and four threads, must give the same pixels, and draw some.
    void ExpectSpanStagesPixels(const std::string& name, const std::function<void()>& setUp,
                                const std::function<void()>& scene = Scene)
    {
        for (int threads : {1, 4})
        {
            // Both thread counts start from the fixture's own state, not from what the last scene
            // left.
            SetUp();
            HostGXSetThreadCount(threads);
            const Frame reference = Draw(setUp, false, scene);
            for (int lanes : {8, 16})
            {
                HostGXSetPackedLanes(lanes);
                // The group size is read back because a build may not offer the one asked for;
                // that size is then skipped, as its comparison would run under another size's
                // name.
                if (HostGXGetPackedLanes() != lanes)
                    continue;
                const Frame packed = Draw(setUp, true, scene);
                EXPECT_TRUE(packed == reference) << name << ", " << threads << " threads, " << lanes
                                                 << " lanes: first difference at " << FirstDifference(packed, reference);
            }
            // Two empty frames would be equal, so the reference must differ from the clear
            // somewhere. Depth counts too, for set-ups that leave the colour as it was.
            const bool drawn = std::any_of(reference.m_color.begin(), reference.m_color.end(),
                                           [](uint32_t color) { return color != Rgb(40, 60, 80); }) ||
                               std::any_of(reference.m_depth.begin(), reference.m_depth.end(),
                                           [](uint32_t depth) { return depth != 0xC00000; });
            EXPECT_TRUE(drawn) << name;
        }
    }

    // The film output's set-up: Cb, Cr and Y planes each read through an offset table, the sum of their
    // weighed values doubled per component, green moved from alpha; the tables read 64 x 4 texels of
    // `lumaTable` and 32 x 4 of `chromaTable`, the chroma table's s scaled by `chromaScale`.
    void FilmStages(const std::vector<uint8_t>& lumaTable, const std::vector<uint8_t>& chromaTable,
                    float chromaScale = 0.3125f)
    {
        LoadTexture(m_luma, 320, 228, GX_TF_I8, GX_CLAMP, GX_NEAR, GX_TEXMAP0);
        LoadTexture(lumaTable, 64, 4, GX_TF_IA8, GX_REPEAT, GX_NEAR, GX_TEXMAP1);
        LoadTexture(chromaTable, 32, 4, GX_TF_IA8, GX_REPEAT, GX_NEAR, GX_TEXMAP2);
        LoadTexture(m_cr, 160, 114, GX_TF_I8, GX_CLAMP, GX_NEAR, GX_TEXMAP3);
        LoadTexture(m_cb, 160, 114, GX_TF_I8, GX_CLAMP, GX_NEAR, GX_TEXMAP4);
        // Scales the coordinate to the table's texels: 0.625 * 64 = 40 entries across 320 luma
        // texels is one entry for eight texels, and 57 * 4 = 228 is one table row for each luma
        // row. The table therefore repeats every four rows.
        Mtx tableMatrix = {{0.625f, 0, 0, 0}, {0, 57.0f, 0, 0}, {0, 0, 1, 0}};
        // By default 0.3125 * 32 = 10 entries cross 160 chroma texels, one for sixteen, and 28.5 *
        // 4 = 114 gives each chroma row its own table row.
        Mtx chromaMatrix = {{chromaScale, 0, 0, 0}, {0, 28.5f, 0, 0}, {0, 0, 1, 0}};
        GXLoadTexMtxImm(tableMatrix, GX_TEXMTX1, GX_MTX2x4);
        GXLoadTexMtxImm(chromaMatrix, GX_TEXMTX2, GX_MTX2x4);
        // Coordinates 0 and 3 address the planes unscaled; 1 and 2 address the luma and the chroma
        // table.
        GXSetNumTexGens(4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
        GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX2);
        GXSetTexCoordGen(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetNumIndStages(2);
        GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
        GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD2, GX_TEXMAP2);
        // With exponent 4, one unit of table offset moves a plane's coordinate by 8 texels in s or
        // 1 in t.
        const float offsets[2][3] = {{0.5f, 0, 0}, {0, 0.0625f, 0}};
        GXSetIndTexMtx(GX_ITM_0, offsets, 4);
        GXSetNumTevStages(4);
        // The constant terms the sum starts from. Red and blue start below zero, which an unsigned
        // 8-bit colour could not hold, hence the S10 call.
        GXSetTevColorS10(GX_TEVREG0, {-111, 0, -137, 68});
        GXSetTevKColor(GX_KCOLOR0, {0, 0, 255, 50});
        GXSetTevKColor(GX_KCOLOR1, {204, 0, 0, 104});
        GXSetTevKColor(GX_KCOLOR2, {255, 0, 255, 255});
        // Luma's weight, the same for every component. It sits in K3 because K2 serves the last
        // stage as a selector.
        GXSetTevKColor(GX_KCOLOR3, {149, 0, 149, 149});
        const struct
        {
            GXTexCoordID coord;
            GXTexMapID map;
            GXIndTexStageID indirect;
            GXTevKColorSel konst;
            GXTevKAlphaSel konstAlpha;
        } planes[3] = {{GX_TEXCOORD0, GX_TEXMAP4, GX_INDTEXSTAGE1, GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A},
                       {GX_TEXCOORD0, GX_TEXMAP3, GX_INDTEXSTAGE1, GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_A},
                       {GX_TEXCOORD3, GX_TEXMAP0, GX_INDTEXSTAGE0, GX_TEV_KCSEL_K3, GX_TEV_KASEL_K3_A}};
        // Cb, Cr and then Y: each stage adds its texel times its constant to the sum so far. For
        // red with Cr = 128 and Y = 16 that is about -111 + 102 + 9 = 0.
        for (int s = 0; s < 3; ++s)
        {
            const auto stage = static_cast<GXTevStageID>(s);
            const bool luma = s == 2;
            GXSetTevOrder(stage, planes[s].coord, planes[s].map, GX_COLOR_NULL);
            GXSetTevIndirect(stage, planes[s].indirect, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF,
                             GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
            GXSetTevKColorSel(stage, planes[s].konst);
            GXSetTevKAlphaSel(stage, planes[s].konstAlpha);
            GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, s == 0 ? GX_CC_C0 : GX_CC_CPREV);
            // Clamping is on for the luma stage only, as the sums before it may be negative and
            // must reach it whole. The weights are half size, so the last sum is doubled.
            GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, luma ? GX_CS_SCALE_2 : GX_CS_SCALE_1, luma,
                            GX_TEVPREV);
            GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, s == 0 ? GX_CA_A0 : GX_CA_APREV);
            // Alpha carries green, whose chroma terms are subtracted: it starts at 68 and loses Cb
            // * 50 / 255 and Cr * 104 / 255 before luma is added.
            GXSetTevAlphaOp(stage, luma ? GX_TEV_ADD : GX_TEV_SUB, GX_TB_ZERO,
                            luma ? GX_CS_SCALE_2 : GX_CS_SCALE_1, luma, GX_TEVPREV);
        }
        GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K2);
        GXSetTevKAlphaSel(GX_TEVSTAGE3, GX_TEV_KASEL_K2_A);
        // The constant blends from the previous alpha to the previous colour for each component:
        // 255 keeps red and blue, and 0 in green takes the alpha.
        GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        // The constant's alpha times itself, 255 * 255 / 255, makes the result opaque in place of
        // the green held there.
        GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, GX_CA_KONST, GX_CA_KONST, GX_CA_ZERO);
        GXSetTevAlphaOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        // Factors one and zero replace the target's colour, though the blend unit is on.
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    }

    // 120 triangles 1.5 to 4.5 pixels wide and 6 to 17 tall, some across a tile's edge (x = 32 k), every
    // tenth 13.5 wide (whose narrow rows near its tip share groups of sixteen), with colour and depth
    // gradients; in perspective at a distance of 2 to 3 (the same place on screen); textured, with
    // coordinates of gradients along both axes that run past 0..1 (else the colour passed).
    static void NarrowStrips(bool perspective, bool textured)
    {
        // Replaces the stage and coordinate state the set-up chose, since a scene runs after it.
        if (!textured)
        {
            GXSetNumTexGens(0);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        }
        // The projection stays set after this call, so a later flat draw in the same fixture state
        // would inherit it.
        if (perspective)
        {
            Mtx44 projection;
            C_MTXPerspective(projection, 60.0f, 640.0f / 456.0f, 0.5f, 100.0f);
            GXSetProjection(projection, GX_PERSPECTIVE);
        }
        // The vertices are declared again because a declared coordinate must be sent with every
        // vertex, and the untextured form sends none.
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        if (textured)
            GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 120);
        for (int i = 0; i < 120; ++i)
        {
            // Six rows of twenty, stepped 3.1 across and 7.3 down, so neighbours overlap and x
            // runs over the tile edges at 32 and 64.
            const float x = 26.3f + static_cast<float>(i % 20) * 3.1f, y = 28.6f + static_cast<float>(i / 20) * 7.3f;
            const float width = i % 10 == 9 ? 13.5f : 1.5f + static_cast<float>(i % 4);
            // Depth starts between 0.3 and 0.776; the corners add up to 0.2, so it stays below 1.
            const float height = 6.0f + static_cast<float>(i % 12), depth = 0.3f + 0.004f * static_cast<float>(i);
            // The product wraps modulo 2^32, which is well defined for unsigned values and gives
            // varied colours and alphas.
            const uint32_t rgba = 0x20406080u + 0x1B2D3F11u * static_cast<uint32_t>(i);
            const float s = -0.3f + 0.07f * static_cast<float>(i % 17), t = 0.05f * static_cast<float>(i % 23);
            auto corner = [&](float cx, float cy, float cz, uint32_t color, float cs, float ct) {
                if (perspective)
                {
                    const float distance = 2.0f + cz;
                    // Undoes the projection: at a distance d the 60 degree view reaches d * 0.5774
                    // (the tangent of 30 degrees) up from the centre, and about 1.4 times that
                    // sideways. So cy = 228 gives 0 and cy = 0 the top edge, whatever the
                    // distance.
                    GXPosition3f32((cx / 320.0f - 1.0f) * distance * 0.8083f,
                                   (1.0f - cy / 228.0f) * distance * 0.5774f, -distance);
                }
                else
                    GXPosition3f32(cx, cy, -cz);
                GXColor1u32(color);
                if (textured)
                    GXTexCoord2f32(cs, ct);
            };
            corner(x, y, depth, rgba, s, t);
            corner(x + width, y + 0.4f, depth + 0.2f, rgba ^ 0x7F3F1F7Fu, s + 0.13f, t + 0.02f);
            corner(x + 0.6f, y + height, depth + 0.1f, rgba + 0x30405060u, s - 0.01f, t + 0.41f);
        }
        GXEnd();
    }

    std::vector<uint8_t> m_rgba8, m_i8, m_ia8, m_c8, m_cmpr, m_palette, m_rgba8Wide, m_rgba8Large;
    std::vector<uint8_t> m_luma, m_cb, m_cr, m_table, m_nearTable, m_rgb565, m_rgb5a3;
    std::vector<uint8_t> m_ia8Wide, m_rgb5a3Large, m_c8Wide; // too large to decode
    // One object for each map, so that several textures can be loaded at once, as FilmStages
    // needs.
    GXTexObj m_objects[GX_MAX_TEXMAP];
    GXTlutObj m_tlut;
};
