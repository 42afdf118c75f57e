// Tests of the 4x4 transform and the 3x3 matrix.
#include "foundation/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/MathTestUtil.h"
#include "foundation/plane.h"
#include "host/HostLog.h"

namespace
{
// Checks the 4x4 transform and the 3x3 matrix against results worked out by hand and against
// identities on random input. The 4x4 tests multiply a row vector from the left, so in a product
// the leftmost matrix acts first and translation sits in the last row. RandomAffine follows that
// order: it scales, rotates, then moves a point. CollectWarnings stores warnings in g_warnings so
// that the singular-matrix test can read them.
MATRIX4 RandomAffine(MathRandom& random)
{
    MATRIX4 rotation;
    rotation.SetRotation(random.Uniform(-180, 180), random.Vector(-1, 1));
    MATRIX4 scale;
    // Factors stay well away from zero, so the result can always be inverted.
    scale.SetScale(random.Uniform(0.5f, 2), random.Uniform(0.5f, 2), random.Uniform(0.5f, 2));
    MATRIX4 translation;
    translation.SetTranslate(random.Vector(-10, 10));
    return scale * rotation * translation;
}

// Global because the log sink is a plain function with no argument for its own state. A test has
// to clear it before use.
std::vector<std::string> g_warnings;
void CollectWarnings(HostLogLevel level, const char* message)
{
    if (level == HOSTLOG_WARNING)
        g_warnings.push_back(message);
}
} // namespace

TEST(Matrix4, YRotationTurnsRightToBackwards)
{
    MATRIX4 m;
    m.SetYRotation(90);
    EXPECT_TRUE(VectorNear(VECTOR3(1, 0, 0) * m, VECTOR3(0, 0, -1), 1e-6f));
    EXPECT_TRUE(VectorNear(VECTOR3(0, 0, 1) * m, VECTOR3(1, 0, 0), 1e-6f));
    MATRIX4 general;
    // The axis has length 3 and the result matches exactly, so the axis is normalised first.
    general.SetRotation(90, VECTOR3(0, 3, 0));
    EXPECT_TRUE(MatrixNear(general, m, 0.0f));
}

TEST(Matrix4, RotationAboutZeroAxisIsUniformCosineScale)
{
    MATRIX4 m;
    // With no axis only the cosine terms remain, so the result shrinks points by about 0.866
    // instead of being the identity.
    m.SetRotation(30, VECTOR3::ZERO);
    const float c = std::cos(30 * 0.017453292f);
    EXPECT_TRUE(MatrixNear(m, MATRIX4(c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1), 1e-7f));
}

TEST(Matrix4, RotationKeepsLengthsAndAngles)
{
    MathRandom random;
    for (int i = 0; i < 50; ++i)
    {
        MATRIX4 m;
        m.SetRotation(random.Uniform(-360, 360), random.Vector(-1, 1));
        const VECTOR3 a = random.Vector(-5, 5), b = random.Vector(-5, 5);
        const VECTOR3 ra = a * m, rb = b * m;
        EXPECT_NEAR(ra.Dot(ra), a.Dot(a), 1e-3f);
        EXPECT_NEAR(ra.Dot(rb), a.Dot(b), 1e-3f);
    }
}

TEST(Matrix4, TranslationIsIncludedInBothTransforms)
{
    MATRIX4 m;
    m.SetTranslate(1, 2, 3);
    EXPECT_TRUE(VectorNear(m.GetTransformedCoord(VECTOR3::ZERO), VECTOR3(1, 2, 3), 0.0f));
    // Despite its name this method adds the translation too. What it leaves out is the division by
    // w, as the next test shows.
    EXPECT_TRUE(VectorNear(m.GetTransformedAsRotation(VECTOR3::ZERO), VECTOR3(1, 2, 3), 0.0f));
    // The forward axis also comes back with the translation added: (0, 0, 1) + (1, 2, 3).
    EXPECT_TRUE(VectorNear(m.GetFw(), VECTOR3(1, 2, 4), 0.0f));
    // Replaces the translation rather than adding to it; adding would give (5, 7, 9).
    m.ModifyTranslation(VECTOR3(4, 5, 6));
    EXPECT_TRUE(VectorNear(m.GetTranslate(), VECTOR3(4, 5, 6), 0.0f));
    EXPECT_EQ(m.m_e[3][3], 1.0f);
}

TEST(Matrix4, TransformCoordDividesByW)
{
    MATRIX4 m = MATRIX4::IDENTITY;
    // Every point now gets w = 2, so only the method that divides returns halved coordinates.
    m.m_e[3][3] = 2.0f;
    EXPECT_TRUE(VectorNear(m.GetTransformedCoord(VECTOR3(2, 4, 6)), VECTOR3(1, 2, 3), 0.0f));
    EXPECT_TRUE(VectorNear(m.GetTransformedAsRotation(VECTOR3(2, 4, 6)), VECTOR3(2, 4, 6), 0.0f));
    const VECTOR4 full = VECTOR4(2, 4, 6, 1) * m;
    EXPECT_EQ(full.w, 2.0f);
}

TEST(Matrix4, UpAndForwardBuildsTheRightAxis)
{
    MATRIX4 m;
    m.SetUpAndForward(VECTOR3(0, 1, 0), VECTOR3(0, 0, 1));
    EXPECT_TRUE(MatrixNear(m, MATRIX4::IDENTITY, 0.0f));
    // The up vector is stored with its length of 2, while the right axis built from it comes out
    // with length 1.
    m.SetUpAndForward(VECTOR3(0, 2, 0), VECTOR3(0, 0, 1));
    EXPECT_TRUE(MatrixNear(m, MATRIX4(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0.0f));
}

TEST(Matrix4, LookAtLHMapsTheEyeToTheOriginLookingAlongZ)
{
    MATRIX4 m;
    m.SetLookAtLH(VECTOR3(0, 0, -5), VECTOR3::ZERO, VECTOR3::UP);
    // The last row carries the world origin to z = 5, which is its distance in front of the eye.
    EXPECT_TRUE(MatrixNear(m, MATRIX4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1), 0.0f));
    EXPECT_TRUE(VectorNear(m.GetTransformedCoord(VECTOR3::ZERO), VECTOR3(0, 0, 5), 0.0f));

    const VECTOR3 eye(3, 4, -2), at(-1, 0, 6);
    m.SetLookAtLH(eye, at, VECTOR3::UP);
    EXPECT_TRUE(VectorNear(m.GetTransformedCoord(eye), VECTOR3::ZERO, 1e-5f));
    // The view keeps distances: the target lies (-4, -4, 8) from the eye, so it lands on the z
    // axis at the square root of 96, about 9.8.
    const float distance = std::sqrt((at - eye).Dot(at - eye));
    EXPECT_TRUE(VectorNear(m.GetTransformedCoord(at), VECTOR3(0, 0, distance), 1e-4f));
}

TEST(Matrix4, PerspectiveLHIsThePlatformProjection)
{
    MATRIX4 m;
    m.SetPerspectiveLH(3.14159265f / 2, 1, 1, 11);
    // With near 1 and far 11 the depth terms are -1/10 and -11/10. The constant term sits in the
    // last column here, not in the last row where the other builders put translation.
    EXPECT_TRUE(MatrixNear(m, MATRIX4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1f, -1.1f, 0, 0, -1, 0), 1e-6f));
    m.SetPerspectiveLH(3.14159265f / 3, 2, 0.5f, 100);
    // Half of the 60 degree angle gives a cotangent of the square root of 3, and x is further
    // divided by the aspect ratio of 2.
    EXPECT_NEAR(m.m_e[1][1], std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(m.m_e[0][0], std::sqrt(3.0f) / 2, 1e-5f);
}

TEST(Matrix4, RowVectorProjectionBuilders)
{
    MATRIX4 perspective;
    // The view is 2 by 2 at the near plane, so (1, 1, 1) is one of its corners.
    perspective.SetPerspectiveLHPlanes(2, 2, 1, 11);
    // The near plane maps to depth 0 and the far plane to 1 after the divide.
    EXPECT_NEAR(perspective.GetTransformedCoord(VECTOR3(1, 1, 1)).z, 0.0f, 1e-6f);
    EXPECT_NEAR(perspective.GetTransformedCoord(VECTOR3(0, 0, 11)).z, 1.0f, 1e-6f);
    EXPECT_TRUE(VectorNear(perspective.GetTransformedCoord(VECTOR3(1, 1, 1)), VECTOR3(1, 1, 0), 1e-6f));

    MATRIX4 ortho;
    ortho.SetMatrixOrthoLH(4, 2, 1, 3);
    // A 4 by 2 view reaches x = 2 and y = 1 from its centre, so this far corner maps to 1 on each
    // axis.
    EXPECT_TRUE(VectorNear(ortho.GetTransformedCoord(VECTOR3(2, 1, 3)), VECTOR3(1, 1, 1), 1e-6f));

    MATRIX4 offCentre;
    // The bounds are x from 2 to 6, y from -1 to 3 and z from 0 to 10. The two opposite corners
    // below pin down scale and offset together.
    offCentre.SetMatrixOrthoOffCenterLH(2, 6, -1, 3, 0, 10);
    EXPECT_TRUE(VectorNear(offCentre.GetTransformedCoord(VECTOR3(2, -1, 0)), VECTOR3(-1, -1, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(offCentre.GetTransformedCoord(VECTOR3(6, 3, 10)), VECTOR3(1, 1, 1), 1e-6f));
}

TEST(Matrix4, AnglesFromZXYMatrix)
{
    float first, second, third;
    // The angles come back in the reverse order of RotationYXZ's arguments: 10, 20, 30.
    RotationYXZ(30, 20, 10).GetAnglesFromZXYMatrix(first, second, third);
    EXPECT_NEAR(first, 10, 1e-4f);
    EXPECT_NEAR(second, 20, 1e-4f);
    EXPECT_NEAR(third, 30, 1e-4f);

    MATRIX4 clamped = MATRIX4::IDENTITY;
    // This close to 1 the middle angle snaps to 90, where the arcsine would give about 87.4, and
    // the third angle is set to 0.
    clamped.m_e[1][2] = 0.999f;
    clamped.GetAnglesFromZXYMatrix(first, second, third);
    EXPECT_EQ(second, 90.0f);
    EXPECT_EQ(third, 0.0f);
    clamped.m_e[1][2] = -0.999f;
    clamped.GetAnglesFromZXYMatrix(first, second, third);
    EXPECT_EQ(second, -90.0f);
    EXPECT_EQ(third, 0.0f);
}

TEST(Matrix4, InverseTimesMatrixIsIdentity)
{
    MathRandom random;
    for (int i = 0; i < 50; ++i)
    {
        const MATRIX4 a = RandomAffine(random);
        EXPECT_TRUE(MatrixNear(a * a.GetInverse(), MATRIX4::IDENTITY, 1e-4f));
        EXPECT_TRUE(MatrixNear(a.GetInverse() * a, MATRIX4::IDENTITY, 1e-4f));
        const MATRIX4 b = RandomAffine(random);
        // Inverting a product reverses the order of its factors.
        EXPECT_TRUE(MatrixNear((a * b).GetInverse(), b.GetInverse() * a.GetInverse(), 1e-4f));
    }
    MATRIX4 projective;
    // A projection does not have the (0, 0, 0, 1) last column of the affine matrices above, so
    // this needs a full 4x4 inverse.
    projective.SetPerspectiveLH(1.0f, 1.5f, 1, 50);
    EXPECT_TRUE(MatrixNear(projective * projective.GetInverse(), MATRIX4::IDENTITY, 1e-4f));

    MATRIX4 translation;
    translation.SetTranslate(1, 2, 3);
    MATRIX4 back;
    back.SetTranslate(-1, -2, -3);
    EXPECT_TRUE(MatrixNear(translation.GetInverse(), back, 1e-6f));
}

TEST(Matrix4, TransformNormalUsesInverseTranspose)
{
    MATRIX4 scale;
    scale.SetScale(1, 2, 1);
    // Stretching y by 2 halves the normal's y. The result is not normalised.
    EXPECT_TRUE(VectorNear(scale.TransformNormal(VECTOR3(0, 1, 0)), VECTOR3(0, 0.5f, 0), 1e-6f));

    // A transformed normal stays perpendicular to transformed surface directions.
    MathRandom random;
    for (int i = 0; i < 20; ++i)
    {
        const MATRIX4 m = RandomAffine(random);
        const VECTOR3 tangent = random.Vector(-1, 1);
        // The cross product makes the normal perpendicular to the tangent whatever the second
        // random vector is.
        const VECTOR3 normal = tangent.Cross(random.Vector(-1, 1));
        // The transform adds the translation, which has to come off again because a tangent is a
        // direction, not a point.
        const VECTOR3 movedTangent = m.GetTransformedAsRotation(tangent) - m.GetTranslate();
        EXPECT_NEAR(m.TransformNormal(normal).Dot(movedTangent), 0.0f, 1e-3f);
    }
}

TEST(Matrix4, ReflectionMirrorsAboutPlane)
{
    PLANE3 plane;
    // This is the plane y = 2, so a point at height y moves to 4 - y: 0 goes to 4 and 5 goes to
    // -1.
    plane.m_normal = VECTOR3(0, 1, 0);
    plane.m_d = -2;
    MATRIX4 m;
    m.SetReflection(plane);
    EXPECT_TRUE(VectorNear(m.GetTransformedCoord(VECTOR3::ZERO), VECTOR3(0, 4, 0), 0.0f));
    EXPECT_TRUE(VectorNear(m.GetTransformedCoord(VECTOR3(3, 5, -1)), VECTOR3(3, -1, -1), 0.0f));
}

TEST(Matrix4, ScaleRowsAndTranspose)
{
    MATRIX4 m;
    m.SetRotation(40, VECTOR3(1, 2, 3));
    MATRIX4 scale;
    scale.SetScale(2, 3, 4);
    // Scaling on the left multiplies whole rows of the rotation, so the row lengths become 2, 3
    // and 4. ResetScale brings them back to 1.
    MATRIX4 scaled = scale * m;
    float x, y, z;
    scaled.GetScaleFromMatrix(x, y, z);
    EXPECT_NEAR(x, 2, 1e-5f);
    EXPECT_NEAR(y, 3, 1e-5f);
    EXPECT_NEAR(z, 4, 1e-5f);
    scaled.ResetScale();
    EXPECT_TRUE(MatrixNear(scaled, m, 1e-6f));

    MATRIX4 t = m.GetTranspose();
    // The transpose of a pure rotation is its inverse. This would not hold for the scaled matrix.
    EXPECT_TRUE(MatrixNear(t * m, MATRIX4::IDENTITY, 1e-6f));
    t.Transpose();
    EXPECT_TRUE(MatrixNear(t, m, 0.0f));
    EXPECT_EQ(m.GetColumn(2).x, m.m_e[0][2]);
    EXPECT_EQ(m.GetRow(2).x, m.m_e[2][0]);
}

TEST(Matrix3, InvertToGivesTheInverseOrFailsOnSingular)
{
    const MATRIX3 m(2, 0, 1, 1, 3, 0, 0, 1, 4);
    MATRIX3 inverse;
    ASSERT_TRUE(m.InvertTo(inverse));
    const VECTOR3 v(1, -2, 5);
    // MATRIX3 is applied to a vector on its right, unlike the v * m form of MATRIX4.
    EXPECT_TRUE(VectorNear(inverse * (m * v), v, 1e-5f));

    g_warnings.clear();
    HostLogSetSink(CollectWarnings);
    // Two equal rows make the determinant zero.
    const MATRIX3 singular(1, 2, 3, 1, 2, 3, 0, 1, 0);
    // The nines make visible that a failed inversion leaves the target untouched.
    MATRIX3 target(9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(singular.InvertTo(target));
    // Removed before the remaining checks, because the ASSERT below returns early on failure and
    // would leave the collector installed for later tests.
    HostLogSetSink(nullptr);
    for (const auto& row : target.m_e)
        for (float element : row)
            EXPECT_EQ(element, 9.0f);
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_EQ(g_warnings[0], "InvertTo> could not invert matrix!");
}
