// Software GX pixels: coverage under the fill rule, depth, blending, alpha compare, culling, scissor,
// lighting, points, and identical pixels on several threads. Expected pixels are computed here.
#include "GXFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
// Each pixel drawn adds 10 to red: a count of how often it was covered.
void AdditiveCount()
{
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
}
} // namespace

struct PointCase
{
    float x, y;
    int size; // sixths of a pixel
    const char* what;
};

class GXRaster : public GXFixture
{
protected:
    // Draws each point once, counting coverage, and expects every pixel whose centre lies in its square
    // [x - size / 12, x + size / 12) on both axes (left and top edges in, right and bottom out) and at or past
    // the scissor's left and top to be covered once, the pixels around it not at all.
    template <size_t N> static void ExpectPointSquaresCoveredOnce(const PointCase (&cases)[N], int scissorLeft,
                                                                  int scissorTop)
    {
        AdditiveCount();
        for (const PointCase& point : cases)
        {
            GXSetPointSize(static_cast<uint8_t>(point.size), GX_TO_ZERO);
            GXBegin(GX_POINTS, GX_VTXFMT0, 1);
            Vertex(point.x, point.y, 0.5f, 0x0A0000FF);
            GXEnd();
        }
        for (const PointCase& point : cases)
        {
            const double half = point.size / 12.0;
            const double left = point.x - half, right = point.x + half, top = point.y - half,
                         bottom = point.y + half;
            for (int y = static_cast<int>(top) - 2; y < static_cast<int>(bottom) + 2; ++y)
                for (int x = static_cast<int>(left) - 2; x < static_cast<int>(right) + 2; ++x)
                {
                    const bool inside = x + 0.5 >= left && x + 0.5 < right && y + 0.5 >= top && y + 0.5 < bottom &&
                                        x >= scissorLeft && y >= scissorTop;
                    ASSERT_EQ(Pixel(x, y), inside ? Rgb(10, 0, 0) : 0u) << point.what << ": " << x << "," << y;
                }
        }
    }
};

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

// Triangles of every slope and size, corners on the 1/16 grid (wide ones crossing many tiles, slivers, tiny
// ones, ones with a horizontal or a vertical edge, ones with their corners on pixel centres), on one tile
// thread and on four: each covers exactly the pixel centres the fill rule gives it, found here edge by edge.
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
        for (int n = 0; n < 160; ++n)
        {
            // Spans in 1/16 pixel: a few pixels, a few tiles, the whole screen; then boxes of one to six
            // pixels (a dense mesh's triangles, their runs found a whole row of the box at once).
            const int span = n >= 120 ? 16 * 5 : (n % 3 == 0 ? 16 * 12 : (n % 3 == 1 ? 16 * 90 : 16 * 456));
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

TEST_F(GXRaster, PokeZAfterADrawThatFollowsAPokeLandsAfterTheDraw)
{
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXPokeZ(5, 5, 0x100000);
    Rect(0, 0, 10, 10, 0x00FF00FF, 0.5f);
    GXPokeZ(6, 6, 0x200000);
    const uint32_t drawn = Depth(4, 4);
    EXPECT_NE(drawn, 0x100000u);
    EXPECT_EQ(Depth(5, 5), drawn) << "the draw lands after the first poke";
    EXPECT_EQ(Depth(6, 6), 0x200000u) << "the second poke lands after the draw";
}

// The same draw and poke from two fresh starts, the second poke run at the command count the first left.
TEST_F(GXRaster, PokeZAfterGXInitLandsAfterTheDrawsIssuedSince)
{
    for (int round = 0; round < 2; ++round)
    {
        SetUp(); // GXInit counts the commands from 0 again
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        Rect(0, 0, 10, 10, 0x00FF00FF, 0.5f);
        if (round == 1)
            GXSetCullMode(GX_CULL_NONE);
        GXPokeZ(5, 5, 0x100000);
        EXPECT_EQ(Depth(5, 5), 0x100000u) << "round " << round;
    }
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

// A clearing copy's colour and depth hold wherever later draws leave them (the tiles write them as they are
// drawn, or a fill of colour and depth over all of a tile's cleared pixels stands for them there), and
// outside its rectangle the pixels stay as they were: over a red EFB, a rectangle not on tiles' edges
// cleared to blue, then drawn over by a green quad in each way, on one and four threads, packed and through
// the span stages. Each case names pixels and what they hold: the quad's colour or depth (Q), the clear's (C),
// or the red's (R, colour only).
TEST_F(GXRaster, AClearingCopysPixelsHoldWhereLaterDrawsLeaveThem)
{
    constexpr int LEFT = 37, TOP = 21, RIGHT = 238, BOTTOM = 160; // the cleared pixels [LEFT, RIGHT) x [TOP, BOTTOM)
    constexpr uint32_t CLEAR_DEPTH = 0x345678;
    struct Point
    {
        int x, y;
        char color, depth;
    };
    static void (*const slanted)(const float*, const float*) = [](const float* xs, const float* ys)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (int i = 0; i < 4; ++i)
            Vertex(xs[i], ys[i], 0.75f, 0x00FF00FF);
        GXEnd();
    };
    struct Case
    {
        const char* name;
        void (*after)();
        int depthX, depthY; // a pixel of the quad outside the rectangle, for its depth
        std::vector<Point> points;
    };
    // The rectangle's corners, pixels inside it in tiles a part-covering quad reaches, and pixels outside it.
    const Case cases[] = {
        {"a fill over all of it", [] { Rect(30, 15, 250, 170, 0x00FF00FF, 0.75f); }, 245, 70,
         {{LEFT, TOP, 'Q', 'Q'}, {RIGHT - 1, TOP, 'Q', 'Q'}, {LEFT, BOTTOM - 1, 'Q', 'Q'},
          {RIGHT - 1, BOTTOM - 1, 'Q', 'Q'}, {100, 80, 'Q', 'Q'}, {LEFT - 1, TOP, 'Q', 'Q'}, {RIGHT, 100, 'Q', 'Q'},
          {100, BOTTOM, 'Q', 'Q'}, {400, 300, 'R', 'R'}, {20, 10, 'R', 'R'}}},
        {"a fill over part of it, past its right side", [] { Rect(60, 40, 300, 100, 0x00FF00FF, 0.75f); }, 245, 70,
         {{LEFT, TOP, 'C', 'C'}, {RIGHT - 1, BOTTOM - 1, 'C', 'C'}, {100, 80, 'Q', 'Q'}, {50, 50, 'C', 'C'},
          {200, 110, 'C', 'C'}, {60, 40, 'Q', 'Q'}, {59, 40, 'C', 'C'}, {RIGHT, 100, 'R', 'R'}, {RIGHT, 99, 'Q', 'Q'}}},
        {"a fill of colour alone",
         []
         {
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
             Rect(30, 15, 250, 170, 0x00FF00FF, 0.75f);
         },
         -1, -1, {{LEFT, TOP, 'Q', 'C'}, {100, 80, 'Q', 'C'}, {RIGHT - 1, BOTTOM - 1, 'Q', 'C'}, {400, 300, 'R', 'R'}}},
        {"a fill of depth alone",
         []
         {
             GXSetColorUpdate(GX_FALSE);
             Rect(30, 15, 250, 170, 0x00FF00FF, 0.75f);
         },
         245, 70, {{LEFT, TOP, 'C', 'Q'}, {100, 80, 'C', 'Q'}, {RIGHT - 1, BOTTOM - 1, 'C', 'Q'}, {400, 300, 'R', 'R'}}},
        {"a slanted fill over part of it, past its right side",
         []
         {
             const float xs[4] = {60.5f, 300.0f, 290.5f, 58.0f}, ys[4] = {40.25f, 55.75f, 100.0f, 98.5f};
             slanted(xs, ys);
         },
         260, 70, {{LEFT, TOP, 'C', 'C'}, {100, 80, 'Q', 'Q'}, {50, 50, 'C', 'C'}, {200, 110, 'C', 'C'}}},
        {"a slanted fill over all but a corner, its box over all",
         []
         {
             const float xs[4] = {20.0f, 260.0f, 250.0f, 25.0f}, ys[4] = {5.0f, 12.0f, 150.0f, 172.0f};
             slanted(xs, ys);
         },
         245, 70,
         {{LEFT, TOP, 'Q', 'Q'}, {RIGHT - 1, TOP, 'Q', 'Q'}, {LEFT, BOTTOM - 1, 'Q', 'Q'},
          {RIGHT - 1, BOTTOM - 1, 'C', 'C'}, {100, 80, 'Q', 'Q'}}},
        {"a fill, then one of depth alone, over all of it",
         []
         {
             Rect(30, 15, 250, 170, 0x00FF00FF, 0.75f);
             GXSetColorUpdate(GX_FALSE);
             Rect(30, 15, 250, 170, 0xFFFFFFFF, 0.9f);
         },
         245, 70, {{LEFT, TOP, 'Q', 'Q'}, {100, 80, 'Q', 'Q'}, {RIGHT - 1, BOTTOM - 1, 'Q', 'Q'}, {400, 300, 'R', 'R'}}},
        {"a triangle whose box holds it all", [] { Triangle(20, 5, 300, 5, 20, 300, 0x00FF00FF, 0.75f); }, 250, 20,
         {{LEFT, TOP, 'Q', 'Q'}, {100, 80, 'Q', 'Q'}, {RIGHT - 1, BOTTOM - 1, 'C', 'C'}, {200, 110, 'C', 'C'},
          {200, 109, 'Q', 'Q'}}},
        {"nothing drawn", [] {}, -1, -1,
         {{LEFT, TOP, 'C', 'C'}, {100, 80, 'C', 'C'}, {RIGHT - 1, BOTTOM - 1, 'C', 'C'}, {RIGHT, 100, 'R', 'R'}}},
    };
    for (const Case& test : cases)
        for (int threads : {1, 4})
            for (bool packed : {true, false})
            {
                const std::string name = std::string(test.name) + ", " + std::to_string(threads) + " threads" +
                                         (packed ? ", packed" : ", span stages");
                HostGXSetThreadCount(threads);
                HostGXSetPackedPipeline(packed);
                ClearEfb({0, 0, 0, 255});
                GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                GXSetColorUpdate(GX_TRUE);
                Rect(0, 0, 640, 456, 0xFF0000FF, 0.25f);
                const uint32_t redDepth = Depth(400, 300);
                alignas(32) static uint8_t copied[(RIGHT - LEFT + 3) / 4 * 4 * ((BOTTOM - TOP + 3) / 4 * 4) * 4];
                GXSetCopyClear({0, 0, 255, 255}, CLEAR_DEPTH);
                GXSetTexCopySrc(LEFT, TOP, RIGHT - LEFT, BOTTOM - TOP);
                GXSetTexCopyDst(RIGHT - LEFT, BOTTOM - TOP, GX_TF_RGBA8, GX_FALSE);
                GXCopyTex(copied, GX_TRUE);
                test.after();
                GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
                GXSetColorUpdate(GX_TRUE);
                const uint32_t quadDepth = test.depthX >= 0 ? Depth(test.depthX, test.depthY) : 0;
                for (const Point& point : test.points)
                {
                    const uint32_t color = point.color == 'Q' ? Rgb(0, 255, 0)
                                           : point.color == 'C' ? Rgb(0, 0, 255)
                                                                : Rgb(255, 0, 0);
                    const uint32_t depth = point.depth == 'Q' ? quadDepth : point.depth == 'C' ? CLEAR_DEPTH : redDepth;
                    EXPECT_EQ(Pixel(point.x, point.y), color) << name << " at " << point.x << ", " << point.y;
                    EXPECT_EQ(Depth(point.x, point.y), depth) << name << " at " << point.x << ", " << point.y;
                }
            }
    HostGXSetPackedPipeline(true);
}

// Clears of several rectangles pend at once, each tile keeping the last one's pixels: one over part of an
// earlier one's (off the tiles' edges) leaves the earlier colour around it, one over all of it replaces it,
// and a copy of one rectangle reads that rectangle's clear while the other's still holds; then a draw over
// them shows each where it leaves them.
TEST_F(GXRaster, ClearsOfSeveralRectanglesPendAtOnce)
{
    alignas(32) static uint8_t copied[96 * 96 * 4];
    auto clear = [](GXColor color, uint32_t depth, int x, int y, int width, int height)
    {
        GXSetCopyClear(color, depth);
        GXSetTexCopySrc(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(width),
                        static_cast<uint16_t>(height));
        GXSetTexCopyDst(static_cast<uint16_t>(width), static_cast<uint16_t>(height), GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(copied, GX_TRUE);
    };
    for (int threads : {1, 4})
        for (bool packed : {true, false})
        {
            const std::string name = std::to_string(threads) + " threads" + (packed ? ", packed" : ", span stages");
            HostGXSetThreadCount(threads);
            HostGXSetPackedPipeline(packed);
            ClearEfb({200, 0, 0, 255}, 0x111111);           // red everywhere
            clear({0, 0, 255, 255}, 0x222222, 10, 10, 60, 50); // blue [10, 70) x [10, 60)
            clear({255, 255, 0, 255}, 0x333333, 20, 15, 13, 9); // yellow inside it, [20, 33) x [15, 24)
            clear({0, 255, 255, 255}, 0x444444, 96, 64, 64, 64); // cyan over whole tiles, ...
            clear({255, 0, 255, 255}, 0x555555, 90, 60, 80, 70); // ... then magenta over all of them
            // A copy of the yellow rectangle reads it: alpha and red, then green and blue, a texel each.
            GXSetTexCopySrc(20, 15, 4, 4);
            GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
            GXCopyTex(copied, GX_FALSE);
            GXDrawDone();
            EXPECT_EQ(copied[0], 255) << name;
            EXPECT_EQ(copied[1], 255) << name;
            EXPECT_EQ(copied[32], 255) << name;
            EXPECT_EQ(copied[33], 0) << name;
            // A green quad over the right half of the blue one, depth always written.
            GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
            Rect(40, 10, 70, 60, 0x00FF00FF, 0.5f);
            const struct
            {
                int x, y;
                uint32_t color, depth; // depth 0: the quad's
            } points[] = {
                {5, 5, Rgb(200, 0, 0), 0x111111},     {10, 10, Rgb(0, 0, 255), 0x222222},
                {19, 15, Rgb(0, 0, 255), 0x222222},   {20, 15, Rgb(255, 255, 0), 0x333333},
                {32, 23, Rgb(255, 255, 0), 0x333333}, {33, 23, Rgb(0, 0, 255), 0x222222},
                {39, 30, Rgb(0, 0, 255), 0x222222},   {40, 30, Rgb(0, 255, 0), 0},
                {69, 59, Rgb(0, 255, 0), 0},          {70, 59, Rgb(200, 0, 0), 0x111111},
                {100, 70, Rgb(255, 0, 255), 0x555555}, {90, 60, Rgb(255, 0, 255), 0x555555},
                {169, 129, Rgb(255, 0, 255), 0x555555}, {170, 129, Rgb(200, 0, 0), 0x111111},
            };
            const uint32_t quadDepth = Depth(50, 40);
            EXPECT_NE(quadDepth, 0x222222u) << name;
            for (const auto& point : points)
            {
                EXPECT_EQ(Pixel(point.x, point.y), point.color) << name << " at " << point.x << ", " << point.y;
                EXPECT_EQ(Depth(point.x, point.y), point.depth ? point.depth : quadDepth)
                    << name << " at " << point.x << ", " << point.y;
            }
        }
    HostGXSetPackedPipeline(true);
}

// A copy right after a clearing one, nothing drawn between them, reads the cleared pixels: an RGBA8 texel
// holds alpha 255 and red in its tile's first 32 bytes, green and blue in the second.
TEST_F(GXRaster, ACopyAfterAClearingCopyReadsTheClear)
{
    for (int threads : {1, 4})
    {
        HostGXSetThreadCount(threads);
        ClearEfb({10, 20, 30, 255});
        Rect(0, 0, 640, 456, 0xFF0000FF, 0.25f);
        ClearEfb({40, 90, 200, 255});
        alignas(32) static uint8_t copied[8 * 8 * 4];
        std::fill(std::begin(copied), std::end(copied), 0);
        GXSetTexCopySrc(100, 100, 8, 8);
        GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(copied, GX_FALSE);
        GXDrawDone();
        for (int tile = 0; tile < 4; ++tile)
            for (int texel = 0; texel < 16; ++texel)
            {
                const uint8_t* ar = copied + 64 * tile + 2 * texel;
                const uint8_t* gb = ar + 32;
                EXPECT_EQ(ar[0], 255) << threads << " threads, tile " << tile << ", texel " << texel;
                EXPECT_EQ(ar[1], 40) << threads << " threads";
                EXPECT_EQ(gb[0], 90) << threads << " threads";
                EXPECT_EQ(gb[1], 200) << threads << " threads";
            }
        EXPECT_EQ(Pixel(0, 0), Rgb(40, 90, 200));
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
    const PointCase cases[] = {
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
    ExpectPointSquaresCoveredOnce(cases, 118, 18);
}

// The same rule with no scissor, where a square's edges run through pixel centres inside a tile and on its
// last column and row (tiles are 32 pixels), and where they run between centres.
TEST_F(GXRaster, PointsEdgesThroughPixelCentresKeepTheirLeftAndTopOnly)
{
    const PointCase cases[] = {
        {20.5f, 10.5f, 24, "edges at 18.5 and 22.5: through centres"},
        {60.5f, 40.5f, 36, "right edge at 63.5, bottom at 43.5: the tile's last column's centre"},
        {200.5f, 95.5f, 12, "a pixel's square: 200 and 95 alone"},
        {300.0f, 200.0f, 30, "edges at 297.5 and 302.5"},
        {400.25f, 300.25f, 24, "edges between centres"},
    };
    ExpectPointSquaresCoveredOnce(cases, 0, 0);
}

class GXRasterThreads : public GXFixture
{
protected:
    // x and y in the window as they are: a projection of 1/256 under a viewport of 512 x 512.
    static void UseWindowProjection()
    {
        Mtx44 projection;
        C_MTXOrtho(projection, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
        for (int column = 0; column < 4; ++column)
            projection[0][column] = projection[1][column] = 0.0f;
        projection[0][0] = 1.0f / 256, projection[0][3] = -1.0f;
        projection[1][1] = -1.0f / 256, projection[1][3] = 1.0f;
        GXSetProjection(projection, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 512, 512, 0, 1);
    }
    // Sixty overlapping blended triangles with depth, drawn and read back (colour and depth).
    std::vector<uint32_t> DrawOverlappingTriangles();
    // The frame drawn so far, its colour and depth in one word a pixel.
    static std::vector<uint32_t> Frame()
    {
        GXDrawDone();
        std::vector<uint32_t> pixels(640 * 456), depths(640 * 456);
        HostGXReadEfb(640, 456, pixels.data(), depths.data());
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] ^= depths[i] << 8;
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

// The whole EFB read at once gives each pixel's colour and depth as the one-pixel reads do, after the GPU has
// caught up with draws still queued on four threads; past the EFB's edges it reads as zero.
TEST_F(GXRasterThreads, TheWholeEfbReadsAsItsPixelsOneByOne)
{
    HostGXSetThreadCount(4);
    DrawOverlappingTriangles();
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3); // queued, not yet drawn
    Vertex(5.5f, 430.5f, 0.05f, 0xFFFFFFFF);
    Vertex(639.5f, 440.5f, 0.05f, 0xFFFFFFFF);
    Vertex(100.5f, 455.5f, 0.05f, 0xFFFFFFFF);
    GXEnd();
    const uint16_t width = GX_EFB_WIDTH + 3, height = GX_EFB_HEIGHT + 2;
    std::vector<uint32_t> colors(width * height, 0xDEADBEEF), depths(width * height, 0xDEADBEEF);
    HostGXReadEfb(width, height, colors.data(), depths.data());
    int differing = 0, covered = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t at = static_cast<size_t>(y) * width + x;
            const bool inside = x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT;
            differing += colors[at] != (inside ? Pixel(x, y) : 0u) || depths[at] != (inside ? Depth(x, y) : 0u);
            covered += y >= 430 && colors[at] == Rgb(255, 255, 255);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(covered, 1000);
    std::vector<uint32_t> onlyDepths(8 * 2);
    HostGXReadEfb(8, 2, nullptr, onlyDepths.data());
    EXPECT_EQ(onlyDepths[9], Depth(1, 1));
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

// A point's square is set up as one of its halves with the other's corners added: it gives the pixels of a
// GX_QUADS quad of the same corners, whose halves are set up apart and joined. Positions and the viewport map
// each other exactly (x and y in [128, 512) under a projection of 1/256 and a viewport of 512), so the quad's
// corners are the square's as floats, and with w = 1 its coordinates the point's s and t plus the offset.
// Sizes odd and even, of one pixel to ten, off the grid and on it, points over tile edges and cut by the
// scissor's edges or wholly outside them, one point a primitive with its own size (as sprites) and several a
// primitive; coordinates so large that the halves are set up apart, and an indirect stage, whose halves are
// too; untextured, textured linear with the point offsets on (each offset code) and off, opaque, additive and
// alpha-blended with depth; one and four threads, both pipelines.
TEST_F(GXRasterThreads, PointsGiveThePixelsOfQuadsOfTheirCorners)
{
    std::vector<uint8_t> texels;
    GXTexObj texture;
    InitVariedTexture(texels, &texture);
    struct Point
    {
        float x, y, depth, s, t;
        uint8_t size, offset;
        uint32_t rgba;
    };
    std::vector<Point> points;
    for (int i = 0; i < 400; ++i)
    {
        Point point;
        point.x = 136.0f + static_cast<float>(i % 25) * 12.5f + static_cast<float>(i % 7) / 16;
        point.y = 136.0f + static_cast<float>(i / 25) * 19.25f + static_cast<float>(i % 5) / 8;
        point.depth = 0.2f + 0.03f * static_cast<float>(i % 17);
        point.s = 0.1f * static_cast<float>(i % 9), point.t = 0.07f * static_cast<float>(i % 11);
        if (i % 50 == 7) // planes too large to be sure the halves join: set up as two
            point.s = 1e33f, point.t = -3e31f;
        point.size = static_cast<uint8_t>(i % 61); // 0 (nothing) to 60 sixths: ten pixels
        point.offset = static_cast<uint8_t>(i % 6);
        point.rgba = static_cast<uint32_t>(i * 2654435761u) | 0x40u;
        points.push_back(point);
    }
    enum Look
    {
        OPAQUE,
        TEXTURED,
        TEXTURED_NO_OFFSETS,
        ADDITIVE,
        BLENDED,
        INDIRECT, // the texture's texels moving its own coordinates: halves set up apart
    };
    auto draw = [&](Look look, bool quads)
    {
        ClearEfb({10, 20, 30, 255});
        UseWindowProjection();
        GXSetScissor(150, 150, 280, 270); // cuts points at all four edges
        const bool textured = look != OPAQUE;
        UseColorVertices();
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        if (textured)
        {
            UseTexturedVertices();
            GXLoadTexObj(&texture, GX_TEXMAP0);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        }
        GXSetNumIndStages(look == INDIRECT ? 1 : 0);
        GXSetTevDirect(GX_TEVSTAGE0);
        if (look == INDIRECT)
        {
            const float rows[2][3] = {{0.5f, 0, 0}, {0, 0.25f, 0}};
            GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
            GXSetIndTexMtx(GX_ITM_0, rows, 0);
            GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF,
                             GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
        }
        GXEnableTexOffsets(GX_TEXCOORD0, GX_FALSE, look == TEXTURED_NO_OFFSETS ? GX_FALSE : GX_TRUE);
        GXSetZMode(look == BLENDED ? GX_TRUE : GX_FALSE, GX_LEQUAL, look == BLENDED ? GX_TRUE : GX_FALSE);
        if (look == ADDITIVE)
            GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
        else if (look == BLENDED)
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        else
            GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        static const float TEX_OFFSETS[6] = {0.0f, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1.0f};
        for (size_t i = 0; i < points.size();)
        {
            // Runs of one to four points a primitive, each run of one size and offset.
            const Point& first = points[i];
            const size_t run = std::min(points.size() - i, 1 + i % 4);
            if (quads)
                GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * run));
            else
            {
                GXSetPointSize(first.size, static_cast<GXTexOffset>(first.offset));
                GXBegin(GX_POINTS, GX_VTXFMT0, static_cast<uint16_t>(run));
            }
            for (size_t k = i; k < i + run; ++k)
            {
                const Point& point = points[k];
                const float half = static_cast<float>(first.size) / 12.0f;
                const float offset = look == TEXTURED_NO_OFFSETS ? 0.0f : TEX_OFFSETS[first.offset];
                const int corners = quads ? 4 : 1;
                static const float DX[4] = {-1, 1, 1, -1}, DY[4] = {-1, -1, 1, 1};
                for (int corner = 0; corner < corners; ++corner)
                {
                    if (quads)
                        GXPosition3f32(point.x + DX[corner] * half, point.y + DY[corner] * half,
                                       -point.depth);
                    else
                        GXPosition3f32(point.x, point.y, -point.depth);
                    GXColor1u32(point.rgba);
                    if (textured)
                        GXTexCoord2f32(point.s + (quads && DX[corner] > 0 ? offset : 0.0f),
                                       point.t + (quads && DY[corner] > 0 ? offset : 0.0f));
                }
            }
            GXEnd();
            i += run;
        }
        return Frame();
    };
    for (Look look : {OPAQUE, TEXTURED, TEXTURED_NO_OFFSETS, ADDITIVE, BLENDED, INDIRECT})
    {
        HostGXSetThreadCount(1);
        HostGXSetPackedPipeline(true);
        const std::vector<uint32_t> quads = draw(look, true);
        for (int threads : {1, 4})
            for (bool packed : {false, true})
            {
                HostGXSetThreadCount(threads);
                HostGXSetPackedPipeline(packed);
                if (!packed)
                {
                    EXPECT_TRUE(draw(look, true) == quads) << "look " << look << ", the span stages' quads";
                }
                EXPECT_TRUE(draw(look, false) == quads)
                    << "look " << look << ", " << threads << " threads, packed " << packed;
            }
    }
    HostGXSetPackedPipeline(true);
}

// Points in perspective, at w = 2 (the varyings halved by 1/w, offsets included), against quads of their
// corners at the same w (the projection's powers of two keep the corners exact): over the EFB's left, top and
// right edges and past them and in its rows below 456, sizes of half a pixel to ten, odd and even, on the pixel
// grid and off it, each offset code, and points behind the eye (clipped: nothing drawn); textured linear and
// alpha-blended with depth; one and four threads, both pipelines.
TEST_F(GXRasterThreads, PointsInPerspectiveGiveThePixelsOfQuadsOfTheirCorners)
{
    // An eye x and y at z = -2 is its window position: x / 128 + z over w = -z, the viewport 512 wide.
    Mtx44 projection = {};
    projection[0][0] = 1.0f / 128, projection[0][2] = 1.0f;
    projection[1][1] = -1.0f / 128, projection[1][2] = -1.0f;
    projection[2][3] = -0.5f;
    projection[3][2] = -1.0f;
    std::vector<uint8_t> texels(64);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 71 % 256);
    GXTexObj texture;
    GXInitTexObj(&texture, texels.data(), 8, 8, GX_TF_I8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    struct Point
    {
        float x, y, z;
        uint8_t size, offset;
        int n;
    };
    const float xs[] = {0.0f, 0.5f, 1.25f, -2.0f, 97.3125f, 311.0f, 636.0f, 639.5f, 642.0f};
    const float ys[] = {0.0f, 0.75f, -3.5f, 97.25f, 203.625f, 301.5f, 470.625f, 448.0f};
    // Sizes whose half sides are sums of powers of two, which the projection keeps exact at the quads' corners.
    const uint8_t sizes[] = {3, 6, 9, 12, 15, 18, 30, 33, 60};
    std::vector<Point> points;
    for (int i = 0; i < 9 * 8 * 2; ++i)
        points.push_back({xs[i % 9], ys[i / 2 % 8], i % 23 == 5 ? 2.0f : -2.0f, sizes[i * 5 % 9],
                          static_cast<uint8_t>(i % 6), i});
    auto draw = [&](bool quads)
    {
        ClearEfb({10, 20, 30, 255});
        GXSetProjection(projection, GX_PERSPECTIVE);
        GXSetViewport(0, 0, 512, 512, 0, 1);
        GXSetScissor(0, 0, 640, 528);
        UseTexturedVertices();
        GXLoadTexObj(&texture, GX_TEXMAP0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXEnableTexOffsets(GX_TEXCOORD0, GX_FALSE, GX_TRUE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        static const float TEX_OFFSETS[6] = {0.0f, 1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1.0f};
        for (size_t i = 0; i < points.size(); ++i)
        {
            const Point& point = points[i];
            const float half = static_cast<float>(point.size) / 12.0f, offset = TEX_OFFSETS[point.offset];
            const float s = 0.125f * static_cast<float>(point.n % 7), t = 0.1875f * static_cast<float>(point.n % 5);
            const uint32_t rgba = static_cast<uint32_t>(point.n * 2654435761u) | 0x80u;
            if (!quads)
            {
                GXSetPointSize(point.size, static_cast<GXTexOffset>(point.offset));
                GXBegin(GX_POINTS, GX_VTXFMT0, 1);
                GXPosition3f32(point.x, point.y, point.z);
                GXColor1u32(rgba);
                GXTexCoord2f32(s, t);
                GXEnd();
                continue;
            }
            static const float DX[4] = {-1, 1, 1, -1}, DY[4] = {-1, -1, 1, 1};
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (int corner = 0; corner < 4; ++corner)
            {
                GXPosition3f32(point.x + DX[corner] * half, point.y + DY[corner] * half, point.z);
                GXColor1u32(rgba);
                GXTexCoord2f32(s + (DX[corner] > 0 ? offset : 0.0f), t + (DY[corner] > 0 ? offset : 0.0f));
            }
            GXEnd();
        }
        GXDrawDone();
        std::vector<uint32_t> pixels(640 * 528), depths(640 * 528);
        HostGXReadEfb(640, 528, pixels.data(), depths.data());
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] ^= depths[i] << 8;
        return pixels;
    };
    HostGXSetThreadCount(1);
    HostGXSetPackedPipeline(true);
    const std::vector<uint32_t> quads = draw(true);
    // The quads reach the EFB's top corners and its left and right columns.
    for (size_t corner : {size_t(0), size_t(639), size_t(448 * 640), size_t(448 * 640 + 639)})
        EXPECT_NE(quads[corner], quads[300 * 640 + 600]) << "pixel " << corner;
    for (int threads : {1, 4})
        for (bool packed : {false, true})
        {
            HostGXSetThreadCount(threads);
            HostGXSetPackedPipeline(packed);
            EXPECT_TRUE(draw(false) == quads) << threads << " threads, packed " << packed;
        }
    HostGXSetPackedPipeline(true);
}

// Sprites of a few pixels in batches that each load their texture again, as the particle renderer's (each
// batch a draw state alike to the one before but for its decoded copies), every fourth batch another texture
// (a state not alike): the squares of a tile that share its groups across batches, and those that overlap
// the ones before them, give the span stages' pixels, nearest and linear, on one thread and on four.
TEST_F(GXRasterThreads, SpritesOfBatchesThatLoadTheirTextureAgainGiveTheSpanStagesPixels)
{
    std::vector<uint8_t> texels[2] = {std::vector<uint8_t>(64), std::vector<uint8_t>(64)};
    GXTexObj textures[2];
    for (int k = 0; k < 2; ++k)
    {
        for (size_t i = 0; i < 64; ++i)
            texels[k][i] = static_cast<uint8_t>(i * (k ? 29 : 53) % 256);
        GXInitTexObj(&textures[k], texels[k].data(), 8, 8, GX_TF_I8, GX_REPEAT, GX_CLAMP, GX_FALSE);
    }
    auto draw = [&]
    {
        ClearEfb({10, 20, 30, 255});
        UseWindowProjection();
        UseTexturedVertices();
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXEnableTexOffsets(GX_TEXCOORD0, GX_FALSE, GX_TRUE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        for (int i = 0; i < 800; ++i)
        {
            if (i % 5 == 0)
                GXLoadTexObj(&textures[i / 20 % 2], GX_TEXMAP0);
            const float x = 130.0f + static_cast<float>(i % 40) * 5.75f + static_cast<float>(i % 7) / 16,
                        y = 130.0f + static_cast<float>(i / 40) * 7.5f + static_cast<float>(i % 5) / 8;
            GXSetPointSize(static_cast<uint8_t>(8 + i * 7 % 40), static_cast<GXTexOffset>(i % 6));
            GXBegin(GX_POINTS, GX_VTXFMT0, 1);
            GXPosition3f32(x, y, -(0.2f + 0.03f * static_cast<float>(i % 17)));
            GXColor1u32(static_cast<uint32_t>(i * 2654435761u) | 0x40u);
            GXTexCoord2f32(0.1f * static_cast<float>(i % 9), 0.07f * static_cast<float>(i % 11));
            GXEnd();
        }
        return Frame();
    };
    for (GXTexFilter filter : {GX_NEAR, GX_LINEAR})
    {
        for (GXTexObj& texture : textures)
            GXInitTexObjLOD(&texture, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        HostGXSetThreadCount(1);
        HostGXSetPackedPipeline(false);
        const std::vector<uint32_t> spans = draw();
        EXPECT_GT(
            std::count_if(spans.begin(), spans.end(), [&](uint32_t pixel) { return pixel != spans[0]; }),
            10000)
            << "the sprites are drawn";
        for (int threads : {1, 4})
        {
            HostGXSetThreadCount(threads);
            HostGXSetPackedPipeline(true);
            EXPECT_TRUE(draw() == spans) << "filter " << filter << ", " << threads << " threads";
        }
    }
    HostGXSetThreadCount(1);
    HostGXSetPackedPipeline(true);
}

// A tile that holds most of a frame's triangles (hundreds of small blended ones over one tile, beside a few
// large ones) is drawn first on several threads: the pixels are those of one thread, each triangle drawn
// once in every tile it touches.
TEST_F(GXRasterThreads, AFrameWithOneHeavyTileGivesThePixelsOfOneThread)
{
    auto draw = [&]
    {
        ClearEfb({10, 20, 30, 255});
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        for (int i = 0; i < 600; ++i)
        {
            const float x = 70.0f + static_cast<float>((i * 7) % 23),
                        y = 100.0f + static_cast<float>((i * 11) % 25);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            Vertex(x, y, 0.5f, 0x20406000u | static_cast<uint32_t>(40 + i % 80));
            Vertex(x + 6.5f, y + 1.5f, 0.5f, 0x80C02060u);
            Vertex(x + 2.5f, y + 5.5f, 0.5f, 0xF0F0F0A0u);
            GXEnd();
        }
        for (int i = 0; i < 6; ++i)
        {
            const float x = static_cast<float>(i * 100);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            Vertex(x, 10.0f, 0.3f, 0xFF000080u);
            Vertex(x + 150.0f, 60.0f, 0.3f, 0x00FF0080u);
            Vertex(x + 30.0f, 400.0f, 0.3f, 0x0000FF80u);
            GXEnd();
        }
        return Frame();
    };
    const std::vector<uint32_t> single = draw();
    for (int threads : {4, 8})
    {
        HostGXSetThreadCount(threads);
        EXPECT_TRUE(draw() == single) << threads << " threads";
    }
}

// A tile heavy enough to be drawn in parts of its rows on several threads keeps the depth bounds of all its
// rows: near triangles in its bottom rows, far ones in its top rows (the first part's), and a depth poke in
// each, then a quad between them that compares without writing depth is drawn only over the far ones and the
// far poke, as on one thread; both pipelines.
TEST_F(GXRasterThreads, AHeavyTileDrawnInPartsKeepsTheDepthsOfAllItsRows)
{
    const uint32_t near = Rgb(200, 0, 0), far = Rgb(0, 0, 200), between = Rgb(0, 200, 0);
    auto draw = [&]
    {
        ClearEfb({10, 20, 30, 255});
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        // Hundreds of small triangles in the tile of x 64..95, y 96..127: far above y 112, near below.
        for (int i = 0; i < 600; ++i)
        {
            const bool below = i % 2 == 1;
            const float x = 66.0f + static_cast<float>((i * 7) % 22),
                        y = (below ? 113.0f : 97.0f) + static_cast<float>((i * 5) % 9);
            Triangle(x, y, x + 6.5f, y + 1.5f, x + 2.5f, y + 5.5f, (below ? near : far) << 8 | 0xFF,
                     below ? 0.2f : 0.8f);
        }
        Rect(70, 98, 80, 104, far << 8 | 0xFF, 0.8f);
        Rect(70, 120, 80, 126, near << 8 | 0xFF, 0.2f);
        // A poke nearer than the quad in the first part's rows, one farther in the last part's.
        GXPokeZ(72, 100, Z24(0.1));
        GXPokeZ(74, 122, Z24(0.9));
        for (int i = 0; i < 6; ++i)
        {
            const float x = static_cast<float>(i * 100);
            Triangle(x, 10.0f, x + 150.0f, 60.0f, x + 30.0f, 400.0f, 0xFF808080u, 0.9f);
        }
        GXDrawDone();
        GXSetZMode(GX_TRUE, GX_LESS, GX_FALSE);
        Rect(60, 90, 100, 132, between << 8 | 0xFF, 0.5f);
        return Frame();
    };
    for (bool packed : {true, false})
    {
        HostGXSetThreadCount(1);
        HostGXSetPackedPipeline(packed);
        const std::vector<uint32_t> single = draw();
        EXPECT_EQ(Pixel(75, 101), between) << "packed " << packed;
        EXPECT_EQ(Pixel(75, 123), near) << "packed " << packed;
        EXPECT_EQ(Pixel(72, 100), far) << "packed " << packed;
        EXPECT_EQ(Pixel(74, 122), between) << "packed " << packed;
        for (int threads : {4, 8})
        {
            HostGXSetThreadCount(threads);
            EXPECT_TRUE(draw() == single) << threads << " threads, packed " << packed;
            EXPECT_EQ(Pixel(75, 123), near) << threads << " threads, packed " << packed;
            EXPECT_EQ(Pixel(72, 100), far) << threads << " threads, packed " << packed;
        }
    }
    HostGXSetPackedPipeline(true);
}
