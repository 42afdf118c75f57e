// How an actor hangs on another: the parent's name waits for creation, unknown names are reported, AttachTo
// switches the mode unless the actor follows a bone or a path, and a bone comes from the animated model in the
// parent's slot, with the messages of each way it can be missing.
#include <gtest/gtest.h>

#include "ActorFixture.h"

namespace
{
// Records the path placements AttachTo asks for.
class PATHRECORDER : public ACTOR
{
public:
    void SetPathRelativePos(bool on) override
    {
        ++m_placements;
        ACTOR::SetPathRelativePos(on);
    }
    // The flag as a path copy would have stored it (this actor has no path).
    void StoreRelativeFlag() { SetFlag(ACTORFLAG_PATHRELATIVEPOS, true); }
    int m_placements = 0;
};
} // namespace

TEST_F(ActorTest, AParentNamedBeforeCreationIsFollowedOnceAllObjectsExist)
{
    ACTOR* child = NewActor("child");
    ACTOR* parent = NewActor("parent");
    child->SetAttachTo(CONSTANTSTRING<char>("parent"));
    EXPECT_FALSE(child->m_attachTarget.Valid()) << "only the name is stored before creation";
    EXPECT_EQ(child->GetBehavior(), ACTORBEHAVIOR_STATIC);
    child->OnCreate();
    child->OnAllObjectsCreated();
    EXPECT_EQ(child->m_attachTarget, parent->GetSafeId());
    EXPECT_EQ(child->GetBehavior(), ACTORBEHAVIOR_ATTACHED);

    // An empty name does not detach; an unknown one is reported and changes nothing.
    child->SetAttachTo(CONSTANTSTRING<char>(""));
    EXPECT_EQ(child->m_attachTarget, parent->GetSafeId());
    child->SetAttachTo(CONSTANTSTRING<char>("nobody"));
    EXPECT_TRUE(Logged("ACTOR::SetAttachTo> can't attach to nobody, my name: child"));
    EXPECT_EQ(child->m_attachTarget, parent->GetSafeId());
    EXPECT_EQ(child->GetBehavior(), ACTORBEHAVIOR_ATTACHED);
    EXPECT_STREQ(child->GetAttachTo().S(), "nobody");
}

TEST_F(ActorTest, AttachToMakesAnActorAttachedUnlessItFollowsABoneOrAPath)
{
    ACTOR* parent = NewActor("parent");
    struct CASE
    {
        int before;
        int after;
    } cases[] = {
        {ACTORBEHAVIOR_LINEAL, ACTORBEHAVIOR_ATTACHED},
        {ACTORBEHAVIOR_STATIC, ACTORBEHAVIOR_ATTACHED},
        {ACTORBEHAVIOR_CAMERAATTACHED, ACTORBEHAVIOR_ATTACHED},
        {ACTORBEHAVIOR_BONEATTACHED, ACTORBEHAVIOR_BONEATTACHED},
        {ACTORBEHAVIOR_PATH, ACTORBEHAVIOR_PATH},
    };
    for (const CASE& c : cases)
    {
        ACTOR* child = NewActor("child");
        child->SetBehavior(c.before);
        child->AttachTo(parent->GetSafeId());
        EXPECT_EQ(child->GetBehavior(), c.after) << c.before;
        EXPECT_EQ(child->m_attachTarget, parent->GetSafeId()) << c.before;
        g_scene->DeleteActor(child);
    }

    // A bone-attached actor keeps its old tag until the bone is set again.
    ACTOR* rider = NewActor("rider");
    rider->SetBehavior(ACTORBEHAVIOR_BONEATTACHED);
    PROPTAG* tag = new PROPTAG(VECTOR3::ZERO, QUATERNION(), VECTOR3(1.0f, 1.0f, 1.0f));
    rider->m_attachedBone = tag;
    rider->AttachTo(parent->GetSafeId());
    EXPECT_EQ(rider->m_attachedBone, tag);

    // On a path placed relative to its parent, the path is placed on the new parent.
    PATHRECORDER walker;
    walker.SetBehavior(ACTORBEHAVIOR_PATH);
    walker.AttachTo(parent->GetSafeId());
    EXPECT_EQ(walker.m_placements, 0);
    walker.StoreRelativeFlag();
    walker.AttachTo(parent->GetSafeId());
    EXPECT_EQ(walker.m_placements, 1);
    EXPECT_EQ(walker.GetBehavior(), ACTORBEHAVIOR_PATH);
}

TEST_F(ActorTest, AttachOptionsChooseWhatAnAttachedActorTakesFromItsParent)
{
    struct CASE
    {
        int options;
        VECTOR3 pos;
        VECTOR3 scale;
    } cases[] = {
        // Position only: the offset scaled by the parent and moved with it.
        {ACTORATTACH_POS, VECTOR3(4.0f, 0.0f, 0.0f), VECTOR3(1.0f, 1.0f, 1.0f)},
        // Nothing: stepped after the parent, but left where it stands.
        {0, VECTOR3(0.0f, 9.0f, 0.0f), VECTOR3(1.0f, 1.0f, 1.0f)},
        {ACTORATTACH_SCALE, VECTOR3(0.0f, 9.0f, 0.0f), VECTOR3(2.0f, 2.0f, 2.0f)},
    };
    float time = 0.0f;
    for (const CASE& c : cases)
    {
        ACTOR* parent = NewActor("parent");
        parent->SetPos(VECTOR3(2.0f, 0.0f, 0.0f));
        parent->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
        parent->SetOpacity(0.5f);
        parent->Activate(true);
        ACTOR* child = NewActor("child");
        child->SetPos(VECTOR3(0.0f, 9.0f, 0.0f));
        child->SetAttachPos(VECTOR3(1.0f, 0.0f, 0.0f));
        child->SetAttachOptions(c.options);
        child->AttachTo(parent->GetSafeId());
        time += 0.5f;
        child->Step(0.5f, time);
        ExpectNear(child->GetPos(), c.pos);
        ExpectNear(child->GetScale(), c.scale);
        EXPECT_FLOAT_EQ(child->GetOpacity(), 1.0f) << c.options;
        EXPECT_FLOAT_EQ(parent->m_lastStepTime, time) << "the parent is stepped first";
        g_scene->DeleteActor(child);
        g_scene->DeleteActor(parent);
    }
}

TEST_F(ActorTest, ABoneNameWaitsForCreationAndANewBoneDropsTheTag)
{
    ACTOR* child = NewActor("child");
    child->SetAttachBone(CONSTANTSTRING<char>("Head"));
    EXPECT_EQ(child->GetBehavior(), ACTORBEHAVIOR_STATIC) << "not created yet";
    child->Activate(true);
    EXPECT_EQ(child->GetBehavior(), ACTORBEHAVIOR_BONEATTACHED) << "the activation applies the bone";

    child->m_attachedBone = new PROPTAG(VECTOR3::ZERO, QUATERNION(), VECTOR3(1.0f, 1.0f, 1.0f));
    child->SetAttachBone(CONSTANTSTRING<char>("Neck"));
    EXPECT_EQ(child->m_attachedBone, nullptr);
    child->Activate(false);
}

TEST_F(ActorTest, ABoneAttachedActorFindsItsBoneOnTheParentsAnimatedModel)
{
    AddPuppet("body");
    AddProp("lamp");
    ACTOR* parent = NewActor("parent");
    parent->SetPos(VECTOR3(0.0f, 0.0f, 5.0f));
    parent->SetResources(0, CONSTANTSTRING<char>("PUPT:body"));
    parent->SetResources(1, CONSTANTSTRING<char>("PROP:lamp"));
    parent->Activate(true);
    ACTOR* child = NewActor("child");
    child->SetResources(1, CONSTANTSTRING<char>("PROP:own"));
    child->SetAttachTo(CONSTANTSTRING<char>("parent"));
    child->SetAttachPos(VECTOR3(1.0f, 0.0f, 0.0f));
    child->SetAttachBone(CONSTANTSTRING<char>("Tail"));
    child->Activate(true);
    ASSERT_EQ(child->GetBehavior(), ACTORBEHAVIOR_BONEATTACHED);

    // Each way the bone can be missing is reported, and the actor stays where it is and tries again.
    struct CASE
    {
        int slot;
        const char* bone;
        const char* message;
    } failures[] = {
        {0, "Tail", "GetAttachedBone> Actor:child Resource[0]: could not find bone:Tail"},
        {1, "Head", "GetAttachedBone> Actor:child Resource[1]:PROP:own does not support tags"},
        {5, "Head", "GetAttachedBone> Actor:child Resource[5]: does not support tags"},
        {24, "Head", "GetAttachedBone> Actor:child Resource[24]: does not support tags"},
        {-1, "Head", "GetAttachedBone> Actor:child Resource[-1]: does not support tags"},
    };
    float time = 0.0f;
    for (const CASE& c : failures)
    {
        child->SetAttachBoneResId(c.slot);
        child->SetAttachBone(CONSTANTSTRING<char>(c.bone));
        time += 0.5f;
        child->Step(0.5f, time);
        EXPECT_TRUE(Logged(c.message)) << c.message;
        EXPECT_EQ(child->m_attachedBone, nullptr);
        ExpectNear(child->GetPos(), VECTOR3::ZERO);
        EXPECT_EQ(g_scene->ActorGet("child"), child);
    }

    // The bone of slot 0's model: two units above the parent, the offset added.
    child->SetAttachBoneResId(0);
    child->SetAttachBone(CONSTANTSTRING<char>("Head"));
    time += 0.5f;
    child->Step(0.5f, time);
    ASSERT_NE(child->m_attachedBone, nullptr);
    ExpectNear(child->GetPos(), VECTOR3(1.0f, 2.0f, 5.0f));
    EXPECT_TRUE(child->GetAttachedBone()) << "asked again, the model gives a new tag";
    child->Activate(false);
    EXPECT_EQ(child->m_attachedBone, nullptr) << "deactivation drops the tag";
    parent->Activate(false);
}
