// Paths built in code: lengths, the position queries on open and closed paths, the point scripts passed
// between two positions, the backup, the world face of a copy, and the two path tweens.
#include <gtest/gtest.h>

#include "actors/PathFixture.h"
#include "physics/Behavior2Paths.h"

namespace
{
// Points at (0,0,0), (3,0,4), (3,0,10): segments of 5 and 6, total 11; radius and angle grow along them.
std::vector<PATHPOINT> Bent()
{
    return {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f, 10.0f),
            PathPoint(VECTOR3(3.0f, 0.0f, 4.0f), 3.0f, 20.0f),
            PathPoint(VECTOR3(3.0f, 0.0f, 10.0f), 5.0f, 30.0f)};
}

// A square of side 10 in the xz plane.
std::vector<PATHPOINT> Square()
{
    return {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)), PathPoint(VECTOR3(10.0f, 0.0f, 0.0f)),
            PathPoint(VECTOR3(10.0f, 0.0f, 10.0f)), PathPoint(VECTOR3(0.0f, 0.0f, 10.0f))};
}
} // namespace

TEST_F(PathTest, OpenPathLengthsAndQueriesInterpolateEachSegment)
{
    PATHMASTER* path = AddPath("bent", Bent());
    EXPECT_FLOAT_EQ(path->GetTotalLength(), 11.0f);
    EXPECT_FLOAT_EQ(path->GetPoint(1).m_start, 5.0f);
    EXPECT_FLOAT_EQ(path->GetPoint(2).m_start, 11.0f);
    EXPECT_FLOAT_EQ(path->GetPoint(2).m_segmentLength, 0.0f);

    struct Case
    {
        float t;
        VECTOR3 position;
        VECTOR3 direction;
        float radius;
        float angle;
    };
    const Case cases[] = {
        {2.5f / 11.0f, {1.5f, 0.0f, 2.0f}, {3.0f, 0.0f, 4.0f}, 2.0f, 15.0f},
        {8.0f / 11.0f, {3.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 6.0f}, 4.0f, 25.0f},
        // The end of an open path is its last point; beyond it the position wraps.
        {1.0f, {3.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 6.0f}, 5.0f, 30.0f},
        {1.0f + 2.5f / 11.0f, {1.5f, 0.0f, 2.0f}, {3.0f, 0.0f, 4.0f}, 2.0f, 15.0f},
    };
    for (const Case& c : cases)
    {
        VECTOR3 position, direction, up;
        float radius = 0.0f, angle = 0.0f;
        ASSERT_TRUE(path->GetInfoAtDistance(c.t, &position, &direction, &up, &radius, &angle)) << c.t;
        ExpectNear(position, c.position);
        ExpectNear(direction, c.direction);
        ExpectNear(up, VECTOR3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(radius, c.radius, 1e-4f) << c.t;
        EXPECT_NEAR(angle, c.angle, 1e-3f) << c.t;
    }
    EXPECT_FALSE(AddPath("empty", {})->GetInfoAtDistance(0.5f, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(PathTest, ClosedPathsLoopBackToTheirClosePoint)
{
    PATHMASTER* ring = AddPath("ring", Square(), true, 0);
    EXPECT_FLOAT_EQ(ring->GetTotalLength(), 40.0f);
    VECTOR3 position;
    ASSERT_TRUE(ring->GetInfoAtDistance(0.875f, &position, nullptr, nullptr, nullptr, nullptr));
    ExpectNear(position, VECTOR3(0.0f, 0.0f, 5.0f));
    ASSERT_TRUE(ring->GetInfoAtDistance(1.25f, &position, nullptr, nullptr, nullptr, nullptr));
    ExpectNear(position, VECTOR3(10.0f, 0.0f, 0.0f));

    // Closing onto point 2: 0 -> 1 -> 2 is a lead-in (half the length), the loop 2 -> 3 -> 2 repeats.
    PATHMASTER* lasso = AddPath("lasso", Square(), true, 2);
    EXPECT_FLOAT_EQ(lasso->GetTotalLength(), 40.0f);
    // 1.2 maps to 0.7 of the path: 28 units along, 8 into the segment from point 2 to point 3.
    ASSERT_TRUE(lasso->GetInfoAtDistance(1.2f, &position, nullptr, nullptr, nullptr, nullptr));
    ExpectNear(position, VECTOR3(2.0f, 0.0f, 10.0f));
    // 1.9 maps to 0.9: 36 units along, on the way back from point 3 to point 2.
    ASSERT_TRUE(lasso->GetInfoAtDistance(1.9f, &position, nullptr, nullptr, nullptr, nullptr));
    ExpectNear(position, VECTOR3(6.0f, 0.0f, 10.0f));
}

TEST_F(PathTest, PointScriptsRunOnceForEachPointPassed)
{
    // Point i moves its context by 2^i along x, so the sum tells which points ran.
    std::vector<PATHPOINT> points = Bent();
    points[0].m_command = SCRIPTBASE<>("my.Move (CreateV3 1 0 0)", 0);
    points[1].m_command = SCRIPTBASE<>("my.Move (CreateV3 2 0 0)", 0);
    points[2].m_command = SCRIPTBASE<>("my.Move (CreateV3 4 0 0)", 0);
    PATHMASTER* path = AddPath("scripted", points);
    struct Case
    {
        float from, to;
        float ran;
    };
    const Case cases[] = {
        {0.0f, 0.1f, 1.0f},  // leaving the start runs point 0
        {0.1f, 0.3f, 0.0f},  // nothing passed
        {0.1f, 0.5f, 2.0f},  // point 1 starts at 5/11
        {0.5f, 1.0f, 5.0f},  // the end runs the last point and, wrapping, the first one
        {1.0f, 1.0f, 0.0f},  // resting at the end runs nothing again
    };
    ACTOR* probe = NewActor("probe");
    for (const Case& c : cases)
    {
        probe->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
        path->RunScriptsFromPoint(c.from, c.to, probe->GetSafeId());
        EXPECT_FLOAT_EQ(probe->GetPos().x, c.ran) << c.from << " to " << c.to;
    }
}

TEST_F(PathTest, ALoopOfNoLengthIsPassedOnce)
{
    // Closing the last point onto itself: the loop has no length, so far positions never get past it.
    std::vector<PATHPOINT> points = {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)), PathPoint(VECTOR3(10.0f, 0.0f, 0.0f))};
    points[1].m_command = SCRIPTBASE<>("my.Move (CreateV3 1 0 0)", 0);
    PATHMASTER* path = AddPath("stuck", points, true, 1);
    ACTOR* probe = NewActor("probe");
    path->RunScriptsFromPoint(0.5f, 3.0f, probe->GetSafeId());
    EXPECT_FLOAT_EQ(probe->GetPos().x, 1.0f);
}

TEST_F(PathTest, ResetRestoresBackedUpPointsOnlyWhenBackupsAreKept)
{
    PATHMASTER* path = AddPath("kept", Bent());
    path->BackupPoints();
    path->SetPointPosition(1, VECTOR3(9.0f, 9.0f, 9.0f));
    path->ResetPath();
    EXPECT_TRUE(Logged("Cant reset the path kept, need to set the store poins backup to true"));
    ExpectNear(path->GetPoint(1).m_position, VECTOR3(9.0f, 9.0f, 9.0f));

    path->SetStorePointsBackup(true);
    path->ResetPath();
    ExpectNear(path->GetPoint(1).m_position, VECTOR3(3.0f, 0.0f, 4.0f));
}

TEST_F(PathTest, CopiesPlaceThePathInTheWorld)
{
    PATHMASTER* path = AddPath("bent", Bent());
    PATHRESOURCE* copy = dynamic_cast<PATHRESOURCE*>(g_PATHManager->GetResource("bent"));
    ASSERT_NE(copy, nullptr);
    // Yaw 90 turns +z onto +x (and +x onto -z); scale 2, moved to (1, 2, 3).
    copy->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    copy->SetAng(90.0f, 0.0f, 0.0f);
    copy->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(copy->GetTotalLength(), 22.0f);
    ExpectNear(copy->GetPointPos(1), VECTOR3(1.0f + 8.0f, 2.0f, 3.0f - 6.0f));

    VECTOR3 position, direction, up;
    float radius = 0.0f;
    ASSERT_TRUE(copy->GetInfoAtDistance(8.0f / 11.0f, &position, &direction, &up, &radius, nullptr));
    ExpectNear(position, VECTOR3(1.0f + 14.0f, 2.0f, 3.0f - 6.0f));
    ExpectNear(direction, VECTOR3(12.0f, 0.0f, 0.0f));
    ExpectNear(up, VECTOR3(0.0f, 2.0f, 0.0f));
    EXPECT_NEAR(radius, 8.0f, 1e-4f);

    // A world position goes into the master in path space.
    copy->SetPosPointByIdx(2, VECTOR3(1.0f + 20.0f, 2.0f, 3.0f));
    ExpectNear(path->GetPoint(2).m_position, VECTOR3(0.0f, 0.0f, 10.0f));
    copy->Release();
}

TEST_F(PathTest, FollowMaxPathTakesTheSameTimeForEverySegment)
{
    AddPath("three", {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)), PathPoint(VECTOR3(1.0f, 0.0f, 0.0f)),
                      PathPoint(VECTOR3(1.0f, 0.0f, 9.0f))});
    ACTOR* actor = NewActor("mover");
    actor->QueueBehavior2("b2folllowmaxpath", "three 2");
    ASSERT_EQ(actor->GetBehavior2Count(), 1);
    actor->Bh2_Step(0.5f);
    ExpectNear(actor->GetPos(), VECTOR3(0.5f, 0.0f, 0.0f));
    actor->Bh2_Step(0.5f);
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 0.0f, 0.0f));
    actor->Bh2_Step(0.5f);
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 0.0f, 4.5f));
    actor->Bh2_Step(0.5f);
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 0.0f, 9.0f));
    EXPECT_EQ(actor->GetBehavior2Count(), 1);
    actor->Bh2_Step(0.5f);
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 0.0f, 9.0f));
    EXPECT_EQ(actor->GetBehavior2Count(), 0);

    actor->QueueBehavior2("B2FolllowMaxPath", "nowhere 2");
    EXPECT_TRUE(Logged("Set> Path 'nowhere' not found"));
    EXPECT_EQ(actor->GetBehavior2Count(), 0);
}

TEST_F(PathTest, LookAtPathTurnsTowardsThePointAtThePathFactor)
{
    AddLine("line", 10.0f);
    ACTOR* actor = NewActor("looker");
    actor->SetPos(VECTOR3(10.0f, 0.0f, -10.0f));
    // A path factor beyond 1 looks at the end of the path, straight along +z from here.
    actor->SetPathPos(1.5f);
    actor->QueueBehavior2("B2LookAtPath", "line");
    ASSERT_EQ(actor->GetBehavior2Count(), 1);
    actor->Bh2_Step(0.1f);
    ExpectNear(actor->GetForward(), VECTOR3(0.0f, 0.0f, 1.0f));
    // At position 0 it looks at the origin, along -x.
    actor->SetPathPos(0.0f);
    actor->SetPos(VECTOR3(10.0f, 0.0f, 0.0f));
    actor->Bh2_Step(0.1f);
    ExpectNear(actor->GetForward(), VECTOR3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(actor->GetBehavior2Count(), 1);

    actor->QueueBehavior2("B2LookAtPath", "nowhere");
    EXPECT_TRUE(Logged("Set> Path nowhere not found"));
}
