// SAFEINDEX: a fixed registry of objects by handle and by name (a case-insensitive hash index).
//
// Each object sits in a numbered slot and carries its own handle (serial, slot, kind); a lookup by handle
// accepts the object only when its stored handle equals the whole handle, so a stale handle resolves to
// nothing. Names go into bucket chains by GetHash; the used list keeps the registered slots in insertion
// order. Slots, buckets and the free-slot stack are fixed arrays (links are 16-bit, so capacities stay below
// 32,768).
#pragma once

#include <cstdint>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "foundation/SafeId.h"
#include "foundation/ShortString.h"
#include "foundation/hashutil.h"

// What an insertion or a rename does when another object already has the name.
enum INDEXDUPLICATEACTION
{
    INDEXDUPLICATE_NONE = 0, // no check; both keep the name
    RENAMEOLD = 1,           // the found object takes its name followed by its serial
    RENAMENEW = 2,           // the new object takes the found name followed by a number
    DELETEOLD = 3,           // the found object is destroyed; the new one takes its handle and slot
    DELETENEW = 4,           // the new object is destroyed; the caller gets the found object's handle
    USEOLD = 5               // the caller gets the found object's handle; the new object is left as it is
};

// How a registry reaches an object's handle and the name it files the object under. The default uses the
// object's members GetIndexId(), GetIndexName() and SetIndexName(); specialise it for a type that differs.
template <class T> struct SAFEINDEXTRAITS
{
    static SAFEID& Id(T& object) { return object.GetIndexId(); }
    static const char* Name(const T& object) { return object.GetIndexName(); }
    static void SetName(T& object, const char* name) { object.SetIndexName(name); }
};

template <class T, short KIND, int CAPACITY, int BUCKETS> class SAFEINDEX
{
    static_assert(CAPACITY > 0 && CAPACITY < 32768 && BUCKETS > 0 && BUCKETS < 32768, "16-bit links");
    using TRAITS = SAFEINDEXTRAITS<T>;
    static constexpr unsigned long NAME_COMPARE_LENGTH = 511;

public:
    SAFEINDEX() = default;
    SAFEINDEX(const SAFEINDEX&) = delete;
    SAFEINDEX& operator=(const SAFEINDEX&) = delete;

    // Destroys every object still registered.
    virtual ~SAFEINDEX()
    {
        while (m_usedHead != -1)
        {
            int slot = m_usedHead;
            RemoveFromDispersion(slot);
            FreePos(slot, true);
        }
    }

    // Registers the object under its current name; see INDEXDUPLICATEACTION for a name already present.
    SAFEID Insert(T*& object, INDEXDUPLICATEACTION action)
    {
        if (!object)
            return SAFEID::NOTVALID;
        const char* name = TRAITS::Name(*object);
        int16_t bucket = static_cast<int16_t>(GetHash(name, BUCKETS));
        if (!IsValidDispersion(bucket))
        {
            LOG::e("SAFEINDEX::New> ERROR Invalid dispersion for %s", name);
            return SAFEID::NOTVALID;
        }
        SAFEID id = SAFEID::NOTVALID;
        if (!ApplyDupplicateAction(object, action, bucket, id))
            return id;
        int slot = GetNewPos();
        if (slot == -1)
        {
            LOG::e("SAFEINDEX::Insert> ERROR!!! Table is full");
            return SAFEID::NOTVALID;
        }
        m_slots[slot].m_object = object;
        id = SAFEID(m_serial, static_cast<short>(slot), static_cast<SAFEIDTYPE>(KIND));
        TRAITS::Id(*object) = id;
        ++m_serial;
        ++m_objectCount;
        InsertObjectToDispersion(bucket, slot, object);
        return id;
    }

    // Unregisters the object of the handle and leaves it alive; false for a stale or foreign handle.
    bool Remove(const SAFEID& id) { return Unregister(id, false); }
    // Unregisters the object of the handle and destroys it; false for a stale or foreign handle.
    bool Delete(const SAFEID& id) { return Unregister(id, true); }

    T* operator[](const SAFEID& id) const
    {
        int slot = id.GetIndex();
        if (slot < 0 || slot >= CAPACITY || !m_slots[slot].m_object)
            return nullptr;
        T* object = m_slots[slot].m_object;
        return TRAITS::Id(*object) == id ? object : nullptr;
    }

    // The first object of the name's bucket chain whose name equals name ignoring case.
    T* operator[](const char* name) const
    {
        if (!name)
            return nullptr;
        int bucket = static_cast<int>(GetHash(name, BUCKETS));
        int steps = 0;
        for (int slot = m_buckets[bucket].m_first; slot != -1; slot = m_slots[slot].m_next)
        {
            if (++steps > CAPACITY)
            {
                // Only an inconsistent chain gets here; stop rather than loop.
                LOG::e("SAFEINDEX:: ALERT!!!! - MAX WHILE STEPS!!! - SAFEINDEX!! searching: %s   -->   %d",
                       name, slot);
                return nullptr;
            }
            T* object = m_slots[slot].m_object;
            if (!strnicmp(TRAITS::Name(*object), name, NAME_COMPARE_LENGTH))
                return object;
        }
        return nullptr;
    }

    // Renames the object of the handle and re-indexes it, applying the action.
    void ChangeName(const SAFEID& id, const char* name, INDEXDUPLICATEACTION action)
    {
        T* object = (*this)[id];
        if (!object)
            return;
        int slot = id.GetIndex();
        int16_t bucket = -1;
        if (!RenameOutOfDispersion(*object, slot, name, bucket))
            return;
        SAFEID result = id;
        if (ApplyDupplicateAction(object, action, bucket, result))
        {
            InsertObjectToDispersion(bucket, slot, object);
            return;
        }
        // The action took the object out of its slot (DELETEOLD moved it, DELETENEW destroyed it) or left it
        // as it is (USEOLD); keep the registry consistent either way.
        if (!object || TRAITS::Id(*object) != id)
        {
            m_slots[slot].m_object = nullptr;
            FreePos(slot, false);
        }
        else
            InsertObjectToDispersion(bucket, slot, object);
    }

    // Renames and re-indexes with no duplicate check.
    void DirectChangeName(const SAFEID& id, const char* name)
    {
        T* object = (*this)[id];
        if (!object)
            return;
        int slot = id.GetIndex();
        int16_t bucket = -1;
        if (!RenameOutOfDispersion(*object, slot, name, bucket))
            return;
        InsertObjectToDispersion(bucket, slot, object);
    }

    // The duplicate rule of Insert and ChangeName; true when the insertion or re-indexing is to go on.
    bool ApplyDupplicateAction(T*& object, INDEXDUPLICATEACTION action, int16_t& bucket, SAFEID& id)
    {
        if (action == INDEXDUPLICATE_NONE)
            return true;
        T* found = (*this)[TRAITS::Name(*object)];
        if (!found)
            return true;
        GENSTRING<char> newName;
        switch (action)
        {
        case RENAMEOLD:
            newName.Print("%s%d", TRAITS::Name(*found), TRAITS::Id(*found).GetSerial());
            DirectChangeName(TRAITS::Id(*found), newName.S());
            LOG::e("SAFEINDEX::ApplyDuplicateAction> Used RENAMEOLD (name: %s)", TRAITS::Name(*found));
            return true;
        case RENAMENEW:
            newName.Print("%s%d", TRAITS::Name(*found), id == SAFEID::NOTVALID ? -1 : m_serial);
            TRAITS::SetName(*object, newName.S());
            bucket = static_cast<int16_t>(GetHash(TRAITS::Name(*object), BUCKETS));
            if (!IsValidDispersion(bucket))
            {
                LOG::e("SAFEINDEX::New> ERROR Ivalid dispersion for %s", TRAITS::Name(*object));
                id = SAFEID::NOTVALID;
                return false;
            }
            LOG::e("SAFEINDEX::ApplyDuplicateAction> Used RENAMENEW (name: %s)", TRAITS::Name(*object));
            return true;
        case DELETEOLD:
        {
            id = TRAITS::Id(*found);
            LOG::e("SAFEINDEX::ApplyDuplicateAction> Used DELETEOLD (name: %s)", TRAITS::Name(*found));
            m_slots[id.GetIndex()].m_object = object;
            TRAITS::Id(*object) = id;
            TRAITS::Id(*found) = SAFEID::NOTVALID;
            delete found;
            return false;
        }
        case DELETENEW:
            delete object;
            object = nullptr;
            id = TRAITS::Id(*found);
            LOG::e("SAFEINDEX::ApplyDuplicateAction> Used DELETENEW (name: %s)", TRAITS::Name(*found));
            return false;
        case USEOLD:
            id = TRAITS::Id(*found);
            LOG::e("SAFEINDEX::ApplyDuplicateAction> Used USEOLD (name: %s)", TRAITS::Name(*found));
            return false;
        default:
            LOG::e("Switch used with default value in %d %s: undefined behavior", __LINE__, __FILE__);
            return true;
        }
    }

    // Registered slots in insertion order: GetFirstUsed, then GetNextUsed until -1; GetAt gives a slot's
    // object.
    int GetFirstUsed() const { return m_usedHead; }
    int GetNextUsed(int slot) const { return m_slots[slot].m_usedNext; }
    T* GetAt(int slot) const { return slot >= 0 && slot < CAPACITY ? m_slots[slot].m_object : nullptr; }
    int GetCount() const { return m_objectCount; }

    // Empties the index: remaining objects are destroyed, every link and count starts again from slot 0; the
    // serial counter goes on counting.
    void Reset()
    {
        for (SLOT& entry : m_slots)
        {
            if (entry.m_object)
                TRAITS::Id(*entry.m_object) = SAFEID::NOTVALID;
            delete entry.m_object;
            entry = SLOT();
        }
        for (BUCKET& chain : m_buckets)
            chain = BUCKET();
        m_neverUsed = 0;
        m_freeCount = 0;
        m_usedHead = m_usedTail = -1;
        m_objectCount = 0;
    }

    static bool IsValidDispersion(int bucket) { return bucket >= 0 && bucket < BUCKETS; }

private:
    // Gives the object in `slot` its new name and takes it out of its chain; false (logged) when the new name
    // has no valid bucket.
    bool RenameOutOfDispersion(T& object, int slot, const char* name, int16_t& bucket)
    {
        TRAITS::SetName(object, name);
        RemoveFromDispersion(slot);
        bucket = static_cast<int16_t>(GetHash(TRAITS::Name(object), BUCKETS));
        if (IsValidDispersion(bucket))
            return true;
        LOG::e("SAFEINDEX::DirectChangeName> ERROR Invalid dispersion for %s", TRAITS::Name(object));
        return false;
    }

    struct SLOT
    {
        T* m_object = nullptr;
        int16_t m_next = -1;
        int16_t m_prev = -1;
        int16_t m_bucket = -1;
        int16_t m_usedNext = -1;
        int16_t m_usedPrev = -1;
    };
    struct BUCKET
    {
        int16_t m_first = -1;
        int16_t m_last = -1;
    };

    bool Unregister(const SAFEID& id, bool destroy)
    {
        if (!(*this)[id])
            return false;
        RemoveFromDispersion(id.GetIndex());
        FreePos(id.GetIndex(), destroy);
        return true;
    }

    int GetNewPos()
    {
        if (m_freeCount < 0)
        {
            LOG::e("%s> SAFEINDEX::GetMewPos> ERROR delete list negative", "GetNewPos");
            m_freeCount = 0;
        }
        if (m_neverUsed < 0)
        {
            LOG::e("%s> SAFEINDEX::GetMewPos> ERROR tm_lastFreet negative", "GetNewPos");
            m_neverUsed = 0;
        }
        if (m_freeCount > 0)
            return m_freeSlots[--m_freeCount];
        if (m_neverUsed < CAPACITY)
            return m_neverUsed++;
        return -1;
    }

    // Clears the object's handle (when the slot still holds it), empties the slot and pushes it on the
    // free-slot stack; with destroy the object is destroyed as well.
    void FreePos(int slot, bool destroy)
    {
        if (slot < 0 || slot >= CAPACITY)
        {
            LOG::e("%s> SAFEINDEX::FreePos> Error - position not valid", "FreePos");
            return;
        }
        if (m_freeCount >= CAPACITY)
        {
            LOG::e("SAFEINDEX:FreePos> Invalid delete item list");
            return;
        }
        T* object = m_slots[slot].m_object;
        if (object)
            TRAITS::Id(*object) = SAFEID::NOTVALID;
        m_slots[slot].m_object = nullptr;
        m_freeSlots[m_freeCount++] = static_cast<int16_t>(slot);
        --m_objectCount;
        if (destroy)
            delete object;
    }

    void InsertObjectToDispersion(int16_t bucket, int slot, T* object)
    {
        SLOT& entry = m_slots[slot];
        BUCKET& chain = m_buckets[bucket];
        entry.m_bucket = bucket;
        entry.m_next = -1;
        entry.m_prev = chain.m_last;
        if (chain.m_last != -1)
            m_slots[chain.m_last].m_next = static_cast<int16_t>(slot);
        else
            chain.m_first = static_cast<int16_t>(slot);
        chain.m_last = static_cast<int16_t>(slot);
        if (!AddToUsedList(slot))
            LOG::e("could not add to used list object %s", TRAITS::Name(*object));
    }

    bool AddToUsedList(int slot)
    {
        SLOT& entry = m_slots[slot];
        if (entry.m_usedPrev != -1 || entry.m_usedNext != -1 || m_usedHead == slot)
        {
            LOG::e("SAFEINDEX trying to add to used list slot %d but slot is already used by object %s!",
                   slot, entry.m_object ? TRAITS::Name(*entry.m_object) : "");
            return false;
        }
        entry.m_usedPrev = m_usedTail;
        if (m_usedTail != -1)
            m_slots[m_usedTail].m_usedNext = static_cast<int16_t>(slot);
        else
            m_usedHead = static_cast<int16_t>(slot);
        m_usedTail = static_cast<int16_t>(slot);
        return true;
    }

    void RemoveFromDispersion(int slot)
    {
        SLOT& entry = m_slots[slot];
        if (entry.m_bucket != -1)
        {
            BUCKET& chain = m_buckets[entry.m_bucket];
            if (chain.m_first == slot)
                chain.m_first = entry.m_next;
            if (chain.m_last == slot)
                chain.m_last = entry.m_prev;
            if (entry.m_prev != -1)
                m_slots[entry.m_prev].m_next = entry.m_next;
            if (entry.m_next != -1)
                m_slots[entry.m_next].m_prev = entry.m_prev;
        }
        if (m_usedHead == slot)
            m_usedHead = entry.m_usedNext;
        if (m_usedTail == slot)
            m_usedTail = entry.m_usedPrev;
        if (entry.m_usedPrev != -1)
            m_slots[entry.m_usedPrev].m_usedNext = entry.m_usedNext;
        if (entry.m_usedNext != -1)
            m_slots[entry.m_usedNext].m_usedPrev = entry.m_usedPrev;
        entry.m_next = entry.m_prev = entry.m_bucket = -1;
        entry.m_usedNext = entry.m_usedPrev = -1;
    }

    SLOT m_slots[CAPACITY];
    BUCKET m_buckets[BUCKETS];
    int16_t m_neverUsed = 0;
    int32_t m_serial = 0;
    int16_t m_freeSlots[CAPACITY] = {};
    int16_t m_freeCount = 0;
    int16_t m_usedHead = -1;
    int16_t m_usedTail = -1;
    int16_t m_objectCount = 0;
};
