// Particle emission and simulation: how many particles each emission rule makes per step, the presimulation's
// stagger, one particle's integration worked out by hand, death and slot reuse, the keys driving a particle,
// flip-book cells, and the emission from a model refused through the command.
#include "ParticlesFixture.h"

#include <cmath>

#include "actors/Actor.h"

namespace
{
// Steps active copies with fixed frame times and compares live counts and particle states with
// values worked out by hand. Masters are described as attribute lists, an activated copy is made
// from each, and the first Frame creates particles without moving them, so motion, ageing and keys
// show from the second Frame on. Tests that loop over cases give each its own master name. The
// last tests cover emission from an actor and what Detach does with particles still alive.
class ParticleSimulationTest : public ParticlesTest
{
protected:
    // A master emitting from one point, particles living 10 s, with the attributes given as name, text pairs.
    PARTICLEEMITTERMASTER* PointEmitter(const char* name,
                                        std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        PARTICLEEMITTERMASTER* master = NewEmitter(name);
        Set(master, "EmitterSize", "0 0 0");
        Set(master, "LifeRange", "10 10");
        Set(master, "MaxParticles", "100");
        // The list is applied last, so a case can override the defaults above, as the tests with a
        // life of 0.25 s or a smaller MaxParticles do.
        for (const auto& attribute : attributes)
            Set(master, attribute.first, attribute.second);
        return master;
    }
};

TEST_F(ParticleSimulationTest, EachEmissionRuleGivesItsCountPerStep)
{
    struct CASE
    {
        const char* rule;
        // An initializer_list does not own its elements. It works here because the cases are
        // braced in place, which keeps the arrays alive as long as the table; a CASE copied out of
        // this function would point at dead storage.
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        // Live counts after each of five steps. With the plain rate the sums 2.5, 5, 7.5, 10 and
        // 12.5 lose their fractions, while the remainder is carried on. The timer's third step
        // begins at 0.5 s, still within 0.6 s, so it emits and the next does not. ParticleLimit
        // gives one particle a step here and does not hold the live count at 3.
        std::vector<int> live;
    };
    // Frames of 0.25 s: a rate of 10 adds 2.5 particles a step to the accumulator.
    const CASE cases[] = {
        {"rate", {{"RateRange", "10 10"}}, {2, 5, 7, 10, 12}},
        {"all at once",
         {{"RateRange", "10 10"}, {"EmittAllAtOnce", "1"}, {"ParticleCount", "50"}, {"MaxParticles", "30"}},
         {30, 30, 30, 30, 30}},
        {"count", {{"RateRange", "10 10"}, {"ParticleCount", "5"}}, {2, 5, 5, 5, 5}},
        {"limit", {{"RateRange", "10 10"}, {"ParticleLimit", "3"}}, {1, 2, 3, 4, 5}},
        {"timer", {{"RateRange", "10 10"}, {"ParticleTimer", "0.6"}}, {2, 5, 7, 7, 7}},
        {"not emitting", {{"RateRange", "10 10"}, {"AutoEnabled", "0"}}, {0, 0, 0, 0, 0}},
    };
    for (const CASE& c : cases)
    {
        PointEmitter(c.rule, c.attributes);
        PARTICLEEMITTERRESOURCE* copy = ActiveCopy(c.rule);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(LiveCounts(this, copy, 5, 0.25f), c.live) << c.rule;
        copy->Release();
        m_copies.pop_back();
    }
}

TEST_F(ParticleSimulationTest, PresimulationAdvancesEachNewParticleByItsStagger)
{
    PointEmitter("warm", {{"RateRange", "20 20"}, {"SimulateTime", "2"}});
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("warm");
    // A step of zero length emits and ages nothing by itself, so everything seen here comes from
    // the presimulation.
    Frame(0.0f);
    ASSERT_EQ(copy->GetLiveCount(), 40) << "2 s at 20 a second in the first step";
    // At 20 a second the particles are 1 / 20 = 0.05 s apart, and slot k is advanced k times that.
    // Slot 0 keeps its 10 s, slot 20 has 9 s left and slot 39 has 8.05 s.
    for (int k : {0, 1, 20, 39})
        EXPECT_NEAR(copy->GetState(k).m_life, 10.0f - 0.05f * k, 1e-4f) << k;
    Frame(0.0f);
    EXPECT_EQ(copy->GetLiveCount(), 40) << "only the first step presimulates";
}

// Gravity (0, -10, 0), mass 2, birth force 4 up for 0.15 s, air resistance 1, birth speed 3 up, at y = 1;
// frames of 0.1 s. Worked out by hand:
// first update: F = -20 + 8 - 1 = -13; y = 1 + 0.3 = 1.3; dv = -13 / 2 x 0.1 = -0.65; v = 2.35;
//   y += 0.5 x -0.65 x 0.1 -> 1.2675.
// second update (the birth force over): F = -20 - 1 = -21; y = 1.2675 + 0.235 = 1.5025; dv = -1.05; v = 1.3;
//   y -= 0.0525 -> 1.45.
// The same for point sprites, whose step is their motion alone, and for decals, whose step keeps the previous
// state too.
TEST_F(ParticleSimulationTest, OneParticleIntegratesGravityBirthForceAndAirResistance)
{
    // In the sums above, the birth force is multiplied by the mass, 4 x 2 = 8, just as gravity is.
    // Air resistance is not: it takes 1 off at speed 3 and again at 2.35, so it depends on neither
    // mass nor speed.
    for (const char* type : {"PointSprite", "Decal"})
    {
        const std::string name = std::string("one") + type;
        PointEmitter(name.c_str(), {{"ParticleType", type},
                                    {"RateRange", "0 0"},
                                    {"EmittAllAtOnce", "1"},
                                    {"ParticleCount", "1"},
                                    {"MassRange", "2 2"},
                                    {"Gravity", "0 -10 0"},
                                    {"BirthForce", "4 4"},
                                    {"BirthForceTime", "0.15 0.15"},
                                    {"AirResistance", "1"},
                                    {"BirthSpeedRange", "3 3"}});
        PARTICLEEMITTERRESOURCE* copy = ActiveCopy(name.c_str(), VECTOR3(0.0f, 1.0f, 0.0f));
        Frame(0.1f);
        // The pointer stays good over the following frames because the state is updated in its
        // slot, and with 10 s to live the particle does not give that slot up.
        const PARTICLE3STATE* particle = Live(copy);
        ASSERT_NE(particle, nullptr) << type;
        EXPECT_FLOAT_EQ(particle->m_position.y, 1.0f) << type << ": not advanced in the step that made it";
        EXPECT_FLOAT_EQ(particle->m_velocity.y, 3.0f) << type;
        Frame(0.1f);
        EXPECT_NEAR(particle->m_position.y, 1.2675f, 1e-5f) << type;
        EXPECT_NEAR(particle->m_velocity.y, 2.35f, 1e-5f) << type;
        // The birth force is not split within a step. At age 0.1 it would have 0.05 s left, less
        // than the step, and it is left out altogether.
        Frame(0.1f);
        EXPECT_NEAR(particle->m_position.y, 1.45f, 1e-5f) << type;
        EXPECT_NEAR(particle->m_velocity.y, 1.3f, 1e-5f) << type;
        EXPECT_FLOAT_EQ(particle->m_position.x, 0.0f) << type;
        EXPECT_FLOAT_EQ(particle->m_position.z, 0.0f) << type;
        copy->Release();
        m_copies.pop_back();
    }
}

// Mass 1, gravity -10, falling at 1 from y = 0.05: after 0.1 s y = 0.05 - 0.1 - 0.05 = -0.1 and v = -2.
TEST_F(ParticleSimulationTest, SceneCollisionBouncesOnTheGroundPlane)
{
    struct CASE
    {
        const char* collision;
        float y;
        float vy;
    };
    // With collision the depth below the ground is mirrored, -0.1 to 0.1, and the speed is turned
    // round and multiplied by the friction value, -2 to 2 x 0.5 = 1. Without it the particle falls
    // on through the plane.
    const CASE cases[] = {{"1", 0.1f, 1.0f}, {"0", -0.1f, -2.0f}};
    for (const CASE& c : cases)
    {
        const std::string name = std::string("bounce") + c.collision;
        PointEmitter(name.c_str(), {{"RateRange", "0 0"},
                                    {"EmittAllAtOnce", "1"},
                                    {"ParticleCount", "1"},
                                    {"Gravity", "0 -10 0"},
                                    {"BirthSpeedRange", "-1 -1"},
                                    {"SceneCollision", c.collision},
                                    {"SceneCollisionFriction", "0.5"}});
        PARTICLEEMITTERRESOURCE* copy = ActiveCopy(name.c_str(), VECTOR3(0.0f, 0.05f, 0.0f));
        // The first step makes the particle and the second lets it fall.
        Frame(0.1f);
        Frame(0.1f);
        const PARTICLE3STATE* particle = Live(copy);
        ASSERT_NE(particle, nullptr);
        EXPECT_NEAR(particle->m_position.y, c.y, 1e-5f) << c.collision;
        EXPECT_NEAR(particle->m_velocity.y, c.vy, 1e-5f) << c.collision;
    }
}

TEST_F(ParticleSimulationTest, AParticleDiesWhenItsLifeIsBelowTheStepAndItsSlotIsReusedFirst)
{
    // A rate of 10 with steps of 0.1 s makes one particle a step, so three steps fill all three
    // slots.
    PointEmitter("short", {{"RateRange", "10 10"}, {"LifeRange", "0.25 0.25"}, {"MaxParticles", "3"}});
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("short");
    EXPECT_EQ(LiveCounts(this, copy, 3, 0.1f), (std::vector<int>{1, 2, 3}));
    // Born in the first step and aged by two more: 0.25 - 0.2 = 0.05 s left, which is less than
    // the next step.
    EXPECT_NEAR(copy->GetState(0).m_life, 0.05f, 1e-5f);
    Frame(0.1f);
    // Deaths have to be handled before births in a step. In the other order all slots would still
    // be taken, and the new particle would find no room.
    EXPECT_EQ(copy->GetLiveCount(), 3) << "slot 0 died and took the new particle";
    EXPECT_EQ(copy->GetSlotsUsed(), 3);
    EXPECT_FLOAT_EQ(copy->GetState(0).m_life, 0.25f);
    // Slot 1 was born one step later and now stands where slot 0 stood before it died.
    EXPECT_NEAR(copy->GetState(1).m_life, 0.05f, 1e-5f);
}

// One key at 1 s multiplying the previous value, which for key 0 is the birth colour (200 / 255).
TEST_F(ParticleSimulationTest, KeysInterpolateFromTheBirthValuesAndHoldTheLastKey)
{
    PARTICLEEMITTERMASTER* master = PointEmitter("keyed", {{"RateRange", "0 0"},
                                                           {"EmittAllAtOnce", "1"},
                                                           {"ParticleCount", "1"},
                                                           {"BirthColorStart", "200 200 200"},
                                                           {"BirthColorEnd", "200 200 200"},
                                                           {"KeyFrames", "1"}});
    // The key values are set before the copy is activated, so its first step already compiles
    // them.
    Set(master, "KeyTime", "1", 0);
    Set(master, "KeyColor", "r%(0.5,0.5,0.5)", 0);
    Set(master, "KeyOpacity", "0.2", 0);
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("keyed");
    const float birth = 200.0f / 255.0f;
    // The frame that makes the particle, then updates at ages 0, 0.1, ... 0.5.
    for (int i = 0; i < 7; ++i)
        Frame(0.1f);
    const PARTICLE3STATE* particle = Live(copy);
    ASSERT_NE(particle, nullptr);
    // The key's factor 0.5 makes its colour half the birth colour. At age 0.5, half way there, the
    // factor is (1 + 0.5) / 2 = 0.75.
    EXPECT_NEAR(particle->m_color.x, birth * 0.75f, 1e-4f) << "half way to the key";
    // The opacity key is an absolute value: half way from the birth opacity 1 to 0.2 is 0.6.
    EXPECT_NEAR(particle->m_color.w, 0.6f, 1e-4f);
    // Ten more updates bring the last age used to 1.5 s, well past the only key at 1 s.
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_NEAR(particle->m_color.x, birth * 0.5f, 1e-4f) << "past the last key its values stay";
    EXPECT_NEAR(particle->m_color.w, 0.2f, 1e-4f);
    EXPECT_EQ(particle->m_packedColor & 0xFFu, static_cast<uint32_t>(0.2f * 255.0f))
        << "alpha in the low byte";
    // Red is in the highest byte. A literal 100 would be fragile here: the float product may fall
    // just under the whole number, and the cast cuts the fraction off, so the expected value is
    // computed in the same way.
    EXPECT_EQ(particle->m_packedColor >> 24, static_cast<uint32_t>(birth * 0.5f * 255.0f));
}

TEST_F(ParticleSimulationTest, FlipbookCellsAtBirthAndWhileAnimating)
{
    struct CASE
    {
        const char* type;
        const char* fps;
        VECTOR2 offset;
        VECTOR2 scale;
    };
    // Four cells of 2 x 2; frame 3 is row 1, column 1. Animating at 2 a second over four frames: remaining
    // life 9.9 gives frame 4 - floor(fmod(9.9, 2) x 2) = 1, row 0, column 1.
    const CASE cases[] = {{"None", "1", {0.0f, 0.0f}, {1.0f, 1.0f}},
                          {"Static", "1", {0.5f, 0.5f}, {0.5f, 0.5f}},
                          {"Animation", "2", {0.5f, 0.0f}, {0.5f, 0.5f}},
                          {"Animation", "0", {0.0f, 0.0f}, {0.5f, 0.5f}}};
    int n = 0;
    for (const CASE& c : cases)
    {
        // The running number keeps the names apart, since the type Animation occurs twice.
        const std::string name = std::string("book") + std::to_string(n++);
        PARTICLEEMITTERMASTER* master = PointEmitter(name.c_str(), {{"RateRange", "0 0"},
                                                                    {"EmittAllAtOnce", "1"},
                                                                    {"ParticleCount", "1"},
                                                                    {"FlipbookType", c.type},
                                                                    {"FlipbookX", "2"},
                                                                    {"FlipbookY", "2"},
                                                                    {"FlipbookFPS", c.fps}});
        // The attribute has two meanings: for Static it is the cell to show, counted from 0, so 3
        // is the last of four; for Animation it is the number of frames to run through.
        Set(master, "FlipbookFrame", std::string(c.type) == "Static" ? "3" : "4");
        PARTICLEEMITTERRESOURCE* copy = ActiveCopy(name.c_str());
        Frame(0.1f);
        // The second step takes 0.1 s off the 10 s of life, which gives the 9.9 s used in the
        // table. As the remaining life falls, the frame number rises.
        Frame(0.1f);
        const PARTICLE3STATE* particle = Live(copy);
        ASSERT_NE(particle, nullptr);
        const std::string what = std::string(c.type) + " at " + c.fps + " a second";
        // At 0 frames a second the animation rests on cell 0 but still shows a quarter of the
        // texture, while None ignores the cell counts and shows all of it.
        EXPECT_FLOAT_EQ(particle->m_texOffset.x, c.offset.x) << what;
        EXPECT_FLOAT_EQ(particle->m_texOffset.y, c.offset.y) << what;
        EXPECT_FLOAT_EQ(particle->m_texScale.x, c.scale.x) << what;
        EXPECT_FLOAT_EQ(particle->m_texScale.y, c.scale.y) << what;
    }
}

TEST_F(ParticleSimulationTest, EmitFromRefusesWhatItCannotEmitFrom)
{
    // The rate of 0 keeps the copy from emitting by itself, so the count of 0 at the end speaks
    // for the refused calls alone.
    PointEmitter("from", {{"RateRange", "0 0"}});
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("from");
    ACTOR* actor = g_scene->CreateActor("ACTOR");
    ASSERT_NE(actor, nullptr);
    actor->SetName(CONSTANTSTRING<char>("statue"));
    actor->OnCreate();
    struct CASE
    {
        const char* call;
        const char* message;
    };
    // The three calls fail at different points: no actor has the name, the index 30 is out of
    // range, and the index 2 is accepted but the new actor's slot is empty.
    const CASE cases[] = {{"me.EmitFrom('nobody', 0)", "EmitFrom > No actor named nobody"},
                          {"me.EmitFrom('statue', 30)", "EmitFrom - Invalid resource index:30"},
                          {"me.EmitFrom('statue', '2')", "EmitFrom > No resource in specified slot"}};
    for (const CASE& c : cases)
    {
        // The script runs with the copy's id, which makes the copy the "me" of the call. A refusal
        // shows both in the false result and in the log.
        EXPECT_FALSE(SCRIPTCALLS::Lua(c.call, copy->m_safeId).GetBool(true)) << c.call;
        EXPECT_TRUE(LoggedPart(c.message)) << c.message;
    }
    EXPECT_EQ(copy->GetLiveCount(), 0);
}
} // namespace

namespace
{
TEST_F(ParticleSimulationTest, DetachingReleasesAtOnceOrLetsTheParticlesPlayOut)
{
    ACTOR* carrier = g_scene->CreateActor("ACTOR");
    ASSERT_NE(carrier, nullptr);
    carrier->OnCreate();
    carrier->Activate(true);
    struct CASE
    {
        const char* releaseOnDetach;
        bool acquiredAfterDetach;
    };
    const CASE cases[] = {{"1", false}, {"0", true}};
    for (const CASE& c : cases)
    {
        const std::string name = std::string("detach") + c.releaseOnDetach;
        PointEmitter(
            name.c_str(),
            {{"RateRange", "10 10"}, {"LifeRange", "0.25 0.25"}, {"ReleaseOnDetach", c.releaseOnDetach}});
        PARTICLEEMITTERRESOURCE* copy = ActiveCopy(name.c_str());
        // In both cases the copy is released by its own Detach handling, so it leaves the
        // fixture's list at once and must not be released there again.
        m_copies.pop_back();
        copy->Attach(carrier->GetSafeId());
        Frame(0.1f);
        Frame(0.1f);
        // Living particles are needed here; with none left there would be nothing to play out
        // after Detach.
        ASSERT_GT(copy->GetLiveCount(), 0);
        copy->Detach();
        EXPECT_EQ(copy->IsAcquired(), c.acquiredAfterDetach) << c.releaseOnDetach;
        if (!c.acquiredAfterDetach)
            continue;
        EXPECT_TRUE(copy->IsStopping());
        const int live = copy->GetLiveCount();
        Frame(0.1f);
        // The count may also fall, as particles can die in this step, so it is compared as an
        // upper bound.
        EXPECT_LE(copy->GetLiveCount(), live) << "no new particles while stopping";
        // At detach the two particles have about 0.15 s and 0.25 s left, so the second dies within
        // two turns of this loop. The bound of four keeps a copy that is never released from
        // looping for ever; the check below then fails instead.
        for (int i = 0; i < 4 && copy->IsAcquired(); ++i)
            Frame(0.1f);
        EXPECT_FALSE(copy->IsAcquired()) << "released once its last particle died";
    }
}
} // namespace
