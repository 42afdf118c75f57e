// Tests of the one-pass bounding sphere.
#include "foundation/BoundingSphere.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

TEST(BoundingSphere, GrowsOverOutsidePointsOnly)
{
    const VECTOR3 points[] = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    // From the first point, x = 2 lies 2 outside a sphere of radius 0, so the radius becomes 2 / 2
    // = 1 and the centre moves to x = 1. The third point is already inside and changes nothing.
    const BOUNDINGSPHERE two(points, 2);
    EXPECT_TRUE(VectorNear(two.m_centre, VECTOR3(1, 0, 0), 0.0f));
    EXPECT_EQ(two.m_radius, 1.0f);
    const BOUNDINGSPHERE three(points, 3);
    EXPECT_TRUE(VectorNear(three.m_centre, VECTOR3(1, 0, 0), 0.0f));
    EXPECT_EQ(three.m_radius, 1.0f);

    const BOUNDINGSPHERE single(points + 1, 1);
    EXPECT_TRUE(VectorNear(single.m_centre, VECTOR3(2, 0, 0), 0.0f));
    EXPECT_EQ(single.m_radius, 0.0f);
}

TEST(BoundingSphere, EnclosesEveryPoint)
{
    MathRandom random;
    VECTOR3 points[64];
    for (VECTOR3& p : points)
        p = random.Vector(-10, 10);
    const BOUNDINGSPHERE sphere(points, 64);
    for (const VECTOR3& p : points)
    {
        const VECTOR3 d = p - sphere.m_centre;
        // The slack is relative to the radius because rounding adds up as the sphere grows.
        EXPECT_LE(std::sqrt(d.Dot(d)), sphere.m_radius * (1 + 1e-5f));
    }
}
