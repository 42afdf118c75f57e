// Tests of the axis-aligned box.
#include "foundation/AABox3.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

namespace
{
const AABOX3 UNIT_BOX(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));

bool Inside(const AABOX3& box, const VECTOR3& p, float slack)
{
    return p.x >= box.m_min.x - slack && p.x <= box.m_max.x + slack && p.y >= box.m_min.y - slack &&
           p.y <= box.m_max.y + slack && p.z >= box.m_min.z - slack && p.z <= box.m_max.z + slack;
}

// The first sample along the ray that lies in the box, or a negative value.
float FirstSampleInside(const AABOX3& box, const VECTOR3& origin, const VECTOR3& direction, float step)
{
    for (float t = 0; t < 60; t += step)
        if (Inside(box, origin + direction * t, 0.0f))
            return t;
    return -1;
}
} // namespace

TEST(AABox3, IntersectReportsTheNearestEntryPoint)
{
    struct Case
    {
        VECTOR3 origin, direction;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, true, 1},
        {{0.5f, 0.5f, -1}, {0, 0, 1}, true, 1},
        {{0.5f, 0.5f, 2}, {0, 0, -1}, true, 1},      // enters through z = 1, not the exit face z = 0
        {{2, 0.5f, 0.5f}, {-2, 0, 0}, true, 0.5f},   // direction not unit
        {{0, 5, 5}, {1, 0, 0}, false, 0},            // origin on the plane x = 0 but far outside the face
        {{0, 5, 5}, {0, -1, -1}, true, 4},           // from that plane, towards the box
        {{-1, 0.5f, 0.5f}, {0, 1, 0}, false, 0},     // parallel to the box, outside
        {{-1, 0.5f, 0.5f}, {-1, 0, 0}, false, 0},    // pointing away
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, true, 0.5f}, // from inside: the exit point
        {{0, 0.5f, 0.5f}, {1, 0, 0}, true, 0},       // on the face, going in
        {{-1, 0, 0.5f}, {1, 0, 0}, true, 1},         // along an edge
        {{-1, -1, -1}, {1, 1, 1}, true, 1},          // through a corner
    };
    for (const Case& c : cases)
    {
        float t = 99;
        EXPECT_EQ(UNIT_BOX.Intersect(&t, &c.origin, &c.direction), c.hit)
            << c.origin.x << " " << c.origin.y << " " << c.origin.z;
        EXPECT_NEAR(t, c.t, 1e-6f);
    }
}

TEST(AABox3, IntersectAgreesWithASampledRay)
{
    MathRandom random;
    const AABOX3 box(VECTOR3(-1, 2, 0.5f), VECTOR3(3, 4, 1.5f));
    int hits = 0;
    for (int i = 0; i < 400; ++i)
    {
        const VECTOR3 origin = random.Vector(-6, 8);
        if (Inside(box, origin, 0.01f))
            continue;
        // Aimed at a point near the box, so that rays hit, graze and miss.
        const VECTOR3 target(random.Uniform(-1.5f, 3.5f), random.Uniform(1.5f, 4.5f), random.Uniform(0, 2));
        const VECTOR3 direction = (target - origin).Normal();
        const float step = 0.002f;
        const float sampled = FirstSampleInside(box, origin, direction, step);
        float t = 0;
        const bool hit = box.Intersect(&t, &origin, &direction);
        if (sampled >= 0)
        {
            ++hits;
            ASSERT_TRUE(hit) << i;
            EXPECT_LE(t, sampled + 1e-4f);
            EXPECT_GE(t, sampled - step - 1e-4f);
            EXPECT_TRUE(Inside(box, origin + direction * t, 1e-4f));
        }
        else if (hit)
        {
            // A graze the samples stepped over: the reported point must still lie on the box.
            EXPECT_TRUE(Inside(box, origin + direction * t, 1e-4f)) << i;
        }
    }
    EXPECT_GT(hits, 100);
}

TEST(AABox3, TestCollisionClassifiesOverlap)
{
    struct Case
    {
        VECTOR3 aMin, aMax, bMin, bMax;
        int expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {3, 3, 3}, AABOX3_INSIDE},
        {{0, 0, 0}, {3, 3, 3}, {1, 1, 1}, {2, 2, 2}, AABOX3_CONTAINING},
        {{0, 0, 0}, {3, 3, 3}, {0, 0, 0}, {3, 3, 3}, AABOX3_CONTAINING},
        {{0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, AABOX3_OVERLAPPING},
        {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 1, 1}, AABOX3_OVERLAPPING},
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 2}, {1, 1, 3}, AABOX3_APART},
        {{0, 1, 1}, {3, 2, 2}, {0, 0, 0}, {3, 3, 3}, AABOX3_OVERLAPPING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestAABOX3Collision(c.aMin, c.aMax, c.bMin, c.bMax), c.expected);
}

TEST(AABox3, MergeAndTransformedBox)
{
    AABOX3 box(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
    const VECTOR3 p(-1, 0.5f, 4);
    box.Merge(&p);
    EXPECT_TRUE(VectorNear(box.m_min, VECTOR3(-1, 0, 0), 0.0f));
    EXPECT_TRUE(VectorNear(box.m_max, VECTOR3(1, 1, 4), 0.0f));

    MATRIX4 m;
    m.SetYRotation(90);
    m.ModifyTranslation(10, 0, 0);
    AABOX3 same = UNIT_BOX;
    XFormBoundingBox(&same, &same, &m);
    EXPECT_TRUE(VectorNear(same.m_min, VECTOR3(10, 0, -1), 1e-6f));
    EXPECT_TRUE(VectorNear(same.m_max, VECTOR3(11, 1, 0), 1e-6f));
}
