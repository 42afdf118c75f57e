// Actor templates: ACTORRESOURCESMASTER, a named filling of an actor's 24 resource slots, and its manager
// ACTORRESOURCESMANAGER (type code "ACRS", template file "actorresources"). The slot record type is shared
// with actors, which either share a template's record or own a copy of it.
#pragma once

#include "actors/AttachableMaster.h"
#include "foundation/BoostPoolManager.h"
#include "resources/ResourceManager.h"

constexpr unsigned int ACTOR_RESOURCE_SLOTS = 24;
// Slot records grow in steps of this many elements.
constexpr unsigned int ACTOR_RESOURCE_SLOT_STEP = 4;

namespace Att
{
// One slot: the resource master's name and how its copy hangs on the actor.
struct ACTORRESOURCESMASTER_Resources_array1
{
    QUATERNION m_ang;
    VECTOR3 m_pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    CONSTANTSTRING<char> m_resource;
    float m_opacity = 1.0f;
    int m_zSort = 0;
    int m_specific = 0;
    // "" or a slot number and a tag name separated by a comma.
    CONSTANTSTRING<char> m_boneAttach;

    // A new element's values.
    static const ACTORRESOURCESMASTER_Resources_array1 DEFAULT;
    static KORVANPOOL* myPool;
};

// The slot elements that exist (0 to 24), one contiguous block of the element pool.
struct ACTORRESOURCESMASTER_Resources
{
    ACTORRESOURCESMASTER_Resources() = default;
    // A deep copy: a new block, every value and string copied.
    ACTORRESOURCESMASTER_Resources(const ACTORRESOURCESMASTER_Resources& other);
    ACTORRESOURCESMASTER_Resources& operator=(const ACTORRESOURCESMASTER_Resources&) = delete;
    ~ACTORRESOURCESMASTER_Resources() { Empty(); }

    // Frees every element and the block; count 0.
    void Empty();
    // Grows to hold the index (4 × ceil((i + 1) / 4) elements, at most 24; new ones get the defaults).
    // False for an index of 24 or more.
    bool Grow(unsigned long index);
    // The element, or the defaults beyond the count.
    const ACTORRESOURCESMASTER_Resources_array1& Get(unsigned long index) const
    {
        return index < m_count ? m_elements[index] : ACTORRESOURCESMASTER_Resources_array1::DEFAULT;
    }

    unsigned int m_count = 0;
    ACTORRESOURCESMASTER_Resources_array1* m_elements = nullptr;

    // The records themselves (an actor's own record comes from here).
    static KORVANPOOL* myPool;
    static ACTORRESOURCESMASTER_Resources* New();
    static void Delete(ACTORRESOURCESMASTER_Resources* record);
    static ACTORRESOURCESMASTER_Resources* NewCopy(const ACTORRESOURCESMASTER_Resources& other);
};
} // namespace Att

// Copies one resource slot, every value through the setters, between templates and actors (both carry the
// same slot accessors).
template <class TO, class FROM> void CopyResourceSlot(TO* to, const FROM* from, unsigned long slot)
{
    to->SetResources(slot, from->GetResources(slot));
    to->SetResourcesPos(slot, from->GetResourcesPos(slot));
    to->SetResourcesAng(slot, from->GetResourcesAng(slot));
    to->SetResourcesScale(slot, from->GetResourcesScale(slot));
    to->SetResourcesOpacity(slot, from->GetResourcesOpacity(slot));
    to->SetResourcesZSort(slot, from->GetResourcesZSort(slot));
    to->SetResourcesSpecific(slot, from->GetResourcesSpecific(slot));
    to->SetResourcesBoneAttach(slot, from->GetResourcesBoneAttach(slot));
}

class ACTORRESOURCESMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(ACTORRESOURCESMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    // Each grows the record to hold the slot, then stores the value. An index of 24 or more is refused.
    virtual void SetResources(unsigned long index, const CONSTANTSTRING<char>& name);
    virtual void SetResourcesPos(unsigned long index, const VECTOR3& position);
    virtual void SetResourcesAng(unsigned long index, const QUATERNION& angle);
    // Components of 0 or less become 1.0 (logged).
    virtual void SetResourcesScale(unsigned long index, const VECTOR3& scale);
    virtual void SetResourcesOpacity(unsigned long index, float opacity);
    virtual void SetResourcesZSort(unsigned long index, int zSort);
    virtual void SetResourcesSpecific(unsigned long index, int specific);
    virtual void SetResourcesBoneAttach(unsigned long index, const CONSTANTSTRING<char>& boneAttach);

    const CONSTANTSTRING<char>& GetResources(unsigned long index) const
    {
        return m_resources.Get(index).m_resource;
    }
    const VECTOR3& GetResourcesPos(unsigned long index) const { return m_resources.Get(index).m_pos; }
    const QUATERNION& GetResourcesAng(unsigned long index) const { return m_resources.Get(index).m_ang; }
    const VECTOR3& GetResourcesScale(unsigned long index) const { return m_resources.Get(index).m_scale; }
    float GetResourcesOpacity(unsigned long index) const { return m_resources.Get(index).m_opacity; }
    int GetResourcesZSort(unsigned long index) const { return m_resources.Get(index).m_zSort; }
    int GetResourcesSpecific(unsigned long index) const { return m_resources.Get(index).m_specific; }
    const CONSTANTSTRING<char>& GetResourcesBoneAttach(unsigned long index) const
    {
        return m_resources.Get(index).m_boneAttach;
    }
    unsigned int GetResourcesArray1Size() const { return m_resources.m_count; }
    // The record itself, for the actors that share it.
    Att::ACTORRESOURCESMASTER_Resources* GetResourcesPtr() { return &m_resources; }

private:
    // The element to write, grown to hold the index; null (logged) for an index of 24 or more.
    Att::ACTORRESOURCESMASTER_Resources_array1* SlotForWrite(unsigned long index, const char* setter);

    Att::ACTORRESOURCESMASTER_Resources m_resources;
};

class ACTORRESOURCESMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "actorresources".
    ACTORRESOURCESMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    // Steps neither masters nor copies.
    void Step() override {}
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(ACTORRESOURCES)
