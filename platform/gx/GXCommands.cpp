// The command stream: every GX call becomes a command the GPU runs in order when the FIFO is flushed; the
// FIFO pointers, the breakpoint and draw-done callbacks, the call log and the host controls. The state calls
// are in GXCommandsVertex.cpp and GXCommandsPixel.cpp, over the stream's parts in GXCommands.h.
#include "gx/GXCommands.h"
#include "gx/GXHost.h"
#include "host/HostClock.h"
#include "host/HostLog.h"
#include "host/HostVideo.h"

#include <algorithm>
#include <cstdio>

namespace gx
{

void Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HostLogWriteV(HOSTLOG_ERROR, format, args);
    va_end(args);
}

Gpu& GetGpu()
{
    static Gpu* gpu = [] {
        Gpu* created = new Gpu;
        ResetState(*created);
        return created;
    }();
    return *gpu;
}

namespace
{

uint32_t ReadOffset(const Stream& stream)
{
    return stream.m_fifo.m_size ? static_cast<uint32_t>((stream.m_executed * COMMAND_BYTES) % stream.m_fifo.m_size)
                                : 0;
}

// A GPU held at a breakpoint while the next frame is issued never empties the stream: what has run is
// dropped once this many commands have, so the stream keeps only what waits.
constexpr size_t COMPACT_AFTER_COMMANDS = 4096;

void DropExecuted(Stream& stream)
{
    const size_t payload = stream.m_commands[stream.m_next].m_payload;
    stream.m_commands.erase(stream.m_commands.begin(),
                            stream.m_commands.begin() + static_cast<std::ptrdiff_t>(stream.m_next));
    for (Command& command : stream.m_commands)
        command.m_payload -= payload;
    stream.m_payload.erase(stream.m_payload.begin(), stream.m_payload.begin() + static_cast<std::ptrdiff_t>(payload));
    const size_t vertices = stream.m_vertexConsumed - stream.m_vertexBase;
    stream.m_vertexData.erase(stream.m_vertexData.begin(),
                              stream.m_vertexData.begin() + static_cast<std::ptrdiff_t>(vertices));
    stream.m_vertexBase = stream.m_vertexConsumed;
    stream.m_next = 0;
}

// How many commands the GPU runs before the breakpoint's place (none where it is there now, all where none
// is armed).
size_t UntilBreak(const Stream& stream)
{
    if (!stream.m_breakArmed || !stream.m_fifo.m_size || stream.m_breakOffset % COMMAND_BYTES)
        return SIZE_MAX;
    const uint64_t commands = FifoCommands(stream);
    return static_cast<size_t>(
        (stream.m_breakOffset / COMMAND_BYTES + commands - stream.m_executed % commands) % commands);
}

} // namespace

bool Held(const Stream& stream)
{
    return stream.m_breakArmed && stream.m_breakFired && stream.m_fifo.m_size &&
           ReadOffset(stream) == stream.m_breakOffset;
}

void CallLog(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    S().m_log.emplace_back(text);
}

void Drain()
{
    Stream& stream = S();
    if (stream.m_draining)
        return;
    stream.m_draining = true;
    KeepTileThreadsPolling(true);
    for (;;)
    {
        if (stream.m_breakArmed && stream.m_fifo.m_size && ReadOffset(stream) == stream.m_breakOffset)
        {
            if (!stream.m_breakFired)
            {
                stream.m_breakFired = true;
                Resolve(G());
                if (stream.m_breakCallback)
                    stream.m_breakCallback();
                continue;
            }
            break; // held until re-armed or disabled
        }
        if (stream.m_next == stream.m_commands.size())
            break;
        const Command command = stream.m_commands[stream.m_next];
        if (!command.m_run)
        {
            // A point run: its steps up to the breakpoint's place, each a command of the count.
            const size_t end = stream.m_next + 1 < stream.m_commands.size()
                                   ? stream.m_commands[stream.m_next + 1].m_payload
                                   : stream.m_payload.size();
            if (RunPointSteps(stream.m_payload.data() + command.m_payload,
                              end - command.m_payload - POINT_RUN_WORDS, UntilBreak(stream)))
                ++stream.m_next;
            continue;
        }
        ++stream.m_next;
        command.m_run(stream.m_payload.data() + command.m_payload);
        ++stream.m_executed;
    }
    // The primitives the run recorded are read before it ends, while the memory they name must be readable.
    FlushRecordedPrimitives(G());
    if (stream.m_next == stream.m_commands.size())
    {
        stream.m_commands.clear();
        stream.m_payload.clear();
        stream.m_vertexData.clear();
        stream.m_vertexBase = stream.m_vertexConsumed = 0;
        stream.m_next = 0;
        Resolve(G());
    }
    else if (stream.m_next >= COMPACT_AFTER_COMMANDS)
        DropExecuted(stream);
    if (!Held(stream))
        stream.m_fifoWaitAbandoned = false;
    KeepTileThreadsPolling(false);
    stream.m_draining = false;
}

bool RunsInPlace(const Stream& stream)
{
    if (stream.m_draining || stream.m_next != stream.m_commands.size())
        return false;
    if (!stream.m_breakArmed || !stream.m_fifo.m_size)
        return true;
    const uint32_t here = ReadOffset(stream);
    const uint32_t after = static_cast<uint32_t>((here + COMMAND_BYTES) % stream.m_fifo.m_size);
    return here != stream.m_breakOffset && after != stream.m_breakOffset;
}

void CountRunInPlace(Stream& stream)
{
    ++stream.m_issued;
    ++stream.m_executed;
    stream.m_fifoWaitAbandoned = false; // as a drain that leaves the GPU running
}

// The CPU waits on a full FIFO as the console's does, so that the stream never holds more than the FIFO and a
// breakpoint names one place in it (with more, a frame longer than the FIFO stops the GPU a lap early, and
// what waits grows with every frame). The GPU catches up; held at the breakpoint, it runs on once a retrace
// lets it (the frame queue's retrace callbacks move the breakpoint): the wait lets the retraces come, a frame
// each with the virtual clock, until the GPU is down to a quarter of the FIFO. A GPU that stays held through
// MAX_FIFO_WAIT_RETRACES retraces is logged and the stream grows past the FIFO until it runs on.
constexpr int MAX_FIFO_WAIT_RETRACES = 8;

void WaitForFifoRoom()
{
    for (int retraces = 0;; ++retraces)
    {
        const bool enabled = OSDisableInterrupts();
        Stream& stream = S();
        stream.m_fifoFull = false;
        Drain();
        const bool room = !Held(stream) || stream.m_issued - stream.m_executed <= FifoCommands(stream) / 4;
        const bool giveUp = !room && retraces == MAX_FIFO_WAIT_RETRACES;
        if (giveUp)
        {
            Log("GX: the FIFO is full and the GPU stays held at the breakpoint");
            stream.m_fifoWaitAbandoned = true;
        }
        OSRestoreInterrupts(enabled);
        if (room || giveUp)
            return;
        HostPresentFrame();
    }
}

// Catches the GPU up for a direct EFB access; false (logged) when it is held at the breakpoint.
bool CatchUp(const char* caller)
{
    Drain();
    if (S().m_next != S().m_commands.size())
    {
        Log("%s: the GPU is held at a breakpoint", caller);
        return false;
    }
    return true;
}

bool CheckStage(GXTevStageID stage, const char* caller)
{
    if (static_cast<unsigned>(stage) < GX_MAX_TEVSTAGE)
        return true;
    Log("%s: no TEV stage %d", caller, static_cast<int>(stage));
    return false;
}

bool CheckAttribute(GXAttr attribute, const char* caller)
{
    if (static_cast<unsigned>(attribute) < GX_VA_MAX_ATTR)
        return true;
    Log("%s: no vertex attribute %d", caller, static_cast<int>(attribute));
    return false;
}
Matrix34 CopyMatrix(const Mtx m, int rows)
{
    Matrix34 copy = {};
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 4; ++column)
            copy.m[row][column] = m[row][column];
    return copy;
}

} // namespace gx

using namespace gx;

void HostGXWriteImmediate(const void* data, size_t size)
{
    Stream& stream = S();
    if (!stream.m_inBegin)
    {
        Log("GX vertex data outside GXBegin/GXEnd");
        return;
    }
    // Room for twice the data so far: the values that follow are written in line (WriteValues,
    // HostGXWriteIndex16).
    const size_t bytes = ImmediateBytes(stream);
    if (stream.m_immediate.size() - bytes < size)
        stream.m_immediate.resize(std::max<size_t>(256, 2 * (bytes + size)));
    std::memcpy(stream.m_immediate.data() + bytes, data, size);
    g_hostGXVertexRoom.m_write = stream.m_immediate.data() + bytes + size;
    g_hostGXVertexRoom.m_writeEnd = stream.m_immediate.data() + stream.m_immediate.size();
}

void HostGXWriteIndex16PastRoom(uint16_t index)
{
    HostGXWriteImmediate(&index, sizeof(index));
}

// --- device and FIFO ---

GXFifoObj* GXInit(void* base, uint32_t size)
{
    StreamLock lock;
    Stream& stream = S();
    stream.m_commands.clear();
    stream.m_payload.clear();
    stream.m_vertexData.clear();
    stream.m_vertexBase = stream.m_vertexConsumed = 0;
    stream.m_next = 0;
    stream.m_fifo = {static_cast<uint8_t*>(base), base ? size - size % COMMAND_BYTES : 0};
    stream.m_fifoHighWater = FifoCommands(stream) - FifoCommands(stream) / 8;
    stream.m_issued = stream.m_executed = 0;
    stream.m_pointRunOpen = false;
    stream.m_breakArmed = stream.m_breakFired = false;
    stream.m_drawDoneIssued = stream.m_drawDoneExecuted = 0;
    stream.m_inBegin = false;
    g_hostGXVertexRoom = {};
    GX_CALL_LOG("GXInit(%s, %u)", Ptr(base), size);
    Gpu& gpu = G();
    Resolve(gpu);
    ResetState(gpu);
    return &stream.m_fifo;
}

GXFifoObj* GXGetCPUFifo()
{
    return &S().m_fifo;
}

GXFifoObj* GXGetGPFifo()
{
    return &S().m_fifo;
}

void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr)
{
    StreamLock lock;
    const Stream& stream = S();
    const bool valid = fifo && fifo->m_base && fifo->m_size;
    if (readPtr)
        *readPtr = valid ? fifo->m_base + ReadOffset(stream) : nullptr;
    if (writePtr)
        *writePtr = valid ? fifo->m_base + (stream.m_issued * COMMAND_BYTES) % fifo->m_size : nullptr;
}

// True once every display copy issued so far has run (the breakpoint may hold the last until a retrace).
bool DisplayCopiesRun()
{
    StreamLock lock;
    return S().m_displayCopiesRun == S().m_displayCopiesIssued;
}

void GXFlush()
{
    void* shown = nullptr;
    {
        StreamLock lock;
        GX_CALL_LOG("GXFlush()");
        Stream& stream = S();
        // A frame presented in real time: its drawing ended by the breakpoint, then its display copy. The
        // flush returns when the copy has run and is on display (host/HostVideo.h).
        const bool presenting = lock.m_enabled && stream.m_breakArmed && !HostClockIsVirtual() &&
                                stream.m_displayCopiesIssued != stream.m_displayCopiesFlushed;
        stream.m_displayCopiesFlushed = stream.m_displayCopiesIssued;
        Drain();
        if (presenting)
            shown = stream.m_lastDisplayCopy;
    }
    if (shown)
        HostWaitUntilShown(shown, DisplayCopiesRun);
}

void GXEnableBreakPt(void* breakPt)
{
    StreamLock lock;
    Stream& stream = S();
    GX_CALL_LOG("GXEnableBreakPt(%s)", Ptr(breakPt));
    const uint8_t* pointer = static_cast<const uint8_t*>(breakPt);
    if (!stream.m_fifo.m_size || pointer < stream.m_fifo.m_base ||
        pointer >= stream.m_fifo.m_base + stream.m_fifo.m_size)
    {
        Log("GXEnableBreakPt: the pointer is outside the FIFO");
        return;
    }
    const bool wasHeld = Held(stream);
    const uint32_t offset = static_cast<uint32_t>(pointer - stream.m_fifo.m_base);
    stream.m_breakArmed = true;
    // Re-arming where the GPU is held keeps it held (no second callback for the same stop).
    stream.m_breakFired = wasHeld && offset == stream.m_breakOffset;
    stream.m_breakOffset = offset;
    if (wasHeld && !stream.m_breakFired)
        Drain();
}

void GXDisableBreakPt()
{
    StreamLock lock;
    Stream& stream = S();
    GX_CALL_LOG("GXDisableBreakPt()");
    const bool wasHeld = Held(stream);
    stream.m_breakArmed = false;
    stream.m_breakFired = false;
    if (wasHeld)
        Drain();
}

GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetBreakPtCallback(%s)", Ptr(reinterpret_cast<void*>(callback)));
    GXBreakPtCallback previous = S().m_breakCallback;
    S().m_breakCallback = callback;
    return previous;
}

GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback callback)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDrawDoneCallback(%s)", Ptr(reinterpret_cast<void*>(callback)));
    GXDrawDoneCallback previous = S().m_drawDoneCallback;
    S().m_drawDoneCallback = callback;
    return previous;
}

void GXSetDrawDone()
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDrawDone()");
    ++S().m_drawDoneIssued;
    Issue([] {
        Stream& stream = S();
        Resolve(G());
        ++stream.m_drawDoneExecuted;
        if (stream.m_drawDoneCallback)
            stream.m_drawDoneCallback();
    });
    Drain();
}

void GXWaitDrawDone()
{
    StreamLock lock;
    GX_CALL_LOG("GXWaitDrawDone()");
    Drain();
    if (S().m_drawDoneExecuted != S().m_drawDoneIssued)
        Log("GXWaitDrawDone: the GPU is held at a breakpoint");
}

void GXDrawDone()
{
    GXSetDrawDone();
    GXWaitDrawDone();
}

void GXSetMisc(GXMiscToken token, uint32_t value)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetMisc(%d, %u)", token, value);
}

void GXInvalidateVtxCache()
{
    StreamLock lock;
    GX_CALL_LOG("GXInvalidateVtxCache()");
}

void GXInvalidateTexAll()
{
    StreamLock lock;
    GX_CALL_LOG("GXInvalidateTexAll()");
    InvalidateDecodedTexels();
}

void GXPixModeSync()
{
    StreamLock lock;
    GX_CALL_LOG("GXPixModeSync()");
}

// --- host controls ---

void HostGXSetCallLog(bool enabled)
{
    StreamLock lock;
    S().m_logEnabled = enabled;
}

const std::vector<std::string>& HostGXGetCallLog()
{
    return S().m_log;
}

void HostGXClearCallLog()
{
    StreamLock lock;
    S().m_log.clear();
}

uint32_t HostGXReadColor(uint16_t x, uint16_t y)
{
    StreamLock lock;
    if (x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT || !CatchUp("HostGXReadColor"))
        return 0;
    WritePendingClears(G(), x, y, x + 1, y + 1);
    return G().m_color[y * GX_EFB_WIDTH + x];
}

void HostGXReleaseAfterQueued(void (*release)(void* context, void* block), void* context, void* block)
{
    StreamLock lock;
    Drain();
    if (S().m_next == S().m_commands.size())
        release(context, block);
    else
        Issue([=] {
            // Triangles binned so far are drawn first: they may sample the memory.
            Resolve(G());
            release(context, block);
        });
}

size_t HostGXQueuedBytes()
{
    StreamLock lock;
    const Stream& stream = S();
    return stream.m_commands.size() * sizeof(Command) + stream.m_payload.size() * sizeof(uint64_t) +
           stream.m_vertexData.size();
}

uint32_t HostGXReadDepth(uint16_t x, uint16_t y)
{
    StreamLock lock;
    if (x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT || !CatchUp("HostGXReadDepth"))
        return 0;
    WritePendingClears(G(), x, y, x + 1, y + 1);
    return G().m_depth[y * GX_EFB_WIDTH + x];
}

void HostGXReadEfb(uint16_t width, uint16_t height, uint32_t* colors, uint32_t* depths)
{
    StreamLock lock;
    const bool caughtUp = CatchUp("HostGXReadEfb");
    if (caughtUp)
        WritePendingClears(G(), 0, 0, std::min(width, GX_EFB_WIDTH), std::min(height, GX_EFB_HEIGHT));
    for (uint16_t y = 0; y < height; ++y)
        for (uint16_t x = 0; x < width; ++x)
        {
            const bool inside = caughtUp && x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT;
            const size_t at = static_cast<size_t>(y) * width + x, efb = static_cast<size_t>(y) * GX_EFB_WIDTH + x;
            if (colors)
                colors[at] = inside ? G().m_color[efb] : 0;
            if (depths)
                depths[at] = inside ? G().m_depth[efb] : 0;
        }
}

void HostGXSetThreadCount(int threads)
{
    StreamLock lock;
    SetThreadCount(threads);
}

void HostGXSetPackedPipeline(bool enabled)
{
    StreamLock lock;
    Resolve(GetGpu());
    SetPackedPipeline(enabled);
}

void HostGXSetPackedLanes(int lanes)
{
    StreamLock lock;
    Resolve(GetGpu());
    SetPackedLanes(lanes);
}

int HostGXGetPackedLanes()
{
    return PackedLanes();
}

int HostGXGetThreadCount()
{
    return GetThreadCount();
}
