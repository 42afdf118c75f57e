// The retrace, black-out, frame buffers and flush of the host video interface.
#include "vi/VI.h"

#include <atomic>

#include "host/HostClock.h"
#include "host/HostSystem.h"
#include "host/HostVideo.h"
#include "os/OS.h"
#include "pad/PadHost.h"

namespace
{
std::atomic<uint32_t> s_retraces{0};
std::atomic<uint32_t> s_frameLimit{0};
std::atomic<bool> s_black{true};
std::atomic<void*> s_setFrameBuffer{nullptr};
std::atomic<void*> s_flushedFrameBuffer{nullptr};
std::atomic<void*> s_currentFrameBuffer{nullptr};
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
    s_currentFrameBuffer = s_flushedFrameBuffer.load();
    uint32_t count = ++s_retraces;
    uint32_t limit = s_frameLimit;
    if (limit != 0 && count == limit)
        HostPressPower(0);
    HostPadOnRetrace(count);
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
