// The engine's log: one printf-style method per level. The methods are static and never touch the object, so
// a call is valid while g_log is null. Messages are discarded unless the host asks to see a level
// (host/HostLog.h).
#pragma once

#include "foundation/HeapManager.h"

class LOG
{
    KORVAN_HEAP_ROOT(LOG)

public:
    LOG();

    static void e(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void w(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void i(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void l(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void d(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void t(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    unsigned char m_enabled;
};

extern LOG* g_log;
