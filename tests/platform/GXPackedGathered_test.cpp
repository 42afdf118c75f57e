// The packed pipeline's gathered narrow rows against the span stages: triangles whose rows are narrower than a
// group (a dense mesh's, a glyph's, a particle's), untextured and textured under every blend form, rows of every
// width, small triangles of one state each, and billboard quads whose halves share their groups, must give the
// same colour and depth on every pixel.
#include "GXPackedFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The blends the narrow rows' cases draw under: none, source alpha, additive and one that reads the
// destination's colour.
struct NamedBlend
{
    const char* m_name;
    GXBlendMode m_mode;
    GXBlendFactor m_source, m_destination;
};
const NamedBlend NARROW_ROW_BLENDS[] = {{"no blend", GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO},
                                        {"source alpha", GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
                                        {"additive", GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE},
                                        {"destination colour", GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_SRCALPHA}};

// A billboard's corner (u, v) of its square, turned about its centre (cx, cy) in window pixels and sent at a
// distance from the eye, with its colour and corner k's texture coordinates over the texture's middle.
void BillboardCorner(float cx, float cy, float half, float turn, float u, float v, float distance,
                     uint32_t rgba, int k)
{
    const float x = cx + half * (u * std::cos(turn) - v * std::sin(turn));
    const float y = cy + half * (u * std::sin(turn) + v * std::cos(turn));
    GXPosition3f32((x / 320.0f - 1.0f) * distance * 0.8083f, (1.0f - y / 228.0f) * distance * 0.5774f,
                   -distance);
    GXColor1u32(rgba);
    GXTexCoord2f32(0.1f + 0.8f * static_cast<float>(k & 1), 0.2f + 0.7f * static_cast<float>(k >> 1));
}

// The billboards' textured state (its texture loaded by the case): the texels modulated by the vertex colour,
// blended by source alpha, depth compared less-or-equal and written.
void ModulateBlendAndWriteDepth()
{
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
}

// The billboards' untextured state: the vertex colours alone, added to the target's, depth compared as given
// and written.
void AddVertexColours(GXCompare depthCompare)
{
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetZMode(GX_TRUE, depthCompare, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
}
} // namespace

// Untextured triangles whose rows are at most half a group wide in a tile (a dense mesh's, drawn two rows
// to a group), overlapping and crossing tile edges, with colour and depth gradients: drawn once with their
// depth written and again under each blend form (none, source alpha, a factor of 0 or 255, a general one
// shaded a row at a time; the first two in perspective too), compared less-or-equal and greater, read and
// written, before the stages and after them with an alpha compare, so that one row of a pair passes where
// the other fails.
TEST_F(GXPacked, NarrowUntexturedRowsGiveTheSpanStagesPixels)
{
    auto strips = [](bool perspective) { NarrowStrips(perspective, false); };
    const GXCompare compares[] = {GX_LEQUAL, GX_GREATER};
    for (bool perspective : {false, true})
        for (const NamedBlend& blend : NARROW_ROW_BLENDS)
            for (GXCompare compare : compares)
                for (int form = 0; form < 4; ++form)
                {
                    // The perspective's 1/w is the groups' alike under every blend: two of them suffice.
                    if (perspective && blend.m_mode == GX_BM_BLEND && blend.m_source != GX_BL_SRCALPHA)
                        continue;
                    // The alpha compare on the untextured rows' alpha, early depth forms only where it
                    // leaves the compare to the end.
                    const bool alphaCompare = form == 3;
                    auto setUp = [&, compare, form, alphaCompare] {
                        GXSetZMode(GX_TRUE, compare, (form & 1) ? GX_TRUE : GX_FALSE);
                        GXSetZCompLoc(form == 2 ? GX_TRUE : GX_FALSE);
                        GXSetBlendMode(blend.m_mode, blend.m_source, blend.m_destination, GX_LO_CLEAR);
                        if (alphaCompare)
                            GXSetAlphaCompare(GX_GREATER, 96, GX_AOP_AND, GX_ALWAYS, 0);
                    };
                    auto scene = [&, perspective] {
                        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
                        strips(perspective);
                        setUp();
                        strips(perspective);
                        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
                    };
                    const char* forms[] = {"read", "written", "read before the stages", "written, alpha compare"};
                    ExpectSpanStagesPixels(std::string(perspective ? "perspective, " : "") + blend.m_name + ", compare " +
                                               std::to_string(compare) + ", " + forms[form],
                                           setUp, scene);
                }
}

// Textured triangles whose rows are at most half a group wide in a tile (a particle's), drawn two rows to a
// group where the blend stores the halves apart: each half's coordinates and texels must be its own row's.
// A table of samples (linear and nearest, decoded and read in place, moved by an indirect stage's offsets)
// each under every pairing blend and a general one, with a depth written and compared and an alpha
// compare on the texels' alpha, flat and in perspective (coordinates divided by q at each pixel).
TEST_F(GXPacked, NarrowTexturedRowsGiveTheSpanStagesPixels)
{
    auto textured = [] {
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    };
    const std::pair<const char*, std::function<void()>> samples[] = {
        {"linear RGBA8 repeated", [&] { LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR); }},
        {"linear IA8 clamped, not a power of two",
         [&] { LoadTexture(m_ia8, 24, 16, GX_TF_IA8, GX_CLAMP, GX_LINEAR); }},
        {"nearest C8 (decoded) mirrored", [&] { LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_MIRROR, GX_NEAR); }},
        {"nearest RGBA8 read in place", [&] { LoadTexture(m_rgba8Wide, 200, 136, GX_TF_RGBA8, GX_CLAMP, GX_NEAR); }},
        {"nearest RGBA8 moved by a table's offsets",
         [&] {
             LoadTexture(m_rgba8Large, 256, 256, GX_TF_RGBA8, GX_REPEAT, GX_NEAR, GX_TEXMAP0);
             LoadTexture(m_table, 64, 4, GX_TF_IA8, GX_REPEAT, GX_NEAR, GX_TEXMAP2);
             GXSetNumIndStages(1);
             GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP2);
             const float offsets[2][3] = {{0.3f, -0.7f, 0.2f}, {1.5f, 0, -0.25f}};
             GXSetIndTexMtx(GX_ITM_1, offsets, 1);
             GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_ST, GX_ITM_1, GX_ITW_OFF,
                              GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
         }},
    };
    for (bool perspective : {false, true})
        for (size_t which = 0; which < std::size(samples); ++which)
            for (const NamedBlend& blend : NARROW_ROW_BLENDS)
                for (bool alphaCompare : {false, true})
                {
                    // The coordinates divided by q are the linear and the moved samples' alike; the alpha
                    // compare splits a pair's halves alike under every blend.
                    if ((perspective && which != 0 && which + 1 != std::size(samples)) ||
                        (alphaCompare && blend.m_source != GX_BL_SRCALPHA))
                        continue;
                    const char* sampleName = samples[which].first;
                    auto setUp = [&, alphaCompare] {
                        samples[which].second();
                        textured();
                        GXSetBlendMode(blend.m_mode, blend.m_source, blend.m_destination, GX_LO_CLEAR);
                        if (alphaCompare)
                            GXSetAlphaCompare(GX_GREATER, 96, GX_AOP_AND, GX_ALWAYS, 0);
                    };
                    // Drawn once with its depth written over every depth, then again over itself compared
                    // (the same depths pass, where overlapping triangles meet others fail).
                    auto scene = [&, perspective] {
                        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                        NarrowStrips(perspective, true);
                        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
                        NarrowStrips(perspective, true);
                        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
                    };
                    ExpectSpanStagesPixels(std::string(perspective ? "perspective, " : "") + sampleName + ", " +
                                               blend.m_name + (alphaCompare ? ", alpha compare" : ""),
                                           setUp, scene);
                }
}

// Triangles whose rows in a tile take every width from one pixel to the tile's: a vertical left side and a
// slanted right one, at several places against the tiles' edges, so that a row of a few pixels, of a group
// and a few more, and of whole groups and a few more each start at every column of a tile. Where the blend
// lets rows be gathered, a row is shaded in pieces (its whole groups and the rest, or two short pieces):
// each pixel must be shaded once, at its own place, and added once under an additive blend. Drawn with its
// depth written, then again over itself compared (the same depths pass, where the triangles meet others
// fail), untextured and with linear and nearest samples.
TEST_F(GXPacked, RowsOfEveryWidthGiveTheSpanStagesPixels)
{
    auto wedges = []
    {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 12);
        for (int i = 0; i < 12; ++i)
        {
            const float x = 32.0f * static_cast<float>(i % 6) + 2.7f * static_cast<float>(i) + 0.35f;
            const float y = 20.5f + 41.0f * static_cast<float>(i / 6),
                        width = 34.0f + static_cast<float>(i % 5);
            const float depth = 0.25f + 0.03f * static_cast<float>(i);
            const uint32_t rgba = 0x30507090u + 0x1D2B3947u * static_cast<uint32_t>(i);
            const float s = 0.1f * static_cast<float>(i % 4);
            Corner(x, y, depth, rgba, s, 0.1f);
            Corner(x + width, y + 38.0f, depth + 0.2f, rgba ^ 0x5F3F7F1Fu, s + 1.3f, 1.2f);
            Corner(x, y + 38.0f, depth + 0.1f, rgba + 0x20406080u, s, 1.4f);
        }
        GXEnd();
    };
    const std::pair<const char*, std::function<void()>> samples[] = {
        {"untextured",
         []
         {
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
         }},
        {"linear RGBA8 repeated", [&] { LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR); }},
        {"linear IA8 clamped", [&] { LoadTexture(m_ia8, 24, 16, GX_TF_IA8, GX_CLAMP, GX_LINEAR); }},
        {"nearest C8 (decoded) mirrored", [&] { LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_MIRROR, GX_NEAR); }},
    };
    for (size_t which = 0; which < std::size(samples); ++which)
        for (const NamedBlend& blend : NARROW_ROW_BLENDS)
        {
            auto setUp = [&]
            {
                if (which > 0)
                {
                    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
                    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
                }
                samples[which].second();
                GXSetBlendMode(blend.m_mode, blend.m_source, blend.m_destination, GX_LO_CLEAR);
            };
            auto scene = [&]
            {
                GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                wedges();
                GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
                wedges();
            };
            ExpectSpanStagesPixels(std::string(samples[which].first) + ", " + blend.m_name, setUp, scene);
        }
}

// Many small triangles of one draw state in the same tiles (a particle burst's), each unlike the one before:
// flat or varying colours, flat or sloped depth, inside the clip volume or cut by it, and now and then one
// whose box holds a quarter of the texture's texels (which decodes it whole). A shader a tile thread took
// over from the triangle before must shade each as its own, as the span stages do: drawn as one primitive,
// and in batches of twelve that each load the texture again (a state alike to the one before but for its
// decoded copy, whose shaders the next batch's triangles take over), every third with another stage.
TEST_F(GXPacked, SmallTrianglesOfOneStateEachGiveTheSpanStagesPixels)
{
    constexpr int BATCH = 12;
    auto draw = [&](bool batches) {
        for (int i = 0; i < 96; ++i)
        {
            if (i % BATCH == 0 && (batches || i == 0))
            {
                if (batches)
                {
                    GXLoadTexObj(&m_objects[GX_TEXMAP0], GX_TEXMAP0);
                    // Every third batch's stage differs: its state is not alike to the one before.
                    GXSetTevOp(GX_TEVSTAGE0, i / BATCH % 3 == 2 ? GX_DECAL : GX_MODULATE);
                }
                GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>(3 * (batches ? BATCH : 96)));
            }
            const float x = 20.5f + static_cast<float>(i % 12) * 4.75f, y = 30.25f + static_cast<float>(i / 12) * 3.5f;
            const float size = i % 7 == 0 ? 14.0f : 5.5f;
            const float depth = 0.2f + 0.007f * static_cast<float>(i), slope = i % 3 == 0 ? 0.0f : 0.15f;
            const bool flat = i % 2 == 0;
            const uint32_t rgba = 0x10305070u + 0x0B1D2F01u * static_cast<uint32_t>(i);
            // Every eleventh one reaches past the near plane at its first corner.
            const float near = i % 11 == 5 ? -1.5f : depth;
            Corner(x, y, near, rgba, 0.1f * static_cast<float>(i % 5), 0.3f);
            Corner(x + size, y + 0.5f, depth + slope, flat ? rgba : rgba ^ 0x7F7F7F00u, 0.9f, 0.2f);
            Corner(x + 1.5f, y + size * 0.75f, depth + slope * 0.5f, flat ? rgba : rgba + 0x40000040u, 0.4f, 1.1f);
            if (i % BATCH == BATCH - 1 && (batches || i == 95))
                GXEnd();
        }
    };
    const std::pair<const char*, std::function<void()>> setUps[] = {
        {"nearest paletted C8 (decoded) modulated, depth less-equal with update",
         [&] {
             LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_CLAMP, GX_NEAR);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
         }},
        {"linear RGBA8 modulated, source-alpha blend, no depth",
         [&] {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
             GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
         }},
    };
    for (const auto& [name, setUp] : setUps)
        for (bool batches : {false, true})
            for (int threads : {1, 4})
            {
                SetUp();
                HostGXSetThreadCount(threads);
                auto scene = [&] { draw(batches); };
                const Frame reference = Draw(setUp, false, scene);
                EXPECT_NE(std::count(reference.m_color.begin(), reference.m_color.end(), Rgb(40, 60, 80)),
                          static_cast<std::ptrdiff_t>(reference.m_color.size()))
                    << name;
                for (int lanes : {8, 16})
                {
                    HostGXSetPackedLanes(lanes);
                    if (HostGXGetPackedLanes() != lanes)
                        continue;
                    const Frame packed = Draw(setUp, true, scene);
                    EXPECT_TRUE(packed == reference)
                        << name << (batches ? ", in batches, " : ", ") << threads << " threads, " << lanes
                        << " lanes: first difference at " << FirstDifference(packed, reference);
                }
            }
}

// Billboard quads drawn as two triangles each, (a, b, d) and (d, c, a), a few pixels wide and turned: the
// halves of one in a tile are shaded in the same groups, each pixel with its own half's planes (the
// diagonal's pixel centres each its one half's). Some quads tilt away (1/w not flat), some have a colour at
// each corner, some cross a tile's edge, every fifth is drawn over the one before, and every seventh has c
// folded over the diagonal to b's side (halves that share the diagonal the same way round and overlap: shaded
// apart); drawn with no face culled, then each face. (Triangles that share pixels sharing no group: the
// narrow rows' tests.)
TEST_F(GXPacked, BillboardQuadHalvesGiveTheSpanStagesPixels)
{
    auto scene = []
    {
        Mtx44 projection;
        C_MTXPerspective(projection, 60.0f, 640.0f / 456.0f, 0.5f, 100.0f);
        GXSetProjection(projection, GX_PERSPECTIVE);
        // Each face culled in turn after none: a folded quad's halves of opposite windings, one culled, its
        // other half then followed by the next quad's first.
        for (GXCullMode cull : {GX_CULL_NONE, GX_CULL_FRONT, GX_CULL_BACK})
        {
            GXSetCullMode(cull);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6 * 150);
            for (int i = 0; i < 150; ++i)
            {
                const int place = i % 5 == 4 ? i - 1 : i;
                const float cx =
                    24.7f + static_cast<float>(place % 15) * 5.3f + (place % 15 == 7 ? 1.4f : 0.0f);
                const float cy = 20.2f + static_cast<float>(place / 15) * 4.9f;
                const float half = 1.5f + 0.6f * static_cast<float>(i % 4),
                            turn = 0.37f * static_cast<float>(i);
                const float depth = 0.3f + 0.005f * static_cast<float>(i), tilt = i % 3 == 0 ? 0.08f : 0.0f;
                const uint32_t rgba = 0x20406080u + 0x1B2D3F11u * static_cast<uint32_t>(i);
                const bool shaded = i % 2 == 1;
                const bool folded = i % 7 == 5;
                auto corner = [&](int k)
                {
                    const bool fold = folded && k == 2;
                    const float u = fold    ? 0.7f
                                    : k & 1 ? 1.0f
                                            : -1.0f,
                                v = fold    ? -0.3f
                                    : k & 2 ? 1.0f
                                            : -1.0f;
                    BillboardCorner(cx, cy, half, turn, u, v, 0.9f + 0.4f * depth + tilt * u,
                                    shaded ? rgba + 0x30405060u * static_cast<uint32_t>(k) : rgba, k);
                };
                for (int k : {0, 1, 3, 3, 2, 0})
                    corner(k);
            }
            GXEnd();
        }
    };
    const std::pair<const char*, std::function<void()>> setUps[] = {
        {"linear RGBA8 modulated, source-alpha blend, depth less-equal with update",
         [&]
         {
             LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_LINEAR);
             ModulateBlendAndWriteDepth();
         }},
        {"nearest paletted C8 (decoded), depth less without update",
         [&]
         {
             LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_REPEAT, GX_NEAR);
             GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
             GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
             GXSetZMode(GX_TRUE, GX_LESS, GX_FALSE);
         }},
        {"vertex colours alone, additive blend, depth not-equal with update",
         [] { AddVertexColours(GX_NEQUAL); }},
    };
    for (const auto& [name, setUp] : setUps)
        ExpectSpanStagesPixels(name, setUp, scene);
}

// Small billboard quads in clusters of two to four inside one tile each, (a, b, d) and (d, c, a): runs of up
// to eight triangles of a state in a tile, shaded in shared groups, each pixel with its own triangle's flat
// depth, 1/w, 1/q and colour (every quad at its own distance). The last quad of two clusters crosses the
// tile's right or bottom edge (drawn by each tile in its own part alone). In some clusters a quad lies over
// the one two before it (not the one it follows) or each over the first and so over the one before it (each
// shaded after the groups gathered before it), in some the state changes after the first quad (an alpha
// compare that passes where alpha is above 128), and in some the quads tilt away (no flat plane). Drawn
// again with the texture loaded before each quad of the clusters whose state stays (a batch each, as the
// particle renderer's: states alike but for their decoded copies, whose quads share the groups all the
// same).
TEST_F(GXPacked, RunsOfSmallQuadsInATileGiveTheSpanStagesPixels)
{
    auto scene = [this](bool reload)
    {
        Mtx44 projection;
        C_MTXPerspective(projection, 60.0f, 640.0f / 456.0f, 0.5f, 100.0f);
        GXSetProjection(projection, GX_PERSPECTIVE);
        for (int c = 0; c < 12; ++c)
        {
            const int quads = 2 + c % 3;
            const bool over = c % 4 == 1, changed = c % 4 == 3, tilted = c % 5 == 2,
                       reloaded = reload && !changed;
            const float tileX = 32.0f * static_cast<float>(2 + c % 6),
                        tileY = 32.0f * static_cast<float>(2 + c / 6);
            for (int j = 0; j < quads; ++j)
            {
                if (j == 0 || (changed && j == 1) || reloaded)
                {
                    if (j > 0)
                        GXEnd();
                    if (changed && j == 1)
                        GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
                    if (reloaded)
                        GXLoadTexObj(&m_objects[GX_TEXMAP0], GX_TEXMAP0);
                    GXBegin(GX_TRIANGLES, GX_VTXFMT0,
                            static_cast<uint16_t>(6 * ((changed && j == 0) || reloaded ? 1 : quads - j)));
                }
                const int place = over && j >= 2 ? j - 2 : c % 4 == 2 ? 0 : j;
                // The last quad of two clusters across the tile's right edge, and its bottom one.
                const bool across = c % 6 == 4 && j == quads - 1;
                const float cx = across && c < 6 ? tileX + 31.7f
                                                 : tileX + 7.3f + static_cast<float>(place % 2) * 10.1f +
                                                       (place != j ? 1.7f : 0.0f);
                const float cy = across && c >= 6 ? tileY + 31.7f
                                                  : tileY + 7.6f + static_cast<float>(place / 2) * 10.4f +
                                                        (place != j ? 1.1f : 0.0f);
                const float half = across ? 1.1f : 1.4f + 0.3f * static_cast<float>(j),
                            turn = 0.41f * static_cast<float>(c * 4 + j);
                const float depth = 0.3f + 0.011f * static_cast<float>(c * 4 + j);
                const uint32_t rgba = 0x30507090u + 0x1B2D3F11u * static_cast<uint32_t>(c * 4 + j);
                auto corner = [&](int k)
                {
                    const float u = k & 1 ? 1.0f : -1.0f, v = k & 2 ? 1.0f : -1.0f;
                    BillboardCorner(cx, cy, half, turn, u, v,
                                    0.9f + 0.4f * depth + (tilted ? 0.07f * u : 0.0f), rgba, k);
                };
                for (int k : {0, 1, 3, 3, 2, 0})
                    corner(k);
            }
            GXEnd();
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        }
    };
    auto linear = [&]
    {
        LoadTexture(m_rgba8, 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_LINEAR);
        ModulateBlendAndWriteDepth();
    };
    auto decoded = [&]
    {
        LoadTexture(m_c8, 16, 16, GX_TF_C8, GX_REPEAT, GX_NEAR);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetZMode(GX_TRUE, GX_LESS, GX_FALSE);
    };
    const std::tuple<const char*, std::function<void()>, bool> setUps[] = {
        {"linear RGBA8 modulated, source-alpha blend, depth less-equal with update", linear, false},
        {"vertex colours alone, additive blend, depth less with update", [] { AddVertexColours(GX_LESS); },
         false},
        {"linear RGBA8 loaded before each quad", linear, true},
        {"nearest paletted C8 (decoded) loaded before each quad, depth less without update", decoded, true},
    };
    for (const auto& [name, setUp, reload] : setUps)
        ExpectSpanStagesPixels(name, setUp, [&, reload = reload] { scene(reload); });
}
