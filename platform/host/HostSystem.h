// Host control of leaving the program: tests may see the system calls that end the process instead of
// exiting.
#pragma once

enum HostLeaveKind
{
    HOSTLEAVE_RETURN_TO_MENU = 0,
    HOSTLEAVE_SHUTDOWN,
    HOSTLEAVE_RESTART,
    HOSTLEAVE_FATAL
};

typedef void (*HostLeaveHandler)(HostLeaveKind kind, const char* message);

// With a handler installed, OSReturnToMenu, OSShutdownSystem, OSRestart and OSFatal call it in place of
// ending the process and return to their caller; null restores the exit.
void HostSetLeaveHandler(HostLeaveHandler handler);
// The exit code of each way out: 0 return to menu, 70 shut-down, 71 restart, 72 fatal error.
int HostLeaveExitCode(HostLeaveKind kind);
