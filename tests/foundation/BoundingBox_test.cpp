// Tests of the eight-corner box.
#include "foundation/BoundingBox.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

TEST(BoundingBox, SetWritesCornersAndTheExtentIsCachedOnDemand)
{
    BOUNDINGBOX box;
    box.Set(VECTOR3(-1, -1, -1), VECTOR3(1, 1, 1));
    EXPECT_EQ(box.m_axisAligned, 1);
    EXPECT_EQ(box.m_cacheValid, 0);
    // Corner 0 pairs the lowest x and y with the highest z, and corner 7 is its opposite, so z
    // runs from high to low in the corner order.
    EXPECT_TRUE(VectorNear(box.m_corners[0], VECTOR3(-1, -1, 1), 0.0f));
    EXPECT_TRUE(VectorNear(box.m_corners[7], VECTOR3(1, 1, -1), 0.0f));
    // Set leaves the cache empty. This first extent query fills it, and the centre and size
    // checked below come from the same fill.
    EXPECT_TRUE(VectorNear(box.GetMaxCoordsAABB(), VECTOR3(1, 1, 1), 0.0f));
    EXPECT_EQ(box.m_cacheValid, 1);
    EXPECT_TRUE(VectorNear(box.GetMinCoordsAABB(), VECTOR3(-1, -1, -1), 0.0f));
    EXPECT_TRUE(VectorNear(box.m_centre, VECTOR3(0, 0, 0), 0.0f));
    EXPECT_TRUE(VectorNear(box.m_size, VECTOR3(2, 2, 2), 0.0f));
}

TEST(BoundingBox, TransformedCornersAreScannedForTheExtent)
{
    BOUNDINGBOX box;
    box.Set(VECTOR3(0, 0, 0), VECTOR3(2, 1, 1));
    MATRIX4 m;
    // The turn maps x to -z and z to x: a box spanning x 0..2 and z 0..1 ends up spanning x 0..1
    // and z -2..0.
    m.SetYRotation(90);
    for (VECTOR3& corner : box.m_corners)
        m.TransformCoord(&corner);
    // Writing m_corners directly goes round Set, which had marked the box as axis-aligned.
    // Clearing both flags makes the next query work from the moved corners.
    box.m_axisAligned = 0;
    box.m_cacheValid = 0;
    EXPECT_TRUE(VectorNear(box.GetMinCoordsAABB(), VECTOR3(0, 0, -2), 1e-6f));
    EXPECT_TRUE(VectorNear(box.GetMaxCoordsAABB(), VECTOR3(1, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(box.m_centre, VECTOR3(0.5f, 0.5f, -1), 1e-6f));

    BOUNDINGBOX copy;
    copy = box;
    EXPECT_EQ(copy.m_axisAligned, 0);
    EXPECT_TRUE(VectorNear(copy.m_corners[3], box.m_corners[3], 0.0f));
}

TEST(BoundingBox, BoxesNotIntersectAAOnlyWhenStrictlySeparated)
{
    struct Case
    {
        VECTOR3 bMin, bMax;
        bool apart;
    };
    const Case cases[] = {
        {{1, 0, 0}, {2, 1, 1}, false}, // shares a face
        {{1.01f, 0, 0}, {2, 1, 1}, true},  {{0.5f, 0.5f, 0.5f}, {3, 3, 3}, false},
        {{0, -2, 0}, {1, -0.5f, 1}, true}, {{0, 0, -3}, {1, 1, -1}, true},
    };
    for (const Case& c : cases)
    {
        BOUNDINGBOX a, b;
        a.Set(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
        b.Set(c.bMin, c.bMax);
        // Separation does not depend on which box comes first, so both argument orders must agree.
        EXPECT_EQ(BoxesNotIntersectAA(&a, &b), c.apart);
        EXPECT_EQ(BoxesNotIntersectAA(&b, &a), c.apart);
    }
}
