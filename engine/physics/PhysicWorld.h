// PHYSICWORLD: the actor that carries the physics world's parameters into a scene. Each attribute written
// (by the entity file, a script or cloning) goes to the physics manager's setter of the same name; the first
// world actor created builds the physics world and stays the global world until destroyed.
#pragma once

#include "actors/Actor.h"

class PHYSICWORLD : public ACTOR
{
    KORVAN_CMD_DECLARE(PHYSICWORLD, ACTOR)

public:
    // The scene's factory for the actor type "PHYSICWORLD".
    static ACTOR* Create();

    PHYSICWORLD();
    // The global world tears the physics world down.
    ~PHYSICWORLD() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    // The first world actor becomes the global world and builds the physics world; a later one is discarded.
    void OnCreate() override;

    virtual void SetGravity(const VECTOR3& gravity);
    virtual void SetSpaceExtents(const VECTOR3& extents);
    virtual void SetSpaceCenter(const VECTOR3& centre);
    virtual void SetLinearAirDamping(float damping);
    virtual void SetJitterVelocityDampingFactor(float factor);
    virtual void SetWorldERP(float erp);
    virtual void SetWorldCFM(float cfm);
    virtual void SetWorldCSL(float csl);
    virtual void SetWorldMaxVel(float velocity);

    const VECTOR3& GetGravity() const { return m_gravity; }
    const VECTOR3& GetSpaceExtents() const { return m_spaceExtents; }
    const VECTOR3& GetSpaceCenter() const { return m_spaceCenter; }
    float GetLinearAirDamping() const { return m_linearAirDamping; }
    float GetJitterVelocityDampingFactor() const { return m_jitterVelocityDampingFactor; }
    float GetWorldERP() const { return m_worldERP; }
    float GetWorldCFM() const { return m_worldCFM; }
    float GetWorldCSL() const { return m_worldCSL; }
    float GetWorldMaxVel() const { return m_worldMaxVel; }
    // Created after the global world: its writes reach no manager.
    bool IsDiscarded() const { return m_discarded; }

    static PHYSICWORLD* GLOBALPHYSICWORLD;

private:
    // Whether this actor's writes may reach the physics manager.
    bool PassesToManager() const;

    VECTOR3 m_gravity;
    VECTOR3 m_spaceExtents{1000.0f, 1000.0f, 1000.0f};
    VECTOR3 m_spaceCenter{0.0f, 0.0f, 0.0f};
    float m_linearAirDamping = 0.0f;
    float m_jitterVelocityDampingFactor = 0.0f;
    float m_worldERP = 0.2f;
    float m_worldCFM = 0.0001f;
    float m_worldCSL = 0.001f;
    float m_worldMaxVel = 100.0f;
    bool m_discarded = false;
};
