// A triangle's three edge functions worked out together against each edge's own, and its runs in a box
// against its pixels one at a time (a small triangle's found in 32-bit lanes too).
#include "gx/GXRasterRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using gx::ForEachTriangleRun;
using gx::TriangleEdge;
using gx::TriangleEdges;

// Corners in 1/16 pixels: window positions reach +-16384 pixels, 2^18 sixteenths.
constexpr int32_t FAR = 1 << 18;

struct Corners
{
    int32_t m_x[3], m_y[3];
    int m_x0, m_y0; // the box's first pixel
};

TEST(GXRasterRuns, EveryEdgeOfATriangleIsItsOwnEdgeFunction)
{
    const Corners cases[] = {
        {{8, 200, 8}, {8, 8, 200}, 0, 0},                         // upright, top and left edges
        {{8, 8, 200}, {8, 200, 8}, 0, 0},                         // the other winding
        {{100, 300, 300}, {40, 40, 90}, 5, 2},                    // a horizontal top edge
        {{-FAR, FAR, 0}, {-FAR, -FAR, FAR}, 639, 527},            // corners at the limits
        {{FAR, -FAR, FAR}, {FAR, 0, -FAR}, 0, 527},               // a vertical edge at the limit
        {{1234, 1235, 1236}, {-77, 5000, -76}, 77, 301},          // a sliver
        {{-FAR, -FAR + 1, -FAR}, {FAR - 1, FAR, FAR}, 320, 200},  // far from the box
        {{10 * 16 + 8, 12 * 16 + 8, 11 * 16}, {8, 8, 40}, 10, 0}, // edges through pixel centres
    };
    for (const Corners& corners : cases)
    {
        const TriangleEdges edges(corners.m_x, corners.m_y, corners.m_x0, corners.m_y0);
        for (int e = 0; e < 3; ++e)
        {
            const TriangleEdge edge(corners.m_x, corners.m_y, e, (e + 1) % 3, corners.m_x0, corners.m_y0);
            EXPECT_EQ(edges.m_rowStart[e], edge.m_rowStart)
                << "edge " << e << " of (" << corners.m_x[0] << ", " << corners.m_y[0] << ")";
            EXPECT_EQ(edges.m_stepX[e], edge.m_stepX) << "edge " << e;
            EXPECT_EQ(edges.m_stepY[e], edge.m_stepY) << "edge " << e;
        }
    }
}

// Each row's covered pixels of a box, one pixel at a time: every edge function at the pixel's centre, in 64
// bits, at least 0.
std::vector<int> CoveredByPixel(const Corners& corners, int x1, int y1)
{
    std::vector<int> rows; // low, high (exclusive) and row, for the rows that have any
    for (int py = corners.m_y0; py < y1; ++py)
    {
        int low = -1, high = -1;
        for (int px = corners.m_x0; px < x1; ++px)
        {
            bool inside = true;
            for (int e = 0; e < 3; ++e)
            {
                const TriangleEdge edge(corners.m_x, corners.m_y, e, (e + 1) % 3, corners.m_x0, corners.m_y0);
                inside = inside && edge.m_rowStart + edge.m_stepX * (px - corners.m_x0) +
                                           edge.m_stepY * (py - corners.m_y0) >=
                                       0;
            }
            if (inside)
                low = low < 0 ? px : low, high = px + 1;
        }
        if (low >= 0)
            rows.insert(rows.end(), {low, high, py});
    }
    return rows;
}

TEST(GXRasterRuns, TheRunsOfATilesBoxAreItsPixelsCentresInsideEveryEdge)
{
    // Boxes of a tile and narrower, of triangles near and far: some of their edge values fit 32 bits
    // (found in lanes or quotients), others not.
    const Corners cases[] = {
        {{8, 200, 8}, {8, 8, 200}, 0, 0},
        {{100, 300, 300}, {40, 40, 90}, 5, 2},
        {{-FAR, FAR, 0}, {-FAR, -FAR, FAR}, 320, 200},
        {{FAR, -FAR, FAR}, {FAR, 0, -FAR}, 64, 96},
        {{1234, 1235, 1236}, {-77, 5000, -76}, 77, 0},
        {{10 * 16 + 8, 12 * 16 + 8, 11 * 16}, {8, 8, 40}, 10, 0},
        {{-FAR, 700 * 16, -FAR}, {-FAR, 200 * 16, FAR}, 600, 190},
        {{5000, 5200, 5100}, {3000, 3000, 3400}, 310, 180},
        // Edges level with a row's pixel centres inside the box: rows below a bottom one, above a top one.
        {{3 * 16, 30 * 16, 3 * 16}, {20 * 16 + 8, 20 * 16 + 8, 2 * 16}, 0, 0},
        {{30 * 16, 3 * 16, 3 * 16}, {20 * 16 + 8, 20 * 16 + 8, 2 * 16}, 0, 0},
        {{2 * 16, 28 * 16, 15 * 16}, {9 * 16 + 8, 9 * 16 + 8, 31 * 16}, 0, 0},
        // Nearly level edges far from the box: quotients past 32 bits, on either side.
        {{-FAR, FAR, FAR}, {-FAR, -FAR + 1, FAR}, 320, 200},
        {{FAR, -FAR, -FAR}, {-FAR + 1, -FAR, FAR}, 320, 200},
        {{-FAR, FAR, -FAR}, {FAR - 1, FAR, -FAR}, 100, 50},
        {{FAR, -FAR, 0}, {-FAR, -FAR + 1, FAR}, 320, 200},
    };
    for (const Corners& corners : cases)
        for (int width : {1, 5, 8, 9, 16, 17, 32})
            for (int height : {1, 7, 13, 32})
            {
                const int x1 = corners.m_x0 + width, y1 = corners.m_y0 + height;
                std::vector<int> runs;
                ForEachTriangleRun(TriangleEdges(corners.m_x, corners.m_y, corners.m_x0, corners.m_y0),
                                   corners.m_x0, x1, corners.m_y0, y1,
                                   [&](int low, int high, int py) {
                                       runs.insert(runs.end(), {low, high, py});
                                   });
                EXPECT_EQ(runs, CoveredByPixel(corners, x1, y1))
                    << "box " << width << " x " << height << " at (" << corners.m_x0 << ", " << corners.m_y0
                    << ") of corner (" << corners.m_x[0] << ", " << corners.m_y[0] << ")";
            }
}

#if defined(__AVX2__)
using gx::ForEachSmallTriangleRun;

// A small triangle's runs in a narrow part of its box (a particle's in a tile) found in 32-bit lanes are its
// pixels one at a time there: edges through pixel centres (the top-left rule's ties), slivers, both windings'
// set-up order, corners at the span's bound.
TEST(GXRasterRuns, ASmallTrianglesRunsInLanesAreItsPixelsCentresInsideEveryEdge)
{
    constexpr int32_t SPAN = gx::SMALL_TRIANGLE_SPAN;
    const Corners small[] = {
        {{8, 56, 8}, {8, 8, 56}, 0, 0},                     // upright, edges through centres
        {{1613, 1660, 1650}, {402, 412, 459}, 100, 25},     // a billboard's turned half
        {{1650, 1603, 1613}, {459, 449, 402}, 100, 25},     // its other half
        {{40, 120, 40}, {56, 56, 136}, 2, 3},               // a diagonal through pixel centres
        {{120, 40, 120}, {136, 136, 56}, 2, 3},             // the other side of it
        {{5000, 5003, 5001}, {3000, 3001, 3090}, 312, 187}, // a sliver
        {{-40, 60, 20}, {-30, -20, 70}, 0, 0},              // corners left of and above the box
        {{9000, 9000 + SPAN - 1, 9000}, {700, 700, 700 + SPAN - 1}, 563, 43}, // at the span's bound
    };
    for (const Corners& corners : small)
        for (int width : {1, 3, 8})
            for (int height : {1, 4, 32})
            {
                const int x1 = corners.m_x0 + width, y1 = corners.m_y0 + height;
                std::vector<int> runs;
                ForEachSmallTriangleRun(corners.m_x, corners.m_y, corners.m_x0, x1, corners.m_y0, y1,
                                        [&](int low, int high, int py) {
                                            runs.insert(runs.end(), {low, high, py});
                                        });
                EXPECT_EQ(runs, CoveredByPixel(corners, x1, y1))
                    << "box " << width << " x " << height << " at (" << corners.m_x0 << ", " << corners.m_y0
                    << ") of corner (" << corners.m_x[0] << ", " << corners.m_y[0] << ")";
            }
}
#endif

} // namespace
