// The physics front: the physics materials PHYSICMASTER (resource kind "physic", type code "PHYS"), the
// bodies PHYSICLINK and the joints PHYSICCONSTRAINT between them, the parts PHYSICPART a body is shaped from,
// the force fields that are not actors (PHYSICFIELDOBJECT), and the manager PHYSICMANAGER with the world's
// settings, its build, reset and tear-down, the field forces of every update and the deferred deletion of
// links.
//
// The solver is reached only through the manager's hooks (On...): none is present in this system, so every
// hook does nothing, a set-up or a constraint is refused, links never become ready and no body moves.
#pragma once

#include <cstdint>
#include <vector>

#include "command/CmdBase.h"
#include "foundation/SafeId.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class ACTOR;
class PHYSICFIELD;

enum PHYSICTYPE
{
    // Moved by the solver.
    PHYSICTYPE_DYNAMIC = 0,
    PHYSICTYPE_STATIC = 1,
    // Moved by its actor.
    PHYSICTYPE_USER = 2,
    PHYSICTYPE_PARTICLE = 3
};

extern const CMDENUMWORD PHYSICTYPESTRINGS[];

class PHYSICMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PHYSICMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
    // The scene's actors give back their links of this master first.
    ~PHYSICMASTER() override;

    // The five attributes through the setters.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetMass(float mass) { m_mass = mass; }
    virtual void SetFriction(float friction) { m_friction = friction; }
    virtual void SetRestitution(float restitution) { m_restitution = restitution; }
    virtual void SetContactsForPair(int contacts) { m_contactsForPair = contacts; }
    // Static and user bodies have no mass.
    virtual void SetType(int type);

    float GetMass() const { return m_mass; }
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    int GetContactsForPair() const { return m_contactsForPair; }
    int GetType() const { return m_type; }

    // The handle its links were made with: the registry has cleared the master's own by its destructor.
    SAFEID m_linkHandle;

private:
    float m_mass = 1.0f;
    float m_friction = 0.5f;
    float m_restitution = 0.0f;
    int m_contactsForPair = 0;
    int m_type = PHYSICTYPE_DYNAMIC;
};

enum PHYSICCONSTRAINTTYPE
{
    PHYSICCONSTRAINTTYPE_BALL = 0,
    PHYSICCONSTRAINTTYPE_HINGE = 1,
    PHYSICCONSTRAINTTYPE_CONE = 2,
    PHYSICCONSTRAINTTYPE_NONE = 3
};

extern const CMDENUMWORD PHYSICCONSTRAINTTYPESTRINGS[];

// The type of the word, compared ignoring case; PHYSICCONSTRAINTTYPE_NONE when none matches.
int GetPhysicContraintType(const char* name);

enum PHYSICPARTSHAPE
{
    PHYSICPARTSHAPE_BOX = 0,
    PHYSICPARTSHAPE_SPHERE = 1,
    PHYSICPARTSHAPE_COLLISIONMESH = 3,
    PHYSICPARTSHAPE_CAPSULE = 4,
    PHYSICPARTSHAPE_NONE = 5
};

// One rigid part of a body, handed to the solver at set-up.
struct PHYSICPART
{
    // Relative to the body.
    MATRIX4 m_local = MATRIX4::IDENTITY;
    // Sphere: radius; box: the three dimensions; capsule: radius and length; collision mesh: 1, 1, 1.
    VECTOR3 m_size{0.0f, 0.0f, 0.0f};
    int32_t m_group = -1;
    int32_t m_mask = -1;
    float m_density = 1.0f;
    int m_kind = PHYSICPARTSHAPE_NONE;
    // The collision mesh master of a mesh part.
    SAFEID m_collisionMesh;
    // The actor slot the part came from.
    uint8_t m_slot = 0;
};

// One simulated body. Without a solver the getters and IsReady answer false and the rest does nothing.
class PHYSICLINK
{
public:
    virtual ~PHYSICLINK() = default;
    virtual bool GetTransformation(MATRIX4*) const { return false; }
    virtual bool GetVel(VECTOR3*) const { return false; }
    virtual void SetTransformation(MATRIX4*) {}
    virtual bool IsReady() const { return false; }
    virtual void ApplyForce(const VECTOR3&) {}
    virtual void ApplyForceAt(const VECTOR3&, const VECTOR3&) {}
    virtual void ApplyImpulse(const VECTOR3&) {}
    virtual void ApplyImpulseAt(const VECTOR3&, const VECTOR3&) {}
    virtual void OnUpdateExtraGravity() {}
    virtual void DisableCollisions() {}
    virtual void EnableCollisions() {}
    virtual void SetCollisionMaskBit(unsigned int, bool) {}
    virtual void SetCollisionGroupBit(unsigned int, bool) {}

    // For the solver's use.
    VECTOR3 m_vector{0.0f, 0.0f, 0.0f};
    SAFEID m_master;
    // The actor the link was set up for.
    SAFEID m_actor;
    int m_solverIndex = -1;
    bool m_solverFlag = false;
    int m_type = PHYSICTYPE_DYNAMIC;
    // Physics updates counted while the link waits for its deletion.
    uint32_t m_deletionAge = 0;
    float m_mass = 1.0f;
    // The actor slot a user link follows; -1 for the whole actor.
    int m_slot = -1;
    // The bone of the slot's model a user link follows.
    CONSTANTSTRING<char> m_boneName;
};

// Makes the links; replaceable by a solver.
extern PHYSICLINK* (*PHYSICLINKCreator)();

// A joint between two links.
struct PHYSICCONSTRAINT
{
    virtual ~PHYSICCONSTRAINT() = default;
    PHYSICLINK* m_linkA = nullptr;
    PHYSICLINK* m_linkB = nullptr;
    int m_type = PHYSICCONSTRAINTTYPE_NONE;
};

// Makes the constraints; replaceable by a solver.
extern PHYSICCONSTRAINT* (*PHYSICCONSTRAINTCreator)();

// A force field that is not an actor. Nothing in this system makes one.
class PHYSICFIELDOBJECT
{
public:
    // A registered one leaves the manager's list.
    virtual ~PHYSICFIELDOBJECT();

    // The force on a body at the position: towards the field's position (type 0 by mass, type 1 not) or along
    // the transform's forward axis (type 2), weakened across the band between the radii; with the range check
    // nothing from the outside radius on.
    void GetForceForOject(const VECTOR3& position, float mass, VECTOR3* force, bool rangeCheck) const;

    int m_fieldType = 0;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    MATRIX4 m_transform = MATRIX4::IDENTITY;
    float m_value = 0.0f;
    bool m_registered = false;
    float m_outsideRadius = 0.0f;
    float m_insideRadius = 0.0f;
    // 1 / (outside - inside).
    float m_inverseBand = 0.0f;
};

class PHYSICMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "physic".
    PHYSICMANAGER();
    // Tears a built world down, then destroys the links left (logged) and those waiting for deletion.
    ~PHYSICMANAGER() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    // The world's defaults.
    void Init() override;
    // Nothing: the physics update is the kernel's.
    void Step() override {}

    // Builds the world (refused, logged, when built) and runs the scene's physics initialisation.
    void InitPhysics();
    // Only when built: ends the models' physics, has the scene give back every actor's link and gives back
    // every link left.
    void DestroyPhysics();
    bool IsInitialised() const { return m_built; }
    bool IsResetPending() const { return m_resetPending; }

    // The kernel's step: the GUI's link counter; the pending reset and the field forces; the solver's update
    // and the deferred deletion; nothing after the scene step.
    void WaitForPhysicThread();
    void UpdatePhysics();
    void InsidePhysicUpdate();
    void ResumePhysicThread() {}

    // A new link of the master, entered in the link list, not yet set up.
    PHYSICLINK* GetNewLink(PHYSICMASTER* master);
    // The same for the master of the handle; null (logged) when there is none.
    PHYSICLINK* GetNewLink(const SAFEID& master);
    // The solver hook's answer; refused (logged) without parts, a built world, a link or its master.
    bool SetUpLink(PHYSICLINK* link, unsigned int count, const PHYSICPART* parts, const MATRIX4& m,
                   ACTOR* actor);
    // One part per sphere, box, capsule or collision mesh in the actor's slots, placed by the slot's offset,
    // sharing the master's mass by volume; the body at the actor.
    bool SetUpLinkForActor(ACTOR* actor, PHYSICLINK* link);
    // Cleans and deletes the link's constraints and moves it to the links waiting for deletion; a link not in
    // the list is ignored.
    void DeleteLink(PHYSICLINK* link);
    // A constraint kept while the solver hook accepts it; else null.
    PHYSICCONSTRAINT* CreateConstraint(int type, PHYSICLINK* a, PHYSICLINK* b, const MATRIX4& frameA,
                                       const MATRIX4& frameB, const float* params, int count);
    // Runs the hook and clears both links; the caller deletes the constraint.
    void CleanConstraint(PHYSICCONSTRAINT* constraint);
    // No check for duplicates; UnRegisterField removes the first occurrence.
    void RegisterField(PHYSICFIELD* field);
    void UnRegisterField(PHYSICFIELD* field);
    // A destroyed field object leaves the list.
    void ForgetFieldObject(PHYSICFIELDOBJECT* object);

    // Each stores the value, then runs its hook.
    void SetGravity(const VECTOR3& gravity);
    void SetWorldERP(float erp);
    void SetWorldCFM(float cfm);
    void SetWorldCSL(float csl);
    void SetWorldMaxVel(float velocity);
    void SetLinearAirDamping(float damping);
    void SetJitterVelocityDampingFactor(float factor);
    // Each stores the value and marks a reset pending.
    void SetSpaceExtents(const VECTOR3& extents);
    void SetSpaceCenter(const VECTOR3& centre);

    const VECTOR3& GetGravity() const { return m_gravity; }
    const VECTOR3& GetSpaceExtents() const { return m_spaceExtents; }
    const VECTOR3& GetSpaceCenter() const { return m_spaceCenter; }
    float GetWorldERP() const { return m_worldERP; }
    float GetWorldCFM() const { return m_worldCFM; }
    float GetWorldCSL() const { return m_worldCSL; }
    float GetWorldMaxVel() const { return m_worldMaxVel; }
    float GetLinearAirDamping() const { return m_linearAirDamping; }
    float GetJitterVelocityDampingFactor() const { return m_jitterVelocityDampingFactor; }
    float GetFrameTime() const { return m_frameTime; }
    size_t GetLinkCount() const { return m_links.size(); }
    size_t GetPendingDeletionCount() const { return m_pendingDeletion.size(); }
    size_t GetConstraintCount() const { return m_constraints.size(); }
    const std::vector<PHYSICFIELD*>& GetFieldActors() const { return m_fieldActors; }

protected:
    // The solver hooks: without a solver they do nothing, and set-ups and constraints are refused.
    virtual void OnInitPhysics() {}
    virtual void OnDestroyPhysics() {}
    virtual void OnInsidePhysicUpdate() {}
    virtual bool OnSetUpLink(PHYSICLINK*, unsigned int, const PHYSICPART*, const MATRIX4&, ACTOR*)
    {
        return false;
    }
    virtual void OnDeleteLink(PHYSICLINK*) {}
    virtual void OnCleanConstraint(PHYSICCONSTRAINT*) {}
    virtual void OnSetGravity() {}
    virtual void OnSetWorldERP() {}
    virtual void OnSetWorldCFM() {}
    virtual void OnSetWorldCSL() {}
    virtual void OnSetWorldMaxVel() {}
    virtual void OnSetLinearAirDamping() {}
    virtual void OnSetJitterVelocityDampingFactor() {}
    virtual bool OnCreateConstraint(PHYSICCONSTRAINT*, const MATRIX4&, const MATRIX4&, const float*, int)
    {
        return false;
    }

private:
    // Applies the force when it is not exactly zero, to every dynamic or particle link whose place is known.
    template <class FIELD> void ApplyFieldForces(const FIELD& field);

    std::vector<PHYSICLINK*> m_links;
    std::vector<PHYSICLINK*> m_pendingDeletion;
    VECTOR3 m_gravity = VECTOR3::GRAVITYFORCE;
    VECTOR3 m_spaceExtents{200.0f, 200.0f, 200.0f};
    VECTOR3 m_spaceCenter{0.0f, 0.0f, 0.0f};
    float m_worldERP = 0.2f;
    float m_worldCFM = 0.0001f;
    float m_worldCSL = 0.001f;
    float m_worldMaxVel = 100.0f;
    float m_linearAirDamping = 0.0f;
    float m_jitterVelocityDampingFactor = 0.0f;
    bool m_built = false;
    bool m_resetPending = false;
    std::vector<PHYSICCONSTRAINT*> m_constraints;
    float m_frameTime = 0.0f;
    std::vector<PHYSICFIELD*> m_fieldActors;
    std::vector<PHYSICFIELDOBJECT*> m_fieldObjects;
};

KORVAN_RESOURCEMANAGER_EXTERN(PHYSIC)
