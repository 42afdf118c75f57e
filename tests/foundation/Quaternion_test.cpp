// Tests of the orientation type.
#include "foundation/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MathTestUtil.h"

TEST(Quaternion, SetFromEulerAnglesMatchesTheMatrixProduct)
{
    // A quaternion holds half the angle: for 30 degrees of yaw, y is sin 15 = 0.2588 and w is cos
    // 15 = 0.9659.
    const QUATERNION yaw(30.0f, 0.0f, 0.0f);
    EXPECT_NEAR(yaw.x, 0.0f, 1e-7f);
    EXPECT_NEAR(yaw.y, 0.25881904f, 1e-6f);
    EXPECT_NEAR(yaw.z, 0.0f, 1e-7f);
    EXPECT_NEAR(yaw.w, 0.96592583f, 1e-6f);
    // Positive yaw turns +X towards -Z: (cos 30, 0, -sin 30).
    EXPECT_TRUE(VectorNear(yaw.TransformVector(VECTOR3(1, 0, 0)), VECTOR3(0.8660254f, 0, -0.5f), 1e-6f));

    MathRandom random;
    for (int i = 0; i < 50; ++i)
    {
        const float y = random.Uniform(-180, 180), p = random.Uniform(-180, 180),
                    r = random.Uniform(-180, 180);
        // Comparing matrices allows the full range of pitch, where different angle triples can
        // mean one rotation.
        EXPECT_TRUE(MatrixNear(QUATERNION(y, p, r).GetTransformationMatrix(), RotationYXZ(y, p, r), 1e-5f));
    }
}

TEST(Quaternion, ZeroAnglesGiveTheExactIdentity)
{
    const QUATERNION q(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(q.IsZero());
    EXPECT_TRUE(BitEqual(q, g_zeroOrientation));
    // A w of 2 with no axis part turns nothing, as the matrix on the next line shows, yet IsZero
    // rejects it: it asks for the identity itself.
    EXPECT_FALSE(QUATERNION(0, 0, 0, 2).IsZero());
    EXPECT_TRUE(MatrixNear(QUATERNION(0, 0, 0, 2).GetTransformationMatrix(), MATRIX4::IDENTITY, 0.0f));
}

TEST(Quaternion, GetAnglesRoundTrips)
{
    struct Case
    {
        float yaw, pitch, roll;
    };
    // Every pitch here lies inside 90 degrees either way, so the angles come back as they went in
    // and not as an equivalent triple.
    const Case cases[] = {{30, 20, 10}, {170, 80, -45}, {-120, -60, 150}, {0, 0, 0}, {90, 0, 0}, {0, 45, 0}};
    for (const Case& c : cases)
    {
        float yaw, pitch, roll;
        QUATERNION(c.yaw, c.pitch, c.roll).GetAngles(&yaw, &pitch, &roll);
        EXPECT_NEAR(yaw, c.yaw, 1e-3f);
        EXPECT_NEAR(pitch, c.pitch, 1e-3f);
        EXPECT_NEAR(roll, c.roll, 1e-3f);
    }

    MathRandom random;
    for (int i = 0; i < 100; ++i)
    {
        // The margins keep yaw and roll from flipping between -180 and 180 by rounding, and keep
        // pitch off the poles.
        const float y = random.Uniform(-179, 179), p = random.Uniform(-85, 85), r = random.Uniform(-179, 179);
        const QUATERNION q(y, p, r);
        EXPECT_NEAR(q.GetYaw(), y, 2e-3f);
        EXPECT_NEAR(q.GetPitch(), p, 2e-3f);
        EXPECT_NEAR(q.GetRoll(), r, 2e-3f);
    }
}

TEST(Quaternion, GetAnglesBeyondNinetyPitchGivesAnEquivalentTriple)
{
    // A pitch of 95 passes the pole and is read back as 180 - 95 = 85, with yaw and roll each
    // turned by 180: 10 - 180 = -170.
    const QUATERNION q(10.0f, 95.0f, 0.0f);
    float yaw, pitch, roll;
    q.GetAngles(&yaw, &pitch, &roll);
    EXPECT_NEAR(pitch, 85, 1e-3f);
    EXPECT_NEAR(yaw, -170, 1e-3f);
    // -180 and 180 are the same roll, so either sign is accepted.
    EXPECT_NEAR(std::fabs(roll), 180, 1e-3f);
    EXPECT_TRUE(SameRotation(QUATERNION(yaw, pitch, roll), q, 1e-5f));
}

TEST(Quaternion, SetFromMatrixInvertsTheRotationMatrix)
{
    MathRandom random;
    for (int i = 0; i < 100; ++i)
    {
        const QUATERNION q = random.Orientation();
        // A matrix cannot tell q from -q, so the result is compared as a rotation and not by
        // component.
        EXPECT_TRUE(SameRotation(QUATERNION(q.GetTransformationMatrix()), q, 1e-5f));
    }
    // Half turns have a trace of -1 and take the largest-diagonal path.
    const VECTOR3 axes[] = {VECTOR3::RI, VECTOR3::UP, VECTOR3::FW, VECTOR3(1, 1, 0).Normal(),
                            VECTOR3(0, -1, 1).Normal()};
    // In a half turn w is 0, so the axis cannot be found by dividing by it. The axis (1, 1, 0) has
    // the diagonal 0, 0, -1, a tie for the largest, and (0, -1, 1) needs its signs from the
    // elements off the diagonal.
    for (const VECTOR3& axis : axes)
    {
        MATRIX4 halfTurn;
        halfTurn.SetRotation(180, axis);
        EXPECT_TRUE(MatrixNear(QUATERNION(halfTurn).GetTransformationMatrix(), halfTurn, 1e-5f));
    }
}

TEST(Quaternion, SetFromForwardAndUp)
{
    // Taking forward from +Z to +X is a yaw of 90 degrees, so y and w are both the sine and cosine
    // of 45, 0.7071.
    const QUATERNION q(VECTOR3(1, 0, 0), VECTOR3(0, 1, 0));
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(q.z, 0, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710677f, 1e-6f);
    EXPECT_TRUE(VectorNear(q.GetForward(), VECTOR3(1, 0, 0), 1e-6f));
    // Right is up cross forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_TRUE(VectorNear(q.GetRight(), VECTOR3(0, 0, -1), 1e-6f));
}

TEST(Quaternion, ProductComposesLikeMatrices)
{
    MathRandom random;
    for (int i = 0; i < 50; ++i)
    {
        const QUATERNION a = random.Orientation(), b = random.Orientation();
        EXPECT_TRUE(MatrixNear((a * b).GetTransformationMatrix(),
                               a.GetTransformationMatrix() * b.GetTransformationMatrix(), 1e-5f));
        QUATERNION p = b;
        // ApplyRotation puts its argument on the left: p starts as b and ends as a * b.
        // ApplyMatrix below follows the same order.
        p.ApplyRotation(a);
        EXPECT_TRUE(SameRotation(p, a * b, 1e-6f));
        QUATERNION m = b;
        m.ApplyMatrix(a.GetTransformationMatrix());
        EXPECT_TRUE(SameRotation(m, a * b, 1e-5f));
    }
    const QUATERNION q = random.Orientation();
    // A product with the identity must not round at all, on either side, so the bytes are
    // compared.
    EXPECT_TRUE(BitEqual(q * g_zeroOrientation, q));
    EXPECT_TRUE(BitEqual(g_zeroOrientation * q, q));
}

TEST(Quaternion, RotatedVectorsKeepTheirLength)
{
    MathRandom random;
    for (int i = 0; i < 50; ++i)
    {
        const QUATERNION q = random.Orientation();
        VECTOR3 v = random.Vector(-10, 10);
        // This is the squared length, so the tolerance below applies to the square as well.
        const float length = v.Dot(v);
        q.TransformCoord(&v);
        EXPECT_NEAR(v.Dot(v), length, 1e-3f);
    }
}

TEST(Quaternion, DirectionsAndOrientation)
{
    // The sevens are markers: a null pointer skips that output, and forward must still hold them
    // afterwards.
    VECTOR3 forward(7, 7, 7), up(7, 7, 7);
    g_zeroOrientation.GetOrientation(nullptr, &up);
    EXPECT_TRUE(VectorNear(up, VECTOR3::UP, 0.0f));
    EXPECT_TRUE(VectorNear(forward, VECTOR3(7, 7, 7), 0.0f));

    // Positive pitch tips forward down: +Z goes to -Y, and up follows to +Z.
    const QUATERNION q(0.0f, 90.0f, 0.0f);
    q.GetOrientation(&forward, &up);
    EXPECT_TRUE(VectorNear(forward, VECTOR3(0, -1, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(up, VECTOR3(0, 0, 1), 1e-6f));
}

TEST(Quaternion, SetSingleAngleKeepsTheOthers)
{
    QUATERNION q(30.0f, 20.0f, 10.0f);
    // The three setters work on one quaternion in turn, so each has to preserve what the one
    // before it set.
    q.SetYaw(-60.0f);
    EXPECT_TRUE(SameRotation(q, QUATERNION(-60.0f, 20.0f, 10.0f), 1e-5f));
    q.SetPitch(5.0f);
    EXPECT_TRUE(SameRotation(q, QUATERNION(-60.0f, 5.0f, 10.0f), 1e-5f));
    q.SetRoll(-70.0f);
    EXPECT_TRUE(SameRotation(q, QUATERNION(-60.0f, 5.0f, -70.0f), 1e-5f));
}

TEST(Quaternion, TransformFwPointsTheForwardAxisAlongTheDirection)
{
    MathRandom random;
    for (int i = 0; i < 50; ++i)
    {
        QUATERNION q = random.Orientation();
        const VECTOR3 direction = random.Vector(-3, 3);
        // The direction is not of unit length, so the result is compared with its normal.
        q.TransformFw(direction);
        EXPECT_TRUE(VectorNear(q.GetForward(), direction.Normal(), 1e-4f));
    }
    QUATERNION still(40.0f, 10.0f, 0.0f);
    const QUATERNION before = still;
    // A zero vector has no direction to point along; the orientation must stay as it was, bit for
    // bit.
    still.TransformFw(VECTOR3::ZERO);
    EXPECT_TRUE(BitEqual(still, before));

    QUATERNION reverse(40.0f, 0.0f, 0.0f);
    // Straight backwards, the cross product of old and new forward vanishes and names no axis. The
    // expected turn is about up: 40 - 180 = -140.
    reverse.TransformFw(reverse.GetForward() * -2.0f);
    EXPECT_TRUE(SameRotation(reverse, QUATERNION(-140.0f, 0.0f, 0.0f), 1e-5f));
}

TEST(Quaternion, ReadBinaryFileReadsThreeAngles)
{
    const float angles[] = {90.0f, 0.0f, 0.0f};
    // Three floats take 12 bytes; the spare one in front shifts the data by a byte, so the reader
    // must not rely on the alignment of the buffer.
    char bytes[13];
    for (int i = 0; i < 3; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &angles[i], 4);
        // Shifting writes the lowest byte first whatever the byte order of the host: 90.0f,
        // 0x42B40000, becomes 00 00 B4 42.
        for (int b = 0; b < 4; ++b)
            bytes[1 + 4 * i + b] = char(bits >> (8 * b));
    }
    QUATERNION q;
    // The returned pointer is just past the 12 bytes read, where the next read would go on.
    EXPECT_EQ(q.ReadBinaryFile(bytes + 1), bytes + 13);
    EXPECT_TRUE(BitEqual(q, QUATERNION(90.0f, 0.0f, 0.0f)));
}
