// Physics: the physic masters, and their manager PHYSICMANAGER (type code "PHYS"), with the least of the
// physics front that exploding models use: links made of a master, set up from parts, and deleted. There is
// no simulation back-end: a link's own operations do nothing and it reports no transformation.
#pragma once

#include <cstdint>
#include <list>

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
};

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
    virtual bool GetTransformation(MATRIX4*) const { return false; }
    virtual void ApplyForce(const VECTOR3&) {}
    virtual void DisableCollisions() {}
    virtual void EnableCollisions() {}

    SAFEID m_master;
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
    void SetUpLink(PHYSICLINK* link, unsigned int count, const PHYSICPART* parts, const MATRIX4& m, ACTOR* actor);
    void DeleteLink(PHYSICLINK* link);
    size_t GetLinkCount() const { return m_links.size(); }

protected:
    virtual void OnSetUpLink(PHYSICLINK*, unsigned int, const PHYSICPART*, const MATRIX4&, ACTOR*) {}

private:
    bool m_initialised = false;
    std::list<PHYSICLINK*> m_links;
};

KORVAN_RESOURCEMANAGER_EXTERN(PHYSIC)
