// SAFETABLE: a fixed table of object pointers by handle, without names; the handle lives in the slot.
// It takes no lock; its owner guards it. Destroying the table never destroys the objects.
#pragma once

#include <cstdint>

#include "foundation/Log.h"
#include "foundation/SafeId.h"

template <class T, short KIND, int CAPACITY> class SAFETABLE
{
    static_assert(CAPACITY > 0 && CAPACITY < 32768, "16-bit links");

public:
    SAFETABLE() = default;
    SAFETABLE(const SAFETABLE&) = delete;
    SAFETABLE& operator=(const SAFETABLE&) = delete;
    virtual ~SAFETABLE() = default;

    // Stores the object; the new handle, or SAFEID::NOTVALID when the table is full.
    SAFEID Push(const T& object, const SAFEIDTYPE& type)
    {
        int slot = GetNewPos();
        if (slot == -1)
        {
            LOG::e("SAFETABLE::Insert> ERROR!!! Table is full");
            return SAFEID::NOTVALID;
        }
        SLOT& entry = m_slots[slot];
        entry.m_object = object;
        entry.m_id = SAFEID(m_serial, static_cast<short>(slot), type);
        ++m_serial;
        ++m_objectCount;
        entry.m_usedNext = -1;
        entry.m_usedPrev = m_usedTail;
        if (m_usedTail != -1)
            m_slots[m_usedTail].m_usedNext = static_cast<int16_t>(slot);
        else
            m_usedHead = static_cast<int16_t>(slot);
        m_usedTail = static_cast<int16_t>(slot);
        return entry.m_id;
    }

    // The object of the handle, or a null pointer for a stale or foreign handle.
    T operator[](const SAFEID& id) const
    {
        int slot = id.GetIndex();
        if (slot < 0 || slot >= CAPACITY || !id.Valid() || m_slots[slot].m_id != id)
            return T();
        return m_slots[slot].m_object;
    }

    // Frees the slot of the handle; false for a stale or foreign handle.
    bool Remove(const SAFEID& id)
    {
        if (id.GetIndex() < 0 || id.GetIndex() >= CAPACITY || !id.Valid() ||
            m_slots[id.GetIndex()].m_id != id)
            return false;
        return FreePos(id.GetIndex());
    }

    // Used slots in insertion order: GetFirstUsed, then GetNextUsed until -1.
    int GetFirstUsed() const { return m_usedHead; }
    int GetNextUsed(int slot) const { return m_slots[slot].m_usedNext; }
    T GetAt(int slot) const { return slot >= 0 && slot < CAPACITY ? m_slots[slot].m_object : T(); }
    int GetCount() const { return m_objectCount; }

private:
    struct SLOT
    {
        T m_object = T();
        SAFEID m_id;
        int16_t m_usedNext = -1;
        int16_t m_usedPrev = -1;
    };

    int GetNewPos()
    {
        if (m_freeCount < 0)
        {
            LOG::l("SAFETABLE::GetNewPos> ERROR delete list negative");
            m_freeCount = 0;
        }
        if (m_neverUsed < 0)
        {
            LOG::l("SAFETABLE::GetNewPos> ERROR tm_lastFreet negative");
            m_neverUsed = 0;
        }
        if (m_freeCount > 0)
            return m_freeSlots[--m_freeCount];
        if (m_neverUsed < CAPACITY)
            return m_neverUsed++;
        return -1;
    }

    bool FreePos(int slot)
    {
        if (slot < 0 || slot >= CAPACITY)
        {
            LOG::e("SAFETABLE::FreePos> Error - position not valid");
            return false;
        }
        if (m_freeCount >= CAPACITY)
        {
            LOG::e("SAFETABLE:FreePos> Invalid delete item list");
            return false;
        }
        SLOT& entry = m_slots[slot];
        if (m_usedHead == slot)
            m_usedHead = entry.m_usedNext;
        if (m_usedTail == slot)
            m_usedTail = entry.m_usedPrev;
        if (entry.m_usedPrev != -1)
            m_slots[entry.m_usedPrev].m_usedNext = entry.m_usedNext;
        if (entry.m_usedNext != -1)
            m_slots[entry.m_usedNext].m_usedPrev = entry.m_usedPrev;
        entry = SLOT();
        m_freeSlots[m_freeCount++] = static_cast<int16_t>(slot);
        --m_objectCount;
        return true;
    }

    SLOT m_slots[CAPACITY];
    int16_t m_freeSlots[CAPACITY] = {};
    int32_t m_serial = 0;
    int16_t m_neverUsed = 0;
    int16_t m_freeCount = 0;
    int16_t m_objectCount = 0;
    int16_t m_usedHead = -1;
    int16_t m_usedTail = -1;
};
