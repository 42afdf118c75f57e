// The collision fixture with the physics front: the physics manager, or a solver stand-in in its place that
// accepts set-ups and constraints and keeps the parts it was handed, and links that report a place the test
// chooses, record the forces they are given and count their destruction.
#pragma once

#include <vector>

#include "CollisionFixture.h"
#include "physics/Physic.h"
#include "physics/PhysicField.h"
#include "physics/PhysicWorld.h"
#include "physics/SpecialActors.h"

class PLACEDLINK : public PHYSICLINK
{
public:
    static inline int s_destroyed = 0;
    static inline VECTOR3 s_nextPosition{0.0f, 0.0f, 0.0f};

    PLACEDLINK() : m_position(s_nextPosition) {}
    ~PLACEDLINK() override { ++s_destroyed; }
    bool GetTransformation(MATRIX4* out) const override
    {
        *out = MATRIX4::IDENTITY;
        out->ModifyTranslation(m_position);
        return true;
    }
    void ApplyForce(const VECTOR3& force) override { m_forces.push_back(force); }

    VECTOR3 m_position;
    std::vector<VECTOR3> m_forces;
};

class SOLVERSTANDIN : public PHYSICMANAGER
{
public:
    std::vector<PHYSICPART> m_parts;
    int m_cleaned = 0;

protected:
    bool OnSetUpLink(PHYSICLINK*, unsigned int count, const PHYSICPART* parts, const MATRIX4&,
                     ACTOR*) override
    {
        m_parts.assign(parts, parts + count);
        return true;
    }
    bool OnCreateConstraint(PHYSICCONSTRAINT*, const MATRIX4&, const MATRIX4&, const float*, int) override
    {
        return true;
    }
    void OnCleanConstraint(PHYSICCONSTRAINT*) override { ++m_cleaned; }
};

class PhysicTest : public CollisionTest
{
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        LoadSpecialActorsInformation();
        PLACEDLINK::s_destroyed = 0;
        PLACEDLINK::s_nextPosition = VECTOR3(0.0f, 0.0f, 0.0f);
        PHYSICLINKCreator = []() -> PHYSICLINK* { return new PLACEDLINK(); };
        g_PHYSICManager = MakeManager();
        RESOURCES::AddManager(g_PHYSICManager, &g_PHYSICManager, "PHYSIC", RESOURCEFLAG_NOPOOL);
    }

    void TearDown() override
    {
        CollisionTest::TearDown();
        g_PHYSICManager = nullptr;
        PHYSICLINKCreator = m_defaultLinkCreator;
    }

    virtual PHYSICMANAGER* MakeManager() { return PHYSICMANAGERCreator(); }

    PHYSICMASTER* AddMaterial(const char* name, float mass = 1.0f)
    {
        PHYSICMASTER* master = static_cast<PHYSICMASTER*>(g_PHYSICManager->AddMaster(name));
        master->SetMass(mass);
        return master;
    }

    // One kernel step of the physics front with the game step.
    void PhysicsUpdate(float dt = 0.1f)
    {
        m_kernel.m_gameDt = dt;
        g_PHYSICManager->UpdatePhysics();
        g_PHYSICManager->InsidePhysicUpdate();
    }

    static PLACEDLINK* Placed(PHYSICLINK* link) { return static_cast<PLACEDLINK*>(link); }

private:
    PHYSICLINK* (*m_defaultLinkCreator)() = PHYSICLINKCreator;
};

// The same with the solver stand-in as the manager.
class PhysicSolverTest : public PhysicTest
{
protected:
    PHYSICMANAGER* MakeManager() override { return new SOLVERSTANDIN(); }
    SOLVERSTANDIN* Solver() const { return static_cast<SOLVERSTANDIN*>(g_PHYSICManager); }
};
