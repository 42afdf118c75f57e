// RESOURCE, one live copy of a resource master that a user holds (an actor's model, a GUI decal, a playing
// sound). Copies are pooled by their master: handed out by RESOURCEMASTER::GetUnusedCopy, given back with
// Release; only active copies are stepped, through their manager's active list.
#pragma once

#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"

class RESOURCEMANAGER;
class RESOURCEMASTER;
class BGLOADINGITEM;

class RESOURCE : public CMDBASE
{
    KORVAN_CMD_DECLARE(RESOURCE, CMDBASE)

public:
    explicit RESOURCE(RESOURCEMASTER* master);
    // A copy deleted while handed out is reported and given back first; an active one leaves the active list.
    ~RESOURCE() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    virtual void Acquire();
    // Deactivates the copy and gives it back to its master; nothing when it is not handed out.
    virtual void Release();
    virtual void Init();
    virtual void OnActivate();
    virtual void OnDeactivate();
    virtual void Step();
    virtual void Dump();
    // True when the master's load state is ready or initial.
    virtual bool IsReady();
    virtual BGLOADINGITEM* GetBgLoadingItem();

    // Switches the copy on or off; only active copies are stepped.
    void Activate(bool on);
    // The type index of the copy's manager.
    int GetResourceType() const;

    RESOURCEMASTER* GetMaster() const { return m_master; }
    RESOURCEMANAGER* GetManager() const { return m_manager; }
    bool IsActive() const { return m_active; }
    bool IsAcquired() const { return m_acquired; }
    RESOURCE* GetNextActive() const { return m_nextActive; }
    // The next copy of the master's used list (or free stack).
    RESOURCE* GetNextCopy() const { return m_nextCopy; }

    // Links of the manager's active list (RESOURCEMANAGER keeps them).
    void QueueAsFirstActiveResource();
    void QueueAfter(RESOURCE* previous);
    void UnqueueFromActiveResources();

private:
    friend class RESOURCEMASTER;
    friend class RESOURCEMANAGER;

    bool m_active = false;
    bool m_acquired = false;
    bool m_queued = false;
    RESOURCE* m_prevActive = nullptr;
    RESOURCE* m_nextActive = nullptr;
    RESOURCEMANAGER* m_manager;
    RESOURCEMASTER* m_master;
    // The master's used list (both links) or free stack (next only).
    RESOURCE* m_nextCopy = nullptr;
    RESOURCE* m_prevCopy = nullptr;
};

// Copies are filed under their second name, which nothing searches.
template <> struct SAFEINDEXTRAITS<RESOURCE>
{
    static SAFEID& Id(RESOURCE& copy) { return copy.GetIndexId(); }
    static const char* Name(const RESOURCE& copy) { return copy.m_registryKey.S(); }
    static void SetName(RESOURCE& copy, const char* name) { copy.m_registryKey = name; }
};
