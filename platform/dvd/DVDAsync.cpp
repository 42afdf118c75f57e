// The drive's worker: prioritised asynchronous reads and seeks, the drive status, pause, resume, cancel and
// the host's injected drive faults.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "dvd/DVDHost.h"
#include "host/HostDisc.h"

namespace
{
constexpr int PRIORITY_COUNT = 4;
// Given to the callback and never stored in a command block, which reads DVD_STATE_CANCELED
// instead.
constexpr int32_t RESULT_CANCELED = -3;

// Queued by value, but `info`, `dst` and the callback still point at the caller's objects, so
// these must outlive the request.
struct Request
{
    DVDFileInfo* info;
    void* dst;
    int32_t length;
    int32_t offset;
    DVDCallback callback;
    bool seek;
};

// The mutex guards every other field. The worker holds it except while it carries out a request or
// runs a callback.
struct Drive
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> queues[PRIORITY_COUNT];
    bool started = false;
    bool paused = false;
    // Non-null only while the worker carries out a request. That request is already out of its
    // queue, so a cancel has to look here as well.
    const DVDFileInfo* serving = nullptr;
    bool cancelServing = false;
    int32_t fault = DVD_STATE_END;
    uint32_t faultPollsLeft = 0; // 0: the fault stands until cleared
    int32_t pendingFault = DVD_STATE_END;
    // Countdown of requests until the pending fault strikes; 0 means none is pending. With 3, two
    // requests are served and the third meets the fault.
    uint32_t pendingAt = 0;
    uint32_t pendingPolls = 0;
};

// Never destroyed: the worker may still wait on it while the process exits.
Drive& TheDrive()
{
    static Drive* s_drive = new Drive;
    return *s_drive;
}

// The release store pairs with the acquire load in DVDGetCommandBlockStatus: a thread that sees
// the final state also sees the bytes the worker read before it.
void SetState(DVDCommandBlock* block, int32_t state)
{
    __atomic_store_n(&block->state, state, __ATOMIC_RELEASE);
}

bool HasQueued(const Drive& drive)
{
    for (const auto& queue : drive.queues)
    {
        if (!queue.empty())
            return true;
    }
    return false;
}

// Queue 0 is searched first, so a steady flow of low numbers keeps higher ones waiting. The empty
// Request has a null `info`; Serve avoids it by calling only after HasQueued held under the same
// lock.
Request TakeNext(Drive& drive)
{
    for (auto& queue : drive.queues)
    {
        if (!queue.empty())
        {
            Request request = queue.front();
            queue.pop_front();
            return request;
        }
    }
    return Request{};
}

void Serve()
{
    Drive& drive = TheDrive();
    std::unique_lock<std::mutex> lock(drive.mutex);
    for (;;)
    {
        drive.wake.wait(lock,
                        [&] { return !drive.paused && drive.fault == DVD_STATE_END && HasQueued(drive); });
        // A fault waiting for this request strikes now, before the request is served.
        if (drive.pendingAt != 0 && --drive.pendingAt == 0)
        {
            drive.fault = drive.pendingFault;
            drive.faultPollsLeft = drive.pendingPolls;
            // The request has not been taken yet, so it keeps its place and its waiting state, and
            // is served once the fault clears.
            continue;
        }
        Request request = TakeNext(drive);
        drive.serving = request.info;
        drive.cancelServing = false;
        SetState(&request.info->cb, DVD_STATE_BUSY);
        lock.unlock();
        // Runs unlocked, so other threads can queue, cancel or poll during a slow read.
        int32_t result = request.seek
                             ? (DVDHostSeekIsValid(request.info, request.offset) ? 0 : -1)
                             : DVDReadPrio(request.info, request.dst, request.length, request.offset, 0);
        lock.lock();
        // A cancel does not interrupt the read: it runs to its end and only the reported outcome
        // changes, so `dst` may already be filled.
        bool canceled = drive.cancelServing;
        drive.serving = nullptr;
        int32_t state = canceled ? DVD_STATE_CANCELED : result < 0 ? DVD_STATE_FATAL_ERROR : DVD_STATE_END;
        if (canceled)
            result = RESULT_CANCELED;
        // The callback may itself queue or cancel requests, which would deadlock on this
        // non-recursive mutex if it were still held.
        lock.unlock();
        SetState(&request.info->cb, state);
        if (request.callback)
            request.callback(result, request.info);
        lock.lock();
    }
}

bool Queue(const Request& request, int32_t priority)
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (!drive.started)
    {
        // Started by the first request. The new thread blocks on the mutex until this function
        // returns.
        std::thread(Serve).detach();
        drive.started = true;
    }
    // An out-of-range priority falls to the least urgent queue: both -1 and 7 become 3.
    if (priority < 0 || priority >= PRIORITY_COUNT)
        priority = PRIORITY_COUNT - 1;
    // Set before the lock is released; otherwise the worker could mark the block busy and this
    // store would then overwrite it.
    SetState(&request.info->cb, DVD_STATE_WAITING);
    drive.queues[priority].push_back(request);
    drive.wake.notify_all();
    return true;
}

// Takes the queued requests of one file (all files when null) out; their blocks read cancelled.
std::deque<Request> Unqueue(Drive& drive, const DVDFileInfo* info)
{
    std::deque<Request> removed;
    for (auto& queue : drive.queues)
    {
        for (auto it = queue.begin(); it != queue.end();)
        {
            if (!info || it->info == info)
            {
                SetState(&it->info->cb, DVD_STATE_CANCELED);
                removed.push_back(*it);
                it = queue.erase(it);
            }
            else
                ++it;
        }
    }
    return removed;
}

// Must be called without the drive's mutex, as the callbacks may call back into the library. They
// run on the cancelling thread, not on the worker.
void CallCanceled(const std::deque<Request>& removed)
{
    for (const Request& request : removed)
    {
        if (request.callback)
            request.callback(RESULT_CANCELED, request.info);
    }
}
} // namespace

bool DVDReadAsyncPrio(DVDFileInfo* info, void* dst, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority)
{
    // Checked on the calling thread: a refused request leaves the block's state alone and its
    // callback is never called.
    if (!DVDHostReadIsValid(info, dst, length, offset))
        return false;
    return Queue(Request{info, dst, length, offset, callback, false}, priority);
}

bool DVDSeekAsyncPrio(DVDFileInfo* info, int32_t offset, DVDCallback callback, int32_t priority)
{
    if (!info || !DVDHostSeekIsValid(info, offset))
        return false;
    return Queue(Request{info, nullptr, 0, offset, callback, true}, priority);
}

// Queued requests are finished when this returns, callbacks included. One being served is only
// flagged, and the worker reports its cancellation later.
int32_t DVDCancel(DVDFileInfo* info)
{
    if (!info)
        return -1;
    Drive& drive = TheDrive();
    std::deque<Request> removed;
    bool found;
    {
        std::lock_guard<std::mutex> lock(drive.mutex);
        removed = Unqueue(drive, info);
        found = !removed.empty();
        if (drive.serving == info)
        {
            drive.cancelServing = true;
            found = true;
        }
    }
    CallCanceled(removed);
    return found ? 0 : -1;
}

int32_t DVDCancelAll()
{
    Drive& drive = TheDrive();
    std::deque<Request> removed;
    {
        std::lock_guard<std::mutex> lock(drive.mutex);
        removed = Unqueue(drive, nullptr);
        if (drive.serving)
            drive.cancelServing = true;
    }
    CallCanceled(removed);
    return 0;
}

void DVDPause()
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    // No wake-up is needed: the worker tests the flag before it takes its next request.
    drive.paused = true;
}

void DVDResume()
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    drive.paused = false;
    drive.wake.notify_all();
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block)
{
    return block ? __atomic_load_n(&block->state, __ATOMIC_ACQUIRE) : DVD_STATE_FATAL_ERROR;
}

// Polling has a side effect: it counts down a timed fault. With 2 polls left, two calls return the
// fault, the second also clears it and wakes the worker, and a third gives the ordinary status.
int32_t DVDGetDriveStatus()
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (drive.fault != DVD_STATE_END)
    {
        int32_t status = drive.fault;
        if (drive.faultPollsLeft != 0 && --drive.faultPollsLeft == 0)
        {
            drive.fault = DVD_STATE_END;
            drive.wake.notify_all();
        }
        return status;
    }
    return drive.serving ? DVD_STATE_BUSY : DVD_STATE_END;
}

// Replaces the current fault at once and stays until changed; DVD_STATE_END clears it and lets the
// worker go on. A pending injected fault is left in place.
void HostDiscSetDriveStatus(int32_t status)
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    drive.fault = status;
    drive.faultPollsLeft = 0;
    drive.wake.notify_all();
}

// Overwrites any fault still pending. `atRequest` 1 strikes the next request and 0 disarms;
// `polls` 0 makes the fault stand until HostDiscSetDriveStatus replaces it.
void HostDiscInjectFault(int32_t status, uint32_t atRequest, uint32_t polls)
{
    Drive& drive = TheDrive();
    std::lock_guard<std::mutex> lock(drive.mutex);
    drive.pendingFault = status;
    drive.pendingAt = atRequest;
    drive.pendingPolls = polls;
}

// Names must match exactly, letter case included. For a null or unknown name the result is false
// and `*status` is not written.
bool HostDiscParseFault(const char* name, int32_t* status)
{
    struct Named
    {
        const char* name;
        int32_t status;
    };
    static const Named faults[] = {{"cover-open", DVD_STATE_NO_DISK},    {"no-disc", DVD_STATE_NO_DISK},
                                   {"wrong-disc", DVD_STATE_WRONG_DISK}, {"unreadable", DVD_STATE_RETRY},
                                   {"retry", DVD_STATE_RETRY},           {"fatal", DVD_STATE_FATAL_ERROR}};
    for (const Named& fault : faults)
    {
        if (name && strcmp(name, fault.name) == 0)
        {
            *status = fault.status;
            return true;
        }
    }
    return false;
}
