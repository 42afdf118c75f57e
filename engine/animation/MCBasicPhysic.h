// MCBasicPhysic, the physics motion controller: each bone of the owner becomes a small sphere body of the
// physics world, joined to its father's body by a ball joint; the bone matrices follow the bodies.
#pragma once

#include "animation/BonedModel.h"
#include "foundation/Quaternion.h"

class PHYSICMASTER;
class PHYSICLINK;
struct PHYSICCONSTRAINT;

class MCBasicPhysic : public MOTIONCONTROLLER
{
public:
    explicit MCBasicPhysic(BONEDMODELRESOURCE* owner) : MOTIONCONTROLLER(owner) {}
    // The joints, then the bodies, go back to the physics world.
    ~MCBasicPhysic() override;

    // Two texts: the physics masters of the root bones' bodies and of the other bones'. False (logged) for
    // another count, without a built physics world or for a name that is no physics master.
    bool Init(int count, const char* const* arguments) override;
    // The first step makes the bodies and joints; every step copies the bodies' transformations.
    void Step(float dt) override;
    bool UsesPhysics() const override { return true; }

    PHYSICMASTER* GetRootMaster() const { return m_rootMaster; }
    PHYSICMASTER* GetBoneMaster() const { return m_boneMaster; }
    PHYSICLINK* GetLink(int bone) const { return m_links[bone]; }

private:
    void BuildBodies();

    PHYSICMASTER* m_boneMaster = nullptr;
    PHYSICMASTER* m_rootMaster = nullptr;
    bool m_firstStep = true;
    int m_boneCount = 0;
    VECTOR3 m_position[MAX_BONES];
    QUATERNION m_rotation[MAX_BONES];
    PHYSICLINK* m_links[MAX_BONES] = {};
    PHYSICCONSTRAINT* m_constraints[MAX_BONES] = {};
};
