// The operating-system calls the engine makes: start-up, the two memory arenas, mutexes, time and ticks.
//
// Arenas: MEM1 (24 MiB) and MEM2 (64 MiB) are two host memory regions reserved by OSInit. Tools that need
// more may enlarge them with the environment variables KORVAN_MEM1_SIZE and KORVAN_MEM2_SIZE, a size in bytes
// or in MiB with an "M" suffix ("256M"); a value below the default or one that does not parse is ignored.
//
// Time: one host clock drives OSGetTime and OSGetTick: real time, or in virtual mode (host/HostClock.h) a
// clock that only the video retrace moves on, one frame (1/60 s) at a time. The timer runs at a quarter of a
// 240 MHz bus clock, that is 60,000,000 ticks per second.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

typedef int64_t OSTime;
typedef uint32_t OSTick;

// Safe to call more than once; the first call reserves the arenas and starts the time base.
void OSInit();

// Arenas. The low end of an arena moves up as the system hands memory to the heaps.
void* OSGetArenaLo();
void* OSGetArenaHi();
void OSSetArenaLo(void* lo);
void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void OSSetMEM1ArenaLo(void* lo);
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM2ArenaLo(void* lo);

// A mutex that its owner thread may lock again; it is free after as many unlocks as locks. The all-zero state
// is an unlocked mutex, so a mutex with static storage works before OSInitMutex runs.
struct OSMutex
{
    std::atomic<uint32_t> m_state{0}; // 0 free, 1 locked, 2 locked with waiters
    std::atomic<const void*> m_owner{nullptr};
    int32_t m_count = 0;
};

void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
// Unlocking a mutex the calling thread does not own does nothing.
void OSUnlockMutex(OSMutex* mutex);
bool OSTryLockMutex(OSMutex* mutex);

// Time and ticks.
constexpr int64_t OS_BUS_CLOCK = 240000000;
constexpr int64_t OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;

OSTime OSGetTime();
OSTick OSGetTick();
void OSSleepTicks(OSTime ticks);

constexpr OSTick OSDiffTick(OSTick later, OSTick earlier)
{
    return later - earlier;
}
constexpr int64_t OSTicksToSeconds(OSTime ticks)
{
    return ticks / OS_TIMER_CLOCK;
}
constexpr int64_t OSTicksToMilliseconds(OSTime ticks)
{
    return ticks / (OS_TIMER_CLOCK / 1000);
}
constexpr int64_t OSTicksToMicroseconds(OSTime ticks)
{
    return ticks * 8 / (OS_TIMER_CLOCK / 125000);
}
constexpr int64_t OSTicksToNanoseconds(OSTime ticks)
{
    return ticks * 8000 / (OS_TIMER_CLOCK / 125000);
}
constexpr OSTime OSSecondsToTicks(int64_t seconds)
{
    return seconds * OS_TIMER_CLOCK;
}
constexpr OSTime OSMillisecondsToTicks(int64_t milliseconds)
{
    return milliseconds * (OS_TIMER_CLOCK / 1000);
}
constexpr OSTime OSMicrosecondsToTicks(int64_t microseconds)
{
    return microseconds * (OS_TIMER_CLOCK / 125000) / 8;
}
constexpr OSTime OSNanosecondsToTicks(int64_t nanoseconds)
{
    return nanoseconds * (OS_TIMER_CLOCK / 125000) / 8000;
}

// Reset and power buttons (os/OSButtons.cpp): the callback of each runs when the host presses the button,
// at the next video retrace (host/HostSystem.h).
typedef void (*OSResetCallback)();
typedef void (*OSPowerCallback)();
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);

// Leaving the program (os/OSSystem.cpp). Each prints what it does on standard error and ends the process:
// OSReturnToMenu exits with 0, OSShutdownSystem with 70, OSRestart with 71, OSFatal with 72. A host leave
// handler (host/HostSystem.h) replaces the exit, and then the call returns to its caller.
void OSReturnToMenu();
void OSShutdownSystem();
void OSRestart(uint32_t resetCode);
// The fatal-error screen: the message in the foreground colour on the background (0xRRGGBBAA each).
void OSFatal(uint32_t foreground, uint32_t background, const char* message);
