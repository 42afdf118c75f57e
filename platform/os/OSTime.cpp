// OS time and ticks from one host clock, counted from the time base set by OSInit.
#include "os/OS.h"

#include <cerrno>
#include <ctime>

#include "os/OSTimeBase.h"

namespace
{
int64_t s_baseNanoseconds = 0;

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
    return OSNanosecondsToTicks(HostClockNanoseconds() - s_baseNanoseconds);
}

OSTick OSGetTick()
{
    return static_cast<OSTick>(OSGetTime());
}

void OSSleepTicks(OSTime ticks)
{
    if (ticks <= 0)
        return;
    int64_t nanoseconds = OSTicksToNanoseconds(ticks);
    timespec wait = {static_cast<time_t>(nanoseconds / 1000000000),
                     static_cast<long>(nanoseconds % 1000000000)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}
