// The actor's resource slots and templates: defaults, growth, copy on write, binding from the highest slot
// down, live copies of an active actor, bone tags, resets, and the template masters themselves.
#include <gtest/gtest.h>

#include <vector>

#include "ActorFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Records the slots its SetResources is called with.
class SLOTRECORDER : public ACTOR
{
public:
    // Notes the slot and then forwards to the base class, so the actor behaves as usual while the
    // order of the calls becomes visible. Binding a template reaches this override because the
    // method is virtual.
    void SetResources(unsigned long slot, const CONSTANTSTRING<char>& name) override
    {
        m_slots.push_back(static_cast<int>(slot));
        ACTOR::SetResources(slot, name);
    }
    // Slot numbers in call order. The list is not cleared between calls, so it has to be compared
    // before later calls add to it.
    std::vector<int> m_slots;
};

// AddMaster hands back a base pointer. The cast is unchecked and relies on this manager making
// ACTORRESOURCESMASTER objects; the same cast on another manager's result would be undefined
// behavior.
ACTORRESOURCESMASTER* NewTemplate(const char* name)
{
    return static_cast<ACTORRESOURCESMASTER*>(g_ACTORRESOURCESManager->AddMaster(name));
}

// Gives null for an empty slot as well as for a copy of another class. Call it again after a slot
// is bound anew, because the slot then holds a different copy.
PROPCOPY* CopyOf(ACTOR* actor, int slot)
{
    return dynamic_cast<PROPCOPY*>(actor->GetSlotCopy(slot));
}
} // namespace

TEST_F(ActorTest, SlotsReadTheirDefaultsAndGrowInFours)
{
    ACTOR* actor = NewActor("a");
    EXPECT_STREQ(actor->GetResources(3).S(), "");
    ExpectNear(actor->GetResourcesScale(3), VECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(actor->GetResourcesOpacity(3), 1.0f);
    ASSERT_NE(actor->GetResourcesRecord(), nullptr) << "reading makes an empty owned record";
    // Reading slot 3 answered defaults without making room for it, so the record still has no
    // entries.
    EXPECT_EQ(actor->GetResourcesRecord()->m_count, 0u);
    EXPECT_TRUE(actor->OwnsResourcesRecord());

    actor->SetResourcesZSort(5, 0);
    EXPECT_EQ(actor->GetResourcesRecord()->m_count, 0u) << "the default value writes nothing";
    // Slot 5 needs six entries, and the count is rounded up to a multiple of four, which gives 8.
    actor->SetResourcesZSort(5, 3);
    EXPECT_EQ(actor->GetResourcesRecord()->m_count, 8u);
    EXPECT_EQ(actor->GetResourcesZSort(5), 3);
    // Slot 4 was made along with slot 5 and has to start with the default.
    EXPECT_EQ(actor->GetResourcesZSort(4), 0);

    actor->SetResourcesZSort(24, 1);
    EXPECT_TRUE(Logged("SetResourcesZSort> index 24 out of range for actor a"));
    actor->SetResourcesScale(30, VECTOR3::ZERO);
    EXPECT_TRUE(Logged("ACTOR::SetResourcesScale>Error: index 30 out of range"));
    // The refused indexes 24 and 30 did not make the record grow.
    EXPECT_EQ(actor->GetResourcesRecord()->m_count, 8u);
}

TEST_F(ActorTest, ABoundTemplateIsSharedUntilASlotChangesAndBindsFromTheHighestSlot)
{
    AddProp("lamp");
    ACTORRESOURCESMASTER* tpl = NewTemplate("tpl");
    tpl->SetResources(0, CONSTANTSTRING<char>("PROP:lamp"));
    // Slot 2 is the highest one written, so the template's record has four entries.
    tpl->SetResourcesOpacity(2, 0.5f);
    tpl->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    tpl->SetBoundingBoxMin(VECTOR3(-2.0f, -2.0f, -2.0f));

    SLOTRECORDER actor;
    actor.SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    actor.SetActorResourcesTemplate(CONSTANTSTRING<char>("tpl"));
    // Binding visits the four entries of the record, the unused slots 3 and 1 included, from the
    // top down.
    EXPECT_EQ(actor.m_slots, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(actor.GetResourcesRecord(), tpl->GetResourcesPtr());
    EXPECT_FALSE(actor.OwnsResourcesRecord());
    // m_slotCount is one more than the highest slot with a master: slot 0 gives 1 here, while a
    // master in slot 3 gives 4 in the tests below.
    EXPECT_EQ(actor.m_slotCount, 1) << "slot 0 resolved its master";
    EXPECT_FLOAT_EQ(actor.GetResourcesOpacity(2), 0.5f);
    ExpectNear(actor.GetBoundingBoxMin(), VECTOR3(-2.0f, -2.0f, -2.0f));

    // The first write of a different value ends the sharing: the actor copies the whole record and
    // changes its own copy. The template's 0.5 must survive, since other actors may be bound to
    // it.
    actor.SetResourcesOpacity(2, 0.25f);
    EXPECT_TRUE(actor.OwnsResourcesRecord());
    EXPECT_STREQ(actor.GetResources(0).S(), "PROP:lamp") << "the private copy holds every slot";
    EXPECT_FLOAT_EQ(tpl->GetResourcesOpacity(2), 0.5f);

    // Unbinding keeps a private copy of what the actor had.
    actor.SetActorResourcesTemplate(CONSTANTSTRING<char>(""));
    // The record was already private after the opacity write, so this shows that unbinding keeps
    // it and its 0.25 instead of starting over with defaults.
    EXPECT_TRUE(actor.OwnsResourcesRecord());
    EXPECT_FLOAT_EQ(actor.GetResourcesOpacity(2), 0.25f);
}

TEST_F(ActorTest, ANameWithoutAMasterLeavesTheSlotEmpty)
{
    ACTOR* actor = NewActor("a");
    actor->SetResources(2, CONSTANTSTRING<char>("NONE:thing"));
    EXPECT_FALSE(actor->m_slotMasters[2].Valid());
    EXPECT_EQ(actor->m_slotCount, 0);
    // The text is stored even though no master was found, so the name read back does not prove
    // that the slot is bound; the master's id does.
    EXPECT_STREQ(actor->GetResources(2).S(), "NONE:thing");
}

TEST_F(ActorTest, AnActiveActorsSlotsHoldLiveCopiesThatFollowIt)
{
    AddProp("lamp");
    ACTOR* actor = NewActor("a");
    actor->SetPos(VECTOR3(1.0f, 0.0f, 0.0f));
    // The slot's offset and opacity are set before it has a name. They are kept in the record and
    // applied when the copy is made.
    actor->SetResourcesPos(3, VECTOR3(0.0f, 2.0f, 0.0f));
    actor->SetResourcesOpacity(3, 0.5f);
    actor->Activate(true);
    // On an active actor, naming the slot makes the live copy at once. On an inactive one the copy
    // waits for the activation.
    actor->SetResources(3, CONSTANTSTRING<char>("PROP:lamp"));
    PROPCOPY* first = CopyOf(actor, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_actorId, actor->GetSafeId());
    EXPECT_TRUE(first->IsActive());
    // The actor's position plus the slot's offset: (1, 0, 0) + (0, 2, 0) = (1, 2, 0).
    ExpectNear(first->GetPos(), VECTOR3(1.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(first->GetOpacity(), 0.5f);
    EXPECT_EQ(actor->FindObjectInMyContext("res3"), first);
    EXPECT_EQ(actor->m_slotCount, 4);

    // The same name again: the old copy is detached and a new one attached.
    actor->SetResources(3, CONSTANTSTRING<char>("PROP:lamp"));
    // The count is read through the old pointer, so this check relies on a detached copy not being
    // destroyed on the spot.
    EXPECT_EQ(first->m_detaches, 1);
    ASSERT_NE(CopyOf(actor, 3), nullptr);

    // A live copy takes new slot values at once.
    actor->SetResourcesPos(3, VECTOR3(0.0f, 0.0f, 5.0f));
    // The copy works out its position in its own Step: (1, 0, 0) + (0, 0, 5) = (1, 0, 5). It is
    // fetched anew because "first" is the replaced one.
    CopyOf(actor, 3)->Step();
    ExpectNear(CopyOf(actor, 3)->GetPos(), VECTOR3(1.0f, 0.0f, 5.0f));

    actor->Activate(false);
    EXPECT_EQ(actor->GetSlotCopy(3), nullptr);
    // Deactivation drops the copy but keeps the master bound, so a later activation has something
    // to make a copy from.
    EXPECT_TRUE(actor->m_slotMasters[3].Valid());
}

TEST_F(ActorTest, ASlotCanHangOnATagOfAnotherSlotsCopy)
{
    AddProp("body");
    AddProp("hat");
    ACTOR* actor = NewActor("a");
    actor->SetPos(VECTOR3(0.0f, 5.0f, 0.0f));
    actor->SetResources(0, CONSTANTSTRING<char>("PROP:body"));
    actor->SetResources(1, CONSTANTSTRING<char>("PROP:hat"));
    actor->Activate(true);
    // The text holds the number of the slot to hang on, a comma and the name of the tag. The actor
    // is activated first because the tag belongs to the live copy in slot 0.
    actor->SetResourcesBoneAttach(1, CONSTANTSTRING<char>("0,Hand"));
    PROPCOPY* hat = CopyOf(actor, 1);
    ASSERT_NE(hat, nullptr);
    EXPECT_TRUE(hat->HasTag());
    EXPECT_EQ(hat->GetTagOwner(), CopyOf(actor, 0)->GetSafeId());
    hat->Step();
    // The body stands at the actor's (0, 5, 0) and its Hand tag sits one unit higher, so the hat
    // ends at y = 6.
    ExpectNear(hat->GetPos(), VECTOR3(0.0f, 6.0f, 0.0f));

    // The number 40 is brought down to the last slot, which is why the message names 23. That slot
    // is empty, so there is no copy to hang on.
    actor->SetResourcesBoneAttach(1, CONSTANTSTRING<char>("40,Hand"));
    EXPECT_TRUE(
        Logged("SetResourcesBoneAttach> tried to attach to a bone of null resource (actor:a index 23)!"));
    // A failed binding also ends the earlier one; the hat does not stay on the body's hand.
    EXPECT_FALSE(hat->HasTag());
    actor->SetResourcesBoneAttach(1, CONSTANTSTRING<char>("0,"));
    EXPECT_TRUE(Logged("tried to attach to a bone but not specified a name on actor:a!"));
    actor->SetResourcesBoneAttach(1, CONSTANTSTRING<char>("0,Foot"));
    EXPECT_TRUE(Logged("ERROR! trying to attach to not existing tag Foot"));
}

TEST_F(ActorTest, ResettingEmptiesTheSlotsButKeepsTheirOpacities)
{
    AddProp("lamp");
    ACTOR* actor = NewActor("a");
    actor->SetResources(1, CONSTANTSTRING<char>("PROP:lamp"));
    actor->SetResourcesOpacity(1, 0.3f);
    actor->SetResourcesZSort(1, 4);
    actor->Activate(true);
    // The actor is active at this point, so the reset has a live copy to drop as well as a name, a
    // master and a z-sort to clear.
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.ResetResources", actor->GetSafeId()));
    EXPECT_EQ(actor->m_slotCount, 0);
    EXPECT_STREQ(actor->GetResources(1).S(), "");
    EXPECT_EQ(actor->GetResourcesZSort(1), 0);
    EXPECT_EQ(actor->GetSlotCopy(1), nullptr);
    EXPECT_FLOAT_EQ(actor->GetResourcesOpacity(1), 0.3f);
}

TEST_F(ActorTest, TheResourceCommandsBringOneSlotToLifeAndDropIt)
{
    AddProp("lamp");
    ACTOR* actor = NewActor("a");
    actor->SetResources(0, CONSTANTSTRING<char>("PROP:lamp"));
    EXPECT_EQ(actor->GetSlotCopy(0), nullptr);
    // A copy follows an active actor only: on an inactive one it detaches in its first step.
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.ActivateResource 0", actor->GetSafeId()));
    EXPECT_EQ(actor->GetSlotCopy(0), nullptr);
    actor->Activate(true);
    // Activation has already made the copy of slot 0. It is dropped first so that the copy found
    // below comes from the script command.
    actor->DeactivateResource(0);
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.ActivateResource 0", actor->GetSafeId()));
    EXPECT_NE(actor->GetSlotCopy(0), nullptr);
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.DeactivateResource 0", actor->GetSafeId()));
    EXPECT_EQ(actor->GetSlotCopy(0), nullptr);
}

TEST_F(ActorTest, TemplateRecordsGrowToAtMost24SlotsAndRefuseLaterOnes)
{
    ACTORRESOURCESMASTER* tpl = NewTemplate("tpl");
    // No prop "lamp" is added in this test: a template stores the name as text and does not need
    // the master to exist.
    tpl->SetResources(5, CONSTANTSTRING<char>("PROP:lamp"));
    EXPECT_EQ(tpl->GetResourcesArray1Size(), 8u);
    EXPECT_STREQ(tpl->GetResources(5).S(), "PROP:lamp");
    EXPECT_STREQ(tpl->GetResources(4).S(), "");
    // Slot 21 needs 22 entries, rounded up to 24, which is also the upper limit.
    tpl->SetResourcesZSort(21, 2);
    EXPECT_EQ(tpl->GetResourcesArray1Size(), 24u);
    tpl->SetResourcesZSort(24, 9);
    EXPECT_EQ(tpl->GetResourcesArray1Size(), 24u);
    EXPECT_TRUE(Logged("SetResourcesZSort> index 24 out of range for template:tpl"));
    EXPECT_EQ(tpl->GetResourcesZSort(24), 0) << "beyond the count reads the default";
    EXPECT_FLOAT_EQ(tpl->GetResourcesOpacity(30), 1.0f);

    tpl->SetResourcesScale(0, VECTOR3(2.0f, 0.0f, -1.0f));
    // Each component is checked by itself: 2 stays, while 0 and -1 are both replaced by 1. The two
    // replacements share a single log entry.
    ExpectNear(tpl->GetResourcesScale(0), VECTOR3(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(m_log.CountHolding("setting a scale with value<=0 in template tpl"), 1);
}

TEST_F(ActorTest, CloningATemplateCopiesItsSlotsAndBox)
{
    ACTORRESOURCESMASTER* source = NewTemplate("source");
    source->SetResources(1, CONSTANTSTRING<char>("PROP:lamp"));
    source->SetResourcesBoneAttach(1, CONSTANTSTRING<char>("0,Hand"));
    source->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    source->SetBoundingBoxMax(VECTOR3(3.0f, 3.0f, 3.0f));
    ACTORRESOURCESMASTER* target = NewTemplate("target");
    // Slot 10 gives the target 12 entries, more than the source's 4. The clone must therefore
    // shrink the record; merging would leave the old name in slot 10.
    target->SetResources(10, CONSTANTSTRING<char>("PROP:old"));
    ASSERT_TRUE(target->DoCloneAttributes(source));
    EXPECT_EQ(target->GetResourcesArray1Size(), 4u) << "exactly the source's count";
    EXPECT_STREQ(target->GetResources(1).S(), "PROP:lamp");
    EXPECT_STREQ(target->GetResourcesBoneAttach(1).S(), "0,Hand");
    EXPECT_EQ(target->GetBoundingBoxMode(), BBOXUPDATEMODE_MANUALLY);
    ExpectNear(target->GetBoundingBoxMax(), VECTOR3(3.0f, 3.0f, 3.0f));

    PROPMASTER* other = AddProp("lamp");
    // A master of another class is refused with false before anything in the target changes.
    EXPECT_FALSE(target->DoCloneAttributes(other));
    EXPECT_STREQ(target->GetResources(1).S(), "PROP:lamp") << "unchanged";
}

TEST_F(ActorTest, ASlotNamingAMissingResourceIsLogged)
{
    AddProp("lamp");
    // The actor has to exist before the script runs, because the script reaches it by name through
    // the scene.
    NewActor("a");
    ASSERT_TRUE(m_manager->Run("scene.a.Resources[2] = 'ACRS:missing'; scene.a.Resources[3] = 'PROP:lamp'",
                               SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    ACTOR* actor = g_scene->ActorGet("a");
    EXPECT_TRUE(Logged("SetResources> resource ACRS:missing of slot 2 not found for actor:a"));
    EXPECT_FALSE(actor->m_slotMasters[2].Valid());
    EXPECT_TRUE(actor->m_slotMasters[3].Valid());
    EXPECT_FALSE(Logged("resource PROP:lamp")) << "a slot that resolves is not logged";
    // The count follows the highest bound slot, 3, and so includes the unbound slot 2 below it.
    // Code that walks the slots up to this count has to expect gaps.
    EXPECT_EQ(actor->m_slotCount, 4);
}

TEST_F(ActorTest, ATagBindingThatWouldCloseACircleIsRefused)
{
    AddProp("body");
    AddProp("hat");
    NewActor("a")->SetPos(VECTOR3(0.0f, 5.0f, 0.0f));
    // Three bindings are tried in order: the body on itself is refused, the hat on the body is
    // accepted, and the body on the hat is refused because the hat already follows the body. The
    // refusals do not stop the script.
    ASSERT_TRUE(m_manager->Run("scene.a.Resources[0] = 'PROP:body'; scene.a.Resources[1] = 'PROP:hat';"
                               "scene.a.Activate();"
                               "scene.a.ResourcesBoneAttach[0] = '0,Hand';"
                               "scene.a.ResourcesBoneAttach[1] = '0,Hand';"
                               "scene.a.ResourcesBoneAttach[0] = '1,Hand'",
                               SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE));
    ACTOR* actor = g_scene->ActorGet("a");
    PROPCOPY* body = CopyOf(actor, 0);
    PROPCOPY* hat = CopyOf(actor, 1);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(hat, nullptr);
    // Both messages share this beginning; they differ in the copy that owns the tag.
    const std::string refusal = "AttachToTag> a copy of PROP:body cannot hang on tag Hand of a copy of ";
    EXPECT_TRUE(Logged(refusal + "PROP:body: the tags would follow each other in a circle")) << "on itself";
    EXPECT_TRUE(Logged(refusal + "PROP:hat: the tags would follow each other in a circle"))
        << "through the hat";
    EXPECT_FALSE(body->HasTag()) << "the body follows the actor";
    EXPECT_EQ(hat->GetTagOwner(), body->GetSafeId()) << "the binding that closes no circle holds";

    // The body steps first, so the hat reads the tag of a body already in place: y = 5 for the
    // body and 5 + 1 = 6 for the hat.
    body->Step();
    hat->Step();
    ExpectNear(body->GetPos(), VECTOR3(0.0f, 5.0f, 0.0f));
    ExpectNear(hat->GetPos(), VECTOR3(0.0f, 6.0f, 0.0f));
}
