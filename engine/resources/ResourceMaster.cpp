// Resource masters: the pool of copies (used list and free stack), handing a copy out and taking it back,
// loading a copy that is needed before its data on the main thread, pruning, and renaming.
#include "resources/ResourceMaster.h"

#include <cstring>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"
#include "resources/Resources.h"
#include "app/Kernel.h"
#include "media/Flash.h"

// Moves copies of an asset between two linked lists, so that a released copy serves the next
// request before a new one is built. GetUnusedCopy takes a copy from the free stack, or has
// CreateCopy add one first, then registers it, loads it if it is not ready, and acquires it;
// ReleaseCopy undoes the list move and the registration. Both lists share a copy's m_nextCopy
// link, so a copy may be on only one of them at a time. Load states go through SetLoadState, which
// keeps the manager's count of loading masters in step.
KORVAN_CMD_DEFINE_ABSTRACT(RESOURCEMASTER, CMDBASE)

CMDINFO RESOURCEMASTER::_CMD_RESOURCEMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO RESOURCEMASTER::_ATT_RESOURCEMASTER[] = {KORVAN_ATT_END_ROW};

namespace
{
float RealTime()
{
    // Without a kernel the time is 0, so StampLastUse also works while none exists.
    return g_kernel ? g_kernel->m_realTime : 0.0f;
}
} // namespace

RESOURCEMASTER::RESOURCEMASTER(RESOURCEMANAGER* manager, const char* name) : m_manager(manager)
{
    m_name = name ? name : "";
}

RESOURCEMASTER::~RESOURCEMASTER()
{
    // In a destructor the call binds to this class's RemoveCopies; a derived override no longer
    // runs here.
    RemoveCopies(true);
}

void RESOURCEMASTER::OnCopyCreated() {}
void RESOURCEMASTER::OnCopyDestroyed() {}
void RESOURCEMASTER::Step()
{
    // Reached when a kind has no Step of its own, or when its override calls up to this one.
    m_ownStep = false;
}
void RESOURCEMASTER::OnAllLoaded() {}
void RESOURCEMASTER::OnLoad() {}

BGLOADINGITEM* RESOURCEMASTER::GetBgLoadingItem()
{
    return nullptr;
}

RESOURCE* RESOURCEMASTER::NewCopy()
{
    LOG::e(
        "ERROR! trying to create a copy of %s (%s), this resource type should NOT have copies (or there is "
        "sth wrong defined in the declarations)",
        GetName().S(), GetCmdString());
    // CreateCopy takes the null as a failure and leaves the counts and the free stack alone.
    return nullptr;
}

bool RESOURCEMASTER::IsLoadStateReady() const
{
    // The atomic is read once. With two reads, a change from 3 to 2 in between could fail both
    // tests, though the master was ready all along.
    const int state = m_loadState;
    return state == RESOURCELOAD_READY || state == RESOURCELOAD_INITIAL;
}

void RESOURCEMASTER::SetLoadState(int state)
{
    if (!m_manager)
    {
        m_loadState = state;
        return;
    }
    std::lock_guard<std::mutex> lock(m_manager->m_loadStateLock);
    // The exchange yields the old state under the same lock that guards the count, so the
    // difference below is exact: loading to ready adds 0 - 1 = -1, and loading set twice adds 1 -
    // 1 = 0. A master outside the manager's list changes its state but not the count.
    const int before = m_loadState.exchange(state);
    if (m_listed)
        m_manager->m_loadingMasters += (state == RESOURCELOAD_LOADING) - (before == RESOURCELOAD_LOADING);
}

void RESOURCEMASTER::MarkNotReady()
{
    SetLoadState(RESOURCELOAD_LOADING);
    if (g_resources)
        g_resources->MarkNotReady();
}

void RESOURCEMASTER::StampLastUse()
{
    m_lastUseTime = RealTime();
}

bool RESOURCEMASTER::CreateCopy()
{
    StampLastUse();
    // OnLoad runs before the first copy is made, and again only after SetLoaded(false).
    if (!m_loaded)
    {
        OnLoad();
        m_loaded = true;
    }
    // Refusing here leaves the pool as it was, although OnLoad may already have run. A null class
    // heap skips the test.
    const HEAP* heap = RESOURCE::GetClassHeap();
    if (heap && !heap->HasRoomFor(0))
    {
        LOG::e("%s> no room for another copy of %s: %lu bytes left in heap %s, which keeps %lu", "CreateCopy",
               GetFullName(), heap->GetRoom(), heap->GetName(), heap->GetReserve());
        return false;
    }
    RESOURCE* copy = NewCopy();
    if (!copy)
    {
        LOG::e("%s> could not create copy for %s", "CreateCopy", GetFullName());
        return false;
    }
    // Init comes before the copy enters the pool. Free copies are chained through m_nextCopy
    // alone, so m_prevCopy stays null.
    copy->Init();
    copy->m_nextCopy = m_firstFreeCopy;
    copy->m_prevCopy = nullptr;
    m_firstFreeCopy = copy;
    ++m_copyCount;
    OnCopyCreated();
    return true;
}

RESOURCE* RESOURCEMASTER::GetUnusedCopy()
{
    StampLastUse();
    // Equal counts mean that no copy is free, which includes 0 and 0 on a new master. If
    // CreateCopy fails, the stack is still empty and the test below returns null.
    if (m_usedCount == m_copyCount)
        CreateCopy();
    if (!m_firstFreeCopy)
    {
        LOG::e("ERROR!! - not unused copies for resource %s", GetName().S());
        return nullptr;
    }
    RESOURCE* copy = m_firstFreeCopy;
    m_firstFreeCopy = copy->m_nextCopy;
    // The copy becomes the new head of the used list; a null m_prevCopy is how ReleaseCopy
    // recognises the head.
    copy->m_prevCopy = nullptr;
    copy->m_nextCopy = m_firstUsedCopy;
    if (m_firstUsedCopy)
        m_firstUsedCopy->m_prevCopy = copy;
    m_firstUsedCopy = copy;
    if (g_resources)
        g_resources->RegisterCopy(copy);

    // A copy that is not ready and has no loading item is only logged, then handed out as it is.
    if (!copy->IsReady())
    {
        if (!copy->GetBgLoadingItem())
            LOG::e("A COPY OF MASTER %s WAS NOT READY AND ALSO NOT QUEUED TO BE LOADED!!!", GetFullName());
        else if (g_resources)
            LoadOnMainThread(copy);
    }
    copy->Acquire();
    ++m_usedCount;
    return copy;
}

void RESOURCEMASTER::LoadOnMainThread(RESOURCE* copy)
{
    g_resources->PauseBgLoading(true);
    // Saved because the loop may drop the priority to 0; the saved value is put back at the end.
    const int priority = g_resources->GetLoadingPriority();
    g_resources->SetLoadingPriority(31);
    if (m_manager != g_FLASHManager)
        LOG::w(
            "resource %s:%s copy %d %d needs to be acquired and is not ready (bad precaching!!)... will load "
            "in main thread!",
            m_manager ? m_manager->GetResourceTypeCode() : "", GetName().S(), copy->GetSafeId().GetIndex(),
            copy->GetSafeId().GetSerial());
    // The item is asked for again each time: loading or completing it deletes it. A copy whose item is gone
    // while it is still not ready (its kind marked nothing) is handed out unready.
    for (BGLOADINGITEM* item = copy->GetBgLoadingItem(); item && !copy->IsReady();
         item = copy->GetBgLoadingItem())
    {
        if (g_resources->ProcessLoadingItemInMainThread(item))
            continue;
        // The item could not be processed here, so finished work is completed and the thread
        // sleeps briefly before asking again.
        g_resources->UpdateFinishedLoadingItems();
        g_resources->SetLoadingPriority(0);
        Sleep(1);
    }
    // The loop also ends when the item runs out, so readiness is tested once more.
    if (!copy->IsReady())
        LOG::e("%s> %s has nothing left to load and is still not ready", "GetUnusedCopy", GetFullName());
    g_resources->UpdateFinishedLoadingItems();
    g_resources->PauseBgLoading(false);
    g_resources->SetLoadingPriority(priority);
}

void RESOURCEMASTER::ReleaseCopy(RESOURCE* copy)
{
    StampLastUse();
    // The copy must be on this master's used list. With A, B, C in use, releasing B links A to C
    // and C back to A; releasing A moves the head to B. The neighbours are joined first, because
    // m_nextCopy is then reused for the free stack.
    if (copy->m_prevCopy)
        copy->m_prevCopy->m_nextCopy = copy->m_nextCopy;
    else if (m_firstUsedCopy == copy)
        m_firstUsedCopy = copy->m_nextCopy;
    if (copy->m_nextCopy)
        copy->m_nextCopy->m_prevCopy = copy->m_prevCopy;
    copy->m_prevCopy = nullptr;
    copy->m_nextCopy = m_firstFreeCopy;
    m_firstFreeCopy = copy;
    --m_usedCount;
    if (g_resources)
        g_resources->UnregisterCopy(copy->GetSafeId());
}

void RESOURCEMASTER::ReleaseAllCopies()
{
    for (RESOURCE* copy = m_firstUsedCopy; copy;)
    {
        // Read before Release, since ReleaseCopy points m_nextCopy at the free stack and the walk
        // would go on among free copies.
        RESOURCE* next = copy->m_nextCopy;
        copy->Release();
        copy = next;
    }
}

void RESOURCEMASTER::DeleteFreeCopy()
{
    // Needs a free copy: there is no null test here, so callers check m_firstFreeCopy first.
    RESOURCE* copy = m_firstFreeCopy;
    m_firstFreeCopy = copy->m_nextCopy;
    copy->m_nextCopy = nullptr;
    delete copy;
    // Lowered before the hook, so OnCopyDestroyed sees the new count.
    --m_copyCount;
    OnCopyDestroyed();
}

void RESOURCEMASTER::RemoveCopies(bool releaseUsed)
{
    if (m_copyCount <= 0)
        return;
    const SAFEID& id = GetSafeId();
    if (releaseUsed && m_usedCount > 0)
    {
        LOG::w("Releasing %d used copies of %s (%s) id %d %d", m_usedCount, GetName().S(), GetCmdString(),
               id.GetIndex(), id.GetSerial());
        ReleaseAllCopies();
    }
    while (m_firstFreeCopy)
        DeleteFreeCopy();
    // With 5 created and 2 used, a call without releaseUsed deletes 3 and must end at 2 and 2;
    // with releaseUsed both must end at 0.
    if (releaseUsed && (m_copyCount != 0 || m_usedCount != 0))
        LOG::e("There are remaining copies and there should not be!!! created=%d used=%d of %s (%s) id %d %d",
               m_copyCount, m_usedCount, GetName().S(), GetCmdString(), id.GetIndex(), id.GetSerial());
    else if (!releaseUsed && m_copyCount != m_usedCount)
        LOG::e(
            "There are remaining unused copies and there should not be!!! created=%d used=%d of %s (%s) id "
            "%d %d",
            m_copyCount, m_usedCount, GetName().S(), GetCmdString(), id.GetIndex(), id.GetSerial());
}

void RESOURCEMASTER::RemoveUnusedCopies()
{
    if (m_usedCount == 0)
    {
        // Keep the copy on top of the stack.
        RESOURCE* kept = m_firstFreeCopy;
        if (!kept)
            return;
        // Taken off the stack before the loop, which would delete it too. Of 4 free copies 3 go,
        // and the kept one is the last released or created.
        m_firstFreeCopy = kept->m_nextCopy;
        while (m_firstFreeCopy)
            DeleteFreeCopy();
        kept->m_nextCopy = nullptr;
        m_firstFreeCopy = kept;
        return;
    }
    while (m_firstFreeCopy)
        DeleteFreeCopy();
}

void RESOURCEMASTER::LoadMinCopies()
{
    StampLastUse();
    while (m_copyCount < 1)
    {
        // A failed creation leaves the count at 0, so without the break the loop would not end.
        if (!CreateCopy())
            break;
    }
}

void RESOURCEMASTER::SetName(const CONSTANTSTRING<char>& name)
{
    if (name.Length() == 0)
        return;
    FIXEDSTRING<512, char> fullName;
    fullName.Print("%s:%s", m_manager ? m_manager->GetResourceTypeCode() : "", name.S());
    SAFEID id = GetSafeId();
    // A master the registry holds under its handle is renamed through the root, which keeps the
    // registry in step; otherwise the key is set directly.
    if (g_resources && g_resources->GetMaster(id) == this)
        g_resources->ChangeMasterName(id, fullName.S());
    else
        m_registryKey = fullName.S();
    // Read back rather than taken from fullName, because the registry may have appended a number.
    // Skipping 5 characters drops a four-character code and its colon: \"ABCD:rock\" becomes
    // \"rock\".
    const char* full = m_registryKey.S();
    CMDBASE::SetName(CONSTANTSTRING<char>(std::strlen(full) > 5 ? full + 5 : ""));
}

int RESOURCEMASTER::GetCmdTypeToSave()
{
    return m_manager ? m_manager->GetMastersCmdTypeToSave() : GetCmdType();
}

CMDBASE* RESOURCEMASTER::GetCmdParent()
{
    return g_resources;
}

CMDBASE* RESOURCEMASTER::FindObjectInMyContext(const char*)
{
    return nullptr;
}

bool RESOURCEMASTER::DoCloneAttributes(CMDBASE* source)
{
    return dynamic_cast<RESOURCEMASTER*>(source) != nullptr;
}
