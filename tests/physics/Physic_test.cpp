// The physics front: the defaults, the refusals without a solver, an actor's parts from its primitives with
// the mass shared by volume (a part without volume refused), the deferred deletion of links, constraints
// going with their links, the reset on a space change, field forces in the update and the field objects'
// force law.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Enters the expected sphere and capsule volumes, from which the tests work out the densities they
// compare.
constexpr float PI = 3.14159265358979f;
}

// The fixture creates and registers the manager but does not call InitPhysics, so these settings
// are read while no world is built.
TEST_F(PhysicTest, TheWorldAndTheMaterialsStartWithTheirDefaults)
{
    EXPECT_FALSE(g_PHYSICManager->IsInitialised());
    EXPECT_FALSE(g_PHYSICManager->IsResetPending());
    ExpectNear(g_PHYSICManager->GetGravity(), VECTOR3(0, -9.81f, 0));
    ExpectNear(g_PHYSICManager->GetSpaceExtents(), VECTOR3(200, 200, 200));
    ExpectNear(g_PHYSICManager->GetSpaceCenter(), VECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldERP(), 0.2f);
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldCFM(), 0.0001f);
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldCSL(), 0.001f);
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldMaxVel(), 100.0f);
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetLinearAirDamping(), 0.0f);
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetJitterVelocityDampingFactor(), 0.0f);
    // Wrapped in std::string so that the characters are compared and not two pointers.
    EXPECT_EQ(std::string(g_PHYSICManager->GetResourceTypeCode()), "PHYS");
    EXPECT_EQ(g_PHYSICManager->GetMastersCmdTypeToSave(), CMDTYPE_PHYSICMASTERId);

    PHYSICMASTER* wood = static_cast<PHYSICMASTER*>(g_PHYSICManager->AddMaster("wood"));
    EXPECT_FLOAT_EQ(wood->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(wood->GetFriction(), 0.5f);
    EXPECT_FLOAT_EQ(wood->GetRestitution(), 0.0f);
    EXPECT_EQ(wood->GetContactsForPair(), 0);
    EXPECT_EQ(wood->GetType(), PHYSICTYPE_DYNAMIC);

    // Through the interpreters; a user body has no mass.
    const SAFEID id = wood->GetSafeId();
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set Mass 5", id));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set Friction 0.25", id));
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.Restitution = 0.75", id));
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.ContactsForPair = 4", id));
    EXPECT_FLOAT_EQ(wood->GetMass(), 5.0f);
    // The mass was 5 just above, so the 0 read below comes from the type change alone, with no
    // write to the mass.
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set Type user", id));
    EXPECT_EQ(wood->GetType(), PHYSICTYPE_USER);
    EXPECT_FLOAT_EQ(wood->GetMass(), 0.0f);

    PHYSICMASTER* copy = static_cast<PHYSICMASTER*>(g_PHYSICManager->AddMaster("copy"));
    // The compared values (0.25, 0.75, 4, user) all differ from a new material's defaults, so an
    // attribute the clone left out would show.
    ASSERT_TRUE(copy->DoCloneAttributes(wood));
    EXPECT_FLOAT_EQ(copy->GetFriction(), 0.25f);
    EXPECT_FLOAT_EQ(copy->GetRestitution(), 0.75f);
    EXPECT_EQ(copy->GetContactsForPair(), 4);
    EXPECT_EQ(copy->GetType(), PHYSICTYPE_USER);

    // A link copies its master's mass and type.
    wood->SetType(PHYSICTYPE_PARTICLE);
    // Written after the type has left user, under which the mass read 0.
    wood->SetMass(2.5f);
    PHYSICLINK* link = g_PHYSICManager->GetNewLink(wood->GetIndexId());
    ASSERT_NE(link, nullptr);
    EXPECT_FLOAT_EQ(link->m_mass, 2.5f);
    EXPECT_EQ(link->m_type, PHYSICTYPE_PARTICLE);
    EXPECT_EQ(link->m_master, wood->GetIndexId());
    // A new link belongs to no actor yet; the tie is made later, by SetUpLinkForActor.
    EXPECT_FALSE(link->m_actor.Valid());
    EXPECT_EQ(link->m_solverIndex, -1);
    // An id that finds no master gives a null link and a log line, so callers have to test the
    // result.
    EXPECT_EQ(g_PHYSICManager->GetNewLink(SAFEID::NOTVALID), nullptr);
    EXPECT_TRUE(Logged("GetNewLink> Could not find physic master for new link"));
}

TEST_F(PhysicTest, WithoutASolverSetUpsAndConstraintsAreRefused)
{
    PHYSICMASTER* wood = AddMaterial("wood");
    PHYSICLINK* a = g_PHYSICManager->GetNewLink(wood);
    PHYSICLINK* b = g_PHYSICManager->GetNewLink(wood);
    PHYSICPART part;
    part.m_kind = PHYSICPARTSHAPE_SPHERE;
    // One valid part but no world yet: InitPhysics has not run, and that alone is enough for the
    // refusal.
    EXPECT_FALSE(g_PHYSICManager->SetUpLink(a, 1, &part, MATRIX4::IDENTITY, nullptr));
    EXPECT_TRUE(Logged("SetUpLink> physics are not ready, we got a null link or the link was ready"));
    // The world is still not built, yet the message is about the part count, so that check is not
    // hidden behind the readiness check.
    EXPECT_FALSE(g_PHYSICManager->SetUpLink(a, 0, &part, MATRIX4::IDENTITY, nullptr));
    EXPECT_TRUE(Logged("SetUpLink> cannot set up a link if it has 0 physic parts (no colliders on actor!?), "
                       "actor=<null>"));
    g_PHYSICManager->InitPhysics();
    // Emptied so that the count of 0 below covers the next request and nothing logged earlier.
    m_log.Clear();
    EXPECT_FALSE(g_PHYSICManager->SetUpLink(a, 1, &part, MATRIX4::IDENTITY, nullptr));
    EXPECT_EQ(m_log.Count(), 0u) << "a well-formed request: the hook refuses, nothing to log";
    // A refused link stays not ready, which is why the same link can be handed in again further
    // down.
    EXPECT_FALSE(a->IsReady());
    EXPECT_EQ(g_PHYSICManager->CreateConstraint(PHYSICCONSTRAINTTYPE_BALL, a, b, MATRIX4::IDENTITY,
                                                MATRIX4::IDENTITY, nullptr, 0),
              nullptr);
    EXPECT_EQ(g_PHYSICManager->GetConstraintCount(), 0u);
    // A second call on a built world is answered with a message.
    g_PHYSICManager->InitPhysics();
    EXPECT_TRUE(Logged("InitPhysics> Trying to init physics while they are already built"));

    // The link holds its master by index id, so it outlives the material; the next set-up looks
    // the master up and finds none.
    ASSERT_TRUE(g_PHYSICManager->RemoveMaster(wood->GetIndexId()));
    EXPECT_FALSE(g_PHYSICManager->SetUpLink(a, 1, &part, MATRIX4::IDENTITY, nullptr));
    EXPECT_TRUE(Logged("SetUpLink> null physic master"));
}

TEST_F(PhysicSolverTest, AnActorsPartsShareTheMassByVolume)
{
    g_PHYSICManager->InitPhysics();
    PHYSICMASTER* stone = AddMaterial("stone", 10.0f);
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 2);
    CPRIMITIVE3MASTER* crate = AddPrimitive("crate", CPRIMITIVE3TYPE_OOBOX, 4, 8);
    // A sphere of radius 1 in slot 0 and a box of 1 x 2 x 3 in slot 2.
    RECORDINGACTOR* body = Body("body", ball, VECTOR3(5, 6, 7));
    body->SetResourcesScale(0, VECTOR3(2, 2, 2));
    body->SetResources(2, CONSTANTSTRING<char>(crate->GetFullName()));
    body->SetResourcesScale(2, VECTOR3(1, 2, 3));
    body->SetResourcesPos(2, VECTOR3(1, 0, 0));
    CollisionFrame();
    PHYSICLINK* link = g_PHYSICManager->GetNewLink(stone);
    ASSERT_TRUE(g_PHYSICManager->SetUpLinkForActor(body, link));
    EXPECT_EQ(link->m_actor, body->GetSafeId());
    const std::vector<PHYSICPART>& parts = Solver()->m_parts;
    ASSERT_EQ(parts.size(), 2u);
    // Sphere 4.189 plus box 6 gives 10.189, so the density is about 0.981: the sphere weighs about
    // 4.11 and the box 5.89, together the material's 10.
    const float density = 10.0f / (4.0f / 3.0f * PI + 6.0f);
    EXPECT_EQ(parts[0].m_kind, PHYSICPARTSHAPE_SPHERE);
    // The slot's scale of 2 is the diameter, and the part carries the radius, 1.
    EXPECT_NEAR(parts[0].m_size.x, 1.0f, 1e-5f);
    EXPECT_NEAR(parts[0].m_density, density, 1e-5f);
    EXPECT_EQ(parts[0].m_group, 1);
    EXPECT_EQ(parts[0].m_mask, 2);
    EXPECT_EQ(parts[0].m_slot, 0);
    EXPECT_EQ(parts[1].m_kind, PHYSICPARTSHAPE_BOX);
    // A box carries its full edge lengths, not halves, hence the volume of 1 x 2 x 3 = 6 above.
    ExpectNear(parts[1].m_size, VECTOR3(1, 2, 3));
    EXPECT_NEAR(parts[1].m_density, density, 1e-5f);
    EXPECT_EQ(parts[1].m_group, 4);
    // The actor's slot number and not the index in the list: slot 1 is empty and skipped, so the
    // second part reports 2.
    EXPECT_EQ(parts[1].m_slot, 2);
    // Relative to the actor; the body's own position (5, 6, 7) does not enter.
    ExpectNear(parts[1].m_local.GetTranslate(), VECTOR3(1, 0, 0));

    // A capsule alone takes the whole mass; the slot's offset is scaled by the actor's scale.
    CPRIMITIVE3MASTER* pill = AddPrimitive("pill", CPRIMITIVE3TYPE_CAPSULE, 1, 1);
    RECORDINGACTOR* tall = Body("tall", pill, VECTOR3(0, 0, 0), VECTOR3(2, 2, 2));
    tall->SetResourcesScale(0, VECTOR3(0.5f, 1, 0.5f));
    tall->SetResourcesPos(0, VECTOR3(1, 2, 3));
    tall->SetResourcesAng(0, QUATERNION(90.0f, 0.0f, 0.0f));
    CollisionFrame();
    ASSERT_TRUE(g_PHYSICManager->SetUpLinkForActor(tall, g_PHYSICManager->GetNewLink(stone)));
    ASSERT_EQ(Solver()->m_parts.size(), 1u);
    const PHYSICPART& capsule = Solver()->m_parts[0];
    EXPECT_EQ(capsule.m_kind, PHYSICPARTSHAPE_CAPSULE);
    // Slot scale 0.5 times actor scale 2 is a diameter of 1, so the radius is 0.5; the length is 1
    // x 2 = 2.
    EXPECT_NEAR(capsule.m_size.x, 0.5f, 1e-5f);
    EXPECT_NEAR(capsule.m_size.y, 2.0f, 1e-5f);
    // The length of 2 is the cylinder without its caps: the two half spheres add 0.524 to the
    // cylinder's 1.571, about 2.094 in all and a density near 4.77.
    const float capsuleVolume = 4.0f / 3.0f * PI * 0.125f + PI * 0.25f * 2.0f;
    EXPECT_NEAR(capsule.m_density, 10.0f / capsuleVolume, 1e-4f);
    ExpectNear(capsule.m_local.GetTranslate(), VECTOR3(2, 4, 6));
    // Its rotation is the slot's.
    MATRIX4 rotation = capsule.m_local;
    // Clears the offset (2, 4, 6) from the copy, so that the rotation alone is compared, by where
    // it sends the forward axis.
    rotation.ModifyTranslation(0.0f, 0.0f, 0.0f);
    ExpectNear(rotation.GetTransformedAsRotation(VECTOR3(0, 0, 1)),
               QUATERNION(90.0f, 0.0f, 0.0f).GetForward());
}

TEST_F(PhysicSolverTest, PlanesSegmentsAndPartsWithoutVolumeGiveNoPart)
{
    g_PHYSICManager->InitPhysics();
    PHYSICMASTER* stone = AddMaterial("stone", 10.0f);
    CPRIMITIVE3MASTER* ground = AddPrimitive("ground", CPRIMITIVE3TYPE_PLANE, 1, 1);
    RECORDINGACTOR* flat = Body("flat", ground, VECTOR3(0, 0, 0));
    CollisionFrame();
    // The plane yields no part, so the request reaches the set-up with a count of 0 and is refused
    // there, with the actor's name in the message.
    EXPECT_FALSE(g_PHYSICManager->SetUpLinkForActor(flat, g_PHYSICManager->GetNewLink(stone)));
    EXPECT_TRUE(Logged("SetUpLink> cannot set up a link if it has 0 physic parts (no colliders on actor!?), "
                       "actor=flat"));

    // A box with no depth would share the mass by dividing by nothing: refused with a message.
    CPRIMITIVE3MASTER* crate = AddPrimitive("crate", CPRIMITIVE3TYPE_OOBOX, 1, 1);
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 1);
    RECORDINGACTOR* sheet = Body("sheet", crate, VECTOR3(0, 0, 0));
    sheet->SetResourcesScale(0, VECTOR3(1, 1, 0));
    sheet->SetResources(1, CONSTANTSTRING<char>(ball->GetFullName()));
    CollisionFrame();
    // Refusing one part does not refuse the body: the sphere in slot 1 remains, and the set-up
    // succeeds with it.
    ASSERT_TRUE(g_PHYSICManager->SetUpLinkForActor(sheet, g_PHYSICManager->GetNewLink(stone)));
    EXPECT_TRUE(Logged("SetUpLinkForActor> a physic part of zero volume in slot 0 is refused, actor=sheet"));
    ASSERT_EQ(Solver()->m_parts.size(), 1u);
    EXPECT_EQ(Solver()->m_parts[0].m_kind, PHYSICPARTSHAPE_SPHERE);
    // The ball keeps its default scale and has radius 0.5, so 0.5 cubed is 0.125. The refused box
    // takes no share: the sphere gets the whole mass, a density of about 19.1.
    const float volume = 4.0f / 3.0f * PI * 0.125f;
    EXPECT_NEAR(Solver()->m_parts[0].m_density, 10.0f / volume, 1e-3f);
    EXPECT_TRUE(std::isfinite(Solver()->m_parts[0].m_density));

    EXPECT_FALSE(g_PHYSICManager->SetUpLinkForActor(nullptr, g_PHYSICManager->GetNewLink(stone)));
    EXPECT_TRUE(Logged("SetUpLinkForActor> null actor"));
    EXPECT_FALSE(g_PHYSICManager->SetUpLinkForActor(sheet, nullptr));
    EXPECT_TRUE(Logged("SetUpLinkForActor> null physic master"));
}

// DeleteLink takes the link off the list at once but delays its destruction, so a pointer to it
// stays usable for a few more updates.
TEST_F(PhysicTest, ALinkGivenBackIsDestroyedInTheFourthUpdateThatMoves)
{
    PHYSICMASTER* wood = AddMaterial("wood");
    g_PHYSICManager->InitPhysics();
    PHYSICLINK* link = g_PHYSICManager->GetNewLink(wood);
    g_PHYSICManager->DeleteLink(link);
    EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 0u);
    EXPECT_EQ(g_PHYSICManager->GetPendingDeletionCount(), 1u);
    // The pointer is still good here because destruction is deferred; a second entry for it would
    // mean destroying the same link twice.
    g_PHYSICManager->DeleteLink(link);
    EXPECT_EQ(g_PHYSICManager->GetPendingDeletionCount(), 1u) << "a link not in the list is ignored";
    // Paused updates do not age it.
    PhysicsUpdate(0.0f);
    PhysicsUpdate(0.0f);
    for (int update = 1; update <= 3; ++update)
    {
        // The default step of 0.1 counts as moving, unlike the two steps of 0 above.
        PhysicsUpdate();
        EXPECT_EQ(PLACEDLINK::s_destroyed, 0) << "update " << update;
    }
    PhysicsUpdate();
    EXPECT_EQ(PLACEDLINK::s_destroyed, 1);
    EXPECT_EQ(g_PHYSICManager->GetPendingDeletionCount(), 0u);

    // Nor do updates while the world is not built; tearing it down gives back the links left.
    PHYSICLINK* other = g_PHYSICManager->GetNewLink(wood);
    ASSERT_NE(other, nullptr);
    // Tearing down does not destroy the link on the spot either; it joins the same pending list as
    // one given back by hand.
    g_PHYSICManager->DestroyPhysics();
    EXPECT_TRUE(Logged("Destroying Physics"));
    EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 0u);
    EXPECT_EQ(g_PHYSICManager->GetPendingDeletionCount(), 1u);
    // Five updates are more than the four a link needs in a built world, so an unchanged counter
    // shows that the wait stands still.
    for (int update = 0; update < 5; ++update)
        PhysicsUpdate();
    EXPECT_EQ(PLACEDLINK::s_destroyed, 1);
    g_PHYSICManager->InitPhysics();
    for (int update = 0; update < 4; ++update)
        PhysicsUpdate();
    // The counter runs on from the first link, so 2 means one more destruction.
    EXPECT_EQ(PLACEDLINK::s_destroyed, 2);
}

TEST_F(PhysicSolverTest, GivingBackALinkRemovesEveryConstraintOnIt)
{
    PHYSICMASTER* wood = AddMaterial("wood");
    g_PHYSICManager->InitPhysics();
    PHYSICLINK* a = g_PHYSICManager->GetNewLink(wood);
    PHYSICLINK* b = g_PHYSICManager->GetNewLink(wood);
    PHYSICLINK* c = g_PHYSICManager->GetNewLink(wood);
    const MATRIX4& I = MATRIX4::IDENTITY;
    // Link a is the first link of this constraint and the second of the next, so the removal has
    // to look at both ends.
    ASSERT_NE(g_PHYSICManager->CreateConstraint(PHYSICCONSTRAINTTYPE_BALL, a, b, I, I, nullptr, 0), nullptr);
    ASSERT_NE(g_PHYSICManager->CreateConstraint(PHYSICCONSTRAINTTYPE_HINGE, c, a, I, I, nullptr, 0), nullptr);
    PHYSICCONSTRAINT* kept =
        g_PHYSICManager->CreateConstraint(PHYSICCONSTRAINTTYPE_CONE, b, c, I, I, nullptr, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_type, PHYSICCONSTRAINTTYPE_CONE);
    g_PHYSICManager->DeleteLink(a);
    EXPECT_EQ(g_PHYSICManager->GetConstraintCount(), 1u);
    // The clean-up hook ran once for each of the two removed constraints.
    EXPECT_EQ(Solver()->m_cleaned, 2);
    EXPECT_EQ(kept->m_linkA, b);

    // Cleaning runs the hook and drops both links; the caller deletes the constraint.
    g_PHYSICManager->CleanConstraint(kept);
    EXPECT_EQ(kept->m_linkA, nullptr);
    EXPECT_EQ(kept->m_linkB, nullptr);
    EXPECT_EQ(Solver()->m_cleaned, 3);
    // Null is ignored: the hook does not run and the counter stays at 3.
    g_PHYSICManager->CleanConstraint(nullptr);
    EXPECT_EQ(Solver()->m_cleaned, 3);
}

TEST_F(PhysicTest, ASpaceChangeRebuildsTheWorldInTheNextUpdate)
{
    PHYSICMASTER* wood = AddMaterial("wood");
    // Not built: the pending reset builds it.
    g_PHYSICManager->SetSpaceCenter(VECTOR3(1, 2, 3));
    EXPECT_TRUE(g_PHYSICManager->IsResetPending());
    PhysicsUpdate();
    EXPECT_TRUE(g_PHYSICManager->IsInitialised());
    EXPECT_FALSE(g_PHYSICManager->IsResetPending());
    EXPECT_TRUE(Logged("UpdatePhysics> Reseting physics"));

    g_PHYSICManager->GetNewLink(wood);
    // Emptied so that the reset message expected below must come from the second reset and not
    // from the first.
    m_log.Clear();
    g_PHYSICManager->SetSpaceExtents(VECTOR3(50, 60, 70));
    // The getter returns the new extents at once, while the world itself waits for the update.
    ExpectNear(g_PHYSICManager->GetSpaceExtents(), VECTOR3(50, 60, 70));
    EXPECT_TRUE(g_PHYSICManager->IsInitialised()) << "nothing happens before the update";
    // The pending reset destroys the built world and builds it again within this one update.
    PhysicsUpdate();
    EXPECT_TRUE(Logged("UpdatePhysics> Reseting physics"));
    EXPECT_TRUE(Logged("Destroying Physics"));
    EXPECT_TRUE(g_PHYSICManager->IsInitialised());
    EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 0u) << "the links went with the old world";

    // The other settings store the value only.
    g_PHYSICManager->SetGravity(VECTOR3(0, -1, 0));
    g_PHYSICManager->SetWorldERP(0.5f);
    EXPECT_FALSE(g_PHYSICManager->IsResetPending());
    ExpectNear(g_PHYSICManager->GetGravity(), VECTOR3(0, -1, 0));
    EXPECT_FLOAT_EQ(g_PHYSICManager->GetWorldERP(), 0.5f);
}

TEST_F(PhysicTest, FieldActorsPushMovingBodiesInEveryUpdate)
{
    PHYSICMASTER* rock = AddMaterial("rock", 2.0f);
    PHYSICMASTER* wall = AddMaterial("wall");
    // Has to precede GetNewLink, since a link copies its master's type when it is made.
    wall->SetType(PHYSICTYPE_STATIC);
    g_PHYSICManager->InitPhysics();
    PHYSICFIELD* field = static_cast<PHYSICFIELD*>(g_scene->CreateActor("PHYSICFIELD"));
    ASSERT_NE(field, nullptr);
    field->SetName(CONSTANTSTRING<char>("pull"));
    field->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
    field->SetDeactivation(DEACTIVATIONOPTION_MANUALLY);
    // Activation registers the field with the manager. It keeps its defaults: at the origin, value
    // -10, both radii 10.
    field->Activate(true);
    ASSERT_EQ(g_PHYSICManager->GetFieldActors().size(), 1u);

    // A placed link reads this position in its constructor, so it must be set before each
    // GetNewLink. The first two links share a place at distance 5, inside the radius, and differ
    // by material.
    PLACEDLINK::s_nextPosition = VECTOR3(3, 0, 4);
    PLACEDLINK* near = Placed(g_PHYSICManager->GetNewLink(rock));
    PLACEDLINK* still = Placed(g_PHYSICManager->GetNewLink(wall));
    PLACEDLINK::s_nextPosition = VECTOR3(30, 0, 40);
    // At distance 50, far outside the radius of 10.
    PLACEDLINK* far = Placed(g_PHYSICManager->GetNewLink(rock));
    PhysicsUpdate();
    // Centre acceleration, value -10, mass 2: 20 away from the centre.
    ASSERT_EQ(near->m_forces.size(), 1u);
    // The unit vector towards the centre, (-0.6, 0, -0.8), times value -10 and mass 2 gives (12,
    // 0, 16), which points outwards.
    ExpectNear(near->m_forces[0], VECTOR3(-3, 0, -4) * (1.0f / 5.0f) * -20.0f);
    EXPECT_TRUE(still->m_forces.empty()) << "static bodies are not pushed";
    EXPECT_TRUE(far->m_forces.empty()) << "no zero force is applied";
    PhysicsUpdate(0.0f);
    EXPECT_EQ(near->m_forces.size(), 1u) << "nothing while paused";

    field->Activate(false);
    EXPECT_TRUE(g_PHYSICManager->GetFieldActors().empty());
    PhysicsUpdate();
    EXPECT_EQ(near->m_forces.size(), 1u);
}

// Fills the field object by hand and needs no scene or manager. Type 0 scales with the mass (4 x 3
// = 12), type 1 ignores it, type 2 follows the forward axis, and the unknown type 7 gives no
// force.
TEST(PhysicFieldObject, ForceLawByTypeAndDistance)
{
    PHYSICFIELDOBJECT field;
    field.m_position = VECTOR3(0, 0, 0);
    field.m_value = 4.0f;
    field.m_insideRadius = 2.0f;
    field.m_outsideRadius = 6.0f;
    // One over the width of the band, 1 / (6 - 2); it has to agree with the two radii set above.
    field.m_inverseBand = 0.25f;
    field.m_transform = QUATERNION(90.0f, 0.0f, 0.0f).GetTransformationMatrix();
    // Starts non-zero and is reused by every case, so a result that was added to it or left
    // unwritten would show.
    VECTOR3 force(9, 9, 9);
    const struct
    {
        int type;
        VECTOR3 body;
        float mass;
        VECTOR3 expected;
    } cases[] = {
        // Towards the centre by mass, at full strength inside the inside radius.
        {0, VECTOR3(1, 0, 0), 3.0f, VECTOR3(-12, 0, 0)},
        // Half-way across the band: factor 1 - 0.25 x 2.
        {0, VECTOR3(0, 4, 0), 1.0f, VECTOR3(0, -2, 0)},
        {1, VECTOR3(0, 0, -4), 5.0f, VECTOR3(0, 0, 2)},
        // Along the transform's forward axis, whatever the direction of the body.
        {2, VECTOR3(0, 4, 0), 1.0f, QUATERNION(90.0f, 0.0f, 0.0f).GetForward() * 2.0f},
        {7, VECTOR3(1, 0, 0), 1.0f, VECTOR3(0, 0, 0)},
        // At the outside radius or at the centre: nothing.
        {1, VECTOR3(6, 0, 0), 1.0f, VECTOR3(0, 0, 0)},
        {1, VECTOR3(0, 0, 0), 1.0f, VECTOR3(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        field.m_fieldType = c.type;
        // With the last argument true, a body at or beyond the outside radius gets a zero force.
        field.GetForceForOject(c.body, c.mass, &force, true);
        ExpectNear(force, c.expected);
    }
    // Without the range check the band's factor stops at 0.
    field.m_fieldType = 1;
    // At distance 10 the factor would be 1 - 0.25 x 8 = -1, turning the pull into a push; stopping
    // at 0 prevents that.
    field.GetForceForOject(VECTOR3(10, 0, 0), 1.0f, &force, false);
    ExpectNear(force, VECTOR3(0, 0, 0));
}
