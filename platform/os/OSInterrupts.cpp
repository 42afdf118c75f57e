// Interrupts on the host: disabling them takes one recursive host lock, which the video and graphics
// callbacks also hold while they run.
#include "os/OS.h"

namespace
{
OSMutex s_interruptLock;
thread_local bool t_disabled = false;
} // namespace

bool OSDisableInterrupts()
{
    if (t_disabled)
        return false;
    OSLockMutex(&s_interruptLock);
    t_disabled = true;
    return true;
}

bool OSRestoreInterrupts(bool enabled)
{
    bool wasEnabled = !t_disabled;
    if (enabled && t_disabled)
    {
        t_disabled = false;
        OSUnlockMutex(&s_interruptLock);
    }
    return wasEnabled;
}
