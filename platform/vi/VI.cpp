// The retrace, its callbacks, black-out, frame buffers, video mode and flush of the host video interface.
#include "vi/VI.h"

#include <atomic>

#include "gx/GX.h"
#include "host/HostClock.h"
#include "host/HostSystem.h"
#include "host/HostVideo.h"
#include "os/OS.h"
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
} // namespace

void HostSetFrameLimit(uint32_t frames)
{
    s_frameLimit = frames;
}

uint32_t HostGetFrameLimit()
{
    return s_frameLimit;
}

void VIInit()
{
    OSInit();
}

void VIWaitForRetrace()
{
    if (HostClockIsVirtual())
        HostClockAdvance(HOSTCLOCK_FRAME_TICKS);
    else
    {
        OSTime now = OSGetTime();
        OSTime next = (now / HOSTCLOCK_FRAME_TICKS + 1) * HOSTCLOCK_FRAME_TICKS;
        OSSleepTicks(next - now);
    }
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
        HostPresentFrame(count, s_black ? nullptr : static_cast<const uint16_t*>(s_currentFrameBuffer.load()),
                         s_width, s_height);
    if (limit != 0 && count == limit)
        HostPressPower(0);
    HostPumpButtons();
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
