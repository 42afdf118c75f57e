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
// The fatal-error screen: OSFatal draws its message with it into the frame buffer shown, presents that frame
// (host/HostVideo.h) and then ends the run; null (the default) draws nothing.
typedef void (*HostFatalScreen)(const char* message);
void HostSetFatalScreen(HostFatalScreen draw);
// The exit code of each way out: 0 return to menu, 70 shut-down, 71 restart, 72 fatal error.
int HostLeaveExitCode(HostLeaveKind kind);

// The failure status of a run that ended because a content file was missing.
constexpr int HOSTEXIT_CONTENT_MISSING = 73;

// A run that ends because something failed (a content file missing) records a non-zero exit status here
// before it leaves; the next return to the menu or shut-down then exits with it, not with its own code. The
// first status recorded stays; 0 is ignored.
void HostRecordFailureExit(int status);
// The recorded status, 0 when none.
int HostRecordedFailureExit();

// Presses the power button (safe from a signal handler): the power callback runs at the next video retrace,
// and the shut-down that follows exits with `exitCode` in place of the shut-down's own code.
void HostPressPower(int exitCode);
// Presses the reset button: the reset callback runs at the next video retrace.
void HostPressReset();
// Holds the reset button down (OSGetResetButtonState reads 1) or lets it go.
void HostHoldReset(bool held);
// Runs the callbacks of the buttons pressed since the last call; the video retrace calls it.
void HostPumpButtons();
