// Save contexts: requests, the action queue and its per-frame delivery, contents and files in memory.
#include "resources/SaveGameContext.h"

#include <chrono>
#include <cstring>
#include <cwchar>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "foundation/ShortString.h"
#include "host/HostClock.h"

// Every context adds itself on construction and leaves on destruction. The index in m_Entries is
// shared by all of them, so its changes are made under the storage lock.
std::vector<SAVEGAMECONTEXT*> SAVEGAMECONTEXT::m_localSaveGameContextList;
VFS_EntryFile SAVEGAMECONTEXT::m_Entries;
NANDBanner SAVEGAMECONTEXT::m_Banner;

namespace
{
// The process-wide counter of the contents' unique tags.
int s_contentTagCounter = 1;

// Holds the storage lock for a scope.
class StorageLock
{
public:
    StorageLock() { OSLockMutex(&SGC_ACTIONDATA::m_CriticalSection); }
    ~StorageLock() { OSUnlockMutex(&SGC_ACTIONDATA::m_CriticalSection); }
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;
};

std::wstring Widen(const char* text)
{
    std::wstring wide;
    for (; text && *text; ++text)
        wide += WidenChar(*text);
    return wide;
}

std::string Narrow(const std::wstring& text)
{
    char narrow[512];
    WideToShortstring(text.c_str(), narrow);
    return narrow;
}

// The text is cut to 511 characters before the trailing blanks go; null gives an empty text.
std::wstring TrimEnd(const wchar_t* text)
{
    std::wstring trimmed = text ? std::wstring(text).substr(0, 511) : std::wstring();
    while (!trimmed.empty() && wcschr(L" \t\r\n", trimmed.back()))
        trimmed.pop_back();
    return trimmed;
}
} // namespace

// ---- files ----

SAVEGAMEFILE::SAVEGAMEFILE(SAVEGAMECONTENT* owner, const wchar_t* name, int fileId)
    : m_fullName(name ? name : L""), m_owner(owner), m_fileId(fileId)
{
    // The folder part keeps its backslash: "a\b.sav" splits into the folder "a\", the base name
    // "b" and the extension "sav".
    size_t slash = m_fullName.rfind(L'\\');
    size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    m_folderPart = m_fullName.substr(0, nameStart);
    size_t dot = m_fullName.rfind(L'.');
    // A dot in front of the last backslash belongs to a folder: in "v1.2\save" the dot is at 2 and
    // the name starts at 5, so the base name is "save" and the extension stays empty.
    if (dot != std::wstring::npos && dot >= nameStart)
    {
        m_baseName = m_fullName.substr(nameStart, dot - nameStart);
        m_extension = m_fullName.substr(dot + 1);
    }
    else
        m_baseName = m_fullName.substr(nameStart);
    // The storage name is built from the owner's leaf name too, so the owner must not be null and
    // must have its leaf name set already.
    Get_VFS_HashName(m_storageName, owner->m_leafName.c_str(), m_fullName.c_str());
}

SAVEGAMEFILE::~SAVEGAMEFILE()
{
    ReleaseData();
}

// Gives a zeroed block aligned to 32 bytes with its size rounded up to a multiple of 32: 33 bytes
// take 64, and 0 bytes still take 32. The caller owns the block; ReleaseData frees it through the
// same heap.
uint8_t* SAVEGAMEFILE::AllocateData(uint32_t size)
{
    uint32_t rounded = (size + 31u) & ~31u;
    // Sizes within 31 bytes of the 32-bit limit wrap round to 0 when rounded; they are refused
    // instead of getting a block that is too small.
    if (rounded < size)
        return nullptr;
    auto* block =
        static_cast<uint8_t*>(GetClassHeap()->Align(32, rounded ? rounded : 32, __FILE__, __LINE__));
    if (block)
        memset(block, 0, rounded ? rounded : 32);
    return block;
}

void SAVEGAMEFILE::ReleaseData()
{
    if (m_data)
        GetClassHeap()->Deallocate(m_data);
    // Pointer and size are cleared so that a second release, such as the destructor's after a
    // write, does nothing.
    m_data = nullptr;
    m_dataSize = 0;
}

// Copies the caller's bytes, so the caller keeps its buffer. The old block is freed before the
// copy, so data must not point into this file's own data. Null or empty input leaves the file
// without a block and does not touch the two flags.
void SAVEGAMEFILE::WriteToFile(const uint8_t* data, uint32_t size)
{
    ReleaseData();
    if (!data || size == 0)
        return;
    m_data = AllocateData(size);
    if (!m_data)
    {
        LOG::e("%s> no memory for %u bytes of %s", "SAVEGAMEFILE::WriteToFile", size,
               Narrow(m_fullName).c_str());
        return;
    }
    memcpy(m_data, data, size);
    m_dataSize = size;
    m_hasData = true;
    m_modified = true;
}

// ---- contents ----

SAVEGAMECONTENT::SAVEGAMECONTENT(const wchar_t* path, const wchar_t* displayName, int contentId)
    : m_path(path ? path : L""), m_displayName(displayName ? displayName : L""), m_contentId(contentId)
{
    // The leaf name is what follows the last backslash: "a\slot1" gives "slot1", and a path
    // without one is its own leaf name.
    size_t slash = m_path.rfind(L'\\');
    m_leafName = slash == std::wstring::npos ? m_path : m_path.substr(slash + 1);
    wchar_t tag[64];
    // Content ids are counted per context and can repeat between contexts; the counter keeps the
    // tags apart. Content 3, made as the fourth of the process, gets "3_4".
    swprintf(tag, 64, L"%d_%d", contentId, s_contentTagCounter++);
    m_uniqueTag = tag;
    Get_VFS_HashName(m_storageName, m_path.c_str(), nullptr);
}

SAVEGAMECONTENT::~SAVEGAMECONTENT()
{
    DeleteFiles();
}

// The content owns its files. The tables are not rebuilt here and still point into the deleted
// files, which is why GetData takes its count from m_files when that is empty.
void SAVEGAMECONTENT::DeleteFiles()
{
    for (auto& entry : m_files)
        delete entry.second;
    m_files.clear();
}

SAVEGAMEFILE* SAVEGAMECONTENT::GetFile(int fileId)
{
    auto found = m_files.find(fileId);
    // A file tagged as deleted is still found; callers that care must look at m_deleted
    // themselves.
    return found == m_files.end() ? nullptr : found->second;
}

// Adds a file under a name that no live file of this content has; case counts in the comparison.
// Null is returned when a live file holds the name. The content owns the new file.
SAVEGAMEFILE* SAVEGAMECONTENT::AddFile(const wchar_t* name, const uint8_t* data, uint32_t size, bool hasData)
{
    std::wstring fullName = name ? name : L"";
    int fileId = m_nextFileId;
    bool reused = false;
    for (auto& entry : m_files)
    {
        if (entry.second->m_fullName != fullName)
            continue;
        if (!entry.second->m_deleted)
            return nullptr;
        // A file tagged as deleted gives way to the new one, which takes over its id, so
        // m_nextFileId is not advanced. Until the new file is stored below, the map still holds
        // the deleted pointer.
        fileId = entry.first;
        delete entry.second;
        reused = true;
        break;
    }
    SAVEGAMEFILE* file = new SAVEGAMEFILE(this, fullName.c_str(), fileId);
    if (!file)
    {
        if (reused)
            m_files.erase(fileId);
        return nullptr;
    }
    if (!reused)
        ++m_nextFileId;
    // WriteToFile sets these flags only when there are bytes. Setting them first makes a new file
    // of zero bytes count as having data and modified, while a file listed at mount, added with
    // hasData false, stays unread.
    file->m_hasData = hasData;
    file->m_modified = hasData;
    file->WriteToFile(data, size);
    m_files[fileId] = file;
    RefreshFileTables();
    return file;
}

// Rebuilds the parallel tables that GetData hands out: the same position in each describes the
// same file. They hold pointers to the files' own strings, so they must be rebuilt after a file is
// added or replaced. Deleted files stay listed, marked 0 in m_filePresent.
void SAVEGAMECONTENT::RefreshFileTables()
{
    if (m_files.empty())
        return;
    m_fileNames.clear();
    m_fileIds.clear();
    m_filePresent.clear();
    m_fileHasData.clear();
    m_fileStorageNames.clear();
    for (const auto& entry : m_files)
    {
        const SAVEGAMEFILE* file = entry.second;
        m_fileNames.push_back(file->m_fullName.c_str());
        m_fileIds.push_back(file->m_fileId);
        m_filePresent.push_back(file->m_deleted ? 0 : 1);
        m_fileHasData.push_back(file->m_hasData ? 1 : 0);
        m_fileStorageNames.push_back(file->m_storageName.c_str());
    }
}

// The result only borrows the tables and strings. It holds until the files are changed or deleted
// or the tables are rebuilt, so a callback that wants to keep it must copy.
SAVEGAMECONTENTDATA SAVEGAMECONTENT::GetData() const
{
    SAVEGAMECONTENTDATA data;
    data.m_contentId = m_contentId;
    data.m_leafName = m_leafName.c_str();
    data.m_displayName = m_displayName.c_str();
    // Once the files are deleted the tables are stale, so an empty m_files counts as zero and
    // their pointers are not handed out.
    uint32_t count = m_files.empty() ? 0 : uint32_t(m_fileNames.size());
    data.m_fileCount = count;
    if (count)
    {
        data.m_fileNames = m_fileNames.data();
        data.m_fileIds = m_fileIds.data();
        data.m_filePresent = m_filePresent.data();
        data.m_fileHasData = m_fileHasData.data();
    }
    return data;
}

// ---- the worker pool ----

alignas(32) uint8_t g_Wii_ThreadStacks[WII_THREAD_POOL_SIZE][WII_THREAD_STACK_SIZE];
// Bit i is set while slot i, and with it stack i, is taken. Read and written under
// s_threadFlagsMutex.
uint32_t g_Wii_ThreadFlags = 0;

namespace
{
OSMutex s_threadFlagsMutex;
// One bit for each slot of the pool: a pool of 4 would give binary 1111, which is 15.
constexpr uint32_t ALL_THREADS_BUSY = (1u << WII_THREAD_POOL_SIZE) - 1;
} // namespace

// Takes the lowest free slot, or answers -1 when the pool is used up. With slots 0 and 2 taken the
// flags are binary 101 and the answer is 1.
int WII_LockThread()
{
    OSLockMutex(&s_threadFlagsMutex);
    if (g_Wii_ThreadFlags == ALL_THREADS_BUSY)
    {
        LOG::e("MAX NUM THREADS REACHED _WII_NO_THREADS_IN_POOL=%d", int(ALL_THREADS_BUSY));
        OSUnlockMutex(&s_threadFlagsMutex);
        return -1;
    }
    int slot = 0;
    // The test for a full pool above guarantees a clear bit within the pool, so this search ends
    // at a real slot.
    while (g_Wii_ThreadFlags & (1u << slot))
        ++slot;
    g_Wii_ThreadFlags |= 1u << slot;
    OSUnlockMutex(&s_threadFlagsMutex);
    return slot;
}

// Slots outside the pool are ignored, so callers can pass the -1 of an action that never had a
// worker. Freeing a slot lets the next worker run on its stack, so the old worker must be done
// with it.
void WII_UnlockThread(int slot)
{
    if (slot < 0 || slot >= WII_THREAD_POOL_SIZE)
        return;
    OSLockMutex(&s_threadFlagsMutex);
    g_Wii_ThreadFlags &= ~(1u << slot);
    OSUnlockMutex(&s_threadFlagsMutex);
}

// ---- the context ----

SAVEGAMECONTEXT::SAVEGAMECONTEXT(PLAYERPROFILE* profile) : m_profile(profile)
{
    m_localSaveGameContextList.push_back(this);
}

SAVEGAMECONTEXT::~SAVEGAMECONTEXT()
{
    for (SGC_ACTIONDATA* action : m_actions)
    {
        // A worker still at its storage calls uses the action and the context's contents: it ends first.
        while (action->m_threadSlot >= 0 && !action->m_finished)
            OSYieldThread();
    }
    // Undelivered actions are dropped without a callback. Only after the wait above can the
    // contents be deleted, as no worker uses them any more.
    ClearContents();
    for (SGC_ACTIONDATA* action : m_actions)
    {
        // A new content is the context's only once its action is delivered.
        if (action->m_type == SGC_ACTIONDATA::TYPE_NEW_CONTENT)
            delete action->m_content;
        WII_UnlockThread(action->m_threadSlot);
        delete action;
    }
    m_actions.clear();
    // Leaving the list is what makes SaveGameContextSteps pass over this context when a callback
    // destroys it during the walk.
    for (auto it = m_localSaveGameContextList.begin(); it != m_localSaveGameContextList.end(); ++it)
    {
        if (*it == this)
        {
            m_localSaveGameContextList.erase(it);
            break;
        }
    }
}

HEAP* SAVEGAMECONTEXT::CreateHeap()
{
    // No heap is made: this is the shared class heap that the file data also comes from.
    return GetClassHeap();
}

wchar_t* SAVEGAMECONTEXT::GetPlayerProfileSaveFilesPath(PLAYERPROFILE*, wchar_t* out)
{
    // The path is always the empty text; a null buffer is allowed and is returned as it is.
    if (out)
        out[0] = L'\0';
    return out;
}

void SAVEGAMECONTEXT::SaveGameContextSteps()
{
    // A callback may create or destroy contexts: walk a copy.
    std::vector<SAVEGAMECONTEXT*> contexts = m_localSaveGameContextList;
    for (SAVEGAMECONTEXT* context : contexts)
    {
        // A context from the copy is only compared by address until it is found in the live list,
        // so one destroyed by an earlier callback is never dereferenced. Contexts created during
        // the walk get their first step on the next call.
        for (SAVEGAMECONTEXT* live : m_localSaveGameContextList)
        {
            if (live == context)
            {
                context->Step();
                // The step may have changed the live list, which would invalidate this loop's
                // iterators, so the loop must be left at once.
                break;
            }
        }
    }
}

// An action counts until Step takes it off the queue, so finished work whose callback has not run
// yet is still pending.
bool SAVEGAMECONTEXT::AreAnyActionsPending()
{
    for (const SAVEGAMECONTEXT* context : m_localSaveGameContextList)
    {
        if (!context->m_actions.empty())
            return true;
    }
    return false;
}

// The default completion callbacks ignore the error and the data they are given and only write a
// log line.
void SAVEGAMECONTEXT::OnLoadContentsCompleted(SGC_ERROR, SAVEGAMECONTEXTDATA, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished loading save game contents!");
}

void SAVEGAMECONTEXT::OnNewContentCompleted(SGC_ERROR, int, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished creating a new content!");
}

void SAVEGAMECONTEXT::OnMountContentCompleted(SGC_ERROR, SAVEGAMECONTENTDATA, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished mounting content!");
}

void SAVEGAMECONTEXT::OnWriteToFileCompleted(SGC_ERROR, SAVEGAMEFILEDATA, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished writing to file!");
}

void SAVEGAMECONTEXT::OnReadFromFileCompleted(SGC_ERROR, SAVEGAMEFILEDATA, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished Reading file!");
}

void SAVEGAMECONTEXT::OnDeleteContentFileCompleted(SGC_ERROR, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished deleting file!");
}

void SAVEGAMECONTEXT::OnDeleteContentCompleted(SGC_ERROR, SAVEGAMECONTEXTDATA, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished deleting content!");
}

void SAVEGAMECONTEXT::OnUnmountContentCompleted(SGC_ERROR, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished unmounting content!");
}

void SAVEGAMECONTEXT::OnFlushContentCompleted(SGC_ERROR, SAVEGAMECONTENTDATA, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished flushing content!");
}

void SAVEGAMECONTEXT::OnCloseCompleted(SGC_ERROR, void*)
{
    LOG::i("StorageSystem Unhandled Callback: Finished closing a save game context!");
}

void SAVEGAMECONTEXT::OnDevicesChanged()
{
    LOG::i("StorageSystem Unhandled Callback: Devices were connected or disconnected. System should call "
           "LoadContents");
    // The listing runs like a requested one, with null as user data; its outcome arrives through
    // OnLoadContentsCompleted.
    LoadContents(nullptr);
}

// The text is matched against the leaf names, case included, after trailing blanks are removed:
// "slot1 " finds "slot1".
SAVEGAMECONTENT* SAVEGAMECONTEXT::GetContent(const wchar_t* name, int)
{
    std::wstring trimmed = TrimEnd(name);
    for (auto& entry : m_contents)
    {
        if (entry.second->m_leafName == trimmed)
            return entry.second;
    }
    return nullptr;
}

SAVEGAMECONTENT* SAVEGAMECONTEXT::GetContentById(int contentId)
{
    auto found = m_contents.find(contentId);
    return found == m_contents.end() ? nullptr : found->second;
}

void SAVEGAMECONTEXT::ClearContents()
{
    StorageLock lock;
    for (auto& entry : m_contents)
        delete entry.second;
    m_contents.clear();
    // The tables keep pointers into the deleted contents; with a count of zero GetData hands none
    // of them out.
    m_tableCount = 0;
}

// Fills the parallel tables behind GetData, one position per content. With no contents it changes
// nothing; ClearContents has set the count to zero by itself.
void SAVEGAMECONTEXT::RefreshContentTables()
{
    if (m_contents.empty())
        return;
    uint32_t count = uint32_t(m_contents.size());
    if (m_tableCapacity < count)
    {
        // Starting at 16 is also what lets the doubling work, since doubling 0 would never end. 17
        // contents give a capacity of 32, and 40 give 64.
        if (m_tableCapacity < 16)
            m_tableCapacity = 16;
        while (m_tableCapacity < count)
            m_tableCapacity *= 2;
        m_contentLeafNames.resize(m_tableCapacity);
        m_contentDisplayNames.resize(m_tableCapacity);
        m_contentIds.resize(m_tableCapacity);
        m_contentReserved.resize(m_tableCapacity);
    }
    uint32_t i = 0;
    for (const auto& entry : m_contents)
    {
        m_contentLeafNames[i] = entry.second->m_leafName.c_str();
        m_contentDisplayNames[i] = entry.second->m_displayName.c_str();
        m_contentIds[i] = entry.first;
        m_contentReserved[i] = 0;
        ++i;
    }
    m_tableCount = count;
}

// The count is m_tableCount, not the size of the vectors, which hold spare entries. The pointers
// are borrowed and hold until the next refresh or ClearContents.
SAVEGAMECONTEXTDATA SAVEGAMECONTEXT::GetData() const
{
    SAVEGAMECONTEXTDATA data;
    data.m_count = m_tableCount;
    if (m_tableCount)
    {
        data.m_leafNames = m_contentLeafNames.data();
        data.m_displayNames = m_contentDisplayNames.data();
        data.m_ids = m_contentIds.data();
        data.m_reserved = m_contentReserved.data();
    }
    return data;
}

// Runs the routine on a pool thread with the action as its argument. The thread is detached, so
// nobody joins it: m_finished is how its end is noticed. On failure the action still belongs to
// the caller, who must delete it and report the error.
bool SAVEGAMECONTEXT::StartWorker(SGC_ACTIONDATA* action, OSThreadStartFunction routine)
{
    action->m_threadSlot = WII_LockThread();
    if (action->m_threadSlot >= 0)
    {
        // OSCreateThread takes the high end of the stack, which grows downwards, so the address
        // passed is the end of the slot's block, not its start.
        uint8_t* stackTop = g_Wii_ThreadStacks[action->m_threadSlot] + WII_THREAD_STACK_SIZE;
        if (OSCreateThread(&action->m_thread, routine, action, stackTop, WII_THREAD_STACK_SIZE,
                           WII_THREAD_PRIORITY, OS_THREAD_ATTR_DETACH))
        {
            // A new thread is created suspended and does nothing until it is resumed.
            OSResumeThread(&action->m_thread);
            return true;
        }
    }
    // Reached both without a free slot and when the thread could not be made; the unlock ignores
    // -1 in the first case. The slot is then reset so that nothing waits for or frees it later.
    WII_UnlockThread(action->m_threadSlot);
    action->m_threadSlot = -1;
    LOG::w("An error has ocurred trying to create the thread");
    return false;
}

// Lists the contents named by the index. The result comes from a later Step, except when no worker
// can be started: then the callback runs inside this call.
void SAVEGAMECONTEXT::LoadContents(void* user)
{
    SGC_ACTIONDATA* action = new SGC_ACTIONDATA(SGC_ACTIONDATA::TYPE_LIST, user);
    if (!action)
        return;
    bool inSync;
    {
        // The decision and the copying of the names share one lock, so the index cannot change
        // between them.
        StorageLock lock;
        inSync = !NeedsStorageWork(action);
        if (inSync)
            action->CopyContentNames();
    }
    // Even when memory already has the answer the action goes through the queue, so its callback
    // keeps its place behind earlier requests.
    if (inSync)
        action->m_finished = true;
    else if (!StartWorker(action, SGC_ACTIONDATA::FetchContents))
    {
        delete action;
        OnLoadContentsCompleted(SGC_ERROR_NO_THREAD, SAVEGAMECONTEXTDATA{}, user);
        return;
    }
    m_actions.push_back(action);
}

void SAVEGAMECONTEXT::NewContent(const wchar_t* path, const wchar_t* name, void* user, int flags)
{
    // An existing content is answered at once, inside this call, with content id 0.
    if (GetContent(path, flags))
    {
        OnNewContentCompleted(SGC_ERROR_CONTENT_EXISTS, 0, user);
        return;
    }
    FinishNewContent(path, name, user, flags);
}

void SAVEGAMECONTEXT::FinishNewContent(const wchar_t* path, const wchar_t*, void* user, int)
{
    SGC_ACTIONDATA* action = new SGC_ACTIONDATA(SGC_ACTIONDATA::TYPE_NEW_CONTENT, user);
    // The path also serves as the display name, which is what Deliver compares with listed names
    // to tell whether a content is known. A null action leads to a null content, and the branch
    // below covers both.
    SAVEGAMECONTENT* content = action ? new SAVEGAMECONTENT(path, path, m_nextContentId) : nullptr;
    if (!content)
    {
        delete action;
        OnNewContentCompleted(SGC_ERROR_NO_THREAD, 0, user);
        return;
    }
    // Until Deliver puts it into m_contents the content is reachable only through its action, so
    // GetContent and GetContentById do not find it yet.
    action->m_content = content;
    action->m_contentId = content->m_contentId;
    action->m_context = this;
    bool full;
    {
        StorageLock lock;
        // An index of more contents than a list holds would be refused when read again.
        full = m_Entries.m_contents.size() >= size_t(SGC_ACTIONDATA::MAX_LISTED_CONTENTS);
        if (!full)
        {
            m_Entries.m_contents.push_back(VFS_Content(Narrow(content->m_path).c_str()));
            // The index in memory is now ahead of storage; the worker started below is there to
            // write it.
            m_Entries.m_inSync = false;
        }
    }
    if (full)
    {
        LOG::e("%s> the save index holds %d contents already: %s is not made", "NewContent",
               SGC_ACTIONDATA::MAX_LISTED_CONTENTS, Narrow(content->m_path).c_str());
        delete content;
        delete action;
        OnNewContentCompleted(SGC_ERROR_NO_SPACE, 0, user);
        return;
    }
    if (!StartWorker(action, SGC_ACTIONDATA::FlushEntryFile))
    {
        // Without a worker the content is not made: neither its object nor its index entry stay.
        {
            StorageLock lock;
            // This takes off the entry pushed above, which is right only while nothing else
            // appends to the index between the two locked blocks.
            m_Entries.m_contents.pop_back();
        }
        delete content;
        delete action;
        OnNewContentCompleted(SGC_ERROR_NO_THREAD, 0, user);
        return;
    }
    // The id is used up only once the action is certain to be queued, so a failed attempt leaves
    // it for the next content. Advancing it now, not at delivery, keeps two waiting contents
    // apart.
    ++m_nextContentId;
    m_actions.push_back(action);
}

void SAVEGAMECONTEXT::MountContent(int contentId, void* user)
{
    SAVEGAMECONTENT* content = GetContentById(contentId);
    if (!content)
    {
        LOG::e("Save Game Context was asked to mount a Content that does not exist");
        OnMountContentCompleted(SGC_ERROR_NO_CONTENT, SAVEGAMECONTENTDATA{}, user);
        return;
    }
    // The flag is set at delivery, so a second mount requested while the first is still queued
    // passes this test; Deliver copes with files that are already there.
    if (content->m_mounted)
    {
        LOG::e("Content is already mounted");
        OnMountContentCompleted(SGC_ERROR_ALREADY_MOUNTED, content->GetData(), user);
        return;
    }
    SGC_ACTIONDATA* action = new SGC_ACTIONDATA(SGC_ACTIONDATA::TYPE_MOUNT, user);
    if (!action)
        return;
    action->m_content = content;
    action->m_contentId = contentId;
    // On failure the action is already deleted, so only user may be used here.
    if (!QueueContentAction(action, SGC_ACTIONDATA::SetContext))
        OnMountContentCompleted(SGC_ERROR_NO_THREAD, SAVEGAMECONTENTDATA{}, user);
}

void SAVEGAMECONTEXT::UnmountContent(int contentId, void* user)
{
    SAVEGAMECONTENT* content = GetContentById(contentId);
    if (!content)
    {
        LOG::e("System was requested to unmount a Content that does not exist");
        OnUnmountContentCompleted(SGC_ERROR_NO_CONTENT, user);
        return;
    }
    SGC_ACTIONDATA* action = new SGC_ACTIONDATA(SGC_ACTIONDATA::TYPE_UNMOUNT, user);
    if (!action)
        return;
    action->m_content = content;
    action->m_contentId = contentId;
    // From the moment this is queued IsUnmountQueued answers true, and further creates, writes and
    // reads on the content are refused.
    if (!QueueContentAction(action, SGC_ACTIONDATA::FlushFiles))
        OnUnmountContentCompleted(SGC_ERROR_NO_THREAD, user);
}

// Takes over the action in both outcomes: it is queued, or deleted with false as the answer. The
// caller must not touch it after a false and reports the error itself.
bool SAVEGAMECONTEXT::QueueContentAction(SGC_ACTIONDATA* action, OSThreadStartFunction routine)
{
    bool inSync;
    {
        StorageLock lock;
        inSync = !NeedsStorageWork(action);
    }
    if (inSync)
        action->m_finished = true;
    else if (!StartWorker(action, routine))
    {
        delete action;
        return false;
    }
    m_actions.push_back(action);
    return true;
}

// Decides between a worker and an answer from memory. Both callers hold the storage lock, and an
// unmount action must have its content set first. For example, with the index out of sync and some
// content unsaved, a list is served from memory while an unmount gets a worker.
bool SAVEGAMECONTEXT::NeedsStorageWork(const SGC_ACTIONDATA* action)
{
    if (action->m_type == SGC_ACTIONDATA::TYPE_UNMOUNT)
    {
        // Another content's unmount may have brought the index in sync: an unmount still writes what its own
        // content changed.
        return !m_Entries.m_inSync || action->m_content->m_unsaved;
    }
    // A list or mount reads the index from storage, which would drop the changes of a content that have not
    // reached storage yet: the index in memory, newer, serves then.
    return !m_Entries.m_inSync && !HasUnsavedContent();
}

// All contexts are searched, not just this one, because they share the one index that a reload
// would replace.
bool SAVEGAMECONTEXT::HasUnsavedContent()
{
    for (const SAVEGAMECONTEXT* context : m_localSaveGameContextList)
    {
        for (const auto& entry : context->m_contents)
        {
            if (entry.second->m_unsaved)
                return true;
        }
    }
    return false;
}

// Delivering an unmount deletes the content's files, and a read or write action queued behind it
// would be left with a dangling file pointer. Requests check this first. Step removes an action
// before its callback, so inside the unmount callback that unmount no longer counts.
bool SAVEGAMECONTEXT::IsUnmountQueued(const SAVEGAMECONTENT* content) const
{
    for (const SGC_ACTIONDATA* action : m_actions)
    {
        if (action->m_type == SGC_ACTIONDATA::TYPE_UNMOUNT && action->m_content == content)
            return true;
    }
    return false;
}

void SAVEGAMECONTEXT::CreateNewFile(int contentId, SAVEGAMEFILEDATA file, void* user)
{
    SAVEGAMECONTENT* content = GetContentById(contentId);
    if (!content)
    {
        LOG::e("System was requested to create a New File on a Content that doesn't exist");
        OnWriteToFileCompleted(SGC_ERROR_NO_CONTENT, file, user);
        return;
    }
    if (IsUnmountQueued(content))
    {
        LOG::e("%s> content %s is being unmounted: no file is created in it", "CreateNewFile",
               Narrow(content->m_leafName).c_str());
        OnWriteToFileCompleted(SGC_ERROR_NO_CONTENT, file, user);
        return;
    }
    SAVEGAMEFILE* added;
    {
        // The content's file list and the shared index change under one lock, so a worker taking
        // the same lock sees both changes or neither.
        StorageLock lock;
        added = content->AddFile(file.m_name, file.m_data, file.m_size, true);
        if (added)
        {
            VFS_Content* entry = m_Entries.GetContent(content->m_leafName.c_str());
            if (entry)
                entry->m_files.push_back(VFS_File(Narrow(added->m_fullName).c_str()));
            // Both marks are needed: m_unsaved makes the unmount write this content even if the
            // index gets in sync meanwhile, and it keeps lists and mounts from reading an older
            // index over this change.
            m_Entries.m_inSync = false;
            content->m_unsaved = true;
        }
    }
    if (!added)
    {
        LOG::e("%s> content %s already holds a file %s", "CreateNewFile", Narrow(content->m_leafName).c_str(),
               Narrow(file.m_name ? file.m_name : L"").c_str());
        OnWriteToFileCompleted(SGC_ERROR_CONTENT_EXISTS, file, user);
        return;
    }
    SGC_ACTIONDATA* action = new SGC_ACTIONDATA(SGC_ACTIONDATA::TYPE_WRITE, user);
    if (!action)
        return;
    action->m_content = content;
    action->m_contentId = contentId;
    action->m_file = added;
    // The work is already done in memory. The action is queued only so that the callback comes
    // from Step, in order with the others.
    action->m_finished = true;
    m_actions.push_back(action);
}

void SAVEGAMECONTEXT::WriteToFile(int contentId, SAVEGAMEFILEDATA file, void* user)
{
    SAVEGAMECONTENT* content = GetContentById(contentId);
    if (!content)
    {
        LOG::e("System was requested to write to a File on a Content that doesn't exist");
        OnWriteToFileCompleted(SGC_ERROR_NO_CONTENT, file, user);
        return;
    }
    SAVEGAMEFILE* target = content->GetFile(file.m_fileId);
    if (!target)
    {
        OnWriteToFileCompleted(SGC_ERROR_NO_FILE, file, user);
        return;
    }
    if (IsUnmountQueued(content))
    {
        LOG::e("%s> content %s is being unmounted: file %d is not written", "WriteToFile",
               Narrow(content->m_leafName).c_str(), file.m_fileId);
        OnWriteToFileCompleted(SGC_ERROR_NO_FILE, file, user);
        return;
    }
    {
        StorageLock lock;
        // The bytes are copied here, before the call returns, so the caller may reuse its buffer
        // without waiting for the callback.
        target->WriteToFile(file.m_data, file.m_size);
        // The write may have given the file its first data, which the table of m_hasData values
        // has to show.
        content->RefreshFileTables();
        m_Entries.m_inSync = false;
        content->m_unsaved = true;
    }
    SGC_ACTIONDATA* action = new SGC_ACTIONDATA(SGC_ACTIONDATA::TYPE_WRITE, user);
    if (!action)
        return;
    action->m_content = content;
    action->m_contentId = contentId;
    action->m_file = target;
    action->m_finished = true;
    m_actions.push_back(action);
}

// A modified file is answered from memory inside this call; otherwise a worker reads it and a
// later Step delivers. Failures found here also call back at once.
void SAVEGAMECONTEXT::ReadFromFile(int contentId, int fileId, void* user)
{
    SAVEGAMECONTENT* content = GetContentById(contentId);
    if (!content)
    {
        LOG::e("System was requested to read a file within a Content that does not exist");
        OnReadFromFileCompleted(SGC_ERROR_NO_CONTENT, SAVEGAMEFILEDATA{}, user);
        return;
    }
    SAVEGAMEFILE* file = content->GetFile(fileId);
    if (!file || file->m_deleted)
    {
        if (!file)
            LOG::e("Content %s was requested to read a file that does not exist with ID %d",
                   Narrow(content->m_leafName).c_str(), fileId);
        else
            LOG::e("Content %s was requested to read a file that was tagged for deletion, with ID %d",
                   Narrow(content->m_leafName).c_str(), fileId);
        OnReadFromFileCompleted(SGC_ERROR_NO_FILE, SAVEGAMEFILEDATA{}, user);
        return;
    }
    if (IsUnmountQueued(content))
    {
        LOG::e("%s> content %s is being unmounted: file %d is not read", "ReadFromFile",
               Narrow(content->m_leafName).c_str(), fileId);
        OnReadFromFileCompleted(SGC_ERROR_NO_FILE, SAVEGAMEFILEDATA{}, user);
        return;
    }
    // Data written since the last save is newer than storage, so it must not be read over. The
    // callback gets the file's own block, valid until the file is written again or deleted, and it
    // runs ahead of actions still queued.
    if (file->m_modified)
    {
        OnReadFromFileCompleted(
            SGC_ERROR_NONE,
            SAVEGAMEFILEDATA{file->m_fullName.c_str(), file->m_data, file->m_dataSize, fileId}, user);
        return;
    }
    SGC_ACTIONDATA* action = new SGC_ACTIONDATA(SGC_ACTIONDATA::TYPE_READ, user);
    if (!action)
        return;
    action->m_content = content;
    action->m_contentId = contentId;
    action->m_file = file;
    if (!StartWorker(action, SGC_ACTIONDATA::ReadFromFile))
    {
        delete action;
        OnReadFromFileCompleted(SGC_ERROR_NO_THREAD,
                                SAVEGAMEFILEDATA{file->m_fullName.c_str(), nullptr, 0, fileId}, user);
        return;
    }
    m_actions.push_back(action);
}

// Delivers at most one action per call, and only the oldest: a later action that is already
// finished waits until those before it are delivered.
void SAVEGAMECONTEXT::Step()
{
    if (m_actions.empty())
        return;
    SGC_ACTIONDATA* action = m_actions.front();
    // On the virtual clock a frame takes no time: the worker's storage calls end within the frame that
    // looks, so a headless run delivers each action at the same frame on every run.
    if (HostClockIsVirtual() && action->m_threadSlot >= 0)
    {
        // The limit is measured on the real clock. When it runs out the action stays at the front
        // and is looked at again on the next call.
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(HOSTCLOCK_VIRTUAL_WAIT_MS);
        while (!action->m_finished && std::chrono::steady_clock::now() < giveUp)
            OSYieldThread();
    }
    if (!action->m_finished)
        return;
    // The action leaves the queue and gives back its slot before delivery, because its callback
    // may queue new work that needs a slot or destroy this context, whose destructor would
    // otherwise delete the action too. After Deliver only the local pointer is used.
    m_actions.pop_front();
    WII_UnlockThread(action->m_threadSlot);
    action->m_threadSlot = -1;
    Deliver(action);
    delete action;
}

// Brings the context up to date for a finished action and then runs its callback. In each case the
// callback comes last, so it sees the new state and nothing of the context is touched after it.
void SAVEGAMECONTEXT::Deliver(SGC_ACTIONDATA* action)
{
    void* user = action->m_userData;
    switch (action->m_type)
    {
    case SGC_ACTIONDATA::TYPE_LIST:
    {
        for (uint32_t i = 0; i < action->m_contentCount; ++i)
        {
            std::wstring name = Widen(action->m_contentNames[i]);
            bool known = false;
            // Only unknown names become contents; known ones keep their object and id. With "A"
            // present and "A" and "B" listed, only "B" is made. Contents absent from the list are
            // not removed.
            for (const auto& entry : m_contents)
                known = known || entry.second->m_displayName == name;
            if (known)
                continue;
            SAVEGAMECONTENT* content = new SAVEGAMECONTENT(name.c_str(), name.c_str(), m_nextContentId);
            if (!content)
                continue;
            m_contents[m_nextContentId++] = content;
        }
        RefreshContentTables();
        // The callback gets all the contents of the context, not just the ones added now.
        OnLoadContentsCompleted(action->m_error, GetData(), user);
        break;
    }
    case SGC_ACTIONDATA::TYPE_NEW_CONTENT:
        // Ownership passes from the action to the context here.
        m_contents[action->m_contentId] = action->m_content;
        RefreshContentTables();
        OnNewContentCompleted(action->m_error, action->m_contentId, user);
        break;
    case SGC_ACTIONDATA::TYPE_MOUNT:
    {
        SAVEGAMECONTENT* content = action->m_content;
        {
            StorageLock lock;
            if (VFS_Content* entry = m_Entries.GetContent(content->m_leafName.c_str()))
            {
                for (const VFS_File& name : entry->m_files)
                {
                    // Files from the index are entered by name only, without data, and their bytes
                    // come with a later read. AddFile answers null for a name that is already
                    // live, so a file created before the mount keeps its data.
                    if (SAVEGAMEFILE* file = content->AddFile(Widen(name.m_name).c_str(), nullptr, 0, false))
                        file->m_onStorage = true;
                }
            }
        }
        content->m_mounted = true;
        content->RefreshFileTables();
        OnMountContentCompleted(action->m_error, content->GetData(), user);
        break;
    }
    case SGC_ACTIONDATA::TYPE_UNMOUNT:
        // After a failed unmount the files and the mounted flag stay as they are, so data not yet
        // written is still in memory.
        if (action->m_error == SGC_ERROR_NONE)
        {
            StorageLock lock;
            action->m_content->m_mounted = false;
            // Pointers to file names and data handed out earlier end here. Actions queued before
            // the unmount have been delivered by now, and later ones were refused.
            action->m_content->DeleteFiles();
        }
        else
            LOG::w("[Storage]: Unmount Content failed.");
        OnUnmountContentCompleted(action->m_error, user);
        break;
    case SGC_ACTIONDATA::TYPE_READ:
    {
        SAVEGAMEFILEDATA data;
        if (action->m_error == SGC_ERROR_NONE)
        {
            SAVEGAMEFILE* file = action->m_file;
            // The block stays the file's property; the callback must copy what it wants to keep.
            // On failure data keeps its default value.
            data = SAVEGAMEFILEDATA{file->m_fullName.c_str(), file->m_data, file->m_dataSize, file->m_fileId};
        }
        else
            LOG::w("[Storage]: Read from File failed.");
        OnReadFromFileCompleted(action->m_error, data, user);
        break;
    }
    case SGC_ACTIONDATA::TYPE_WRITE:
    {
        SAVEGAMEFILE* file = action->m_file;
        // The write was finished before it was queued, so there is no error to pass on. The
        // callback gets the name and id but no bytes.
        OnWriteToFileCompleted(SGC_ERROR_NONE,
                               SAVEGAMEFILEDATA{file->m_fullName.c_str(), nullptr, 0, file->m_fileId}, user);
        break;
    }
    default:
        break;
    }
}
