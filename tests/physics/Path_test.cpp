// Paths built in code: lengths, the position queries on open and closed paths, Hermite lengths and their
// parameter mapping, smoothing, tangents, the attributes set through scripts, the point scripts passed
// between two positions and by a follower, the backup, the world face of a copy, and the two path tweens.
#include <gtest/gtest.h>

#include "PathDisc.h"
#include "actors/PathFixture.h"
#include "physics/Behavior2Paths.h"
#include "scripting/ScriptCalls.h"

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

// An S from (0,0,0) through (10,0,0) to (20,0,0), leaving the points along +z, -z and +z: its two Hermite
// segments are mirror images, of the same length.
const VECTOR3 S_POINTS[3] = {VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(10.0f, 0.0f, 0.0f),
                             VECTOR3(20.0f, 0.0f, 0.0f)};
const VECTOR3 S_TANGENTS[3] = {VECTOR3(0.0f, 0.0f, 10.0f), VECTOR3(0.0f, 0.0f, -10.0f),
                               VECTOR3(0.0f, 0.0f, 10.0f)};

std::vector<PATHPOINT> SCurve(const char* scripts[3] = nullptr)
{
    std::vector<PATHPOINT> points;
    for (int i = 0; i < 3; ++i)
    {
        points.push_back(PathPoint(S_POINTS[i], 1.0f, 0.0f, scripts ? scripts[i] : nullptr));
        points.back().m_tangent = S_TANGENTS[i];
    }
    return points;
}

// The running chord sums of a segment of the S at u = 0, 1/8, ..., 8/8.
struct CHORDS
{
    explicit CHORDS(int segment)
    {
        const VECTOR3 &p0 = S_POINTS[segment], &p1 = S_POINTS[segment + 1];
        const VECTOR3 &t0 = S_TANGENTS[segment], &t1 = S_TANGENTS[segment + 1];
        m_sum[0] = 0.0;
        for (int k = 1; k <= 8; ++k)
            m_sum[k] = m_sum[k - 1] +
                       Distance(Hermite(p0, p1, t0, t1, (k - 1) / 8.0), Hermite(p0, p1, t0, t1, k / 8.0));
    }
    // The parameter at the fraction h of the length: linear between the entries of the table.
    double U(double h) const
    {
        for (int k = 1; k <= 8; ++k)
        {
            const double below = m_sum[k - 1] / m_sum[8], above = m_sum[k] / m_sum[8];
            if (h <= above || k == 8)
                return ((k - 1) + (h - below) / (above - below)) / 8.0;
        }
        return 1.0;
    }
    double m_sum[9];
};

std::string LuaPath(const char* name, const char* attribute)
{
    return std::string("resources['PATH:") + name + "']." + attribute;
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
        {0.0f, 0.1f, 1.0f}, // leaving the start runs point 0
        {0.1f, 0.3f, 0.0f}, // nothing passed
        {0.1f, 0.5f, 2.0f}, // point 1 starts at 5/11
        {0.5f, 1.0f, 5.0f}, // the end runs the last point and, wrapping, the first one
        {1.0f, 1.0f, 0.0f}, // resting at the end runs nothing again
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
    std::vector<PATHPOINT> points = {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)),
                                     PathPoint(VECTOR3(10.0f, 0.0f, 0.0f))};
    points[1].m_command = SCRIPTBASE<>("my.Move (CreateV3 1 0 0)", 0);
    PATHMASTER* path = AddPath("stuck", points, true, 1);
    ACTOR* probe = NewActor("probe");
    path->RunScriptsFromPoint(0.5f, 3.0f, probe->GetSafeId());
    EXPECT_FLOAT_EQ(probe->GetPos().x, 1.0f);

    // A loop so short that its share of the length is lost beside 1: passed a bounded number of times.
    std::vector<PATHPOINT> lasso = {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)),
                                    PathPoint(VECTOR3(10.0f, 0.0f, 0.0f)),
                                    PathPoint(VECTOR3(10.0f, 0.0f, 1e-7f))};
    lasso[2].m_command = SCRIPTBASE<>("my.Move (CreateV3 0 1 0)", 0);
    path = AddPath("short", lasso, true, 1);
    probe->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
    path->RunScriptsFromPoint(0.5f, 1.5f, probe->GetSafeId());
    EXPECT_GE(probe->GetPos().y, 1.0f);
    EXPECT_LE(probe->GetPos().y, 4.0f);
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

    // A path without a segment has no time to share out: refused.
    AddPath("dot", {PathPoint(VECTOR3(5.0f, 0.0f, 0.0f))});
    AddPath("bare", {});
    for (const char* name : {"dot", "bare"})
    {
        ASSERT_TRUE(SCRIPTCALLS::RunLua(std::string("me.QueueBh2('B2FolllowMaxPath', '") + name + " 2')",
                                        actor->GetSafeId()));
        EXPECT_EQ(actor->GetBehavior2Count(), 0) << name;
    }
    EXPECT_TRUE(Logged("Set> Path 'dot' has 1 points: it needs two to be followed"));
    EXPECT_TRUE(Logged("Error - QueueBehavior could not set behavior:B2FolllowMaxPath"));
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 0.0f, 9.0f));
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

TEST_F(PathTest, HermiteLengthsAreTheChordsOfEightEqualSteps)
{
    AddPath("s", SCurve());
    // Set before the path is loaded, the curvature waits for the next computation of the lengths.
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("s", "Curvature") + " = 'Hermite'"));
    EXPECT_FLOAT_EQ(SCRIPTCALLS::Lua(LuaPath("s", "TotalLength")).GetFloat(0.0f), 20.0f);
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("s", "CalculateLengths") + " = true"));
    EXPECT_FALSE(SCRIPTCALLS::Lua(LuaPath("s", "CalculateLengths")).GetBool(true)) << "never stored";

    const CHORDS chords(0);
    PATHMASTER* path = dynamic_cast<PATHMASTER*>(g_PATHManager->FindMaster("s"));
    EXPECT_NEAR(SCRIPTCALLS::Lua(LuaPath("s", "TotalLength")).GetFloat(0.0f), 2.0 * chords.m_sum[8], 1e-4);
    EXPECT_NEAR(path->GetPoint(1).m_start, chords.m_sum[8], 1e-4);
    EXPECT_NEAR(path->GetPoint(1).m_segmentLength, CHORDS(1).m_sum[8], 1e-4);
    EXPECT_FLOAT_EQ(path->GetPoint(2).m_segmentLength, 0.0f);

    // The chords fall a little short of the arc's length, integrated here in fine steps.
    double arc = 0.0;
    for (int i = 1; i <= 100000; ++i)
        arc += Distance(Hermite(S_POINTS[0], S_POINTS[1], S_TANGENTS[0], S_TANGENTS[1], (i - 1) / 100000.0),
                        Hermite(S_POINTS[0], S_POINTS[1], S_TANGENTS[0], S_TANGENTS[1], i / 100000.0));
    EXPECT_LT(chords.m_sum[8], arc);
    EXPECT_GT(chords.m_sum[8], 0.99 * arc);
}

TEST_F(PathTest, HermitePositionsMapTheLengthTravelledToTheCurveParameter)
{
    PATHMASTER* path = AddPath("s", SCurve());
    path->SetCurvature(CURVATURES_HERMITE);
    path->SetCalculateLengths(true);
    const CHORDS chords(0);
    const double length = chords.m_sum[8], total = 2.0 * length;
    struct Case
    {
        double distance;
        int segment;
        double u;
    };
    const Case cases[] = {
        {chords.m_sum[3], 0, 3.0 / 8.0},                           // on an entry of the arc table
        {(chords.m_sum[2] + chords.m_sum[3]) / 2.0, 0, 2.5 / 8.0}, // halfway between two entries
        {chords.m_sum[1] / 2.0, 0, 0.5 / 8.0},                     // below the first entry, in proportion
        {length + chords.m_sum[5], 1, 5.0 / 8.0},                  // the mirrored second segment
        {total, 1, 1.0},                                           // the end of an open path
    };
    for (const Case& c : cases)
    {
        VECTOR3 position, direction;
        ASSERT_TRUE(path->GetInfoAtDistance(float(c.distance / total), &position, &direction, nullptr,
                                            nullptr, nullptr));
        const int s = c.segment;
        ExpectNear(position, Hermite(S_POINTS[s], S_POINTS[s + 1], S_TANGENTS[s], S_TANGENTS[s + 1], c.u),
                   2e-3f);
        ExpectNear(direction,
                   HermiteSlope(S_POINTS[s], S_POINTS[s + 1], S_TANGENTS[s], S_TANGENTS[s + 1], c.u), 2e-2f);
    }
}

TEST_F(PathTest, AFollowerOnAHermitePathRunsEachPointScriptOnce)
{
    // Passing point i moves the lamp by 2^i along x, so its position tells which points ran and how often.
    const char* scripts[3] = {"scene.lamp.Move (CreateV3 1 0 0)", "scene.lamp.Move (CreateV3 2 0 0)",
                              "scene.lamp.Move (CreateV3 4 0 0)"};
    PATHMASTER* path = AddPath("s", SCurve(scripts));
    path->SetCurvature(CURVATURES_HERMITE);
    path->SetCalculateLengths(true);
    ACTOR* lamp = NewActor("lamp");
    ACTOR* walker = NewFollower("walker", "s");
    walker->SetLoop(false);
    // 0.15 of the path per step of 0.1 s.
    walker->SetVel(VECTOR3(1.5f * path->GetTotalLength(), 0.0f, 0.0f));
    const CHORDS chords(0);
    struct Step
    {
        int steps;
        float lampX;
        float pathPos;
    };
    // Point 1 starts halfway, point 2 at the end: 0.45 has passed only point 0, 0.6 point 1. Reaching the end
    // runs point 2 and, as an open path wraps, point 0 once more (the start of the next pass); resting there
    // runs nothing.
    const Step steps[] = {{3, 1.0f, 0.45f}, {1, 3.0f, 0.6f}, {3, 8.0f, 1.0f}, {4, 8.0f, 1.0f}};
    for (const Step& step : steps)
    {
        for (int i = 0; i < step.steps; ++i)
            StepActor(walker, 0.1f);
        EXPECT_NEAR(walker->GetPathPos(), step.pathPos, 1e-5f);
        EXPECT_FLOAT_EQ(lamp->GetPos().x, step.lampX) << "at " << step.pathPos;
    }
    // At 0.45 the walker stands 0.9 of the way along the first segment.
    walker->SetPathPos(0.0f);
    for (int i = 0; i < 3; ++i)
        StepActor(walker, 0.1f);
    ExpectNear(walker->GetPos(),
               Hermite(S_POINTS[0], S_POINTS[1], S_TANGENTS[0], S_TANGENTS[1], chords.U(0.9)), 2e-3f);
}

TEST_F(PathTest, ParameterLengthsShareTheGeometricTotalEqually)
{
    PATHMASTER* path = AddPath("bent", Bent());
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("bent", "IsParamLength") + " = true"));
    path->SetCalculateLengths(true);
    EXPECT_FLOAT_EQ(path->GetTotalLength(), 11.0f);
    EXPECT_FLOAT_EQ(path->GetPoint(0).m_segmentLength, 5.5f);
    EXPECT_FLOAT_EQ(path->GetPoint(1).m_start, 5.5f);
    EXPECT_FLOAT_EQ(path->GetPoint(2).m_segmentLength, 0.0f);
    // A quarter of the path is half of the first segment, whatever its length.
    VECTOR3 position;
    ASSERT_TRUE(path->GetInfoAtDistance(0.25f, &position, nullptr, nullptr, nullptr, nullptr));
    ExpectNear(position, VECTOR3(1.5f, 0.0f, 2.0f));
    ASSERT_TRUE(path->GetInfoAtDistance(0.75f, &position, nullptr, nullptr, nullptr, nullptr));
    ExpectNear(position, VECTOR3(3.0f, 0.0f, 7.0f));

    // A closed path shares its total among all its segments.
    PATHMASTER* ring = AddPath("ring", Square(), true, 0);
    ring->SetIsParamLength(true);
    ring->SetCalculateLengths(true);
    EXPECT_FLOAT_EQ(ring->GetPoint(3).m_segmentLength, 10.0f);
}

TEST_F(PathTest, SmoothedDirectionsBlendNeighbouringSegmentsAndMeetAtThePoints)
{
    PATHMASTER* path = AddPath("bent", Bent());
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("bent", "SmoothFwd") + " = true"));
    struct Case
    {
        float distance;
        VECTOR3 direction;
    };
    // Before halfway the segment before (none at the start) shares in; after it the one after (none at the
    // end).
    const Case cases[] = {
        {1.25f, {2.25f, 0.0f, 3.0f}}, // (3,0,4) x 0.75 + 0
        {3.75f, {2.25f, 0.0f, 4.5f}}, // (0,0,6) x 0.25 + (3,0,4) x 0.75
        {4.999f, {1.5f, 0.0f, 5.0f}}, // just before point 1: half of each
        {5.001f, {1.5f, 0.0f, 5.0f}}, // just after it: the same
        {11.0f, {0.0f, 0.0f, 3.0f}},  // the end: half the last segment, nothing after it
    };
    for (const Case& c : cases)
    {
        VECTOR3 direction;
        ASSERT_TRUE(
            path->GetInfoAtDistance(c.distance / 11.0f, nullptr, &direction, nullptr, nullptr, nullptr));
        ExpectNear(direction, c.direction, 5e-3f);
    }
}

TEST_F(PathTest, TangentsAndDirectionsComeFromTheNeighbouringPoints)
{
    PATHMASTER* path = AddPath("bent", Bent());
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("bent", "CalculateTangents") + " = true"));
    EXPECT_FALSE(SCRIPTCALLS::Lua(LuaPath("bent", "CalculateTangents")).GetBool(true)) << "never stored";
    ExpectNear(path->GetPoint(0).m_tangent, VECTOR3(3.0f, 0.0f, 4.0f));
    ExpectNear(path->GetPoint(1).m_tangent, VECTOR3(3.0f, 0.0f, 10.0f));
    ExpectNear(path->GetPoint(2).m_tangent, VECTOR3(0.0f, 0.0f, 6.0f));
    ExpectNear(path->GetDir(1), VECTOR3(3.0f, 0.0f, 10.0f) * (1.0f / std::sqrt(109.0f)));

    // Closed onto point 0, the first point looks back at the last one.
    PATHMASTER* ring = AddPath("ring", Square(), true, 0);
    ExpectNear(ring->GetDir(0), VECTOR3(10.0f, 0.0f, -10.0f) * (1.0f / std::sqrt(200.0f)));
    // Where the neighbours coincide the point's own tangent stands in.
    std::vector<PATHPOINT> folded = {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)),
                                     PathPoint(VECTOR3(5.0f, 0.0f, 0.0f)),
                                     PathPoint(VECTOR3(0.0f, 0.0f, 0.0f))};
    folded[1].m_tangent = VECTOR3(0.0f, 7.0f, 0.0f);
    ExpectNear(AddPath("folded", folded)->GetDir(1), VECTOR3(0.0f, 7.0f, 0.0f));
}

TEST_F(PathTest, TheLoopPointIsRefusedPastTheLastPoint)
{
    PATHMASTER* ring = AddPath("ring", Square(), true, 0);
    const struct
    {
        int value;
        int kept;
    } cases[] = {{4, 0}, {-1, 0}, {3, 3}, {7, 3}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("ring", "CloseToPoint") + " = " + std::to_string(c.value)));
        EXPECT_EQ(SCRIPTCALLS::Lua(LuaPath("ring", "CloseToPoint")).GetInt(-9), c.kept) << c.value;
    }
    EXPECT_TRUE(Logged("PATHMASTER::SetCloseToPoint - close point 4 out of range (points:4) for path:ring"));
    // Far positions stay inside the loop of the last point: it closes onto itself.
    VECTOR3 position;
    ASSERT_TRUE(ring->GetInfoAtDistance(5.5f, &position, nullptr, nullptr, nullptr, nullptr));
    ExpectNear(position, VECTOR3(0.0f, 0.0f, 10.0f));

    // New points fewer than the loop point bring it back to 0.
    ring->SetPoints({PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)), PathPoint(VECTOR3(4.0f, 0.0f, 0.0f))});
    EXPECT_EQ(ring->GetCloseToPoint(), 0);
    EXPECT_EQ(ring->GetRealIndex(5), 1u);
    EXPECT_FLOAT_EQ(ring->GetTotalLength(), 8.0f);
}

TEST_F(PathTest, TheEndOfAClosedPathIsItsLoopPoint)
{
    // The follower coming round meets the loop's start at 1, where 0.999 was just before it.
    const struct
    {
        int closeTo;
        VECTOR3 end;
    } cases[] = {{0, {0.0f, 0.0f, 0.0f}}, {2, {10.0f, 0.0f, 10.0f}}};
    for (const auto& c : cases)
    {
        PATHMASTER* path = AddPath(c.closeTo ? "lasso" : "ring", Square(), true, c.closeTo);
        VECTOR3 end, before;
        ASSERT_TRUE(path->GetInfoAtDistance(1.0f, &end, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(path->GetInfoAtDistance(0.999f, &before, nullptr, nullptr, nullptr, nullptr));
        ExpectNear(end, c.end);
        EXPECT_LT(Distance(end, before), 0.05);
    }
}

TEST_F(PathTest, DisplayAttributesExcludeEachOtherAndClonesCarryEverything)
{
    PATHMASTER* path = AddPath("bent", Bent());
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("bent", "DisplayUp") + " = true"));
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("bent", "DisplayRadius") + " = true"));
    EXPECT_FALSE(path->GetDisplayUp());
    ASSERT_TRUE(SCRIPTCALLS::RunLua(LuaPath("bent", "DisplayUp") + " = true"));
    EXPECT_FALSE(path->GetDisplayRadius());
    EXPECT_TRUE(path->GetDisplayUp());

    path->SetCurvature(CURVATURES_HERMITE);
    path->SetSmoothFwd(true);
    PATHMASTER* copy = static_cast<PATHMASTER*>(g_PATHManager->AddMaster("copy"));
    path->CloneAttributes(copy, nullptr, 0);
    EXPECT_TRUE(copy->GetPointsLoaded());
    EXPECT_EQ(copy->GetCurvature(), CURVATURES_HERMITE);
    EXPECT_TRUE(copy->GetSmoothFwd());
    ASSERT_EQ(copy->GetPointCount(), 3u);
    EXPECT_FLOAT_EQ(copy->GetPoint(2).m_radius, 5.0f);
    // The copy's lengths are its own, computed for the Hermite curve its points make.
    EXPECT_GT(copy->GetTotalLength(), 11.0f);
}
