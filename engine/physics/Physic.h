// Physics: the physic masters, and their manager PHYSICMANAGER (type code "PHYS"), with the least of the
// physics front that exploding models and actors use: links made of a master, set up from parts (or from an
// actor's collision slots), joined by constraints, and deleted. There is no simulation back-end: a link's own
// operations do nothing and it reports no transformation, and the solver hooks refuse every set-up and
// constraint.
#pragma once

#include <cstdint>
#include <list>

#include "command/CmdBase.h"
#include "foundation/SafeId.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class ACTOR;

class PHYSICMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PHYSICMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
    // The scene's actors give back their links of this master first.
    ~PHYSICMASTER() override;

    // The handle its links were made with: the registry has cleared the master's own by its destructor.
    SAFEID m_linkHandle;
};

enum PHYSICTYPE
{
    PHYSICTYPE_DYNAMIC = 0,
    PHYSICTYPE_STATIC = 1,
    PHYSICTYPE_USER = 2,
    PHYSICTYPE_PARTICLE = 3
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

// One collision part of a link.
struct PHYSICPART
{
    MATRIX4 m_local = MATRIX4::IDENTITY;
    VECTOR3 m_size{0.0f, 0.0f, 0.0f};
    int32_t m_group = -1;
    int32_t m_mask = -1;
    float m_factor = 1.0f;
    // 0 box, 1 sphere, 3 collision mesh, 4 capsule; 5 in a default part.
    int m_kind = 5;
    SAFEID m_collisionMesh;
    uint8_t m_slot = 0;
};

// One simulated body.
class PHYSICLINK
{
public:
    virtual ~PHYSICLINK() = default;
    virtual bool IsReady() const { return false; }
    virtual bool GetTransformation(MATRIX4*) const { return false; }
    virtual bool GetVel(VECTOR3*) const { return false; }
    virtual void SetTransformation(MATRIX4*) {}
    virtual void ApplyForce(const VECTOR3&) {}
    virtual void DisableCollisions() {}
    virtual void EnableCollisions() {}

    SAFEID m_master;
    int m_type = PHYSICTYPE_DYNAMIC;
    // The actor slot a user link follows; -1 for the whole actor.
    int m_slot = -1;
    // The bone of the slot's model a user link follows.
    CONSTANTSTRING<char> m_boneName;
    // The actor the link was set up for.
    SAFEID m_actor;
};

// Makes the links; replaceable by a solver.
extern PHYSICLINK* (*PHYSICLINKCreator)();

// A joint between two links.
struct PHYSICCONSTRAINT
{
    PHYSICLINK* m_linkA = nullptr;
    PHYSICLINK* m_linkB = nullptr;
    int m_type = PHYSICCONSTRAINTTYPE_NONE;
};

class PHYSICMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "physic".
    PHYSICMANAGER();
    ~PHYSICMANAGER() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;

    void InitPhysics() { m_initialised = true; }
    // Ends every model explosion, then deletes the remaining links.
    void DestroyPhysics();
    bool IsInitialised() const { return m_initialised; }
    // A new link of the master, entered in the link list.
    PHYSICLINK* GetNewLink(PHYSICMASTER* master);
    // The same for the master of the handle; null (logged) when there is none.
    PHYSICLINK* GetNewLink(const SAFEID& master);
    // The solver hook's answer; refused (logged) without parts, a built world, a link or its master.
    bool SetUpLink(PHYSICLINK* link, unsigned int count, const PHYSICPART* parts, const MATRIX4& m, ACTOR* actor);
    // One part per collision copy in the actor's slots, placed by the slot's offset, the body at the actor.
    bool SetUpLinkForActor(ACTOR* actor, PHYSICLINK* link);
    // Removes the link's constraints, then the link.
    void DeleteLink(PHYSICLINK* link);
    // A constraint kept while the solver hook accepts it; else null.
    PHYSICCONSTRAINT* CreateConstraint(int type, PHYSICLINK* a, PHYSICLINK* b, const MATRIX4& frameA,
                                       const MATRIX4& frameB, const float* params, int count);
    size_t GetLinkCount() const { return m_links.size(); }
    size_t GetConstraintCount() const { return m_constraints.size(); }

protected:
    // The solver hooks: without a solver they refuse.
    virtual bool OnSetUpLink(PHYSICLINK*, unsigned int, const PHYSICPART*, const MATRIX4&, ACTOR*) { return false; }
    virtual bool OnCreateConstraint(PHYSICCONSTRAINT*, const MATRIX4&, const MATRIX4&, const float*, int)
    {
        return false;
    }

private:
    bool m_initialised = false;
    std::list<PHYSICLINK*> m_links;
    std::list<PHYSICCONSTRAINT*> m_constraints;
};

KORVAN_RESOURCEMANAGER_EXTERN(PHYSIC)
