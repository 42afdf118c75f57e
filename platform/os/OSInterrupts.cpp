// Interrupts on the host: disabling them takes one host lock, which the video and graphics callbacks also
// hold while they run. The lock is a bare lock word (os/OSLockWord.h) and each thread's own flag says whether
// it holds it, so a nested disable takes nothing and the GX calls, which take the lock at almost every call,
// pay one atomic exchange to take it and one to give it back.
#include "os/OS.h"
#include "os/OSLockWord.h"

namespace
{
std::atomic<uint32_t> s_interruptLock{0};
thread_local bool t_disabled = false;
} // namespace

bool OSDisableInterrupts()
{
    if (t_disabled)
        return false;
    OSTakeLockWord(s_interruptLock);
    t_disabled = true;
    return true;
}

bool OSRestoreInterrupts(bool enabled)
{
    if (!t_disabled)
        return true;
    if (enabled)
    {
        t_disabled = false;
        OSGiveBackLockWord(s_interruptLock);
    }
    return false;
}
