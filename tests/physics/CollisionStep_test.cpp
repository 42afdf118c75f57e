// The collision step: groups and masks decide who receives a contact, the same-actor filter, world against
// screen tests and the screen boxes, unregistered copies, a change of kind, delivery once per pair and step
// with deletions held, the masters' attributes through the interpreters, and the shut-down with copies
// registered.
#include <gtest/gtest.h>

#include <cmath>

#include "CollisionFixture.h"
#include "physics/SpecialActors.h"
#include "physics/Trigger.h"
#include "scene/Camera.h"
#include "scripting/ScriptCalls.h"

namespace
{
const VECTOR3 ONE(1.0f, 1.0f, 1.0f);
}

TEST_F(CollisionTest, TheMaskOfTheReceiverMustSelectTheOthersGroup)
{
    // A wants group 1, B is in group 1 and wants nothing: only A receives.
    CPRIMITIVE3MASTER* seeker = AddPrimitive("seeker", CPRIMITIVE3TYPE_SPHERE, 0, 1);
    CPRIMITIVE3MASTER* target = AddPrimitive("target", CPRIMITIVE3TYPE_SPHERE, 1, 0);
    RECORDINGACTOR* a = Body("a", seeker, VECTOR3(0, 0, 0));
    RECORDINGACTOR* b = Body("b", target, VECTOR3(0.9f, 0, 0));
    CollisionFrame();
    ASSERT_EQ(a->m_world.size(), 1u);
    EXPECT_EQ(a->m_world[0].m_receiver, CopyOf(a));
    EXPECT_EQ(a->m_world[0].m_other, CopyOf(b));
    EXPECT_TRUE(b->m_world.empty());

    // Both masks matching: two contacts, the older copy's first (b is the newer, so the pair is (b, a)).
    seeker->SetCollisionGroup(2);
    target->SetCollisionMask(2);
    CollisionFrame();
    const std::vector<CONTACT3>& contacts = g_CPRIMITIVE3Manager->GetWorldContacts();
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].m_receiver, CopyOf(b)) << "the pair's first copy, the newest registered, first";
    EXPECT_EQ(contacts[1].m_receiver, CopyOf(a));
    EXPECT_EQ(a->m_world.size(), 2u) << "one contact per pair and step";
    EXPECT_EQ(b->m_world.size(), 1u);

    // Apart: nothing more.
    b->SetPos(VECTOR3(1.01f, 0, 0));
    CollisionFrame();
    EXPECT_TRUE(g_CPRIMITIVE3Manager->GetWorldContacts().empty());
    EXPECT_EQ(a->m_world.size(), 2u);

    // Groups and masks that select nobody: no test at all (a test of these kinds would log).
    CPRIMITIVE3MASTER* ground = AddPrimitive("ground", CPRIMITIVE3TYPE_PLANE, 4, 4);
    CPRIMITIVE3MASTER* pill = AddPrimitive("pill", CPRIMITIVE3TYPE_CAPSULE, 8, 8);
    Body("floor", ground, VECTOR3(0, 0, 0));
    Body("pill", pill, VECTOR3(0, 0, 0));
    CollisionFrame();
    EXPECT_FALSE(Logged("NoCollisionTest"));
}

TEST_F(CollisionTest, CopiesOnOneActorOrOnNoActorNeverTouch)
{
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 1);
    RECORDINGACTOR* twin = Body("twin", ball, VECTOR3(50, 0, 0));
    twin->SetResources(1, CONSTANTSTRING<char>(ball->GetFullName()));
    ASSERT_NE(CopyOf(twin, 1), nullptr);
    EXPECT_EQ(g_CPRIMITIVE3Manager->GetRegistered().GetCount(), 2);

    // Two copies on no actor, both at the origin.
    RESOURCE* loose1 = ball->GetUnusedCopy();
    RESOURCE* loose2 = ball->GetUnusedCopy();
    loose1->Activate(true);
    loose2->Activate(true);
    EXPECT_EQ(g_CPRIMITIVE3Manager->GetRegistered().GetCount(), 4);
    CollisionFrame();
    EXPECT_TRUE(g_CPRIMITIVE3Manager->GetWorldContacts().empty());
    EXPECT_TRUE(twin->m_world.empty());
    loose1->Release();
    loose2->Release();
    EXPECT_EQ(g_CPRIMITIVE3Manager->GetRegistered().GetCount(), 2) << "released copies leave the list";
}

TEST_F(CollisionTest, WorldAndScreenTestsAndTheScreenBoxes)
{
    // The main camera stands at the origin looking along +z.
    CPRIMITIVE3MASTER* both = AddPrimitive("both", CPRIMITIVE3TYPE_OOBOX, 1, 1, COLLISIONTEST_WORLDANDSCREEN);
    CPRIMITIVE3MASTER* screen = AddPrimitive("screen", CPRIMITIVE3TYPE_OOBOX, 1, 1, COLLISIONTEST_SCREEN);
    CPRIMITIVE3MASTER* world = AddPrimitive("world", CPRIMITIVE3TYPE_OOBOX, 1, 1, COLLISIONTEST_WORLD);
    RECORDINGACTOR* a = Body("a", both, VECTOR3(0, 0, 10));
    RECORDINGACTOR* b = Body("b", both, VECTOR3(0.5f, 0, 10));
    CollisionFrame();
    EXPECT_TRUE(CopyOf(a)->IsScreenBoxValid());
    EXPECT_EQ(a->m_world.size(), 1u);
    EXPECT_EQ(b->m_world.size(), 1u);
    EXPECT_EQ(a->m_screen.size(), 1u);
    EXPECT_EQ(b->m_screen.size(), 1u);

    // Apart in the world but one behind the other on screen: a screen contact only.
    b->SetPos(VECTOR3(0, 0, 20));
    CollisionFrame();
    EXPECT_EQ(a->m_world.size(), 1u);
    EXPECT_EQ(a->m_screen.size(), 2u);

    // Screen against World: neither test.
    a->SetPos(VECTOR3(-100, 0, 10));
    b->SetPos(VECTOR3(100, 0, 10));
    RECORDINGACTOR* s = Body("s", screen, VECTOR3(0, 0, 10));
    RECORDINGACTOR* w = Body("w", world, VECTOR3(0, 0, 10));
    CollisionFrame();
    EXPECT_TRUE(s->m_world.empty() && s->m_screen.empty());
    EXPECT_TRUE(w->m_world.empty() && w->m_screen.empty());
    EXPECT_FALSE(CopyOf(w)->IsScreenBoxValid()) << "a World primitive keeps no screen box";

    // Behind the camera: no screen box, no screen contact.
    RECORDINGACTOR* behind1 = Body("behind1", screen, VECTOR3(0, 0, -10));
    RECORDINGACTOR* behind2 = Body("behind2", screen, VECTOR3(0.2f, 0, -10));
    CollisionFrame();
    EXPECT_FALSE(CopyOf(behind1)->IsScreenBoxValid());
    EXPECT_TRUE(behind1->m_screen.empty() && behind2->m_screen.empty());

    // Planes and capsules have no screen box.
    CPRIMITIVE3MASTER* pill = AddPrimitive("pill", CPRIMITIVE3TYPE_CAPSULE, 2, 2, COLLISIONTEST_SCREEN);
    RECORDINGACTOR* capsule = Body("capsule", pill, VECTOR3(0, 0, 10));
    CollisionFrame();
    EXPECT_FALSE(CopyOf(capsule)->IsScreenBoxValid());
}

TEST_F(CollisionTest, ScreenBoxesFollowTheCameraProjection)
{
    CAMERA* camera = RENDERER::m_mainCamera;
    ASSERT_NE(camera, nullptr);
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 1, COLLISIONTEST_SCREEN);
    RECORDINGACTOR* actor = Body("ball", ball, VECTOR3(1, 0.5f, 10), VECTOR3(2, 2, 2));
    CollisionFrame();
    const CPRIMITIVE3RESOURCE* copy = CopyOf(actor);
    ASSERT_TRUE(copy->IsScreenBoxValid());
    VECTOR2 centre(0, 0), top(0, 0);
    camera->GetScreenPoint(VECTOR3(1, 0.5f, 10), &centre);
    camera->GetScreenPoint(VECTOR3(1, 0.5f, 10) + camera->GetUp().Normal(), &top);
    const OOBOX2& box = copy->GetScreenBox();
    EXPECT_NEAR(box.m_centre.x, centre.x, 1e-5f);
    EXPECT_NEAR(box.m_centre.y, centre.y, 1e-5f);
    const float h = centre.y - top.y;
    EXPECT_GT(h, 0.0f) << "screen y grows downwards";
    EXPECT_NEAR(box.m_extent[1], h, 1e-5f);
    EXPECT_NEAR(box.m_extent[0], h / camera->GetAspectRatio(), 1e-5f);

    // A box's screen box is centred on its projected centre and holds its projected corners.
    CPRIMITIVE3MASTER* crate = AddPrimitive("crate", CPRIMITIVE3TYPE_OOBOX, 1, 1, COLLISIONTEST_SCREEN);
    RECORDINGACTOR* boxActor = Body("crate", crate, VECTOR3(-1, 0, 8), VECTOR3(1, 2, 1));
    CollisionFrame();
    CPRIMITIVE3RESOURCE* boxCopy = CopyOf(boxActor);
    ASSERT_TRUE(boxCopy->IsScreenBoxValid());
    const OOBOX2& screenBox = boxCopy->GetScreenBox();
    camera->GetScreenPoint(VECTOR3(-1, 0, 8), &centre);
    EXPECT_NEAR(screenBox.m_centre.x, centre.x, 1e-5f);
    EXPECT_NEAR(screenBox.m_centre.y, centre.y, 1e-5f);
    // The tallest axis on screen is the box's up axis (2 high): the screen box's first axis is vertical, and
    // the half extents are half the spans of the projected corners, the first along that axis.
    EXPECT_NEAR(std::fabs(screenBox.m_axis[0].y), 1.0f, 1e-4f);
    const VECTOR3* corners = static_cast<OOBOX3*>(boxCopy->GetPrimitive())->GetCornersRef();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 8; ++i)
    {
        VECTOR2 p(0, 0);
        camera->GetScreenPoint(corners[i], &p);
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    EXPECT_NEAR(screenBox.m_extent[0], (maxY - minY) / 2, 1e-5f);
    EXPECT_NEAR(screenBox.m_extent[1], (maxX - minX) / 2, 1e-5f);
}

TEST_F(CollisionTest, AnUnregisteredCopyIsPlacedButNeverTested)
{
    CPRIMITIVE3MASTER* ghost = AddPrimitive("ghost", CPRIMITIVE3TYPE_SPHERE, 1, 1);
    ghost->SetRegisterInManager(false);
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 1);
    RECORDINGACTOR* a = Body("a", ghost, VECTOR3(3, 4, 5), VECTOR3(2, 2, 2));
    RECORDINGACTOR* b = Body("b", ball, VECTOR3(3, 4, 5));
    CollisionFrame();
    EXPECT_FALSE(CopyOf(a)->IsRegistered());
    const SPHERE3* sphere = static_cast<const SPHERE3*>(CopyOf(a)->GetPrimitive());
    ASSERT_NE(sphere, nullptr);
    ExpectNear(sphere->m_centre, VECTOR3(3, 4, 5));
    EXPECT_FLOAT_EQ(sphere->m_radius, 1.0f);
    EXPECT_TRUE(a->m_world.empty());
    EXPECT_TRUE(b->m_world.empty());

    // Moving the actor moves its primitive at the next step.
    a->SetPos(VECTOR3(-1, 0, 0));
    CollisionFrame();
    ExpectNear(sphere->m_centre, VECTOR3(-1, 0, 0));
}

TEST_F(CollisionTest, ANewKindRebuildsEveryCopysPrimitive)
{
    CPRIMITIVE3MASTER* shape = AddPrimitive("shape", CPRIMITIVE3TYPE_OOBOX, 1, 1);
    RECORDINGACTOR* a = Body("a", shape, VECTOR3(0, 0, 0));
    RECORDINGACTOR* b = Body("b", shape, VECTOR3(5, 0, 0));
    ASSERT_EQ(CopyOf(a)->GetPrimitive()->GetType(), CPRIMITIVE3TYPE_OOBOX);
    shape->SetPrimitiveType(CPRIMITIVE3TYPE_PLANE);
    for (const ACTOR* actor : {static_cast<ACTOR*>(a), static_cast<ACTOR*>(b)})
    {
        ASSERT_NE(CopyOf(actor)->GetPrimitive(), nullptr);
        EXPECT_EQ(CopyOf(actor)->GetPrimitive()->GetType(), CPRIMITIVE3TYPE_PLANE);
        EXPECT_TRUE(CopyOf(actor)->IsActive());
    }
    ExpectNear(shape->GetBoundingBoxMin(), VECTOR3(-50, 0, -50));
    ExpectNear(shape->GetBoundingBoxMax(), VECTOR3(50, 0, 50));
    // The plane goes through its actor, facing up.
    const PLANE3* plane = static_cast<const PLANE3*>(CopyOf(b)->GetPrimitive());
    ExpectNear(plane->m_normal, VECTOR3(0, 1, 0));

    shape->SetPrimitiveType(CPRIMITIVE3TYPE_CAPSULE);
    ExpectNear(shape->GetBoundingBoxMin(), VECTOR3(-0.5f, -1, -0.5f));
    ExpectNear(shape->GetBoundingBoxMax(), VECTOR3(0.5f, 1, 0.5f));

    // Segments cannot hang on actors: logged, no primitive, and the registered copy takes part in nothing.
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 1);
    Body("c", ball, VECTOR3(0, 0, 0));
    shape->SetPrimitiveType(CPRIMITIVE3TYPE_SEGMENT);
    EXPECT_TRUE(
        Logged("Error - CPRIMITIVE3RESOURCE::OnActivate> Primitive Segment not supported for attaching to "
               "actor"));
    EXPECT_TRUE(Logged("Switch used with default value in"));
    EXPECT_EQ(CopyOf(a)->GetPrimitive(), nullptr);
    // The box is left alone.
    ExpectNear(shape->GetBoundingBoxMax(), VECTOR3(0.5f, 1, 0.5f));
    CollisionFrame();
    EXPECT_TRUE(a->m_world.empty());
}

TEST_F(CollisionTest, DeletionsDuringDeliveryWaitUntilEveryContactIsHandedOut)
{
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 1);
    RECORDINGACTOR* a = Body("a", ball, VECTOR3(0, 0, 0));
    RECORDINGACTOR* b = Body("b", ball, VECTOR3(0.5f, 0, 0));
    RECORDINGACTOR* c = Body("c", ball, VECTOR3(0.25f, 0.25f, 0));
    const SAFEID aId = a->GetSafeId();
    int aContacts = 0;
    a->m_onContact = [&aContacts](const CONTACT3&) { ++aContacts; };
    // The pairs newest first: (c, b), (c, a), (b, a). c's first contact deletes a; its second, with a, still
    // finds a in the scene, inactive: the deletion waits for the end of the delivery.
    std::vector<bool> aThere;
    c->m_onContact = [aId, &aThere](const CONTACT3&)
    {
        aThere.push_back(g_scene->ActorGet(aId) != nullptr);
        g_scene->DeleteActor(aId);
    };
    CollisionFrame();
    EXPECT_EQ(aThere, (std::vector<bool>{true, true}));
    EXPECT_EQ(g_scene->ActorGet(aId), nullptr) << "deleted once the delivery is over";
    // a was deactivated at once, its copy leaving it: its own contacts of the delivery find no actor.
    EXPECT_EQ(aContacts, 0);
    EXPECT_EQ(b->m_world.size(), 2u);
    // The frame's contacts stay readable until the next pass: six, two per pair.
    const std::vector<CONTACT3>& contacts = g_CPRIMITIVE3Manager->GetWorldContacts();
    ASSERT_EQ(contacts.size(), 6u);
    EXPECT_EQ(contacts[0].m_receiver, CopyOf(c));
    EXPECT_EQ(contacts[0].m_other, CopyOf(b));
    EXPECT_EQ(contacts[1].m_receiver, CopyOf(b));
    EXPECT_FALSE(contacts[5].m_receiver->IsAttached());

    c->m_onContact = nullptr;
    CollisionFrame();
    EXPECT_EQ(g_CPRIMITIVE3Manager->GetWorldContacts().size(), 2u) << "b and c only";
    EXPECT_EQ(b->m_world.size(), 3u);
}

TEST_F(CollisionTest, MasterAttributesThroughTheInterpreters)
{
    CPRIMITIVE3MASTER* master = static_cast<CPRIMITIVE3MASTER*>(g_CPRIMITIVE3Manager->AddMaster("scripted"));
    // The defaults.
    EXPECT_EQ(master->GetPrimitiveType(), CPRIMITIVE3TYPE_OOBOX);
    EXPECT_EQ(master->GetCollisionGroup(), 0);
    EXPECT_EQ(master->GetCollisionMask(), 0);
    EXPECT_TRUE(master->GetRegisterInManager());
    EXPECT_EQ(master->GetBoxColor().g, 100);
    EXPECT_EQ(master->GetCollisionTest(), COLLISIONTEST_WORLD);

    const SAFEID id = master->GetSafeId();
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set PrimitiveType Capsule", id));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set CollisionGroup 6", id));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set CollisionMask 9", id));
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.Set RegisterInManager false", id));
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.CollisionTest = \"WorldAndScreen\"", id));
    ASSERT_TRUE(SCRIPTCALLS::RunLua("me.BoxColor = CreateRgb(1, 2, 3)", id));
    EXPECT_EQ(master->GetPrimitiveType(), CPRIMITIVE3TYPE_CAPSULE);
    EXPECT_EQ(master->GetCollisionGroup(), 6);
    EXPECT_EQ(master->GetCollisionMask(), 9);
    EXPECT_FALSE(master->GetRegisterInManager());
    EXPECT_EQ(master->GetCollisionTest(), COLLISIONTEST_WORLDANDSCREEN);
    EXPECT_EQ(master->GetBoxColor().b, 3);

    CPRIMITIVE3MASTER* clone = static_cast<CPRIMITIVE3MASTER*>(g_CPRIMITIVE3Manager->AddMaster("clone"));
    ASSERT_TRUE(clone->DoCloneAttributes(master));
    EXPECT_EQ(clone->GetPrimitiveType(), CPRIMITIVE3TYPE_CAPSULE);
    EXPECT_EQ(clone->GetCollisionGroup(), 6);
    EXPECT_EQ(clone->GetCollisionMask(), 9);
    EXPECT_FALSE(clone->GetRegisterInManager());
    EXPECT_EQ(clone->GetCollisionTest(), COLLISIONTEST_WORLDANDSCREEN);
    EXPECT_EQ(clone->GetBoxColor().r, 1);
    ExpectNear(clone->GetBoundingBoxMax(), VECTOR3(0.5f, 1, 0.5f));
    EXPECT_EQ(std::string(g_CPRIMITIVE3Manager->GetResourceTypeCode()), "CLP3");
    EXPECT_EQ(g_CPRIMITIVE3Manager->GetMastersCmdTypeToSave(), CMDTYPE_CPRIMITIVE3MASTERId);
}

TEST_F(CollisionTest, ShutDownWithCopiesRegisteredDeletesEachOnce)
{
    CPRIMITIVE3MANAGER* manager = g_CPRIMITIVE3Manager;
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 1);
    Body("a", ball, VECTOR3(0, 0, 0));
    RESOURCE* loose = ball->GetUnusedCopy();
    loose->Activate(true);
    EXPECT_EQ(manager->GetRegistered().GetCount(), 2);
    // The root goes with the actors' copies and a loose one still registered (the sanitizer build checks
    // that each copy is deleted once).
    g_scene->DeleteAllActors();
    delete g_resources;
    g_resources = nullptr;
    EXPECT_TRUE(CPRIMITIVE3MANAGER::s_bthreadTerminate);
    EXPECT_TRUE(
        Logged("CPRIMITIVE3MANAGER::DestroyCollisionThread - Proceed to destroy the collision thread"));
    g_resources = new RESOURCES();
}

TEST_F(CollisionTest, ATriggersContactsRunItsScriptCommands)
{
    LoadSpecialActorsInformation();
    CPRIMITIVE3MASTER* sensor = AddPrimitive("sensor", CPRIMITIVE3TYPE_SPHERE, 0, 1);
    CPRIMITIVE3MASTER* ball = AddPrimitive("ball", CPRIMITIVE3TYPE_SPHERE, 1, 0);
    ASSERT_TRUE(SCRIPTCALLS::RunLua("hits = 0; CreateActor('TRIGGER', 'gate');"
                                    "scene.gate.Activation = 'AlwaysActive'"));
    TRIGGER* gate = dynamic_cast<TRIGGER*>(g_scene->ActorGet("gate"));
    ASSERT_NE(gate, nullptr);
    ATTINFO* command = gate->LocateAttributePtr("Command", gate->GetCmdType());
    ASSERT_NE(command, nullptr);
    gate->SetAttribute(command, 0, "hits = hits + 1", SCRIPTINTERPRETERLUA::TYPE);
    gate->SetResources(0, CONSTANTSTRING<char>(sensor->GetFullName()));
    gate->OnCreate();
    gate->Activate(true);
    RECORDINGACTOR* toucher = Body("toucher", ball, VECTOR3(3, 0, 0));
    CollisionFrame();
    EXPECT_EQ(SCRIPTCALLS::Lua("hits").GetFloat(-1.0f), 0.0f);
    toucher->SetPos(VECTOR3(0.5f, 0, 0));
    CollisionFrame();
    EXPECT_EQ(SCRIPTCALLS::Lua("hits").GetFloat(-1.0f), 1.0f);
    EXPECT_EQ(gate->GetLastToucher(), toucher->GetSafeId());
}
