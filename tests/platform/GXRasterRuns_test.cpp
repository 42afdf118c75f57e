// A triangle's three edge functions worked out together against each edge's own.
#include "gx/GXRasterRuns.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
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

} // namespace
