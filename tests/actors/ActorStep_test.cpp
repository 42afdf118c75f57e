// Activation by the scene's rules and by commands, the step at an unchanged game time, the motion modes over
// several steps, and the fades of the shared tail.
#include <gtest/gtest.h>

#include <cmath>

#include "ActorFixture.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Moves the caller's clock on before stepping, so successive calls hand Step a later game time
// each. That matters because an actor ignores a step at a time it has already been stepped to, as
// AStepAtAnUnchangedGameTimeMovesNothing shows.
void StepAt(ACTOR* actor, float dt, float& time)
{
    time += dt;
    actor->Step(dt, time);
}
} // namespace

// Pins the order of integration: a step moves the position with the velocity it began with and
// only then adds the acceleration. With dt 0.5 the velocities used are 1, 1.5 and 2, which add
// 0.5, 0.75 and 1 to x. Accelerating first would give 0.75 after the first step. The velocity ends
// at 1 + 3 * 0.5 = 2.5.
TEST_F(ActorTest, LinealMotionUsesTheOldVelocityThenAccelerates)
{
    ACTOR* actor = NewActor("a");
    actor->SetBehavior(ACTORBEHAVIOR_LINEAL);
    actor->SetVel(VECTOR3(1.0f, 0.0f, 0.0f));
    actor->SetAceleration(VECTOR3(1.0f, 0.0f, 0.0f));
    float time = 0.0f;
    const float expected[] = {0.5f, 1.25f, 2.25f};
    for (float x : expected)
    {
        StepAt(actor, 0.5f, time);
        ExpectNear(actor->GetPos(), VECTOR3(x, 0.0f, 0.0f));
    }
    ExpectNear(actor->GetVel(), VECTOR3(2.5f, 0.0f, 0.0f));
}

TEST_F(ActorTest, RelativeVelocityFollowsTheOrientationAndAngularVelocityTurns)
{
    ACTOR* actor = NewActor("a");
    actor->SetBehavior(ACTORBEHAVIOR_LINEAL);
    actor->SetVelRelative(true);
    actor->SetAng(QUATERNION(90.0f, 0.0f, 0.0f));
    actor->SetVel(VECTOR3(0.0f, 0.0f, 1.0f));
    float time = 0.0f;
    StepAt(actor, 1.0f, time);
    // Yaw 90 turns the forward axis (0, 0, 1) onto the x axis.
    ExpectNear(actor->GetPos(), QUATERNION(90.0f, 0.0f, 0.0f).GetForward());
    // The absolute value leaves open which way a yaw of 90 turns. The comparison with GetForward
    // already fixes the sign, and this line makes sure that the move lies along x at full length.
    EXPECT_NEAR(std::fabs(actor->GetPos().x), 1.0f, 1e-4f);

    ACTOR* spinner = NewActor("spinner");
    spinner->SetBehavior(ACTORBEHAVIOR_LINEAL);
    spinner->SetAngVel(VECTOR3(90.0f, 0.0f, 0.0f));
    // Four quarter-second steps at 90 degrees per second add up to a yaw of 90. The clock runs on
    // from the first actor, so the spinner's first step comes at 1.25, which does no harm because
    // the turn depends on dt.
    for (int i = 0; i < 4; ++i)
        StepAt(spinner, 0.25f, time);
    EXPECT_NEAR(spinner->GetAng().GetYaw(), 90.0f, 1e-3f);
}

TEST_F(ActorTest, AStepAtAnUnchangedGameTimeMovesNothing)
{
    ACTOR* actor = NewActor("a");
    actor->SetBehavior(ACTORBEHAVIOR_LINEAL);
    actor->SetVel(VECTOR3(1.0f, 0.0f, 0.0f));
    // A new actor counts game time 0 as already stepped, so this call moves nothing even though
    // its dt is 0.5. The game time decides whether a step happens, and dt only how far it goes.
    actor->Step(0.5f, 0.0f);
    ExpectNear(actor->GetPos(), VECTOR3::ZERO);
    actor->Step(0.5f, 0.5f);
    // The repeat at 0.5 must add neither motion nor active time. If it did, x would be 1 and
    // m_timeActive 1 instead of 0.5.
    actor->Step(0.5f, 0.5f);
    ExpectNear(actor->GetPos(), VECTOR3(0.5f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(actor->m_timeActive, 0.5f);
}

TEST_F(ActorTest, AnAttachedActorFollowsWhatItsOptionsSayAndStepsItsParentOnce)
{
    ACTOR* parent = NewActor("parent");
    parent->SetBehavior(ACTORBEHAVIOR_LINEAL);
    parent->SetVel(VECTOR3(0.0f, 2.0f, 0.0f));
    parent->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    parent->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
    parent->SetOpacity(0.5f);
    parent->SetZSort(7);
    parent->SetAngVel(VECTOR3(0.0f, 0.0f, 0.0f));
    ACTOR* child = NewActor("child");
    child->SetBehavior(ACTORBEHAVIOR_ATTACHED);
    // Only position and angle are followed at first, so the parent's scale, opacity and z-sort set
    // above must not reach the child until the options are widened further down.
    child->SetAttachOptions(ACTORATTACH_POS | ACTORATTACH_ANG);
    child->SetAttachPos(VECTOR3(1.0f, 0.0f, 0.0f));
    child->SetAttachTo(CONSTANTSTRING<char>("parent"));
    parent->Activate(true);
    child->Activate(true);

    // The child steps before its parent in the layer: it steps the parent first, which the scene then finds
    // already stepped at this time.
    EXPECT_GE(parent->m_activeLayerSlot, 0);
    // Stepping the child moves the parent from y = 2 to 2 + 2 * 0.5 = 3 before the child reads it.
    // The parent's own step at the same time then adds nothing; a second move would put it at y =
    // 4.
    child->Step(0.5f, 0.5f);
    parent->Step(0.5f, 0.5f);
    ExpectNear(parent->GetPos(), VECTOR3(1.0f, 3.0f, 3.0f));
    // The offset (1, 0, 0) is stretched by the parent's scale of 2 before it is added, so x is 1 +
    // 2 = 3. This holds although the scale option is off: that option governs the child's own
    // scale, which stays 1 below.
    ExpectNear(child->GetPos(), VECTOR3(3.0f, 3.0f, 3.0f));
    EXPECT_TRUE(child->GetAng() == parent->GetAng());
    ExpectNear(child->GetScale(), VECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(child->GetOpacity(), 1.0f);
    EXPECT_EQ(child->GetZSort(), 0);

    // 31 sets the five lowest option bits, so scale, opacity and z-sort are now taken from the
    // parent too.
    child->SetAttachOptions(31);
    child->SetAttachOpacity(0.5f);
    child->SetAttachZSort(1);
    // The time must be later than 0.5, or the child would skip the step and keep its old values.
    // Opacity is multiplied, 0.5 * 0.5 = 0.25, while the z-sort is added, 7 + 1 = 8.
    child->Step(0.5f, 1.0f);
    ExpectNear(child->GetScale(), VECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(child->GetOpacity(), 0.25f);
    EXPECT_EQ(child->GetZSort(), 8);
}

TEST_F(ActorTest, AnAttachedActorWhoseParentIsGoneDeletesItselfAfterTheSceneStep)
{
    ACTOR* child = NewActor("child");
    child->SetBehavior(ACTORBEHAVIOR_ATTACHED);
    // No parent is ever named for this child. The option lets the scene activate it in the frame
    // below, so that its attached step runs and finds nothing to follow.
    child->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
    child->OnCreate();
    // The id is taken before the frame because the actor is deleted during it. Afterwards the
    // pointer must not be used, and looking up the id is the way to see that the actor is gone.
    const SAFEID id = child->GetSafeId();
    Frame(0.5f);
    EXPECT_EQ(g_scene->ActorGet(id), nullptr);
}

TEST_F(ActorTest, ABoneAttachedActorFollowsItsBoneTagWhileTheParentIsActive)
{
    ACTOR* parent = NewActor("parent");
    ACTOR* child = NewActor("child");
    child->SetBehavior(ACTORBEHAVIOR_BONEATTACHED);
    child->OnCreate();
    child->SetAttachTo(CONSTANTSTRING<char>("parent"));
    child->SetAttachPos(VECTOR3(1.0f, 0.0f, 0.0f));
    parent->Activate(true);
    PROPTAG* bone = new PROPTAG(VECTOR3(0.0f, 5.0f, 0.0f), QUATERNION(), VECTOR3(2.0f, 2.0f, 2.0f));
    // Sets the tag directly, so the test needs no real skeleton to supply one.
    child->m_attachedBone = bone;
    float time = 0.0f;
    StepAt(child, 0.5f, time);
    // The offset is scaled by the tag before it is added: x = 0 + 1 * 2 = 2, with y = 5 from the
    // tag itself. The parent only has to be active; its own position plays no part in these
    // numbers.
    ExpectNear(child->GetPos(), VECTOR3(2.0f, 5.0f, 0.0f));
    ExpectNear(child->GetScale(), VECTOR3(2.0f, 2.0f, 2.0f));
    // The tag changes in place, and the next step must pick the change up, so the actor reads the
    // tag at each step and does not keep the values it first saw.
    bone->m_pos = VECTOR3(0.0f, 6.0f, 1.0f);
    StepAt(child, 0.5f, time);
    ExpectNear(child->GetPos(), VECTOR3(2.0f, 6.0f, 1.0f));

    // Without an active parent the tag is dropped and the actor stays where it is.
    parent->Activate(false);
    StepAt(child, 0.5f, time);
    EXPECT_EQ(child->m_attachedBone, nullptr);
    ExpectNear(child->GetPos(), VECTOR3(2.0f, 6.0f, 1.0f));
}

TEST_F(ActorTest, ACameraAttachedActorHangsInFrontOfTheCurrentCamera)
{
    CAMERA* camera = new CAMERA();
    RENDERER::m_currentCamera = camera;
    camera->SetPos(VECTOR3(0.0f, 0.0f, -5.0f));
    ACTOR* actor = NewActor("hud");
    actor->SetBehavior(ACTORBEHAVIOR_CAMERAATTACHED);
    actor->SetAttachPos(VECTOR3(0.0f, 1.0f, 2.0f));
    float time = 0.0f;
    StepAt(actor, 0.5f, time);
    // The attach position is added to the camera's: (0, 0, -5) + (0, 1, 2) = (0, 1, -3). The
    // camera is not turned here, so the offset keeps its world axes.
    ExpectNear(actor->GetPos(), VECTOR3(0.0f, 1.0f, -3.0f));
    camera->SetPos(VECTOR3(4.0f, 0.0f, 0.0f));
    StepAt(actor, 0.5f, time);
    ExpectNear(actor->GetPos(), VECTOR3(4.0f, 1.0f, 2.0f));
    // The current camera is shared by the whole program. It is cleared before the delete so that
    // later tests do not find a pointer to freed memory.
    RENDERER::m_currentCamera = nullptr;
    delete camera;
}

TEST_F(ActorTest, StaticPathAndUnknownModesStayPutAndAnUnknownModeIsLogged)
{
    // 9 stands for a mode the actor does not know. It behaves like the static mode apart from the
    // line it leaves in the log.
    for (int behavior : {static_cast<int>(ACTORBEHAVIOR_STATIC), static_cast<int>(ACTORBEHAVIOR_PATH), 9})
    {
        ACTOR* actor = NewActor("a");
        actor->SetBehavior(behavior);
        // A velocity is set on purpose: an actor at rest would stay put in a moving mode as well,
        // and the test would prove nothing.
        actor->SetVel(VECTOR3(1.0f, 0.0f, 0.0f));
        float time = 0.0f;
        StepAt(actor, 0.5f, time);
        StepAt(actor, 0.5f, time);
        ExpectNear(actor->GetPos(), VECTOR3::ZERO);
    }
    EXPECT_TRUE(Logged("undefined behavior Actor:a"));
}

TEST_F(ActorTest, TheOpacityFadeLandsOnItsTarget)
{
    ACTOR* actor = NewActor("a");
    float time = 0.0f;
    // A step longer than the time left ends the fade on its target, not past it.
    actor->Fade(1.0f, 0.5f, 1.0f);
    // Three quarters of the way from 1 to 0.5 is 1 - 0.5 * 0.75 = 0.625. The next step would reach
    // 0.25 if the fade ran on past its end, but it stops at 0.5.
    StepAt(actor, 0.75f, time);
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.625f);
    StepAt(actor, 0.75f, time);
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.5f);
    StepAt(actor, 0.75f, time);
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.5f);

    // A fade of no length applies its target at the next step.
    actor->Fade(0.2f, 0.8f, 0.0f);
    // Fade sets the start value at once, even with no duration, so 0.2 can be read until a step
    // brings the target.
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.2f);
    StepAt(actor, 0.1f, time);
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.8f);

    // "Fade 0 1 2": transparent at once, opaque after two game seconds.
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Fade 0 1 2", actor->GetSafeId()));
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 0.0f);
    for (int i = 0; i < 4; ++i)
        StepAt(actor, 0.5f, time);
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 1.0f);
}

TEST_F(ActorTest, TheAnimationSpeedFadeRunsOverItsDuration)
{
    ACTOR* actor = NewActor("a");
    float time = 0.0f;
    // With no length the speed keeps the start value of 1 until the next step, which sets the
    // target 0. No division by the duration may show up as a bad value here.
    actor->FadeAnimSpeed(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(actor->GetAnimSpeed(), 1.0f);
    StepAt(actor, 0.5f, time);
    EXPECT_FLOAT_EQ(actor->GetAnimSpeed(), 0.0f);
    actor->FadeAnimSpeed(1.0f, 0.0f, 2.0f);
    // Two half-second steps cover half of the two seconds, so the speed is halfway from 1 to 0.
    StepAt(actor, 0.5f, time);
    StepAt(actor, 0.5f, time);
    EXPECT_FLOAT_EQ(actor->GetAnimSpeed(), 0.5f);
}

TEST_F(ActorTest, TheSceneActivatesByEachOption)
{
    ACTOR* always = NewActor("always");
    always->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
    ACTOR* once = NewActor("once");
    once->SetActivation(ACTIVATIONOPTION_ONSTART);
    // Leaves switching off to explicit Activate(false) calls, so the occluding-box rule, which is
    // the default, has no say in whether this actor stays active.
    once->SetDeactivation(DEACTIVATIONOPTION_MANUALLY);
    ACTOR* manual = NewActor("manual");
    manual->SetActivation(ACTIVATIONOPTION_MANUALLY);
    // Keeps the default activation by occluding box, the one option here that depends on what is
    // visible.
    ACTOR* seen = NewActor("seen");
    ACTOR* pattern = NewActor("pattern");
    pattern->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
    // Being a template outweighs the AlwaysActive option set just above: the scene must leave this
    // actor inactive.
    pattern->SetIsTemplate(true);
    for (ACTOR* actor : {always, once, manual, seen, pattern})
        actor->OnCreate();
    EXPECT_EQ(SceneFlags(pattern) & ACTORSCENEFLAG_TEMPLATE, ACTORSCENEFLAG_TEMPLATE);

    Frame(0.1f);
    EXPECT_TRUE(always->IsActive());
    EXPECT_TRUE(once->IsActive());
    EXPECT_FALSE(manual->IsActive());
    EXPECT_FALSE(seen->IsActive()) << "not seen, and no match playing";
    EXPECT_FALSE(pattern->IsActive());

    // Both are switched off by hand to tell the two options apart. The next frame brings back the
    // AlwaysActive actor, while the OnStart one has used up its single activation and its count
    // stays at 1.
    always->Activate(false);
    once->Activate(false);
    Frame(0.1f);
    EXPECT_TRUE(always->IsActive());
    EXPECT_FALSE(once->IsActive()) << "OnStart activates only once";
    EXPECT_EQ(once->m_activationCount, 1);
    EXPECT_EQ(SceneFlags(always) & ACTORSCENEFLAG_ACTIVE, ACTORSCENEFLAG_ACTIVE);
}

TEST_F(ActorTest, AnOccludedActorStaysActiveForItsDeactivationTimer)
{
    ACTOR* actor = NewActor("a");
    actor->SetOcclusionDeactivationTimer(2.0f);
    actor->OnCreate();
    actor->Activate(true);
    // Each frame's pass comes before its step: the fifth pass finds 2 game seconds active.
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame(0.5f);
        EXPECT_TRUE(actor->IsActive()) << frame;
    }
    Frame(0.5f);
    EXPECT_FALSE(actor->IsActive());
}

TEST_F(ActorTest, ActivatingTwiceRunsTheScriptOnceAndCommandsSwitchTheActor)
{
    ACTOR* actor = NewActor("a");
    // The scripts add 1 and 10 to the z-sort, so its value tells which of them ran and how often:
    // 1 after the doubled activation, then 11 after one deactivation.
    actor->SetOnActivate(SCRIPTBASE<0>("me.ZSort = me.ZSort + 1", SCRIPTINTERPRETERLUA::TYPE));
    actor->SetOnDeactivate(SCRIPTBASE<0>("me.ZSort = me.ZSort + 10", SCRIPTINTERPRETERLUA::TYPE));
    actor->Activate(true);
    actor->Activate(true);
    EXPECT_EQ(actor->GetZSort(), 1);
    EXPECT_EQ(actor->m_activationCount, 1);
    EXPECT_TRUE(SCRIPTCALLS::Native("my.IsActive", actor->GetSafeId()).GetBool(false));
    EXPECT_TRUE(SCRIPTCALLS::RunNative("my.Deactivate", actor->GetSafeId()));
    EXPECT_FALSE(actor->IsActive());
    EXPECT_EQ(actor->GetZSort(), 11);
    // -1 means the actor holds no place in an active layer. Deactivating has to give the slot
    // back, not merely clear the active state.
    EXPECT_EQ(actor->m_activeLayerSlot, -1);
    EXPECT_TRUE(SCRIPTCALLS::RunNative("my.Activate", actor->GetSafeId()));
    EXPECT_EQ(actor->m_activationCount, 2);
}
