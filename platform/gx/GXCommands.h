// The command stream's own parts, shared by the units that turn GX calls into commands: the stream in the host's
// memory (GXCommands.cpp runs it), its lock, how a call issues a command and logs itself, and the helpers the
// calls check their arguments with. The calls themselves: GXCommands.cpp (device, FIFO, breakpoint, host
// controls), GXCommandsVertex.cpp (transforms, vertices, channels and lights), GXCommandsPixel.cpp (pixel
// engine, textures, TEV, copies).
#pragma once

#include "gx/GXPixel.h"
#include "host/HostAllocator.h"
#include "os/OS.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace gx
{

constexpr uint32_t COMMAND_BYTES = 32;
// Past this many waiting commands the GPU catches up on its own (unless held).
constexpr size_t AUTO_FLUSH_COMMANDS = 1 << 16;

// A command without a run function is a point run (PointRun).
struct Command
{
    void (*m_run)(const void* payload);
    size_t m_payload; // offset in words
};

// Point sizes and point primitives issued one after another (a burst of sprites, each of its own size) are
// one command, a point run: its payload is this header and then its steps (PointStep, a word each) up to the
// next command's payload, every step standing for the command it replaces in the stream's counts (issued,
// executed), so the FIFO's pointers, its fullness and the breakpoint's place are as they were. The GPU runs
// its steps as a block, up to the breakpoint's place where that lies among them (and on from there once the
// GPU runs on).
struct PointRun
{
    uint64_t m_vertexOffset; // the stream offset of the vertex data of its next primitive to run
    uint64_t m_done;         // the steps run
};
constexpr size_t POINT_RUN_WORDS = sizeof(PointRun) / sizeof(uint64_t);
static_assert(sizeof(PointRun) % sizeof(uint64_t) == 0 && sizeof(PointStep) == sizeof(uint64_t));

// What the stream holds grows with a frame's draws: it lives in the host's memory, as the console's FIFO
// lives outside the engine's heaps.
struct Stream
{
    HOSTVECTOR<Command> m_commands;
    size_t m_next = 0;
    HOSTVECTOR<uint64_t> m_payload;
    HOSTVECTOR<uint8_t> m_vertexData;
    // Stream offsets of m_vertexData[0] and of the end of the last immediate primitive run: the vertex data
    // before it is no longer needed.
    size_t m_vertexBase = 0;
    size_t m_vertexConsumed = 0;

    GXFifoObj m_fifo = {nullptr, 0};
    // The waiting commands past which the FIFO counts as full (7/8 of what it holds), worked out as it is
    // set; 0 without a FIFO.
    uint64_t m_fifoHighWater = 0;
    uint64_t m_issued = 0;
    uint64_t m_executed = 0;
    // The last point run, open to more steps while it is the last command and the GPU has not begun it: the
    // number of its command, and m_issued after its last step.
    bool m_pointRunOpen = false;
    uint64_t m_pointRunFirst = 0;
    uint64_t m_pointRunEnd = 0;

    bool m_breakArmed = false;
    bool m_breakFired = false;
    // More commands wait than the FIFO's high watermark allows: the call that issued the last one waits for
    // room once it gives the lock back. A wait that met a GPU held for good is not tried again until the
    // GPU runs on.
    bool m_fifoFull = false;
    bool m_fifoWaitAbandoned = false;
    uint32_t m_breakOffset = 0;
    GXBreakPtCallback m_breakCallback = nullptr;
    GXDrawDoneCallback m_drawDoneCallback = nullptr;
    uint64_t m_drawDoneIssued = 0;
    uint64_t m_drawDoneExecuted = 0;
    bool m_draining = false;
    // The display copies issued, run and flushed so far, and the buffer of the last issued.
    uint64_t m_displayCopiesIssued = 0;
    uint64_t m_displayCopiesRun = 0;
    uint64_t m_displayCopiesFlushed = 0;
    void* m_lastDisplayCopy = nullptr;

    bool m_logEnabled = false;
    std::vector<std::string> m_log;

    // The immediate primitive being written.
    bool m_inBegin = false;
    uint8_t m_primitive = 0;
    uint8_t m_format = 0;
    uint16_t m_count = 0;
    // Its vertex data: m_immediate's bytes up to the room's next byte (g_hostGXVertexRoom, null outside
    // GXBegin/GXEnd, so a value written there finds no room and is logged).
    HOSTVECTOR<uint8_t> m_immediate;
};

// Initialised as a constant (no guard to check at each call: the calls take it many times a primitive).
inline constinit Stream g_stream;

inline Stream& S()
{
    return g_stream;
}

// Runs waiting commands until the stream is empty or the GPU is held at the breakpoint.
void Drain();
// Whether the GPU is held at the breakpoint, where a drain runs nothing: the drain before flushed what it
// recorded and gave back what had run.
bool Held(const Stream& stream);
// Whether a command issued now would run at once and alone: none waits, no drain is under way, and an armed
// breakpoint lies neither at the stream's place nor one command past it (where the GPU would stop before it
// or call back after it). Such a command may run in place of being issued, counted by CountRunInPlace.
bool RunsInPlace(const Stream& stream);
// One command run in place: counted as issued and run, and the GPU left as a drain of it leaves it.
void CountRunInPlace(Stream& stream);
// Lets the GPU catch up on a full FIFO (GXCommands.cpp says how).
void WaitForFifoRoom();

// Holds the host interrupt lock: the stream is shared with callbacks that run in interrupt context. The lock
// that took it gives it back and then, when the call filled the FIFO, waits for room (WaitForFifoRoom).
struct StreamLock
{
    bool m_enabled;
    StreamLock() : m_enabled(OSDisableInterrupts()) {}
    ~StreamLock()
    {
        const bool full = m_enabled && S().m_fifoFull;
        OSRestoreInterrupts(m_enabled);
        if (full)
            WaitForFifoRoom();
    }
};

void CallLog(const char* format, ...);

#define GX_CALL_LOG(...)                                                                                       \
    do                                                                                                         \
    {                                                                                                          \
        if (::gx::S().m_logEnabled)                                                                            \
            ::gx::CallLog(__VA_ARGS__);                                                                        \
    } while (0)

inline const char* Ptr(const void* pointer)
{
    return pointer ? "ptr" : "null";
}

// How many commands the FIFO holds.
inline size_t FifoCommands(const Stream& stream)
{
    return stream.m_fifo.m_size / COMMAND_BYTES;
}

// One more command issued (or step of a point run): past AUTO_FLUSH_COMMANDS waiting the GPU catches up, and
// past 7/8 of the FIFO the call waits for room as it gives the lock back.
inline void CountIssued(Stream& stream)
{
    ++stream.m_issued;
    if (stream.m_issued - stream.m_executed >= AUTO_FLUSH_COMMANDS)
        Drain();
    if (stream.m_fifoHighWater && !stream.m_fifoWaitAbandoned &&
        stream.m_issued - stream.m_executed >= stream.m_fifoHighWater)
        stream.m_fifoFull = true;
}

template <class F> void Issue(F&& function)
{
    using Fn = std::decay_t<F>;
    static_assert(std::is_trivially_copyable_v<Fn> && alignof(Fn) <= alignof(uint64_t));
    Stream& stream = S();
    const size_t words = (sizeof(Fn) + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    const size_t offset = stream.m_payload.size();
    stream.m_payload.resize(offset + words);
    std::memcpy(static_cast<void*>(stream.m_payload.data() + offset), &function, sizeof(Fn));
    stream.m_commands.push_back({[](const void* payload) { (*static_cast<const Fn*>(payload))(); }, offset});
    CountIssued(stream);
}

// Runs the steps of a point run of `stepCount` that wait, at most `limit` of them (the breakpoint's place),
// each counted as executed: true once every one has run.
bool RunPointSteps(uint64_t* payload, size_t stepCount, size_t limit);

inline Gpu& G()
{
    return GetGpu();
}

// The pixel state, marked changed for the next draw.
inline PixelState& Pixel()
{
    Gpu& gpu = GetGpu();
    gpu.m_pixelChanged = true;
    return gpu.m_pixel;
}

// The vertex state, marked changed for the next recorded primitive (the point size alone is not: a recorded
// point keeps its own).
inline VertexState& ChangedVertex()
{
    Gpu& gpu = GetGpu();
    gpu.m_vertexChanged = true;
    return gpu.m_vertex;
}

// Catches the GPU up for a direct EFB access; false (logged) when it is held at the breakpoint.
bool CatchUp(const char* caller);
bool CheckStage(GXTevStageID stage, const char* caller);
bool CheckAttribute(GXAttr attribute, const char* caller);

struct Matrix34
{
    float m[3][4];
};

Matrix34 CopyMatrix(const Mtx m, int rows);

// The bytes of vertex data written since GXBegin.
inline size_t ImmediateBytes(const Stream& stream)
{
    return static_cast<size_t>(g_hostGXVertexRoom.m_write - stream.m_immediate.data());
}

// The values one after another (an initializer list's elements are contiguous): a copy of their size in
// line where the primitive's data has room for them, else through HostGXWriteImmediate.
template <class T> void WriteValues(std::initializer_list<T> values)
{
    const size_t size = values.size() * sizeof(T);
    HostGXVertexRoom& room = g_hostGXVertexRoom;
    if (static_cast<size_t>(room.m_writeEnd - room.m_write) >= size)
    {
        std::memcpy(room.m_write, values.begin(), size);
        room.m_write += size;
        return;
    }
    HostGXWriteImmediate(values.begin(), size);
}

} // namespace gx
