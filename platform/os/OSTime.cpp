// OS time and ticks from one host clock, counted from the time base set by OSInit.
#include "os/OS.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "host/HostClock.h"
#include "host/HostVideo.h"
#include "os/OSTimeBase.h"

namespace
{
// Read by every thread that asks the time (the alarm thread among them).
std::atomic<int64_t> s_baseNanoseconds{0};
std::atomic<bool> s_virtual{false};
std::atomic<int64_t> s_virtualTicks{0};

// The one host clock every OS time is read from.
int64_t HostClockNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

void OSInitTimeBase()
{
    s_baseNanoseconds = HostClockNanoseconds();
}

OSTime OSGetTime()
{
    OSInit();
    if (s_virtual)
        return s_virtualTicks;
    return OSNanosecondsToTicks(HostClockNanoseconds() - s_baseNanoseconds);
}

void HostClockSetVirtual(bool enable)
{
    if (enable == s_virtual)
        return;
    if (enable)
    {
        s_virtualTicks = OSGetTime();
        s_virtual = true;
        return;
    }
    // Real time goes on from where the virtual clock stood.
    OSTime stood = s_virtualTicks;
    s_virtual = false;
    s_baseNanoseconds = HostClockNanoseconds() - OSTicksToNanoseconds(stood);
}

bool HostClockIsVirtual()
{
    return s_virtual;
}

void HostClockAdvance(int64_t ticks)
{
    if (s_virtual && ticks > 0)
        s_virtualTicks += ticks;
}

OSTick OSGetTick()
{
    return static_cast<OSTick>(OSGetTime());
}

void OSSleepTicks(OSTime ticks)
{
    OSStopIfSuspended();
    if (ticks <= 0)
        return;
    HostRetracesOnSleep(ticks);
    int64_t nanoseconds = OSTicksToNanoseconds(ticks);
    timespec wait = {static_cast<time_t>(nanoseconds / 1000000000),
                     static_cast<long>(nanoseconds % 1000000000)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}
