// The log object. Messages are handed to the host layer, which discards them unless asked to show a level.
#include "foundation/Log.h"

#include <cstdarg>

#include "host/HostLog.h"

// Generates the printf-style log methods from one macro, so that they differ only in the level
// they pass on. Each packs its arguments into a va_list and hands it with the format to
// HostLogWriteV; none reads g_log or the object.
LOG* g_log = nullptr;

LOG::LOG() : m_enabled(1) {}

// A static method has no hidden this, so the header's format attribute counts the format as
// argument 1.
#define KORVAN_LOG_LEVEL(METHOD, LEVEL)                                                                      \
    void LOG::METHOD(const char* format, ...)                                                                \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        HostLogWriteV(LEVEL, format, args);                                                                  \
        va_end(args);                                                                                        \
    }

KORVAN_LOG_LEVEL(e, HOSTLOG_ERROR)
KORVAN_LOG_LEVEL(w, HOSTLOG_WARNING)
KORVAN_LOG_LEVEL(i, HOSTLOG_INFO)
KORVAN_LOG_LEVEL(l, HOSTLOG_LOG)
KORVAN_LOG_LEVEL(d, HOSTLOG_DEBUG)
KORVAN_LOG_LEVEL(t, HOSTLOG_TRACE)
