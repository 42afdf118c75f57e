// OS alarms (os/OSAlarm.cpp): a handler called once at a time or periodically. Handlers run on one host
// alarm thread with interrupts disabled (the host's interrupt lock held), as in the console's interrupt
// context. Alarms follow the OS clock: in virtual mode (host/HostClock.h) they fire as the retraces move the
// clock on, each period that has passed once.
#pragma once

#include "os/OS.h"

struct OSContext;
struct OSAlarm;
typedef void (*OSAlarmHandler)(OSAlarm* alarm, OSContext* context);

struct OSAlarm
{
    OSAlarmHandler m_handler = nullptr;
    OSTime m_fire = 0;
    OSTime m_period = 0;
    bool m_armed = false;
};

void OSCreateAlarm(OSAlarm* alarm);
// Fires at `start` and then every `period` ticks until cancelled.
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSSetAlarm(OSAlarm* alarm, OSTime delay, OSAlarmHandler handler);
// After it returns the handler is not running and will not run again.
void OSCancelAlarm(OSAlarm* alarm);
