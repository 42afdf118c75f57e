// Host control of the engine's log. The engine's LOG hands every message here; by default nothing is shown.
// The host shell may ask for a level and above on standard error, and tests may install a sink to read them.
#pragma once

#include <cstdarg>

enum HostLogLevel
{
    HOSTLOG_TRACE = 0,
    HOSTLOG_DEBUG,
    HOSTLOG_LOG,
    HOSTLOG_INFO,
    HOSTLOG_WARNING,
    HOSTLOG_ERROR,
    HOSTLOG_OFF
};

typedef void (*HostLogSink)(HostLogLevel level, const char* message);

// Messages at `level` and above go to standard error; HOSTLOG_OFF (the default) shows none.
void HostLogSetStderrLevel(HostLogLevel level);
// Every message, whatever the stderr level, also goes to `sink` (null removes it); messages from several
// threads reach it one at a time.
void HostLogSetSink(HostLogSink sink);
// Parses "trace", "debug", "log", "info", "warning", "error" or "off"; false for anything else.
bool HostLogParseLevel(const char* text, HostLogLevel* level);

void HostLogWriteV(HostLogLevel level, const char* format, va_list args);

// The first error-level message of the run that standard error did not show (its level was below the one
// asked for), "" when none. A run that ends with a failure status prints it in one line as it leaves
// (os/OSSystem.cpp), so that the cause of a failed start (no disc folder, no region marker) shows at the
// default level too.
const char* HostLogFirstUnshownError();
