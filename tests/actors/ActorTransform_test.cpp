// The actor's placement and extent: what the transform setters announce, the conversions between the actor's
// frame and the world, the box modes, the box detected from the slots' masters, the world box of moved,
// scaled and turned actors, and the fades the commands start.
#include <gtest/gtest.h>

#include <functional>

#include "ActorFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Counts the detections.
class DETECTCOUNTER : public ACTOR
{
public:
    void DetectBoundingBox() override
    {
        ++m_detections;
        ACTOR::DetectBoundingBox();
    }
    int m_detections = 0;
};

void ExpectBox(BOUNDINGBOX box, const VECTOR3& minimum, const VECTOR3& maximum)
{
    ExpectNear(box.GetMinCoordsAABB(), minimum);
    ExpectNear(box.GetMaxCoordsAABB(), maximum);
}

void GiveManualBox(ACTOR* actor, const VECTOR3& minimum, const VECTOR3& maximum)
{
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    actor->SetBoundingBoxMin(minimum);
    actor->SetBoundingBoxMax(maximum);
}
} // namespace

TEST_F(ActorTest, UnchangedTransformValuesAnnounceNothingAndKeepTheWorldBox)
{
    struct CASE
    {
        const char* what;
        std::function<void(ACTOR*)> same;
        std::function<void(ACTOR*)> changed;
    } cases[] = {
        {"Pos", [](ACTOR* a) { a->SetPos(VECTOR3(1.0f, 2.0f, 3.0f)); },
         [](ACTOR* a) { a->SetPos(VECTOR3(1.0f, 2.0f, 3.5f)); }},
        {"Ang", [](ACTOR* a) { a->SetAng(QUATERNION()); },
         [](ACTOR* a) { a->SetAng(QUATERNION(10.0f, 0.0f, 0.0f)); }},
        {"Scale", [](ACTOR* a) { a->SetScale(VECTOR3(1.0f, 1.0f, 1.0f)); },
         [](ACTOR* a) { a->SetScale(VECTOR3(1.0f, 2.0f, 1.0f)); }},
    };
    for (const CASE& c : cases)
    {
        ACTOR* actor = NewActor("a");
        actor->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
        actor->GetBoundingBoxTransformed();
        g_scene->SetCachedActorFlag(actor->GetSafeId(), 0xFF, 0);
        c.same(actor);
        EXPECT_EQ(SceneFlags(actor) & ACTORSCENEFLAG_MOVED, 0) << c.what;
        EXPECT_TRUE(actor->m_worldBoxValid) << c.what;
        c.changed(actor);
        EXPECT_EQ(SceneFlags(actor) & ACTORSCENEFLAG_MOVED, ACTORSCENEFLAG_MOVED) << c.what;
        EXPECT_FALSE(actor->m_worldBoxValid) << c.what;
        g_scene->DeleteActor(actor);
    }
}

TEST_F(ActorTest, TheWorldBoxCarriesTheLocalBoxByScaleTurnAndPosition)
{
    ACTOR* actor = NewActor("a");
    GiveManualBox(actor, VECTOR3(-1.0f, -1.0f, -1.0f), VECTOR3(1.0f, 1.0f, 1.0f));
    actor->SetPos(VECTOR3(10.0f, 0.0f, 0.0f));
    actor->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
    ExpectBox(actor->GetBoundingBoxTransformed(), VECTOR3(8.0f, -2.0f, -2.0f), VECTOR3(12.0f, 2.0f, 2.0f));
    EXPECT_FALSE(actor->GetBoundingBoxTransformed().m_axisAligned);

    // A quarter turn about the vertical axis swaps the x and z extents; the y scale stretches y only.
    GiveManualBox(actor, VECTOR3(0.0f, -1.0f, -3.0f), VECTOR3(2.0f, 1.0f, 3.0f));
    actor->SetScale(VECTOR3(1.0f, 2.0f, 1.0f));
    actor->SetAng(QUATERNION(90.0f, 0.0f, 0.0f));
    BOUNDINGBOX world = actor->GetBoundingBoxTransformed();
    const VECTOR3 low = world.GetMinCoordsAABB();
    const VECTOR3 high = world.GetMaxCoordsAABB();
    EXPECT_NEAR(low.x, 7.0f, 1e-4f);
    EXPECT_NEAR(high.x, 13.0f, 1e-4f);
    EXPECT_NEAR(low.y, -2.0f, 1e-4f);
    EXPECT_NEAR(high.y, 2.0f, 1e-4f);
    EXPECT_NEAR(high.z - low.z, 2.0f, 1e-4f);
    EXPECT_NEAR(low.z * high.z, 0.0f, 1e-4f) << "one z bound stays on the actor's origin";

    // The world box is kept until something moves again.
    BOUNDINGBOX& cached = actor->GetBoundingBoxTransformed();
    cached.m_corners[0] = VECTOR3(99.0f, 99.0f, 99.0f);
    EXPECT_FLOAT_EQ(actor->GetBoundingBoxTransformed().m_corners[0].x, 99.0f);
    actor->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(actor->GetBoundingBoxTransformed().GetMaxCoordsAABB().x, 3.0f, 1e-4f);
}

TEST_F(ActorTest, TheBoxModesKeepAManualBoxOnlyInManuallyAndDetectOnEveryDetectingCall)
{
    DETECTCOUNTER* actor = new DETECTCOUNTER();
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_DETECTINEDITOR);
    EXPECT_EQ(actor->GetBoundingBoxMode(), BBOXUPDATEMODE_DETECTINGAME);
    EXPECT_EQ(actor->m_detections, 1);
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_DETECTINGAME);
    EXPECT_EQ(actor->m_detections, 2) << "the same mode detects again";

    // A manual minimum with the default maximum: corner 0 is (min.x, min.y, max.z), corner 5 the maximum.
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    EXPECT_EQ(actor->m_detections, 2);
    actor->SetBoundingBoxMin(VECTOR3(-1.0f, 0.0f, -1.0f));
    ExpectNear(actor->GetLocalBox().m_corners[0], VECTOR3(-1.0f, 0.0f, 0.5f));
    ExpectNear(actor->GetLocalBox().m_corners[5], VECTOR3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(actor->GetLocalBox().m_axisAligned);

    // Leaving Manually and coming back gives a fresh box; outside Manually the corners are not taken.
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_DETECTINGAME);
    actor->SetBoundingBoxMax(VECTOR3(7.0f, 7.0f, 7.0f));
    ExpectNear(actor->GetLocalBox().m_corners[5], VECTOR3::ZERO);
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    ExpectNear(actor->GetBoundingBoxMin(), VECTOR3(-0.5f, -0.5f, -0.5f));
    ExpectNear(actor->GetBoundingBoxMax(), VECTOR3(0.5f, 0.5f, 0.5f));

    // A whole box given in Manually becomes the manual box.
    BOUNDINGBOX box;
    box.Set(VECTOR3(-2.0f, -3.0f, -4.0f), VECTOR3(2.0f, 3.0f, 4.0f));
    actor->SetBoundingBox(box);
    ExpectNear(actor->GetBoundingBoxMin(), VECTOR3(-2.0f, -3.0f, -4.0f));
    ExpectNear(actor->GetBoundingBoxMax(), VECTOR3(2.0f, 3.0f, 4.0f));
    delete actor;
}

TEST_F(ActorTest, ASetManualCornerAnnouncesTheResizeButAWholeBoxDoesNot)
{
    ACTOR* actor = NewActor("a");
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    actor->GetBoundingBoxTransformed();
    g_scene->SetCachedActorFlag(actor->GetSafeId(), 0xFF, 0);
    actor->SetBoundingBoxMax(VECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(SceneFlags(actor) & ACTORSCENEFLAG_MOVED, ACTORSCENEFLAG_MOVED);
    EXPECT_FALSE(actor->m_worldBoxValid);

    actor->GetBoundingBoxTransformed();
    g_scene->SetCachedActorFlag(actor->GetSafeId(), 0xFF, 0);
    BOUNDINGBOX box;
    box.Set(VECTOR3(-2.0f, -2.0f, -2.0f), VECTOR3(2.0f, 2.0f, 2.0f));
    actor->SetBoundingBox(box);
    EXPECT_EQ(SceneFlags(actor) & ACTORSCENEFLAG_MOVED, 0);
    EXPECT_FALSE(actor->m_worldBoxValid);
}

TEST_F(ActorTest, TheDetectedBoxHoldsTheOriginAndEverySlotsMasterBoxAsTheSlotPlacesIt)
{
    ACTOR* bare = NewActor("bare");
    bare->DetectBoundingBox();
    for (const VECTOR3& corner : bare->GetLocalBox().m_corners)
        ExpectNear(corner, VECTOR3::ZERO);

    PROPMASTER* crate = AddProp("crate");
    crate->SetBoundingBoxMin(VECTOR3(1.0f, 1.0f, 1.0f));
    crate->SetBoundingBoxMax(VECTOR3(2.0f, 2.0f, 2.0f));
    ACTOR* actor = NewActor("a");
    actor->SetResources(0, CONSTANTSTRING<char>("PROP:crate"));
    actor->DetectBoundingBox();
    ExpectBox(actor->GetLocalBox(), VECTOR3::ZERO, VECTOR3(2.0f, 2.0f, 2.0f));

    // A second slot scaled by 2, turned a half turn about y and moved to z = -5: the master's box (0, 0, 0) to
    // (0.5, 0.5, 0.5) becomes (-1, 0, -6) to (0, 1, -5); a slot whose name has no master adds nothing.
    PROPMASTER* ball = AddProp("ball");
    ball->SetBoundingBoxMin(VECTOR3(0.0f, 0.0f, 0.0f));
    ball->SetBoundingBoxMax(VECTOR3(0.5f, 0.5f, 0.5f));
    actor->SetResources(2, CONSTANTSTRING<char>("PROP:ball"));
    actor->SetResourcesScale(2, VECTOR3(2.0f, 2.0f, 2.0f));
    actor->SetResourcesAng(2, QUATERNION(180.0f, 0.0f, 0.0f));
    actor->SetResourcesPos(2, VECTOR3(0.0f, 0.0f, -5.0f));
    actor->SetResources(1, CONSTANTSTRING<char>("NONE:thing"));
    actor->DetectBoundingBox();
    ExpectBox(actor->GetLocalBox(), VECTOR3(-1.0f, 0.0f, -6.0f), VECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_TRUE(actor->GetLocalBox().m_axisAligned);

    // The masters' boxes count, not live copies: the first step of an active actor finds the same box.
    ACTOR* active = NewActor("active");
    active->SetResources(0, CONSTANTSTRING<char>("PROP:crate"));
    active->Activate(true);
    active->Step(0.5f, 0.5f);
    ExpectBox(active->GetLocalBox(), VECTOR3::ZERO, VECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_FALSE(active->m_detectBoxPending);
}

TEST_F(ActorTest, LocalAndWorldConversionsAreInversesForNonZeroScales)
{
    struct CASE
    {
        VECTOR3 pos;
        QUATERNION ang;
        VECTOR3 scale;
    } cases[] = {
        {VECTOR3(0.0f, 0.0f, 0.0f), QUATERNION(), VECTOR3(1.0f, 1.0f, 1.0f)},
        {VECTOR3(3.0f, -2.0f, 7.0f), QUATERNION(30.0f, 45.0f, 60.0f), VECTOR3(2.0f, 0.5f, -3.0f)},
        {VECTOR3(-1.0f, 4.0f, 0.5f), QUATERNION(-120.0f, 10.0f, 0.0f), VECTOR3(0.25f, 4.0f, 1.0f)},
    };
    for (const CASE& c : cases)
    {
        ACTOR* actor = NewActor("a");
        actor->SetPos(c.pos);
        actor->SetAng(c.ang);
        actor->SetScale(c.scale);
        const VECTOR3 v(1.5f, -2.0f, 0.75f);
        ExpectNear(actor->TransformWorldVector(actor->TransformLocalVector(v)), v);
        ExpectNear(actor->TransformLocalVector(VECTOR3::ZERO), c.pos);
        g_scene->DeleteActor(actor);
    }
    // Scale applies along the actor's own axes before its turn.
    ACTOR* actor = NewActor("b");
    actor->SetPos(VECTOR3(1.0f, 0.0f, 0.0f));
    actor->SetScale(VECTOR3(1.0f, 3.0f, 1.0f));
    ExpectNear(actor->TransformLocalVector(VECTOR3(0.0f, 1.0f, 0.0f)), VECTOR3(1.0f, 3.0f, 0.0f));
}

TEST_F(ActorTest, TheFadeCommandsStartTheirFades)
{
    ACTOR* actor = NewActor("a");
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Fade 0 1 2", actor->GetSafeId()));
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.0f) << "transparent at once";
    float time = 0.0f;
    for (int step = 0; step < 4; ++step)
    {
        time += 0.5f;
        actor->Step(0.5f, time);
    }
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 1.0f) << "opaque after 2 game seconds";

    // An animation-speed fade of no length lands on its target at the next step, not before.
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.FadeAnimSpeed(1, 0.25, 0)", actor->GetSafeId()));
    EXPECT_FLOAT_EQ(actor->GetAnimSpeed(), 1.0f);
    time += 0.5f;
    actor->Step(0.5f, time);
    EXPECT_FLOAT_EQ(actor->GetAnimSpeed(), 0.25f);
}

TEST_F(ActorTest, RotateToMoveTurnsTheForwardAxisAlongTheStepsMotion)
{
    ACTOR* actor = NewActor("a");
    actor->SetBehavior(ACTORBEHAVIOR_LINEAL);
    actor->SetRotateToMove(true);
    actor->SetVel(VECTOR3(2.0f, 0.0f, 0.0f));
    actor->Step(0.5f, 0.5f);
    ExpectNear(actor->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
    actor->GetBoundingBoxTransformed();
    // Standing still keeps the orientation.
    actor->SetVel(VECTOR3::ZERO);
    actor->Step(0.5f, 1.0f);
    ExpectNear(actor->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(actor->m_worldBoxValid);
}
