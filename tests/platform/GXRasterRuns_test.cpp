// A triangle's three edge functions worked out together against each edge's own, and its runs in a box
// against its pixels one at a time.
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
    // (found in lanes), others not.
    const Corners cases[] = {
        {{8, 200, 8}, {8, 8, 200}, 0, 0},
        {{100, 300, 300}, {40, 40, 90}, 5, 2},
        {{-FAR, FAR, 0}, {-FAR, -FAR, FAR}, 320, 200},
        {{FAR, -FAR, FAR}, {FAR, 0, -FAR}, 64, 96},
        {{1234, 1235, 1236}, {-77, 5000, -76}, 77, 0},
        {{10 * 16 + 8, 12 * 16 + 8, 11 * 16}, {8, 8, 40}, 10, 0},
        {{-FAR, 700 * 16, -FAR}, {-FAR, 200 * 16, FAR}, 600, 190},
        {{5000, 5200, 5100}, {3000, 3000, 3400}, 310, 180},
    };
    for (const Corners& corners : cases)
        for (int width : {1, 5, 8, 9, 16, 17, 32})
            for (int height : {1, 7, 32})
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

} // namespace
