// Resource emitters: emission timing, bursts, time to live, warm-up, the pause, the global limit and the
// self-release; the emitted particles' forces, acceleration and mid-life interpolation; and the mends of a
// missing path and of a slot the pool cannot take back.
#include "ParticlesFixture.h"

#include <cmath>

#include "actors/Actor.h"

namespace
{
float Length3(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

class EmitterTest : public ParticlesTest
{
protected:
    void SetUp() override
    {
        ParticlesTest::SetUp();
        if (HasFatalFailure())
            return;
        auto* decal = static_cast<DECALMASTER*>(g_DECALManager->AddMaster("flake"));
        decal->SetShader(CONSTANTSTRING<char>("spark"));
    }

    // An emitter master of decals "flake" living 10 s, born at the emitter, with the attributes given.
    EMITTERMASTER* NewEmitterMaster(const char* name,
                                    std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        auto* master = static_cast<EMITTERMASTER*>(g_EMITTERManager->AddMaster(name));
        Set(master, "Resource", "DECL:flake");
        Set(master, "Life", "10 10");
        for (const auto& attribute : attributes)
            Set(master, attribute.first, attribute.second);
        return master;
    }

    EMITTERRESOURCE* ActiveEmitter(const char* master, const VECTOR3& position = VECTOR3(0.0f, 0.0f, 5.0f))
    {
        auto* copy = dynamic_cast<EMITTERRESOURCE*>(g_EMITTERManager->GetResource(master));
        EXPECT_NE(copy, nullptr);
        if (!copy)
            return nullptr;
        copy->SetPos(position);
        copy->Activate(true);
        return copy;
    }

    // The emitted totals after each frame.
    std::vector<int> Totals(EMITTERRESOURCE* copy, int frames, float dt)
    {
        std::vector<int> totals;
        for (int i = 0; i < frames; ++i)
        {
            Frame(dt);
            totals.push_back(copy->GetEmittedTotal());
        }
        return totals;
    }

    static ATTACHABLERESOURCE* CopyOf(const EMITTEDRESOURCE* particle)
    {
        return dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(particle->m_copy));
    }
};

TEST_F(EmitterTest, TheRateSpacesTheEmissionsFromTheFirstStep)
{
    struct CASE
    {
        const char* rate;
        float dt;
        std::vector<int> totals;
    };
    // (1, 1) in frames of 0.5 s: due at 0 (the first frame), then 1 s after each due time.
    const CASE cases[] = {{"1 1", 0.5f, {1, 2, 2, 3, 3, 4}}, {"0 0", 1.0f, {1, 1, 1, 1, 1, 1}}};
    for (const CASE& c : cases)
    {
        const std::string name = std::string("rate ") + c.rate;
        NewEmitterMaster(name.c_str(), {{"Rate", c.rate}});
        EMITTERRESOURCE* copy = ActiveEmitter(name.c_str());
        EXPECT_EQ(Totals(copy, 6, c.dt), c.totals) << c.rate;
        copy->Activate(false);
    }
}

TEST_F(EmitterTest, ABurstEmitsOnceAndTheCopyLetsItselfGoWhenTheLastParticleDies)
{
    EMITTERMASTER* master = NewEmitterMaster("burst", {{"OneBigEmission", "20"}, {"Life", "0.25 0.25"}});
    EMITTERRESOURCE* copy = ActiveEmitter("burst");
    Frame(0.1f);
    EXPECT_EQ(copy->GetParticleCount(), 20);
    EXPECT_EQ(master->m_liveCount, 20);
    EXPECT_FALSE(copy->IsEmitting());
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(copy->GetParticleCount(), 0) << "aged past their life";
    EXPECT_EQ(copy->GetEmittedTotal(), 20);
    EXPECT_TRUE(copy->IsAcquired());
    Frame(0.1f);
    EXPECT_FALSE(copy->IsAcquired()) << "released in the first step without particles";
    EXPECT_EQ(master->m_liveCount, 0);
    EXPECT_EQ(g_EMITTERManager->GetPool().GetSlotsOut(), 0);
}

TEST_F(EmitterTest, TimeToLiveWarmUpAndThePause)
{
    NewEmitterMaster("ttl", {{"Rate", "10 10"}, {"TimeToLive", "2 2"}});
    EMITTERRESOURCE* ttl = ActiveEmitter("ttl");
    for (int i = 0; i < 3; ++i)
        Frame(0.5f);
    EXPECT_TRUE(ttl->IsEmitting());
    Frame(0.5f);
    EXPECT_FALSE(ttl->IsEmitting()) << "2 s after activation";
    const int total = ttl->GetEmittedTotal();
    Frame(0.5f);
    EXPECT_EQ(ttl->GetEmittedTotal(), total);
    EXPECT_GT(ttl->GetParticleCount(), 0) << "the particles out live their lives";
    ttl->Activate(false);

    // Eleven passes of 0.1 s in the first frame: the one particle is 1.1 s old after it.
    NewEmitterMaster("warm", {{"Rate", "0 0"}, {"InitialEmitTime", "1"}});
    EMITTERRESOURCE* warm = ActiveEmitter("warm");
    Frame(0.05f);
    ASSERT_NE(warm->GetFirstParticle(), nullptr);
    EXPECT_NEAR(warm->GetFirstParticle()->m_age, 1.1f, 1e-4f);
    Frame(0.05f);
    EXPECT_NEAR(warm->GetFirstParticle()->m_age, 1.15f, 1e-4f) << "later frames use the game step";
    warm->Activate(false);

    // Paused (a step of 0): a pending burst still leaves; nothing moves or ages.
    NewEmitterMaster("paused", {{"OneBigEmission", "3"}});
    EMITTERRESOURCE* paused = ActiveEmitter("paused");
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_EQ(paused->GetParticleCount(), 3);
    EXPECT_FLOAT_EQ(paused->GetFirstParticle()->m_age, 0.0f);
    paused->Activate(false);
    EXPECT_EQ(paused->GetParticleCount(), 0) << "deactivation drops every particle";
}

TEST_F(EmitterTest, TheGlobalLimitCountsTheParticlesOfEveryCopy)
{
    EMITTERMASTER* master = NewEmitterMaster("limited", {{"Rate", "100 100"}, {"MaxGlobalParticles", "5"}});
    EMITTERRESOURCE* a = ActiveEmitter("limited");
    EMITTERRESOURCE* b = ActiveEmitter("limited");
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(a->GetParticleCount() + b->GetParticleCount(), 5);
    EXPECT_EQ(master->m_liveCount, 5);
    a->Activate(false);
    b->Activate(false);
    EXPECT_EQ(master->m_liveCount, 0);
}

TEST_F(EmitterTest, ExternalForcesOnTheEmittedParticles)
{
    ACTOR* magnet = g_scene->CreateActor("ACTOR");
    ASSERT_NE(magnet, nullptr);
    magnet->SetName(CONSTANTSTRING<char>("magnet"));
    magnet->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    magnet->OnCreate();

    // Drag without a driving actor: the velocity drops to zero at once.
    NewEmitterMaster("drag", {{"Rate", "0 0"}, {"EmittedBehavior", "DragForce"}, {"SpeedRange", "3 3"}});
    EMITTERRESOURCE* drag = ActiveEmitter("drag");
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Length3(drag->GetFirstParticle()->m_velocity), 0.0f);
    drag->Activate(false);

    // A magnet inside ExtDistanceMin pulls with the full ExtForce: 2 x 0.1 s towards it.
    NewEmitterMaster("magnetic", {{"Rate", "0 0"},
                                  {"EmittedBehavior", "MagneticField"},
                                  {"SpeedRange", "0 0"},
                                  {"ExtForceActorName", "magnet"},
                                  {"ExtForce", "2"},
                                  {"ExtDistanceMin", "100"},
                                  {"ExtDistanceMax", "200"},
                                  {"BirthSize", "1 1"}});
    EMITTERRESOURCE* magnetic = ActiveEmitter("magnetic");
    Frame(0.1f);
    const EMITTEDRESOURCE* pulled = magnetic->GetFirstParticle();
    EXPECT_NEAR(pulled->m_velocity.z, 0.2f, 1e-6f);
    EXPECT_NEAR(CopyOf(pulled)->GetPos().z, 5.0f + 0.02f, 1e-5f);
    magnetic->Activate(false);

    // A wave: (0, sin(game time + x), 0) x ExtForce x dt.
    NewEmitterMaster(
        "wave", {{"Rate", "0 0"}, {"EmittedBehavior", "Wave"}, {"SpeedRange", "0 0"}, {"ExtForce", "3"}});
    EMITTERRESOURCE* wave = ActiveEmitter("wave");
    Frame(0.1f);
    const float time = m_kernel.m_gameTime;
    EXPECT_NEAR(wave->GetFirstParticle()->m_velocity.y, std::sin(time + 0.0f) * 3.0f * 0.1f, 1e-5f);
    wave->Activate(false);
}

TEST_F(EmitterTest, ANegativeAccelerationStopsTheParticleForGood)
{
    NewEmitterMaster("brake",
                     {{"Rate", "0 0"}, {"SpeedRange", "1 1"}, {"AccelRange", "-2 -2"}, {"AccelTime", "10"}});
    EMITTERRESOURCE* copy = ActiveEmitter("brake");
    std::vector<float> speeds;
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.25f);
        speeds.push_back(Length3(copy->GetFirstParticle()->m_velocity));
    }
    // Each update takes 2 x 0.25 = 0.5 off: 1 -> 0.5 -> 0, and 0 from then on.
    const std::vector<float> expected = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(speeds[i], expected[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(copy->GetFirstParticle()->m_acceleration, 0.0f);
}

// Birth size 1, mid 2, death 4; mid life 1 s held for 2 s of updates, life 5 s; frames of 0.5 s. Each frame's
// update uses the age before it: 0, 0.5 rise to the mid value; from 1 the hold counts 2 s down (mid life
// following the age to 2.5); from 3 the size runs from 2 at 2.5 to 4 at 5.
TEST_F(EmitterTest, MidLifeRisesHoldsAndFalls)
{
    NewEmitterMaster("midlife", {{"Rate", "0 0"},
                                 {"SpeedRange", "0 0"},
                                 {"UseMidlife", "1"},
                                 {"Life", "5 5"},
                                 {"MidLife", "1 1"},
                                 {"MidDuration", "2 2"},
                                 {"BirthSize", "1 1"},
                                 {"MidSize", "2 2"},
                                 {"DeathSize", "4 4"}});
    EMITTERRESOURCE* copy = ActiveEmitter("midlife");
    const float expected[9] = {1.0f, 1.5f, 2.0f, 2.0f, 2.0f, 2.0f, 2.4f, 2.8f, 3.2f};
    for (int i = 0; i < 9; ++i)
    {
        Frame(0.5f);
        ASSERT_NE(copy->GetFirstParticle(), nullptr);
        EXPECT_NEAR(CopyOf(copy->GetFirstParticle())->GetScale().x, expected[i], 1e-5f) << "frame " << i;
    }
}

TEST_F(EmitterTest, PathFlowWithoutItsPathStillAgesAndTheEmitterEmpties)
{
    NewEmitterMaster("lost", {{"OneBigEmission", "2"},
                              {"EmittedBehavior", "PathFlow"},
                              {"PathName", "nowhere"},
                              {"Life", "0.5 0.5"}});
    EMITTERRESOURCE* copy = ActiveEmitter("lost");
    for (int i = 0; i < 4; ++i)
        Frame(0.2f);
    EXPECT_TRUE(LoggedPart("lost error loading path nowhere!"));
    EXPECT_EQ(copy->GetParticleCount(), 0);
    Frame(0.2f);
    EXPECT_FALSE(copy->IsAcquired()) << "the emptied emitter let itself go";
}

TEST_F(EmitterTest, ASlotThePoolCannotTakeBackStillLetsItsCopyGo)
{
    EMITTERMASTER* master = NewEmitterMaster("full", {{"OneBigEmission", "1"}});
    EMITTERRESOURCE* copy = ActiveEmitter("full");
    Frame(0.1f);
    ASSERT_EQ(copy->GetParticleCount(), 1);
    ATTACHABLERESOURCE* flake = CopyOf(copy->GetFirstParticle());
    ASSERT_NE(flake, nullptr);
    // A stray record fills the last free entry of the pool's one block.
    alignas(EMITTEDRESOURCE) unsigned char stray[sizeof(EMITTEDRESOURCE)];
    EMITTEDRESOURCE* strayRecord = reinterpret_cast<EMITTEDRESOURCE*>(stray);
    g_EMITTERManager->GetPool().DeallocObj(&strayRecord);
    copy->Activate(false);
    EXPECT_TRUE(LoggedPart("Dealloc without space"));
    EXPECT_FALSE(flake->IsAcquired()) << "the particle was destroyed and its copy given back";
    EXPECT_EQ(master->m_liveCount, 0);
    // The stray entry out again, so the pool's count is whole for its destruction.
    EXPECT_EQ(static_cast<void*>(g_EMITTERManager->GetPool().AllocObj()), static_cast<void*>(stray));
}
} // namespace

namespace
{
TEST_F(EmitterTest, DetachingKillsTheEmitterOrLetsItsParticlesPlayOut)
{
    ACTOR* carrier = g_scene->CreateActor("ACTOR");
    ASSERT_NE(carrier, nullptr);
    carrier->OnCreate();
    carrier->Activate(true);
    struct CASE
    {
        const char* kill;
        bool acquiredAfterDetach;
    };
    const CASE cases[] = {{"1", false}, {"0", true}};
    for (const CASE& c : cases)
    {
        const std::string name = std::string("detach") + c.kill;
        NewEmitterMaster(name.c_str(),
                         {{"Rate", "10 10"}, {"Life", "0.25 0.25"}, {"KillResourceOnDetach", c.kill}});
        EMITTERRESOURCE* copy = ActiveEmitter(name.c_str());
        copy->Attach(carrier->GetSafeId());
        Frame(0.1f);
        ASSERT_GT(copy->GetParticleCount(), 0);
        copy->Detach();
        EXPECT_EQ(copy->IsAcquired(), c.acquiredAfterDetach) << c.kill;
        if (!c.acquiredAfterDetach)
            continue;
        EXPECT_FALSE(copy->IsEmitting());
        for (int i = 0; i < 5 && copy->IsAcquired(); ++i)
            Frame(0.1f);
        EXPECT_FALSE(copy->IsAcquired()) << "released once its last particle died";
    }
}
} // namespace
