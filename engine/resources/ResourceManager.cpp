// The resource manager base: full names, lookups that may create masters, the master list, the template
// file, the frame step over active copies and masters, and copy pruning.
#include "resources/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "command/CmdBase.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"

namespace
{
// A kind whose template name is "texture" reads "data/templates/texture", tried with the two
// extensions that LoadMasters passes.
const char TEMPLATES_FOLDER[] = "data/templates/";
// GetResourceMasterId skips this length plus the colon to reach the short name, so a kind that
// creates masters needs a code of exactly four characters.
constexpr size_t TYPE_CODE_LENGTH = 4;

bool Empty(const char* text)
{
    return !text || !text[0];
}

// A master's pair of links in one of its manager's lists (all its masters, the stepped ones).
using MASTERLINK = RESOURCEMASTER* RESOURCEMASTER::*;

// Puts `master` last in the list from `first` to `last` that runs through its links `prev` and `next`.
void LinkLast(RESOURCEMASTER* master, MASTERLINK prev, MASTERLINK next, RESOURCEMASTER*& first,
              RESOURCEMASTER*& last)
{
    // The links are pointers to members, so the same code serves both the list of all masters and
    // the list of stepped ones. In an empty list last is null, and the master becomes first as
    // well as last.
    master->*prev = last;
    master->*next = nullptr;
    if (last)
        last->*next = master;
    else
        first = master;
    last = master;
}

// Takes `master` out of that list (nothing where it is not in it).
void Unlink(RESOURCEMASTER* master, MASTERLINK prev, MASTERLINK next, RESOURCEMASTER*& first,
            RESOURCEMASTER*& last)
{
    // A null link alone does not prove that the master is at an end of the list, since a master
    // outside it has null links too. Comparing with first and last tells the two apart and leaves
    // the list untouched for an outsider.
    if (master->*prev)
        (master->*prev)->*next = master->*next;
    else if (first == master)
        first = master->*next;
    if (master->*next)
        (master->*next)->*prev = master->*prev;
    else if (last == master)
        last = master->*prev;
    // With both links cleared, unlinking the same master again changes nothing.
    master->*next = master->*prev = nullptr;
}
} // namespace

bool RESOURCEMANAGER::RequiresResourceMasterUpdate() const
{
    return true;
}

void RESOURCEMANAGER::OnLoad()
{
    // Every call visits the whole list, including masters whose loaded flag an earlier call has
    // already set.
    for (RESOURCEMASTER* master = m_firstMaster; master; master = master->m_nextMaster)
    {
        master->OnLoad();
        master->m_loaded = true;
    }
}

void RESOURCEMANAGER::OnAllManagersLoaded()
{
    for (RESOURCEMASTER* master = m_firstMaster; master; master = master->m_nextMaster)
        master->OnAllLoaded();
}

void RESOURCEMANAGER::OnPreSave() {}
void RESOURCEMANAGER::OnPostSave() {}
void RESOURCEMANAGER::OnRendererResetRelease() {}
void RESOURCEMANAGER::OnRendererResetRecover() {}
void RESOURCEMANAGER::Init() {}

RESOURCEMASTER* RESOURCEMANAGER::NewMaster(const char*)
{
    return nullptr;
}

const char* RESOURCEMANAGER::GetResourceTypeCode()
{
    return "";
}

bool RESOURCEMANAGER::CheckRecognizeType(const char*)
{
    return false;
}

int RESOURCEMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_RESOURCEMASTERId;
}

RESOURCEMANAGER::~RESOURCEMANAGER()
{
    // The masters belong to the manager. The next link is read before each deletion, because the
    // master's memory is gone afterwards, and the back pointer is cleared so that the master no
    // longer refers to a manager being destroyed.
    RESOURCEMASTER* master = m_firstMaster;
    while (master)
    {
        RESOURCEMASTER* next = master->m_nextMaster;
        master->m_manager = nullptr;
        // A master the root still finds under its handle is deleted through the root, so the
        // registry lets go of it too; otherwise, or when there is no root, it is deleted directly.
        if (g_resources && g_resources->GetMaster(master->GetSafeId()) == master)
            g_resources->DeleteMaster(master->GetSafeId());
        else
            delete master;
        master = next;
    }
    m_firstMaster = m_lastMaster = nullptr;
    m_firstStepped = m_lastStepped = nullptr;
    m_masterCount = 0;
    m_templateName.Clear();
}

void RESOURCEMANAGER::SetTemplateName(const char* typeName)
{
    m_templateName = typeName;
    // The stored string is lowered in place. An empty name skips this and leaves the kind without
    // a template, so LoadDefaultMasters reads nothing.
    if (m_templateName.Length() > 0)
        strlwr(const_cast<char*>(m_templateName.S()));
    m_hasTemplate = m_templateName.Length() > 0;
}

unsigned int RESOURCEMANAGER::GetFlags() const
{
    // The type index is -1 until the root assigns one, and the range check keeps that value from
    // indexing the flag table.
    return m_typeIndex >= 0 && m_typeIndex < RESOURCE_MAX_MANAGERS ? g_resourceFlags[m_typeIndex] : 0;
}

void RESOURCEMANAGER::FullName(const char* text, FIXEDSTRING<512, char>& out)
{
    // Composed by hand: this runs on every name lookup.
    constexpr size_t CAPACITY = 512;
    const char* code = GetResourceTypeCode();
    char* buffer = out.Buffer();
    size_t length = 0;
    // With the code "ABCD", the text "ABCD:stone" is kept as it is, while "stone" becomes
    // "ABCD:stone" and "ABCD" alone becomes "ABCD:ABCD". The comparison is case-sensitive, so
    // "abcd:stone" gets the prefix as well.
    const bool carriesCode = std::strncmp(text, code, TYPE_CODE_LENGTH) == 0 &&
                             std::strlen(text) > TYPE_CODE_LENGTH && text[TYPE_CODE_LENGTH] == ':';
    if (!carriesCode)
    {
        const size_t codeLength = std::strlen(code);
        std::memcpy(buffer, code, codeLength);
        buffer[codeLength] = ':';
        length = codeLength + 1;
    }
    // Longer text is cut without notice, leaving room for the terminator: after a four-letter code
    // and its colon, 512 - 1 - 5 = 506 characters fit.
    const size_t textLength = std::min(std::strlen(text), CAPACITY - 1 - length);
    std::memcpy(buffer + length, text, textLength);
    buffer[length + textLength] = 0;
}

bool RESOURCEMANAGER::CheckResourceTypeCode(const char* text)
{
    return text && std::strncmp(text, GetResourceTypeCode(), TYPE_CODE_LENGTH) == 0;
}

bool RESOURCEMANAGER::AddIfNotFound() const
{
    // The explicit flag wins even for a kind with the template flag; without it, only kinds
    // lacking the template flag create missing masters. A flag word of 0 therefore means that
    // lookups create.
    const unsigned int flags = GetFlags();
    if (flags & RESOURCEFLAG_ADDIFNOTFOUND)
        return true;
    return (flags & RESOURCEFLAG_TEMPLATE) == 0;
}

RESOURCEMASTER* RESOURCEMANAGER::FindMaster(const char* name)
{
    if (Empty(name) || !g_resources)
        return nullptr;
    FIXEDSTRING<512, char> fullName;
    FullName(name, fullName);
    return g_resources->GetMaster(fullName.S());
}

SAFEID RESOURCEMANAGER::GetResourceMasterId(const char* name)
{
    // An empty name must stop here, or a kind that creates missing masters would make one with no
    // name.
    if (Empty(name) || !g_resources)
        return SAFEID::NOTVALID;
    FIXEDSTRING<512, char> fullName;
    FullName(name, fullName);
    if (RESOURCEMASTER* found = g_resources->GetMaster(fullName.S()))
        return found->GetSafeId();
    if (!AddIfNotFound())
        return SAFEID::NOTVALID;
    // The short name is what follows "CODE:" in the full name.
    const char* shortName = fullName.S() + TYPE_CODE_LENGTH + 1;
    RESOURCEMASTER* master = AddMaster(shortName);
    if (!master)
        return SAFEID::NOTVALID;
    master->SetName(CONSTANTSTRING<char>(shortName));
    return master->GetSafeId();
}

RESOURCEMASTER* RESOURCEMANAGER::GetMaster(const char* name)
{
    // This goes through GetResourceMasterId, so unlike FindMaster it may create the master.
    // GetResource below does the same.
    return g_resources ? g_resources->GetMaster(GetResourceMasterId(name)) : nullptr;
}

RESOURCE* RESOURCEMANAGER::GetResource(const char* name)
{
    return g_resources ? g_resources->GetResource(GetResourceMasterId(name)) : nullptr;
}

RESOURCEMASTER* RESOURCEMANAGER::AddMaster(const char* name)
{
    RESOURCEMASTER* master = NewMaster(name);
    if (!master)
    {
        LOG::e("%s> the manager of %s made no master for %s", "AddMaster", GetResourceTypeCode(),
               name ? name : "");
        return nullptr;
    }
    AddMaster(master);
    return master;
}

void RESOURCEMANAGER::AddMaster(RESOURCEMASTER* master)
{
    if (!master)
        return;
    // The back pointer is set first; RemoveMaster later compares it to refuse masters of another
    // manager.
    master->m_manager = this;
    LinkLast(master, &RESOURCEMASTER::m_prevMaster, &RESOURCEMASTER::m_nextMaster, m_firstMaster,
             m_lastMaster);
    // Only masters with a step of their own join the second list, which keeps the frame step short
    // when most masters have nothing to do.
    if (master->m_ownStep)
        LinkLast(master, &RESOURCEMASTER::m_prevStepped, &RESOURCEMASTER::m_nextStepped, m_firstStepped,
                 m_lastStepped);
    {
        // A loader thread may change the load state meanwhile. Under the lock, joining the list
        // and counting the current state happen as one step; the comparison adds 1 for a loading
        // master and 0 for any other.
        std::lock_guard<std::mutex> lock(m_loadStateLock);
        master->m_listed = true;
        m_loadingMasters += master->GetLoadState() == RESOURCELOAD_LOADING;
    }
    // The registry key must be complete before RegisterMaster is called, and it is built from the
    // name the master carries at this moment.
    FIXEDSTRING<512, char> fullName;
    fullName.Print("%s:%s", GetResourceTypeCode(), master->GetName().S());
    master->m_registryKey = fullName.S();
    if (g_resources)
        g_resources->RegisterMaster(master);
    ++m_masterCount;
}

bool RESOURCEMANAGER::RemoveMaster(const SAFEID& id)
{
    RESOURCEMASTER* master = g_resources ? g_resources->GetMaster(id) : nullptr;
    // Refuses a handle that no longer finds a master as well as a master that belongs to another
    // manager.
    if (!master || master->m_manager != this)
        return false;
    // The master leaves both lists and the loading count while it still exists, since DeleteMaster
    // ends its life.
    Unlink(master, &RESOURCEMASTER::m_prevMaster, &RESOURCEMASTER::m_nextMaster, m_firstMaster, m_lastMaster);
    UnlinkStepped(master);
    {
        std::lock_guard<std::mutex> lock(m_loadStateLock);
        master->m_listed = false;
        // Mirrors AddMaster: a master removed while loading takes its 1 back, so the count can
        // still reach 0 and the manager can become ready.
        m_loadingMasters -= master->GetLoadState() == RESOURCELOAD_LOADING;
    }
    g_resources->DeleteMaster(id);
    --m_masterCount;
    return true;
}

bool RESOURCEMANAGER::LoadDefaultMasters(bool reload)
{
    // A kind without a template file counts as success, and OnLoad does not run on this path.
    if (!m_hasTemplate)
        return true;
    FIXEDSTRING<512, char> path;
    path.Print("%s%s", TEMPLATES_FOLDER, m_templateName.S());
    return LoadMasters(path.S(), reload);
}

bool RESOURCEMANAGER::LoadMasters(const char* path, bool)
{
    LOG::l("%s>  parsing template %s", "LoadMasters", path ? path : "");
    const bool loaded = CMDBASE::LoadEntitiesFromFile(path ? path : "", ".kxr", ".kbr");
    OnLoad();
    return loaded;
}

void RESOURCEMANAGER::Step()
{
    bool ready = true;
    for (RESOURCE* copy = m_firstActive; copy;)
    {
        // The successor is read before the step, because a copy that deactivates itself in Step
        // has its links cleared.
        RESOURCE* next = copy->GetNextActive();
        // Only a hint to the processor cache; it does not affect the result.
        if (next)
            __builtin_prefetch(next);
        copy->Step();
        copy = next;
    }
    if (RequiresResourceMasterUpdate())
    {
        for (RESOURCEMASTER* master = m_firstStepped; master;)
        {
            RESOURCEMASTER* next = master->m_nextStepped;
            master->Step();
            // A master whose step clears m_ownStep is dropped from the stepped list here but stays
            // in the list of all masters. Its successor was saved above because unlinking clears
            // the link.
            if (!master->m_ownStep)
                UnlinkStepped(master);
            master = next;
        }
        // Reads the running count instead of visiting the masters: with two still loading the
        // manager is not ready, at 0 it is.
        ready = m_loadingMasters.load() == 0;
    }
    else if (g_resources && !g_resources->AreResourcesReady())
        ready = m_loadingMasters.load() == 0;
    m_ready = ready;
}

void RESOURCEMANAGER::UnlinkStepped(RESOURCEMASTER* master)
{
    Unlink(master, &RESOURCEMASTER::m_prevStepped, &RESOURCEMASTER::m_nextStepped, m_firstStepped,
           m_lastStepped);
}

void RESOURCEMANAGER::QueueActiveResource(RESOURCE* copy)
{
    if (!m_firstActive)
    {
        copy->QueueAsFirstActiveResource();
        m_firstActive = copy;
    }
    else
        copy->QueueAfter(m_lastActive);
    // Moved only after QueueAfter has used the old last copy as the predecessor.
    m_lastActive = copy;
    ++m_activeCount;
}

void RESOURCEMANAGER::UnqueueActiveResource(RESOURCE* copy)
{
    // Both ends are corrected before the copy's links are cleared, since they are read from those
    // links. Removing C from A-B-C makes B the last copy; removing the only copy leaves both ends
    // null.
    if (m_firstActive == copy)
        m_firstActive = copy->GetNextActive();
    if (m_lastActive == copy)
        m_lastActive = copy->m_prevActive;
    copy->UnqueueFromActiveResources();
    --m_activeCount;
}

void RESOURCEMANAGER::UnloadResources(bool releaseUsed)
{
    // Unlike the two methods below, this one also runs for kinds with the no-pool flag, and
    // releaseUsed is passed on to each master.
    for (RESOURCEMASTER* master = m_firstMaster; master; master = master->m_nextMaster)
        master->RemoveCopies(releaseUsed);
}

void RESOURCEMANAGER::UnloadUnusedResources()
{
    if (GetFlags() & RESOURCEFLAG_NOPOOL)
        return;
    for (RESOURCEMASTER* master = m_firstMaster; master; master = master->m_nextMaster)
    {
        // Masters without copies are skipped, which also keeps them out of the log.
        if (master->GetCopyCount() < 1)
            continue;
        LOG::l("Removing not used copies: %s", master->GetFullName());
        master->RemoveCopies(false);
    }
}

void RESOURCEMANAGER::JustKeepOneCopy()
{
    if (GetFlags() & RESOURCEFLAG_NOPOOL)
        return;
    for (RESOURCEMASTER* master = m_firstMaster; master; master = master->m_nextMaster)
    {
        if (master->GetCopyCount() < 1)
            continue;
        LOG::l("Justkeep one copy for (RemoveUnused): %s", master->GetFullName());
        master->RemoveUnusedCopies();
    }
}
