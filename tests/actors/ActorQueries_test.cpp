// The actor's remaining commands and identity: deletion and its flag, duplication with its listed values,
// "Move", "DistanceTo", "SetSpeed", the screen position, the type name, the names of its script context, its
// name in the scene, its dump, and tween accessors that read world values but move an attached actor's offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

#include "ActorFixture.h"
#include "scene/Camera.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Any actor class: "Create" still makes a plain actor.
class SUBACTOR : public ACTOR
{
};
} // namespace

// Two actors are needed because an actor that goes at once can no longer be asked. The hold keeps
// "a" in the scene after my.Remove, which is the window in which my.IsRemoved can answer true.
TEST_F(ActorTest, IsRemovedHoldsOnlyWhileTheSceneHoldsTheDeletion)
{
    ACTOR* actor = NewActor("a");
    g_scene->AvoidDeletingActors();
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Remove", actor->GetSafeId()));
    EXPECT_EQ(g_scene->ActorGet("a"), actor);
    // The argument of GetBool is the opposite of the expected answer, so a fallback value cannot
    // satisfy the check. The other script results in these tests are read the same way.
    EXPECT_TRUE(SCRIPTCALLS::Native("my.IsRemoved", actor->GetSafeId()).GetBool(false));
    // Lifting the hold carries out the pending deletion without a frame in between. The next check
    // looks the actor up by name, since the old pointer may no longer be good.
    g_scene->AllowDeletingActors();
    EXPECT_EQ(g_scene->ActorGet("a"), nullptr);

    ACTOR* other = NewActor("b");
    EXPECT_FALSE(SCRIPTCALLS::Native("my.IsRemoved", other->GetSafeId()).GetBool(true));
    EXPECT_TRUE(SCRIPTCALLS::Native("my.Remove", other->GetSafeId()).GetBool(false));
    EXPECT_EQ(g_scene->ActorGet("b"), nullptr) << "without a hold the actor goes at once";
}

TEST_F(ActorTest, CreateMakesAPlainActorWithThePlacementTheOptionsAndTheTemplatesSlots)
{
    AddProp("lamp");
    ACTORRESOURCESMASTER* tpl = static_cast<ACTORRESOURCESMASTER*>(g_ACTORRESOURCESManager->AddMaster("tpl"));
    // Slot 1 is filled here and slot 0 on the source below. The different numbers show whether the
    // copy's slots come from the template or from the actor that runs the command.
    tpl->SetResources(1, CONSTANTSTRING<char>("PROP:lamp"));
    ACTOR* parent = NewActor("parent");

    // Both passes are needed because the copy takes over the source's active state, and its slot 1
    // holds a live copy only in the active pass.
    for (bool active : {true, false})
    {
        // The static local registers the type in the first pass only; the second pass reuses its
        // number.
        static const int s_subActorType =
            SCENE::RegisterActorType("SUBACTOR", -1, []() -> ACTOR* { return new SUBACTOR(); });
        ACTOR* source = g_scene->CreateActor(s_subActorType);
        ASSERT_NE(source, nullptr);
        source->SetName(CONSTANTSTRING<char>("source"));
        // The values set from here on differ from those of a fresh actor, so a value that "Create"
        // drops or wrongly carries over shows up in the checks.
        source->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
        source->SetAng(QUATERNION(30.0f, 0.0f, 0.0f));
        source->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
        source->SetZSort(4);
        source->SetActivation(ACTIVATIONOPTION_MANUALLY);
        source->SetDeactivation(DEACTIVATIONOPTION_MANUALLY);
        // What "Create" does not carry over.
        source->SetBehavior(ACTORBEHAVIOR_LINEAL);
        source->SetVel(VECTOR3(5.0f, 0.0f, 0.0f));
        source->SetOpacity(0.5f);
        source->SetResources(0, CONSTANTSTRING<char>("PROP:lamp"));
        source->AttachTo(parent->GetSafeId());
        source->Activate(active);

        // The command runs in the source's context and answers a bool, not the new actor, so the
        // copy has to be fetched from the scene afterwards.
        ASSERT_TRUE(SCRIPTCALLS::Lua("me.Create(\"tpl\")", source->GetSafeId()).GetBool(false));
        // The copy has no name of its own.
        ACTOR* copy = g_scene->ActorGet("");
        ASSERT_NE(copy, nullptr);
        // typeid on the dereferenced pointer gives the class of the object itself. A copy made as
        // a SUBACTOR would fail here although the pointer type is ACTOR.
        EXPECT_EQ(typeid(*copy), typeid(ACTOR));
        ExpectNear(copy->GetPos(), VECTOR3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(copy->GetAng() == source->GetAng());
        ExpectNear(copy->GetScale(), VECTOR3(2.0f, 2.0f, 2.0f));
        EXPECT_EQ(copy->GetZSort(), 4);
        EXPECT_EQ(copy->GetActivation(), ACTIVATIONOPTION_MANUALLY);
        EXPECT_EQ(copy->GetDeactivation(), DEACTIVATIONOPTION_MANUALLY);
        EXPECT_TRUE(copy->m_created);
        EXPECT_EQ(copy->IsActive(), active);
        EXPECT_STREQ(copy->GetActorResourcesTemplate().S(), "tpl");
        // Equal pointers mean that the copy shares the template's record instead of holding one of
        // its own.
        EXPECT_EQ(copy->GetResourcesRecord(), tpl->GetResourcesPtr());
        EXPECT_STREQ(copy->GetResources(0).S(), "");
        EXPECT_EQ(copy->GetSlotCopy(1) != nullptr, active) << "an active copy brings the template's slot to life";
        // From here on the checks expect a fresh actor's values: static, no velocity, full opacity
        // and no attachment, although the source had other values for all four.
        EXPECT_EQ(copy->GetBehavior(), ACTORBEHAVIOR_STATIC);
        ExpectNear(copy->GetVel(), VECTOR3::ZERO);
        EXPECT_FLOAT_EQ(copy->GetOpacity(), 1.0f);
        EXPECT_FALSE(copy->m_attachTarget.Valid());
        // Both actors go before the next pass, which makes another "source" and another nameless
        // copy. A copy left over from this pass could answer ActorGet("") in place of the new one.
        source->Activate(false);
        g_scene->DeleteActor(copy);
        g_scene->DeleteActor(source);
    }
}

TEST_F(ActorTest, MoveTakesADisplacementAndRefusesAnythingElse)
{
    ACTOR* actor = NewActor("a");
    // Clears the flags that the scene caches for the actor, so that the MOVED bit read below comes
    // from the Move and not from the actor's creation.
    g_scene->SetCachedActorFlag(actor->GetSafeId(), 0xFF, 0);
    EXPECT_TRUE(SCRIPTCALLS::Native("my.Move (CreateV3 1 0 0)", actor->GetSafeId()).GetBool(false));
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(SceneFlags(actor) & ACTORSCENEFLAG_MOVED, ACTORSCENEFLAG_MOVED) << "the scene hears of the move";
    // The displacement is added to the current position: (1, 0, 0) plus (0, 2, 0) gives (1, 2, 0).
    // Were it taken as a target, x would fall back to 0.
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.Move(CreateV3(0, 2, 0))", actor->GetSafeId()));
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 2.0f, 0.0f));

    // A typed value that is no vector.
    EXPECT_FALSE(SCRIPTCALLS::Lua("me.Move(3)", actor->GetSafeId()).GetBool(true));
    // The message shows zeros and not the 3, because the number was not turned into a vector.
    EXPECT_TRUE(Logged("ACTOR::Move - Invalid parameters:0.000000, 0.000000, 0.000000"));
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 2.0f, 0.0f));
}

TEST_F(ActorTest, DistanceToAnswersAFloatForAKnownActorAndTheInteger0Otherwise)
{
    ACTOR* a = NewActor("a");
    ACTOR* b = NewActor("b");
    // "a" stays at the origin, so the distance is the square root of 9 + 16, which is 5.
    b->SetPos(VECTOR3(3.0f, 4.0f, 0.0f));
    SRESULT found = SCRIPTCALLS::Native("my.DistanceTo b", a->GetSafeId());
    EXPECT_EQ(found.GetType(), SRESULT::FLOAT);
    EXPECT_FLOAT_EQ(found.GetFloat(0.0f), 5.0f);
    SRESULT missing = SCRIPTCALLS::Native("my.DistanceTo nobody", a->GetSafeId());
    // The type marks the failure. The value 0 alone could be mistaken for two actors standing on
    // the same spot.
    EXPECT_EQ(missing.GetType(), SRESULT::INT);
    EXPECT_EQ(missing.GetInt(-1), 0);
}

TEST_F(ActorTest, SetSpeedAimsTheVelocityAlongTheTurnedForwardAxis)
{
    ACTOR* actor = NewActor("a");
    // The angles are in degrees, and the first one turns about y.
    actor->SetAng(QUATERNION(90.0f, 0.0f, 0.0f));
    // The speed scales a unit axis, so the whole length 2 should end up on x. The check below
    // takes the absolute value and leaves the sign, and so the sense of the turn, open.
    EXPECT_TRUE(SCRIPTCALLS::Native("my.SetSpeed 2", actor->GetSafeId()).GetBool(false));
    // A quarter turn about y takes the forward axis (0, 0, 1) to x.
    EXPECT_NEAR(std::fabs(actor->GetVel().x), 2.0f, 1e-5f);
    EXPECT_NEAR(actor->GetVel().y, 0.0f, 1e-5f);
    // In floats a quarter turn leaves a tiny rest on z instead of an exact zero, hence the
    // tolerance.
    EXPECT_NEAR(actor->GetVel().z, 0.0f, 1e-5f);
}

TEST_F(ActorTest, TheTypeNameAndTheScreenPositionAnswerAsValues)
{
    ACTOR* actor = NewActor("a");
    EXPECT_STREQ(SCRIPTCALLS::Native("my.GetActorType", actor->GetSafeId()).GetString(""), "ACTOR");

    // An actor straight ahead of the current camera stands at the middle of the screen.
    CAMERA* camera = RENDERER::GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    // The position is built from the camera's own place and direction, so the test holds wherever
    // the current camera stands.
    actor->SetPos(camera->GetPos() + camera->GetForward() * 10.0f);
    SRESULT point = SCRIPTCALLS::Native("my.GetScreenPos", actor->GetSafeId());
    ASSERT_EQ(point.GetType(), SRESULT::V2);
    // The middle starts as 0.5 by 0.5 and is converted in place to gui coordinates, so no screen
    // size is written into the test.
    float x = 0.5f, y = 0.5f;
    RENDERER::ScreenTargetToGuiPos(&x, &y);
    EXPECT_NEAR(point.GetV2(VECTOR2::ZERO).x, x, 1e-4f);
    EXPECT_NEAR(point.GetV2(VECTOR2::ZERO).y, y, 1e-4f);
}

TEST_F(ActorTest, TheScriptContextNamesTheSlotsTheirMastersTheSpawnerAndTheFather)
{
    PROPMASTER* lamp = AddProp("lamp");
    ACTOR* parent = NewActor("parent");
    ACTOR* actor = NewActor("a");
    actor->SetResources(3, CONSTANTSTRING<char>("PROP:lamp"));
    // The actor must be active for "res3" to have a live copy to name; "master3" needs just the
    // bound master.
    actor->Activate(true);
    actor->m_spawner = parent->GetSafeId();

    EXPECT_EQ(actor->FindObjectInMyContext("res3"), actor->GetSlotCopy(3));
    // The comparison above would also hold if both sides were null, so this check rules that out.
    EXPECT_NE(actor->GetSlotCopy(3), nullptr);
    EXPECT_EQ(actor->FindObjectInMyContext("master3"), lamp);
    EXPECT_EQ(actor->FindObjectInMyContext("spawner"), parent);
    // Slot 5 is inside the range but empty. That is an ordinary answer, unlike the numbers outside
    // the range below, which are logged.
    EXPECT_EQ(actor->FindObjectInMyContext("res5"), nullptr);
    EXPECT_FALSE(Logged("Could not find:res5")) << "an empty slot answers null quietly";

    // Valid slots run from 0 to 23: "res24" is the first number past the end, "res-1" lies below
    // the start, and "master30" shows that the masters have the same limit.
    for (const char* name : {"res24", "res-1", "master30"})
    {
        EXPECT_EQ(actor->FindObjectInMyContext(name), nullptr) << name;
        EXPECT_TRUE(Logged(std::string("ACTOR::FindObjectInMyContext, a Could not find:") + name)) << name;
    }
    EXPECT_TRUE(Logged("ACTOR::FindObjectInMyContext - Invalid resource index"));

    // "father" names the parent only while attached.
    actor->SetBehavior(ACTORBEHAVIOR_LINEAL);
    EXPECT_EQ(actor->FindObjectInMyContext("father"), nullptr);
    EXPECT_TRUE(Logged("ACTOR::FindObjectInMyContext, a Could not find:father"));
    actor->AttachTo(parent->GetSafeId());
    // "father" is resolved in the middle of a dotted path, so the Set lands on the parent and not
    // on the actor whose context runs the script.
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.father.Set ZSort 4", actor->GetSafeId()));
    EXPECT_EQ(parent->GetZSort(), 4);
    actor->Activate(false);
}

TEST_F(ActorTest, ATakenNameGivesTheRegistrysReplacementWhichTheActorReadsToo)
{
    ACTOR* first = NewActor("crate");
    ACTOR* second = NewActor("other");
    // The name belongs to the first actor, so the registry picks another one. The checks fix that
    // it differs and that it finds the second actor, not how it is spelled.
    second->SetName(CONSTANTSTRING<char>("crate"));
    EXPECT_STRNE(second->GetName().S(), "crate");
    EXPECT_EQ(g_scene->ActorGet(second->GetName().S()), second);
    EXPECT_EQ(g_scene->ActorGet("crate"), first);
    second->SetName(CONSTANTSTRING<char>(""));
    EXPECT_EQ(g_scene->ActorGet(second->GetName().S()), second) << "an empty name changes nothing";

    // A name longer than 511 characters is cut to 511.
    const std::string longName(600, 'n');
    second->SetName(CONSTANTSTRING<char>(longName.c_str()));
    EXPECT_EQ(std::string(second->GetName().S()), longName.substr(0, 511));
}

TEST_F(ActorTest, TheDumpWritesTheActorsState)
{
    ACTOR* actor = NewActor("a");
    actor->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    actor->SetZSort(7);
    actor->DumpInfo();
    // The spaces are part of the expected text, so a change to the dump's column layout breaks
    // these checks.
    EXPECT_TRUE(Logged("Pos: 1.000000 2.000000 3.000000           Ang: "));
    EXPECT_TRUE(Logged("Scale: 1.000000 1.000000 1.000000      Opacity: 1.000000       ZSort: 7"));
    EXPECT_TRUE(Logged("Behavior: 1"));
    EXPECT_TRUE(Logged("Marked for delete:0"));
}

TEST_F(ActorTest, TweensReadAnAttachedActorsWorldValuesAndMoveItsOffset)
{
    ACTOR* parent = NewActor("parent");
    parent->SetPos(VECTOR3(5.0f, 0.0f, 0.0f));
    parent->Activate(true);
    ACTOR* child = NewActor("child");
    // With the position option the child's place is the parent's position plus the attach offset:
    // (5, 0, 0) + (1, 0, 0) = (6, 0, 0), reached in the first Step.
    child->SetAttachOptions(ACTORATTACH_POS);
    child->SetAttachPos(VECTOR3(1.0f, 0.0f, 0.0f));
    child->AttachTo(parent->GetSafeId());
    child->Step(0.5f, 0.5f);
    // The world position, not the offset.
    ExpectNear(child->Bh2_GetPos3(), VECTOR3(6.0f, 0.0f, 0.0f));

    // The arguments are the start, the end and the duration. The single step of 0.5 that follows
    // covers the whole tween, so the offset lands exactly on the end value (0, 4, 0).
    child->QueueBehavior2("B2Move3", "(0,0,0),(0,4,0),0.5");
    child->Step(0.5f, 1.0f);
    ExpectNear(child->GetAttachPos(), VECTOR3(0.0f, 4.0f, 0.0f));
    // Placed from the offset before the tween ran; the next step places it from the new one.
    ExpectNear(child->GetPos(), VECTOR3(6.0f, 0.0f, 0.0f));
    // This step adds the tweened offset to the parent's position: (5, 0, 0) + (0, 4, 0) = (5, 4,
    // 0).
    child->Step(0.5f, 1.5f);
    ExpectNear(child->GetPos(), VECTOR3(5.0f, 4.0f, 0.0f));
    parent->Activate(false);
}

TEST_F(ActorTest, SlotNumbersFromScriptsOutsideTheSlotsAreRefusedAndTheCommandsStillAnswerTrue)
{
    AddProp("lamp");
    ACTOR* actor = NewActor("a");
    actor->SetResources(0, CONSTANTSTRING<char>("PROP:lamp"));
    actor->Activate(true);
    struct CASE
    {
        const char* command;
        const char* message;
    } cases[] = {
        {"my.ActivateResource 24", "ActivateResource> index 24 out of range for actor:a"},
        {"my.ActivateResource -3", "ActivateResource> index -3 out of range for actor:a"},
        // Beyond the int range the number names no slot at all.
        {"my.ActivateResource 1e20", "ActivateResource> index -1 out of range for actor:a"},
    };
    for (const CASE& c : cases)
    {
        // A refused number still answers true, so a script cannot learn of the mistake from the
        // result; the log is where it shows.
        EXPECT_TRUE(SCRIPTCALLS::Native(c.command, actor->GetSafeId()).GetBool(false)) << c.command;
        EXPECT_TRUE(Logged(c.message)) << c.command;
    }
    // The oversized number must not be wrapped or clamped to slot 0, because that would drop the
    // lamp's live copy checked next.
    EXPECT_TRUE(SCRIPTCALLS::Native("my.DeactivateResource 1e20", actor->GetSafeId()).GetBool(false));
    EXPECT_NE(actor->GetSlotCopy(0), nullptr) << "the slot in range is untouched";
    actor->Activate(false);
}
