// Tests of the bounding cone.
#include "foundation/BoundingCone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MathTestUtil.h"

namespace
{
const AABOX3 BOX_AHEAD(VECTOR3(-1, -1, 4), VECTOR3(1, 1, 6));
}

TEST(BoundingCone, AlongAGivenDirection)
{
    // The direction has length 2 on purpose: the cone has to store it normalised.
    const VECTOR3 apex(0, 0, 0), direction(0, 0, 2);
    const BOUNDINGCONE cone(&BOX_AHEAD, 1, &MATRIX4::IDENTITY, &apex, &direction);
    EXPECT_TRUE(VectorNear(cone.m_direction, VECTOR3(0, 0, 1), 0.0f));
    EXPECT_NEAR(cone.m_near, 4, 1e-6f);
    EXPECT_NEAR(cone.m_far, 6, 1e-6f);
    // The near face sets the angle: a corner 1 off the axis at depth 4 has slope 0.25, against 1 /
    // 6 at the far face.
    EXPECT_NEAR(cone.m_halfAngleX, std::atan(0.25f), 1e-6f);
    EXPECT_NEAR(cone.m_halfAngleY, std::atan(0.25f), 1e-6f);
    EXPECT_TRUE(MatrixNear(cone.m_lookAt, MATRIX4::IDENTITY, 0.0f));
}

TEST(BoundingCone, StraightUpSwitchesTheUpVector)
{
    // Looking along y, a y up vector would have a zero cross product with the direction and give
    // no usable look-at basis.
    const VECTOR3 apex(0, -10, 0), direction(0, 1, 0);
    const AABOX3 box(VECTOR3(-1, -1, -1), VECTOR3(1, 1, 1));
    const BOUNDINGCONE cone(&box, 1, &MATRIX4::IDENTITY, &apex, &direction);
    EXPECT_NEAR(cone.m_near, 9, 1e-5f);
    EXPECT_NEAR(cone.m_far, 11, 1e-5f);
    EXPECT_NEAR(cone.m_halfAngleX, std::atan(1.0f / 9), 1e-5f);
}

TEST(BoundingCone, AimedAtTheSphereOfTheCorners)
{
    const VECTOR3 apex(0, 0, 0);
    const BOUNDINGCONE cone(&BOX_AHEAD, 1, &MATRIX4::IDENTITY, &apex);
    // With no direction given, the cone aims at the centre of the corners' sphere, which is
    // slightly off the box's own centre at (0, 0, 5).
    EXPECT_TRUE(VectorNear(cone.m_direction, VECTOR3(0.0327f, 0.0567f, 0.9979f), 1e-4f));

    // Every corner lies within the half-angles and the depth range.
    for (int j = 0; j < 8; ++j)
    {
        // The three low bits of j pick one end of x, y and z, so the loop visits the eight
        // corners.
        const VECTOR3 corner(j & 1 ? -1 : 1, j & 2 ? -1 : 1, j & 4 ? 4 : 6);
        const VECTOR3 q = cone.m_lookAt.GetTransformedCoord(corner);
        EXPECT_LE(std::fabs(q.x / q.z), std::tan(cone.m_halfAngleX) + 1e-6f);
        EXPECT_LE(std::fabs(q.y / q.z), std::tan(cone.m_halfAngleY) + 1e-6f);
        EXPECT_GE(q.z, cone.m_near - 1e-5f);
        EXPECT_LE(q.z, cone.m_far + 1e-5f);
    }
}

TEST(BoundingCone, AimedAtNothing)
{
    const VECTOR3 apex(1, 2, 3);
    const BOUNDINGCONE cone(nullptr, 0, &MATRIX4::IDENTITY, &apex);
    // With no boxes there is nothing to aim at: the direction falls back to -z, while the look-at
    // matrix stays the identity.
    EXPECT_TRUE(VectorNear(cone.m_direction, VECTOR3(0, 0, -1), 0.0f));
    EXPECT_EQ(cone.m_halfAngleX, 0.0f);
    EXPECT_EQ(cone.m_halfAngleY, 0.0f);
    EXPECT_TRUE(MatrixNear(cone.m_lookAt, MATRIX4::IDENTITY, 0.0f));
}
