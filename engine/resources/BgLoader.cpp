// Background loading: the work items and their dependencies, the loader threads' loop, loading an item on
// the main thread, completing finished items, and aborting a pending load.
#include "resources/BgLoader.h"

#include <algorithm>
#include <chrono>

#include "app/Game.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "host/HostClock.h"
#include "resources/Resources.h"

// Carries a load from RequestLoad, which queues a master's item, through a loader thread or the
// main thread, which runs its Load, to the item's deletion, which clears the master's pending
// pointer. Dependent items test that pointer, so a finished load releases them only when its item
// is deleted: at once in ProcessLoadingItemInMainThread, otherwise when UpdateFinishedLoadingItems
// empties the finished list.
std::list<BGLOADINGITEM*> g_bgLoadingQueue;
std::list<BGLOADINGITEM*> g_bgLoadingFinishedQueue;
OSMutex g_csBgLoading;
OSMutex g_csBgLoadingFinished;
std::atomic<bool> g_loadingThreadStop{false};
std::atomic<bool> g_bgLoadingPaused{false};
// Items a loader thread has taken and not yet put on the finished list; changed under the queue lock when
// taken.
std::atomic<int> g_bgLoadingInFlight{0};

bool BGLOADERMASTER::m_ioErrorDetected = false;
OSMutex BGLOADERMASTER::m_ioErrorDetectedCS;

namespace
{
constexpr unsigned long IDLE_SLEEP_MS = 50;
constexpr unsigned long ITEM_SLEEP_MS = 1;

class QUEUELOCK
{
public:
    explicit QUEUELOCK(OSMutex* mutex) : m_mutex(mutex) { OSLockMutex(m_mutex); }
    ~QUEUELOCK() { OSUnlockMutex(m_mutex); }
    QUEUELOCK(const QUEUELOCK&) = delete;
    QUEUELOCK& operator=(const QUEUELOCK&) = delete;

private:
    OSMutex* m_mutex;
};

// The first item of the queue that can start; the caller holds the queue lock.
std::list<BGLOADINGITEM*>::iterator FindStartableItem()
{
    // A blocked item is passed over: with A waiting for B and the queue A, B, this finds B.
    return std::find_if(g_bgLoadingQueue.begin(), g_bgLoadingQueue.end(),
                        [](BGLOADINGITEM* item) { return item->CanStartLoading(); });
}

// Takes the first item of the queue that can start; the caller holds the queue lock.
BGLOADINGITEM* TakeStartableItem()
{
    auto it = FindStartableItem();
    if (it == g_bgLoadingQueue.end())
        return nullptr;
    BGLOADINGITEM* item = *it;
    g_bgLoadingQueue.erase(it);
    return item;
}

bool RemoveFromQueue(BGLOADINGITEM* item)
{
    auto it = std::find(g_bgLoadingQueue.begin(), g_bgLoadingQueue.end(), item);
    if (it == g_bgLoadingQueue.end())
        return false;
    g_bgLoadingQueue.erase(it);
    return true;
}

void* _LoadingThread(void* parameter)
{
    int* indexBlock = static_cast<int*>(parameter);
    const int index = *indexBlock;
    delete indexBlock;
    LOG::l("_LoadingThread %d START", index);
    while (!g_loadingThreadStop)
    {
        BGLOADINGITEM* item = nullptr;
        {
            QUEUELOCK lock(&g_csBgLoading);
            if (!g_bgLoadingQueue.empty() && !g_bgLoadingPaused)
                item = TakeStartableItem();
            // Counted before the lock is released. WaitForBackgroundLoadingOnVirtualClock tests
            // the queue and this count under the same lock, and would otherwise miss an item that
            // has just left the queue.
            if (item)
                ++g_bgLoadingInFlight;
        }
        if (!item)
        {
            Sleep(IDLE_SLEEP_MS);
            continue;
        }
        item->Load();
        {
            QUEUELOCK lock(&g_csBgLoadingFinished);
            g_bgLoadingFinishedQueue.push_back(item);
        }
        // Lowered only after the append, so a count of 0 means that the taken items have reached
        // the finished list.
        --g_bgLoadingInFlight;
        Sleep(ITEM_SLEEP_MS);
    }
    LOG::l("_LoadingThread %d END", index);
    OSExitThread(nullptr);
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Items

BGLOADINGMASTERITEM::~BGLOADINGMASTERITEM()
{
    // Loader threads read this pointer under the same lock. AbortLoadInBackground deletes items
    // while it holds the lock, so the mutex must let its owner lock it again.
    QUEUELOCK lock(&g_csBgLoading);
    if (m_master && m_master->m_pendingItem == this)
        m_master->m_pendingItem = nullptr;
}

void BGLOADINGMASTERITEM::Load()
{
    if (m_master)
        m_master->LoadInBackground();
}

bool BGLOADINGMASTERITEM::AreDependenciesReady()
{
    // The result is latched: a dependency that is added later, or that gets a new pending item
    // later, no longer holds this item back.
    if (m_dependenciesReady)
        return true;
    for (BGLOADERMASTER* dependency : m_dependencies)
    {
        if (dependency->m_pendingItem)
            return false;
    }
    m_dependenciesReady = true;
    return true;
}

BGLOADINGITEM* BGLOADINGMASTERITEM::GetDependencyToLoad()
{
    // With A waiting for B and B for C, the call on A finds B blocked and descends to return C.
    // The dependencies must form no cycle, or the recursion would not end. The item returned may
    // already be with a loader thread.
    for (BGLOADERMASTER* dependency : m_dependencies)
    {
        BGLOADINGITEM* item = dependency->m_pendingItem;
        if (!item)
            continue;
        if (item->CanStartLoading())
            return item;
        if (BGLOADINGITEM* deeper = item->GetDependencyToLoad())
            return deeper;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Masters

BGLOADERMASTER::~BGLOADERMASTER()
{
    AbortLoadInBackground();
    delete m_pendingItem;
}

BGLOADINGMASTERITEM* BGLOADERMASTER::PendingItem()
{
    if (!m_pendingItem)
        m_pendingItem = new BGLOADINGMASTERITEM(this);
    return static_cast<BGLOADINGMASTERITEM*>(m_pendingItem);
}

void BGLOADERMASTER::RequestLoad()
{
    QUEUELOCK lock(&g_csBgLoading);
    // The flag stays set after the item leaves the queue, so repeated requests are ignored until
    // the load is completed and the item deleted. An item that AddLoadingDependency made is not
    // queued yet; it is used below with its dependencies.
    if (m_pendingItem && m_pendingItem->m_queued)
        return;
    BGLOADINGITEM* item = PendingItem();
    g_bgLoadingQueue.push_back(item);
    item->m_queued = true;
}

void BGLOADERMASTER::AddLoadingDependency(BGLOADERMASTER* dependency)
{
    QUEUELOCK lock(&g_csBgLoading);
    PendingItem()->m_dependencies.push_back(dependency);
}

void BGLOADERMASTER::AbortLoadInBackground()
{
    if (!m_pendingItem)
        return;
    {
        QUEUELOCK lock(&g_csBgLoading);
        // An item never queued, or still in the queue, has not started and can be deleted. The
        // lock keeps a loader thread from taking it between the test and the delete.
        if (!m_pendingItem->m_queued || RemoveFromQueue(m_pendingItem))
        {
            delete m_pendingItem;
            return;
        }
    }
    // A loader thread has the item or has finished it.
    if (g_resources)
        g_resources->UpdateFinishedLoadingItems();
    if (!m_pendingItem)
        return;
    bool ioError;
    {
        QUEUELOCK lock(&m_ioErrorDetectedCS);
        ioError = m_ioErrorDetected;
    }
    if (ioError)
    {
        LOG::e(
            "%s> Will not wait until this is loaded... an IO error has been detected and is not posible to "
            "wait for this item",
            "AbortLoadInBackground");
        return;
    }
    LOG::w("AbortLoadInBackground of %s should wait for loading to finish!", GetBgLoadingName());
    // Only the item's deletion clears the pointer, so the loop has to empty the finished list
    // itself; sleeping alone would not end the wait.
    while (m_pendingItem)
    {
        if (g_resources)
            g_resources->UpdateFinishedLoadingItems();
        if (m_pendingItem)
            Sleep(ITEM_SLEEP_MS);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The root's side

void RESOURCES::CreateLoadingThreads()
{
    LOG::l("Creating loading threads!");
    for (int i = 0; i < RESOURCE_LOADER_THREADS; ++i)
    {
        // Taken from the count, not from i: after a failed creation the next pass uses the same
        // slot, so the threads made fill the indices below m_loaderThreadCount, the range that
        // DestroyLoadingThreads joins.
        const int index = m_loaderThreadCount;
        int* parameter = new int(index);
        char* stackTop = m_loaderStacks[index] + RESOURCE_LOADER_STACK_SIZE;
        if (!OSCreateThread(&m_loaderThreads[index], _LoadingThread, parameter, stackTop,
                            RESOURCE_LOADER_STACK_SIZE, RESOURCE_LOADER_PRIORITY, 0))
        {
            LOG::e("could not create loading thread %d!!", index);
            delete parameter;
            continue;
        }
        OSSetThreadPriority(&m_loaderThreads[index], m_loaderPriority);
        OSResumeThread(&m_loaderThreads[index]);
        ++m_loaderThreadCount;
    }
}

void RESOURCES::DestroyLoadingThreads()
{
    if (m_loaderThreadCount == 0)
        return;
    LOG::l("Destroying %d loading threads!", m_loaderThreadCount);
    // Read at the top of each pass, so a join lasts until a running Load has ended and its item is
    // on the finished list. Items still queued stay there.
    g_loadingThreadStop = true;
    for (int i = 0; i < m_loaderThreadCount; ++i)
    {
        if (!OSJoinThread(&m_loaderThreads[i], nullptr))
            LOG::e("%s> loading thread %d termined with error...", "DestroyLoadingThreads", i);
    }
    m_loaderThreadCount = 0;
    // A later root starts its threads again.
    g_loadingThreadStop = false;
}

void RESOURCES::PauseBgLoading(bool pause)
{
    g_bgLoadingPaused = pause;
    LOG::l("pause bg loading: %d", pause ? 1 : 0);
}

int RESOURCES::GetBgLoadingQueueSize()
{
    QUEUELOCK lock(&g_csBgLoading);
    return static_cast<int>(g_bgLoadingQueue.size());
}

BGLOADINGITEM* RESOURCES::ExtractLoadingItemFromQueue(BGLOADINGITEM* item)
{
    // The caller holds the queue lock. A blocked item leads to a startable one below it, which the
    // next pass examines. Null means that a loader thread has taken the candidate, or that nothing
    // can start.
    while (item)
    {
        auto it = std::find(g_bgLoadingQueue.begin(), g_bgLoadingQueue.end(), item);
        if (it == g_bgLoadingQueue.end())
        {
            if (item->m_queued)
                return nullptr; // a loader thread has it, or has finished it
            // Never queued (dependencies were added, no load asked for): nothing else would ever take it.
            if (item->CanStartLoading())
            {
                LOG::w("%s> an item that was never queued is loaded now", "ExtractLoadingItemFromQueue");
                item->m_queued = true;
                return item;
            }
        }
        else if (item->CanStartLoading())
        {
            g_bgLoadingQueue.erase(it);
            return item;
        }
        item = item->GetDependencyToLoad();
    }
    return nullptr;
}

bool RESOURCES::ProcessLoadingItemInMainThread(BGLOADINGITEM* item)
{
    // Each pass loads and deletes one item, which may unblock the next: if the item waits for B
    // and C, both queued, the passes load B, C and then the item, and the result is true. False
    // means that this call did not load the item itself.
    for (;;)
    {
        BGLOADINGITEM* taken;
        {
            QUEUELOCK lock(&g_csBgLoading);
            taken = ExtractLoadingItemFromQueue(item);
        }
        if (!taken)
            return false;
        const bool itemItself = taken == item;
        taken->Load();
        delete taken;
        if (itemItself)
            return true;
    }
}

void RESOURCES::WaitForBackgroundLoadingOnVirtualClock()
{
    if (!HostClockIsVirtual() || m_loaderThreadCount == 0)
        return;
    // Measured on the steady clock, not the virtual one, so the loop gives up even when a load
    // hangs, and may return with items still loading.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(HOSTCLOCK_VIRTUAL_WAIT_MS);
    for (;;)
    {
        bool busy;
        {
            QUEUELOCK lock(&g_csBgLoading);
            // A queue of blocked items alone is not busy, since sleeping would not release them.
            // While loading is paused, running loads are not waited for either.
            busy = !g_bgLoadingPaused &&
                   (g_bgLoadingInFlight > 0 || FindStartableItem() != g_bgLoadingQueue.end());
        }
        if (std::chrono::steady_clock::now() > giveUp)
            return;
        if (busy)
        {
            Sleep(ITEM_SLEEP_MS);
            continue;
        }
        // Completing the finished items lets the items that wait for them start: wait for those too.
        bool finished;
        {
            QUEUELOCK lock(&g_csBgLoadingFinished);
            finished = !g_bgLoadingFinishedQueue.empty();
        }
        if (!finished)
            return;
        UpdateFinishedLoadingItems();
    }
}

void RESOURCES::UpdateFinishedLoadingItems()
{
    QUEUELOCK lock(&g_csBgLoadingFinished);
    if (g_bgLoadingFinishedQueue.empty())
        return;
    // Each destructor takes the queue lock inside the finished lock, which is the permitted order.
    for (BGLOADINGITEM* item : g_bgLoadingFinishedQueue)
        delete item;
    g_bgLoadingFinishedQueue.clear();
}

bool RESOURCES::ShouldPrioritizeLoadingThreads()
{
    return g_game && g_game->IsLoading();
}

void RESOURCES::UpdateLoadingThreadsPriority() {}

void RESOURCES::SetLoadingPriority(int) {}
