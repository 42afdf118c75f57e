// LINEAR samples of a level read in place whose tiles hold one value over large parts of it (a picture of a
// few lights over black): through the packed pipeline, whose triangles take such a sample's value for their
// runs in a tile, and leave a tile's pixels as they were where their results then add or subtract a colour of
// 0 or fail the alpha compare, against the span stages.
#include "GXPackedFixture.h"
#include "gx/GXPixel.h"

#include <cmath>

namespace
{
// 96 x 80 RGBA8 texels: black (alpha 255) but for a white square, a band of colour with alpha 0, a corner of
// noise and one texel apart in the black.
std::vector<uint8_t> LightsOverBlack()
{
    constexpr int WIDTH = 96, HEIGHT = 80;
    std::vector<uint8_t> level(GXGetTexBufferSize(WIDTH, HEIGHT, GX_TF_RGBA8, GX_FALSE, 0));
    std::mt19937 random(5);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            int r = 0, g = 0, b = 0, a = 255;
            if (x >= 8 && x < 24 && y >= 8 && y < 24)
                r = g = b = 255;
            else if (y >= 40 && y < 52)
                r = 200, g = 100, b = 50, a = 0;
            else if ((x >= 60 && y >= 56) || (x == 70 && y == 20))
                r = random() & 255, g = random() & 255, b = random() & 255, a = random() & 255;
            uint8_t* tile = level.data() + ((y / 4) * (WIDTH / 4) + x / 4) * 64;
            const int at = ((y % 4) * 4 + x % 4) * 2;
            tile[at] = static_cast<uint8_t>(a), tile[at + 1] = static_cast<uint8_t>(r);
            tile[32 + at] = static_cast<uint8_t>(g), tile[33 + at] = static_cast<uint8_t>(b);
        }
    return level;
}

// The glow's two stages: the rasterised colour times a constant, then the colour's inputs (a, b, c, d) with
// the previous alpha times the texels'. Where `projected`, q varies a little across each picture (its
// coordinates are not affine).
void GlowStages(bool projected, GXColor konst, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                GXTevColorArg d)
{
    if (projected)
    {
        Mtx projection = {{1.0f, 0, 0, 0}, {0, 1.0f, 0, 0}, {0.002f, -0.001f, 0, 1.0f}};
        GXLoadTexMtxImm(projection, GX_TEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
    }
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevKColor(GX_KCOLOR0, konst);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, a, b, c, d);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}
} // namespace

// The picture magnified, at its own size, reduced and past its edges (clamped, repeated, mirrored), through
// coordinates affine and projected, added by
// its alpha over the scene as a glow is (the vertices' colour times a constant times the texels, an alpha
// compare that drops alpha 0), with the depth written or not, subtracted, replaced, and with the alpha
// compare failing where the texels' alpha is 0 before and after the depth compare.
TEST_F(GXPacked, UniformTilesGiveTheSpanStagesPixels)
{
    const std::vector<uint8_t> level = LightsOverBlack();
    const GXTexWrapMode wraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    auto pictures = []
    {
        Scene();
        TexturedRect(0.0f, 0.0f, 192.0f, 160.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFC0);
        TexturedRect(210.25f, 20.5f, 306.25f, 100.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0xC0E0FFFF);
        TexturedRect(330.0f, 10.0f, 380.5f, 52.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF);
        TexturedRect(20.0f, 200.0f, 620.0f, 450.0f, -0.3f, -0.2f, 1.4f, 1.3f, 0x80FF8080);
        // Black up to the white square's left (top) edge, the last column's (row's) texels just short of it
        // or reaching it.
        for (int i = 0; i < 16; ++i)
        {
            const float x = 400.0f + 14.0f * static_cast<float>(i % 8),
                        y = 60.0f + 30.0f * static_cast<float>(i / 8);
            const float edge = (7.15f + 0.075f * static_cast<float>(i)) / 96.0f;
            TexturedRect(x, y, x + 12.0f, y + 24.0f, edge - 12.0f / 96.0f, 0.15f, edge, 0.25f, 0xFFFFFFFF);
            TexturedRect(y + 200.0f, x - 360.0f, y + 224.0f, x - 348.0f, 0.15f, edge * 96.0f / 80.0f - 0.15f,
                         0.3f, edge * 96.0f / 80.0f, 0xFFFFFFFF);
        }
    };
    enum Blend
    {
        ADDED,
        ADDED_WRITING_DEPTH,
        SUBTRACTED,
        REPLACED,
        ALPHA_FAILS_LATE,
        ALPHA_FAILS_EARLY
    };
    for (bool projected : {false, true})
        for (GXTexWrapMode wrap : wraps)
            for (Blend blend :
                 {ADDED, ADDED_WRITING_DEPTH, SUBTRACTED, REPLACED, ALPHA_FAILS_LATE, ALPHA_FAILS_EARLY})
            {
                auto setUp = [&]
                {
                    LoadTexture(level, 96, 80, GX_TF_RGBA8, wrap, GX_LINEAR);
                    GlowStages(projected, {255, 255, 255, 204}, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC,
                               GX_CC_ZERO);
                    const bool alphaFails = blend == ALPHA_FAILS_LATE || blend == ALPHA_FAILS_EARLY;
                    GXSetAlphaCompare(alphaFails ? GX_GREATER : GX_GEQUAL, alphaFails ? 0 : 1, GX_AOP_AND,
                                      GX_ALWAYS, 0);
                    GXSetZCompLoc(blend == ALPHA_FAILS_EARLY ? GX_TRUE : GX_FALSE);
                    const bool depthWritten = blend == ADDED_WRITING_DEPTH || alphaFails;
                    GXSetZMode(GX_TRUE, depthWritten ? GX_LEQUAL : GX_ALWAYS,
                               depthWritten ? GX_TRUE : GX_FALSE);
                    if (blend == SUBTRACTED)
                        GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
                    else if (blend == REPLACED)
                        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
                    else
                        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
                };
                ExpectSpanStagesPixels(std::string(projected ? "projected, " : "") + "wrap " +
                                           std::to_string(wrap) + " blend " + std::to_string(blend),
                                       setUp, pictures);
            }
}

// The glow's colour varying over the picture (its vertices' colours differ), with the second stage's colour
// inputs in each arrangement whose result the uniform texels may or may not make one value: texels of 0 as
// c or as b (the colour left out), as both a and b (a * 256 whatever c), as a towards white (the colour
// left in), white as c (a left out, the colour where the texels are black), and the colour as d (never
// left out); added by alpha, and with the
// alpha compare failing where the texels' alpha is 0 whatever the colour (depth written after it).
TEST_F(GXPacked, UniformTilesUnderVaryingColoursGiveTheSpanStagesPixels)
{
    const std::vector<uint8_t> level = LightsOverBlack();
    auto pictures = []
    {
        Scene();
        auto gradedRect = [](float x0, float y0, float x1, float y1, float s1, float t1)
        {
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            Corner(x0, y0, 0.5f, 0xFF4020E0, 0.0f, 0.0f);
            Corner(x1, y0, 0.5f, 0x20FF80C0, s1, 0.0f);
            Corner(x1, y1, 0.5f, 0x4080FF30, s1, t1);
            Corner(x0, y1, 0.5f, 0xC0C0C0FF, 0.0f, t1);
            GXEnd();
        };
        gradedRect(0.0f, 0.0f, 192.0f, 160.0f, 1.0f, 1.0f);       // half a texel a pixel, as the glow
        gradedRect(220.5f, 250.25f, 604.5f, 410.25f, 2.0f, 1.0f); // reduced across, repeated past the edge
    };
    struct Inputs
    {
        const char* m_name;
        GXTevColorArg m_a, m_b, m_c, m_d;
    };
    const Inputs arrangements[] = {
        {"colour times texels", GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO},
        {"texels times colour", GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO},
        {"texels both ends", GX_CC_TEXC, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO},
        {"texels towards white by colour", GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV, GX_CC_ZERO},
        {"colour towards 0 by texels", GX_CC_CPREV, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ZERO},
        {"texels plus colour", GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV},
    };
    for (bool projected : {false, true})
        for (const Inputs& inputs : arrangements)
            for (bool alphaFails : {false, true})
            {
                auto setUp = [&]
                {
                    LoadTexture(level, 96, 80, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR);
                    GlowStages(projected, {255, 230, 255, 204}, inputs.m_a, inputs.m_b, inputs.m_c,
                               inputs.m_d);
                    GXSetAlphaCompare(alphaFails ? GX_GREATER : GX_GEQUAL, alphaFails ? 0 : 1, GX_AOP_AND,
                                      GX_ALWAYS, 0);
                    GXSetZCompLoc(GX_FALSE);
                    GXSetZMode(GX_TRUE, alphaFails ? GX_LEQUAL : GX_ALWAYS, alphaFails ? GX_TRUE : GX_FALSE);
                    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
                };
                ExpectSpanStagesPixels(std::string(projected ? "projected, " : "") + inputs.m_name +
                                           (alphaFails ? ", alpha fails" : ""),
                                       setUp, pictures);
            }
    // Under a white constant the stages are the vertices' colour times the texels, run as one routine (whose
    // ops the uniform tiles' check runs one by one).
    ExpectSpanStagesPixels(
        "colour times texels, a white constant",
        [&]
        {
            LoadTexture(level, 96, 80, GX_TF_RGBA8, GX_REPEAT, GX_LINEAR);
            GlowStages(false, {255, 255, 255, 255}, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
        },
        pictures);
}

// Coordinates whose q falls through 0 inside a tile: the texels of its corners lie in black tiles (near the
// first column or row, or past it, clamped), but those of the pixels about the pole run out to the last
// column (row), which the noise's tiles hold, and the pole lies in a group's second half, so that only a
// look at every pixel of both halves finds it.
TEST_F(GXPacked, UniformTilesAboutAVanishingQGiveTheSpanStagesPixels)
{
    const std::vector<uint8_t> level = LightsOverBlack();
    auto pictures = []
    {
        Scene();
        // q' = 1 - 2s with s' = s and t' / q' on row 60.5 (black up to column 60, noise past it); then the
        // same down t on column 70.5 (black in the first rows, noise in the last).
        const float row = 60.5f / 80.0f, column = 70.5f / 96.0f;
        Mtx acrossS = {{1.0f, 0, 0, 0}, {-2.0f * row, 0, 0, row}, {-2.0f, 0, 0, 1.0f}};
        Mtx acrossT = {{0, -2.0f * column, 0, column}, {0, 1.0f, 0, 0}, {0, -2.0f, 0, 1.0f}};
        GXLoadTexMtxImm(acrossS, GX_TEXMTX0, GX_MTX3x4);
        TexturedRect(32.0f, 32.0f, 62.0f, 40.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF);
        GXLoadTexMtxImm(acrossT, GX_TEXMTX0, GX_MTX3x4);
        TexturedRect(96.0f, 64.0f, 104.0f, 94.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF);
    };
    ExpectSpanStagesPixels(
        "q through 0",
        [&]
        {
            LoadTexture(level, 96, 80, GX_TF_RGBA8, GX_CLAMP, GX_LINEAR);
            GlowStages(true, {255, 255, 255, 204}, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
        },
        pictures);
}

namespace
{
// A group's value of a projected coordinate at pixel (x, y): ((p0 + p1 fx) + p2 fy) / q in float.
float GroupValueAt(const float* planes, int k, int x, int y, float originX, float originY)
{
    const float fx = static_cast<float>(x) + 0.5f - originX, fy = static_cast<float>(y) + 0.5f - originY;
    const float* p = planes + 3 * k;
    const float* q = planes + 6;
    return ((p[0] + p[1] * fx) + p[2] * fy) * (1.0f / ((q[0] + q[1] * fx) + q[2] * fy));
}
} // namespace

// The bounds of the s and t of a box's pixels against every pixel's value: random planes of every scale
// (terms that cancel among them), and those of a texture seen in perspective, whose bounds lie within a
// hundred-thousandth of the size of the coordinate's terms over q of the corners' values; none where q
// changes sign in the box.
TEST(GXPackedBounds, CoordinatesInBoxHoldEveryPixelsValue)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), positive(0.05f, 1.0f);
    int bounded = 0;
    for (int plane = 0; plane < 4000; ++plane)
    {
        const bool perspective = plane % 2 == 0;
        const float scale = std::ldexp(1.0f, static_cast<int>(random() % 40) - 20);
        float planes[9];
        for (int i = 0; i < 9; ++i)
            planes[i] = unit(random) * scale * (i % 3 == 0 ? 1000.0f : 1.0f);
        if (perspective)
        {
            // Texels across a few hundred pixels, q falling by up to a half over the screen.
            for (int k = 0; k < 2; ++k)
                planes[3 * k] = positive(random) * scale, planes[3 * k + 1] = unit(random) * scale / 300.0f,
                           planes[3 * k + 2] = unit(random) * scale / 300.0f;
            planes[6] = scale, planes[7] = unit(random) * scale / 1200.0f,
            planes[8] = unit(random) * scale / 1200.0f;
        }
        const float originX = static_cast<float>(random() % 640) + 0.25f * static_cast<float>(random() % 4);
        const float originY = static_cast<float>(random() % 480);
        const int x0 = static_cast<int>(random() % 640), y0 = static_cast<int>(random() % 480);
        const int x1 = x0 + static_cast<int>(random() % 64), y1 = y0 + static_cast<int>(random() % 16);
        auto offset = [](int pixel, float origin) { return static_cast<float>(pixel) + 0.5f - origin; };
        double low[2], high[2];
        const bool found = gx::CoordinatesInBox(planes, offset(x0, originX), offset(x1, originX),
                                                offset(y0, originY), offset(y1, originY), low, high);
        // q (in double) at a corner, and the size of a coordinate's terms over it.
        auto at = [&](const float* p, int x, int y)
        {
            const double fx = offset(x, originX), fy = offset(y, originY);
            return std::pair<double, double>((static_cast<double>(p[0]) + p[1] * fx) + p[2] * fy,
                                             std::fabs(p[0]) + std::fabs(p[1] * fx) + std::fabs(p[2] * fy));
        };
        const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
        double qLeast = std::numeric_limits<double>::infinity(), qGreatest = -qLeast;
        for (int x : xs)
            for (int y : ys)
                qLeast = std::min(qLeast, at(planes + 6, x, y).first),
                qGreatest = std::max(qGreatest, at(planes + 6, x, y).first);
        if (qLeast < -1e-6 * scale && qGreatest > 1e-6 * scale)
        {
            ASSERT_FALSE(found) << "plane " << plane;
        }
        if (!found)
            continue;
        ++bounded;
        for (int k = 0; k < 2; ++k)
        {
            double least = std::numeric_limits<double>::infinity(), greatest = -least;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    const double value = GroupValueAt(planes, k, x, y, originX, originY);
                    ASSERT_TRUE(low[k] <= value && value <= high[k])
                        << "plane " << plane << " coordinate " << k << " at " << x << ", " << y << ": "
                        << value << " outside " << low[k] << ".." << high[k];
                    least = std::min(least, value), greatest = std::max(greatest, value);
                }
            if (perspective)
            {
                double size = 0.0;
                for (int x : xs)
                    for (int y : ys)
                        size = std::max(size, at(planes + 3 * k, x, y).second /
                                                  std::fabs(at(planes + 6, x, y).first));
                ASSERT_LE(high[k] - low[k], greatest - least + 1e-5 * size) << "plane " << plane;
            }
        }
    }
    EXPECT_GT(bounded, 3000);
}
