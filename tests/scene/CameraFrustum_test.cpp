// The camera frustum's three kinds against boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/Camera.h"
#include "scene/CameraFrustum.h"

namespace
{
// Checks how a camera frustum sorts axis-aligned boxes into inside, partly inside and outside,
// once for each way of building its volume: perspective values, orthogonal values, or planes taken
// from an inverse view-projection matrix. The fixture prepares that inverse, a test passes it to
// one of the update calls, and the box table then runs against the resulting volume. The update
// has to come before the box checks, as it sets both the kind and the volume they use. Each test
// gets a fresh fixture, so no volume carries over between tests.
BOUNDINGBOX Box(const VECTOR3& minimum, const VECTOR3& maximum)
{
    BOUNDINGBOX box;
    box.Set(minimum, maximum);
    return box;
}

// One table row; the text is printed when the row fails, and the remaining rows still run.
struct BOXCASE
{
    const char* what;
    VECTOR3 minimum;
    VECTOR3 maximum;
    int expected;
};

// A camera at the origin looking along +z, near 1, far 100, 90 degrees vertically, square.
class FrustumTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With an identity view this is the inverse of the projection alone, so box coordinates
        // are camera coordinates too.
        m_inverse = (m_view * PerspectiveProjectionLH(m_angle, 1.0f, 1.0f, 100.0f)).GetInverse();
    }
    // Half of this angle is 45 degrees, with tangent 1, so the sides lie at |x| = z and |y| = z.
    // The box tables and the expected factors and planes depend on it.
    float m_angle = 3.14159265f / 2.0f;
    MATRIX4 m_view = MATRIX4::IDENTITY;
    MATRIX4 m_inverse;
    CAMERAFRUSTUM m_frustum;
};
} // namespace

TEST_F(FrustumTest, PerspectiveKind)
{
    // Right is up x forward of the vectors as passed, not normalised.
    m_frustum.UpdatePerspective(m_inverse, m_angle, 1.0f, 1.0f, 100.0f, VECTOR3(0.0f, 0.0f, 0.0f),
                                VECTOR3(0.0f, 0.0f, 2.0f), VECTOR3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(m_frustum.GetKind(), FRUSTUM_PERSPECTIVE);
    EXPECT_NEAR(m_frustum.GetRight().x, 6.0f, 1e-5f);
    // Set again with unit vectors before the box cases, because the right vector above has length
    // 6.
    m_frustum.UpdatePerspective(m_inverse, m_angle, 1.0f, 1.0f, 100.0f, VECTOR3(0.0f, 0.0f, 0.0f),
                                VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(m_frustum.GetVerticalFactor(), 1.0f, 1e-5f);
    // At z = 10 the side is at x = 10, so a box from x = 8 to 12 is cut. At z = 6 it is only at x
    // = 6, so a box starting at x = 15 is outside, though the far face reaches x = 100. A box
    // enclosing the whole volume, or just touching z = 100, counts as partly inside.
    const BOXCASE cases[] = {
        {"inside", VECTOR3(-1, -1, 10), VECTOR3(1, 1, 12), FRUSTUM_INSIDE},
        {"behind", VECTOR3(-1, -1, -12), VECTOR3(1, 1, -10), FRUSTUM_OUTSIDE},
        {"across the far plane", VECTOR3(-1, -1, 90), VECTOR3(1, 1, 110), FRUSTUM_PARTLY},
        {"across the side", VECTOR3(8, -1, 10), VECTOR3(12, 1, 12), FRUSTUM_PARTLY},
        {"beside, within the extent", VECTOR3(15, -1, 5), VECTOR3(20, 1, 6), FRUSTUM_OUTSIDE},
        {"around it all", VECTOR3(-500, -500, -500), VECTOR3(500, 500, 500), FRUSTUM_PARTLY},
        {"touching the extent at the far face", VECTOR3(-1, -1, 100), VECTOR3(1, 1, 120), FRUSTUM_PARTLY},
    };
    for (const BOXCASE& c : cases)
    {
        BOUNDINGBOX box = Box(c.minimum, c.maximum);
        EXPECT_EQ(m_frustum.Test(box), c.expected) << c.what;
    }
}

TEST_F(FrustumTest, APositionThatIsNotANumberKeepsTheLastVolume)
{
    m_frustum.UpdatePerspective(m_inverse, m_angle, 1.0f, 1.0f, 100.0f, VECTOR3(0.0f, 0.0f, 0.0f),
                                VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // This volume would end at z = 2, so the box at z = 50 to 52 can only be inside if the earlier
    // volume, reaching to 100, is still in use.
    m_frustum.UpdatePerspective(MATRIX4::IDENTITY, 0.1f, 1.0f, 1.0f, 2.0f, VECTOR3(nan, 0.0f, 0.0f),
                                VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    BOUNDINGBOX box = Box(VECTOR3(-1, -1, 50), VECTOR3(1, 1, 52));
    EXPECT_EQ(m_frustum.Test(box), FRUSTUM_INSIDE);
}

TEST_F(FrustumTest, OrthogonalKindUsesHalfTheWidthAcrossAndTheFullHeight)
{
    MATRIX4 projection;
    projection.SetMatrixOrthoLH(40.0f, 40.0f, 1.0f, 100.0f);
    m_frustum.UpdateOrthogonal((m_view * projection).GetInverse(), 40.0f, 1.0f, 1.0f, 100.0f,
                               VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f),
                               VECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m_frustum.GetKind(), FRUSTUM_ORTHOGONAL);
    EXPECT_FLOAT_EQ(m_frustum.GetHorizontalFactor(), 20.0f);
    EXPECT_FLOAT_EQ(m_frustum.GetVerticalFactor(), 40.0f);
    // The half width of 20 decides these: x from 21 to 25 is outside, where a limit of 40 would
    // have let it in.
    const BOXCASE cases[] = {
        {"inside", VECTOR3(-5, -5, 10), VECTOR3(5, 5, 20), FRUSTUM_INSIDE},
        {"across x = 20", VECTOR3(15, -5, 10), VECTOR3(25, 5, 20), FRUSTUM_PARTLY},
        {"before the near plane", VECTOR3(-5, -5, -3), VECTOR3(5, 5, 0.5f), FRUSTUM_OUTSIDE},
        {"past x = 20", VECTOR3(21, -5, 10), VECTOR3(25, 5, 20), FRUSTUM_OUTSIDE},
    };
    for (const BOXCASE& c : cases)
    {
        BOUNDINGBOX box = Box(c.minimum, c.maximum);
        EXPECT_EQ(m_frustum.Test(box), c.expected) << c.what;
    }
}

TEST_F(FrustumTest, PlaneKindFromTheViewProjection)
{
    m_frustum.UpdatePlanes(m_inverse);
    EXPECT_EQ(m_frustum.GetKind(), FRUSTUM_PLANES);
    // The near plane faces +z through z = 1; the far plane faces -z through z = 100.
    EXPECT_NEAR(m_frustum.GetPlane(CAMERAFRUSTUM::PLANE_NEAR).m_normal.z, 1.0f, 1e-4f);
    // A plane holds the points where normal · p + d = 0: z - 1 = 0 for the near plane, -z + 100 =
    // 0 for the far one.
    EXPECT_NEAR(m_frustum.GetPlane(CAMERAFRUSTUM::PLANE_NEAR).m_d, -1.0f, 1e-3f);
    EXPECT_NEAR(m_frustum.GetPlane(CAMERAFRUSTUM::PLANE_FAR).m_normal.z, -1.0f, 1e-4f);
    EXPECT_NEAR(m_frustum.GetPlane(CAMERAFRUSTUM::PLANE_FAR).m_d, 100.0f, 1e-2f);
    // The left plane (x = -z) faces +x and +z alike.
    EXPECT_NEAR(m_frustum.GetPlane(CAMERAFRUSTUM::PLANE_LEFT).m_normal.x, std::sqrt(0.5f), 1e-4f);
    // The near-plane box is kept narrow: at z = 0.5 the sides are at 0.5, beyond its 0.1, so only
    // the near plane cuts it.
    const BOXCASE cases[] = {
        {"inside", VECTOR3(-1, -1, 10), VECTOR3(1, 1, 12), FRUSTUM_INSIDE},
        {"across the near plane", VECTOR3(-0.1f, -0.1f, 0.5f), VECTOR3(0.1f, 0.1f, 2), FRUSTUM_PARTLY},
        {"beside", VECTOR3(15, -1, 5), VECTOR3(20, 1, 6), FRUSTUM_OUTSIDE},
        {"behind", VECTOR3(-1, -1, -12), VECTOR3(1, 1, -10), FRUSTUM_OUTSIDE},
    };
    for (const BOXCASE& c : cases)
    {
        BOUNDINGBOX box = Box(c.minimum, c.maximum);
        EXPECT_EQ(m_frustum.Test(box), c.expected) << c.what;
    }
}
