// Tests of the point list with a running box.
#include "foundation/Vector3List.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

// Checks a growing list of points that keeps a bounding box up to date as points are added. The
// box comes from Add alone: transforming the points leaves it as it was, and Clear sets it to the
// origin, which later additions then extend. GetCorners works out its corners from the points.
TEST(Vector3Pool, BoundsStartEmptyButClearResetsThemToTheOrigin)
{
    VECTOR3POOL pool;
    pool.Add(VECTOR3(1, 2, 3));
    EXPECT_TRUE(VectorNear(pool.GetBounds().m_min, VECTOR3(1, 2, 3), 0.0f));
    EXPECT_TRUE(VectorNear(pool.GetBounds().m_max, VECTOR3(1, 2, 3), 0.0f));

    pool.Clear();
    EXPECT_EQ(pool.GetCount(), 0u);
    pool.Add(VECTOR3(1, 2, 3));
    // After Clear the origin counts as part of the box, so the minimum stays at zero although the
    // only point is (1, 2, 3).
    EXPECT_TRUE(VectorNear(pool.GetBounds().m_min, VECTOR3(0, 0, 0), 0.0f));
    EXPECT_TRUE(VectorNear(pool.GetBounds().m_max, VECTOR3(1, 2, 3), 0.0f));
}

TEST(Vector3Pool, GetCornersScansThePoints)
{
    VECTOR3POOL pool;
    // The nines show that an empty pool overwrites both outputs with zero.
    VECTOR3 minimum(9, 9, 9), maximum(9, 9, 9);
    pool.GetCorners(&minimum, &maximum);
    EXPECT_TRUE(VectorNear(minimum, VECTOR3::ZERO, 0.0f));
    EXPECT_TRUE(VectorNear(maximum, VECTOR3::ZERO, 0.0f));

    pool.Add(VECTOR3(1, 5, -2));
    pool.Add(VECTOR3(3, -1, 0));
    pool.GetCorners(&minimum, &maximum);
    // Each axis is taken separately: x and z come from the first point, y from the second.
    EXPECT_TRUE(VectorNear(minimum, VECTOR3(1, -1, -2), 0.0f));
    EXPECT_TRUE(VectorNear(maximum, VECTOR3(3, 5, 0), 0.0f));
}

TEST(Vector3Pool, GrowsPastItsInitialRoomKeepingOrder)
{
    VECTOR3POOL pool;
    for (int i = 0; i < 100; ++i)
        pool.Add(VECTOR3(float(i), float(-i), 0));
    ASSERT_EQ(pool.GetCount(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(pool.GetPoints()[i].x, float(i));
    EXPECT_TRUE(VectorNear(pool.GetBounds().m_min, VECTOR3(0, -99, 0), 0.0f));
    EXPECT_TRUE(VectorNear(pool.GetBounds().m_max, VECTOR3(99, 0, 0), 0.0f));
}

TEST(Vector3Pool, TransformCoordsMovesPointsNotBounds)
{
    VECTOR3POOL pool;
    pool.Add(VECTOR3(1, 1, 1));
    pool.Add(VECTOR3(2, 2, 2));
    MATRIX4 m;
    m.SetTranslate(10, 0, 0);
    pool.TransformCoords(m);
    EXPECT_TRUE(VectorNear(pool.GetPoints()[0], VECTOR3(11, 1, 1), 0.0f));
    EXPECT_TRUE(VectorNear(pool.GetPoints()[1], VECTOR3(12, 2, 2), 0.0f));
    // The box still describes the points before the move; its maximum x is 2 although a point now
    // lies at 12.
    EXPECT_TRUE(VectorNear(pool.GetBounds().m_max, VECTOR3(2, 2, 2), 0.0f));
}
