// Actor templates: the slot record, the template masters and their manager.
#include "actors/ActorResources.h"

#include <new>

namespace Att
{
// Keeps a template's slot values in pool memory and ties them to named attributes. A slot record
// is a count plus one block of elements, and record and block come from separate pools, so the
// elements must be released before the record's own memory goes back. Writes on a template pass
// through one helper that checks the index and grows the block, while reads past the count fall
// back to DEFAULT, so a short record still answers for its missing slots. Cloning empties the
// target and refills it through the same setters.
const ACTORRESOURCESMASTER_Resources_array1 ACTORRESOURCESMASTER_Resources_array1::DEFAULT;
KORVANPOOL* ACTORRESOURCESMASTER_Resources_array1::myPool =
    BoostPoolManager::Get().GetPool(sizeof(ACTORRESOURCESMASTER_Resources_array1));
KORVANPOOL* ACTORRESOURCESMASTER_Resources::myPool =
    BoostPoolManager::Get().GetPool(sizeof(ACTORRESOURCESMASTER_Resources));

// Count and pointer start at 0 and null from the member initialisers, so both early returns leave
// a valid empty record. A failed allocation therefore gives an empty copy, which callers can tell
// only by comparing counts.
ACTORRESOURCESMASTER_Resources::ACTORRESOURCESMASTER_Resources(const ACTORRESOURCESMASTER_Resources& other)
{
    if (other.m_count == 0)
        return;
    // Takes as many chunks in a row as there are elements. Empty() hands the same number back, so
    // m_count must always match the size of the block.
    void* block = ACTORRESOURCESMASTER_Resources_array1::myPool->ordered_malloc(other.m_count);
    if (!block)
        return;
    m_elements = static_cast<ACTORRESOURCESMASTER_Resources_array1*>(block);
    // The pool gives raw memory, so the elements are built in place. Plain assignment would work
    // on strings that were never constructed.
    for (unsigned int i = 0; i < other.m_count; ++i)
        new (&m_elements[i]) ACTORRESOURCESMASTER_Resources_array1(other.m_elements[i]);
    m_count = other.m_count;
}

void ACTORRESOURCESMASTER_Resources::Empty()
{
    if (m_elements)
    {
        // The pool runs no destructors, so the strings in the elements are released here before
        // the block goes back. The count is still needed for ordered_free and is cleared last; a
        // second call finds a null block and frees nothing.
        for (unsigned int i = 0; i < m_count; ++i)
            m_elements[i].~ACTORRESOURCESMASTER_Resources_array1();
        ACTORRESOURCESMASTER_Resources_array1::myPool->ordered_free(m_elements, m_count);
    }
    m_elements = nullptr;
    m_count = 0;
}

bool ACTORRESOURCESMASTER_Resources::Grow(unsigned long index)
{
    // Tested before the cast below: where unsigned long has 64 bits, an index of 4294967296 would
    // be cut to 0 and pass as the first slot.
    if (index >= ACTOR_RESOURCE_SLOTS)
        return false;
    return CMDBASE::GrowArray<ACTOR_RESOURCE_SLOTS, ACTOR_RESOURCE_SLOT_STEP>(m_elements, m_count,
                                                                              static_cast<unsigned int>(index));
}

ACTORRESOURCESMASTER_Resources* ACTORRESOURCESMASTER_Resources::New()
{
    // Null when the pool has no memory, so callers must test the result.
    void* block = myPool->malloc();
    return block ? new (block) ACTORRESOURCESMASTER_Resources() : nullptr;
}

ACTORRESOURCESMASTER_Resources* ACTORRESOURCESMASTER_Resources::NewCopy(const ACTORRESOURCESMASTER_Resources& other)
{
    void* block = myPool->malloc();
    return block ? new (block) ACTORRESOURCESMASTER_Resources(other) : nullptr;
}

void ACTORRESOURCESMASTER_Resources::Delete(ACTORRESOURCESMASTER_Resources* record)
{
    // Null is accepted, which lets a holder whose allocation failed call this without a test.
    if (!record)
        return;
    // The destructor returns the element block to its pool; after that the record's own chunk can
    // be freed.
    record->~ACTORRESOURCESMASTER_Resources();
    myPool->free(record);
}
} // namespace Att

KORVAN_CMD_DEFINE_ABSTRACT(ACTORRESOURCESMASTER, ATTACHABLEMASTER)

CMDINFO ACTORRESOURCESMASTER::_CMD_ACTORRESOURCESMASTER[] = {KORVAN_CMD_END_ROW};
// Each row joins an attribute name to a getter and setter pair taking a slot index below 24. The
// end row closes the table and must stay last.
ATTINFO ACTORRESOURCESMASTER::_ATT_ACTORRESOURCESMASTER[] = {
    AttArrayRow<ATTTYPE_STRING>("Resources", ACTOR_RESOURCE_SLOTS, &ACTORRESOURCESMASTER::GetResources,
                                &ACTORRESOURCESMASTER::SetResources),
    AttArrayRow<ATTTYPE_V3>("ResourcesPos", ACTOR_RESOURCE_SLOTS, &ACTORRESOURCESMASTER::GetResourcesPos,
                            &ACTORRESOURCESMASTER::SetResourcesPos),
    AttArrayRow<ATTTYPE_ANG>("ResourcesAng", ACTOR_RESOURCE_SLOTS, &ACTORRESOURCESMASTER::GetResourcesAng,
                             &ACTORRESOURCESMASTER::SetResourcesAng),
    AttArrayRow<ATTTYPE_V3>("ResourcesScale", ACTOR_RESOURCE_SLOTS, &ACTORRESOURCESMASTER::GetResourcesScale,
                            &ACTORRESOURCESMASTER::SetResourcesScale),
    AttArrayRow<ATTTYPE_FLOAT>("ResourcesOpacity", ACTOR_RESOURCE_SLOTS,
                               &ACTORRESOURCESMASTER::GetResourcesOpacity,
                               &ACTORRESOURCESMASTER::SetResourcesOpacity),
    AttArrayRow<ATTTYPE_INT>("ResourcesZSort", ACTOR_RESOURCE_SLOTS, &ACTORRESOURCESMASTER::GetResourcesZSort,
                             &ACTORRESOURCESMASTER::SetResourcesZSort),
    AttArrayRow<ATTTYPE_INT>("ResourcesSpecific", ACTOR_RESOURCE_SLOTS,
                             &ACTORRESOURCESMASTER::GetResourcesSpecific,
                             &ACTORRESOURCESMASTER::SetResourcesSpecific),
    AttArrayRow<ATTTYPE_STRING>("ResourcesBoneAttach", ACTOR_RESOURCE_SLOTS,
                                &ACTORRESOURCESMASTER::GetResourcesBoneAttach,
                                &ACTORRESOURCESMASTER::SetResourcesBoneAttach),
    KORVAN_ATT_END_ROW,
};

Att::ACTORRESOURCESMASTER_Resources_array1* ACTORRESOURCESMASTER::SlotForWrite(unsigned long index,
                                                                                const char* setter)
{
    // Grow refuses the same indexes but logs nothing, so the range is tested here first to name
    // the setter and the template. A failed growth returns null without a message.
    if (index >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("%s> index %lu out of range for template:%s", setter, index, GetName().S());
        return nullptr;
    }
    if (!m_resources.Grow(index))
        return nullptr;
    // The pointer is meant for immediate use, since a later growth may replace the block.
    return &m_resources.m_elements[index];
}

void ACTORRESOURCESMASTER::SetResources(unsigned long index, const CONSTANTSTRING<char>& name)
{
    if (Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResources"))
        slot->m_resource = name;
}

void ACTORRESOURCESMASTER::SetResourcesPos(unsigned long index, const VECTOR3& position)
{
    if (Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResourcesPos"))
        slot->m_pos = position;
}

void ACTORRESOURCESMASTER::SetResourcesAng(unsigned long index, const QUATERNION& angle)
{
    if (Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResourcesAng"))
        slot->m_ang = angle;
}

void ACTORRESOURCESMASTER::SetResourcesScale(unsigned long index, const VECTOR3& scale)
{
    Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResourcesScale");
    if (!slot)
        return;
    // Stored first and repaired in place afterwards, component by component: (2, 0, -1) is logged
    // and ends as (2, 1, 1).
    slot->m_scale = scale;
    if (scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f)
        return;
    LOG::e("setting a scale with value<=0 in template %s", GetName().S());
    for (float* component : {&slot->m_scale.x, &slot->m_scale.y, &slot->m_scale.z})
    {
        if (*component <= 0.0f)
            *component = 1.0f;
    }
}

void ACTORRESOURCESMASTER::SetResourcesOpacity(unsigned long index, float opacity)
{
    if (Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResourcesOpacity"))
        slot->m_opacity = opacity;
}

void ACTORRESOURCESMASTER::SetResourcesZSort(unsigned long index, int zSort)
{
    if (Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResourcesZSort"))
        slot->m_zSort = zSort;
}

void ACTORRESOURCESMASTER::SetResourcesSpecific(unsigned long index, int specific)
{
    if (Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResourcesSpecific"))
        slot->m_specific = specific;
}

void ACTORRESOURCESMASTER::SetResourcesBoneAttach(unsigned long index, const CONSTANTSTRING<char>& boneAttach)
{
    if (Att::ACTORRESOURCESMASTER_Resources_array1* slot = SlotForWrite(index, "SetResourcesBoneAttach"))
        slot->m_boneAttach = boneAttach;
}

bool ACTORRESOURCESMASTER::DoCloneAttributes(CMDBASE* source)
{
    // The base attributes are copied before the type of the source is known, so a source of
    // another kind returns false with that part already changed.
    if (!ATTACHABLEMASTER::DoCloneAttributes(source))
        return false;
    ACTORRESOURCESMASTER* from = dynamic_cast<ACTORRESOURCESMASTER*>(source);
    if (!from)
        return false;
    // Drops slots the source does not have; without this, a target with 8 elements would keep the
    // last 4 after cloning a source with 4.
    m_resources.Empty();
    // Runs from the highest slot down, so the first write grows the block to its full size and the
    // later ones find room. The decrement inside the test makes a count of 4 visit 3, 2, 1, 0 and
    // a count of 0 visit nothing, without the unsigned index wrapping inside the body.
    for (unsigned long i = from->GetResourcesArray1Size(); i-- > 0;)
        CopyResourceSlot(this, from, i);
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(ACTORRESOURCES)

ACTORRESOURCESMANAGER::ACTORRESOURCESMANAGER()
{
    SetTemplateName("ACTORRESOURCES");
}

RESOURCEMASTER* ACTORRESOURCESMANAGER::NewMaster(const char* name)
{
    return new ACTORRESOURCESMASTER(this, name);
}

const char* ACTORRESOURCESMANAGER::GetResourceTypeCode()
{
    return "ACRS";
}

int ACTORRESOURCESMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_ACTORRESOURCESMASTERId;
}
