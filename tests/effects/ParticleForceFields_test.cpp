// Particles under the field actors: one particle's step under each kind of field worked out by hand from the
// force law, no push without ForceFields, from a deactivated field, beyond the outside radius or during the
// presimulation, and the manager's list of at most 100 fields refreshed every step.
#include "ParticlesFixture.h"

#include <string>
#include <vector>

#include "physics/Physic.h"
#include "physics/PhysicField.h"
#include "physics/SpecialActors.h"

namespace
{
class ParticleForceFieldsTest : public ParticlesTest
{
protected:
    void SetUp() override
    {
        ParticlesTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(PHYSICMANAGERCreator, g_PHYSICManager, "PHYSIC", RESOURCEFLAG_NOPOOL);
        LoadSpecialActorsInformation();
    }

    void TearDown() override
    {
        if (g_scene)
            g_scene->DeleteAllActors();
        ParticlesTest::TearDown();
        g_PHYSICManager = nullptr;
    }

    // An active field actor at the position, its attributes written through the native interpreter as a
    // script writes them ("FieldType", "Value", "InsideRadius", "OutsideRadius").
    PHYSICFIELD* Field(const char* type, float value, float inside, float outside, const VECTOR3& position)
    {
        auto* field = static_cast<PHYSICFIELD*>(g_scene->CreateActor("PHYSICFIELD"));
        EXPECT_NE(field, nullptr);
        if (!field)
            return nullptr;
        field->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
        field->SetDeactivation(DEACTIVATIONOPTION_MANUALLY);
        field->SetPos(position);
        const SAFEID id = field->GetSafeId();
        EXPECT_TRUE(SCRIPTCALLS::RunNative(std::string("my.Set FieldType ") + type, id));
        EXPECT_TRUE(SCRIPTCALLS::RunNative("my.Set Value " + std::to_string(value), id));
        EXPECT_TRUE(SCRIPTCALLS::RunNative("my.Set InsideRadius " + std::to_string(inside), id));
        EXPECT_TRUE(SCRIPTCALLS::RunNative("my.Set OutsideRadius " + std::to_string(outside), id));
        field->Activate(true);
        return field;
    }

    // One particle at rest and at the copy's place (0, 0, 5), mass 2, gravity (0, -10, 0), living 10 s.
    PARTICLEEMITTERRESOURCE* OneParticle(const char* name, const char* forceFields,
                                         const VECTOR3& position = VECTOR3(0.0f, 0.0f, 5.0f))
    {
        PARTICLEEMITTERMASTER* master = NewEmitter(name);
        Set(master, "EmitterSize", "0 0 0");
        Set(master, "LifeRange", "10 10");
        Set(master, "RateRange", "0 0");
        Set(master, "EmittAllAtOnce", "1");
        Set(master, "ParticleCount", "1");
        Set(master, "MassRange", "2 2");
        Set(master, "BirthSpeedRange", "0 0");
        Set(master, "Gravity", "0 -10 0");
        Set(master, "ForceFields", forceFields);
        return ActiveCopy(name, position);
    }

    static void ExpectNear(const VECTOR3& got, const VECTOR3& expected, const std::string& what)
    {
        EXPECT_NEAR(got.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(got.y, expected.y, 1e-5f) << what;
        EXPECT_NEAR(got.z, expected.z, 1e-5f) << what;
    }
};

// The field 3 along x from the particle, band from 2 to 6 (inverse band 0.25), value 4: factor
// 1 - 0.25 x (3 - 2) = 0.75. Over one step of 0.1 s from rest, with mass 2 and gravity -10 (force -20 in y):
// dv = F / 2 x 0.1 and the position moves by 0.5 x dv x 0.1.
//   CenterForce: F = 0.75 x 4 = 3 along +x: v.x 0.15, x 0.0075.
//   CenterAcceleration: F = 0.75 x 4 x 2 = 6 along +x: v.x 0.3, x 0.015.
//   Direction (the unturned actor's forward axis +z): F = 3 along +z: v.z 0.15, z 5.0075.
// Gravity alone: v.y -1, y -0.05.
TEST_F(ParticleForceFieldsTest, OneStepUnderEachKindOfField)
{
    struct CASE
    {
        const char* type;
        VECTOR3 velocity;
        VECTOR3 position;
    };
    const CASE cases[] = {
        {"CenterForce", VECTOR3(0.15f, -1.0f, 0.0f), VECTOR3(0.0075f, -0.05f, 5.0f)},
        {"CenterAcceleration", VECTOR3(0.3f, -1.0f, 0.0f), VECTOR3(0.015f, -0.05f, 5.0f)},
        {"Direction", VECTOR3(0.0f, -1.0f, 0.15f), VECTOR3(0.0f, -0.05f, 5.0075f)},
    };
    for (const CASE& c : cases)
    {
        PHYSICFIELD* field = Field(c.type, 4.0f, 2.0f, 6.0f, VECTOR3(3.0f, 0.0f, 5.0f));
        ASSERT_NE(field, nullptr);
        PARTICLEEMITTERRESOURCE* copy = OneParticle(c.type, "1");
        ASSERT_NE(copy, nullptr);
        Frame(0.1f);
        const PARTICLE3STATE* particle = Live(copy);
        ASSERT_NE(particle, nullptr);
        ExpectNear(particle->m_position, VECTOR3(0.0f, 0.0f, 5.0f), std::string(c.type) + ": born, not moved");
        Frame(0.1f);
        ExpectNear(particle->m_velocity, c.velocity, c.type);
        ExpectNear(particle->m_position, c.position, c.type);
        copy->Release();
        m_copies.pop_back();
        field->Activate(false);
    }
}

// The same CenterForce field as above; in every case the particle feels gravity alone.
TEST_F(ParticleForceFieldsTest, NoPushWhereTheFieldDoesNotReach)
{
    struct CASE
    {
        const char* what;
        const char* forceFields;
        bool deactivated;
        VECTOR3 particle;
    };
    const CASE cases[] = {
        {"ForceFields off", "0", false, VECTOR3(0.0f, 0.0f, 5.0f)},
        {"the field deactivated", "1", true, VECTOR3(0.0f, 0.0f, 5.0f)},
        {"at the outside radius", "1", false, VECTOR3(-3.0f, 0.0f, 5.0f)},
    };
    int made = 0;
    for (const CASE& c : cases)
    {
        PHYSICFIELD* field = Field("CenterForce", 4.0f, 2.0f, 6.0f, VECTOR3(3.0f, 0.0f, 5.0f));
        ASSERT_NE(field, nullptr);
        if (c.deactivated)
            field->Activate(false);
        const std::string name = "quiet" + std::to_string(made++);
        PARTICLEEMITTERRESOURCE* copy = OneParticle(name.c_str(), c.forceFields, c.particle);
        ASSERT_NE(copy, nullptr);
        Frame(0.1f);
        EXPECT_EQ(g_PARTICLEEMITTERManager->GetForceFieldCount(), c.deactivated ? 0 : 1) << c.what;
        Frame(0.1f);
        const PARTICLE3STATE* particle = Live(copy);
        ASSERT_NE(particle, nullptr);
        ExpectNear(particle->m_velocity, VECTOR3(0.0f, -1.0f, 0.0f), c.what);
        ExpectNear(particle->m_position, c.particle + VECTOR3(0.0f, -0.05f, 0.0f), c.what);
        copy->Release();
        m_copies.pop_back();
        field->Activate(false);
    }
}

// 101 equal CenterForce fields (3 each along +x, as above) and a null entry in the front's list: the step
// takes the first 100 set ones, so the particle feels 300 along x: v.x = 300 / 2 x 0.1 = 15, x = 0.75.
// Deactivating fields shortens the list at the next step.
TEST_F(ParticleForceFieldsTest, TheListHoldsTheFirstHundredActiveFieldsEveryStep)
{
    g_PHYSICManager->RegisterField(nullptr);
    std::vector<PHYSICFIELD*> fields;
    for (int i = 0; i < 101; ++i)
        fields.push_back(Field("CenterForce", 4.0f, 2.0f, 6.0f, VECTOR3(3.0f, 0.0f, 5.0f)));
    ASSERT_EQ(g_PHYSICManager->GetFieldActors().size(), 102u);
    PARTICLEEMITTERRESOURCE* copy = OneParticle("crowd", "1");
    ASSERT_NE(copy, nullptr);
    Frame(0.1f);
    ASSERT_EQ(g_PARTICLEEMITTERManager->GetForceFieldCount(), 100);
    PHYSICFIELD* const* list = g_PARTICLEEMITTERManager->GetForceFields();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(list[i], fields[i]) << i;
    Frame(0.1f);
    const PARTICLE3STATE* particle = Live(copy);
    ASSERT_NE(particle, nullptr);
    ExpectNear(particle->m_velocity, VECTOR3(15.0f, -1.0f, 0.0f), "100 fields");
    ExpectNear(particle->m_position, VECTOR3(0.75f, -0.05f, 5.0f), "100 fields");

    for (int i = 0; i < 99; ++i)
        fields[i]->Activate(false);
    Frame(0.1f);
    ASSERT_EQ(g_PARTICLEEMITTERManager->GetForceFieldCount(), 2);
    EXPECT_EQ(g_PARTICLEEMITTERManager->GetForceFields()[0], fields[99]);
    EXPECT_EQ(g_PARTICLEEMITTERManager->GetForceFields()[1], fields[100]);
    g_PHYSICManager->UnRegisterField(nullptr);
}

// Two particles born in the first step with SimulateTime 1 (rate 2): the second is advanced 0.5 s at birth
// by gravity alone (v.y -5), the field does not act then; the first is not advanced.
TEST_F(ParticleForceFieldsTest, ThePresimulationFeelsNoField)
{
    ASSERT_NE(Field("CenterForce", 4.0f, 2.0f, 6.0f, VECTOR3(3.0f, 0.0f, 5.0f)), nullptr);
    PARTICLEEMITTERMASTER* master = NewEmitter("warm");
    Set(master, "EmitterSize", "0 0 0");
    Set(master, "LifeRange", "10 10");
    Set(master, "RateRange", "2 2");
    Set(master, "SimulateTime", "1");
    Set(master, "MaxParticles", "10");
    Set(master, "MassRange", "2 2");
    Set(master, "BirthSpeedRange", "0 0");
    Set(master, "Gravity", "0 -10 0");
    Set(master, "ForceFields", "1");
    PARTICLEEMITTERRESOURCE* copy = ActiveCopy("warm");
    ASSERT_NE(copy, nullptr);
    Frame(0.0f);
    ASSERT_EQ(copy->GetLiveCount(), 2);
    ExpectNear(copy->GetState(0).m_velocity, VECTOR3(0.0f, 0.0f, 0.0f), "not advanced");
    ExpectNear(copy->GetState(1).m_velocity, VECTOR3(0.0f, -5.0f, 0.0f), "advanced 0.5 s");
}
} // namespace
