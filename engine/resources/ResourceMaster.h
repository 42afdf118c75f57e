// RESOURCEMASTER, one named definition of an asset of a kind: its attributes come from its kind's template
// file or from the code that made it. Its short name is the CMDBASE name, its full name (type code, colon,
// short name) the second name, under which the root's registry files it. A master keeps a pool of copies:
// a used list (newest first) and a stack of free copies, handed out again before a new copy is made.
//
// Load states: 0 not queried, 1 loading, 2 ready, 3 initial (nothing to load in the background; counts as
// ready). A loader thread may mark a master ready, so the state is atomic.
#pragma once

#include <atomic>

#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"
#include "resources/Resource.h"

class RESOURCEMANAGER;
class BGLOADINGITEM;

enum RESOURCELOADSTATE
{
    RESOURCELOAD_NOTQUERIED = 0,
    RESOURCELOAD_LOADING = 1,
    RESOURCELOAD_READY = 2,
    RESOURCELOAD_INITIAL = 3
};

class RESOURCEMASTER : public CMDBASE
{
    KORVAN_CMD_DECLARE(RESOURCEMASTER, CMDBASE)

public:
    RESOURCEMASTER(RESOURCEMANAGER* manager, const char* name);
    // Removes every copy (used ones are released first).
    ~RESOURCEMASTER() override;

    // Files the master under its type code, a colon and the name (a number is appended when another master
    // has that full name); an empty name changes nothing.
    void SetName(const CONSTANTSTRING<char>& name) override;
    int GetCmdTypeToSave() override;
    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    // True when the source is a master; copies nothing.
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void OnCopyCreated();
    virtual void OnCopyDestroyed();
    // A new copy of this master; a kind without copies logs and gives null.
    virtual RESOURCE* NewCopy();
    // Its part of its kind's step each frame. The base's does nothing and marks the master as one without a
    // step of its own, which its manager then steps no more.
    virtual void Step();
    virtual BGLOADINGITEM* GetBgLoadingItem();
    virtual void OnAllLoaded();
    // Deletes the free copies; with releaseUsed the used ones are released (and deleted) first.
    virtual void RemoveCopies(bool releaseUsed);
    // Deletes the free copies, keeping one when none is in use.
    virtual void RemoveUnusedCopies();
    // A copy handed out for a new use (registered, acquired, ready), or null. A copy that is not ready is
    // loaded on the main thread.
    virtual RESOURCE* GetUnusedCopy();
    virtual void OnLoad();

    // Makes a copy into the free stack; false when the kind made none.
    bool CreateCopy();
    // From RESOURCE::Release: the copy goes back on the free stack and loses its handle.
    void ReleaseCopy(RESOURCE* copy);
    void ReleaseAllCopies();
    // Makes sure one copy exists.
    void LoadMinCopies();
    void MarkNotQueried() { SetLoadState(RESOURCELOAD_NOTQUERIED); }
    // Loading: also lowers the root's ready flag.
    void MarkNotReady();
    void MarkReady() { SetLoadState(RESOURCELOAD_READY); }

    RESOURCEMANAGER* GetManager() const { return m_manager; }
    int GetLoadState() const { return m_loadState; }
    bool IsLoadStateReady() const;
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    int GetCopyCount() const { return m_copyCount; }
    int GetUsedCount() const { return m_usedCount; }
    float GetLastUseTime() const { return m_lastUseTime; }
    RESOURCEMASTER* GetNextMaster() const { return m_nextMaster; }
    RESOURCE* GetFirstUsedCopy() const { return m_firstUsedCopy; }
    RESOURCE* GetFirstFreeCopy() const { return m_firstFreeCopy; }
    const char* GetFullName() const { return m_registryKey.S(); }

private:
    friend class RESOURCEMANAGER;

    void StampLastUse();
    // Pauses the loader threads and loads the copy's item (or what it waits for) here until it is ready.
    void LoadOnMainThread(RESOURCE* copy);
    // Pops and deletes the free copy on top of the stack.
    void DeleteFreeCopy();
    // The new load state, counted by the manager whose list holds the master (RESOURCEMANAGER::Step).
    void SetLoadState(int state);

    int m_copyCount = 0;
    int m_usedCount = 0;
    std::atomic<int> m_loadState{RESOURCELOAD_INITIAL};
    bool m_loaded = false;
    float m_lastUseTime = 0.0f;
    RESOURCEMASTER* m_nextMaster = nullptr;
    RESOURCEMASTER* m_prevMaster = nullptr;
    // Its place among its manager's masters that have a step of their own (all of them until each is
    // stepped once), in the order of the masters' list; whether the manager's list holds it.
    RESOURCEMASTER* m_nextStepped = nullptr;
    RESOURCEMASTER* m_prevStepped = nullptr;
    bool m_ownStep = true;
    bool m_listed = false;
    RESOURCE* m_firstUsedCopy = nullptr;
    RESOURCE* m_firstFreeCopy = nullptr;
    RESOURCEMANAGER* m_manager;
};

// Masters are filed under their full name.
template <> struct SAFEINDEXTRAITS<RESOURCEMASTER>
{
    static SAFEID& Id(RESOURCEMASTER& master) { return master.GetIndexId(); }
    static const char* Name(const RESOURCEMASTER& master) { return master.m_registryKey.S(); }
    static void SetName(RESOURCEMASTER& master, const char* name) { master.m_registryKey = name; }
};
