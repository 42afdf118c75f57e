// Tests of the oriented box.
#include "foundation/oobox3.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

namespace
{
// Checks the oriented box through corners, face planes, point distance, segment-face hits and
// fitting to a point cloud. Most tests build a box here from a centre, full edge lengths and an
// orientation, then read the lazily filled corner and plane arrays or run a query on it. The order
// of corners and faces matters throughout: face indices passed to queries are positions in the
// plane array, and the stale flags tell which of the two caches has to be rebuilt.
OOBOX3 BoxAt(const VECTOR3& centre, const VECTOR3& dimensions, const QUATERNION& orientation)
{
    OOBOX3 box;
    box.Update(centre, dimensions, orientation);
    return box;
}
} // namespace

// Half the dimensions, 1, 2 and 3, go to each side of the centre, so x runs 9 to 11, y 18 to 22
// and z 27 to 33. In a corner's index, bit 0 picks the larger x, bit 1 the larger z and bit 2 the
// larger y.
TEST(OOBox3, CornersAndPlanesOfAnAxisAlignedBox)
{
    OOBOX3 box = BoxAt(VECTOR3(10, 20, 30), VECTOR3(2, 4, 6), g_zeroOrientation);
    const VECTOR3 corners[8] = {{9, 18, 27}, {11, 18, 27}, {9, 18, 33}, {11, 18, 33},
                                {9, 22, 27}, {11, 22, 27}, {9, 22, 33}, {11, 22, 33}};
    const VECTOR3* actual = box.GetCornersRef();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(VectorNear(actual[i], corners[i], 1e-5f)) << i;

    // A point p lies on a plane when normal.p + d is 0. The top face at y = 22 has normal (0, 1,
    // 0) and so d = -22; the bottom at y = 18 points down and has d = 18.
    const struct
    {
        VECTOR3 normal;
        float d;
    } planes[6] = {{{0, -1, 0}, 18}, {{0, 1, 0}, -22}, {{0, 0, 1}, -33},
                   {{0, 0, -1}, 27}, {{-1, 0, 0}, 9},  {{1, 0, 0}, -11}};
    const PLANE3* actualPlanes = box.GetPlanesRef();
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(VectorNear(actualPlanes[i].m_normal, planes[i].normal, 1e-6f)) << i;
        EXPECT_NEAR(actualPlanes[i].m_d, planes[i].d, 1e-4f) << i;
    }
}

TEST(OOBox3, CachesGoStaleOnlyOnChange)
{
    const QUATERNION orientation(30.0f, 10.0f, 0.0f);
    OOBOX3 box = BoxAt(VECTOR3(1, 2, 3), VECTOR3(1, 1, 1), orientation);
    // Asking for the planes alone refreshes the corners as well, so both flags are clear
    // afterwards.
    box.GetPlanesRef();
    EXPECT_FALSE(box.m_cornersStale);
    EXPECT_FALSE(box.m_planesStale);

    // Updating with equal values must leave both caches valid, and the setter reports false when
    // nothing changed.
    box.Update(VECTOR3(1, 2, 3), VECTOR3(1, 1, 1), orientation);
    EXPECT_FALSE(box.m_cornersStale);
    EXPECT_FALSE(box.m_planesStale);
    EXPECT_FALSE(box.SetOrientation(orientation));

    box.SetDimensions(VECTOR3(1, 2, 1));
    EXPECT_TRUE(box.m_cornersStale);
    EXPECT_TRUE(box.m_planesStale);
    // Reading the corners clears only their own flag; the planes stay stale until they are asked
    // for.
    box.GetCornersRef();
    EXPECT_FALSE(box.m_cornersStale);
    EXPECT_TRUE(box.m_planesStale);
    EXPECT_TRUE(box.SetOrientation(g_zeroOrientation));
}

TEST(OOBox3, RotatedPlanesPointOutOfTheBox)
{
    OOBOX3 box = BoxAt(VECTOR3(1, -2, 3), VECTOR3(2, 3, 4), QUATERNION(35.0f, -20.0f, 60.0f));
    const PLANE3* planes = box.GetPlanesRef();
    const VECTOR3* corners = box.GetCornersRef();
    // Faces come in the order -axis 1, +axis 1, +axis 2, -axis 2, -axis 0, +axis 0, the same order
    // as in the axis-aligned test.
    const VECTOR3 expectedNormals[6] = {box.GetAxis(1) * -1.0f, box.GetAxis(1),         box.GetAxis(2),
                                        box.GetAxis(2) * -1.0f, box.GetAxis(0) * -1.0f, box.GetAxis(0)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(VectorNear(planes[i].m_normal, expectedNormals[i], 1e-5f)) << i;
        // A negative value at the centre proves that the normal points outwards; a flipped plane
        // would give a positive one.
        EXPECT_LT(planes[i].m_normal.Dot(box.m_centre) + planes[i].m_d, 0.0f);
        for (int c = 0; c < 8; ++c)
            EXPECT_LE(planes[i].m_normal.Dot(corners[c]) + planes[i].m_d, 1e-4f);
    }
}

TEST(OOBox3, ZeroDimensionCollapsesFacePlanes)
{
    // With no height, the four side faces have no area to take a normal from and get a zero
    // normal. The bottom still spans 2 by 2 and keeps its direction.
    OOBOX3 flat = BoxAt(VECTOR3(0, 0, 0), VECTOR3(2, 0, 2), g_zeroOrientation);
    const PLANE3* planes = flat.GetPlanesRef();
    EXPECT_TRUE(VectorNear(planes[0].m_normal, VECTOR3(0, -1, 0), 1e-6f));
    for (int face : {2, 3, 4, 5})
        EXPECT_TRUE(VectorNear(planes[face].m_normal, VECTOR3::ZERO, 0.0f)) << face;
}

TEST(OOBox3, SqrDistanceToThePoint)
{
    const QUATERNION orientation(45.0f, 0.0f, 0.0f);
    const OOBOX3 box = BoxAt(VECTOR3(1, 1, 1), VECTOR3(2, 2, 2), orientation);
    VECTOR3 point, closest;
    // A point inside the box is its own closest point, at distance 0.
    EXPECT_EQ(box.GetSqrDistanceTo(VECTOR3(1.2f, 1.5f, 0.8f), &point, &closest), 0.0f);
    EXPECT_TRUE(VectorNear(closest, VECTOR3(1.2f, 1.5f, 0.8f), 1e-5f));
    EXPECT_TRUE(VectorNear(point, VECTOR3(1.2f, 1.5f, 0.8f), 0.0f));

    // Three units along the box's right axis from its centre: two units beyond the face.
    const VECTOR3 right = orientation.GetRight();
    // The offset of 4 along y is three beyond the half height of 1, so the squared distance is 2 *
    // 2 + 3 * 3 = 13.
    const VECTOR3 outside = VECTOR3(1, 1, 1) + right * 3.0f + VECTOR3(0, 4, 0);
    EXPECT_NEAR(box.GetSqrDistanceTo(outside, nullptr, &closest), 4.0f + 9.0f, 1e-4f);
    EXPECT_TRUE(VectorNear(closest, VECTOR3(1, 1, 1) + right + VECTOR3(0, 1, 0), 1e-5f));
}

TEST(OOBox3, SegmentAgainstAFace)
{
    OOBOX3 box = BoxAt(VECTOR3(0, 0, 0), VECTOR3(2, 2, 2), g_zeroOrientation);
    struct Case
    {
        int face;
        VECTOR3 a, b;
        bool meets;
    };
    // The box spans -1 to 1 on each axis. Face 0 is the bottom, 1 the top and 5 the side at x = 1;
    // indices outside 0 to 5 meet nothing.
    const Case cases[] = {
        {1, {0, 0, 0}, {0, 3, 0}, true},       // crosses the top
        {1, {0.2f, 1, 0.3f}, {0, 3, 0}, true}, // one end on the plane, inside the face
        {1, {0, 2, 0}, {1, 2, 0}, false},      // parallel, off the plane
        {1, {2, 0, 0}, {2, 3, 0}, false},      // crosses the plane outside the face
        {1, {1, 0, 1}, {1, 3, 1}, true},       // through the face's corner
        {0, {0, 0, 0}, {0, 3, 0}, false},      // the bottom is not crossed
        {5, {0, 0.5f, 0.5f}, {4, 0.5f, 0.5f}, true},
        {6, {0, 0, 0}, {0, 3, 0}, false},
        {-1, {0, 0, 0}, {0, 3, 0}, false},
    };
    for (const Case& c : cases)
    {
        VECTOR3 hit(9, 9, 9);
        EXPECT_EQ(box.TestSegmentWithPlane(c.face, c.a, c.b, &hit), c.meets) << c.face;
    }
    VECTOR3 hit;
    // Rising from y = 0 to 4, the segment reaches the top a quarter of the way along, at y = 1.
    box.TestSegmentWithPlane(1, VECTOR3(0.5f, 0, 0), VECTOR3(0.5f, 4, 0), &hit);
    EXPECT_TRUE(VectorNear(hit, VECTOR3(0.5f, 1, 0), 1e-6f));
}

TEST(OOBox3, BuildMinBoundingFitsThePoints)
{
    // Two points leave only one direction with any extent. It becomes axis 2, so the length of 2
    // lands in the z dimension while the other two are 0.
    const VECTOR3 pair[] = {{1, 1, 1}, {3, 1, 1}};
    OOBOX3 box = OOBOX3::BuildMinBounding(pair, 2);
    EXPECT_TRUE(VectorNear(box.m_centre, VECTOR3(2, 1, 1), 1e-6f));
    EXPECT_TRUE(VectorNear(box.m_dimensions, VECTOR3(0, 0, 2), 1e-6f));
    EXPECT_TRUE(VectorNear(box.GetAxis(2), VECTOR3(-1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(box.GetAxis(1), VECTOR3(0, 0, 1), 1e-6f));
    EXPECT_TRUE(VectorNear(box.GetAxis(0), VECTOR3(0, -1, 0), 1e-6f));
    EXPECT_TRUE(box.m_cornersStale);
    EXPECT_TRUE(box.m_planesStale);

    // Any cloud ends up inside its box.
    MathRandom random;
    VECTOR3 cloud[40];
    const QUATERNION tilt(25.0f, 40.0f, -10.0f);
    // The points fill a block of up to 8 by 2 by 1 that is tilted and moved off the origin, so the
    // fit can't lean on the world axes.
    for (VECTOR3& p : cloud)
        p = tilt.TransformVector(
                VECTOR3(random.Uniform(-4, 4), random.Uniform(-1, 1), random.Uniform(-0.5f, 0.5f))) +
            VECTOR3(5, 6, 7);
    const OOBOX3 fitted = OOBOX3::BuildMinBounding(cloud, 40);
    for (const VECTOR3& p : cloud)
        EXPECT_LT(fitted.GetSqrDistanceTo(p, nullptr, nullptr), 1e-6f);

    // Coincident points give no direction at all: the box shrinks to the point and its orientation
    // satisfies IsZero().
    const VECTOR3 same[] = {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}};
    const OOBOX3 point = OOBOX3::BuildMinBounding(same, 3);
    EXPECT_TRUE(VectorNear(point.m_centre, VECTOR3(2, 3, 4), 1e-6f));
    EXPECT_TRUE(VectorNear(point.m_dimensions, VECTOR3::ZERO, 0.0f));
    EXPECT_TRUE(point.m_orientation.IsZero());

    const OOBOX3 empty = OOBOX3::BuildMinBounding(nullptr, 0);
    EXPECT_TRUE(VectorNear(empty.m_dimensions, VECTOR3::ZERO, 0.0f));
}
