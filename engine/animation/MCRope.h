// MCRope, the rope motion controller: the owner's bones become a chain of springs, each pulled back to its
// rest distance from its father and its child, falling under a gravity of its own and pushed sideways from the
// keyboard ('x', 'z'; 'X', 'Z' push bone 15 only). The bone matrices take the chain's positions with the
// rotations captured at the first step.
#pragma once

#include "animation/BonedModel.h"
#include "foundation/Quaternion.h"

class MCRope : public MOTIONCONTROLLER
{
public:
    explicit MCRope(BONEDMODELRESOURCE* owner) : MOTIONCONTROLLER(owner) {}

    // Ignores its arguments; the damping is 0.97.
    bool Init(int count, const char* const* arguments) override;
    // The first step captures the bones (at most 60: the rest of a longer skeleton is not simulated).
    void Step(float dt) override;

    int GetBoneCount() const { return m_boneCount; }
    const VECTOR3& GetPosition(int bone) const { return m_position[bone]; }
    const VECTOR3& GetVelocity(int bone) const { return m_velocity[bone]; }
    float GetRestLength(int bone) const { return m_restLength[bone]; }
    int GetChild(int bone) const { return m_child[bone]; }

private:
    void Capture();
    // The spring, gravity and push forces of one bone, added to the velocities.
    void PushBone(int bone, float dt);

    bool m_firstStep = true;
    int m_boneCount = 0;
    VECTOR3 m_position[MAX_BONES];
    VECTOR3 m_nextPosition[MAX_BONES];
    QUATERNION m_rotation[MAX_BONES];
    int m_father[MAX_BONES];
    int m_child[MAX_BONES];
    VECTOR3 m_velocity[MAX_BONES];
    float m_restLength[MAX_BONES];
    float m_damping = 0.97f;
};
