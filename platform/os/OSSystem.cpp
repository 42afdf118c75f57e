// Leaving the program: return to the system menu, shut-down, restart and the fatal-error screen end the
// process.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "host/HostLog.h"
#include "host/HostSystem.h"
#include "host/HostVideo.h"
#include "os/OS.h"
#include "os/OSTimeBase.h"
#include "vi/VIPresenter.h"

namespace
{
std::atomic<HostLeaveHandler> s_leaveHandler{nullptr};
std::atomic<int> s_failureExit{0};
std::atomic<HostFatalScreen> s_fatalScreen{nullptr};

// The code the process ends with: a recorded failure first, then the code a host power press asked for.
int ExitCodeOf(HostLeaveKind kind)
{
    // 0 stands for no recorded failure, so a recorded status overrides whatever kind of leaving
    // was asked for.
    if (int failure = s_failureExit)
        return failure;
    if (kind == HOSTLEAVE_SHUTDOWN)
    {
        int requested = OSHostPowerExitCode();
        // A negative result means that no power press named a code, and the shut-down then ends
        // with 70 from HostLeaveExitCode.
        if (requested >= 0)
            return requested;
    }
    return HostLeaveExitCode(kind);
}

void Leave(HostLeaveKind kind, const char* message)
{
    // This comes before both ways out, since _Exit below runs no destructors and no atexit
    // handlers.
    HostCaptureFinish();
    if (HostLeaveHandler handler = s_leaveHandler)
    {
        handler(kind, message);
        // A handler that returns makes Leave return too, so code after OSRestart, OSFatal and the
        // other leaving calls can then still run.
        return;
    }
    // A failed run says why in one line, even when the log shows nothing.
    const char* cause = HostLogFirstUnshownError();
    if (s_failureExit != 0 && cause[0])
        fprintf(stderr, "moonvale: %s\n", cause);
    fprintf(stderr, "%s\n", message);
    // Output streams are flushed by hand because _Exit need not write out what stdio still
    // buffers.
    fflush(nullptr);
    _Exit(ExitCodeOf(kind));
}
} // namespace

void HostRecordFailureExit(int status)
{
    int none = 0;
    // The exchange succeeds while the stored status is 0, so the first failure stays: recording 3
    // and then 5 leaves 3.
    if (status != 0)
        s_failureExit.compare_exchange_strong(none, status);
}

int HostRecordedFailureExit()
{
    return s_failureExit;
}

void HostSetFatalScreen(HostFatalScreen draw)
{
    s_fatalScreen = draw;
}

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

void OSReturnToDataManager()
{
    Leave(HOSTLEAVE_RETURN_TO_MENU, "OSReturnToDataManager> leaving for the data management screen");
}

void OSShutdownSystem()
{
    Leave(HOSTLEAVE_SHUTDOWN, "OSShutdownSystem> switching the console off");
}

void OSRestart(uint32_t resetCode)
{
    char message[96];
    // The fixed text with a ten-digit reset code needs 55 bytes with its end mark, so it fits the
    // buffer.
    snprintf(message, sizeof message, "OSRestart> restarting the game (reset code %u)", resetCode);
    Leave(HOSTLEAVE_RESTART, message);
}

void OSFatal(uint32_t, uint32_t, const char* message)
{
    char text[1024];
    // snprintf cuts a longer message to 1023 characters for the closing line, while the fatal
    // screen is given the whole text.
    snprintf(text, sizeof text, "OSFatal> %s", message ? message : "");
    if (HostFatalScreen draw = s_fatalScreen)
    {
        draw(message ? message : "");
        // The drawn screen has to be presented here, because Leave may end the process before
        // another frame comes.
        HostPresentFrame();
    }
    Leave(HOSTLEAVE_FATAL, text);
}
