// Software GX pixels: coverage under the fill rule, depth, blending, alpha compare, culling, scissor,
// lighting, points, and identical pixels on several threads. Expected pixels are computed here.
#include "GXFixture.h"
#include "gx/GXInternal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Each pixel drawn adds 10 to red: a count of how often it was covered.
void AdditiveCount()
{
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
}
} // namespace

using GXRaster = GXFixture;

TEST_F(GXRaster, TwoTrianglesOfASquareCoverEachPixelCentreOnce)
{
    AdditiveCount();
    // The square [0.5, 4.5) holds the centres of pixels 0..3 on both axes; its diagonal is shared.
    Triangle(0.5f, 0.5f, 4.5f, 0.5f, 0.5f, 4.5f, 0x0A0000FF);
    Triangle(4.5f, 0.5f, 4.5f, 4.5f, 0.5f, 4.5f, 0x0A0000FF);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(Pixel(x, y), x < 4 && y < 4 ? Rgb(10, 0, 0) : 0u) << x << "," << y;
}

TEST_F(GXRaster, FanOfTrianglesSharingEdgesDrawsEveryPixelOnce)
{
    AdditiveCount();
    // A fan around a centre that is not on the pixel grid, with edges through pixel centres.
    const float cx = 20.5f, cy = 20.5f;
    const int spokes = 12;
    std::vector<float> px, py;
    for (int i = 0; i <= spokes; ++i)
    {
        const double angle = 2.0 * 3.14159265358979 * i / spokes;
        px.push_back(cx + static_cast<float>(std::round(15.0 * std::cos(angle))));
        py.push_back(cy + static_cast<float>(std::round(15.0 * std::sin(angle))));
    }
    for (int i = 0; i < spokes; ++i)
        Triangle(cx, cy, px[i], py[i], px[i + 1], py[i + 1], 0x0A0000FF);
    int covered = 0;
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 45; ++x)
        {
            const uint32_t value = Pixel(x, y);
            ASSERT_TRUE(value == 0 || value == Rgb(10, 0, 0)) << x << "," << y << " drawn more than once";
            covered += value != 0;
            // The centre pixel and its neighbours lie strictly inside.
            if (std::abs(x - 20) <= 3 && std::abs(y - 20) <= 3)
            {
                EXPECT_EQ(value, Rgb(10, 0, 0));
            }
        }
    EXPECT_GT(covered, 500);
}

namespace
{
// Whether the pixel centre (px, py) lies in the triangle of corners (xs[i], ys[i]), all in 1/16 pixel, by
// the fill rule: inside, or on a top edge (horizontal, the triangle below) or a left edge (the triangle to
// its right).
bool CoversCentre(const int64_t* xs, const int64_t* ys, int64_t px, int64_t py)
{
    const int64_t area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
    if (area == 0)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const int64_t side = ((xs[j] - xs[i]) * (py - ys[i]) - (ys[j] - ys[i]) * (px - xs[i])) * (area > 0 ? 1 : -1);
        if (side < 0)
            return false;
        if (side > 0)
            continue;
        const bool top = ys[i] == ys[j] && ys[k] > ys[i];
        const int64_t dy = ys[j] - ys[i];
        const bool left = dy != 0 && ((xs[k] - xs[i]) * dy - (xs[j] - xs[i]) * (ys[k] - ys[i])) * (dy > 0 ? 1 : -1) > 0;
        if (!top && !left)
            return false;
    }
    return true;
}
} // namespace

// Triangles of every slope and size, corners on the 1/16 grid (wide ones crossing many tiles, slivers, ones
// with a horizontal or a vertical edge, ones with their corners on pixel centres), on one tile thread and on
// four: each covers exactly the pixel centres the fill rule gives it, found here edge by edge.
TEST_F(GXRaster, RandomTrianglesCoverThePixelCentresOfTheFillRule)
{
    AdditiveCount();
    for (int threads : {1, 4})
    {
        HostGXSetThreadCount(threads);
        uint32_t seed = 12345;
        auto next = [&](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
        };
        for (int n = 0; n < 120; ++n)
        {
            // Spans in 1/16 pixel: a few pixels, a few tiles, the whole screen.
            const int span = n % 3 == 0 ? 16 * 12 : (n % 3 == 1 ? 16 * 90 : 16 * 456);
            const int originX = next(16 * 640 - span), originY = next(16 * 456 - std::min(span, 16 * 455));
            int64_t xs[3], ys[3];
            for (int i = 0; i < 3; ++i)
            {
                xs[i] = originX + next(span);
                ys[i] = originY + next(std::min(span, 16 * 455));
                if (n % 4 == 3) // on a pixel centre
                    xs[i] = xs[i] / 16 * 16 + 8, ys[i] = ys[i] / 16 * 16 + 8;
            }
            if (n % 5 == 4) // a horizontal or a vertical edge
                (n % 2 ? ys[1] : xs[1]) = n % 2 ? ys[0] : xs[0];
            ClearEfb({0, 0, 0, 255});
            Triangle(xs[0] / 16.0f, ys[0] / 16.0f, xs[1] / 16.0f, ys[1] / 16.0f, xs[2] / 16.0f, ys[2] / 16.0f,
                     0x0A0000FF);
            GXDrawDone();
            const int64_t minX = std::min({xs[0], xs[1], xs[2]}) / 16, maxX = std::max({xs[0], xs[1], xs[2]}) / 16;
            const int64_t minY = std::min({ys[0], ys[1], ys[2]}) / 16, maxY = std::max({ys[0], ys[1], ys[2]}) / 16;
            int wrong = 0;
            for (int64_t y = std::max<int64_t>(0, minY - 1); y <= std::min<int64_t>(455, maxY + 1); ++y)
                for (int64_t x = std::max<int64_t>(0, minX - 1); x <= std::min<int64_t>(639, maxX + 1); ++x)
                {
                    const uint32_t expected = CoversCentre(xs, ys, 16 * x + 8, 16 * y + 8) ? Rgb(10, 0, 0) : 0u;
                    const uint32_t pixel = Pixel(static_cast<int>(x), static_cast<int>(y));
                    if (pixel != expected && ++wrong <= 3)
                        ADD_FAILURE() << threads << " threads, triangle " << n << " pixel " << x << "," << y
                                      << ": " << pixel;
                }
            ASSERT_EQ(wrong, 0) << threads << " threads, triangle " << n;
        }
    }
}

TEST_F(GXRaster, TopAndLeftEdgesAreInsideBottomAndRightAreNot)
{
    AdditiveCount();
    // Centres on all four edges of [2.5, 5.5] x [3.5, 6.5]: columns 2..4 and rows 3..5 are drawn.
    Rect(2.5f, 3.5f, 5.5f, 6.5f, 0x0A0000FF);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(Pixel(x, y), (x >= 2 && x <= 4 && y >= 3 && y <= 5) ? Rgb(10, 0, 0) : 0u) << x << "," << y;
}

TEST_F(GXRaster, SubPixelPositionsSnapToSixteenths)
{
    // 1/40 of a pixel left of a centre snaps onto it (a left edge: inside); 1/10 stays left (outside).
    Rect(3.5f - 1.0f / 40.0f, 0.0f, 10.0f, 1.0f, 0xFF0000FF);
    Rect(3.5f + 1.0f / 10.0f, 2.0f, 10.0f, 3.0f, 0xFF0000FF);
    EXPECT_EQ(Pixel(3, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Pixel(3, 2), 0u);
    EXPECT_EQ(Pixel(4, 2), Rgb(255, 0, 0));
}

TEST_F(GXRaster, DepthCompareAndUpdateFollowTheFunction)
{
    struct Case
    {
        GXCompare function;
        bool drawnNearer, drawnEqual, drawnFarther;
    };
    const Case cases[] = {
        {GX_NEVER, false, false, false},  {GX_LESS, true, false, false},   {GX_EQUAL, false, true, false},
        {GX_LEQUAL, true, true, false},   {GX_GREATER, false, false, true}, {GX_NEQUAL, true, false, true},
        {GX_GEQUAL, false, true, true},   {GX_ALWAYS, true, true, true},
    };
    for (const Case& test : cases)
    {
        ClearEfb({0, 0, 0, 255}, 0xFFFFFF);
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        Rect(0, 0, 3, 1, 0x000000FF, 0.5f); // depth 0.5 in three pixels
        GXSetZMode(GX_TRUE, test.function, GX_TRUE);
        Rect(0, 0, 1, 1, 0xFF0000FF, 0.25f);
        Rect(1, 0, 2, 1, 0xFF0000FF, 0.5f);
        Rect(2, 0, 3, 1, 0xFF0000FF, 0.75f);
        const bool drawn[3] = {test.drawnNearer, test.drawnEqual, test.drawnFarther};
        const double depths[3] = {0.25, 0.5, 0.75};
        for (int x = 0; x < 3; ++x)
        {
            EXPECT_EQ(Pixel(x, 0), drawn[x] ? Rgb(255, 0, 0) : 0u) << "function " << test.function << " x " << x;
            EXPECT_EQ(Depth(x, 0), Z24(drawn[x] ? depths[x] : 0.5)) << "function " << test.function << " x " << x;
        }
    }
}

TEST_F(GXRaster, DepthWithoutUpdateKeepsTheBufferAndDepthIsInterpolated)
{
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    Rect(0, 0, 4, 4, 0xFF0000FF, 0.3f);
    EXPECT_EQ(Pixel(1, 1), Rgb(255, 0, 0));
    EXPECT_EQ(Depth(1, 1), 0xFFFFFFu);

    // Depth from 0 at x = 0 to 1 at x = 64: pixel x has depth (x + 0.5) / 64.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(0, 10, 0.0f, 0xFFFFFFFF);
    Vertex(64, 10, 1.0f, 0xFFFFFFFF);
    Vertex(64, 11, 1.0f, 0xFFFFFFFF);
    Vertex(0, 11, 0.0f, 0xFFFFFFFF);
    GXEnd();
    for (int x : {0, 17, 63})
        EXPECT_NEAR(static_cast<double>(Depth(x, 10)), (x + 0.5) / 64.0 * 0xFFFFFF, 2.0) << x;
}

TEST_F(GXRaster, PokeZBlocksLaterPixelsBehindIt)
{
    GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
    GXPokeZ(5, 5, 0x100000);
    Rect(0, 0, 10, 10, 0x00FF00FF, 0.5f);
    EXPECT_EQ(Pixel(5, 5), 0u);
    EXPECT_EQ(Depth(5, 5), 0x100000u);
    EXPECT_EQ(Pixel(4, 5), Rgb(0, 255, 0));
}

TEST_F(GXRaster, PokeZLandsAfterTheDrawsIssuedBeforeIt)
{
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Rect(0, 0, 10, 10, 0x00FF00FF, 0.5f);
    GXPokeZ(5, 5, 0x100000);
    EXPECT_EQ(Depth(5, 5), 0x100000u);
    EXPECT_NE(Depth(4, 5), 0x100000u);
    EXPECT_EQ(Pixel(5, 5), Rgb(0, 255, 0));
}

// A tile's depth bounds let a compare that passes everywhere and writes nothing skip the depth reads, and
// one that fails everywhere skip the triangle: every depth write must reach them (a poke, a clear of part of a
// tile, a draw over part of one), and the quad drawn after them still compares where they leave it unsure
// (the last case's drawn pixel lies in the next tile).
TEST_F(GXRaster, DepthCompareWithoutUpdateSeesEveryEarlierDepthWrite)
{
    struct Case
    {
        const char* name;
        uint32_t clearDepth;
        GXCompare function; // of the green quad at depth 0.5, no update
        void (*before)(GXRaster*);
        int keptX, keptY;   // a pixel the quad leaves as it was
        uint32_t kept;
        int drawnX, drawnY; // a pixel of the same tile that it draws
    };
    alignas(32) static uint8_t copied[64];
    const Case cases[] = {
        {"poke", GX_MAX_Z24, GX_LESS, [](GXRaster*) { GXPokeZ(5, 5, 0x100000); }, 5, 5, 0u, 4, 5},
        {"part of a tile cleared", GX_MAX_Z24, GX_LESS,
         [](GXRaster*) {
             GXSetCopyClear({0, 0, 255, 255}, 0);
             GXSetTexCopySrc(8, 8, 4, 4);
             GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
             GXCopyTex(copied, GX_TRUE);
         },
         9, 9, Rgb(0, 0, 255), 12, 12},
        {"part of a tile drawn", GX_MAX_Z24, GX_LESS,
         [](GXRaster*) {
             GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
             Rect(0, 0, 4, 4, 0xFF0000FF, 0.25f);
         },
         1, 1, Rgb(255, 0, 0), 12, 12},
        {"greater than a poke", 0, GX_GREATER, [](GXRaster*) { GXPokeZ(40, 40, GX_MAX_Z24); }, 40, 40, 0u, 41, 40},
        {"all of a tile nearer", GX_MAX_Z24, GX_LEQUAL,
         [](GXRaster*) {
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
             Rect(0, 0, 32, 32, 0xFF0000FF, 0.25f);
         },
         31, 31, Rgb(255, 0, 0), 32, 31},
    };
    for (const Case& test : cases)
    {
        ClearEfb({0, 0, 0, 255}, test.clearDepth);
        test.before(this);
        GXSetZMode(GX_TRUE, test.function, GX_FALSE);
        Rect(0, 0, 64, 64, 0x00FF00FF, 0.5f);
        EXPECT_EQ(Pixel(test.keptX, test.keptY), test.kept) << test.name;
        EXPECT_EQ(Pixel(48, 48), Rgb(0, 255, 0)) << test.name;
        EXPECT_EQ(Pixel(test.drawnX, test.drawnY), Rgb(0, 255, 0)) << test.name;
        EXPECT_EQ(Depth(48, 48), test.clearDepth) << test.name;
    }
}

TEST_F(GXRaster, EachBlendModeMixesAsItsFactorsSay)
{
    struct Case
    {
        GXBlendMode mode;
        GXBlendFactor source, destination;
    };
    const Case cases[] = {
        {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO},         {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
        {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO},     {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE},
        {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE},    {GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO},
        {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE},
    };
    const int dst[3] = {200, 100, 40};
    const int src[4] = {90, 180, 250, 64};
    for (const Case& test : cases)
    {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        Rect(0, 0, 2, 2, static_cast<uint32_t>(dst[0] << 24 | dst[1] << 16 | dst[2] << 8 | 255));
        GXSetBlendMode(test.mode, test.source, test.destination, GX_LO_CLEAR);
        Rect(0, 0, 2, 2, static_cast<uint32_t>(src[0] << 24 | src[1] << 16 | src[2] << 8 | src[3]));
        int expected[3];
        for (int c = 0; c < 3; ++c)
        {
            auto factor = [&](GXBlendFactor f, bool isSource) {
                switch (f)
                {
                case GX_BL_ZERO: return 0;
                case GX_BL_ONE: return 255;
                case GX_BL_SRCCLR: return isSource ? dst[c] : src[c];
                case GX_BL_SRCALPHA: return src[3];
                case GX_BL_INVSRCALPHA: return 255 - src[3];
                default: return -1;
                }
            };
            if (test.mode == GX_BM_NONE)
                expected[c] = src[c];
            else if (test.mode == GX_BM_SUBTRACT)
                expected[c] = std::max(dst[c] - src[c], 0);
            else
                expected[c] = std::min(255, (src[c] * factor(test.source, true) +
                                             dst[c] * factor(test.destination, false) + 127) / 255);
        }
        EXPECT_EQ(Pixel(1, 1), Rgb(expected[0], expected[1], expected[2]))
            << "mode " << test.mode << " " << test.source << "/" << test.destination;
    }
}

TEST_F(GXRaster, AlphaCompareRejectsPixelsAndLateDepthWritesOnlyPassingOnes)
{
    GXSetAlphaCompare(GX_GEQUAL, 128, GX_AOP_AND, GX_ALWAYS, 255);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetZCompLoc(GX_FALSE);
    Rect(0, 0, 1, 1, 0xFF000080, 0.25f); // alpha 128: passes
    Rect(1, 0, 2, 1, 0xFF00007F, 0.25f); // alpha 127: rejected
    EXPECT_EQ(Pixel(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Pixel(1, 0), 0u);
    EXPECT_EQ(Depth(0, 0), Z24(0.25));
    EXPECT_EQ(Depth(1, 0), 0xFFFFFFu) << "a rejected pixel writes no depth after texturing";

    GXSetZCompLoc(GX_TRUE);
    Rect(2, 0, 3, 1, 0xFF00007F, 0.25f);
    EXPECT_EQ(Pixel(2, 0), 0u);
    EXPECT_EQ(Depth(2, 0), Z24(0.25)) << "depth compared and written before texturing";

    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 255);
    Rect(3, 0, 4, 1, 0xFF000000, 0.25f);
    EXPECT_EQ(Pixel(3, 0), Rgb(255, 0, 0));
}

TEST_F(GXRaster, CullingDropsClockwiseFrontOrCounterClockwiseBackFaces)
{
    struct Case
    {
        GXCullMode mode;
        bool clockwiseDrawn, counterDrawn;
    };
    const Case cases[] = {{GX_CULL_NONE, true, true},
                          {GX_CULL_FRONT, false, true},
                          {GX_CULL_BACK, true, false},
                          {GX_CULL_ALL, false, false}};
    for (const Case& test : cases)
    {
        ClearEfb({0, 0, 0, 255});
        GXSetCullMode(test.mode);
        Triangle(0, 0, 10, 0, 0, 10, 0xFF0000FF);    // right then down: clockwise on screen
        Triangle(20, 0, 20, 10, 30, 0, 0x00FF00FF);  // down then right: counter-clockwise
        EXPECT_EQ(Pixel(2, 2), test.clockwiseDrawn ? Rgb(255, 0, 0) : 0u) << test.mode;
        EXPECT_EQ(Pixel(22, 2), test.counterDrawn ? Rgb(0, 255, 0) : 0u) << test.mode;
    }
}

TEST_F(GXRaster, ScissorLimitsEveryPixel)
{
    GXSetScissor(10, 20, 5, 3);
    Rect(0, 0, 640, 456, 0xFFFFFFFF);
    int drawn = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool inside = x >= 10 && x < 15 && y >= 20 && y < 23;
            EXPECT_EQ(Pixel(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
            drawn += Pixel(x, y) != 0;
        }
    EXPECT_EQ(drawn, 15);
}

TEST_F(GXRaster, ViewportAndPerspectiveMapClipSpaceToPixels)
{
    Mtx44 perspective;
    C_MTXPerspective(perspective, 90.0f, 1.0f, 1.0f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    GXSetViewport(100, 100, 200, 200, 0, 1);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    // At z = -2 the view spans x in [-2, 2]: the square [-1, 1] covers the middle half of the viewport.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (auto [x, y] : {std::pair{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}})
    {
        GXPosition3f32(x, y, -2.0f);
        GXColor1u32(0xFF00FFFF);
    }
    GXEnd();
    EXPECT_EQ(Pixel(150, 150), Rgb(255, 0, 255));
    EXPECT_EQ(Pixel(249, 249), Rgb(255, 0, 255));
    EXPECT_EQ(Pixel(149, 150), 0u);
    EXPECT_EQ(Pixel(250, 200), 0u);
    // Depth: far + z/w * (far - near) with z/w = (-n/(f-n) * -2 - f n/(f-n)) / 2.
    const double ndcZ = (-1.0 / 99.0 * -2.0 - 100.0 / 99.0) / 2.0;
    EXPECT_NEAR(static_cast<double>(Depth(200, 200)), (1.0 + ndcZ) * 0xFFFFFF, 2.0);
}

TEST_F(GXRaster, NearPlaneClipsWhatLiesBehindTheEye)
{
    Mtx44 perspective;
    C_MTXPerspective(perspective, 90.0f, 640.0f / 456.0f, 1.0f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    GXSetCullMode(GX_CULL_NONE);
    // A floor running from behind the eye to far ahead: drawn below the horizon only, nothing crashes.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (auto [x, z] : {std::pair{-10.0f, 10.0f}, {10.0f, 10.0f}, {10.0f, -50.0f}, {-10.0f, -50.0f}})
    {
        GXPosition3f32(x, -1.0f, z);
        GXColor1u32(0x00FF00FF);
    }
    GXEnd();
    EXPECT_EQ(Pixel(320, 450), Rgb(0, 255, 0));
    EXPECT_EQ(Pixel(320, 200), 0u);
}

TEST_F(GXRaster, LitChannelAddsDiffuseAndAttenuatedLight)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, {20, 20, 20, 0});
    GXSetChanMatColor(GX_COLOR0A0, {200, 100, 50, 255});
    // Light 0 far along the normal's 60-degree direction (N.L = 0.5), no attenuation; light 1 behind.
    GXLightObj light0, light1;
    const float far = 1.0e6f;
    GXInitLightPos(&light0, far * 0.8660254f, 0.0f, far * 0.5f);
    GXInitLightDir(&light0, 0.0f, 0.0f, -1.0f);
    GXInitLightAttn(&light0, 1, 0, 0, 1, 0, 0);
    GXInitLightColor(&light0, {255, 255, 255, 255});
    GXInitLightPos(&light1, 0.0f, 0.0f, -far);
    GXInitLightAttn(&light1, 1, 0, 0, 1, 0, 0);
    GXInitLightColor(&light1, {255, 255, 255, 255});
    GXLoadLightObjImm(&light0, GX_LIGHT0);
    GXLoadLightObjImm(&light1, GX_LIGHT1);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXLoadNrmMtxImm(identity, GX_PNMTX0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 4.0f}, {0.0f, 4.0f}})
    {
        GXPosition3f32(x, y, -0.5f);
        GXNormal3f32(0.0f, 0.0f, 1.0f);
    }
    GXEnd();
    // clamp(20/255 + 0.5) * material; the light behind adds nothing (diffuse clamped at 0).
    const double light = 20.0 / 255.0 + 0.5;
    auto lit = [&](int material) { return static_cast<int>(std::floor(light * material + 0.5)); };
    EXPECT_EQ(Pixel(2, 2), Rgb(lit(200), lit(100), lit(50)));
}

TEST_F(GXRaster, PointsAreSquaresOfSizeOverSix)
{
    GXSetPointSize(24, GX_TO_ZERO); // 4 pixels
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    Vertex(10.0f, 10.0f, 0.5f, 0x0000FFFF);
    GXEnd();
    for (int y = 6; y < 14; ++y)
        for (int x = 6; x < 14; ++x)
            EXPECT_EQ(Pixel(x, y), (x >= 8 && x < 12 && y >= 8 && y < 12) ? Rgb(0, 0, 255) : 0u) << x << "," << y;
}

// A point's two halves share their planes and are drawn as one: each pixel whose centre lies in the square
// [x - size / 12, x + size / 12) on both axes (left and top edges in, right and bottom out) is covered once,
// also where the shared diagonal runs through pixel centres, the point spans tiles or the scissor cuts it.
TEST_F(GXRaster, PointsCoverEachPixelCentreOfTheirSquareOnce)
{
    struct Case
    {
        float x, y;
        int size; // sixths of a pixel
        const char* what;
    };
    const Case cases[] = {
        {10.0f, 10.0f, 24, "on the grid, diagonal through no centre"},
        {20.5f, 10.5f, 24, "diagonal through pixel centres"},
        {30.5f + 1.0f / 16, 10.5f - 3.0f / 16, 33, "off the grid, odd size"},
        {64.0f, 64.0f, 255, "over four tiles"},
        {100.25f, 20.75f, 6, "a pixel"},
        {120.0f, 20.0f, 60, "cut by the scissor's left edge"},
        {150.5f, 20.5f, 60, "cut by the scissor's top edge"},
    };
    // The scissor leaves out x below 118 and y below 18: the cut cases lose their left or top part.
    GXSetScissor(118, 18, 400, 400);
    AdditiveCount();
    for (const Case& point : cases)
    {
        GXSetPointSize(static_cast<uint8_t>(point.size), GX_TO_ZERO);
        GXBegin(GX_POINTS, GX_VTXFMT0, 1);
        Vertex(point.x, point.y, 0.5f, 0x0A0000FF);
        GXEnd();
    }
    for (const Case& point : cases)
    {
        const double half = point.size / 12.0;
        const double left = point.x - half, right = point.x + half, top = point.y - half, bottom = point.y + half;
        for (int y = static_cast<int>(top) - 2; y < static_cast<int>(bottom) + 2; ++y)
            for (int x = static_cast<int>(left) - 2; x < static_cast<int>(right) + 2; ++x)
            {
                const bool inside = x + 0.5 >= left && x + 0.5 < right && y + 0.5 >= top && y + 0.5 < bottom &&
                                    x >= 118 && y >= 18;
                ASSERT_EQ(Pixel(x, y), inside ? Rgb(10, 0, 0) : 0u) << point.what << ": " << x << "," << y;
            }
    }
}

class GXRasterThreads : public GXFixture
{
protected:
    // Sixty overlapping blended triangles with depth, drawn and read back (colour and depth).
    std::vector<uint32_t> DrawOverlappingTriangles();
    // The frame drawn so far, its colour and depth in one word a pixel.
    static std::vector<uint32_t> Frame()
    {
        GXDrawDone();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 640; ++x)
                pixels.push_back(Pixel(x, y) ^ Depth(x, y) << 8);
        return pixels;
    }
};

std::vector<uint32_t> GXRasterThreads::DrawOverlappingTriangles()
{
    ClearEfb({10, 20, 30, 255});
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    for (int i = 0; i < 60; ++i)
    {
        const float x = static_cast<float>((i * 97) % 600), y = static_cast<float>((i * 53) % 420);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        Vertex(x, y, 0.1f + 0.01f * (i % 50), 0xFF000080u | static_cast<uint32_t>(i * 4) << 16);
        Vertex(x + 90.3f, y + 17.7f, 0.9f, 0x00FF00C0);
        Vertex(x + 13.1f, y + 80.9f, 0.4f, 0x0000FFFF);
        GXEnd();
    }
    return Frame();
}

TEST_F(GXRasterThreads, TilesOnSeveralThreadsGiveTheSamePixels)
{
    const std::vector<uint32_t> single = DrawOverlappingTriangles();
    HostGXSetThreadCount(4);
    const std::vector<uint32_t> several = DrawOverlappingTriangles();
    EXPECT_TRUE(single == several);
}

// Work is handed to the tile threads while they still look for more (frames back to back) and once they
// sleep (after a pause): every frame gives the pixels of one thread.
TEST_F(GXRasterThreads, FramesHandedToWakingAndSleepingThreadsGiveTheSamePixels)
{
    const std::vector<uint32_t> single = DrawOverlappingTriangles();
    HostGXSetThreadCount(4);
    for (int frame = 0; frame < 12; ++frame)
    {
        if (frame % 4 == 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(DrawOverlappingTriangles() == single) << "frame " << frame;
    }
}

// A quad's halves (a, b, c) and (a, c, d) drawn from GX_QUADS give the pixels of the same two triangles drawn
// from GX_TRIANGLES: rectangles whose halves share their planes (on the grid, the diagonal through pixel
// centres, a gradient that is linear over the rectangle), corners whose colours no plane holds, a quad
// concave at c (halves whose rows' runs lie apart), bowties (halves of opposite windings, the first or the
// second culled with back faces culled) and one a corner of which lies past the far plane (clipped); one short
// primitive and one long enough for parts (601 quads, whose parts on four threads cut a quad in two), on one
// and four threads, both pipelines, blended and depth-tested so that a pixel covered twice or missed shows.
TEST_F(GXRasterThreads, QuadsGiveThePixelsOfTheirTwoTriangles)
{
    struct Corner
    {
        float x, y, depth;
        uint32_t rgba;
    };
    struct Quad
    {
        Corner corners[4];
    };
    std::vector<Quad> shortList = {
        {{{10, 10, 0.5f, 0xFF000080}, {74, 10, 0.5f, 0xFF000080}, {74, 74, 0.5f, 0xFF000080}, {10, 74, 0.5f, 0xFF000080}}},
        {{{100.5f, 10.5f, 0.3f, 0x00FF0080}, {140.5f, 10.5f, 0.3f, 0x00FF0080}, {140.5f, 50.5f, 0.6f, 0x00FF0080},
          {100.5f, 50.5f, 0.6f, 0x00FF0080}}},
        {{{150, 10, 0.5f, 0x102030A0}, {182, 10, 0.5f, 0x304050A0}, {182, 42, 0.5f, 0x506070A0}, {150, 42, 0.5f, 0x304050A0}}},
        {{{190, 10, 0.5f, 0xFF0000FF}, {230, 12, 0.4f, 0x00FF0040}, {228, 50, 0.7f, 0x0000FFC0}, {192, 47, 0.5f, 0xFFFFFF10}}},
        {{{240, 10, 0.5f, 0x80808080}, {320, 10, 0.5f, 0x80808080}, {270, 30, 0.5f, 0x80808080}, {240, 80, 0.5f, 0x80808080}}},
        {{{340, 10, 0.5f, 0x20C0E080}, {400, 70, 0.5f, 0x20C0E080}, {400, 10, 0.5f, 0x20C0E080}, {340, 70, 0.5f, 0x20C0E080}}},
        {{{500, 10, 0.5f, 0xE0208080}, {560, 10, 0.5f, 0xE0208080}, {500, 70, 0.5f, 0xE0208080}, {560, 70, 0.5f, 0xE0208080}}},
        {{{420, 10, 0.5f, 0xC0C02080}, {480, 10, 0.5f, 0xC0C02080}, {480, 70, 1.6f, 0xC0C02080}, {420, 70, 0.5f, 0xC0C02080}}},
    };
    std::vector<Quad> longList;
    for (int i = 0; i < 601; ++i)
    {
        const float x = static_cast<float>(i % 40 * 16), y = 100.0f + static_cast<float>(i / 40 * 16);
        const uint32_t rgba = 0x00000080u | static_cast<uint32_t>(i * 37 % 256) << 24 | static_cast<uint32_t>(i % 7) << 16;
        longList.push_back({{{x, y, 0.5f, rgba}, {x + 13, y, 0.5f, rgba}, {x + 13, y + 11.5f, 0.5f, rgba ^ 0x00FF0000u},
                             {x + (i % 3), y + 12, 0.5f, rgba}}});
    }
    auto draw = [&](bool quads, GXCullMode cull) {
        ClearEfb({10, 20, 30, 255});
        GXSetCullMode(cull);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        for (const std::vector<Quad>* list : {&shortList, &longList})
        {
            const int corners = quads ? 4 : 6;
            GXBegin(quads ? GX_QUADS : GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>(corners * list->size()));
            for (const Quad& quad : *list)
            {
                static const int QUAD_ORDER[4] = {0, 1, 2, 3}, TRIANGLES_ORDER[6] = {0, 1, 2, 0, 2, 3};
                const int* order = quads ? QUAD_ORDER : TRIANGLES_ORDER;
                for (int k = 0; k < corners; ++k)
                {
                    const Corner& corner = quad.corners[order[k]];
                    Vertex(corner.x, corner.y, corner.depth, corner.rgba);
                }
            }
            GXEnd();
        }
        return Frame();
    };
    for (GXCullMode cull : {GX_CULL_NONE, GX_CULL_BACK})
    {
        HostGXSetThreadCount(1);
        HostGXSetPackedPipeline(false);
        const std::vector<uint32_t> triangles = draw(false, cull);
        ASSERT_NE(triangles, draw(false, GX_CULL_ALL)) << "the quads draw something";
        for (int threads : {1, 4})
            for (bool packed : {false, true})
            {
                HostGXSetThreadCount(threads);
                HostGXSetPackedPipeline(packed);
                EXPECT_TRUE(draw(true, cull) == triangles) << "cull " << cull << ", " << threads << " threads, packed " << packed;
            }
    }
    HostGXSetPackedPipeline(true);
}

// A run handed to sleeping tile threads wakes a thread for each of its jobs, up to every thread (the thread
// that begins it wakes two, each woken one two more, while jobs are left): jobs that each wait until as many
// threads as there are jobs have joined are all taken by their own threads, after a pause long enough for
// every worker to sleep and back to back; runs of fewer jobs than threads too.
TEST_F(GXRasterThreads, ARunWakesAThreadForEachJob)
{
    constexpr int THREADS = 8;
    HostGXSetThreadCount(THREADS);
    for (int jobs : {THREADS, 2, 3, 5})
        for (int round = 0; round < 6; ++round)
        {
            if (round % 2 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::mutex lock;
            std::set<std::thread::id> joined;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            gx::RunOnThreads(jobs, [&](int) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    joined.insert(std::this_thread::get_id());
                }
                for (;;)
                {
                    {
                        std::lock_guard<std::mutex> hold(lock);
                        if (joined.size() == static_cast<size_t>(jobs))
                            return;
                    }
                    if (std::chrono::steady_clock::now() > deadline)
                        return;
                    std::this_thread::yield();
                }
            });
            EXPECT_EQ(joined.size(), static_cast<size_t>(jobs)) << jobs << " jobs, round " << round;
        }
}
