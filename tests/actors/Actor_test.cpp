// The actor's object model: defaults and flag bits, the attribute and command tables, cloning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActorFixture.h"

namespace
{
// Records the setters cloning calls, in call order.
class RECORDINGACTOR : public ACTOR
{
public:
    // Notes the call and then passes it on to the base, as the other overrides do, so the copy
    // really takes the value and can be compared with its source afterwards.
    void SetPos(const VECTOR3& v) override
    {
        m_calls.push_back("Pos");
        ACTOR::SetPos(v);
    }
    void SetActivation(int option) override
    {
        m_calls.push_back("Activation");
        ACTOR::SetActivation(option);
    }
    void SetBoundingBoxMode(int mode) override
    {
        m_calls.push_back("BoundingBoxMode");
        ACTOR::SetBoundingBoxMode(mode);
    }
    // The slot number goes into the recorded name because the order of the slots is part of what
    // the test checks.
    void SetResources(unsigned long slot, const CONSTANTSTRING<char>& name) override
    {
        m_calls.push_back("Resources" + std::to_string(slot));
        ACTOR::SetResources(slot, name);
    }
    // Holds only the calls of the four setters overridden above. Other values are cloned without
    // leaving an entry, so a missing name here does not mean that the attribute was skipped.
    std::vector<std::string> m_calls;
};

// The table ends with a row whose name is null, and that row is not counted. A table without it
// would be read past its end.
int RowCount(const ATTINFO* rows)
{
    int n = 0;
    while (rows[n].m_name)
        ++n;
    return n;
}

// Counts up to the row with the null name, like the overload for attributes.
int RowCount(const CMDINFO* rows)
{
    int n = 0;
    while (rows[n].m_name)
        ++n;
    return n;
}

// Sets an attribute by its table name, the route text values take, instead of calling the setter
// directly. A failed ASSERT leaves only this helper, so the calling test goes on and its next
// expectations may fail as well.
void SetByText(CMDBASE* object, const char* name, const char* text, int index = 0)
{
    ATTINFO* attribute = object->LocateAttributePtr(name, object->GetCmdType());
    ASSERT_NE(attribute, nullptr) << name;
    object->SetAttribute(attribute, index, text, 0);
}
} // namespace

TEST_F(ActorTest, ANewActorHasTheDocumentedDefaultsAndFlagBits)
{
    ACTOR* actor = NewActor("a");
    EXPECT_EQ(actor->GetBehavior(), ACTORBEHAVIOR_STATIC);
    EXPECT_EQ(actor->GetActivation(), ACTIVATIONOPTION_USEOCCLUDINGBOX);
    EXPECT_EQ(actor->GetDeactivation(), DEACTIVATIONOPTION_USEOCCLUDINGBOX);
    // 31 = 1 + 2 + 4 + 8 + 16: a new actor has all five low attach option bits on.
    EXPECT_EQ(actor->GetAttachOptions(), 31);
    EXPECT_FLOAT_EQ(actor->GetForcedCamDist(), -1.0f);
    EXPECT_FLOAT_EQ(actor->GetFlowRadius(), 1.0f);
    EXPECT_EQ(actor->GetLightMask(), 1);
    EXPECT_EQ(actor->GetBoundingBoxMode(), BBOXUPDATEMODE_DETECTINGAME);
    EXPECT_FLOAT_EQ(actor->GetOpacity(), 1.0f);
    ExpectNear(actor->GetScale(), VECTOR3(1.0f, 1.0f, 1.0f));
    ExpectNear(actor->GetVectorForward(), VECTOR3(0.0f, 0.0f, 1.0f));
    // ShowCollider (bit 2), Loop (9), AlsoLineal (11) and CheckRenderFrustrum (15) are on, every other off.
    EXPECT_EQ(actor->GetFlags(), (1u << 2) | (1u << 9) | (1u << 11) | (1u << 15));
    // Checks the getters against the same bits, so that a getter reading the wrong bit is caught
    // even when the whole word is right.
    EXPECT_TRUE(actor->GetShowCollider() && actor->GetLoop() && actor->GetAlsoLineal() &&
                actor->GetCheckRenderFrustrum());
    EXPECT_FALSE(actor->GetIsTemplate() || actor->GetVelRelative() || actor->GetRenderNotifications());

    actor->SetRenderNotifications(true);
    EXPECT_EQ(actor->GetFlags() & (1u << 16), 1u << 16);
    // These two setters have no effect that their getters report: both still answer false after
    // being given true.
    actor->SetDetectBoundingBox(true);
    actor->SetDisplayPath(true);
    EXPECT_FALSE(actor->GetDetectBoundingBox());
    EXPECT_FALSE(actor->GetDisplayPath());
}

TEST_F(ActorTest, TheTablesHold65AttributesAnd45CommandsReachingTheirHandlers)
{
    EXPECT_EQ(RowCount(ACTOR::_ATT_ACTOR), 65);
    EXPECT_EQ(RowCount(ACTOR::_CMD_ACTOR), 45);
    // Positions are checked as well as the total. A row added or moved in the middle shifts those
    // after it, which the count alone would not tell when another row is removed.
    EXPECT_STREQ(ACTOR::_ATT_ACTOR[53].m_name, "ActorResourcesTemplate");
    EXPECT_EQ(ACTOR::_ATT_ACTOR[54].m_count, 24u);
    EXPECT_STREQ(ACTOR::_ATT_ACTOR[64].m_name, "BoundingBoxMax");

    struct CASE
    {
        const char* command;
        int words; // the command word and its arguments
        // Handlers are kept as pointers to members of the common type, hence the casts in the rows
        // below; without them they could not be compared with the one in the table.
        CMDHANDLER handler;
    } cases[] = {
        {"AddMaskedAnimation", 5, static_cast<CMDHANDLER>(&ACTOR::AddMaskedAnimation)},
        {"Create", 2, static_cast<CMDHANDLER>(&ACTOR::Duplicate)},
        {"Remove", 1, static_cast<CMDHANDLER>(&ACTOR::DeleteActor)},
        {"Fade", 4, static_cast<CMDHANDLER>(&ACTOR::FadeCmd)},
    };
    for (const CASE& c : cases)
    {
        // The word count is part of the search, and it includes the command itself: Fade with its
        // three arguments is 4. The command word need not match the method, as Create leads to
        // Duplicate and Remove to DeleteActor.
        CMDINFO* row = FindCommand(c.command, CMDTYPE_ACTORId, c.words);
        ASSERT_NE(row, nullptr) << c.command;
        EXPECT_TRUE(row->m_handler == c.handler) << c.command;
    }
}

TEST_F(ActorTest, AttributesReadTheirWordsAndColoursByText)
{
    ACTOR* actor = NewActor("a");
    // The word is turned into its number by the attribute's table row, here 4.
    SetByText(actor, "Behavior", "CAMERAATTACHED");
    EXPECT_EQ(actor->GetBehavior(), 4);
    SetByText(actor, "PathBehavior", "Relaxed follow");
    EXPECT_EQ(actor->GetPathBehavior(), 1);
    SetByText(actor, "Activation", "AlwaysActive");
    EXPECT_EQ(actor->GetActivation(), ACTIVATIONOPTION_ALWAYSACTIVE);
    // The mask 0x70 picks out bits 4 to 6, where the scene keeps the activation option, and
    // AlwaysActive shows there as 0x20. Setting by text must therefore reach the real setter,
    // which tells the scene, and not just store a number.
    EXPECT_EQ(SceneFlags(actor) & 0x70, 0x20) << "the option's scene flag";

    actor->SetColliderColor(RGBCOLOR(10, 20, 30));
    // Red and blue are checked because they are the pair that would trade places if the colour
    // were packed and unpacked in different orders.
    EXPECT_EQ(actor->GetColliderColor().r, 10);
    EXPECT_EQ(actor->GetColliderColor().b, 30);
}

TEST_F(ActorTest, TransformSettersAnnounceOnlyChanges)
{
    ACTOR* actor = NewActor("a");
    // Clears the actor's scene flags first. Creating the actor may have raised the moved flag
    // already, and the checks below must see only what the setters do.
    g_scene->SetCachedActorFlag(actor->GetSafeId(), 0xFF, 0);
    actor->SetPos(VECTOR3::ZERO);
    actor->SetAng(QUATERNION());
    actor->SetScale(VECTOR3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(SceneFlags(actor) & ACTORSCENEFLAG_MOVED, 0);
    actor->SetPos(VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(SceneFlags(actor) & ACTORSCENEFLAG_MOVED, ACTORSCENEFLAG_MOVED);
}

TEST_F(ActorTest, CloningCallsTheSettersInTableOrderAndTheSlotsFromTheHighestDown)
{
    AddProp("lamp");
    ACTOR* source = NewActor("source");
    source->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    source->SetActivation(ACTIVATIONOPTION_ONSTART);
    source->SetBehavior(ACTORBEHAVIOR_LINEAL);
    source->SetResources(0, CONSTANTSTRING<char>("PROP:lamp"));
    // Slot 1 is left unset, so the copy must keep the gap and still find the name in slot 2.
    source->SetResources(2, CONSTANTSTRING<char>("PROP:lamp"));

    RECORDINGACTOR copy;
    ASSERT_TRUE(copy.DoCloneAttributes(source));
    // The record holds four slots (grown in fours); they are passed from slot 3 down to slot 0.
    std::vector<std::string> expected = {"Pos", "Activation", "BoundingBoxMode", "Resources3", "Resources2",
                                         "Resources1", "Resources0"};
    EXPECT_EQ(copy.m_calls, expected);
    ExpectNear(copy.GetPos(), VECTOR3(1.0f, 2.0f, 3.0f));
    // The behavior arrives although no override records it, which shows that cloning covers more
    // than the calls listed above.
    EXPECT_EQ(copy.GetBehavior(), ACTORBEHAVIOR_LINEAL);
    EXPECT_STREQ(copy.GetResources(2).S(), "PROP:lamp");
    EXPECT_NE(copy.GetResourcesRecord(), source->GetResourcesRecord()) << "an own record is copied";
    EXPECT_STREQ(copy.GetName().S(), "") << "the name stays the destination's";

    // Cloning needs an actor as its source: anything else is refused with false.
    EXPECT_FALSE(copy.DoCloneAttributes(g_resources));
}

TEST_F(ActorTest, CloningAnActorSharingATemplateSharesItToo)
{
    ACTORRESOURCESMASTER* tpl =
        static_cast<ACTORRESOURCESMASTER*>(g_ACTORRESOURCESManager->AddMaster("tpl"));
    // Gives the shared record a value of its own, so a later write through the copy can be told
    // apart from it.
    tpl->SetResourcesOpacity(1, 0.5f);
    ACTOR* source = NewActor("source");
    source->SetActorResourcesTemplate(CONSTANTSTRING<char>("tpl"));
    ACTOR* copy = NewActor("copy");
    ASSERT_TRUE(copy->DoCloneAttributes(source));
    // The pointers are compared, not the contents: the copy uses the template's own record and
    // does not own it.
    EXPECT_EQ(copy->GetResourcesRecord(), tpl->GetResourcesPtr());
    EXPECT_FALSE(copy->OwnsResourcesRecord());
    EXPECT_STREQ(copy->GetActorResourcesTemplate().S(), "tpl");

    // A different value gives the copy its own record; the template keeps its value.
    copy->SetResourcesOpacity(1, 0.25f);
    EXPECT_TRUE(copy->OwnsResourcesRecord());
    EXPECT_FLOAT_EQ(copy->GetResourcesOpacity(1), 0.25f);
    EXPECT_FLOAT_EQ(tpl->GetResourcesOpacity(1), 0.5f);
    // Only the writer leaves the shared record. The source goes on using the template's.
    EXPECT_EQ(source->GetResourcesRecord(), tpl->GetResourcesPtr());
}

TEST_F(ActorTest, TheManualBoxExistsOnlyInModeManually)
{
    ACTOR* actor = NewActor("a");
    // The mode is still the detecting default, so the corner is ignored and the getter answers
    // with the default -0.5.
    actor->SetBoundingBoxMin(VECTOR3(-1.0f, 0.0f, -1.0f));
    ExpectNear(actor->GetBoundingBoxMin(), VECTOR3(-0.5f, -0.5f, -0.5f));
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    actor->SetBoundingBoxMin(VECTOR3(-1.0f, 0.0f, -1.0f));
    ExpectNear(actor->GetBoundingBoxMin(), VECTOR3(-1.0f, 0.0f, -1.0f));
    ExpectNear(actor->GetBoundingBoxMax(), VECTOR3(0.5f, 0.5f, 0.5f));
    // This mode is stored as DETECTINGAME, and leaving Manually throws the manual box away.
    // Returning below therefore starts again from the default of 0.5 on either side, not from the
    // -1 set before.
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_DETECTINEDITOR);
    EXPECT_EQ(actor->GetBoundingBoxMode(), BBOXUPDATEMODE_DETECTINGAME);
    actor->SetBoundingBoxMode(BBOXUPDATEMODE_MANUALLY);
    ExpectNear(actor->GetBoundingBoxMin(), VECTOR3(-0.5f, -0.5f, -0.5f));
}

TEST_F(ActorTest, AnActorDeletedWhileActiveIsReportedAndDeactivatedFirst)
{
    // Created directly and not through the fixture's NewActor, because the test deletes it itself
    // while it is active.
    ACTOR* actor = new ACTOR();
    actor->SetName(CONSTANTSTRING<char>("a"));
    actor->Activate(true);
    delete actor;
    EXPECT_TRUE(Logged("__dt> Deleting an active object: a!! must have called activate(false) before!"));
}
