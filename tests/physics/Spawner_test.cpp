// The spawner: counts, names and limits of its step, the waits, the template scan, the ring and box shapes,
// the fanned yaws, its scripts and commands, and its stop at a full scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/PathFixture.h"
#include "physics/Spawner.h"
#include "scripting/ScriptCalls.h"

class SpawnerTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        // Each scene's start names the type without its creator: the special actors' table gives it.
        m_spawnerType = SCENE::RegisterActorType("SPAWNER", CMDTYPE_SPAWNERId, SPAWNER::Create);
        ACTOR* tpl = NewActor("tpl");
        tpl->SetIsTemplate(true);
        tpl->SetVel(VECTOR3(0.0f, 0.0f, 2.0f));
    }

    // A spawner of the template "tpl" at the position, set up by the Lua statements (in its context), then
    // activated.
    SPAWNER* NewSpawner(const char* name, const std::string& setup, const VECTOR3& position = VECTOR3())
    {
        SPAWNER* spawner = static_cast<SPAWNER*>(g_scene->CreateActor(m_spawnerType));
        spawner->SetName(CONSTANTSTRING<char>(name));
        spawner->SetPos(position);
        EXPECT_TRUE(SCRIPTCALLS::RunLua("me.SpawnObjectName[0] = 'tpl'; " + setup, spawner->GetSafeId()));
        spawner->Activate(true);
        return spawner;
    }

    // A script attribute set from its text, as an entity file sets it (Lua scripts).
    static void SetScript(SPAWNER* spawner, const char* name, const char* lua)
    {
        ATTINFO* attribute = spawner->LocateAttributePtr(name, spawner->GetCmdType());
        ASSERT_NE(attribute, nullptr) << name;
        spawner->SetAttribute(attribute, 0, lua, SCRIPTINTERPRETERLUA::TYPE);
    }

    // The copies named after the spawner, in name order, up to the first number missing.
    std::vector<ACTOR*> Copies(const char* spawner) const
    {
        std::vector<ACTOR*> copies;
        for (int i = 0;; ++i)
        {
            char name[128];
            std::snprintf(name, sizeof name, "%s_spw_%02d", spawner, i);
            ACTOR* copy = g_scene->ActorGet(name);
            if (!copy)
                return copies;
            copies.push_back(copy);
        }
    }

    int m_spawnerType = -1;
};

TEST_F(SpawnerTest, AWaitOfNothingSpawnsAHundredCopiesAStepNamedAfterTheSpawner)
{
    SPAWNER* spawner = NewSpawner("sp", "me.WaitTime = CreateV2(0, 0)");
    StepActor(spawner, 0.1f);
    std::vector<ACTOR*> copies = Copies("sp");
    ASSERT_EQ(copies.size(), 100u);
    EXPECT_EQ(spawner->GetSpawnCount(), 100);
    for (ACTOR* copy : {copies.front(), copies.back()})
    {
        EXPECT_FALSE(copy->GetIsTemplate());
        EXPECT_EQ(copy->m_spawner, spawner->GetSafeId());
        EXPECT_TRUE(SceneFlags(copy) & SCENE::ACTORFLAG_ACTIVE);
    }
    StepActor(spawner, 0.1f);
    EXPECT_EQ(Copies("sp").size(), 200u);
    EXPECT_NE(g_scene->ActorGet("sp_spw_100"), nullptr);
    EXPECT_FALSE(Logged("MAX SPAWNS IN A ROW!!")) << "only with a limit";
}

TEST_F(SpawnerTest, LimitedSpawnsFanOutAndDisableTheSpawner)
{
    SPAWNER* spawner =
        NewSpawner("fan", "me.WaitTime = CreateV2(0, 0); me.MaxSpawns = 3; me.SpawnAngleDelta = 30");
    StepActor(spawner, 0.1f);
    std::vector<ACTOR*> copies = Copies("fan");
    ASSERT_EQ(copies.size(), 3u);
    const float yaws[3] = {-30.0f, 0.0f, 30.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(copies[i]->GetAng().GetYaw(), yaws[i], 1e-3f) << i;
    EXPECT_FALSE(SCRIPTCALLS::Lua("me.Enabled", spawner->GetSafeId()).GetBool(true));

    // "Reset" starts the fan again.
    ASSERT_TRUE(SCRIPTCALLS::Lua("me.Reset()", spawner->GetSafeId()).GetBool(false));
    StepActor(spawner, 0.1f);
    ASSERT_EQ(Copies("fan").size(), 6u);
    EXPECT_NEAR(Copies("fan")[3]->GetAng().GetYaw(), -30.0f, 1e-3f);

    // A running time limit: disabled once more time has passed than it allows.
    SPAWNER* timed = NewSpawner("timed", "me.WaitTime = CreateV2(1, 1); me.MaxSpawnTime = 2.5");
    for (int i = 0; i < 4; ++i)
        StepActor(timed, 1.0f);
    EXPECT_EQ(Copies("timed").size(), 2u) << "the third step counts 3 s passed";
    EXPECT_FALSE(timed->GetEnabled());
}

TEST_F(SpawnerTest, TheFirstCopyWaitsOnlyWhenAsked)
{
    struct Case
    {
        const char* name;
        const char* setup;
        size_t afterFirstStep, afterSecond;
    };
    // Waits of exactly one second and steps of half a second; each pass of a step counts the step's time
    // off the wait, the pass after a spawn too.
    const Case cases[] = {
        {"now", "me.WaitTime = CreateV2(1, 1)", 1, 2},
        {"later", "me.WaitTime = CreateV2(1, 1); me.WaitOnFirst = true", 0, 1},
    };
    for (const Case& c : cases)
    {
        SPAWNER* spawner = NewSpawner(c.name, c.setup);
        StepActor(spawner, 0.5f);
        EXPECT_EQ(Copies(c.name).size(), c.afterFirstStep) << c.name;
        StepActor(spawner, 0.5f);
        EXPECT_EQ(Copies(c.name).size(), c.afterSecond) << c.name;
    }
}

TEST_F(SpawnerTest, TheTemplateScanStopsAtTheFirstNameThatFindsNoActor)
{
    NewActor("other")->SetIsTemplate(true);
    SPAWNER* spawner = NewSpawner("scan", "me.SpawnObjectName[1] = ''; me.SpawnObjectName[2] = 'other'; "
                                          "me.WaitTime = CreateV2(0, 0); me.MaxSpawns = 10");
    StepActor(spawner, 0.1f);
    EXPECT_EQ(spawner->GetResolvedCount(), 1);
    for (ACTOR* copy : Copies("scan"))
        ExpectNear(copy->GetVel(), VECTOR3(0.0f, 0.0f, 2.0f)); // a copy of tpl
    EXPECT_EQ(Copies("scan").size(), 10u);

    // A template deleted since is found again by its name; with no actor of that name the spawn is logged.
    g_scene->DeleteActor(g_scene->ActorGet("tpl"));
    ASSERT_TRUE(SCRIPTCALLS::Lua("me.Spawn()", spawner->GetSafeId()).GetBool(false));
    EXPECT_TRUE(Logged("Could not spawn from NULL template! scan r=0 (template name: tpl)"));
    NewActor("tpl");
    ASSERT_TRUE(SCRIPTCALLS::Lua("me.Spawn()", spawner->GetSafeId()).GetBool(false));
    EXPECT_NE(g_scene->ActorGet("scan_spw_10"), nullptr) << "a spawn without a template takes no number";
}

TEST_F(SpawnerTest, RingsAndBoxesPlaceCopiesAroundTheSpawner)
{
    const VECTOR3 centre(10.0f, 5.0f, -3.0f);
    SPAWNER* ring = NewSpawner("ring",
                               "me.WaitTime = CreateV2(0, 0); me.MaxSpawns = 20; me.SpawnerType = 'XZRING'; "
                               "me.SpawnDim = CreateV4(2, 2, 0, 0)",
                               centre);
    StepActor(ring, 0.1f);
    std::vector<ACTOR*> copies = Copies("ring");
    ASSERT_EQ(copies.size(), 20u);
    for (ACTOR* copy : copies)
    {
        const VECTOR3 d = copy->GetPos() - centre;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 2.0f, 1e-4f);
        EXPECT_NEAR(d.y, 0.0f, 1e-5f);
    }
    // Turned on its side, the ring stands in the spawner's own XZ plane.
    SPAWNER* tilted = NewSpawner("tilted", "me.WaitTime = CreateV2(0, 0); me.MaxSpawns = 5; "
                                           "me.SpawnerType = 'XZRING'; me.SpawnDim = CreateV4(3, 1, 0, 0); "
                                           "me.Ang = CreateAng3(0, 90, 0)");
    StepActor(tilted, 0.1f);
    for (ACTOR* copy : Copies("tilted"))
    {
        const VECTOR3 local = tilted->GetAng().GetUp().Dot(copy->GetPos()) * tilted->GetAng().GetUp();
        EXPECT_NEAR(std::sqrt(local.Dot(local)), 0.0f, 1e-4f) << "nothing along the spawner's up axis";
        EXPECT_NEAR(std::sqrt(copy->GetPos().Dot(copy->GetPos())), 3.0f, 1e-4f);
    }

    // A box with a negative half extent puts every copy at minus that value; no extent, on the centre.
    SPAWNER* box = NewSpawner("box",
                              "me.WaitTime = CreateV2(0, 0); me.MaxSpawns = 4; me.SpawnerType = 'CUBE'; "
                              "me.SpawnDim = CreateV4(-3, 0, 1, 0)",
                              centre);
    StepActor(box, 0.1f);
    for (ACTOR* copy : Copies("box"))
    {
        EXPECT_FLOAT_EQ(copy->GetPos().x, centre.x + 3.0f);
        EXPECT_FLOAT_EQ(copy->GetPos().y, centre.y);
        EXPECT_LE(std::fabs(copy->GetPos().z - centre.z), 1.0f);
    }
    EXPECT_EQ(Copies("box").size(), 4u);
}

TEST_F(SpawnerTest, ScriptsRunOnEachCopyAndOnTheSpawner)
{
    ACTOR* counter = NewActor("counter");
    SPAWNER* spawner =
        NewSpawner("scripted", "me.WaitTime = CreateV2(0, 0); me.MaxSpawns = 2", VECTOR3(4.0f, 0.0f, 0.0f));
    SetScript(spawner, "TargetCommand", "me.Move(CreateV3(0, 1, 0))");
    SetScript(spawner, "SpawnerCommand", "scene.counter.Move(CreateV3(1, 0, 0))");
    StepActor(spawner, 0.1f);
    for (ACTOR* copy : Copies("scripted"))
        ExpectNear(copy->GetPos(), VECTOR3(4.0f, 1.0f, 0.0f));
    ExpectNear(counter->GetPos(), VECTOR3(2.0f, 0.0f, 0.0f));
}

TEST_F(SpawnerTest, AnExplicitSpawnTakesItsNamePlaceAndRotation)
{
    SPAWNER* spawner = NewSpawner("explicit", "me.Enabled = false");
    SetScript(spawner, "TargetCommand", "me.Move(CreateV3(0, 1, 0))");
    ASSERT_TRUE(SCRIPTCALLS::Lua("me.Spawn('tpl', 'made', CreateV3(1, 2, 3), CreateAng3(45, 0, 0), true)",
                                 spawner->GetSafeId())
                    .GetBool(false));
    ACTOR* made = g_scene->ActorGet("made");
    ASSERT_NE(made, nullptr);
    ExpectNear(made->GetPos(), VECTOR3(1.0f, 2.0f, 3.0f)); // no commands run
    EXPECT_NEAR(made->GetAng().GetYaw(), 45.0f, 1e-3f);
    EXPECT_TRUE(SceneFlags(made) & SCENE::ACTORFLAG_ACTIVE);
    EXPECT_FALSE(made->m_spawner.Valid());
    EXPECT_EQ(spawner->GetSpawnCount(), 0);
    // An unknown template makes one regular spawn instead.
    ASSERT_TRUE(SCRIPTCALLS::Lua("me.Spawn('nobody', 'x', CreateV3(0, 0, 0), CreateAng3(0, 0, 0), false)",
                                 spawner->GetSafeId())
                    .GetBool(false));
    EXPECT_EQ(g_scene->ActorGet("x"), nullptr);
    EXPECT_EQ(Copies("explicit").size(), 1u);
    EXPECT_EQ(spawner->GetSpawnCount(), 1);
}

TEST_F(SpawnerTest, ASpawnerStopsAtAFullSceneAndSaysSoOnce)
{
    // Room for 30 more actors.
    while (g_scene->GetActorCount() < SCENE::MAX_ACTORS - 30)
        NewActor("filler");
    SPAWNER* spawner = NewSpawner("flood", "me.WaitTime = CreateV2(0, 0)");
    StepActor(spawner, 0.1f);
    StepActor(spawner, 0.1f);
    EXPECT_EQ(Copies("flood").size(), 29u) << "the spawner itself took one place";
    EXPECT_EQ(g_scene->GetActorCount(), SCENE::MAX_ACTORS);
    EXPECT_EQ(m_log.CountHolding("flood stops spawning: the scene has no room for another actor"), 1);
    EXPECT_EQ(m_log.CountHolding("error in spawn"), 0);
}
