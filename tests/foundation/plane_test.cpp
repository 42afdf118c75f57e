// Tests of the plane.
#include "foundation/plane.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

namespace
{
// Checks a plane kept as a normal and a distance term d, with normal.p + d = 0 for points on it.
// The helper builds the level plane y = 2, which the distance, projection and line tests query.
// The scale of 5 handed to Update leaves the plane unchanged.
PLANE3 PlaneAtHeightTwo()
{
    PLANE3 plane;
    plane.Update(VECTOR3(0, 2, 0), VECTOR3(5, 5, 5), g_zeroOrientation);
    return plane;
}
} // namespace

TEST(Plane3, UpdateFacesTheOwnersUpAxisThroughItsPosition)
{
    const PLANE3 plane = PlaneAtHeightTwo();
    EXPECT_TRUE(VectorNear(plane.m_normal, VECTOR3(0, 1, 0), 0.0f));
    EXPECT_EQ(plane.m_d, -2.0f);

    PLANE3 tilted;
    const VECTOR3 position(1, 2, 3);
    tilted.Update(position, VECTOR3::UNIT, QUATERNION(30.0f, 40.0f, 50.0f));
    // Putting the position into the plane equation must give 0 for a tilted plane too, which ties
    // d to the rotated normal.
    EXPECT_NEAR(tilted.m_normal.Dot(position) + tilted.m_d, 0.0f, 1e-5f);
    EXPECT_TRUE(VectorNear(tilted.m_normal, QUATERNION(30.0f, 40.0f, 50.0f).GetUp(), 1e-6f));
}

TEST(Plane3, DistanceAndProjection)
{
    const PLANE3 plane = PlaneAtHeightTwo();
    VECTOR3 point, projection;
    EXPECT_EQ(plane.GetDistanceToVector(VECTOR3(5, 7, 1), &point, &projection), 5.0f);
    EXPECT_TRUE(VectorNear(point, VECTOR3(5, 7, 1), 0.0f));
    EXPECT_TRUE(VectorNear(projection, VECTOR3(5, 2, 1), 0.0f));
    // Distance has no sign: y = 7 and y = -3 are both 5 away from y = 2. Both outputs may be null.
    EXPECT_EQ(plane.GetDistanceToVector(VECTOR3(5, -3, 1), nullptr, nullptr), 5.0f);

    float distance = 0;
    EXPECT_TRUE(VectorNear(plane.GetProjectionOnPlane(VECTOR3(5, 7, 1), &distance), VECTOR3(5, 2, 1), 0.0f));
    EXPECT_EQ(distance, 5.0f);
}

TEST(Plane3, IntersectLineIsNotLimitedToTheSegment)
{
    const PLANE3 plane = PlaneAtHeightTwo();
    struct Case
    {
        VECTOR3 a, b, expected;
        float t;
    };
    // Here t is (2 - a.y) / (b.y - a.y), so from y = 3 to 4 it is -1, a point before the start. A
    // line parallel to the plane returns its first point with t = 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 4, 0}, {0, 2, 0}, 0.5f},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0.0f},
        {{1, 3, 0}, {1, 4, 0}, {1, 2, 0}, -1.0f},
        {{0, 0, 0}, {2, 1, 0}, {4, 2, 0}, 2.0f},
    };
    for (const Case& c : cases)
    {
        float t = 99;
        EXPECT_TRUE(VectorNear(plane.IntersectLine(c.a, c.b, &t), c.expected, 1e-6f));
        EXPECT_EQ(t, c.t);
    }
}
