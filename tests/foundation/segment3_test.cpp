// Tests of the segment and its point and segment distances.
#include "foundation/segment3.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

namespace
{
// Checks how a segment is built and its distance to points and to other segments. Expected values
// are worked out by hand or, for random pairs, sampled along one segment using the point distance
// tested here. Positions along a segment are fractions, 0 at the start and 1 at the end. The
// helper sets the end points and then calls UpdateData, which must come after them.
SEGMENT3 Between(const VECTOR3& start, const VECTOR3& end)
{
    SEGMENT3 segment;
    segment.m_start = start;
    segment.m_end = end;
    segment.UpdateData();
    return segment;
}

// The smallest squared distance between sampled points of the two segments.
float SampledSqrDistance(const SEGMENT3& a, const SEGMENT3& b)
{
    float best = 1e30f;
    for (int i = 0; i <= 400; ++i)
    {
        // One segment is sampled at 401 points while the other is measured exactly, so the result
        // can lie above the true minimum but, rounding aside, not below it.
        const VECTOR3 p = a.GetVector(i / 400.0f);
        float t;
        best = min(best, b.GetSqrDistanceToVector(p, &t));
    }
    return best;
}
} // namespace

TEST(Segment3, SetRunsDownTheRotatedUpAxis)
{
    SEGMENT3 segment;
    // Length 2 puts the start 1 above the centre and the end 1 below. The direction is end minus
    // start and keeps its length; it is not a unit vector.
    segment.Set(VECTOR3::ZERO, g_zeroOrientation, 2);
    EXPECT_TRUE(VectorNear(segment.m_start, VECTOR3(0, 1, 0), 0.0f));
    EXPECT_TRUE(VectorNear(segment.m_end, VECTOR3(0, -1, 0), 0.0f));
    EXPECT_TRUE(VectorNear(segment.m_direction, VECTOR3(0, -2, 0), 0.0f));
    EXPECT_EQ(segment.m_length, 2.0f);

    // The length comes from the y of the scale, 4. A turn of 90 degrees takes up to -x, so the
    // start is 2 to the left of (1, 1, 1).
    segment.Update(VECTOR3(1, 1, 1), VECTOR3(9, 4, 9), QUATERNION(0.0f, 0.0f, 90.0f));
    EXPECT_EQ(segment.m_length, 4.0f);
    EXPECT_TRUE(VectorNear(segment.m_start, VECTOR3(-1, 1, 1), 1e-6f));
}

TEST(Segment3, PointDistance)
{
    const SEGMENT3 segment = Between(VECTOR3(0, 0, 0), VECTOR3(1, 0, 0));
    struct Case
    {
        VECTOR3 point;
        float sqrDistance, t;
    };
    // Points past an end are measured to that end: (-3, 0, 4) gives 9 + 16 = 25 with t held at 0.
    const Case cases[] = {
        {{0, 5, 0}, 25, 0}, {{2, 0, 0}, 1, 1}, {{0.5f, 1, 0}, 1, 0.5f}, {{-3, 0, 4}, 25, 0}};
    for (const Case& c : cases)
    {
        float t = 99;
        EXPECT_NEAR(segment.GetSqrDistanceToVector(c.point, &t), c.sqrDistance, 1e-6f);
        EXPECT_EQ(t, c.t);
    }
    EXPECT_NEAR(segment.GetDistanceToVector(VECTOR3(0, 5, 0), nullptr), 5.0f, 1e-6f);

    // A segment of no length answers with its single point and t = 0 rather than dividing by zero.
    const SEGMENT3 point = Between(VECTOR3(1, 1, 1), VECTOR3(1, 1, 1));
    float t = 99;
    EXPECT_EQ(point.GetSqrDistanceToVector(VECTOR3(1, 3, 1), &t), 4.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST(Segment3, SegmentDistanceFindsTheClosestPoints)
{
    // The segments cross at right angles one unit apart in z, so both closest points are interior.
    const SEGMENT3 a = Between(VECTOR3(0, 0, 0), VECTOR3(4, 0, 0));
    const SEGMENT3 b = Between(VECTOR3(2, -1, 1), VECTOR3(2, 3, 1));
    VECTOR3 here, there;
    EXPECT_NEAR(a.GetSqrDistanceToSegment(b, &here, &there), 1.0f, 1e-6f);
    EXPECT_TRUE(VectorNear(here, VECTOR3(2, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(there, VECTOR3(2, 0, 1), 1e-6f));
}

TEST(Segment3, SegmentDistanceAgreesWithSampling)
{
    MathRandom random;
    for (int i = 0; i < 200; ++i)
    {
        const SEGMENT3 a = Between(random.Vector(-3, 3), random.Vector(-3, 3));
        SEGMENT3 b = Between(random.Vector(-3, 3), random.Vector(-3, 3));
        // Parallel segments have no single closest pair and points have no direction; each case
        // comes up in 20 of the 200 rounds.
        if (i % 10 == 0)
            b = Between(a.m_start + VECTOR3(0.5f, 1, 0), a.m_end + VECTOR3(0.5f, 1, 0)); // parallel
        if (i % 10 == 1)
            b = Between(b.m_start, b.m_start); // a point
        VECTOR3 here, there;
        const float distance = a.GetSqrDistanceToSegment(b, &here, &there);
        const VECTOR3 gap = here - there;
        EXPECT_NEAR(distance, gap.Dot(gap), 1e-4f);
        // Both limits are on squared distances, so 1e-8 allows the points to stray 1e-4 from their
        // segments.
        EXPECT_LT(a.GetSqrDistanceToVector(here, nullptr), 1e-8f);
        EXPECT_LT(b.GetSqrDistanceToVector(there, nullptr), 1e-8f);
        const float sampled = SampledSqrDistance(a, b);
        // Sampling can only overshoot, so the upper check is tight and the lower one leaves room
        // for the gaps between samples.
        EXPECT_LE(distance, sampled + 1e-4f) << i;
        EXPECT_GE(distance, sampled - 0.05f) << i;
    }
}
