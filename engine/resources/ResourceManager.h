// RESOURCEMANAGER, the base of every resource manager: one per asset kind, with its four-letter type code.
// It makes the kind's masters (NewMaster), keeps them in a list in the order they were added, reads the
// kind's template file, answers name lookups for its kind (creating missing masters for the kinds that allow
// it), and keeps and steps the list of its active copies. It steps only the masters with a step of their own
// (RESOURCEMASTER::Step), and counts its loading masters as their load states change, so a frame's step
// touches neither the others nor their states.
#pragma once

#include <atomic>
#include <mutex>

#include "foundation/ConstString.h"
#include "foundation/SafeId.h"
#include "foundation/ShortString.h"

class RESOURCEMASTER;
class RESOURCE;

// Not a script object; managers live on the global heap.
class RESOURCEMANAGER
{
public:
    RESOURCEMANAGER() = default;
    RESOURCEMANAGER(const RESOURCEMANAGER&) = delete;
    RESOURCEMANAGER& operator=(const RESOURCEMANAGER&) = delete;

    // True: Step steps every master.
    virtual bool RequiresResourceMasterUpdate() const;
    // Every master in list order: RESOURCEMASTER::OnLoad, then its loaded flag is set.
    virtual void OnLoad();
    // Every master in list order: RESOURCEMASTER::OnAllLoaded.
    virtual void OnAllManagersLoaded();
    virtual void OnPreSave();
    virtual void OnPostSave();
    virtual void OnRendererResetRelease();
    virtual void OnRendererResetRecover();
    // A new master of the kind with that short name; the base makes none.
    virtual RESOURCEMASTER* NewMaster(const char* name);
    // The four-letter type code; "" in the base.
    virtual const char* GetResourceTypeCode();
    // Deletes every master through the root's registry.
    virtual ~RESOURCEMANAGER();
    // Steps the active copies, then (when the kind asks for it) the masters with a step of their own in list
    // order, and notes readiness: no master of the list loading.
    virtual void Step();
    // Whether a text without a type code names one of this kind's masters; false in the base.
    virtual bool CheckRecognizeType(const char* text);
    virtual int GetMastersCmdTypeToSave();
    // Called once by the root right after creation.
    virtual void Init();

    // The kind's type name lowered ("TEXTURE" gives "texture") as the template name; marks the kind as one
    // with a template file.
    void SetTemplateName(const char* typeName);
    const char* GetTemplateName() const { return m_templateName.S(); }
    bool HasTemplate() const { return m_hasTemplate; }

    // NewMaster, then AddMaster(master); null (logged) when the kind makes no master.
    RESOURCEMASTER* AddMaster(const char* name);
    // Appends the master, gives it its full name (type code, colon, short name) and registers it.
    void AddMaster(RESOURCEMASTER* master);
    // By short or full name; never creates.
    RESOURCEMASTER* FindMaster(const char* name);
    // The master's handle or SAFEID::NOTVALID; creates the master when the kind creates missing ones.
    SAFEID GetResourceMasterId(const char* name);
    RESOURCEMASTER* GetMaster(const char* name);
    // A copy handed out for a new use, or null.
    RESOURCE* GetResource(const char* name);
    // Unlinks and deletes the master; false for a stale handle.
    bool RemoveMaster(const SAFEID& id);
    // Whether lookups create missing masters: flag 16, or no template file.
    bool AddIfNotFound() const;
    // True when the first four characters of the text are the type code (case counts).
    bool CheckResourceTypeCode(const char* text);

    // Read "data/templates/" plus the template name as an entity file (XML first, then binary); OnLoad runs
    // either way. The reload flag changes nothing in what is read.
    bool LoadDefaultMasters(bool reload);
    bool LoadMasters(const char* path, bool reload);

    // Copy pruning over all masters in list order.
    void UnloadResources(bool releaseUsed);
    void UnloadUnusedResources();
    void JustKeepOneCopy();

    // The active list (RESOURCE::Activate keeps it).
    void QueueActiveResource(RESOURCE* copy);
    void UnqueueActiveResource(RESOURCE* copy);

    int GetTypeIndex() const { return m_typeIndex; }
    bool IsReady() const { return m_ready; }
    RESOURCEMASTER* GetFirstMaster() const { return m_firstMaster; }
    int GetMasterCount() const { return m_masterCount; }
    RESOURCE* GetFirstActiveResource() const { return m_firstActive; }
    int GetActiveResourceCount() const { return m_activeCount; }
    // The flag word the root stored for this kind; 0 before the root made it.
    unsigned int GetFlags() const;

private:
    friend class RESOURCES;
    friend class RESOURCEMASTER;

    // Takes the master out of the masters that are stepped (nothing where it is not among them).
    void UnlinkStepped(RESOURCEMASTER* master);

    // "%s:%s" of the type code and the text unless the text already carries the code and a colon.
    void FullName(const char* text, FIXEDSTRING<512, char>& out);

    int m_typeIndex = -1;
    bool m_ready = true;
    RESOURCEMASTER* m_firstMaster = nullptr;
    RESOURCEMASTER* m_lastMaster = nullptr;
    RESOURCEMASTER* m_firstStepped = nullptr;
    RESOURCEMASTER* m_lastStepped = nullptr;
    int m_masterCount = 0;
    // The masters of the list that are loading (a loader thread may change a state: the lock keeps each
    // change and its count together, and the list's joins and leaves).
    std::mutex m_loadStateLock;
    std::atomic<int> m_loadingMasters{0};
    bool m_hasTemplate = false;
    CONSTANTSTRING<char> m_templateName;
    RESOURCE* m_firstActive = nullptr;
    RESOURCE* m_lastActive = nullptr;
    int m_activeCount = 0;
};

// The factory, its pointer and the global of a kind's manager class XMANAGER: XMANAGERCreate,
// XMANAGERCreator and g_XManager.
#define KORVAN_RESOURCEMANAGER_EXTERN(KIND)                                                                  \
    KIND##MANAGER* KIND##MANAGERCreate();                                                                    \
    extern KIND##MANAGER* (*KIND##MANAGERCreator)();                                                         \
    extern KIND##MANAGER* g_##KIND##Manager;

#define KORVAN_RESOURCEMANAGER_DEFINE(KIND)                                                                  \
    KIND##MANAGER* KIND##MANAGERCreate()                                                                     \
    {                                                                                                        \
        return ::new KIND##MANAGER();                                                                        \
    }                                                                                                        \
    KIND##MANAGER* (*KIND##MANAGERCreator)() = KIND##MANAGERCreate;                                          \
    KIND##MANAGER* g_##KIND##Manager = nullptr;
