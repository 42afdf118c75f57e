// Path following: the advance of PathPos by speed and length, the four path behaviours over paths built in
// code, the accelerations that still act on a path, the path copy and its placement, and the path point
// commands.
#include <gtest/gtest.h>

#include <cmath>

#include "PathFixture.h"
#include "scripting/ScriptCalls.h"

// Steps actors by hand along paths built in code and reads back PathPos, position, axes and
// velocity. PathPos is a fraction of the path, so a step adds speed times time over length, where
// speed is the length of the velocity vector and its direction does not matter. Most lines run
// from the origin along +x for 10 units, which makes x ten times PathPos. A path has to be added
// before an actor names it, because naming it is what fetches the copy. The last test reaches the
// path points through script commands instead of methods.
TEST_F(PathTest, PathPosAdvancesBySpeedOverTheLength)
{
    AddLine("line", 10.0f);
    struct Case
    {
        bool loop;
        float start;
        float expected;
        float x;
    };
    // Speed 5 for 0.1 s on a path of 10 advances 0.05; a looping position past 1 is read by its fraction.
    const Case cases[] = {
        {true, 0.0f, 0.05f, 0.5f},
        {false, 0.98f, 1.0f, 10.0f},
        {true, 0.98f, 1.03f, 0.3f},
    };
    for (const Case& c : cases)
    {
        ACTOR* actor = NewFollower("walker", "line");
        // This vector has length 5 and points off the line, so it shows that only its length
        // counts: 5 * 0.1 / 10 = 0.05 per step.
        actor->SetVel(VECTOR3(3.0f, 0.0f, 4.0f));
        actor->SetLoop(c.loop);
        actor->SetPathPos(c.start);
        StepActor(actor, 0.1f);
        // From 0.98 both remaining cases reach 1.03. Without Loop the value is held at 1, the end
        // at x = 10; with Loop it stays 1.03 and the fraction 0.03 puts the actor at x = 0.3.
        EXPECT_NEAR(actor->GetPathPos(), c.expected, 1e-5f) << c.start;
        EXPECT_NEAR(actor->GetPos().x, c.x, 1e-4f) << c.start;
        if (!c.loop)
        {
            // A further step must leave the actor resting at the end.
            StepActor(actor, 0.1f);
            EXPECT_FLOAT_EQ(actor->GetPathPos(), 1.0f);
        }
        // The actors go after each case, so the next one can use the name "walker" again.
        g_scene->DeleteAllActors();
    }

    // The length is too small to divide by: 1 * 0.1 / 0.0005 would add 200 in one step. The step
    // leaves both PathPos and position alone.
    AddLine("tiny", 0.0005f);
    ACTOR* stuck = NewFollower("stuck", "tiny");
    stuck->SetVel(VECTOR3(1.0f, 0.0f, 0.0f));
    // A place off the path, so that being put on it would show.
    stuck->SetPos(VECTOR3(7.0f, 0.0f, 0.0f));
    StepActor(stuck, 0.1f);
    EXPECT_FLOAT_EQ(stuck->GetPathPos(), 0.0f);
    ExpectNear(stuck->GetPos(), VECTOR3(7.0f, 0.0f, 0.0f));
}

TEST_F(PathTest, FollowTurnsAlongThePathAndAStillActorKeepsItsOrientation)
{
    AddLine("line", 10.0f);
    ACTOR* actor = NewFollower("walker", "line");
    actor->SetVel(VECTOR3(1.0f, 0.0f, 0.0f));
    StepActor(actor, 0.1f);
    ExpectNear(actor->GetPos(), VECTOR3(0.1f, 0.0f, 0.0f));
    ExpectNear(actor->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
    ExpectNear(actor->GetUp(), VECTOR3(0.0f, 1.0f, 0.0f));

    // At speed zero the step neither moves nor turns the actor, so the yaw of 30 set by hand has
    // to survive. The comparison below is exact, not within a tolerance.
    actor->SetVel(VECTOR3(0.0f, 0.0f, 0.0f));
    const QUATERNION turned(30.0f, 0.0f, 0.0f);
    actor->SetAng(turned);
    StepActor(actor, 0.1f);
    ExpectNear(actor->GetPos(), VECTOR3(0.1f, 0.0f, 0.0f));
    EXPECT_TRUE(actor->GetAng() == turned);

    // A last segment of no length has no direction: the actor keeps the forward axis it had.
    AddPath("stub", {PathPoint(VECTOR3(0.0f, 0.0f, 0.0f)), PathPoint(VECTOR3(10.0f, 0.0f, 0.0f)),
                     PathPoint(VECTOR3(10.0f, 0.0f, 0.0f))});
    ACTOR* stubbed = NewFollower("stubbed", "stub");
    stubbed->SetLoop(false);
    // Speed 10 adds 0.1 per step: 0.85 becomes 0.95, then 1.05, which is held at 1. The first step
    // has to turn the actor to +x, as that is the axis it keeps at the end.
    stubbed->SetPathPos(0.85f);
    stubbed->SetVel(VECTOR3(10.0f, 0.0f, 0.0f));
    StepActor(stubbed, 0.1f);
    ExpectNear(stubbed->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
    StepActor(stubbed, 0.1f);
    EXPECT_FLOAT_EQ(stubbed->GetPathPos(), 1.0f);
    ExpectNear(stubbed->GetPos(), VECTOR3(10.0f, 0.0f, 0.0f));
    ExpectNear(stubbed->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
}

TEST_F(PathTest, FlowStandsOnACircleAroundThePath)
{
    AddLine("line", 10.0f);
    struct Case
    {
        float flowAngle;
        VECTOR3 expected;
    };
    // Radius 1 times FlowRadius 2 from the path point (1, 0, 0): on the up side, or a quarter turn about +x.
    const Case cases[] = {
        {0.0f, {1.0f, 2.0f, 0.0f}},
        {90.0f, {1.0f, 0.0f, -2.0f}},
    };
    for (const Case& c : cases)
    {
        ACTOR* actor = NewFollower("flower", "line", PATHBEHAVIORS_FLOW);
        actor->SetFlowRadius(2.0f);
        actor->SetFlowAngle(c.flowAngle);
        actor->SetVel(VECTOR3(10.0f, 0.0f, 0.0f));
        // The step adds 10 * 0.1 / 10 = 0.1, which is the path point (1, 0, 0). The offset of
        // length 2 points up at angle 0 and along -z at angle 90.
        StepActor(actor, 0.1f);
        ExpectNear(actor->GetPos(), c.expected);
        EXPECT_TRUE(actor->GetAng().IsZero()) << "Flow leaves the orientation";
        g_scene->DeleteAllActors();
    }
}

TEST_F(PathTest, RelaxedFollowOnlyAdvancesAndPathfinderDoesNotStep)
{
    AddLine("line", 10.0f);
    ACTOR* relaxed = NewFollower("relaxed", "line", PATHBEHAVIORS_RELAXEDFOLLOW);
    ACTOR* finder = NewFollower("finder", "line", PATHBEHAVIORS_PATHFINDER);
    for (ACTOR* actor : {relaxed, finder})
    {
        // This position is off the line, so it shows that neither behaviour places the actor on
        // the path.
        actor->SetPos(VECTOR3(5.0f, 5.0f, 5.0f));
        actor->SetVel(VECTOR3(2.0f, 0.0f, 0.0f));
        StepActor(actor, 0.5f);
        ExpectNear(actor->GetPos(), VECTOR3(5.0f, 5.0f, 5.0f));
    }
    // The relaxed follower still counts its way, 2 * 0.5 / 10 = 0.1, while the pathfinder stays at
    // 0.
    EXPECT_FLOAT_EQ(relaxed->GetPathPos(), 0.1f);
    EXPECT_FLOAT_EQ(finder->GetPathPos(), 0.0f);
}

TEST_F(PathTest, AccelerationsAndTurnsStillActOnAPath)
{
    AddLine("line", 10.0f);
    // A negative z acceleration brakes: speed 1 drops by 2 per second to 0 and stays there.
    ACTOR* braking = NewFollower("braking", "line", PATHBEHAVIORS_RELAXEDFOLLOW);
    braking->SetVel(VECTOR3(1.0f, 0.0f, 0.0f));
    // The z acceleration acts along the direction of the velocity, here x, and not along z: 1 - 2
    // * 0.25 = 0.5 after the first step.
    braking->SetAceleration(VECTOR3(0.0f, 0.0f, -2.0f));
    StepActor(braking, 0.25f);
    ExpectNear(braking->GetVel(), VECTOR3(0.5f, 0.0f, 0.0f));
    StepActor(braking, 0.25f);
    ExpectNear(braking->GetVel(), VECTOR3(0.0f, 0.0f, 0.0f));
    // One more step would give -0.5 if the speed were not held at 0; braking never turns the actor
    // back.
    StepActor(braking, 0.25f);
    ExpectNear(braking->GetVel(), VECTOR3(0.0f, 0.0f, 0.0f));

    // From rest a positive acceleration starts along +x; the angular velocity turns and grows.
    ACTOR* starting = NewFollower("starting", "line", PATHBEHAVIORS_RELAXEDFOLLOW);
    starting->SetAceleration(VECTOR3(0.0f, 0.0f, 1.0f));
    starting->SetAngVel(VECTOR3(90.0f, 0.0f, 0.0f));
    starting->SetAngAceleration(VECTOR3(10.0f, 0.0f, 0.0f));
    // Yaw 90 for one second turns +z to +x, and the angular velocity grows to 90 + 10 = 100. The
    // forward axis shows that the turn uses the old 90, before the growth is added.
    StepActor(starting, 1.0f);
    ExpectNear(starting->GetVel(), VECTOR3(1.0f, 0.0f, 0.0f));
    ExpectNear(starting->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
    ExpectNear(starting->GetAngVel(), VECTOR3(100.0f, 0.0f, 0.0f));

    // Without AlsoLineal nothing of it acts.
    ACTOR* plain = NewFollower("plain", "line", PATHBEHAVIORS_RELAXEDFOLLOW);
    plain->SetAlsoLineal(false);
    plain->SetAceleration(VECTOR3(0.0f, 0.0f, 1.0f));
    StepActor(plain, 1.0f);
    ExpectNear(plain->GetVel(), VECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(PathTest, ThePathCopyIsKeptForTheSameNameAndGivenBackForAnother)
{
    PATHMASTER* line = AddLine("line", 10.0f);
    PATHMASTER* other = AddLine("other", 4.0f);
    ACTOR* actor = NewFollower("walker", "line");
    PATHRESOURCE* copy = actor->GetPathCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMaster(), line);
    EXPECT_EQ(line->GetUsedCount(), 1);

    // The odd position marks the copy: naming the same path again must neither replace it nor
    // place it anew.
    copy->SetPos(VECTOR3(7.0f, 7.0f, 7.0f));
    actor->SetPathName(CONSTANTSTRING<char>("line"));
    EXPECT_EQ(actor->GetPathCopy(), copy);
    ExpectNear(copy->GetPos(), VECTOR3(7.0f, 7.0f, 7.0f));

    // The flag is cleared first, so that finding it set below can only come from taking the new
    // path.
    other->ClearChanged();
    actor->SetPathPos(0.5f);
    actor->SetPathName(CONSTANTSTRING<char>("other"));
    // The count falls to 0 because the actor gives the old copy back when it takes the other path.
    EXPECT_EQ(line->GetUsedCount(), 0);
    ASSERT_NE(actor->GetPathCopy(), nullptr);
    EXPECT_EQ(actor->GetPathCopy()->GetMaster(), other);
    ExpectNear(actor->GetPathCopy()->GetPos(), VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(other->IsChanged());
    EXPECT_FLOAT_EQ(actor->GetPathPos(), 0.5f) << "a new path keeps the position";

    // An unknown name still gives the old copy back and leaves the actor with none.
    actor->SetPathName(CONSTANTSTRING<char>("missing"));
    EXPECT_EQ(actor->GetPathCopy(), nullptr);
    EXPECT_EQ(other->GetUsedCount(), 0);
}

TEST_F(PathTest, ARelativePathRidesOnTheParent)
{
    AddLine("line", 10.0f);
    ACTOR* parent = NewActor("parent");
    parent->SetPos(VECTOR3(5.0f, 0.0f, 0.0f));
    parent->SetAng(QUATERNION(90.0f, 0.0f, 0.0f));

    ACTOR* alone = NewFollower("alone", "");
    alone->SetPathRelativePos(true);
    EXPECT_FALSE(alone->GetPathRelativePos()) << "ignored without a path copy";

    ACTOR* child = NewActor("child");
    child->AttachTo(parent->GetSafeId());
    child->SetBehavior(ACTORBEHAVIOR_PATH);
    child->SetPathName(CONSTANTSTRING<char>("line"));
    // The copy is placed on the parent at once, before any step.
    child->SetPathRelativePos(true);
    EXPECT_TRUE(child->GetPathRelativePos());
    ExpectNear(child->GetPathCopy()->GetPos(), VECTOR3(5.0f, 0.0f, 0.0f));

    // Path point (1, 0, 0) on a parent turned by yaw 90: +x becomes -z.
    child->SetVel(VECTOR3(1.0f, 0.0f, 0.0f));
    // The step reaches 0.1, the path point (1, 0, 0). The parent's yaw turns it to (0, 0, -1), and
    // adding the parent's position gives (5, 0, -1).
    StepActor(child, 1.0f);
    ExpectNear(child->GetPos(), VECTOR3(5.0f, 0.0f, -1.0f));

    parent->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
    parent->SetAng(QUATERNION());
    // The copy takes up the parent's new place during the step. PathPos is now 0.2, so with the
    // parent at the origin and unturned the child stands at (2, 0, 0).
    StepActor(child, 1.0f);
    ExpectNear(child->GetPathCopy()->GetPos(), VECTOR3(0.0f, 0.0f, 0.0f));
    ExpectNear(child->GetPos(), VECTOR3(2.0f, 0.0f, 0.0f));

    child->SetPathRelativePos(false);
    EXPECT_FALSE(child->GetPathRelativePos());
}

TEST_F(PathTest, PathPointCommandsNeedPathModeAndACopy)
{
    PATHMASTER* line = AddLine("line", 10.0f);
    // This actor has a path name but not the path behaviour, while "bare" has the behaviour but no
    // path, so each fails a different one of the two checks.
    ACTOR* statics = NewActor("statics");
    statics->SetPathName(CONSTANTSTRING<char>("line"));
    ACTOR* bare = NewFollower("bare", "");
    struct Case
    {
        ACTOR* actor;
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {statics, "my.GetPathPointPos 0", "ACTOR::GetPathPointPos> behavior must be set to PATH"},
        {statics, "my.SetPathPointPos 0 (CreateV3 1 1 1)", "ACTOR::SetPathPointPos> behavior must be set to PATH"},
        {statics, "my.ResetPath", "ACTOR::ResetPath> behavior must be set to PATH"},
        {bare, "my.GetPathPointPos 0", "ACTOR::GetPathPointPos> could not get PATH resource"},
        {bare, "my.SetPathPointPos 0 (CreateV3 1 1 1)", "ACTOR::SetPathPointPos> could not get PATH resource"},
        {bare, "my.ResetPath", "ACTOR::ResetPath> could not get PATH resource"},
    };
    for (const Case& c : cases)
    {
        // The value handed to GetBool is the opposite of the one expected, so a fallback cannot
        // pass for a real answer.
        EXPECT_FALSE(SCRIPTCALLS::Native(c.command, c.actor->GetSafeId()).GetBool(true)) << c.command;
        EXPECT_TRUE(Logged(c.message)) << c.command;
    }

    // The backup has to be taken before the script moves point 1, as it is what ResetPath
    // restores.
    line->BackupPoints();
    line->SetStorePointsBackup(true);
    ACTOR* walker = NewFollower("walker", "line");
    ASSERT_TRUE(
        SCRIPTCALLS::Native("my.SetPathPointPos 1 (CreateV3 4 5 6)", walker->GetSafeId()).GetBool(false));
    const SRESULT read = SCRIPTCALLS::Native("my.GetPathPointPos 1", walker->GetSafeId());
    ASSERT_EQ(read.GetType(), SRESULT::V3);
    ExpectNear(read.GetV3(VECTOR3::ZERO), VECTOR3(4.0f, 5.0f, 6.0f));
    // The line has two points, 0 and 1, so index 2 is refused.
    EXPECT_FALSE(SCRIPTCALLS::Native("my.GetPathPointPos 2", walker->GetSafeId()).GetBool(true))
        << "past the last point";

    EXPECT_TRUE(SCRIPTCALLS::Native("my.ResetPath", walker->GetSafeId()).GetBool(false));
    // Point 1 is read from the master and not from the actor's copy: it is back at the line's end.
    ExpectNear(line->GetPoint(1).m_position, VECTOR3(10.0f, 0.0f, 0.0f));
}
