// The operating-system calls the engine makes: start-up, the two memory arenas, mutexes, threads and thread
// queues, time and ticks, interrupts, the data cache and the ROM font.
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

// Threads (os/OSThread.cpp), over host threads. A new thread starts suspended: OSResumeThread lowers its
// suspend count and the thread runs its entry once the count reaches 0. A thread suspends itself with
// OSSuspendThread(OSGetCurrentThread()) and goes on after the matching resume; a resume that comes while the
// thread is running is kept, so its next self-suspension returns at once (no resume is lost). Suspending
// another running thread only raises its count: the host cannot stop a thread from outside, and the thread
// stops at its next OSSleepTicks or OSYieldThread. Priorities are recorded, not applied.
//
// Stacks: a stack of at least OS_THREAD_MIN_HOST_STACK bytes given by its top is used as it is; a smaller one
// is replaced by a host stack of that minimum size (host code needs more than the console's smallest stacks).
constexpr uint16_t OS_THREAD_ATTR_DETACH = 0x0001;
constexpr uint32_t OS_THREAD_MIN_HOST_STACK = 256u << 10;
constexpr int32_t OS_PRIORITY_MIN = 0;
constexpr int32_t OS_PRIORITY_MAX = 31;

struct OSThreadHost;
struct OSThread
{
    OSThreadHost* m_host = nullptr;
    int32_t m_priority = 16;
    uint16_t m_attributes = 0;
};

typedef void* (*OSThreadStartFunction)(void* parameter);

// False when the priority is outside 0 to 31, the entry is null or the host cannot make the thread.
bool OSCreateThread(OSThread* thread, OSThreadStartFunction entry, void* parameter, void* stackTop,
                    uint32_t stackSize, int32_t priority, uint16_t attributes);
// Both return the suspend count before the call.
int32_t OSResumeThread(OSThread* thread);
int32_t OSSuspendThread(OSThread* thread);
bool OSSetThreadPriority(OSThread* thread, int32_t priority);
int32_t OSGetThreadPriority(OSThread* thread);
// Waits for the thread's end and gives its exit value; false for a detached thread or one never created.
// A joined thread's record may be created again.
bool OSJoinThread(OSThread* thread, void** exitValue);
// The thread's record is freed when it ends; it can no longer be joined.
void OSDetachThread(OSThread* thread);
// Ends the calling thread (one made by OSCreateThread) with the exit value; other threads return at once.
void OSExitThread(void* exitValue);
bool OSIsThreadTerminated(OSThread* thread);
// The record of the calling thread; null for a thread the OS did not make (the main thread).
OSThread* OSGetCurrentThread();
void OSYieldThread();

// Thread queues: OSSleepThread puts the caller to sleep until OSWakeupThread wakes every sleeper of the
// queue. A caller that has interrupts disabled gives the interrupt lock up while it sleeps and has it again
// when it wakes; since it joins the queue before giving the lock up, a wake-up raised under the lock after
// the sleeper tested its condition is never lost.
struct OSThreadQueue
{
    uint64_t m_wakeups = 0;
};

void OSInitThreadQueue(OSThreadQueue* queue);
void OSSleepThread(OSThreadQueue* queue);
void OSWakeupThread(OSThreadQueue* queue);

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

// Interrupts (os/OSInterrupts.cpp): one host lock. OSDisableInterrupts takes it unless the calling
// thread holds it already and returns whether interrupts were enabled before; OSRestoreInterrupts(true) gives
// the lock back, OSRestoreInterrupts(false) leaves it held. Both return the state before the call.
bool OSDisableInterrupts();
bool OSRestoreInterrupts(bool enabled);

// The data cache: nothing to flush or store on the host.
inline void DCFlushRange(void*, size_t) {}
inline void DCStoreRange(void*, size_t) {}

// The ROM font (os/OSFont.cpp): a built-in bitmap font of our own for ASCII 0x20 to 0x7E and Latin-1 0xA0 to
// 0xFF. The host's encoding is always ANSI, so the font needs a buffer of OS_FONT_SIZE_ANSI bytes, 32-byte
// aligned.
//
// Buffer: an OSFontHeader, then at OS_FONT_SHEET_OFFSET the glyph sheet. The sheet is 512 x 264 pixels of
// 4-bit intensity (0 clear, 15 full), stored as 8 x 8 tiles of 32 bytes: a tile holds its rows top down, four
// bytes a row, the high nibble for the even column; a row of 64 tiles (2048 bytes) follows the one above.
// Glyphs sit in 24 x 24 cells (3 x 3 tiles), 21 cells a sheet row: the glyph of code c in cell
// (c - 0x20) % 21, (c - 0x20) / 21, left-aligned. A glyph is a 5 x 8 design (the last row for descenders)
// scaled by 3; its advance width is its inked columns plus one column of space (3 pixels a column), 12 for
// the space. An accented letter carries its accent in the top two rows (a capital then keeps five of its
// rows). A code outside the ranges gives the glyph of '?'.
constexpr uint16_t OS_FONT_ENCODE_ANSI = 0;
constexpr uint16_t OS_FONT_ENCODE_SJIS = 1;
constexpr size_t OS_FONT_SIZE_ANSI = 0x20120;
constexpr size_t OS_FONT_SIZE_SJIS = 0x120F00;
constexpr size_t OS_FONT_SHEET_OFFSET = 0x120;
constexpr int OS_FONT_FIRST_CHAR = 0x20;
constexpr int OS_FONT_LAST_CHAR = 0xFF;
constexpr int OS_FONT_CELL_SIZE = 24;
constexpr int OS_FONT_SHEET_WIDTH = 512;
constexpr int OS_FONT_SHEET_ROW_BYTES = 2048;
constexpr int OS_FONT_CELLS_PER_ROW = 21;

struct OSFontHeader
{
    uint16_t m_encoding;
    uint16_t m_firstChar;
    uint16_t m_lastChar;
    uint16_t m_invalidChar;
    uint16_t m_cellWidth;
    uint16_t m_cellHeight;
    uint16_t m_sheetWidth;
    uint16_t m_sheetHeight;
    uint16_t m_cellsPerRow;
    uint16_t m_sheetRowBytes;
    uint8_t m_advance[OS_FONT_LAST_CHAR - OS_FONT_FIRST_CHAR + 1];
};

uint16_t OSGetFontEncode();
// Builds the font into the buffer and makes it the current font; false (and no current font) for null.
bool OSInitFont(OSFontHeader* font);
// The glyph of the character at `text` in the current font: the sheet image, the cell's pixel position in it
// and the advance width; returns the next character. At the terminator, or without a current font, the image
// is null and the width 0; the terminator is not passed.
const char* OSGetFontTexture(const char* text, void** image, int32_t* x, int32_t* y, int32_t* width);

// Reset and power buttons (os/OSButtons.cpp): the callback of each runs when the host presses the button,
// at the next video retrace (host/HostSystem.h).
typedef void (*OSResetCallback)();
typedef void (*OSPowerCallback)();
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);
// 1 while the reset button is held down (host/HostSystem.h), else 0.
uint32_t OSGetResetButtonState();

// Leaving the program (os/OSSystem.cpp). Each prints what it does on standard error and ends the process:
// OSReturnToMenu exits with 0, OSShutdownSystem with 70, OSRestart with 71, OSFatal with 72. A host leave
// handler (host/HostSystem.h) replaces the exit, and then the call returns to its caller.
void OSReturnToMenu();
// Leaves for the console's data management screen; on the host, as OSReturnToMenu (exit code 0).
void OSReturnToDataManager();
void OSShutdownSystem();
void OSRestart(uint32_t resetCode);
// The fatal-error screen: the message in the foreground colour on the background (0xRRGGBBAA each).
void OSFatal(uint32_t foreground, uint32_t background, const char* message);
