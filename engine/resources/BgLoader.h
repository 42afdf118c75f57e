// Background loading: masters whose data take long to read and build derive, besides RESOURCEMASTER, from
// the mix-in BGLOADERMASTER; a pending load is a work item in one global queue. The two loader threads of the
// resource root take the first item whose dependencies have finished, load it with no lock held and append
// it to a finished list that the main thread empties each frame; deleting an item on the main thread
// completes it.
//
// Locks: g_csBgLoading guards the queue, the items' queued flags, their dependency arrays and every master's
// pending-item pointer (the loader threads read the dependencies' pending items while they test whether an
// item can start); g_csBgLoadingFinished guards the finished list. A loader thread never holds both; the
// main thread may take the queue lock while it holds the finished lock, never the other way round.
#pragma once

#include <atomic>
#include <list>
#include <vector>

#include "foundation/HeapManager.h"

class BGLOADERMASTER;

class BGLOADINGITEM
{
public:
    virtual ~BGLOADINGITEM() = default;
    virtual void Load() = 0;
    virtual bool CanStartLoading() = 0;
    // The first item of the dependency tree that can start, depth first; null when none.
    virtual BGLOADINGITEM* GetDependencyToLoad() = 0;

    // The item has been put in the loading queue.
    bool m_queued = false;
};

// The item of one master.
class BGLOADINGMASTERITEM : public BGLOADINGITEM
{
public:
    explicit BGLOADINGMASTERITEM(BGLOADERMASTER* master) : m_master(master) {}
    // Completes the load: the master no longer has a pending item.
    ~BGLOADINGMASTERITEM() override;

    // The master's LoadInBackground.
    void Load() override;
    bool CanStartLoading() override { return AreDependenciesReady(); }
    BGLOADINGITEM* GetDependencyToLoad() override;

    // True once no dependency has a pending item; stays true from then on.
    bool AreDependenciesReady();

    BGLOADERMASTER* m_master;
    std::vector<BGLOADERMASTER*> m_dependencies;
    bool m_dependenciesReady = false;
};

class BGLOADERMASTER
{
public:
    BGLOADERMASTER() = default;
    BGLOADERMASTER(const BGLOADERMASTER&) = delete;
    BGLOADERMASTER& operator=(const BGLOADERMASTER&) = delete;

    // Takes a pending item out of the queue (or waits for a loader thread to finish it) and deletes it.
    virtual ~BGLOADERMASTER();
    // The master's item will not start before the given master has finished loading.
    virtual void AddLoadingDependency(BGLOADERMASTER* dependency);
    // Reads and builds the master's data; on a loader thread or on the main thread.
    virtual void LoadInBackground() = 0;
    // Queues the master's item (once).
    virtual void RequestLoad();
    // The text that names the master in messages.
    virtual const char* GetBgLoadingName() = 0;

    // Removes or completes the pending load before the master drops its data.
    void AbortLoadInBackground();
    BGLOADINGITEM* GetPendingItem() const { return m_pendingItem; }

    static bool m_ioErrorDetected;
    static OSMutex m_ioErrorDetectedCS;

private:
    friend class BGLOADINGMASTERITEM;

    // The item, made (not queued) when there is none; the caller holds the queue lock.
    BGLOADINGMASTERITEM* PendingItem();

    BGLOADINGITEM* m_pendingItem = nullptr;
};

extern std::list<BGLOADINGITEM*> g_bgLoadingQueue;
extern std::list<BGLOADINGITEM*> g_bgLoadingFinishedQueue;
extern OSMutex g_csBgLoading;
extern OSMutex g_csBgLoadingFinished;
// Written by the main thread, read by the loader threads at the top of each pass.
extern std::atomic<bool> g_loadingThreadStop;
extern std::atomic<bool> g_bgLoadingPaused;
