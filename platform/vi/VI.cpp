// The retrace, its callbacks, black-out, frame buffers, video mode and flush of the host video interface.
#include "vi/VI.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "gx/GX.h"
#include "host/HostAudio.h"
#include "host/HostClock.h"
#include "host/HostSystem.h"
#include "host/HostVideo.h"
#include "os/OS.h"
#include "pad/PadHost.h"
#include "sc/SC.h"
#include "vi/VIPresenter.h"

namespace
{
constexpr uint16_t DEFAULT_WIDTH = 640;
constexpr uint16_t DEFAULT_HEIGHT = 480;

// What the frame pacing keeps free before the retrace beyond the longest recent frame (the longest of the
// last frames already allows for their spread): every millisecond of it is a millisecond of the input's way
// to the screen.
constexpr int64_t FRAME_START_MARGIN_MS = 2;

std::atomic<uint32_t> s_retraces{0};
// The last retrace whose work after the show (FinishRetrace) is done.
std::atomic<uint32_t> s_retracesFinished{0};
std::atomic<uint32_t> s_frameLimit{0};
std::atomic<bool> s_black{true};
std::atomic<void*> s_setFrameBuffer{nullptr};
std::atomic<void*> s_flushedFrameBuffer{nullptr};
std::atomic<void*> s_currentFrameBuffer{nullptr};
std::atomic<uint16_t> s_width{DEFAULT_WIDTH};
std::atomic<uint16_t> s_height{DEFAULT_HEIGHT};
std::atomic<VIRetraceCallback> s_preRetrace{nullptr};
std::atomic<VIRetraceCallback> s_postRetrace{nullptr};
// The thread whose sleeps carry the retraces (none: default id), and the sleep it has not yet turned into
// retraces; both only changed by that thread.
std::atomic<std::thread::id> s_retraceCarrier{};
int64_t s_carriedSleep = 0;

// The retrace interrupt of the real clock: a host thread that runs a retrace at every 1/60 s boundary.
struct RETRACETHREAD
{
    std::mutex m_lock;
    std::condition_variable m_ticked;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // The frame pacing of HostWaitUntilShown (the presenting thread's own): when the frame began, and the
    // work of the last frames.
    static constexpr int RECENT_FRAMES = 30;
    OSTime m_frameStart = 0;
    OSTime m_recentWork[RECENT_FRAMES] = {};
    int m_nextWork = 0;
};

RETRACETHREAD& RetraceThread()
{
    // Never destroyed: a thread may still wait on it while the process exits (the window's thread ends the
    // process when the display goes away).
    static RETRACETHREAD* retrace = new RETRACETHREAD;
    return *retrace;
}

// A retrace's own moment, in interrupt context (the callbacks run holding the interrupt lock): the flushed
// frame buffer goes on show. Returns the retrace's count.
uint32_t ShowRetrace()
{
    bool enabled = OSDisableInterrupts();
    uint32_t before = s_retraces;
    if (VIRetraceCallback pre = s_preRetrace)
        pre(before);
    s_currentFrameBuffer = s_flushedFrameBuffer.load();
    uint32_t count = ++s_retraces;
    const uint16_t* shown = s_black ? nullptr : static_cast<const uint16_t*>(s_currentFrameBuffer.load());
    // The window (when open) presents the frame at once, from its own thread, before the post-retrace
    // callback lets the GPU run on (the copies it releases go to the other buffer).
    const uint32_t limit = s_frameLimit;
    HostShowFrame(count, limit == 0 || count <= limit, shown, s_width, s_height);
    if (VIRetraceCallback post = s_postRetrace)
        post(count);
    OSRestoreInterrupts(enabled);
    return count;
}

// What a retrace does after its frame is on show: the capture of the frame (a PNG written takes some
// milliseconds), the remotes' scripted input and shakes, the sound of the frame and the buttons.
void FinishRetrace(uint32_t count)
{
    HostCaptureShownFrame();
    const uint32_t limit = s_frameLimit;
    if (limit != 0 && count == limit)
        HostPressPower(0);
    HostPadOnRetrace(count);
    HostAudioOnRetrace();
    HostPumpButtons();
    s_retracesFinished = count;
}

// One whole retrace, on the thread that runs the virtual clock.
void RunRetrace()
{
    FinishRetrace(ShowRetrace());
}

void StopRetraceThread()
{
    RETRACETHREAD& retrace = RetraceThread();
    retrace.m_stop = true;
    if (retrace.m_thread.joinable())
        retrace.m_thread.join();
}

void NotifyRetraceWaiters(RETRACETHREAD& retrace)
{
    std::lock_guard<std::mutex> hold(retrace.m_lock);
    retrace.m_ticked.notify_all();
}

void RetraceLoop()
{
    RETRACETHREAD& retrace = RetraceThread();
    // The moment of the last retrace, on a 1/60 s boundary.
    OSTime last = OSGetTime() / HOSTCLOCK_FRAME_TICKS * HOSTCLOCK_FRAME_TICKS;
    while (!retrace.m_stop)
    {
        // The next retrace comes a frame after the last; when that moment passed while the last retrace did
        // its work (a slow disc under the capture, a busy processor), it runs at once, late rather than lost:
        // a retrace lost keeps the frame drawn for it off the screen a whole retrace longer. One further
        // behind runs at the boundary just passed, so no retraces come in a burst.
        const OSTime now = OSGetTime();
        const OSTime passed = now / HOSTCLOCK_FRAME_TICKS * HOSTCLOCK_FRAME_TICKS;
        last = std::clamp(last + HOSTCLOCK_FRAME_TICKS, passed, passed + HOSTCLOCK_FRAME_TICKS);
        if (last > now)
            OSSleepTicks(last - now);
        if (retrace.m_stop || HostClockIsVirtual())
            continue;
        // A frame waiting for its show goes on as soon as the frame is on show; a wait for the whole retrace
        // once its input and sound are in.
        uint32_t count = ShowRetrace();
        NotifyRetraceWaiters(retrace);
        FinishRetrace(count);
        NotifyRetraceWaiters(retrace);
    }
}

// Waits for the retrace thread's next retrace, starting the thread on first use.
void WaitForRealRetrace()
{
    RETRACETHREAD& retrace = RetraceThread();
    std::unique_lock<std::mutex> hold(retrace.m_lock);
    if (!retrace.m_thread.joinable())
    {
        retrace.m_thread = std::thread(RetraceLoop);
        // Stopped before the statics the retraces use go away at exit.
        std::atexit(StopRetraceThread);
    }
    uint32_t before = s_retracesFinished;
    retrace.m_ticked.wait(hold, [&] { return s_retracesFinished != before || retrace.m_stop; });
}
} // namespace

void HostSetFrameLimit(uint32_t frames)
{
    s_frameLimit = frames;
}

uint32_t HostGetFrameLimit()
{
    return s_frameLimit;
}

void HostCarryRetraces(bool carry)
{
    s_carriedSleep = 0;
    s_retraceCarrier = carry ? std::this_thread::get_id() : std::thread::id();
}

void HostPresentFrame()
{
    if (HostClockIsVirtual())
    {
        HostClockAdvance(HOSTCLOCK_FRAME_TICKS);
        RunRetrace();
    }
    else
        WaitForRealRetrace();
}

void HostRetracesOnSleep(int64_t ticks)
{
    if (!HostClockIsVirtual() || s_retraceCarrier.load() != std::this_thread::get_id())
        return;
    for (s_carriedSleep += ticks; s_carriedSleep >= HOSTCLOCK_FRAME_TICKS;
         s_carriedSleep -= HOSTCLOCK_FRAME_TICKS)
    {
        HostClockAdvance(HOSTCLOCK_FRAME_TICKS);
        RunRetrace();
    }
}

void HostWaitUntilShown(const void* frameBuffer, bool (*copied)())
{
    if (HostClockIsVirtual() || !frameBuffer)
        return;
    RETRACETHREAD& retrace = RetraceThread();
    // The frame's work: from the return of the last wait to this one (its input read, drawing and copy).
    const OSTime arrived = OSGetTime();
    const OSTime work = retrace.m_frameStart ? arrived - retrace.m_frameStart : HOSTCLOCK_FRAME_TICKS;
    // A frame longer than a retrace's time goes on at once: waiting for the display would only halve the
    // frame rate (its copy waits for the display as ever, held by the breakpoint when its buffer is on show).
    if (work >= HOSTCLOCK_FRAME_TICKS)
    {
        retrace.m_frameStart = arrived;
        return;
    }
    // Looked at after each retrace, outside the retrace's lock (`copied` takes the interrupt lock).
    const uint32_t before = s_retraces;
    for (;;)
    {
        const uint32_t seen = s_retraces;
        if ((s_currentFrameBuffer.load() == frameBuffer && copied()) || seen - before >= 3 || retrace.m_stop)
            break;
        std::unique_lock<std::mutex> hold(retrace.m_lock);
        if (!retrace.m_thread.joinable())
            return;
        retrace.m_ticked.wait(hold, [&] { return s_retraces != seen || retrace.m_stop; });
    }
    // The next frame starts as late as its work (the longest of the last frames, and a margin) still ends
    // before the next retrace: its input is then read as late as it can be.
    OSTime longest = work;
    for (OSTime past : retrace.m_recentWork)
        longest = std::max(longest, past);
    retrace.m_recentWork[retrace.m_nextWork] = work;
    retrace.m_nextWork = (retrace.m_nextWork + 1) % RETRACETHREAD::RECENT_FRAMES;
    const OSTime now = OSGetTime();
    const OSTime nextRetrace = (now / HOSTCLOCK_FRAME_TICKS + 1) * HOSTCLOCK_FRAME_TICKS;
    const OSTime start = nextRetrace - longest - OSMillisecondsToTicks(FRAME_START_MARGIN_MS);
    if (start > now)
        OSSleepTicks(start - now);
    retrace.m_frameStart = OSGetTime();
}

void VIInit()
{
    OSInit();
}

void VIWaitForRetrace()
{
    HostPresentFrame();
}

uint32_t VIGetRetraceCount()
{
    return s_retraces;
}

void VISetBlack(bool black)
{
    s_black = black;
}

bool VIGetBlack()
{
    return s_black;
}

void VIFlush()
{
    s_flushedFrameBuffer = s_setFrameBuffer.load();
}

void VISetNextFrameBuffer(void* frameBuffer)
{
    s_setFrameBuffer = frameBuffer;
}

void* VIGetNextFrameBuffer()
{
    return s_flushedFrameBuffer;
}

void* VIGetCurrentFrameBuffer()
{
    return s_currentFrameBuffer;
}

void VIConfigure(const GXRenderModeObj* mode)
{
    if (!mode)
        return;
    s_width = mode->fbWidth;
    s_height = mode->xfbHeight;
}

uint16_t VIGetFrameWidth()
{
    return s_width;
}

uint16_t VIGetFrameHeight()
{
    return s_height;
}

uint32_t VIGetTvFormat()
{
    return HostGetSettings().m_tvFormat;
}

uint32_t VIGetScanMode()
{
    return HostGetSettings().m_progressive == SC_PROGRESSIVE_ON ? VI_PROGRESSIVE : VI_INTERLACE;
}

uint32_t VIGetDTVStatus()
{
    return 1;
}

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback)
{
    return s_preRetrace.exchange(callback);
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback)
{
    return s_postRetrace.exchange(callback);
}
