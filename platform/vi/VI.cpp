// The retrace, its callbacks, black-out, frame buffers, video mode and flush of the host video interface.
#include "vi/VI.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "gx/GX.h"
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

std::atomic<uint32_t> s_retraces{0};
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
};

RETRACETHREAD& RetraceThread()
{
    static RETRACETHREAD retrace;
    return retrace;
}

// One retrace, in interrupt context: the callbacks run holding the interrupt lock.
void RunRetrace()
{
    bool enabled = OSDisableInterrupts();
    uint32_t before = s_retraces;
    if (VIRetraceCallback pre = s_preRetrace)
        pre(before);
    s_currentFrameBuffer = s_flushedFrameBuffer.load();
    uint32_t count = ++s_retraces;
    if (VIRetraceCallback post = s_postRetrace)
        post(count);
    OSRestoreInterrupts(enabled);

    uint32_t limit = s_frameLimit;
    if (limit == 0 || count <= limit)
        HostCaptureFrame(count, s_black ? nullptr : static_cast<const uint16_t*>(s_currentFrameBuffer.load()),
                         s_width, s_height);
    if (limit != 0 && count == limit)
        HostPressPower(0);
    HostPadOnRetrace(count);
    HostPumpButtons();
}

void StopRetraceThread()
{
    RETRACETHREAD& retrace = RetraceThread();
    retrace.m_stop = true;
    if (retrace.m_thread.joinable())
        retrace.m_thread.join();
}

void RetraceLoop()
{
    RETRACETHREAD& retrace = RetraceThread();
    while (!retrace.m_stop)
    {
        OSTime now = OSGetTime();
        OSSleepTicks((now / HOSTCLOCK_FRAME_TICKS + 1) * HOSTCLOCK_FRAME_TICKS - now);
        if (retrace.m_stop || HostClockIsVirtual())
            continue;
        RunRetrace();
        std::lock_guard<std::mutex> hold(retrace.m_lock);
        retrace.m_ticked.notify_all();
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
    uint32_t before = s_retraces;
    retrace.m_ticked.wait(hold, [&] { return s_retraces != before || retrace.m_stop; });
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

void VIInit()
{
    OSInit();
}

void VIWaitForRetrace()
{
    HostPresentFrame();
    HostShowFrame(s_black ? nullptr : static_cast<const uint16_t*>(s_currentFrameBuffer.load()), s_width,
                  s_height);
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
