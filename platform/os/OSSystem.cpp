// Leaving the program: return to the system menu, shut-down, restart and the fatal-error screen end the
// process.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "host/HostSystem.h"
#include "os/OS.h"

namespace
{
std::atomic<HostLeaveHandler> s_leaveHandler{nullptr};

void Leave(HostLeaveKind kind, const char* message)
{
    if (HostLeaveHandler handler = s_leaveHandler)
    {
        handler(kind, message);
        return;
    }
    fprintf(stderr, "%s\n", message);
    fflush(nullptr);
    _Exit(HostLeaveExitCode(kind));
}
} // namespace

void HostSetLeaveHandler(HostLeaveHandler handler)
{
    s_leaveHandler = handler;
}

int HostLeaveExitCode(HostLeaveKind kind)
{
    switch (kind)
    {
    case HOSTLEAVE_RETURN_TO_MENU:
        return 0;
    case HOSTLEAVE_SHUTDOWN:
        return 70;
    case HOSTLEAVE_RESTART:
        return 71;
    case HOSTLEAVE_FATAL:
        return 72;
    }
    return 72;
}

void OSReturnToMenu()
{
    Leave(HOSTLEAVE_RETURN_TO_MENU, "OSReturnToMenu> returning to the system menu");
}

void OSShutdownSystem()
{
    Leave(HOSTLEAVE_SHUTDOWN, "OSShutdownSystem> switching the console off");
}

void OSRestart(uint32_t resetCode)
{
    char message[96];
    snprintf(message, sizeof message, "OSRestart> restarting the game (reset code %u)", resetCode);
    Leave(HOSTLEAVE_RESTART, message);
}

void OSFatal(uint32_t, uint32_t, const char* message)
{
    char text[1024];
    snprintf(text, sizeof text, "OSFatal> %s", message ? message : "");
    Leave(HOSTLEAVE_FATAL, text);
}
