// Tests of the segment-to-oriented-box distance.
#include "foundation/segment3_BBox3_Distance.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

namespace
{
// Checks the squared distance from a segment, and from its endless line, to an oriented box. Cases
// worked out by hand come first, then random ones compared with a numeric search that relies only
// on the box's point distance. A query object takes pointers to a segment and a box, and its
// result fields hold the closest points and line parameter of the latest call, so they are read
// after that call.
SEGMENT3 Between(const VECTOR3& start, const VECTOR3& end)
{
    SEGMENT3 segment;
    segment.m_start = start;
    segment.m_end = end;
    // The end points are written directly, so the values derived from them have to be recomputed
    // before the segment is used.
    segment.UpdateData();
    return segment;
}

OOBOX3 BoxAt(const VECTOR3& centre, const VECTOR3& dimensions, const QUATERNION& orientation)
{
    OOBOX3 box;
    box.Update(centre, dimensions, orientation);
    return box;
}

// The distance from a point to a convex box is convex along a line, so a ternary search over the segment's
// parameter finds the true minimum independently of the case analysis.
float SearchedSqrDistance(const SEGMENT3& segment, const OOBOX3& box, float low, float high)
{
    const auto at = [&](float t) { return box.GetSqrDistanceTo(segment.GetVector(t), nullptr, nullptr); };
    // Each round keeps two thirds of the interval, so 200 rounds shrink it far below float
    // precision.
    for (int i = 0; i < 200; ++i)
    {
        const float a = low + (high - low) / 3, b = high - (high - low) / 3;
        // On a tie the minimum lies between a and b, so dropping the part below a loses nothing.
        if (at(a) < at(b))
            high = b;
        else
            low = a;
    }
    return at(0.5f * (low + high));
}
} // namespace

TEST(SegmentToBox, PublishedCases)
{
    OOBOX3 box = BoxAt(VECTOR3::ZERO, VECTOR3(1, 1, 1), g_zeroOrientation);
    struct Case
    {
        VECTOR3 start, end;
        float sqrDistance;
    };
    // The box reaches 0.5 from the origin. The first segment passes through it, giving 0. From (2,
    // 2, 2) to the corner (0.5, 0.5, 0.5) is 3 * 1.5 * 1.5 = 6.75. The last segment is a single
    // point, 2.5 above the top, giving 6.25.
    const Case cases[] = {
        {{-3, 0.2f, 4}, {3, 0.1f, -4}, 0.0f},
        {{-10, 5, 0}, {10, 6, 0}, 24.6889f},
        {{2, 2, 2}, {3, 3, 3}, 6.75f},
        {{0, 3, 0}, {0, 3, 0}, 6.25f},
    };
    for (const Case& c : cases)
    {
        SEGMENT3 segment = Between(c.start, c.end);
        SEGMENT3::CDistanceToOOBOX3 query(&segment, &box);
        EXPECT_NEAR(query.GetSquared(), c.sqrDistance, 1e-3f) << c.start.x;
        // The two reported points must be as far apart as the returned distance, otherwise one of
        // them belongs to another solution.
        const VECTOR3 gap = query.m_closestOnSegment - query.m_closestOnBox;
        EXPECT_NEAR(gap.Dot(gap), c.sqrDistance, 1e-3f);
    }

    SEGMENT3 fromStart = Between(VECTOR3(2, 2, 2), VECTOR3(3, 3, 3));
    SEGMENT3::CDistanceToOOBOX3 query(&fromStart, &box);
    query.GetSquared();
    EXPECT_TRUE(VectorNear(query.m_closestOnBox, VECTOR3(0.5f, 0.5f, 0.5f), 1e-6f));
    EXPECT_TRUE(VectorNear(query.m_closestOnSegment, VECTOR3(2, 2, 2), 0.0f));

    // Reached inside the segment, not at an end.
    SEGMENT3 slanted = Between(VECTOR3(-10, 5, 0), VECTOR3(10, 6, 0));
    SEGMENT3::CDistanceToOOBOX3 inside(&slanted, &box);
    inside.GetSquared();
    EXPECT_GT(inside.m_lineParameter, 0.0f);
    EXPECT_LT(inside.m_lineParameter, slanted.m_length);
}

TEST(SegmentToBox, LineDistanceKeepsTheParameterBeyondTheSegment)
{
    OOBOX3 box = BoxAt(VECTOR3::ZERO, VECTOR3(2, 2, 2), g_zeroOrientation);
    SEGMENT3 segment = Between(VECTOR3(5, 3, 0), VECTOR3(6, 3, 0));
    SEGMENT3::CDistanceToOOBOX3 query(&segment, &box);
    // The line y = 3 passes 2 above the top edge at y = 1, giving 4. It gets there at x = 1 or
    // less, before the segment's start at x = 5, hence the negative parameter.
    EXPECT_NEAR(query.GetSquaredToLine(), 4.0f, 1e-5f);
    EXPECT_LT(query.m_lineParameter, 0.0f);
    // Limited to the segment, the nearest point is the start, 4 away in x and 2 in y.
    EXPECT_NEAR(query.GetSquared(), 16.0f + 4.0f, 1e-5f);
    EXPECT_TRUE(VectorNear(query.m_closestOnSegment, VECTOR3(5, 3, 0), 0.0f));
    EXPECT_TRUE(VectorNear(query.m_closestOnBox, VECTOR3(1, 1, 0), 1e-6f));
}

TEST(SegmentToBox, AgreesWithASearchOverEveryDirectionCase)
{
    MathRandom random;
    // Directions with zero components in box space exercise every case of the analysis.
    const VECTOR3 axisDirections[] = {{1, 0, 0},  {0, -1, 0}, {0, 0, 1},  {1, 1, 0},
                                      {-1, 0, 1}, {0, 1, -1}, {1, -1, 1}, {0, 0, 0}};
    // Every third box is axis-aligned and every second direction comes from the table. Both hold
    // when i is a multiple of 6, and those rounds still step through all eight directions.
    for (int i = 0; i < 600; ++i)
    {
        const QUATERNION orientation = i % 3 == 0 ? g_zeroOrientation : random.Orientation();
        OOBOX3 box = BoxAt(random.Vector(-2, 2),
                           VECTOR3(random.Uniform(0.2f, 3), random.Uniform(0.2f, 3), random.Uniform(0.2f, 3)),
                           orientation);
        const VECTOR3 start = random.Vector(-6, 6);
        VECTOR3 direction = random.Vector(-4, 4);
        // Rotating the direction with the box keeps its zero components zero in box space. The
        // all-zero entry makes the segment a point.
        if (i % 2 == 0)
            direction = orientation.TransformVector(axisDirections[(i / 2) % 8] * random.Uniform(0.5f, 4));
        SEGMENT3 segment = Between(start, start + direction);

        SEGMENT3::CDistanceToOOBOX3 query(&segment, &box);
        const float distance = query.GetSquared();
        const float searched = SearchedSqrDistance(segment, box, 0.0f, 1.0f);
        // The tolerance grows with the distance, since float error does too.
        EXPECT_NEAR(distance, searched, 1e-3f + 1e-4f * searched) << i;
        const VECTOR3 gap = query.m_closestOnSegment - query.m_closestOnBox;
        EXPECT_NEAR(gap.Dot(gap), distance, 1e-3f + 1e-4f * distance) << i;
        // The closest points must also lie on the segment and in the box; a matching gap alone
        // would not show that.
        EXPECT_LT(segment.GetSqrDistanceToVector(query.m_closestOnSegment, nullptr), 1e-5f) << i;
        EXPECT_LT(box.GetSqrDistanceTo(query.m_closestOnBox, nullptr, nullptr), 1e-5f) << i;
    }
}
