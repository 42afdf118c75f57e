// RESOURCEMANAGER, the base of every resource manager: its template name, its masters, their lookup and
// creation by name, and the loading of its default template file.
#pragma once

#include <vector>

#include "foundation/ConstString.h"
#include "foundation/HeapManager.h"

class RESOURCEMASTER;
class RESOURCE;

class RESOURCEMANAGER
{
    KORVAN_HEAP_ROOT(RESOURCEMANAGER)

public:
    RESOURCEMANAGER() = default;
    RESOURCEMANAGER(const RESOURCEMANAGER&) = delete;
    RESOURCEMANAGER& operator=(const RESOURCEMANAGER&) = delete;

    virtual bool RequiresResourceMasterUpdate();
    // Runs after the default template file was parsed, found or not.
    virtual void OnLoad();
    virtual void OnAllManagersLoaded();
    virtual void OnPreSave();
    virtual void OnPostSave();
    virtual void OnRendererResetRelease();
    virtual void OnRendererResetRecover();
    virtual RESOURCEMASTER* NewMaster(const char* name) = 0;
    // The four-letter type code.
    virtual const char* GetResourceTypeCode() = 0;
    // Deletes every master of the manager from the registry.
    virtual ~RESOURCEMANAGER();
    virtual void Step();
    virtual int GetMastersCmdTypeToSave() = 0;
    virtual void Init();

    // The kind name lowered in place ("SCRIPTS" gives "scripts").
    void SetTemplateName(const char* kind);
    const char* GetTemplateName() const { return m_templateName.S(); }

    // Reads "data/templates/" plus the template name as an entity file, then calls OnLoad.
    void LoadDefaultMasters(bool flag);
    void LoadMasters(const char* templateName, bool flag);

    // By registry key (type code, colon, name); null when there is none.
    RESOURCEMASTER* GetMaster(const char* name);
    // Among this manager's masters, names compared ignoring case.
    RESOURCEMASTER* FindMaster(const char* name);
    // A copy of the master of that name handed out for a new use; null when there is no such master or copy.
    RESOURCE* GetResource(const char* name);
    RESOURCEMASTER* AddMaster(const char* name);
    void AddMaster(RESOURCEMASTER* master);
    // Forgets a master that is being destroyed.
    void RemoveMaster(RESOURCEMASTER* master);

    const std::vector<RESOURCEMASTER*>& GetMasters() const { return m_masters; }

private:
    CONSTANTSTRING<char> m_templateName;
    std::vector<RESOURCEMASTER*> m_masters;
    int m_masterCount = 0;
};
