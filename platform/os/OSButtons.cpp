// The reset and power buttons: the callbacks the engine installs, pressed by the host and delivered at the
// video retrace, as the console's button interrupts would.
#include <atomic>

#include "host/HostSystem.h"
#include "os/OS.h"
#include "os/OSTimeBase.h"

namespace
{
std::atomic<OSResetCallback> s_resetCallback{nullptr};
std::atomic<OSPowerCallback> s_powerCallback{nullptr};
std::atomic<bool> s_resetPressed{false};
std::atomic<bool> s_powerPressed{false};
std::atomic<int> s_powerExitCode{-1};
std::atomic<bool> s_resetHeld{false};
} // namespace

OSResetCallback OSSetResetCallback(OSResetCallback callback)
{
    return s_resetCallback.exchange(callback);
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback)
{
    return s_powerCallback.exchange(callback);
}

int OSHostPowerExitCode()
{
    return s_powerExitCode;
}

void HostPressPower(int exitCode)
{
    int none = -1;
    s_powerExitCode.compare_exchange_strong(none, exitCode);
    s_powerPressed = true;
}

void HostPressReset()
{
    s_resetPressed = true;
}

void HostPumpButtons()
{
    // A press stays pending until the engine has installed its callback.
    OSPowerCallback power = s_powerCallback;
    if (power && s_powerPressed.exchange(false))
        power();
    OSResetCallback reset = s_resetCallback;
    if (reset && s_resetPressed.exchange(false))
        reset();
}

void HostHoldReset(bool held)
{
    s_resetHeld = held;
}

uint32_t OSGetResetButtonState()
{
    return s_resetHeld ? 1 : 0;
}
