// Routing of the engine's log messages on the host.
#include "host/HostLog.h"

#include "os/OS.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
std::atomic<int> s_stderrLevel{HOSTLOG_OFF};
std::atomic<HostLogSink> s_sink{nullptr};

// Messages from several threads reach standard error and the sink one at a time.
OSMutex s_writeLock;

// The first error message standard error did not show, written once under s_writeLock.
char s_firstUnshownError[1024];
std::atomic<bool> s_hasUnshownError{false};

const char* const LEVEL_NAMES[] = {"trace", "debug", "log", "info", "warning", "error", "off"};
} // namespace

void HostLogSetStderrLevel(HostLogLevel level)
{
    s_stderrLevel = level;
}

void HostLogSetSink(HostLogSink sink)
{
    s_sink = sink;
}

bool HostLogParseLevel(const char* text, HostLogLevel* level)
{
    for (int i = HOSTLOG_TRACE; i <= HOSTLOG_OFF; ++i)
    {
        if (strcasecmp(text, LEVEL_NAMES[i]) == 0)
        {
            *level = static_cast<HostLogLevel>(i);
            return true;
        }
    }
    return false;
}

void HostLogWriteV(HostLogLevel level, const char* format, va_list args)
{
    HostLogSink sink = s_sink;
    const bool keep = level >= HOSTLOG_ERROR && level < s_stderrLevel && !s_hasUnshownError;
    if (level < s_stderrLevel && !sink && !keep)
        return;

    // Formatting on the stack: the log must not allocate, it is called from inside the heaps.
    char message[1024];
    vsnprintf(message, sizeof message, format, args);
    OSLockMutex(&s_writeLock);
    if (level >= s_stderrLevel)
        fprintf(stderr, "[%s] %s\n", LEVEL_NAMES[level], message);
    if (sink)
        sink(level, message);
    if (keep && !s_hasUnshownError)
    {
        memcpy(s_firstUnshownError, message, sizeof message);
        s_hasUnshownError = true;
    }
    OSUnlockMutex(&s_writeLock);
}

const char* HostLogFirstUnshownError()
{
    return s_hasUnshownError ? s_firstUnshownError : "";
}
