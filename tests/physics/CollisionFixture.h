// The actor engine with the collision primitives' manager and the physics command types: actors of a kind
// that records the contacts delivered to it carry primitive copies in their slots; a frame steps the scene,
// then the manager (which places the primitives and tests the pairs), then delivers the contacts.
#pragma once

#include <functional>
#include <vector>

#include "actors/ActorFixture.h"
#include "physics/PhysicsCmdTypes.h"
#include "physics/collision.h"

class RECORDINGACTOR : public ACTOR
{
public:
    void OnCollision3(const CONTACT3* contact) override
    {
        m_world.push_back(*contact);
        if (m_onContact)
            m_onContact(*contact);
    }
    void ScreenCollision(const CONTACT3* contact) override { m_screen.push_back(*contact); }

    std::vector<CONTACT3> m_world;
    std::vector<CONTACT3> m_screen;
    std::function<void(const CONTACT3&)> m_onContact;
};

class CollisionTest : public ActorTest
{
protected:
    void SetUp() override
    {
        ProvidePhysicsCmdTypes();
        ActorTest::SetUp();
        static const int s_recordingType = SCENE::RegisterActorType(
            "RECORDINGACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new RECORDINGACTOR(); });
        m_recordingType = s_recordingType;
        g_CPRIMITIVE3Manager = CPRIMITIVE3MANAGERCreator();
        RESOURCES::AddManager(g_CPRIMITIVE3Manager, &g_CPRIMITIVE3Manager, "CPRIMITIVE3",
                              RESOURCEFLAG_ATTACHABLE);
    }

    void TearDown() override
    {
        ActorTest::TearDown();
        g_CPRIMITIVE3Manager = nullptr;
        WithdrawPhysicsCmdTypes();
    }

    // A master of the kind, group and mask, tested in the world unless told otherwise.
    CPRIMITIVE3MASTER* AddPrimitive(const char* name, int kind, int group, int mask,
                                    int test = COLLISIONTEST_WORLD)
    {
        CPRIMITIVE3MASTER* master = static_cast<CPRIMITIVE3MASTER*>(g_CPRIMITIVE3Manager->AddMaster(name));
        master->SetPrimitiveType(kind);
        master->SetCollisionGroup(group);
        master->SetCollisionMask(mask);
        master->SetCollisionTest(test);
        return master;
    }

    // An active recording actor at the position and scale, with the master's copy in slot 0; the scene keeps
    // it active wherever the camera looks.
    RECORDINGACTOR* Body(const char* name, const CPRIMITIVE3MASTER* master, const VECTOR3& position,
                         const VECTOR3& scale = VECTOR3(1.0f, 1.0f, 1.0f))
    {
        RECORDINGACTOR* actor = static_cast<RECORDINGACTOR*>(g_scene->CreateActor(m_recordingType));
        actor->SetName(CONSTANTSTRING<char>(name));
        actor->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
        actor->SetDeactivation(DEACTIVATIONOPTION_MANUALLY);
        actor->SetPos(position);
        actor->SetScale(scale);
        actor->SetResources(0, CONSTANTSTRING<char>(master->GetFullName()));
        actor->Activate(true);
        return actor;
    }

    static CPRIMITIVE3RESOURCE* CopyOf(const ACTOR* actor, int slot = 0)
    {
        return dynamic_cast<CPRIMITIVE3RESOURCE*>(actor->GetSlotCopy(slot));
    }

    // The scene's step, the manager's step and the delivery, as in a kernel frame.
    void CollisionFrame(float dt = 0.1f)
    {
        Frame(dt);
        g_CPRIMITIVE3Manager->Step();
        g_CPRIMITIVE3Manager->ProcessContactEvents();
    }

    int m_recordingType = -1;
};
