// The scene's actor types, registry, deletions under a hold, active layer, activation pass, whole-scene
// commands, default ground and map loading.
#include <gtest/gtest.h>

#include <cmath>

#include "app/Game.h"
#include "resources/EntityFileWriter.h"
#include "scene/PVSOctree.h"
#include "scene/ScenePVS.h"
#include "scene/SceneFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// Counts its steps.
class COUNTINGACTOR : public ACTOR
{
public:
    void OnStep() override { ++m_steps; }
    int m_steps = 0;
};

// Plain function whose address serves as the creator given to SCENE::RegisterActorType. It returns
// the new object as an ACTOR pointer, so the test that needs m_steps has to cast it back.
ACTOR* MakeCounting()
{
    return new COUNTINGACTOR();
}

// A match whose playing state the test sets.
class TESTGAME : public GAME
{
public:
    // Starts false, so putting a fresh TESTGAME in g_game already gives the state "there is a
    // match, but it is not playing".
    bool IsPlaying() override { return m_playing; }
    // Held at true so that m_playing is the one thing the tests vary.
    bool CanStepActors() override { return true; }
    bool m_playing = false;
};

} // namespace

class SceneTest : public SceneFixture
{
};

TEST_F(SceneTest, EngineTypesRegisterOnceInOrder)
{
    // Read before the second Init, so the comparison at the end of the block shows that the
    // refused call registered nothing more.
    const int types = g_sceneMaxActorTypes;
    EXPECT_STREQ(ACTORTYPESTRINGS[ACTORTYPE_CAMERAId], "CAMERA");
    // The ids follow the order of registration: the camera comes directly after the plain actor
    // and the graph actor five places after the camera. Inserting a type between them shifts these
    // offsets.
    EXPECT_EQ(ACTORTYPE_CAMERAId, ACTORTYPE_ACTORId + 1);
    EXPECT_EQ(ACTORTYPE_GRAPHACTORId, ACTORTYPE_ACTORId + 6);
    EXPECT_EQ(g_cmdTypeToActorType[CMDTYPE_CAMERAId], ACTORTYPE_CAMERAId);
    // SetUp has already initialised this scene, so a further Init must return false and leave the
    // type tables as they are.
    EXPECT_FALSE(g_scene->Init());
    EXPECT_TRUE(Logged("already initted!!!!"));
    EXPECT_EQ(g_sceneMaxActorTypes, types);

    // Lower case on purpose: the type is listed as "CAMERA", and creation by name must ignore
    // case.
    ACTOR* camera = g_scene->CreateActor("camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCmdType(), CMDTYPE_CAMERAId);
    EXPECT_EQ(g_scene->CreateActor("Nothing"), nullptr);
    // A type known by name without a class here creates nothing.
    EXPECT_EQ(g_scene->CreateActor("SPAWNER"), nullptr);
}

TEST_F(SceneTest, NamesAreUniqueRenamingRefilesAndStaleHandlesFindNothing)
{
    ACTOR* first = MakeActor("hero", VECTOR3(0.0f, 0.0f, 0.0f));
    // The name is already taken, so this actor ends up with a different one, while the first keeps
    // "hero" and is still what both lookups return.
    ACTOR* second = MakeActor("hero", VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_STRNE(second->GetName().S(), "hero");
    EXPECT_EQ(g_scene->ActorGet("HERO"), first);
    EXPECT_EQ(g_scene->FindObjectInMyContext("hero"), first);

    // Copied by value because it is used after the actor has been deleted. From then on only the
    // handle may be used, not the pointer `first`.
    const SAFEID id = first->GetSafeId();
    first->SetName(CONSTANTSTRING<char>("villain"));
    EXPECT_EQ(g_scene->ActorGet("villain"), first);
    // Renaming has to remove the old entry as well as add the new one, or "hero" would still lead
    // to this actor.
    EXPECT_EQ(g_scene->ActorGet("hero"), nullptr);
    EXPECT_EQ(g_scene->ActorGet(id), first);

    g_scene->DeleteActor(id);
    EXPECT_EQ(g_scene->ActorGet(id), nullptr);
    // The new actor takes over the freed index, yet the old handle with that same index must still
    // find nothing. The index alone therefore does not identify an actor.
    ACTOR* reused = MakeActor("again", VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(reused->GetSafeId().GetIndex(), id.GetIndex());
    EXPECT_EQ(g_scene->ActorGet(id), nullptr);
}

TEST_F(SceneTest, DeletionUnderAHoldWaitsForTheLastRelease)
{
    ACTOR* actor = MakeActor("doomed", VECTOR3(0.0f, 0.0f, 0.0f), ACTIVATIONOPTION_MANUALLY);
    // Made active first, so that the check below can show that a deferred deletion deactivates the
    // actor at once.
    actor->Activate(true);
    const SAFEID id = actor->GetSafeId();
    // Holds nest: after two of them the first release changes nothing and the second carries out
    // the deletions.
    g_scene->AvoidDeletingActors();
    g_scene->AvoidDeletingActors();
    // The same actor is requested twice, by pointer and by handle, and both requests are queued,
    // giving a pending count of 2. The last release must therefore cope with an entry whose actor
    // has already been deleted by the one before it.
    g_scene->DeleteActor(actor);
    g_scene->DeleteActor(id);
    EXPECT_FALSE(actor->IsActive());
    EXPECT_TRUE(actor->m_removed);
    // Until the last release the actor is only marked: its handle still resolves, so code running
    // under the hold can go on using the pointer.
    EXPECT_EQ(g_scene->ActorGet(id), actor);
    EXPECT_EQ(Flags(actor) & SCENE::ACTORFLAG_DELETEPENDING, SCENE::ACTORFLAG_DELETEPENDING);
    EXPECT_EQ(g_scene->GetPendingDeleteCount(), 2);
    g_scene->AllowDeletingActors();
    EXPECT_EQ(g_scene->ActorGet(id), actor);
    g_scene->AllowDeletingActors();
    EXPECT_EQ(g_scene->ActorGet(id), nullptr);
    EXPECT_EQ(g_scene->GetPendingDeleteCount(), 0);
}

TEST_F(SceneTest, DeferredDeletionsBeyondTheQueueAreRefused)
{
    ACTOR* actor = MakeActor("many", VECTOR3(0.0f, 0.0f, 0.0f));
    const SAFEID id = actor->GetSafeId();
    g_scene->AvoidDeletingActors();
    // Repeated requests are not merged, so one actor is enough to fill the queue: of the 6005
    // requests 6000 are kept and the last five are refused.
    for (int i = 0; i < SCENE::MAX_ACTORS + 5; ++i)
        g_scene->DeleteActor(actor);
    EXPECT_EQ(g_scene->GetPendingDeleteCount(), SCENE::MAX_ACTORS);
    EXPECT_TRUE(Logged("SCENE::DeleteActor> pending deletions full (6000), many is not deleted"));
    g_scene->AllowDeletingActors();
    // The refusals concern only the surplus requests. The earlier ones for the same actor are
    // still queued, so the release deletes it.
    EXPECT_EQ(g_scene->ActorGet(id), nullptr);
}

TEST_F(SceneTest, ActiveLayerReusesFreedSlotsAndRefusesWhenFull)
{
    ACTOR* a = MakeActor("a", VECTOR3(0.0f, 0.0f, 0.0f), ACTIVATIONOPTION_MANUALLY);
    ACTOR* b = MakeActor("b", VECTOR3(0.0f, 0.0f, 0.0f), ACTIVATIONOPTION_MANUALLY);
    ACTOR* c = MakeActor("c", VECTOR3(0.0f, 0.0f, 0.0f), ACTIVATIONOPTION_MANUALLY);
    a->Activate(true);
    b->Activate(true);
    EXPECT_EQ(a->m_activeLayerSlot, 0);
    EXPECT_EQ(b->m_activeLayerSlot, 1);
    a->Activate(false);
    EXPECT_EQ(a->m_activeLayerSlot, -1);
    // Slot 0 was freed by a and slot 1 is still held by b, so c gets slot 0 and the count is back
    // at 2.
    c->Activate(true);
    EXPECT_EQ(c->m_activeLayerSlot, 0);
    EXPECT_EQ(g_scene->GetActiveLayerCount(), 2);
    EXPECT_EQ(Flags(c) & SCENE::ACTORFLAG_ACTIVE, SCENE::ACTORFLAG_ACTIVE);
    EXPECT_EQ(g_scene->PutActorOnActiveLayer(nullptr), -1);

    ACTOR filler;
    // Starts at 2 because c and b hold two slots, so the loop fills the layer exactly. The message
    // is expected right after it, before the call that returns -1.
    for (int i = 2; i < SCENE::MAX_ACTORS; ++i)
        g_scene->PutActorOnActiveLayer(&filler);
    EXPECT_TRUE(Logged("PutActorOnActiveLayer> SCENE::PutActorOnLayer> ERROR: The active layer is full!!!!"));
    EXPECT_EQ(g_scene->PutActorOnActiveLayer(&filler), -1);
    g_scene->ResetLayers();
    EXPECT_EQ(g_scene->GetActiveLayerCount(), 0);
    EXPECT_EQ(g_scene->PutActorOnActiveLayer(&filler), 0);
    // Empties the layer again before the local filler goes out of scope, since the scene itself
    // lives on until TearDown.
    g_scene->ResetLayers();
}

TEST_F(SceneTest, ActivationPassFollowsTheOptions)
{
    ACTOR* always =
        MakeActor("always", VECTOR3(0.0f, 0.0f, 1000.0f), ACTIVATIONOPTION_ALWAYSACTIVE, DEACTIVATIONOPTION_MANUALLY);
    ACTOR* once = MakeActor("once", VECTOR3(0.0f, 0.0f, 1000.0f), ACTIVATIONOPTION_ONSTART, DEACTIVATIONOPTION_MANUALLY);
    // The default options make this actor and the next depend on the view: z 20 is ahead of the
    // camera, z -20 behind it.
    ACTOR* seen = MakeActor("seen", VECTOR3(0.0f, 0.0f, 20.0f));
    ACTOR* hidden = MakeActor("hidden", VECTOR3(0.0f, 0.0f, -20.0f));
    ACTOR* manual =
        MakeActor("manual", VECTOR3(0.0f, 0.0f, 20.0f), ACTIVATIONOPTION_MANUALLY, DEACTIVATIONOPTION_MANUALLY);
    StepScene();
    EXPECT_TRUE(always->IsActive());
    EXPECT_TRUE(once->IsActive());
    // Without a match, actors seen are not activated by the scene.
    EXPECT_FALSE(seen->IsActive());
    EXPECT_FALSE(manual->IsActive());
    EXPECT_TRUE(Logged("recreating PVS nodes"));

    TESTGAME game;
    g_game = &game;
    game.m_playing = true;
    // Set before the step that activates the actor. It lies between one and two steps of 0.1 s, so
    // the two steps after the move fall on either side of it.
    seen->SetOcclusionDeactivationTimer(0.15f);
    StepScene();
    EXPECT_TRUE(seen->IsActive());
    EXPECT_FALSE(hidden->IsActive());
    // The pass uses up the mark: it is cleared in the same step that activates the actor.
    EXPECT_EQ(Flags(seen) & SCENE::ACTORFLAG_SEEN, 0);

    // An OnStart actor deactivated is not activated again; the seen actor, out of view, leaves once it has
    // been active for its occlusion time (0.1 s after its first step, 0.2 s after its second).
    once->Activate(false);
    seen->SetPos(VECTOR3(0.0f, 0.0f, -20.0f));
    StepScene();
    EXPECT_FALSE(once->IsActive());
    EXPECT_TRUE(seen->IsActive());
    StepScene();
    EXPECT_FALSE(seen->IsActive());
    // The game is a local object and TearDown does not reset g_game, so the pointer must be
    // cleared here.
    g_game = nullptr;
}

TEST_F(SceneTest, ActorsStepOnlyWhileTheMatchPlays)
{
    // Static, so the type is registered once per process even if the test body is run again. Later
    // runs reuse the same type number.
    static const int type = SCENE::RegisterActorType("COUNTINGACTOR", -1, MakeCounting);
    COUNTINGACTOR* actor = static_cast<COUNTINGACTOR*>(g_scene->CreateActor(type));
    actor->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
    // Called by hand because this actor is not made through MakeActor, which would do it.
    actor->OnCreate();
    // No game is set yet, and without one actors do step. A game that is not playing then holds
    // the count at 2, and one that plays lets it reach 3.
    StepScene();
    StepScene();
    EXPECT_EQ(actor->m_steps, 2);
    TESTGAME game;
    g_game = &game;
    StepScene();
    EXPECT_EQ(actor->m_steps, 2);
    game.m_playing = true;
    StepScene();
    EXPECT_EQ(actor->m_steps, 3);
    g_game = nullptr;
}

TEST_F(SceneTest, WholeSceneCommandsFromLua)
{
    SCRIPTCALLS scripts;
    ACTOR* actor =
        MakeActor("mover", VECTOR3(1.0f, 2.0f, 3.0f), ACTIVATIONOPTION_MANUALLY, DEACTIVATIONOPTION_MANUALLY);
    // The value given to GetBool is the opposite of the expected result here and below, so a call
    // that yields no boolean fails the check instead of passing by default. A zero move reports
    // false.
    EXPECT_FALSE(scripts.Lua("scene.MoveAllActors(CreateV3(0, 0, 0))").GetBool(true));
    EXPECT_TRUE(scripts.Lua("scene.MoveAllActors(CreateV3(1, 0, -1))").GetBool(false));
    // (1, 2, 3) moved by (1, 0, -1) gives (2, 2, 2).
    EXPECT_FLOAT_EQ(actor->GetPos().x, 2.0f);
    EXPECT_FLOAT_EQ(actor->GetPos().y, 2.0f);
    EXPECT_FLOAT_EQ(actor->GetPos().z, 2.0f);
    EXPECT_FALSE(scripts.Lua("scene.RotateAllActors(0)").GetBool(true));
    EXPECT_TRUE(scripts.Lua("scene.RotateAllActors(90)").GetBool(false));
    // A quarter turn about y moves (2, 2, 2) to (+-2, 2, -+2): the length in x and z is kept and y unchanged.
    EXPECT_NEAR(std::fabs(actor->GetPos().x), 2.0f, 1e-5f);
    EXPECT_NEAR(actor->GetPos().y, 2.0f, 1e-5f);
    // Only the opposite signs of x and z are checked, which leaves the direction of the turn open.
    EXPECT_NEAR(actor->GetPos().x, -actor->GetPos().z, 1e-5f);

    EXPECT_TRUE(scripts.Lua("scene.CreatePVS(\"OCTREE\", \"(-8,0,-8) (8,4,8) 2\")").GetBool(false));
    EXPECT_EQ(g_scene->GetPartitionType(), PARTITION_OCTREE);
    EXPECT_TRUE(
        Logged("Create new octree: -8.000000 0.000000 -8.000000 -> 8.000000 4.000000 8.000000 depth: 2"));
    // A parameter that is not text counts as the empty text: an octree from zero vectors and depth 0.
    EXPECT_TRUE(scripts.Lua("scene.CreatePVS(\"octree\", 1)").GetBool(false));
    EXPECT_EQ(g_scene->GetPartitionType(), PARTITION_OCTREE);
    EXPECT_TRUE(
        Logged("Create new octree: 0.000000 0.000000 0.000000 -> 0.000000 0.000000 0.000000 depth: 0"));
    // An unknown partition name still returns true, but the octree is gone and no partition takes
    // its place.
    EXPECT_TRUE(scripts.Lua("scene.CreatePVS(\"nonsense\", \"\")").GetBool(false));
    EXPECT_EQ(g_scene->GetPartitionType(), PARTITION_NONE);
}

TEST_F(SceneTest, WholeSceneCommandsFromTheNativeLanguage)
{
    SCRIPTCALLS scripts;
    ACTOR* actor =
        MakeActor("mover", VECTOR3(1.0f, 2.0f, 3.0f), ACTIVATIONOPTION_MANUALLY, DEACTIVATIONOPTION_MANUALLY);
    // A vector written as three numbers in one argument, or as an expression whose value is a vector.
    EXPECT_TRUE(scripts.Native("scene.MoveAllActors '1 0 -1'").GetBool(false));
    EXPECT_TRUE(scripts.Native("scene.MoveAllActors (CreateV3 0 1 0)").GetBool(false));
    // Both moves add up: (1, 2, 3) to (2, 2, 2) and then to (2, 3, 2).
    EXPECT_FLOAT_EQ(actor->GetPos().x, 2.0f);
    EXPECT_FLOAT_EQ(actor->GetPos().y, 3.0f);
    EXPECT_FLOAT_EQ(actor->GetPos().z, 2.0f);
    EXPECT_FALSE(scripts.Native("scene.MoveAllActors '0 0 0'").GetBool(true));
    EXPECT_TRUE(scripts.Native("scene.RotateAllActors 180").GetBool(false));
    // A half turn negates x and z whichever way it goes, so the signs can be checked here: (2, 3,
    // 2) becomes (-2, 3, -2). The tolerance absorbs rounding in the rotation.
    EXPECT_NEAR(actor->GetPos().x, -2.0f, 1e-5f);
    EXPECT_NEAR(actor->GetPos().y, 3.0f, 1e-5f);
    EXPECT_NEAR(actor->GetPos().z, -2.0f, 1e-5f);
    EXPECT_FALSE(scripts.Native("scene.RotateAllActors 0").GetBool(true));

    // The quotes keep both corners and the depth together as one argument.
    EXPECT_TRUE(scripts.Native("scene.CreatePVS QUADTREE '(0,0,0) (4,4,4) 1'").GetBool(false));
    EXPECT_EQ(g_scene->GetPartitionType(), PARTITION_QUADTREE);
    EXPECT_TRUE(scripts.Native("scene.CreatePVS OneNode ''").GetBool(false));
    EXPECT_EQ(g_scene->GetPartitionType(), PARTITION_ONENODE);
}

TEST_F(SceneTest, DefaultGroundAndSurface)
{
    // The first particle is below the ground at y 0 and comes out at y 1, its speed of -2 reversed
    // and scaled by 0.5 to 1. The second lies exactly on the ground and must be left alone, even
    // though it is moving down.
    VECTOR3 positions[2] = {VECTOR3(0.0f, -1.0f, 0.0f), VECTOR3(0.0f, 0.0f, 0.0f)};
    VECTOR3 velocities[2] = {VECTOR3(0.0f, -2.0f, 0.0f), VECTOR3(0.0f, -2.0f, 0.0f)};
    g_scene->SceneParticleCollide(positions, velocities, 0.5f, 2, sizeof(VECTOR3));
    EXPECT_FLOAT_EQ(positions[0].y, 1.0f);
    EXPECT_FLOAT_EQ(velocities[0].y, 1.0f);
    EXPECT_FLOAT_EQ(positions[1].y, 0.0f);
    EXPECT_FLOAT_EQ(velocities[1].y, -2.0f);

    // Filled with a y of 7 and a zero normal, so the checks on y pass only if the call really
    // writes both results.
    VECTOR3 point(3.0f, 7.0f, 4.0f), normal(0.0f, 0.0f, 0.0f);
    g_scene->GetSurfaceMorphology(VECTOR3(3.0f, 7.0f, 4.0f), &point, &normal);
    EXPECT_FLOAT_EQ(point.x, 3.0f);
    EXPECT_FLOAT_EQ(point.y, 0.0f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
}

TEST_F(SceneTest, MapsLoadActorsAndBadMapsAreReported)
{
    // The faults sit in the middle on purpose: the camera comes after an object of unknown type,
    // and its valid FarClipping after an unreadable Fov. Both must still be loaded, and Load still
    // reports success.
    Write("data/maps/level.kxm",
          EntityXml("<object type=\"ACTOR\" name=\"crate\"><properties></properties></object>"
                    "<object type=\"NOSUCHTYPE\" name=\"ghost\"/>"
                    "<object type=\"CAMERA\" name=\"cam\"><properties><p n=\"Fov\">notanumber</p>"
                    "<p n=\"FarClipping\">250</p></properties></object>"));
    EXPECT_NE(g_scene->Load("level"), 0);
    ACTOR* crate = g_scene->ActorGet("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->m_allObjectsCreated);
    EXPECT_EQ(g_scene->ActorGet("ghost"), nullptr);
    EXPECT_TRUE(Logged("LoadEntitiesFromXMLFile> CMDBASETYPE for object ghost not found!"));
    // The cast is unchecked and relies on the map giving "cam" the type CAMERA. A null result
    // stays null and is caught by the assertion.
    CAMERA* camera = static_cast<CAMERA*>(g_scene->ActorGet("cam"));
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->GetFarClipping(), 250.0f);

    EXPECT_EQ(g_scene->Load("missing"), 0);
    EXPECT_TRUE(Logged("SCENE::Load> error loading missing"));

    // A binary map cut short after its header.
    BINARYFILE truncated;
    // Nothing follows these three values, so the load must fail with 0 and a message, just as it
    // does for a map that does not exist.
    truncated.U16(2).U16(1).U16(7);
    Write("data/maps/cut.kbm", truncated.m_bytes);
    EXPECT_EQ(g_scene->Load("cut"), 0);
    EXPECT_TRUE(Logged("SCENE::Load> error loading cut"));
}
