// The GX's copies: the display copy to YUYV and back (every group width, the pairs' colours, scaling and
// clearing), the texture copy into tiled formats, with mipmaps, and both copies' clears on four threads.
#include "GXFixture.h"

#include <algorithm>
#include <cstring>

using GXStream = GXFixture;

TEST_F(GXStream, DisplayCopyWritesYuyvThatConvertsBack)
{
    // Stripes 2 pixels wide: black, white, red, green, blue, grey.
    const int colours[6][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},
                               {0, 255, 0}, {0, 0, 255},     {128, 128, 128}};
    for (int i = 0; i < 6; ++i)
        Rect(2.0f * i, 0, 2.0f * i + 2, 456,
             static_cast<uint32_t>(colours[i][0] << 24 | colours[i][1] << 16 | colours[i][2] << 8 | 255));
    std::vector<uint16_t> xfb(640 * 456, 0);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    GXCopyDisp(xfb.data(), GX_FALSE);
    GXDrawDone();
    EXPECT_EQ(xfb[0], 0x1080) << "black";
    EXPECT_EQ(xfb[1], 0x1080);
    for (int i = 0; i < 6; ++i)
    {
        const double r = colours[i][0] / 255.0, g = colours[i][1] / 255.0, b = colours[i][2] / 255.0;
        // BT.601 studio range.
        const double y = 16 + 65.481 * r + 128.553 * g + 24.966 * b;
        const double u = 128 - 37.797 * r - 74.203 * g + 112.0 * b;
        const double v = 128 + 112.0 * r - 93.786 * g - 18.214 * b;
        const uint16_t first = xfb[2 * i], second = xfb[2 * i + 1];
        EXPECT_NEAR(first >> 8, y, 1.0) << i;
        EXPECT_NEAR(second >> 8, y, 1.0) << i;
        EXPECT_NEAR(first & 255, u, 1.0) << i;
        EXPECT_NEAR(second & 255, v, 1.0) << i;
    }
    std::vector<uint8_t> rgb(640 * 456 * 3);
    HostGXXfbToRgb(xfb.data(), 640, 456, rgb.data());
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[(2 * i + 1) * 3 + c], colours[i][c], 2) << i << " component " << c;
}

// A row of 30 pixels is copied as a group of sixteen (AVX2), one of eight and three pairs one at a time:
// each of them gives every pair's luma and chroma of the one-pair rule, over colours of every byte value.
TEST_F(GXStream, DisplayCopyOfEveryGroupWidthGivesTheOnePairRule)
{
    constexpr int LEFT = 2, WIDTH = 30, LINES = 4;
    uint32_t state = 12345;
    uint32_t colours[LINES][WIDTH];
    for (int y = 0; y < LINES; ++y)
        for (int x = 0; x < WIDTH; ++x)
        {
            state = state * 1664525u + 1013904223u;
            colours[y][x] = (state & 0xFFFFFF00u) | 255;
            Rect(float(LEFT + x), float(y), float(LEFT + x + 1), float(y + 1), colours[y][x]);
        }
    std::vector<uint16_t> xfb(WIDTH * LINES, 0);
    GXSetDispCopySrc(LEFT, 0, WIDTH, LINES);
    GXSetDispCopyDst(WIDTH, LINES);
    GXCopyDisp(xfb.data(), GX_FALSE);
    GXDrawDone();
    int mismatches = 0;
    for (int y = 0; y < LINES; ++y)
        for (int x = 0; x < WIDTH; x += 2)
        {
            auto channel = [&](int pixel, int shift) { return int(colours[y][x + pixel] >> shift & 255); };
            const int r = (channel(0, 24) + channel(1, 24) + 1) / 2, g = (channel(0, 16) + channel(1, 16) + 1) / 2,
                      b = (channel(0, 8) + channel(1, 8) + 1) / 2;
            const uint16_t first = uint16_t(HostGXLuma(channel(0, 24), channel(0, 16), channel(0, 8)) << 8 |
                                            HostGXChromaU(r, g, b));
            const uint16_t second = uint16_t(HostGXLuma(channel(1, 24), channel(1, 16), channel(1, 8)) << 8 |
                                             HostGXChromaV(r, g, b));
            if ((xfb[y * WIDTH + x] != first || xfb[y * WIDTH + x + 1] != second) && ++mismatches <= 4)
                ADD_FAILURE() << "pair at " << x << ", " << y;
        }
    EXPECT_EQ(mismatches, 0);
}

// The presenter's conversion of a whole frame buffer gives, for every luma of a pair and every U and V, the
// bytes of the one-pixel rule; an odd width's last pixel takes a neutral V.
TEST(GXXfbToRgb, EveryLumaAndChromaPairConvertsAsTheOnePixelRule)
{
    const int width = 2 * 65536;
    std::vector<uint16_t> row(width);
    std::vector<uint8_t> rgb(size_t(width) * 3);
    int mismatches = 0;
    for (int luma = 0; luma < 256; ++luma)
    {
        for (int chroma = 0; chroma < 65536; ++chroma)
        {
            row[2 * chroma] = uint16_t(luma << 8 | (chroma & 255));
            row[2 * chroma + 1] = uint16_t((255 - luma) << 8 | chroma >> 8);
        }
        HostGXXfbToRgb(row.data(), width, 1, rgb.data());
        for (int chroma = 0; chroma < 65536 && mismatches < 5; ++chroma)
        {
            const int u = chroma & 255, v = chroma >> 8;
            uint8_t expected[6];
            HostGXYuvToRgb(luma, u, v, expected, expected + 1, expected + 2);
            HostGXYuvToRgb(255 - luma, u, v, expected + 3, expected + 4, expected + 5);
            if (std::memcmp(expected, rgb.data() + 6 * chroma, 6) != 0)
                ADD_FAILURE() << "luma " << luma << " u " << u << " v " << v << " (" << ++mismatches << ")";
        }
    }
    const uint16_t odd[3] = {0x8040, 0x20C0, 0xEB10};
    uint8_t three[9], expected[3];
    HostGXXfbToRgb(odd, 3, 1, three);
    HostGXYuvToRgb(0xEB, 0x10, 128, expected, expected + 1, expected + 2);
    EXPECT_EQ(std::memcmp(three + 6, expected, 3), 0);
}

// Every column its own colour: each pair's chroma is that of its two pixels' rounded average, and a copy
// whose width is no multiple of eight, or that reaches past the EFB's right edge (black there), converts its
// last pixels alike.
TEST_F(GXStream, DisplayCopyAveragesEachPairsColoursToTheRowsEnd)
{
    std::vector<int> colours(640 * 3);
    uint32_t seed = 12345;
    for (int x = 0; x < 640; ++x)
        for (int c = 0; c < 3; ++c)
        {
            seed = seed * 1103515245u + 12345u;
            colours[x * 3 + c] = static_cast<int>((seed >> 16) & 255);
        }
    for (int x = 0; x < 640; ++x)
        Rect(static_cast<float>(x), 0, static_cast<float>(x + 1), 8,
             static_cast<uint32_t>(colours[x * 3] << 24 | colours[x * 3 + 1] << 16 | colours[x * 3 + 2] << 8 |
                                   255));
    struct COPY
    {
        uint16_t m_left, m_width;
    };
    for (const COPY copy : {COPY{0, 640}, COPY{3, 637}, COPY{20, 627}})
    {
        SCOPED_TRACE(testing::Message() << "from " << copy.m_left << ", " << copy.m_width << " wide");
        std::vector<uint16_t> xfb(static_cast<size_t>(copy.m_width) * 8, 0);
        GXSetDispCopySrc(copy.m_left, 0, copy.m_width, 8);
        GXSetDispCopyDst(copy.m_width, 8);
        GXCopyDisp(xfb.data(), GX_FALSE);
        GXDrawDone();
        auto colour = [&](int x, int c)
        { return copy.m_left + x < 640 ? colours[(copy.m_left + x) * 3 + c] : 0; };
        for (int x = 0; x < copy.m_width; ++x)
        {
            const int partner = x % 2 == 0 ? (x + 1 < copy.m_width ? x + 1 : x) : x - 1;
            double pair[3], own[3];
            for (int c = 0; c < 3; ++c)
            {
                own[c] = colour(x, c) / 255.0;
                pair[c] = (colour(x, c) + colour(partner, c) + 1) / 2 / 255.0;
            }
            // BT.601 studio range.
            const double y = 16 + 65.481 * own[0] + 128.553 * own[1] + 24.966 * own[2];
            const double chroma = x % 2 == 0 ? 128 - 37.797 * pair[0] - 74.203 * pair[1] + 112.0 * pair[2]
                                             : 128 + 112.0 * pair[0] - 93.786 * pair[1] - 18.214 * pair[2];
            for (int line : {0, 7})
            {
                const uint16_t unit = xfb[static_cast<size_t>(line) * copy.m_width + x];
                ASSERT_NEAR(unit >> 8, y, 1.0) << "pixel " << x << " line " << line;
                ASSERT_NEAR(unit & 255, chroma, 1.0) << "pixel " << x << " line " << line;
            }
        }
    }
}

TEST_F(GXStream, DisplayCopyScalesLinesAndClears)
{
    // Row y gets grey y / 2 (pairs of rows share a value).
    for (int y = 0; y < 456; ++y)
    {
        const uint32_t grey = static_cast<uint32_t>(y / 2);
        Rect(0, static_cast<float>(y), 4, static_cast<float>(y + 1),
             grey << 24 | grey << 16 | grey << 8 | 255);
    }
    const uint32_t lines = GXSetDispCopyYScale(GXGetYScaleFactor(456, 542));
    ASSERT_EQ(lines, 542u);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, static_cast<uint16_t>(lines));
    // The lines are copied in bands on the tile threads: four give the bytes of one.
    std::vector<uint16_t> xfb(640 * 542, 0), xfbOnFourThreads(xfb.size(), 0);
    HostGXSetThreadCount(4);
    GXCopyDisp(xfbOnFourThreads.data(), GX_FALSE);
    GXDrawDone();
    HostGXSetThreadCount(1);
    GXSetCopyClear({0, 0, 255, 255}, 0x123456);
    GXCopyDisp(xfb.data(), GX_TRUE);
    GXDrawDone();
    EXPECT_TRUE(xfbOnFourThreads == xfb);
    for (int line : {0, 1, 100, 271, 541})
    {
        const int source = (2 * line + 1) * 456 / (2 * 542);
        const int grey = source / 2;
        EXPECT_EQ(xfb[static_cast<size_t>(line) * 640] >> 8,
                  ((66 * grey + 129 * grey + 25 * grey + 128) >> 8) + 16)
            << line;
    }
    EXPECT_EQ(Pixel(1, 1), Rgb(0, 0, 255)) << "cleared to the copy-clear colour";
    EXPECT_EQ(Depth(1, 1), 0x123456u);
}

// A clearing copy on four threads clears each band's source lines after the bands that read them: the
// copy gives the bytes of one that does not clear, and exactly the source rectangle is cleared, when lines
// are shared by two bands (scaled up) and skipped (scaled down), and by a copy of no lines.
TEST_F(GXStream, ClearingDisplayCopyOnFourThreadsReadsBeforeItClears)
{
    struct COPY
    {
        uint16_t m_top, m_height, m_lines;
    };
    auto grey = [](int y) { return static_cast<uint32_t>(y * 255 / 455); };
    for (const COPY copy : {COPY{40, 300, 542}, COPY{0, 456, 200}, COPY{3, 450, 456}, COPY{10, 100, 0}})
    {
        SCOPED_TRACE(testing::Message() << copy.m_height << " lines from " << copy.m_top << " to " << copy.m_lines);
        auto drawRows = [&]
        {
            for (int y = 0; y < 456; ++y)
                Rect(0, static_cast<float>(y), 640, static_cast<float>(y + 1),
                     grey(y) << 24 | (255 - grey(y)) << 16 | 0x40FF);
        };
        GXSetDispCopySrc(16, copy.m_top, 600, copy.m_height);
        GXSetDispCopyDst(640, copy.m_lines);
        GXSetCopyClear({7, 8, 9, 255}, 0x222222);
        HostGXSetThreadCount(4);
        drawRows();
        // One unit more than the lines take, so that a copy of no lines has somewhere to go.
        std::vector<uint16_t> kept(static_cast<size_t>(640) * copy.m_lines + 1, 0), cleared(kept.size(), 0);
        GXCopyDisp(kept.data(), GX_FALSE);
        GXCopyDisp(cleared.data(), GX_TRUE);
        GXDrawDone();
        EXPECT_TRUE(kept == cleared);
        for (int y = 0; y < 456; ++y)
            for (int x : {0, 15, 16, 300, 615, 616, 639})
            {
                const bool inside = x >= 16 && x < 616 && y >= copy.m_top && y < copy.m_top + copy.m_height;
                ASSERT_EQ(Pixel(x, y), inside ? Rgb(7, 8, 9) : Rgb(grey(y), 255 - grey(y), 0x40)) << x << "," << y;
            }
        HostGXSetThreadCount(1);
    }
}

// A clearing texture copy of several bands on four threads (each band clears the lines it read) copies the
// colours drawn before the clear and clears its source rectangle alone, colour and depth: at its own size, and
// halved with a source line past the last pair that is cleared but not read.
TEST_F(GXStream, ClearingTextureCopyOnFourThreadsReadsBeforeItClears)
{
    struct COPY
    {
        uint16_t m_left, m_top, m_width, m_height;
        bool m_mipmap;
    };
    // Rows of four lines, each its own colour.
    auto stripe = [](int y)
    {
        const uint32_t s = static_cast<uint32_t>(y / 4);
        return (s * 20 % 256) << 16 | (255 - s * 7 % 256) << 8 | s * 13 % 256;
    };
    for (const COPY copy : {COPY{6, 4, 50, 71, false}, COPY{6, 4, 50, 71, true}, COPY{0, 0, 640, 456, false}})
    {
        SCOPED_TRACE(testing::Message() << copy.m_width << " x " << copy.m_height << " at " << copy.m_left << ","
                                        << copy.m_top << (copy.m_mipmap ? " halved" : ""));
        HostGXSetThreadCount(4);
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        for (int y = 0; y < 456; y += 4)
            Rect(0, static_cast<float>(y), 640, static_cast<float>(y + 4), stripe(y) << 8 | 0xFF, 0.5f);
        const int step = copy.m_mipmap ? 2 : 1;
        const int width = copy.m_width / step, height = copy.m_height / step;
        std::vector<uint8_t> texels(GXGetTexBufferSize(width, height, GX_TF_RGBA8, GX_FALSE, 0), 0);
        GXSetTexCopySrc(copy.m_left, copy.m_top, copy.m_width, copy.m_height);
        GXSetTexCopyDst(width, height, GX_TF_RGBA8, copy.m_mipmap ? GX_TRUE : GX_FALSE);
        GXSetCopyClear({7, 8, 9, 255}, 0x222222);
        GXCopyTex(texels.data(), GX_TRUE);
        GXDrawDone();
        const int tilesPerRow = (width + 3) / 4;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* block = texels.data() + ((y / 4) * tilesPerRow + x / 4) * 64;
                const int at = ((y & 3) * 4 + (x & 3)) * 2;
                // The source lines of a texel lie in one row of four (the copy starts on one).
                const uint32_t expected = stripe(copy.m_top + y * step);
                ASSERT_EQ(static_cast<uint32_t>(block[at + 1] << 16 | block[32 + at] << 8 | block[33 + at]), expected)
                    << x << "," << y;
            }
        for (int y = 0; y < 456; ++y)
            for (int x : {0, copy.m_left - 1, static_cast<int>(copy.m_left), 30, copy.m_left + copy.m_width - 1,
                          copy.m_left + copy.m_width, 639})
            {
                if (x < 0 || x >= 640)
                    continue;
                const bool inside = x >= copy.m_left && x < copy.m_left + copy.m_width && y >= copy.m_top &&
                                    y < copy.m_top + copy.m_height;
                ASSERT_EQ(Pixel(x, y), inside ? Rgb(7, 8, 9) : stripe(y)) << x << "," << y;
                ASSERT_EQ(Depth(x, y), inside ? 0x222222u : Z24(0.5)) << x << "," << y;
            }
        HostGXSetThreadCount(1);
    }
}

TEST_F(GXStream, TextureCopyWritesTiledRgba8AndZ16)
{
    // A 4x4 block of distinct colours at (8, 8), depth 0.5.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Rect(8.0f + x, 8.0f + y, 9.0f + x, 9.0f + y,
                 static_cast<uint32_t>((x * 60) << 24 | (y * 60) << 16 | (x * y * 10) << 8 | 255), 0.5f);
    std::vector<uint8_t> rgba(GXGetTexBufferSize(4, 4, GX_TF_RGBA8, GX_FALSE, 0), 0);
    std::vector<uint8_t> z16(GXGetTexBufferSize(4, 4, GX_TF_Z16, GX_FALSE, 0), 0);
    ASSERT_EQ(rgba.size(), 64u);
    ASSERT_EQ(z16.size(), 32u);
    GXSetTexCopySrc(8, 8, 4, 4);
    GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(rgba.data(), GX_FALSE);
    GXSetTexCopyDst(4, 4, GX_TF_Z16, GX_FALSE);
    GXSetCopyClear({1, 2, 3, 255}, 0xFFFFFF);
    GXCopyTex(z16.data(), GX_TRUE);
    GXDrawDone();
    const uint32_t depth16 = Z24(0.5) >> 8;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int at = (y * 4 + x) * 2;
            EXPECT_EQ(rgba[at], 255) << "alpha";
            EXPECT_EQ(rgba[at + 1], x * 60);
            EXPECT_EQ(rgba[32 + at], y * 60);
            EXPECT_EQ(rgba[33 + at], x * y * 10);
            EXPECT_EQ(z16[at], depth16 & 255) << "low byte first";
            EXPECT_EQ(z16[at + 1], depth16 >> 8);
        }
    EXPECT_EQ(Pixel(9, 9), Rgb(1, 2, 3)) << "the source was cleared";

    // The depth copy loaded as IA8: intensity is the high byte.
    UseTexturedVertices();
    GXTexObj object;
    GXInitTexObj(&object, z16.data(), 4, 4, GX_TF_IA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&object, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    TexturedRect(20, 0, 24, 4, 0, 0, 1, 1);
    const uint32_t high = depth16 >> 8;
    EXPECT_EQ(Pixel(21, 1), high << 16 | high << 8 | high);
}

TEST_F(GXStream, TextureCopyPutsEveryTexelOfAnyRectangleInItsTile)
{
    // A colour and a depth for every pixel: one corner red, one green, one blue, one white; the depth
    // rising across and down.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(0, 0, 0.1f, 0xFF0000FF);
    Vertex(640, 0, 0.5f, 0x00FF00FF);
    Vertex(640, 456, 0.9f, 0x0000FFFF);
    Vertex(0, 456, 0.6f, 0xFFFFFFFF);
    GXEnd();
    GXDrawDone();
    struct Case
    {
        const char* name;
        int x, y, width, height;
    };
    const Case cases[] = {
        {"whole tiles", 0, 0, 12, 8},
        {"an odd corner, a row of tiles' last three texels and part of a tile row", 13, 5, 7, 6},
        {"two tiles' rows at a time, then one, then single texels", 3, 2, 15, 5},
        {"the film's size", 0, 0, 640, 456},
        {"past the frame buffer's right edge (black there, depth the farthest)", 636, 100, 8, 5},
        {"past the right edge, in bands of rows", 620, 3, 40, 70},
    };
    // On one thread, and in bands of tile rows on four.
    for (int threads : {1, 4})
        for (uint32_t format : {GX_TF_RGBA8, GX_TF_Z16})
            for (const Case& c : cases)
            {
                HostGXSetThreadCount(threads);
                SCOPED_TRACE(std::string(c.name) + (format == GX_TF_Z16 ? ", Z16" : ", RGBA8") + ", " +
                             std::to_string(threads) + " threads");
                const int tilesPerRow = (c.width + 3) / 4, tileBytes = format == GX_TF_Z16 ? 32 : 64;
                std::vector<uint8_t> texels(GXGetTexBufferSize(static_cast<uint16_t>(c.width),
                                                               static_cast<uint16_t>(c.height), format,
                                                               GX_FALSE, 0),
                                            0xAB);
                GXSetTexCopySrc(static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y),
                                static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height));
                GXSetTexCopyDst(static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height),
                                static_cast<GXTexFmt>(format), GX_FALSE);
                GXCopyTex(texels.data(), GX_FALSE);
                GXDrawDone();
                std::vector<bool> written(texels.size(), false);
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                    {
                        const bool inside = c.x + x < 640;
                        const size_t block = static_cast<size_t>(((y / 4) * tilesPerRow + x / 4) * tileBytes);
                        const size_t at = static_cast<size_t>(((y % 4) * 4 + x % 4) * 2);
                        std::vector<std::pair<size_t, int>> expected;
                        if (format == GX_TF_Z16)
                        {
                            const uint32_t depth = (inside ? Depth(c.x + x, c.y + y) : GX_MAX_Z24) >> 8;
                            expected = {{block + at, depth & 255}, {block + at + 1, depth >> 8}};
                        }
                        else
                        {
                            const uint32_t color = inside ? Pixel(c.x + x, c.y + y) : 0;
                            expected = {{block + at, 255},
                                        {block + at + 1, color >> 16},
                                        {block + 32 + at, (color >> 8) & 255},
                                        {block + 33 + at, color & 255}};
                        }
                        for (const auto& [byte, value] : expected)
                        {
                            ASSERT_EQ(texels[byte], value) << x << ", " << y << ", byte " << byte - block;
                            written[byte] = true;
                        }
                    }
                for (size_t byte = 0; byte < texels.size(); ++byte)
                    ASSERT_TRUE(written[byte] || texels[byte] == 0xAB)
                        << "byte " << byte << " of a tile's texels outside the rectangle";
            }
}

TEST_F(GXStream, TextureCopyWithMipmapHalvesByBoxFilter)
{
    Rect(0, 0, 1, 2, 0xC80000FF); // red 200 in column 0
    Rect(1, 0, 2, 2, 0x640000FF); // red 100 in column 1
    std::vector<uint8_t> rgba(64, 0);
    GXSetTexCopySrc(0, 0, 2, 2);
    GXSetTexCopyDst(1, 1, GX_TF_RGBA8, GX_TRUE);
    GXCopyTex(rgba.data(), GX_FALSE);
    GXDrawDone();
    EXPECT_EQ(rgba[1], 150);
}

// A display copy that reads tiles whose clear is still pending (a clearing copy before, then draws over a
// band of rows alone) writes those clears before it reads them: each line, scaled up, down or not, gives
// the grey of its source row (the clear's or the band's), on one, four and eight threads, and the tiles
// stay cleared for what reads them after (a copy of no lines too).
TEST_F(GXStream, DisplayCopyWritesThePendingClearsItReads)
{
    auto luma = [](int grey) { return static_cast<uint16_t>(((220 * grey + 128) >> 8) + 16); };
    for (int threads : {1, 4, 8})
        for (uint16_t lines : {456, 200, 542, 0})
        {
            SCOPED_TRACE(testing::Message() << lines << " lines, " << threads << " threads");
            HostGXSetThreadCount(threads);
            Rect(0, 0, 640, 456, 90u * 0x01010100u | 255); // under the clear
            std::vector<uint16_t> xfb(static_cast<size_t>(640) * 542 + 1, 0);
            GXSetDispCopySrc(0, 0, 640, 456);
            GXSetDispCopyDst(640, 456);
            GXSetCopyClear({40, 40, 40, 255}, 0x333333);
            GXCopyDisp(xfb.data(), GX_TRUE);
            Rect(0, 100, 640, 200, 200u * 0x01010100u | 255);
            GXSetDispCopyDst(640, lines);
            GXCopyDisp(xfb.data(), GX_FALSE);
            GXDrawDone();
            for (int line = 0; line < lines; ++line)
            {
                const int row = (2 * line + 1) * 456 / (2 * lines);
                const uint16_t expected = luma(row >= 100 && row < 200 ? 200 : 40);
                ASSERT_EQ(xfb[static_cast<size_t>(line) * 640] >> 8, expected) << "line " << line;
                ASSERT_EQ(xfb[static_cast<size_t>(line) * 640 + 321] >> 8, expected) << "line " << line;
            }
            for (int y : {0, 99, 200, 455})
                ASSERT_EQ(Pixel(7, y), Rgb(40, 40, 40)) << "row " << y;
            EXPECT_EQ(Depth(600, 300), 0x333333u);
        }
    HostGXSetThreadCount(1);
}

// A depth copy with its clear on draws the depths alone of the draws in the tiles wholly inside its
// rectangle (their colour is cleared before anything reads it), and the depth pokes wait in the tiles' bins
// for it: every depth it copies and every pixel it leaves must be the full draws', with the GPU held at a
// breakpoint (the pokes wait in line) or not, on one and four threads. The scene: a quad over the copy's
// rectangle and past it (tiles half inside), a poke under it that its compare keeps and one over it, two
// quads whose alpha compare draws no colour (one compares depth after it), and in two tiles wholly inside a
// sloped triangle and a quad whose alpha compare decides its depths, whose Z16 texels are those of the copy
// that leaves the colour.
TEST_F(GXStream, DepthCopyWithClearKeepsEveryValueAReadSees)
{
    struct COPYCASE
    {
        const char* m_name;
        GXTexFmt m_format;
        bool m_clear, m_peekFirst;
    };
    const COPYCASE cases[] = {
        {"a depth copy with its clear", GX_TF_Z16, true, false},
        {"a depth copy without its clear", GX_TF_Z16, false, false},
        {"a colour peek before the depth copy", GX_TF_Z16, true, true},
        {"a colour copy with its clear", GX_TF_RGBA8, true, false},
    };
    constexpr int LEFT = 16, TOP = 32, WIDTH = 96, HEIGHT = 64;
    const uint32_t red = Rgb(255, 0, 0), clearColor = Rgb(1, 2, 3), clearDepth = 0x333333;
    // The sloped triangle and the quad of graded alpha, in two tiles wholly inside the copy.
    auto inSlope = [](int x, int y) { return x >= 32 && x < 96 && y >= 64 && y < 96; };
    auto colorDrawn = [&](int x, int y)
    { return x >= 8 && x < 120 && y >= 24 && y < 104 && !(x == 40 && y == 40) ? red : 0u; };
    auto depthDrawn = [&](int x, int y)
    {
        if (x == 40 && y == 40)
            return 0x100000u; // the poke the quad's compare fails over
        if (x == 50 && y == 50)
            return 0x200000u; // the poke after the quad
        if (x >= 34 && x < 44 && y >= 44 && y < 54)
            return Z24(0.25); // the quad whose depth is compared and written before its alpha
        return x >= 8 && x < 120 && y >= 24 && y < 104 ? Z24(0.5) : GX_MAX_Z24;
    };
    // The sloped triangle's Z16 texels of each depth copy, and those of the one that leaves the colour.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> slopes;
    std::vector<uint8_t> slopeReference;
    for (const COPYCASE& copy : cases)
        for (int threads : {1, 4})
            for (bool held : {false, true})
            {
                if (held && copy.m_peekFirst)
                    continue; // a held GPU refuses the peek
                SCOPED_TRACE(testing::Message()
                             << copy.m_name << ", " << threads << " threads" << (held ? ", held" : ""));
                SetUp();
                HostGXSetThreadCount(threads);
                ClearEfb({0, 0, 0, 255});
                if (held)
                {
                    void* write = nullptr;
                    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &write);
                    GXEnableBreakPt(write);
                }
                GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
                GXPokeZ(40, 40, 0x100000);
                Rect(8, 24, 120, 104, 0xFF0000FF, 0.5f);
                GXPokeZ(50, 50, 0x200000);
                // Alpha 0 against a compare no pixel passes: compared after the texture stages it writes no
                // depth, before them its depth.
                GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
                GXSetZCompLoc(GX_FALSE);
                Rect(70, 40, 90, 60, 0x00FF0000, 0.25f);
                GXSetZCompLoc(GX_TRUE);
                Rect(34, 44, 44, 54, 0x00FF0000, 0.25f);
                // Alpha from 0 at the left to 255 at the right, compared after the texture stages: the
                // compare decides which pixels write depth.
                GXSetZCompLoc(GX_FALSE);
                GXBegin(GX_QUADS, GX_VTXFMT0, 4);
                Vertex(32, 64, 0.2f, 0x0000FF00);
                Vertex(64, 64, 0.2f, 0x0000FFFF);
                Vertex(64, 96, 0.2f, 0x0000FFFF);
                Vertex(32, 96, 0.2f, 0x0000FF00);
                GXEnd();
                GXSetZCompLoc(GX_TRUE);
                GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
                GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
                Vertex(64, 64, 0.3f, 0x00FF00FF);
                Vertex(96, 64, 0.45f, 0x00FF00FF);
                Vertex(64, 96, 0.4f, 0x00FF00FF);
                GXEnd();
                if (copy.m_peekFirst)
                {
                    uint32_t color = 0;
                    GXPeekARGB(48, 48, &color);
                    EXPECT_EQ(color & 0xFFFFFF, red);
                }
                std::vector<uint8_t> texels(GXGetTexBufferSize(WIDTH, HEIGHT, copy.m_format, GX_FALSE, 0), 0);
                GXSetTexCopySrc(LEFT, TOP, WIDTH, HEIGHT);
                GXSetTexCopyDst(WIDTH, HEIGHT, copy.m_format, GX_FALSE);
                GXSetCopyClear({1, 2, 3, 255}, clearDepth);
                GXCopyTex(texels.data(), copy.m_clear ? GX_TRUE : GX_FALSE);
                if (held)
                    GXDisableBreakPt();
                GXDrawDone();
                const int tilesPerRow = WIDTH / 4;
                for (int y = 0; y < HEIGHT; ++y)
                    for (int x = 0; x < WIDTH; ++x)
                    {
                        const int ex = LEFT + x, ey = TOP + y;
                        if (inSlope(ex, ey))
                            continue;
                        const int tile = (y / 4) * tilesPerRow + x / 4, at = ((y & 3) * 4 + (x & 3)) * 2;
                        if (copy.m_format == GX_TF_Z16)
                        {
                            const uint8_t* block = texels.data() + tile * 32;
                            ASSERT_EQ(static_cast<uint32_t>(block[at] | block[at + 1] << 8),
                                      depthDrawn(ex, ey) >> 8)
                                << ex << "," << ey;
                        }
                        else
                        {
                            const uint8_t* block = texels.data() + tile * 64;
                            ASSERT_EQ(static_cast<uint32_t>(block[at + 1] << 16 | block[32 + at] << 8 |
                                                            block[33 + at]),
                                      colorDrawn(ex, ey))
                                << ex << "," << ey;
                        }
                    }
                if (copy.m_format == GX_TF_Z16)
                {
                    std::vector<uint8_t> slope;
                    for (int y = 64 - TOP; y < 96 - TOP; ++y)
                        for (int x = 32 - LEFT; x < 96 - LEFT; ++x)
                        {
                            const uint8_t* block = texels.data() + ((y / 4) * tilesPerRow + x / 4) * 32;
                            const int at = ((y & 3) * 4 + (x & 3)) * 2;
                            slope.push_back(block[at]), slope.push_back(block[at + 1]);
                        }
                    // Rows of 64 texels from x = 32: the graded quad's first column left as the quad under
                    // it, its last written; the triangle's corner drawn.
                    auto slopeAt = [&](int x, int y)
                    {
                        const size_t at = 2 * static_cast<size_t>(y * 64 + x);
                        return static_cast<uint32_t>(slope[at] | slope[at + 1] << 8);
                    };
                    EXPECT_EQ(slopeAt(0, 10), Z24(0.5) >> 8);
                    EXPECT_EQ(slopeAt(31, 10), Z24(0.2) >> 8);
                    EXPECT_NE(slopeAt(32, 0), GX_MAX_Z24 >> 8);
                    if (!copy.m_clear)
                        slopeReference = slope;
                    slopes.push_back({testing::PrintToString(copy.m_name) + (held ? " held " : " ") +
                                          std::to_string(threads),
                                      slope});
                }
                for (int y = 16; y < 112; ++y)
                    for (int x = 0; x < 128; ++x)
                    {
                        const bool cleared =
                            copy.m_clear && x >= LEFT && x < LEFT + WIDTH && y >= TOP && y < TOP + HEIGHT;
                        if (!cleared && inSlope(x, y))
                            continue;
                        ASSERT_EQ(Pixel(x, y), cleared ? clearColor : colorDrawn(x, y)) << x << "," << y;
                        ASSERT_EQ(Depth(x, y), cleared ? clearDepth : depthDrawn(x, y)) << x << "," << y;
                    }
            }
    ASSERT_FALSE(slopeReference.empty());
    for (const auto& [name, slope] : slopes)
        EXPECT_EQ(slope, slopeReference) << name << ": the sloped triangle's depths";
}
