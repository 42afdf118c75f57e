// The actor's 24 resource slots: the slot record (owned, or shared with a template until the first change),
// the slot setters, the live copies of an active actor and the binding of templates.
#include "actors/Actor.h"

#include <cstdlib>
#include <cstring>

#include "actors/AttachableResource.h"
#include "foundation/Log.h"
#include "resources/Resources.h"

// Lets an actor read a template's slot record directly and copies it at the first write that
// changes a value. A slot setter updates the record and then the live copy hanging on the actor,
// if there is one. Naming a resource also looks up its master, and an active actor gets the new
// copy at once, while an inactive one gets it on activation. Slots keep ids for master and copy,
// not pointers, so a copy is looked up again for each use. Binding a template shares its record
// first and then runs its values through the setters, which refreshes the copies without ending
// the sharing.
typedef Att::ACTORRESOURCESMASTER_Resources_array1 SLOT;

// ---------------------------------------------------------------------------------------------------------------
// The record holder

void Att::ACTOR_ResourcesRefHandler::EnsureAlloc()
{
    // Leaves an existing record alone, shared or owned. A new one is marked as owned, so Free()
    // will delete it.
    if (m_record)
        return;
    m_record = ACTORRESOURCESMASTER_Resources::New();
    m_owned = true;
}

// After this the holder may write without touching a template. The old pointer is simply dropped,
// because a shared record belongs to its template. If memory runs out the record is null, so
// callers test it again.
void Att::ACTOR_ResourcesRefHandler::TakeOwnership()
{
    if (m_owned && m_record)
        return;
    m_record = m_record ? ACTORRESOURCESMASTER_Resources::NewCopy(*m_record) : ACTORRESOURCESMASTER_Resources::New();
    m_owned = true;
}

// The holder keeps just the address, so the record must outlive the sharing. It must not be the
// record this holder already owns, since that one is freed first.
void Att::ACTOR_ResourcesRefHandler::SetPtr(ACTORRESOURCESMASTER_Resources* record)
{
    // Must come before the flag changes: Free() reads m_owned to decide whether the old record is
    // deleted.
    Free();
    m_record = record;
    m_owned = false;
}

void Att::ACTOR_ResourcesRefHandler::Free()
{
    // Deleting a shared record would pull it from under its template and the other actors using
    // it. The flag keeps its value here and is set again with the next record.
    if (m_owned)
        ACTORRESOURCESMASTER_Resources::Delete(m_record);
    m_record = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Slot values

namespace
{
bool Same(const CONSTANTSTRING<char>& a, const CONSTANTSTRING<char>& b)
{
    // Compares the text, so two strings with equal content count as unchanged.
    return std::strcmp(a.S(), b.S()) == 0;
}
bool Same(const VECTOR3& a, const VECTOR3& b)
{
    // Exact comparison without tolerance: even the smallest difference counts as a change and ends
    // the sharing.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(const QUATERNION& a, const QUATERNION& b)
{
    return a == b;
}
bool Same(float a, float b)
{
    return a == b;
}
bool Same(int a, int b)
{
    return a == b;
}

// Stores a changed value in the slot: a shared record is copied first, and the record grows to hold the slot.
template <class V>
void StoreSlotValue(Att::ACTOR_ResourcesRefHandler& holder, unsigned long slot, const V& value, V SLOT::*field)
{
    holder.EnsureAlloc();
    // Comparing before taking ownership is what keeps a record shared when its own values are
    // written back. Beyond the count the comparison is with the defaults, so writing opacity 1.0
    // to slot 10 of an 8-element record neither copies nor grows it. It also covers a value that
    // refers to the very field being written.
    if (!holder.m_record || Same(holder.m_record->Get(slot).*field, value))
        return;
    holder.TakeOwnership();
    // Both the copy and the growth can fail; the value is then not stored and nothing is reported.
    if (holder.m_record && holder.m_record->Grow(slot))
        holder.m_record->m_elements[slot].*field = value;
}

// Even a read may allocate a record. The reference points into that record or at DEFAULT, so it
// should not be kept across a write or a change of template.
const SLOT& ReadSlot(Att::ACTOR_ResourcesRefHandler& holder, unsigned long slot)
{
    holder.EnsureAlloc();
    return holder.m_record ? holder.m_record->Get(slot) : SLOT::DEFAULT;
}
} // namespace

const CONSTANTSTRING<char>& ACTOR::GetResources(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_resource;
}
const VECTOR3& ACTOR::GetResourcesPos(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_pos;
}
const QUATERNION& ACTOR::GetResourcesAng(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_ang;
}
const VECTOR3& ACTOR::GetResourcesScale(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_scale;
}
float ACTOR::GetResourcesOpacity(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_opacity;
}
int ACTOR::GetResourcesZSort(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_zSort;
}
int ACTOR::GetResourcesSpecific(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_specific;
}
const CONSTANTSTRING<char>& ACTOR::GetResourcesBoneAttach(unsigned long slot) const
{
    return ReadSlot(m_resources, slot).m_boneAttach;
}

ATTACHABLERESOURCE* ACTOR::GetSlotCopy(int slot) const
{
    // The range is tested first because the same condition indexes m_slotCopies. Callers take null
    // as "nothing live to update".
    if (slot < 0 || slot >= static_cast<int>(ACTOR_RESOURCE_SLOTS) || !m_slotCopies[slot].Valid() || !g_resources)
        return nullptr;
    return dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(m_slotCopies[slot]));
}

void ACTOR::SetResources(unsigned long slot, const CONSTANTSTRING<char>& name)
{
    if (m_removed)
        return;
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("%s> index %d out of range for actor:%s", "SetResources", static_cast<int>(slot), GetName().S());
        return;
    }
    // The old copy goes before the name changes, even if the new name is the same, so setting a
    // name again rebuilds the copy.
    DeactivateResource(static_cast<int>(slot));
    StoreSlotValue(m_resources, slot, name, &SLOT::m_resource);
    // The name is read back from the record, so the lookup follows what is really stored even if
    // storing failed.
    const char* resourceName = GetResources(slot).S();
    m_slotMasters[slot] = g_resources ? g_resources->GetResourceMasterId(resourceName) : SAFEID::NOTVALID;
    if (!m_slotMasters[slot].Valid())
    {
        // An empty name is the normal way to clear a slot and stays silent; a name without a
        // master is logged. Both leave the slot without master or copy.
        if (resourceName[0])
            LOG::e("%s> resource %s of slot %d not found for actor:%s", "SetResources", resourceName,
                   static_cast<int>(slot), GetName().S());
        return;
    }
    // One more than the highest slot filled so far: filling slot 5 when the count is 2 makes it 6.
    // Clearing a slot does not lower it, so loops over the count must also test the master id.
    if (m_slotCount < static_cast<int>(slot) + 1)
        m_slotCount = static_cast<int>(slot) + 1;
    if (m_active)
        ActivateResource(static_cast<int>(slot));
}

void ACTOR::SetResourcesPos(unsigned long slot, const VECTOR3& position)
{
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("%s> index %d out of range for actor:%s", "SetResourcesPos", static_cast<int>(slot), GetName().S());
        return;
    }
    StoreSlotValue(m_resources, slot, position, &SLOT::m_pos);
    // The live copy is updated even if the record held this value already, so record and copy
    // agree after the call.
    if (ATTACHABLERESOURCE* copy = GetSlotCopy(static_cast<int>(slot)))
        copy->SetAttachedPos(position);
}

void ACTOR::SetResourcesAng(unsigned long slot, const QUATERNION& angle)
{
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("index %d out of range For actor:%s", static_cast<int>(slot), GetName().S());
        return;
    }
    StoreSlotValue(m_resources, slot, angle, &SLOT::m_ang);
    if (ATTACHABLERESOURCE* copy = GetSlotCopy(static_cast<int>(slot)))
        copy->SetAttachedAng(angle);
}

void ACTOR::SetResourcesScale(unsigned long slot, const VECTOR3& scale)
{
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("ACTOR::SetResourcesScale>Error: index %d out of range", static_cast<int>(slot));
        return;
    }
    StoreSlotValue(m_resources, slot, scale, &SLOT::m_scale);
    if (ATTACHABLERESOURCE* copy = GetSlotCopy(static_cast<int>(slot)))
        copy->SetAttachedScale(scale);
}

void ACTOR::SetResourcesOpacity(unsigned long slot, float opacity)
{
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("ACTOR::SetResourcesOpacity>Error: index %d out of range", static_cast<int>(slot));
        return;
    }
    StoreSlotValue(m_resources, slot, opacity, &SLOT::m_opacity);
    if (ATTACHABLERESOURCE* copy = GetSlotCopy(static_cast<int>(slot)))
        copy->m_attachedOpacity = opacity;
}

void ACTOR::SetResourcesZSort(unsigned long slot, int zSort)
{
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("%s> index %d out of range for actor %s", "SetResourcesZSort", static_cast<int>(slot), GetName().S());
        return;
    }
    StoreSlotValue(m_resources, slot, zSort, &SLOT::m_zSort);
    if (ATTACHABLERESOURCE* copy = GetSlotCopy(static_cast<int>(slot)))
        copy->m_attachedZSort = zSort;
}

void ACTOR::SetResourcesSpecific(unsigned long slot, int specific)
{
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("%s> index %d out of range for actor", "SetResourcesSpecific", static_cast<int>(slot));
        return;
    }
    StoreSlotValue(m_resources, slot, specific, &SLOT::m_specific);
    if (ATTACHABLERESOURCE* copy = GetSlotCopy(static_cast<int>(slot)))
        copy->SetSpecificValue(specific);
}

void ACTOR::SetResourcesBoneAttach(unsigned long slot, const CONSTANTSTRING<char>& boneAttach)
{
    if (m_removed)
        return;
    if (slot >= ACTOR_RESOURCE_SLOTS)
    {
        LOG::e("%s> index %d out of range actor:%s", "SetResourcesBoneAttach", static_cast<int>(slot), GetName().S());
        return;
    }
    // The rebinding below runs even when the text is unchanged. ActivateResource depends on this
    // to bind a new copy by passing in the stored text.
    StoreSlotValue(m_resources, slot, boneAttach, &SLOT::m_boneAttach);
    RebindSlotTag(slot);
}

void ACTOR::RebindSlotTag(unsigned long slot)
{
    ATTACHABLERESOURCE* copy = GetSlotCopy(static_cast<int>(slot));
    if (!copy)
        return;
    const char* text = GetResourcesBoneAttach(slot).S();
    if (text[0] == 0)
    {
        copy->AttachToTag(nullptr, nullptr);
        return;
    }
    // atoi stops at the comma and gives 0 for text without a leading number. The result is held to
    // 0 to 23, so "30,head" means slot 23 and "-2,head" slot 0.
    int host = std::atoi(text);
    host = host < 0 ? 0 : (host > static_cast<int>(ACTOR_RESOURCE_SLOTS) - 1 ? ACTOR_RESOURCE_SLOTS - 1 : host);
    const char* comma = std::strchr(text, ',');
    // The tag is everything after the first comma, spaces included: "3,hand" gives host 3 and tag
    // "hand". Without a comma the tag is empty and ends in the log below.
    const char* tag = comma ? comma + 1 : "";
    ATTACHABLERESOURCE* hostCopy = GetSlotCopy(host);
    // The host slot needs its live copy at this moment. Otherwise the tag link is cleared, so the
    // copy does not stay bound to an earlier host.
    if (!hostCopy)
    {
        LOG::e("%s> tried to attach to a bone of null resource (actor:%s index %d)!", "SetResourcesBoneAttach",
               GetName().S(), host);
        copy->AttachToTag(nullptr, nullptr);
        return;
    }
    if (tag[0] == 0)
    {
        LOG::e("tried to attach to a bone but not specified a name on actor:%s!", GetName().S());
        copy->AttachToTag(nullptr, nullptr);
        return;
    }
    copy->AttachToTag(hostCopy, tag);
}

// ---------------------------------------------------------------------------------------------------------------
// Slot life

void ACTOR::ActivateResource(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(ACTOR_RESOURCE_SLOTS))
    {
        LOG::e("%s> index %d out of range for actor:%s", "ActivateResource", slot, GetName().S());
        return;
    }
    // Detaches the earlier copy while its id is still known; overwriting the id would leave it
    // hanging on the actor.
    if (m_slotCopies[slot].Valid())
        DeactivateResource(slot);
    RESOURCE* resource = g_resources ? g_resources->GetResource(m_slotMasters[slot]) : nullptr;
    ATTACHABLERESOURCE* copy = dynamic_cast<ATTACHABLERESOURCE*>(resource);
    if (!copy)
    {
        // A kind whose copies cannot hang on an actor gives its copy back.
        if (resource)
            resource->Release();
        m_slotCopies[slot].Clean();
        return;
    }
    // Must precede the bone attach call below, which finds the copy through this id.
    m_slotCopies[slot] = copy->GetSafeId();
    unsigned long index = static_cast<unsigned long>(slot);
    copy->SetAttachedPos(GetResourcesPos(index));
    copy->SetAttachedAng(GetResourcesAng(index));
    copy->SetAttachedScale(GetResourcesScale(index));
    copy->m_attachedZSort = GetResourcesZSort(index);
    copy->m_attachedOpacity = GetResourcesOpacity(index);
    copy->SetSpecificValue(GetResourcesSpecific(index));
    // Writes the stored text back to itself: the record stays as it is and just the tag binding is
    // made.
    SetResourcesBoneAttach(index, GetResourcesBoneAttach(index));
    // By now the copy has its placement, so it is attached and stepped once before it becomes
    // active.
    copy->Attach(GetSafeId());
    copy->Step();
    copy->Activate(true);
}

void ACTOR::DeactivateResource(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(ACTOR_RESOURCE_SLOTS))
        return;
    ATTACHABLERESOURCE* copy = GetSlotCopy(slot);
    if (copy)
        copy->Detach();
    // Cleared even if no copy was found, so a stale id cannot remain. The master id stays, which
    // lets a later activation bring the resource back.
    m_slotCopies[slot].Clean();
}

void ACTOR::ResetResources()
{
    for (unsigned long slot = 0; slot < ACTOR_RESOURCE_SLOTS; ++slot)
    {
        DeactivateResource(static_cast<int>(slot));
        // Going through the setters gives the actor its own record at the first real change, so a
        // shared template keeps its values.
        SetResources(slot, CONSTANTSTRING<char>(""));
        SetResourcesZSort(slot, 0);
        SetResourcesPos(slot, VECTOR3::ZERO);
        SetResourcesAng(slot, QUATERNION());
        SetResourcesScale(slot, VECTOR3(1.0f, 1.0f, 1.0f));
        SetResourcesSpecific(slot, 0);
        SetResourcesBoneAttach(slot, CONSTANTSTRING<char>(""));
    }
    m_slotCount = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Templates

void ACTOR::SetActorResourcesTemplate(const CONSTANTSTRING<char>& name)
{
    // The name is kept even if no master is found. A missing master or one of another type becomes
    // null in the cast and unbinds the template.
    m_resources.m_templateName = name;
    RESOURCEMASTER* master =
        g_ACTORRESOURCESManager && name.S()[0] ? g_ACTORRESOURCESManager->GetMaster(name.S()) : nullptr;
    SetActorResources(dynamic_cast<ACTORRESOURCESMASTER*>(master));
}

void ACTOR::SetActorResources(ACTORRESOURCESMASTER* actorTemplate)
{
    if (actorTemplate)
    {
        // Sharing must come first. The setters then compare the template's values with the same
        // record, find no difference and leave it shared, while still looking up masters and
        // updating copies.
        m_resources.SetPtr(actorTemplate->GetResourcesPtr());
        for (unsigned long i = actorTemplate->GetResourcesArray1Size(); i-- > 0;)
        {
            SetResources(i, actorTemplate->GetResources(i));
            SetResourcesPos(i, actorTemplate->GetResourcesPos(i));
            SetResourcesAng(i, actorTemplate->GetResourcesAng(i));
            SetResourcesScale(i, actorTemplate->GetResourcesScale(i));
            SetResourcesOpacity(i, actorTemplate->GetResourcesOpacity(i));
            SetResourcesZSort(i, actorTemplate->GetResourcesZSort(i));
            SetResourcesSpecific(i, actorTemplate->GetResourcesSpecific(i));
            SetResourcesBoneAttach(i, actorTemplate->GetResourcesBoneAttach(i));
        }
    }
    else
        m_resources.TakeOwnership();
    // With no template, the record was just made the actor's own, so the slots keep their current
    // values but no longer follow the old template.
    m_actorResources = actorTemplate;
    if (actorTemplate && actorTemplate->GetBoundingBoxMode() == BBOXUPDATEMODE_MANUALLY)
    {
        SetBoundingBoxMin(actorTemplate->GetBoundingBoxMin());
        SetBoundingBoxMax(actorTemplate->GetBoundingBoxMax());
    }
}
