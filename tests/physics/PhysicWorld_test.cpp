// The field actor's force law by type, distance, band, opacity and scale, its radii and attributes through
// the interpreters; the world actor's first instance building the physics world, its writes reaching the
// manager, a second one discarded (its writes changing nothing), and the tear-down by the global world only.
#include <gtest/gtest.h>

#include "PhysicFixture.h"
#include "scripting/ScriptCalls.h"

class PhysicFieldTest : public PhysicTest
{
protected:
    PHYSICFIELD* Field(const char* name, const VECTOR3& position = VECTOR3(0, 0, 0))
    {
        PHYSICFIELD* field = static_cast<PHYSICFIELD*>(g_scene->CreateActor("PHYSICFIELD"));
        field->SetName(CONSTANTSTRING<char>(name));
        field->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
        field->SetDeactivation(DEACTIVATIONOPTION_MANUALLY);
        field->SetPos(position);
        return field;
    }

    static VECTOR3 Force(const PHYSICFIELD* field, const VECTOR3& body, float mass = 1.0f)
    {
        VECTOR3 force(9, 9, 9);
        field->GetForceForOject(body, mass, &force, true);
        return force;
    }

    PHYSICWORLD* World(const char* name)
    {
        PHYSICWORLD* world = static_cast<PHYSICWORLD*>(g_scene->CreateActor("PHYSICWORLD"));
        world->SetName(CONSTANTSTRING<char>(name));
        return world;
    }

    void TearDown() override
    {
        g_scene->DeleteAllActors();
        EXPECT_EQ(PHYSICWORLD::GLOBALPHYSICWORLD, nullptr);
        PhysicTest::TearDown();
    }
};

TEST_F(PhysicFieldTest, TheDefaultFieldPullsFullyUpToItsRadius)
{
    PHYSICFIELD* field = Field("field", VECTOR3(1, 1, 1));
    EXPECT_EQ(field->GetFieldType(), PHYSICFIELDTYPE_CENTERACCELERATION);
    EXPECT_FLOAT_EQ(field->GetValue(), -10.0f);
    EXPECT_FLOAT_EQ(field->GetInsideRadius(), 10.0f);
    EXPECT_FLOAT_EQ(field->GetOutsideRadius(), 10.0f);
    EXPECT_EQ(field->GetFieldColor().g, 255);
    field->Activate(true);
    EXPECT_FLOAT_EQ(field->GetBand(), 0.0f);
    // A value of -10 pushes away from the centre: the body at 9.99 feels all of it, at 10 nothing.
    ExpectNear(Force(field, VECTOR3(10.99f, 1, 1)), VECTOR3(10, 0, 0));
    ExpectNear(Force(field, VECTOR3(11, 1, 1)), VECTOR3(0, 0, 0));
    // Nothing at the centre.
    ExpectNear(Force(field, VECTOR3(1, 1, 1)), VECTOR3(0, 0, 0));
}

TEST_F(PhysicFieldTest, ForcesByTypeAcrossTheBandWithTheOpacity)
{
    PHYSICFIELD* field = Field("field");
    field->SetFieldType(PHYSICFIELDTYPE_CENTERFORCE);
    field->SetValue(4.0f);
    field->SetInsideRadius(2.0f);
    field->SetOutsideRadius(6.0f);
    field->SetOpacity(0.5f);
    field->Activate(true);
    // Distance 4: factor (1 - 0.25 x 2) x 0.5; distance 1: full strength, the opacity not applied.
    ExpectNear(Force(field, VECTOR3(0, 0, 4)), VECTOR3(0, 0, -1));
    ExpectNear(Force(field, VECTOR3(0, -1, 0)), VECTOR3(0, 4, 0));
    // Independent of the mass here; proportional to it for a centre acceleration.
    ExpectNear(Force(field, VECTOR3(0, -1, 0), 2.0f), VECTOR3(0, 4, 0));
    field->SetFieldType(PHYSICFIELDTYPE_CENTERACCELERATION);
    ExpectNear(Force(field, VECTOR3(0, -1, 0), 2.0f), VECTOR3(0, 8, 0));
    ExpectNear(Force(field, VECTOR3(0, -1, 0), 1.0f), VECTOR3(0, 4, 0));

    // Along the forward axis as last refreshed: on activation and every step.
    field->SetFieldType(PHYSICFIELDTYPE_DIRECTION);
    ExpectNear(Force(field, VECTOR3(0, -1, 0)), VECTOR3(0, 0, 4));
    field->SetAng(QUATERNION(90.0f, 0.0f, 0.0f));
    // Not refreshed yet.
    ExpectNear(Force(field, VECTOR3(0, -1, 0)), VECTOR3(0, 0, 4));
    Frame(0.1f);
    ExpectNear(Force(field, VECTOR3(0, -1, 0)), QUATERNION(90.0f, 0.0f, 0.0f).GetForward() * 4.0f);
    field->SetFieldType(9);
    ExpectNear(Force(field, VECTOR3(0, -1, 0)), VECTOR3(0, 0, 0));
}

TEST_F(PhysicFieldTest, AScaledFieldMeasuresInItsOwnFrame)
{
    PHYSICFIELD* field = Field("field");
    field->SetFieldType(PHYSICFIELDTYPE_CENTERFORCE);
    field->SetValue(1.0f);
    field->SetInsideRadius(1.0f);
    field->SetOutsideRadius(1.6f);
    field->SetScale(VECTOR3(2, 1, 1));
    field->Activate(true);
    // 3 along x is 1.5 in the field's frame: inside the outside radius, 0.5 into the band of 0.6.
    const VECTOR3 force = Force(field, VECTOR3(3, 0, 0));
    ExpectNear(force, VECTOR3(-(1.0f - 0.5f / 0.6f), 0, 0));
    // 1.7 along y stays 1.7: outside.
    ExpectNear(Force(field, VECTOR3(0, 1.7f, 0)), VECTOR3(0, 0, 0));
    field->SetOutsideRadius(1.5f);
    // At the outside radius.
    ExpectNear(Force(field, VECTOR3(3, 0, 0)), VECTOR3(0, 0, 0));
}

TEST_F(PhysicFieldTest, RadiiAndAttributesThroughTheInterpreters)
{
    PHYSICFIELD* field = Field("field");
    const SAFEID id = field->GetSafeId();
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set InsideRadius 0", id));
    EXPECT_FLOAT_EQ(field->GetInsideRadius(), 0.001f);
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.OutsideRadius = -3", id));
    EXPECT_FLOAT_EQ(field->GetOutsideRadius(), 0.001f);
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set OutsideRadius 5", id));
    EXPECT_FLOAT_EQ(field->GetBand(), 5.0f - 0.001f);
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set DisplayField true", id));
    EXPECT_FALSE(field->GetDisplayField());
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set FieldType Direction", id));
    EXPECT_EQ(field->GetFieldType(), PHYSICFIELDTYPE_DIRECTION);
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.Value = 7.5", id));
    EXPECT_FLOAT_EQ(field->GetValue(), 7.5f);
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.FieldColor = CreateRgb(9, 8, 7)", id));
    EXPECT_EQ(field->GetFieldColor().r, 9);

    PHYSICFIELD* copy = Field("copy");
    ASSERT_TRUE(copy->DoCloneAttributes(field));
    EXPECT_EQ(copy->GetFieldType(), PHYSICFIELDTYPE_DIRECTION);
    EXPECT_FLOAT_EQ(copy->GetValue(), 7.5f);
    EXPECT_FLOAT_EQ(copy->GetInsideRadius(), 0.001f);
    EXPECT_FLOAT_EQ(copy->GetOutsideRadius(), 5.0f);
    EXPECT_EQ(copy->GetFieldColor().b, 7);

    // Registered while active only.
    field->Activate(true);
    copy->Activate(true);
    EXPECT_EQ(g_PHYSICManager->GetFieldActors().size(), 2u);
    field->Activate(false);
    ASSERT_EQ(g_PHYSICManager->GetFieldActors().size(), 1u);
    EXPECT_EQ(g_PHYSICManager->GetFieldActors()[0], copy);
}

TEST_F(PhysicFieldTest, TheFirstWorldActorBuildsTheWorldAndPassesItsWrites)
{
    PHYSICWORLD* world = World("world");
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(Logged("Creating physic world"));
    // Its defaults stay its own until written.
    ExpectNear(world->GetSpaceExtents(), VECTOR3(1000, 1000, 1000));
    ExpectNear(world->GetGravity(), VECTOR3(0, -9.81f, 0));
    EXPECT_FLOAT_EQ(world->GetWorldERP(), 0.2f);
    EXPECT_FLOAT_EQ(world->GetWorldMaxVel(), 100.0f);
    world->OnCreate();
    EXPECT_TRUE(Logged("PHYSICWORLD::OnCreate - Init Physics"));
    EXPECT_EQ(PHYSICWORLD::GLOBALPHYSICWORLD, world);
    EXPECT_TRUE(g_PHYSICManager->IsInitialised());
    ExpectNear(g_PHYSICManager->GetSpaceExtents(), VECTOR3(200, 200, 200));

    const SAFEID id = world->GetSafeId();
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.Gravity = CreateV3(0, -2, 0)", id));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set WorldCFM 0.5", id));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set WorldMaxVel 7", id));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set LinearAirDamping 0.25", id));
    ExpectNear(g_PHYSICManager->GetGravity(), VECTOR3(0, -2, 0));
    ExpectNear(world->GetGravity(), VECTOR3(0, -2, 0));
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldCFM(), 0.5f);
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldMaxVel(), 7.0f);
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetLinearAirDamping(), 0.25f);
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.SpaceExtents = CreateV3(10, 20, 30)", id));
    EXPECT_TRUE(g_PHYSICManager->IsResetPending());
    ExpectNear(g_PHYSICManager->GetSpaceExtents(), VECTOR3(10, 20, 30));

    // Destroying the global world tears the physics world down; the next world actor builds it again.
    g_scene->DeleteActor(id);
    EXPECT_TRUE(Logged("Destroying physic world"));
    EXPECT_EQ(PHYSICWORLD::GLOBALPHYSICWORLD, nullptr);
    EXPECT_FALSE(g_PHYSICManager->IsInitialised());
    PHYSICWORLD* next = World("next");
    next->OnCreate();
    EXPECT_EQ(PHYSICWORLD::GLOBALPHYSICWORLD, next);
    EXPECT_TRUE(g_PHYSICManager->IsInitialised());
}

TEST_F(PhysicFieldTest, ASecondWorldActorIsDiscardedAndItsWritesChangeNothing)
{
    PHYSICMASTER* wood = AddMaterial("wood");
    PHYSICWORLD* first = World("first");
    first->OnCreate();
    PHYSICLINK* link = g_PHYSICManager->GetNewLink(wood);
    ASSERT_NE(link, nullptr);
    m_log.Clear();

    PHYSICWORLD* second = World("second");
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set WorldERP 0.9", second->GetSafeId()));
    second->OnCreate();
    EXPECT_TRUE(Logged("There is more than one physic world in the scene (second) will be discarded"));
    EXPECT_FALSE(Logged("Init Physics"));
    EXPECT_TRUE(second->IsDiscarded());
    EXPECT_EQ(PHYSICWORLD::GLOBALPHYSICWORLD, first);
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.SpaceExtents = CreateV3(1, 1, 1)", second->GetSafeId()));
    // The actor keeps its own value.
    ExpectNear(second->GetSpaceExtents(), VECTOR3(1, 1, 1));
    ExpectNear(g_PHYSICManager->GetSpaceExtents(), VECTOR3(200, 200, 200));
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldERP(), 0.2f);
    EXPECT_FALSE(g_PHYSICManager->IsResetPending());
    PhysicsUpdate();
    EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 1u) << "no reset dropped the links";

    // Destroying it leaves the world built.
    g_scene->DeleteActor(second->GetSafeId());
    EXPECT_TRUE(g_PHYSICManager->IsInitialised());
    EXPECT_EQ(PHYSICWORLD::GLOBALPHYSICWORLD, first);
}
