// RESOURCEMASTER, the named template of one resource kind that hands out copies, and RESOURCE, one copy in
// use. Masters are registered under their manager's type code, a colon and their name.
#pragma once

#include "command/CmdBase.h"
#include "foundation/SafeIndex.h"

class RESOURCEMANAGER;
class RESOURCE;

class RESOURCEMASTER : public CMDBASE
{
    KORVAN_CMD_DECLARE(RESOURCEMASTER, CMDBASE)

public:
    RESOURCEMASTER(RESOURCEMANAGER* manager, const char* name);
    // Removes (deletes) every copy still in use.
    ~RESOURCEMASTER() override;

    // Renames and re-registers under the type code, a colon and the new name.
    void SetName(const CONSTANTSTRING<char>& name) override;
    int GetCmdTypeToSave() override;
    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    // True when the source is a master; copies nothing itself.
    bool DoCloneAttributes(CMDBASE* source) override;

    void RemoveCopies();
    // A new copy of this master; a kind without copies logs and gives null.
    virtual RESOURCE* NewCopy();
    // A copy handed out for a new use, or null.
    RESOURCE* GetUnusedCopy();
    RESOURCEMANAGER* GetManager() const { return m_manager; }
    RESOURCE* GetFirstCopyInUse() const { return m_copiesInUse; }

    RESOURCEMANAGER* m_manager;
    // Head of the copies in use; each copy keeps the next link.
    RESOURCE* m_copiesInUse = nullptr;
};

// Files a master under its registry key ("SCRI:name").
template <> struct SAFEINDEXTRAITS<RESOURCEMASTER>
{
    static SAFEID& Id(RESOURCEMASTER& master) { return master.GetIndexId(); }
    static const char* Name(const RESOURCEMASTER& master) { return master.m_registryKey.S(); }
    static void SetName(RESOURCEMASTER& master, const char* name) { master.m_registryKey = name; }
};

typedef SAFEINDEX<RESOURCEMASTER, SAFEIDTYPE_RESOURCEMASTER, 16384, 6869> RESOURCEMASTERINDEX;
// The registry of every manager's masters.
RESOURCEMASTERINDEX& GetResourceMasterIndex();

// A copy of a master: it sits in its master's list of copies in use from construction to destruction.
class RESOURCE : public CMDBASE
{
    KORVAN_CMD_DECLARE(RESOURCE, CMDBASE)

public:
    explicit RESOURCE(RESOURCEMASTER* master);
    ~RESOURCE() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    RESOURCEMASTER* GetMaster() const { return m_master; }
    // Switches the copy on or off.
    virtual void Activate(bool on);
    bool IsActive() const { return m_active; }

    RESOURCEMASTER* m_master;
    RESOURCEMANAGER* m_manager;
    RESOURCE* m_nextInUse = nullptr;
    bool m_active = false;
};
