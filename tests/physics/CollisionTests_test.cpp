// The pairwise tests between the collision primitives, through the dispatch in both orders: each pair of
// kinds touching, apart and at the boundary, with the contact values they write; the box-box test against an
// independent projection of the corners; the screen-box, segment-triangle and axis-aligned box tests.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/segment3.h"
#include "physics/CollisionTests.h"
#include "physics/collision.h"
#include "platform/LogRecorder.h"

namespace
{
// Update takes a scale rather than a radius and keeps half of its x as the radius, so the diameter
// is passed. A radius of 0.5 goes in as scale 1.
SPHERE3 Sphere(const VECTOR3& centre, float radius)
{
    SPHERE3 s;
    s.Update(centre, VECTOR3(2.0f * radius, 2.0f * radius, 2.0f * radius), QUATERNION());
    return s;
}

// The dimensions are full edge lengths, not half extents: (2, 2, 2) at the origin spans -1 to 1 on
// each axis. The boundary positions in the tests below rely on that.
OOBOX3 Box(const VECTOR3& centre, const VECTOR3& dimensions, const QUATERNION& rotation = QUATERNION())
{
    OOBOX3 box;
    box.Update(centre, dimensions, rotation);
    return box;
}

// Through the point, facing the rotation's up axis.
PLANE3 Plane(const VECTOR3& point, const QUATERNION& rotation = QUATERNION())
{
    PLANE3 plane;
    plane.Update(point, VECTOR3(1.0f, 1.0f, 1.0f), rotation);
    return plane;
}

// The ends are written straight into the fields, so UpdateData has to come after them to work from
// the new values.
SEGMENT3 Segment(const VECTOR3& start, const VECTOR3& end)
{
    SEGMENT3 s;
    s.m_start = start;
    s.m_end = end;
    s.UpdateData();
    return s;
}

// The two points are the ends of the axis, not the tips: the round caps reach a further radius
// beyond them. From y = -1 to 1 with radius 0.5 the capsule spans -1.5 to 1.5.
CAPSULE3 Capsule(const VECTOR3& start, const VECTOR3& end, float radius)
{
    CAPSULE3 c;
    c.Update(start, end, radius);
    return c;
}

// Compares each component on its own, so the tolerance bounds the error per axis and not the
// length of the difference. A mismatch is recorded without ending the test, and the remaining
// cases of a table still run.
void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, const std::string& what,
                float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Takes the primitives by base reference, so the dispatcher has to find the right test from the
// two objects. Leaving out the record passes null, which asks for the yes or no alone.
bool Dispatch(CPRIMITIVE3& a, CPRIMITIVE3& b, FULLCONTACT3INFO* info = nullptr)
{
    return CPRIMITIVE3MANAGER::CheckCollisionPrimitives(&a, &b, info);
}

// Works as a skip mark because the depths expected in the tables are zero or more. A case that
// expected a depth of exactly -1 would go unchecked.
constexpr float NONE = -1.0f;
const VECTOR3 ANY(1e9f, 1e9f, 1e9f);
// Half the diagonal of a square with side 2: how far the 2-unit boxes reach from their centre once
// turned by 45 degrees.
const float ROOT2 = std::sqrt(2.0f);

// One pair: the expected answer with (a, b) and what the test writes, seen from a; ANY and NONE skip a value.
struct PAIRCASE
{
    std::string name;
    // The table only points at the primitives, so they must outlive the RunPairCases call; the
    // tests keep them as locals.
    CPRIMITIVE3* a;
    CPRIMITIVE3* b;
    bool hit;
    // Compared as a whole, not bit by bit. In the tables 0 goes with cases that check no value,
    // hits included, 3 with cases that check at most normal and depth, and 7 with those that check
    // the point too.
    uint8_t flags;
    VECTOR3 normal;
    float depth;
    VECTOR3 point;
};

// Puts each case through the dispatcher three times: with a record, without one, and with the
// operands exchanged. All three must give the same answer, so a table needs one row per pair and
// not one per order.
void RunPairCases(const std::vector<PAIRCASE>& cases)
{
    for (const PAIRCASE& c : cases)
    {
        // A new record for each case: rows that expect flags of 0 rely on it starting clear, and a
        // shared one would carry over what an earlier pair wrote.
        FULLCONTACT3INFO info;
        EXPECT_EQ(Dispatch(*c.a, *c.b, &info), c.hit) << c.name;
        EXPECT_EQ(info.m_flags, c.flags) << c.name;
        if (!SameVector(c.normal, ANY))
            ExpectNear(info.m_normal, c.normal, c.name + " normal");
        if (c.depth != NONE)
        {
            EXPECT_NEAR(info.m_depth, c.depth, 1e-4f) << c.name;
        }
        if (!SameVector(c.point, ANY))
            ExpectNear(info.m_point, c.point, c.name + " point");
        EXPECT_EQ(Dispatch(*c.a, *c.b), c.hit) << c.name << " without a record";

        // The other order gives the same answer with the normal turned round.
        FULLCONTACT3INFO swapped;
        EXPECT_EQ(Dispatch(*c.b, *c.a, &swapped), c.hit) << c.name << " swapped";
        // Only flags and normal are compared in this order. The point may differ: for the
        // overlapping spheres below it moves from x = 1 on one surface to x = 0.5 on the other.
        EXPECT_EQ(swapped.m_flags, info.m_flags) << c.name << " swapped";
        if (info.m_flags & FULLCONTACT3INFO::NORMAL)
            ExpectNear(swapped.m_normal, info.m_normal * -1.0f, c.name + " swapped normal");
    }
}
} // namespace

// The radii add up to 2, so a centre distance of 2 is a touch with depth 0, 1.5 gives depth 2 -
// 1.5 = 0.5, and 2.01 misses. The normal runs from the first sphere to the second.
TEST(CollisionTests, SpheresTouchingCountAndTheContactFacesTheOther)
{
    SPHERE3 a = Sphere(VECTOR3(0, 0, 0), 1.0f);
    SPHERE3 touching = Sphere(VECTOR3(2, 0, 0), 1.0f);
    SPHERE3 apart = Sphere(VECTOR3(0, 2.01f, 0), 1.0f);
    SPHERE3 overlapping = Sphere(VECTOR3(1.5f, 0, 0), 1.0f);
    // Equal kinds run the test the other way round: the point lies on a's surface.
    RunPairCases({
        {"touching", &a, &touching, true, 7, VECTOR3(1, 0, 0), 0.0f, VECTOR3(1, 0, 0)},
        {"apart", &a, &apart, false, 0, ANY, NONE, ANY},
        {"overlapping", &a, &overlapping, true, 7, VECTOR3(1, 0, 0), 0.5f, VECTOR3(1, 0, 0)},
    });
    // Calls the test itself, without the dispatcher's exchange of equal kinds. The second sphere's
    // near surface is at 1.5 - 1 = 0.5, where the dispatched call above reports x = 1 for the same
    // pair.
    FULLCONTACT3INFO direct;
    ASSERT_TRUE(COLLISIONTESTS::TestSphere3Sphere3(&a, &overlapping, &direct));
    ExpectNear(direct.m_point, VECTOR3(0.5f, 0, 0), "the point of b's surface facing a");
}

// The box ends at 1 on each axis, and what counts is the distance from the sphere's centre to the
// closest point of the box. Depending on how many axes the centre exceeds, that point lies on a
// face, an edge or a corner, and each region gets a near hit and a near miss.
TEST(CollisionTests, SphereAgainstBoxByRegion)
{
    OOBOX3 box = Box(VECTOR3(0, 0, 0), VECTOR3(2, 2, 2));
    SPHERE3 face = Sphere(VECTOR3(1.5f, 0, 0), 0.5f);
    SPHERE3 pastFace = Sphere(VECTOR3(1.6f, 0, 0), 0.5f);
    // Excess of 0.3 on two axes is a distance of 0.424, within the radius of 0.5; the next
    // sphere's 0.4 on both gives 0.566 and misses, though neither axis alone exceeds the radius.
    SPHERE3 edge = Sphere(VECTOR3(1.3f, 1.3f, 0), 0.5f);
    SPHERE3 pastEdge = Sphere(VECTOR3(1.4f, 1.4f, 0), 0.5f);
    // Three axes with an excess of 0.25 give 0.433, a hit; 0.3 on each gives 0.520, a miss. The
    // negative y also covers a corner on the low side of an axis.
    SPHERE3 corner = Sphere(VECTOR3(1.25f, -1.25f, 1.25f), 0.5f);
    SPHERE3 pastCorner = Sphere(VECTOR3(1.3f, -1.3f, 1.3f), 0.5f);
    // Inside: the nearest face, depth = radius + the centre's distance from it.
    SPHERE3 inside = Sphere(VECTOR3(0.5f, 0, 0), 0.5f);
    // Equal excess on axes 0 and 2 falls to axis 1.
    SPHERE3 tie = Sphere(VECTOR3(1.2f, 0, 1.2f), 0.5f);
    // The box turned by 45 degrees about its up axis reaches sqrt(2) along x with an edge.
    OOBOX3 turned = Box(VECTOR3(0, 0, 0), VECTOR3(2, 2, 2), QUATERNION(45.0f, 0.0f, 0.0f));
    // The gap to the edge is 0.09 against a radius of 0.1, and 0.11 for the next sphere. The
    // margin of 0.01 keeps the rounding of sqrt(2) from deciding the answer.
    SPHERE3 nearEdge = Sphere(VECTOR3(ROOT2 + 0.09f, 0, 0), 0.1f);
    SPHERE3 pastTurnedEdge = Sphere(VECTOR3(ROOT2 + 0.11f, 0, 0), 0.1f);
    RunPairCases({
        {"face, touching", &face, &box, true, 3, VECTOR3(-1, 0, 0), 0.0f, ANY},
        {"face, apart", &pastFace, &box, false, 0, ANY, NONE, ANY},
        {"edge", &edge, &box, true, 3, ANY, NONE, ANY},
        {"edge, apart", &pastEdge, &box, false, 0, ANY, NONE, ANY},
        {"corner", &corner, &box, true, 3, ANY, NONE, ANY},
        {"corner, apart", &pastCorner, &box, false, 0, ANY, NONE, ANY},
        {"inside", &inside, &box, true, 3, VECTOR3(-1, 0, 0), 1.0f, ANY},
        {"tie", &tie, &box, true, 3, VECTOR3(0, 1, 0), 1.5f, ANY},
        {"turned box", &nearEdge, &turned, true, 3, ANY, NONE, ANY},
        {"turned box, apart", &pastTurnedEdge, &turned, false, 0, ANY, NONE, ANY},
    });
    // From the box's side the normal points towards the sphere.
    FULLCONTACT3INFO info;
    ASSERT_TRUE(Dispatch(box, face, &info));
    ExpectNear(info.m_normal, VECTOR3(1, 0, 0), "box to sphere");
}

TEST(CollisionTests, SphereAgainstPlaneSegmentAndCapsule)
{
    PLANE3 ground = Plane(VECTOR3(0, 0, 0));
    // This case shows which quantity the depth is. The sunk sphere's centre is 0.5 above the plane
    // and its bottom 0.5 below it, so 0.5 fits either reading; here the distance is 1 while the
    // overlap would be 0.
    SPHERE3 resting = Sphere(VECTOR3(2, 1, 3), 1.0f);
    SPHERE3 sunk = Sphere(VECTOR3(2, 0.5f, 3), 1.0f);
    SEGMENT3 rod = Segment(VECTOR3(-1, 0, 0), VECTOR3(1, 0, 0));
    SPHERE3 onRod = Sphere(VECTOR3(0, 1, 0), 1.0f);
    SPHERE3 offRod = Sphere(VECTOR3(0, 1.01f, 0), 1.0f);
    // Beyond the rod the closest point is its end (1, 0, 0), not a point on the extended line. The
    // offset (-2, -0.5, 0) is stored unnormalised, and its length sqrt(4.25), about 2.06, is the
    // depth.
    SPHERE3 pastEnd = Sphere(VECTOR3(3, 0.5f, 0), 1.0f);
    CAPSULE3 pill = Capsule(VECTOR3(0, -1, 0), VECTOR3(0, 1, 0), 0.5f);
    SPHERE3 side = Sphere(VECTOR3(1, 0, 0), 0.5f);
    SPHERE3 pastSide = Sphere(VECTOR3(1.01f, 0, 0), 0.5f);
    // The centre is 0.5 above the axis end, so the depth is 0.75 + 0.5 - 0.5 = 0.75. The reported
    // point is that end of the axis, not a point on the capsule's surface.
    SPHERE3 cap = Sphere(VECTOR3(0, 1.5f, 0), 0.75f);
    RunPairCases({
        // At a distance equal to the radius a sphere does not touch a plane; the depth is the distance.
        {"plane at the radius", &resting, &ground, false, 7, VECTOR3(0, -1, 0), 1.0f, VECTOR3(2, 0, 3)},
        {"plane, sunk", &sunk, &ground, true, 7, VECTOR3(0, -1, 0), 0.5f, VECTOR3(2, 0, 3)},
        // The segment's record is written either way; its normal is the offset to the closest point.
        {"segment at the radius", &onRod, &rod, true, 7, VECTOR3(0, -1, 0), 1.0f, VECTOR3(0, 0, 0)},
        {"segment, apart", &offRod, &rod, false, 7, VECTOR3(0, -1.01f, 0), 1.01f, VECTOR3(0, 0, 0)},
        {"segment past its end", &pastEnd, &rod, false, 7, VECTOR3(-2, -0.5f, 0), std::sqrt(4.25f),
         VECTOR3(1, 0, 0)},
        {"capsule touching", &side, &pill, true, 7, VECTOR3(-1, 0, 0), 0.0f, VECTOR3(0, 0, 0)},
        {"capsule, apart", &pastSide, &pill, false, 0, ANY, NONE, ANY},
        {"capsule's cap", &cap, &pill, true, 7, VECTOR3(0, -1, 0), 0.75f, VECTOR3(0, 1, 0)},
    });
}

// Each shape is placed exactly at contact or 0.01 to either side of it, apart from a few plainly
// deeper or wider ones. Contact counts as a hit for these pairs, unlike a sphere resting on a
// plane. Box-box, box-plane and capsule-capsule answer yes or no and leave the record's flags at
// 0.
TEST(CollisionTests, BoxesPlanesCapsulesAndSegmentsAtTheirBoundaries)
{
    OOBOX3 box = Box(VECTOR3(0, 0, 0), VECTOR3(2, 2, 2));
    OOBOX3 faceToFace = Box(VECTOR3(2, 0, 0), VECTOR3(2, 2, 2));
    OOBOX3 beside = Box(VECTOR3(2.01f, 0, 0), VECTOR3(2, 2, 2));
    // Turned about a shared axis (the parallel cut-off holds): the turned box's edge reaches sqrt(2).
    OOBOX3 edgeIn = Box(VECTOR3(1 + ROOT2 - 0.01f, 0, 0), VECTOR3(2, 2, 2), QUATERNION(45.0f, 0.0f, 0.0f));
    OOBOX3 edgeOut = Box(VECTOR3(1 + ROOT2 + 0.01f, 0, 0), VECTOR3(2, 2, 2), QUATERNION(45.0f, 0.0f, 0.0f));
    PLANE3 ground = Plane(VECTOR3(0, -1, 0));
    OOBOX3 raised = Box(VECTOR3(0, 0.01f, 0), VECTOR3(2, 2, 2));
    // The lowest edge is sqrt(2) below the centre, so it ends at -1.01, just under the plane at
    // -1; the next box ends at -0.99 and stays clear.
    OOBOX3 tilted = Box(VECTOR3(0, ROOT2 - 1 - 0.01f, 0), VECTOR3(2, 2, 2), QUATERNION(0.0f, 0.0f, 45.0f));
    OOBOX3 tiltedUp = Box(VECTOR3(0, ROOT2 - 1 + 0.01f, 0), VECTOR3(2, 2, 2), QUATERNION(0.0f, 0.0f, 45.0f));
    CAPSULE3 post = Capsule(VECTOR3(2, -1, 0), VECTOR3(2, 1, 0), 1.0f);
    CAPSULE3 thinPost = Capsule(VECTOR3(2, -1, 0), VECTOR3(2, 1, 0), 0.99f);
    // The axis is 0.5 away from the box face at x = 1, and the depth is the rest of the radius: 1
    // - 0.5 = 0.5.
    CAPSULE3 nearPost = Capsule(VECTOR3(1.5f, -1, 0), VECTOR3(1.5f, 1, 0), 1.0f);
    CAPSULE3 parallel = Capsule(VECTOR3(1, -1, 0), VECTOR3(1, 1, 0), 0.5f);
    CAPSULE3 wide = Capsule(VECTOR3(3, -1, 0), VECTOR3(3, 1, 0), 0.5f);
    CAPSULE3 pill = Capsule(VECTOR3(0, -1, 0), VECTOR3(0, 1, 0), 0.5f);
    // Its axis runs along z while the pill's runs along y. They pass 1.01 apart at the closest,
    // just over the radii's sum of 1.
    CAPSULE3 crossing = Capsule(VECTOR3(1.01f, 0, -1), VECTOR3(1.01f, 0, 1), 0.5f);
    RunPairCases({
        {"boxes face to face", &box, &faceToFace, true, 0, ANY, NONE, ANY},
        {"boxes apart", &box, &beside, false, 0, ANY, NONE, ANY},
        {"turned box's edge in", &box, &edgeIn, true, 0, ANY, NONE, ANY},
        {"turned box's edge out", &box, &edgeOut, false, 0, ANY, NONE, ANY},
        {"box resting on a plane", &box, &ground, true, 0, ANY, NONE, ANY},
        {"box above a plane", &raised, &ground, false, 0, ANY, NONE, ANY},
        {"tilted box's edge down", &tilted, &ground, true, 0, ANY, NONE, ANY},
        {"tilted box's edge up", &tiltedUp, &ground, false, 0, ANY, NONE, ANY},
        {"capsule touching a box", &box, &post, true, 3, VECTOR3(1, 0, 0), 0.0f, ANY},
        {"capsule apart", &box, &thinPost, false, 0, ANY, NONE, ANY},
        {"capsule in a box", &box, &nearPost, true, 3, VECTOR3(1, 0, 0), 0.5f, ANY},
        {"capsules touching", &pill, &parallel, true, 0, ANY, NONE, ANY},
        {"capsules apart", &pill, &wide, false, 0, ANY, NONE, ANY},
        {"crossed capsules apart", &pill, &crossing, false, 0, ANY, NONE, ANY},
    });
}

// For a box the depth is the distance from the segment's start to the reported point, and the
// normal is that of the face crossed. For a plane a hit has depth 0, and a segment lying in it
// reports its midpoint.
TEST(CollisionTests, SegmentsAgainstABoxAndAPlane)
{
    OOBOX3 box = Box(VECTOR3(0, 0, 0), VECTOR3(2, 2, 2));
    SEGMENT3 outward = Segment(VECTOR3(0, 0.5f, 0), VECTOR3(3, 0.5f, 0));
    // The line falls 2.5 while z grows by 0.5. It meets the top face y = 1 after 2 of those 2.5,
    // at z = 0.4, so the distance from the start is sqrt(2 * 2 + 0.4 * 0.4) = sqrt(4.16).
    SEGMENT3 inward = Segment(VECTOR3(0, 3, 0), VECTOR3(0, 0.5f, 0.5f));
    SEGMENT3 through = Segment(VECTOR3(-3, 0, 0.5f), VECTOR3(3, 0, 0.5f));
    SEGMENT3 over = Segment(VECTOR3(-3, 2, 0), VECTOR3(3, 2, 0));
    // Wholly inside: carried on along its own direction to the face it leaves by, on its own line.
    SEGMENT3 inside = Segment(VECTOR3(-0.5f, 0.5f, 0.25f), VECTOR3(0.5f, 0.5f, 0.25f));
    PLANE3 ground = Plane(VECTOR3(0, 0, 0));
    SEGMENT3 above = Segment(VECTOR3(0, 2, 0), VECTOR3(0, 1, 0));
    SEGMENT3 endOnPlane = Segment(VECTOR3(0, 1, 0), VECTOR3(4, 0, 0));
    SEGMENT3 startOnPlane = Segment(VECTOR3(4, 0, 0), VECTOR3(0, 1, 0));
    SEGMENT3 lying = Segment(VECTOR3(0, 0, 0), VECTOR3(4, 0, 2));
    SEGMENT3 piercing = Segment(VECTOR3(1, 1, 0), VECTOR3(1, -3, 0));
    RunPairCases({
        {"out through a face", &box, &outward, true, 7, VECTOR3(1, 0, 0), 1.0f, VECTOR3(1, 0.5f, 0)},
        {"in through a face", &box, &inward, true, 7, VECTOR3(0, 1, 0), std::sqrt(4.16f),
         VECTOR3(0, 1, 0.4f)},
        {"through, the nearer crossing", &box, &through, true, 7, VECTOR3(-1, 0, 0), 2.0f,
         VECTOR3(-1, 0, 0.5f)},
        {"passing over", &box, &over, false, 0, ANY, NONE, ANY},
        {"wholly inside", &box, &inside, true, 7, VECTOR3(1, 0, 0), 1.5f, VECTOR3(1, 0.5f, 0.25f)},
        // The plane's normal is written before the decision.
        {"one side of a plane", &ground, &above, false, 3, VECTOR3(0, 1, 0), 1.0f, ANY},
        {"end on the plane", &ground, &endOnPlane, true, 7, VECTOR3(0, 1, 0), 0.0f, VECTOR3(4, 0, 0)},
        {"start on the plane", &ground, &startOnPlane, true, 7, VECTOR3(0, 1, 0), 0.0f, VECTOR3(4, 0, 0)},
        {"lying in the plane", &ground, &lying, true, 7, VECTOR3(0, 1, 0), 0.0f, VECTOR3(2, 0, 1)},
        {"piercing the plane", &ground, &piercing, true, 7, VECTOR3(0, 1, 0), 0.0f, VECTOR3(1, 0, 0)},
    });
}

TEST(CollisionTests, BoxesAgreeWithTheCornersProjectedOnEveryAxis)
{
    // An independent separating-axis test: both boxes' corners projected on the 15 axes; the widest gap
    // between the two projections (positive when separated).
    auto widestGap = [](OOBOX3& a, OOBOX3& b)
    {
        std::vector<VECTOR3> axes;
        for (int i = 0; i < 3; ++i)
            axes.push_back(a.GetAxis(i));
        for (int j = 0; j < 3; ++j)
            axes.push_back(b.GetAxis(j));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                axes.push_back(a.GetAxis(i).Cross(b.GetAxis(j)));
        const VECTOR3* ca = a.GetCornersRef();
        const VECTOR3* cb = b.GetCornersRef();
        float widest = -1e30f;
        for (VECTOR3 axis : axes)
        {
            // Parallel edges have a cross product near zero, which gives no direction: normalising
            // it would yield noise and could invent a gap. The face axes already cover that case.
            if (axis.Dot(axis) < 1e-6f)
                continue;
            // Unit length makes the projections true distances; otherwise gaps on different axes
            // could not be compared with each other or with the 1e-3 cut-off below.
            axis = axis.Normal();
            float loA = 1e30f, hiA = -1e30f, loB = 1e30f, hiB = -1e30f;
            for (int k = 0; k < 8; ++k)
            {
                loA = std::fmin(loA, ca[k].Dot(axis));
                hiA = std::fmax(hiA, ca[k].Dot(axis));
                loB = std::fmin(loB, cb[k].Dot(axis));
                hiB = std::fmax(hiB, cb[k].Dot(axis));
            }
            // At most one of the two differences is positive, whichever box comes first. For -1 to
            // 1 against 1.5 to 3 they are 0.5 and -4, so the gap is 0.5. One axis with a positive
            // gap is enough to separate the boxes, hence the maximum.
            widest = std::fmax(widest, std::fmax(loB - hiA, loA - hiB));
        }
        return widest;
    };
    // The fixed seed repeats the same pairs on each run of a build, so the pair number in a
    // failure can be found again. Other toolchains may draw other pairs, since the order in which
    // the constructor arguments are evaluated is not fixed.
    std::mt19937 random(44);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f), place(-2.5f, 2.5f), size(0.5f, 3.0f);
    int hits = 0, misses = 0;
    for (int i = 0; i < 3000; ++i)
    {
        OOBOX3 a = Box(VECTOR3(0, 0, 0), VECTOR3(size(random), size(random), size(random)),
                       QUATERNION(angle(random), angle(random), angle(random)));
        OOBOX3 b = Box(VECTOR3(place(random), place(random), place(random)),
                       VECTOR3(size(random), size(random), size(random)),
                       QUATERNION(angle(random), angle(random), angle(random)));
        const float gap = widestGap(a, b);
        // So close to contact, rounding alone can tip either computation, so such pairs are left
        // out and count neither as hit nor as miss.
        if (std::fabs(gap) < 1e-3f)
            continue;
        const bool expected = gap < 0.0f;
        EXPECT_EQ(COLLISIONTESTS::TestOOBox3OOBox3(&a, &b, nullptr), expected) << "pair " << i;
        (expected ? hits : misses)++;
    }
    // Both answers are well represented, so the cross-product axes decide some pairs.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

TEST(CollisionTests, PairsWithoutATestAndCustomCollidersWithoutACallbackGiveNoContact)
{
    // Has to exist before the dispatches whose messages are looked up in it.
    LOGRECORDER log(HOSTLOG_TRACE);
    CAPSULE3 pill = Capsule(VECTOR3(0, -1, 0), VECTOR3(0, 1, 0), 0.5f);
    PLANE3 ground = Plane(VECTOR3(0, 0, 0));
    FULLCONTACT3INFO info;
    // The capsule is passed first, but the message names the plane first: its order is not the
    // caller's.
    EXPECT_FALSE(Dispatch(pill, ground, &info));
    EXPECT_TRUE(
        log.Saw("NoCollisionTest> There is no collision test between Plane and Capsule. \t\tUse wisely "
                "the collision masks to prevent this error."));
    EXPECT_EQ(info.m_flags, 0);

    CUSTOMCOLLIDER custom;
    SPHERE3 ball = Sphere(VECTOR3(0, 0, 0), 1.0f);
    OOBOX3 box = Box(VECTOR3(0, 0, 0), VECTOR3(1, 1, 1));
    EXPECT_FALSE(Dispatch(custom, ball));
    EXPECT_TRUE(log.Saw("CheckCustomColliderSphere3> Trying to check collision without a collider callback"));
    EXPECT_FALSE(Dispatch(box, custom));
    EXPECT_TRUE(log.Saw("CheckCustomColliderOOBox3> Trying to check collision without a collider callback"));

    // A callback, when there is one, decides and is destroyed with its collider.
    struct CALLBACKDOUBLE : COLLIDERCALLBACK
    {
        // The sphere and box answers are opposite on purpose, so the two expectations at the end
        // also show which of the methods was reached.
        bool TestSphere(SPHERE3*, FULLCONTACT3INFO*) override { return true; }
        bool TestOOBox(OOBOX3*, FULLCONTACT3INFO*) override { return false; }
        bool TestScreenBox(const OOBOX2*) override { return false; }
    };
    custom.m_callback = new CALLBACKDOUBLE();
    EXPECT_TRUE(Dispatch(ball, custom));
    EXPECT_FALSE(Dispatch(custom, box));
}

TEST(CollisionTests, ScreenBoxesTouchingOverlap)
{
    // Builds the box from its centre, two perpendicular unit axes and half extents, unlike the
    // full lengths Box takes. The angle is turned into radians first, as cos and sin need.
    auto square = [](float x, float y, float half, float degrees)
    {
        const float r = degrees * 3.14159265f / 180.0f;
        OOBOX2 box;
        box.Set(VECTOR2(x, y), VECTOR2(std::cos(r), std::sin(r)), VECTOR2(-std::sin(r), std::cos(r)), half,
                half);
        return box;
    };
    const OOBOX2 a = square(0, 0, 1, 0);
    EXPECT_TRUE(COLLISIONTESTS::TestOOBox2OOBox2(a, square(2, 0, 1, 0))) << "edges touching";
    EXPECT_FALSE(COLLISIONTESTS::TestOOBox2OOBox2(a, square(2.01f, 0, 1, 0)));
    // A square turned by 45 degrees reaches sqrt(2) with its corner.
    EXPECT_TRUE(COLLISIONTESTS::TestOOBox2OOBox2(a, square(1 + ROOT2 - 0.01f, 0, 1, 45)));
    EXPECT_FALSE(COLLISIONTESTS::TestOOBox2OOBox2(a, square(1 + ROOT2 + 0.01f, 0, 1, 45)));
    // Near the diagonal only the turned box's own axes separate.
    EXPECT_FALSE(COLLISIONTESTS::TestOOBox2OOBox2(a, square(1.5f, 1.5f, 0.5f, 45)));
    EXPECT_TRUE(COLLISIONTESTS::TestOOBox2OOBox2(a, square(1.2f, 1.2f, 0.5f, 45)));
}

// The triangle lies in y = 0 and the segment drops through it from y = 2 to -1. The distance is 2
// units, not the fraction 2/3, and u and v are the weights of b and c, which here equal the hit's
// x and z.
TEST(CollisionTests, SegmentTriangleHitsStrictlyThroughThePlane)
{
    const VECTOR3 a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
    VECTOR3 point(0, 0, 0), normal(0, 0, 0);
    float t = 0, u = 0, v = 0;
    ASSERT_TRUE(COLLISIONTESTS::TestSegmentTriangle(a, b, c, VECTOR3(0.2f, 2, 0.3f), VECTOR3(0.2f, -1, 0.3f),
                                                    &point, &normal, &t, &u, &v));
    ExpectNear(point, VECTOR3(0.2f, 0, 0.3f), "point");
    ExpectNear(normal, VECTOR3(0, -1, 0), "the normal of (b - a) x (c - a)");
    EXPECT_NEAR(t, 2.0f, 1e-5f) << "the distance from p";
    EXPECT_NEAR(u, 0.2f, 1e-5f);
    EXPECT_NEAR(v, 0.3f, 1e-5f);
    // Each output is optional: the same hit must be found with none of them wanted.
    EXPECT_TRUE(COLLISIONTESTS::TestSegmentTriangle(a, b, c, VECTOR3(0.2f, 2, 0.3f), VECTOR3(0.2f, -1, 0.3f),
                                                    nullptr, nullptr, nullptr, nullptr, nullptr));
    // The first two stop at or before the plane. The others cross it outside the triangle: one
    // with u + v = 1.6, above 1, the other with u = -0.1.
    const struct
    {
        VECTOR3 p, q;
        const char* what;
    } misses[] = {
        {VECTOR3(0.2f, 2, 0.3f), VECTOR3(0.2f, 0, 0.3f), "an end on the plane"},
        {VECTOR3(0.2f, 2, 0.3f), VECTOR3(0.2f, 1, 0.3f), "short of the plane"},
        {VECTOR3(0.8f, 1, 0.8f), VECTOR3(0.8f, -1, 0.8f), "past the long edge"},
        {VECTOR3(-0.1f, 1, 0.5f), VECTOR3(-0.1f, -1, 0.5f), "beside the first vertex"},
    };
    for (const auto& miss : misses)
        EXPECT_FALSE(COLLISIONTESTS::TestSegmentTriangle(a, b, c, miss.p, miss.q, &point, nullptr, nullptr,
                                                         nullptr, nullptr))
            << miss.what;
}

// A box contains itself, and boxes that share a face are not outside each other, so contact falls
// on the inclusive side of both tests. A gap of 0.01 on one axis is enough to be outside.
TEST(CollisionTests, AxisAlignedContainmentIsInclusiveAndOutsideIsStrict)
{
    const VECTOR3 lo(0, 0, 0), hi(1, 1, 1);
    EXPECT_TRUE(COLLISIONTESTS::AABBContains(lo, hi, lo, hi));
    EXPECT_FALSE(COLLISIONTESTS::AABBContains(lo, hi, VECTOR3(0.5f, 0.5f, 0.5f), VECTOR3(1.5f, 1, 1)));
    EXPECT_FALSE(COLLISIONTESTS::AABBOutside(lo, hi, VECTOR3(1, 0, 0), VECTOR3(2, 1, 1))) << "a shared face";
    EXPECT_TRUE(COLLISIONTESTS::AABBOutside(lo, hi, VECTOR3(1.01f, 0, 0), VECTOR3(2, 1, 1)));
}

TEST(CollisionTests, PrimitivesPlacedFromATransform)
{
    SPHERE3 sphere;
    // The uneven scale shows that x alone sets the radius: 3 gives 1.5, while either 7 would give
    // 3.5.
    sphere.Update(VECTOR3(1, 2, 3), VECTOR3(3, 7, 7), QUATERNION(30.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(sphere.m_radius, 1.5f);
    EXPECT_FLOAT_EQ(sphere.m_squaredRadius, 2.25f);
    ExpectNear(sphere.m_centre, VECTOR3(1, 2, 3), "centre");
    // Scale 1 reaches from -1 to +1 along the up axis: the axis from +0.5 down to -0.5, radius 0.5.
    CAPSULE3 capsule;
    capsule.Update(VECTOR3(0, 1, 0), VECTOR3(1, 1, 1), QUATERNION(0.0f, 0.0f, 90.0f));
    EXPECT_FLOAT_EQ(capsule.m_radius, 0.5f);
    EXPECT_NEAR(capsule.m_axis.m_length, 1.0f, 1e-5f);
    // Taken from the same rotation, so the expected ends follow whichever way it turns the up
    // axis. The start is the end on the up side.
    const VECTOR3 up = QUATERNION(0.0f, 0.0f, 90.0f).GetUp();
    ExpectNear(capsule.m_axis.m_start, VECTOR3(0, 1, 0) + up * 0.5f, "upper end");
    ExpectNear(capsule.m_axis.m_end, VECTOR3(0, 1, 0) + up * -0.5f, "lower end");
    // Wrapping the name in a string makes the check compare the text and not pointers.
    EXPECT_EQ(std::string(capsule.GetPrimitive3Name()), "Capsule");
    EXPECT_EQ(std::string(sphere.GetPrimitive3Name()), "Sphere");
    EXPECT_EQ(std::string(CUSTOMCOLLIDER().GetPrimitive3Name()), "CustomCollider");
}
