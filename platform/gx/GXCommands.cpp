// The command stream: every GX call becomes a command the GPU runs in order when the FIFO is flushed; the
// FIFO pointers, the breakpoint and draw-done callbacks, and the call log.
#include "gx/GXHost.h"
#include "gx/GXPixel.h"
#include "host/HostAllocator.h"
#include "host/HostClock.h"
#include "host/HostLog.h"
#include "host/HostVideo.h"
#include "os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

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

constexpr uint32_t COMMAND_BYTES = 32;
// Past this many waiting commands the GPU catches up on its own (unless held).
constexpr size_t AUTO_FLUSH_COMMANDS = 1 << 16;

struct Command
{
    void (*m_run)(const void* payload);
    size_t m_payload; // offset in words
};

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
    uint64_t m_issued = 0;
    uint64_t m_executed = 0;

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
    HOSTVECTOR<uint8_t> m_immediate;
};

Stream& S()
{
    static Stream stream;
    return stream;
}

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

void CallLog(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    S().m_log.emplace_back(text);
}

#define GX_CALL_LOG(...)                                                                                       \
    do                                                                                                         \
    {                                                                                                          \
        if (S().m_logEnabled)                                                                                  \
            CallLog(__VA_ARGS__);                                                                              \
    } while (0)

const char* Ptr(const void* pointer)
{
    return pointer ? "ptr" : "null";
}

uint32_t ReadOffset(const Stream& stream)
{
    return stream.m_fifo.m_size ? static_cast<uint32_t>((stream.m_executed * COMMAND_BYTES) % stream.m_fifo.m_size)
                                : 0;
}

void Drain();

// How many commands the FIFO holds.
size_t FifoCommands(const Stream& stream)
{
    return stream.m_fifo.m_size / COMMAND_BYTES;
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
    ++stream.m_issued;
    if (stream.m_commands.size() - stream.m_next >= AUTO_FLUSH_COMMANDS)
        Drain();
    if (stream.m_fifo.m_size && !stream.m_fifoWaitAbandoned &&
        stream.m_issued - stream.m_executed >= FifoCommands(stream) - FifoCommands(stream) / 8)
        stream.m_fifoFull = true;
}

Gpu& G()
{
    return GetGpu();
}

PixelState& Pixel()
{
    Gpu& gpu = GetGpu();
    gpu.m_pixelChanged = true;
    return gpu.m_pixel;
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

bool Held(const Stream& stream)
{
    return stream.m_breakArmed && stream.m_breakFired && stream.m_fifo.m_size &&
           ReadOffset(stream) == stream.m_breakOffset;
}

// Runs waiting commands until the stream is empty or the GPU is held at the breakpoint.
void Drain()
{
    Stream& stream = S();
    if (stream.m_draining)
        return;
    stream.m_draining = true;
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
        const Command command = stream.m_commands[stream.m_next++];
        command.m_run(stream.m_payload.data() + command.m_payload);
        ++stream.m_executed;
    }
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
    stream.m_draining = false;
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

struct Matrix34
{
    float m[3][4];
};

Matrix34 CopyMatrix(const Mtx m, int rows)
{
    Matrix34 copy = {};
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 4; ++column)
            copy.m[row][column] = m[row][column];
    return copy;
}

void WriteImmediate(const void* data, size_t size)
{
    Stream& stream = S();
    if (!stream.m_inBegin)
    {
        Log("GX vertex data outside GXBegin/GXEnd");
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    stream.m_immediate.insert(stream.m_immediate.end(), bytes, bytes + size);
}

template <class T> void WriteValues(std::initializer_list<T> values)
{
    for (T value : values)
        WriteImmediate(&value, sizeof(T));
}

} // namespace
} // namespace gx

using namespace gx;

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
    stream.m_issued = stream.m_executed = 0;
    stream.m_breakArmed = stream.m_breakFired = false;
    stream.m_drawDoneIssued = stream.m_drawDoneExecuted = 0;
    stream.m_inBegin = false;
    stream.m_immediate.clear();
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

// --- transforms, viewport, scissor ---

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetViewport(%g, %g, %g, %g, %g, %g)", left, top, width, height, nearZ, farZ);
    Issue([=] {
        float* viewport = G().m_vertex.m_viewport;
        viewport[0] = left;
        viewport[1] = top;
        viewport[2] = width;
        viewport[3] = height;
        viewport[4] = nearZ;
        viewport[5] = farZ;
    });
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetScissor(%u, %u, %u, %u)", left, top, width, height);
    Issue([=] {
        auto clampTo = [](uint32_t value, uint32_t limit) { return static_cast<uint16_t>(value < limit ? value : limit); };
        uint16_t* scissor = Pixel().m_scissor;
        scissor[0] = clampTo(left, GX_EFB_WIDTH);
        scissor[1] = clampTo(top, GX_EFB_HEIGHT);
        scissor[2] = clampTo(left + width, GX_EFB_WIDTH);
        scissor[3] = clampTo(top + height, GX_EFB_HEIGHT);
    });
}

void GXSetZScaleOffset(float scale, float offset)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetZScaleOffset(%g, %g)", scale, offset);
    Issue([=] {
        G().m_vertex.m_zScale = scale;
        G().m_vertex.m_zOffset = offset;
    });
}

void GXSetClipMode(GXClipMode mode)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetClipMode(%d)", mode);
    Issue([=] { G().m_vertex.m_clip = mode == GX_CLIP_ENABLE; });
}

void GXSetProjection(const Mtx44 m, GXProjectionType type)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetProjection(%s, %d)", Ptr(m), type);
    struct Matrix44
    {
        float m[4][4];
    } copy;
    std::memcpy(copy.m, m, sizeof(copy.m));
    Issue([=] { std::memcpy(G().m_vertex.m_projection, copy.m, sizeof(copy.m)); });
}

void GXLoadPosMtxImm(const Mtx m, uint32_t id)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadPosMtxImm(%s, %u)", Ptr(m), id);
    if (id > GX_PNMTX9)
    {
        Log("GXLoadPosMtxImm: no position matrix %u", id);
        return;
    }
    const Matrix34 copy = CopyMatrix(m, 3);
    Issue([=] { std::memcpy(G().m_vertex.m_matrices[id], copy.m, sizeof(copy.m)); });
}

void GXLoadNrmMtxImm(const Mtx m, uint32_t id)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadNrmMtxImm(%s, %u)", Ptr(m), id);
    if (id > GX_PNMTX9)
    {
        Log("GXLoadNrmMtxImm: no normal matrix %u", id);
        return;
    }
    const Matrix34 copy = CopyMatrix(m, 3);
    Issue([=] {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                G().m_vertex.m_normalMatrices[id + row][column] = copy.m[row][column];
    });
}

void GXSetCurrentMtx(uint32_t id)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetCurrentMtx(%u)", id);
    if (id > GX_PNMTX9)
    {
        Log("GXSetCurrentMtx: no position matrix %u", id);
        return;
    }
    Issue([=] { G().m_vertex.m_currentMatrix = id; });
}

void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadTexMtxImm(%s, %u, %d)", Ptr(m), id, type);
    const bool post = id >= GX_PTTEXMTX0;
    if ((!post && (id > GX_TEXMTX9 || id < GX_PNMTX0)) || (post && id > GX_PTTEXMTX19))
    {
        Log("GXLoadTexMtxImm: no texture matrix %u", id);
        return;
    }
    const int rows = !post && type == GX_MTX2x4 ? 2 : 3;
    const Matrix34 copy = CopyMatrix(m, rows);
    Issue([=] {
        float(*memory)[4] = post ? G().m_vertex.m_postMatrices + (id - GX_PTTEXMTX0) : G().m_vertex.m_matrices + id;
        std::memcpy(memory, copy.m, sizeof(float) * 4 * rows);
    });
}

void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType func, GXTexGenSrc source, uint32_t mtx,
                       GXBool normalize, uint32_t postMtx)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTexCoordGen2(%d, %d, %d, %u, %d, %u)", coord, func, source, mtx, normalize, postMtx);
    if (static_cast<unsigned>(coord) >= GX_MAX_TEXCOORD)
    {
        Log("GXSetTexCoordGen2: no texture coordinate %d", coord);
        return;
    }
    if (mtx > GX_IDENTITY || postMtx < GX_PTTEXMTX0 || postMtx > GX_PTIDENTITY)
    {
        Log("GXSetTexCoordGen2: bad matrix %u / %u", mtx, postMtx);
        return;
    }
    Issue([=] {
        TexGen& texGen = G().m_vertex.m_texGens[coord];
        texGen.m_func = static_cast<uint8_t>(func);
        texGen.m_source = static_cast<uint8_t>(source);
        texGen.m_matrix = mtx;
        texGen.m_normalize = normalize;
        texGen.m_postMatrix = postMtx;
    });
}

void GXSetNumTexGens(uint8_t count)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetNumTexGens(%d)", count);
    if (count > GX_MAX_TEXCOORD)
    {
        Log("GXSetNumTexGens: %d is more than 8", count);
        count = GX_MAX_TEXCOORD;
    }
    Issue([=] { G().m_vertex.m_numTexGens = count; });
}

// --- vertices and primitives ---

void GXClearVtxDesc()
{
    StreamLock lock;
    GX_CALL_LOG("GXClearVtxDesc()");
    Issue([] { std::memset(G().m_vertex.m_desc, 0, sizeof(G().m_vertex.m_desc)); });
}

void GXSetVtxDesc(GXAttr attribute, GXAttrType type)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetVtxDesc(%d, %d)", attribute, type);
    if (!CheckAttribute(attribute, "GXSetVtxDesc") || static_cast<unsigned>(type) > GX_INDEX16)
        return;
    Issue([=] { G().m_vertex.m_desc[attribute] = static_cast<uint8_t>(type); });
}

void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint8_t frac)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetVtxAttrFmt(%d, %d, %d, %d, %d)", format, attribute, count, type, frac);
    if (static_cast<unsigned>(format) >= GX_MAX_VTXFMT || !CheckAttribute(attribute, "GXSetVtxAttrFmt"))
        return;
    Issue([=] {
        G().m_vertex.m_format[format][attribute] = {static_cast<uint8_t>(count), static_cast<uint8_t>(type),
                                                    static_cast<uint8_t>(frac & 31)};
    });
}

void GXSetArray(GXAttr attribute, const void* base, uint8_t stride)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetArray(%d, %s, %d)", attribute, Ptr(base), stride);
    if (!CheckAttribute(attribute, "GXSetArray"))
        return;
    Issue([=] { G().m_vertex.m_arrays[attribute] = {static_cast<const uint8_t*>(base), stride, 0}; });
}

void HostGXSetArraySize(GXAttr attribute, uint32_t bytes)
{
    StreamLock lock;
    if (!CheckAttribute(attribute, "HostGXSetArraySize"))
        return;
    Issue([=] { G().m_vertex.m_arrays[attribute].m_size = bytes; });
}

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount)
{
    StreamLock lock;
    GX_CALL_LOG("GXBegin(%d, %d, %d)", type, format, vertexCount);
    Stream& stream = S();
    if (stream.m_inBegin)
        Log("GXBegin: the previous primitive was not ended");
    stream.m_inBegin = true;
    stream.m_primitive = static_cast<uint8_t>(type);
    stream.m_format = static_cast<uint8_t>(format & 7);
    stream.m_count = vertexCount;
    stream.m_immediate.clear();
}

void GXEnd()
{
    StreamLock lock;
    GX_CALL_LOG("GXEnd()");
    Stream& stream = S();
    if (!stream.m_inBegin)
    {
        Log("GXEnd without GXBegin");
        return;
    }
    stream.m_inBegin = false;
    const size_t offset = stream.m_vertexBase + stream.m_vertexData.size();
    const size_t size = stream.m_immediate.size();
    stream.m_vertexData.insert(stream.m_vertexData.end(), stream.m_immediate.begin(), stream.m_immediate.end());
    const uint8_t primitive = stream.m_primitive, format = stream.m_format;
    const uint16_t count = stream.m_count;
    Issue([=] {
        size_t used = 0;
        Stream& running = S();
        running.m_vertexConsumed = offset + size;
        const uint8_t* data = running.m_vertexData.data() + (offset - running.m_vertexBase);
        if (!DrawPrimitive(G(), primitive, format, count, data, size, false, &used) || used != size)
            Log("GXEnd: the vertex data (%zu bytes) does not match %d vertices of the descriptor", size, count);
    });
}

void GXPosition3f32(float x, float y, float z) { WriteValues({x, y, z}); }
void GXPosition2f32(float x, float y) { WriteValues({x, y}); }
void GXPosition3s16(int16_t x, int16_t y, int16_t z) { WriteValues({x, y, z}); }
void GXPosition2s16(int16_t x, int16_t y) { WriteValues({x, y}); }
void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z) { WriteValues({x, y, z}); }
void GXPosition1x16(uint16_t index) { WriteValues({index}); }
void GXPosition1x8(uint8_t index) { WriteValues({index}); }
void GXNormal3f32(float x, float y, float z) { WriteValues({x, y, z}); }
void GXNormal1x16(uint16_t index) { WriteValues({index}); }
void GXNormal1x8(uint8_t index) { WriteValues({index}); }
void GXColor1u32(uint32_t rgba)
{
    WriteValues<uint8_t>({static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                          static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)});
}
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { WriteValues({r, g, b, a}); }
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b) { WriteValues({r, g, b}); }
void GXColor1x16(uint16_t index) { WriteValues({index}); }
void GXColor1x8(uint8_t index) { WriteValues({index}); }
void GXTexCoord2f32(float s, float t) { WriteValues({s, t}); }
void GXTexCoord2s16(int16_t s, int16_t t) { WriteValues({s, t}); }
void GXTexCoord2u16(uint16_t s, uint16_t t) { WriteValues({s, t}); }
void GXTexCoord1x16(uint16_t index) { WriteValues({index}); }
void GXTexCoord1x8(uint8_t index) { WriteValues({index}); }

void GXCallDisplayList(const void* list, uint32_t byteSize)
{
    StreamLock lock;
    GX_CALL_LOG("GXCallDisplayList(%s, %u)", Ptr(list), byteSize);
    if (!list || byteSize == 0)
    {
        Log("GXCallDisplayList: an empty list");
        return;
    }
    if ((reinterpret_cast<uintptr_t>(list) & 31) || (byteSize & 31))
        Log("GXCallDisplayList: the list start or size is not a multiple of 32");
    const uint8_t* bytes = static_cast<const uint8_t*>(list);
    Issue([=] { ExecuteDisplayList(G(), bytes, byteSize); });
}

void GXSetPointSize(uint8_t pointSize, GXTexOffset texOffset)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetPointSize(%d, %d)", pointSize, texOffset);
    Issue([=] {
        G().m_vertex.m_pointSize = pointSize;
        G().m_vertex.m_pointTexOffset = static_cast<uint8_t>(texOffset);
    });
}

void GXSetLineWidth(uint8_t width, GXTexOffset texOffset)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetLineWidth(%d, %d)", width, texOffset);
}

void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable)
{
    StreamLock lock;
    GX_CALL_LOG("GXEnableTexOffsets(%d, %d, %d)", coord, lineEnable, pointEnable);
    if (static_cast<unsigned>(coord) >= GX_MAX_TEXCOORD)
        return;
    Issue([=] {
        uint8_t& bits = G().m_vertex.m_pointTexOffsetsOn;
        bits = static_cast<uint8_t>(pointEnable ? bits | (1u << coord) : bits & ~(1u << coord));
    });
}

// --- pixel engine ---

void GXSetCullMode(GXCullMode mode)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetCullMode(%d)", mode);
    Issue([=] { G().m_vertex.m_cull = static_cast<uint8_t>(mode & 3); });
}

void GXSetZMode(GXBool compare, GXCompare function, GXBool update)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetZMode(%d, %d, %d)", compare, function, update);
    Issue([=] {
        PixelState& pixel = Pixel();
        pixel.m_zCompare = compare;
        pixel.m_zFunction = static_cast<uint8_t>(function & 7);
        pixel.m_zUpdate = update;
    });
}

void GXSetZCompLoc(GXBool beforeTexture)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetZCompLoc(%d)", beforeTexture);
    Issue([=] { Pixel().m_zBeforeTexture = beforeTexture; });
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetAlphaCompare(%d, %d, %d, %d, %d)", comp0, ref0, op, comp1, ref1);
    Issue([=] {
        PixelState& pixel = Pixel();
        pixel.m_alphaComp[0] = static_cast<uint8_t>(comp0 & 7);
        pixel.m_alphaComp[1] = static_cast<uint8_t>(comp1 & 7);
        pixel.m_alphaRef[0] = ref0;
        pixel.m_alphaRef[1] = ref1;
        pixel.m_alphaOp = static_cast<uint8_t>(op & 3);
    });
}

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetBlendMode(%d, %d, %d, %d)", mode, source, destination, op);
    Issue([=] {
        PixelState& pixel = Pixel();
        pixel.m_blendMode = static_cast<uint8_t>(mode & 3);
        pixel.m_blendSource = static_cast<uint8_t>(source & 7);
        pixel.m_blendDestination = static_cast<uint8_t>(destination & 7);
        pixel.m_logicOp = static_cast<uint8_t>(op & 15);
    });
}

void GXSetColorUpdate(GXBool update)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetColorUpdate(%d)", update);
    Issue([=] { Pixel().m_colorUpdate = update; });
}

void GXSetAlphaUpdate(GXBool update)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetAlphaUpdate(%d)", update);
}

void GXSetDither(GXBool dither)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDither(%d)", dither);
}

void GXSetDstAlpha(GXBool enable, uint8_t alpha)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDstAlpha(%d, %d)", enable, alpha);
}

void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetPixelFmt(%d, %d)", pixelFormat, zFormat);
    if (pixelFormat != GX_PF_RGB8_Z24)
        Log("GXSetPixelFmt: only GX_PF_RGB8_Z24 is offered; %d is drawn as RGB8", pixelFormat);
}

void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetFog(%d, %g, %g, %g, %g, %d, %d, %d, %d)", type, startZ, endZ, nearZ, farZ, color.r, color.g,
                color.b, color.a);
}

void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetFogRangeAdj(%d, %d, %s)", enable, center, Ptr(table));
}

void GXPokeZ(uint16_t x, uint16_t y, uint32_t z)
{
    StreamLock lock;
    GX_CALL_LOG("GXPokeZ(%d, %d, %u)", x, y, z);
    if (x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT)
        return;
    // In order with the draws: at once when the GPU catches up, else when the held breakpoint lets it run.
    Issue([=] {
        Resolve(G()); // after the draws issued before it
        G().m_depth[y * GX_EFB_WIDTH + x] = z & GX_MAX_Z24;
    });
    Drain();
}

void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z)
{
    StreamLock lock;
    if (!z)
        return;
    *z = 0;
    if (x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT && CatchUp("GXPeekZ"))
        *z = G().m_depth[y * GX_EFB_WIDTH + x];
}

void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* color)
{
    StreamLock lock;
    if (!color)
        return;
    *color = 0;
    if (x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT && CatchUp("GXPeekARGB"))
        *color = 0xFF000000u | G().m_color[y * GX_EFB_WIDTH + x];
}

// --- colour channels and lights ---

void GXSetNumChans(uint8_t count)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetNumChans(%d)", count);
    if (count > 2)
    {
        Log("GXSetNumChans: %d is more than 2", count);
        count = 2;
    }
    Issue([=] { G().m_vertex.m_numChans = count; });
}

void GXSetChanCtrl(GXChannelID channel, GXBool enable, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetChanCtrl(%d, %d, %d, %d, %u, %d, %d)", channel, enable, ambientSource, materialSource,
                lightMask, diffuse, attenuation);
    int first, last;
    switch (channel)
    {
    case GX_COLOR0: first = last = 0; break;
    case GX_COLOR1: first = last = 1; break;
    case GX_ALPHA0: first = last = 2; break;
    case GX_ALPHA1: first = last = 3; break;
    case GX_COLOR0A0: first = 0, last = 2; break;
    case GX_COLOR1A1: first = 1, last = 3; break;
    default: Log("GXSetChanCtrl: no channel %d", channel); return;
    }
    const ChannelCtrl ctrl = {enable != 0,
                              static_cast<uint8_t>(ambientSource),
                              static_cast<uint8_t>(materialSource),
                              static_cast<uint8_t>(diffuse),
                              static_cast<uint8_t>(attenuation),
                              lightMask & 0xFF};
    Issue([=] {
        G().m_vertex.m_channels[first] = ctrl;
        G().m_vertex.m_channels[last] = ctrl;
    });
}

namespace
{
// Colour channels take r, g, b, alpha channels a; the paired ids take all four.
void SetChannelColor(GXChannelID channel, GXColor color, GXColor* colors, const char* caller)
{
    int index;
    bool rgb, alpha;
    switch (channel)
    {
    case GX_COLOR0: index = 0, rgb = true, alpha = false; break;
    case GX_COLOR1: index = 1, rgb = true, alpha = false; break;
    case GX_ALPHA0: index = 0, rgb = false, alpha = true; break;
    case GX_ALPHA1: index = 1, rgb = false, alpha = true; break;
    case GX_COLOR0A0: index = 0, rgb = alpha = true; break;
    case GX_COLOR1A1: index = 1, rgb = alpha = true; break;
    default: Log("%s: no channel %d", caller, channel); return;
    }
    GXColor& target = colors[index];
    if (rgb)
        target.r = color.r, target.g = color.g, target.b = color.b;
    if (alpha)
        target.a = color.a;
}
} // namespace

void GXSetChanAmbColor(GXChannelID channel, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetChanAmbColor(%d, %d, %d, %d, %d)", channel, color.r, color.g, color.b, color.a);
    Issue([=] { SetChannelColor(channel, color, G().m_vertex.m_ambient, "GXSetChanAmbColor"); });
}

void GXSetChanMatColor(GXChannelID channel, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetChanMatColor(%d, %d, %d, %d, %d)", channel, color.r, color.g, color.b, color.a);
    Issue([=] { SetChannelColor(channel, color, G().m_vertex.m_material, "GXSetChanMatColor"); });
}

void GXLoadLightObjImm(const GXLightObj* light, GXLightID id)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadLightObjImm(%s, %d)", Ptr(light), id);
    int index = 0;
    while (index < 8 && id != (1 << index))
        ++index;
    if (!light || index == 8)
    {
        Log("GXLoadLightObjImm: no light %d", id);
        return;
    }
    const GXLightObj copy = *light;
    Issue([=] { G().m_vertex.m_lights[index] = copy; });
}

// --- textures ---

void GXLoadTexObj(const GXTexObj* object, GXTexMapID map)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadTexObj(%s, %d)", Ptr(object), map);
    if (!object || static_cast<unsigned>(map) >= GX_MAX_TEXMAP)
    {
        Log("GXLoadTexObj: no object or no map %d", map);
        return;
    }
    const GXTexObj copy = *object;
    Issue([=] {
        TextureMap& target = Pixel().m_maps[map];
        target.m_loaded = true;
        target.m_object = copy;
        target.m_texels = std::make_shared<DecodedTexels>();
    });
}

void GXLoadTlut(const GXTlutObj* tlut, uint32_t slot)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadTlut(%s, %u)", Ptr(tlut), slot);
    if (!tlut || slot >= GX_MAX_TLUT || !tlut->m_data)
    {
        Log("GXLoadTlut: no palette or no slot %u", slot);
        return;
    }
    const uint32_t limit = slot < GX_BIGTLUT0 ? 256 : 16384;
    const GXTlutObj copy = *tlut;
    Issue([=] {
        auto palette = std::make_shared<Palette>();
        palette->m_format = static_cast<uint8_t>(copy.m_format);
        const uint32_t entries = copy.m_entries < limit ? copy.m_entries : limit;
        const uint8_t* bytes = static_cast<const uint8_t*>(copy.m_data);
        palette->m_entries.resize(entries);
        for (uint32_t i = 0; i < entries; ++i)
            palette->m_entries[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        DecodePalette(palette.get());
        G().m_palettes[slot] = std::move(palette);
        G().m_pixelChanged = true;
    });
}

// --- TEV ---

void GXSetNumTevStages(uint8_t count)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetNumTevStages(%d)", count);
    if (count < 1 || count > GX_MAX_TEVSTAGE)
    {
        Log("GXSetNumTevStages: %d is not 1 to 16", count);
        return;
    }
    Issue([=] { Pixel().m_numStages = count; });
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID channel)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevOrder(%d, %d, %u, %d)", stage, coord, map, channel);
    if (!CheckStage(stage, "GXSetTevOrder"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_coord = static_cast<uint8_t>(coord);
        target.m_map = static_cast<uint8_t>(map & 0xFF) < GX_MAX_TEXMAP && !(map & GX_TEX_DISABLE)
                           ? static_cast<uint8_t>(map)
                           : static_cast<uint8_t>(GX_TEXMAP_NULL);
        target.m_channel = static_cast<uint8_t>(channel);
    });
}

void GXSetTevOp(GXTevStageID stage, GXTevMode mode)
{
    GX_CALL_LOG("GXSetTevOp(%d, %d)", stage, mode);
    const GXTevColorArg previousColor = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    const GXTevAlphaArg previousAlpha = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    const bool logged = S().m_logEnabled;
    S().m_logEnabled = false; // one entry for the preset
    switch (mode)
    {
    case GX_MODULATE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, previousColor, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, previousAlpha, GX_CA_ZERO);
        break;
    case GX_DECAL:
        GXSetTevColorIn(stage, previousColor, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, previousAlpha);
        break;
    case GX_BLEND:
        GXSetTevColorIn(stage, previousColor, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, previousAlpha, GX_CA_ZERO);
        break;
    case GX_REPLACE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        break;
    case GX_PASSCLR:
    default:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, previousColor);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, previousAlpha);
        break;
    }
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    S().m_logEnabled = logged;
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColorIn(%d, %d, %d, %d, %d)", stage, a, b, c, d);
    if (!CheckStage(stage, "GXSetTevColorIn"))
        return;
    Issue([=] {
        uint8_t* in = Pixel().m_stages[stage].m_colorIn;
        in[0] = static_cast<uint8_t>(a & 15), in[1] = static_cast<uint8_t>(b & 15);
        in[2] = static_cast<uint8_t>(c & 15), in[3] = static_cast<uint8_t>(d & 15);
    });
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevAlphaIn(%d, %d, %d, %d, %d)", stage, a, b, c, d);
    if (!CheckStage(stage, "GXSetTevAlphaIn"))
        return;
    Issue([=] {
        uint8_t* in = Pixel().m_stages[stage].m_alphaIn;
        in[0] = static_cast<uint8_t>(a & 7), in[1] = static_cast<uint8_t>(b & 7);
        in[2] = static_cast<uint8_t>(c & 7), in[3] = static_cast<uint8_t>(d & 7);
    });
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColorOp(%d, %d, %d, %d, %d, %d)", stage, op, bias, scale, clamp, out);
    if (!CheckStage(stage, "GXSetTevColorOp"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_colorOp = static_cast<uint8_t>(op & 15);
        target.m_colorBias = static_cast<uint8_t>(bias % 3);
        target.m_colorScale = static_cast<uint8_t>(scale & 3);
        target.m_colorClamp = clamp;
        target.m_colorOut = static_cast<uint8_t>(out & 3);
    });
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevAlphaOp(%d, %d, %d, %d, %d, %d)", stage, op, bias, scale, clamp, out);
    if (!CheckStage(stage, "GXSetTevAlphaOp"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_alphaOp = static_cast<uint8_t>(op & 15);
        target.m_alphaBias = static_cast<uint8_t>(bias % 3);
        target.m_alphaScale = static_cast<uint8_t>(scale & 3);
        target.m_alphaClamp = clamp;
        target.m_alphaOut = static_cast<uint8_t>(out & 3);
    });
}

void GXSetTevColor(GXTevRegID reg, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColor(%d, %d, %d, %d, %d)", reg, color.r, color.g, color.b, color.a);
    Issue([=] {
        int16_t* target = Pixel().m_registers[reg & 3];
        target[0] = color.r, target[1] = color.g, target[2] = color.b, target[3] = color.a;
    });
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevColorS10(%d, %d, %d, %d, %d)", reg, color.r, color.g, color.b, color.a);
    auto clamp11 = [](int16_t value) { return static_cast<int16_t>(value < -1024 ? -1024 : (value > 1023 ? 1023 : value)); };
    Issue([=] {
        int16_t* target = Pixel().m_registers[reg & 3];
        target[0] = clamp11(color.r), target[1] = clamp11(color.g);
        target[2] = clamp11(color.b), target[3] = clamp11(color.a);
    });
}

void GXSetTevKColor(GXTevKColorID reg, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevKColor(%d, %d, %d, %d, %d)", reg, color.r, color.g, color.b, color.a);
    Issue([=] {
        uint8_t* target = Pixel().m_konst[reg & 3];
        target[0] = color.r, target[1] = color.g, target[2] = color.b, target[3] = color.a;
    });
}

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel select)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevKColorSel(%d, %d)", stage, select);
    if (!CheckStage(stage, "GXSetTevKColorSel"))
        return;
    Issue([=] { Pixel().m_stages[stage].m_kColorSel = static_cast<uint8_t>(select & 31); });
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel select)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevKAlphaSel(%d, %d)", stage, select);
    if (!CheckStage(stage, "GXSetTevKAlphaSel"))
        return;
    Issue([=] { Pixel().m_stages[stage].m_kAlphaSel = static_cast<uint8_t>(select & 31); });
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSwap, GXTevSwapSel texSwap)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevSwapMode(%d, %d, %d)", stage, rasSwap, texSwap);
    if (!CheckStage(stage, "GXSetTevSwapMode"))
        return;
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_rasSwap = static_cast<uint8_t>(rasSwap & 3);
        target.m_texSwap = static_cast<uint8_t>(texSwap & 3);
    });
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevSwapModeTable(%d, %d, %d, %d, %d)", table, red, green, blue, alpha);
    Issue([=] {
        uint8_t* target = Pixel().m_swapTables[table & 3];
        target[0] = static_cast<uint8_t>(red & 3), target[1] = static_cast<uint8_t>(green & 3);
        target[2] = static_cast<uint8_t>(blue & 3), target[3] = static_cast<uint8_t>(alpha & 3);
    });
}

void GXSetTevDirect(GXTevStageID stage)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevDirect(%d)", stage);
    if (!CheckStage(stage, "GXSetTevDirect"))
        return;
    Issue([=] { Pixel().m_stages[stage].m_indMatrix = GX_ITM_OFF; });
}

void GXSetNumIndStages(uint8_t count)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetNumIndStages(%d)", count);
    if (count > GX_MAX_INDTEXSTAGE)
    {
        Log("GXSetNumIndStages: %d is not 0 to 4", count);
        return;
    }
    Issue([=] { Pixel().m_numIndStages = count; });
}

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetIndTexOrder(%d, %d, %d)", stage, coord, map);
    if (static_cast<unsigned>(stage) >= GX_MAX_INDTEXSTAGE)
    {
        Log("GXSetIndTexOrder: no indirect stage %d", static_cast<int>(stage));
        return;
    }
    Issue([=] {
        IndirectOrder& target = Pixel().m_indOrders[stage];
        target.m_coord = static_cast<unsigned>(coord) < GX_MAX_TEXCOORD ? static_cast<uint8_t>(coord)
                                                                        : static_cast<uint8_t>(GX_TEXCOORD_NULL);
        target.m_map = static_cast<unsigned>(map) < GX_MAX_TEXMAP ? static_cast<uint8_t>(map)
                                                                  : static_cast<uint8_t>(GX_TEXMAP_NULL);
    });
}

void GXSetIndTexMtx(GXIndTexMtxID matrix, const float offsets[2][3], int8_t scaleExp)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetIndTexMtx(%d, %s, %d)", matrix, Ptr(offsets), scaleExp);
    if (matrix < GX_ITM_0 || matrix > GX_ITM_2 || !offsets)
    {
        Log("GXSetIndTexMtx: matrix %d is not one of the three static ones", static_cast<int>(matrix));
        return;
    }
    IndirectMatrix value;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // Elements are held in 1/1024 from -1 to 1023/1024.
            const float element = std::clamp(std::round(offsets[row][column] * 1024.0f), -1024.0f, 1023.0f);
            value.m_rows[row][column] = std::ldexp(element / 1024.0f, scaleExp);
        }
    Issue([=] { Pixel().m_indMatrices[matrix - GX_ITM_0] = value; });
}

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indirectStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT,
                      GXBool addPrevious, GXBool unmodifiedLod, GXIndTexAlphaSel alpha)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTevIndirect(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d)", stage, indirectStage, format, bias,
                matrix, wrapS, wrapT, addPrevious, unmodifiedLod, alpha);
    if (!CheckStage(stage, "GXSetTevIndirect"))
        return;
    const bool offered = static_cast<unsigned>(indirectStage) < GX_MAX_INDTEXSTAGE && format == GX_ITF_8 &&
                         (matrix == GX_ITM_OFF || (matrix >= GX_ITM_0 && matrix <= GX_ITM_2)) &&
                         wrapS == GX_ITW_OFF && wrapT == GX_ITW_OFF && !addPrevious && !unmodifiedLod &&
                         alpha == GX_ITBA_OFF;
    if (!offered)
        Log("GXSetTevIndirect: stage %d asks for an indirect set-up that is not offered; drawn direct",
            static_cast<int>(stage));
    Issue([=] {
        TevStage& target = Pixel().m_stages[stage];
        target.m_indStage = static_cast<uint8_t>(indirectStage & 3);
        target.m_indBias = static_cast<uint8_t>(bias & 7);
        target.m_indMatrix = offered ? static_cast<uint8_t>(matrix) : static_cast<uint8_t>(GX_ITM_OFF);
    });
}

// --- copies ---

void GXSetCopyClear(GXColor color, uint32_t z)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetCopyClear(%d, %d, %d, %d, %u)", color.r, color.g, color.b, color.a, z);
    Issue([=] {
        G().m_clearColor = color;
        G().m_clearDepth = z & GX_MAX_Z24;
    });
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight)
{
    if (efbHeight == 0)
    {
        Log("GXGetYScaleFactor: an EFB height of 0");
        return 1.0f;
    }
    return static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

uint32_t GXSetDispCopyYScale(float scale)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopyYScale(%g)", scale);
    // The source height as the copies will see it: the last one issued.
    Drain();
    const float lines = static_cast<float>(G().m_dispSource[3]) * scale + 0.5f;
    return lines <= 0.0f ? 0u : (lines >= 1024.0f ? 1024u : static_cast<uint32_t>(lines));
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopySrc(%d, %d, %d, %d)", left, top, width, height);
    Issue([=] {
        uint16_t* source = G().m_dispSource;
        source[0] = left, source[1] = top, source[2] = width, source[3] = height;
    });
}

void GXSetDispCopyDst(uint16_t width, uint16_t height)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopyDst(%d, %d)", width, height);
    Issue([=] {
        G().m_dispWidth = width;
        G().m_dispHeight = height;
    });
}

void GXSetDispCopyGamma(GXGamma gamma)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetDispCopyGamma(%d)", gamma);
}

void GXSetCopyFilter(GXBool antialias, const uint8_t samplePattern[12][2], GXBool verticalFilter,
                     const uint8_t verticalCoefficients[7])
{
    StreamLock lock;
    GX_CALL_LOG("GXSetCopyFilter(%d, %s, %d, %s)", antialias, Ptr(samplePattern), verticalFilter,
                Ptr(verticalCoefficients));
}

void GXCopyDisp(void* destination, GXBool clear)
{
    StreamLock lock;
    GX_CALL_LOG("GXCopyDisp(%s, %d)", Ptr(destination), clear);
    if (!destination)
    {
        Log("GXCopyDisp: no destination");
        return;
    }
    uint16_t* target = static_cast<uint16_t*>(destination);
    S().m_lastDisplayCopy = target;
    ++S().m_displayCopiesIssued;
    Issue([=] {
        CopyDisplay(G(), target, clear);
        ++S().m_displayCopiesRun;
    });
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTexCopySrc(%d, %d, %d, %d)", left, top, width, height);
    Issue([=] {
        uint16_t* source = G().m_texSource;
        source[0] = left, source[1] = top, source[2] = width, source[3] = height;
    });
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTexCopyDst(%d, %d, %d, %d)", width, height, format, mipmap);
    Issue([=] {
        G().m_texWidth = width;
        G().m_texHeight = height;
        G().m_texFormat = format;
        G().m_texMipmap = mipmap;
    });
}

void GXCopyTex(void* destination, GXBool clear)
{
    StreamLock lock;
    GX_CALL_LOG("GXCopyTex(%s, %d)", Ptr(destination), clear);
    if (!destination)
    {
        Log("GXCopyTex: no destination");
        return;
    }
    uint8_t* target = static_cast<uint8_t*>(destination);
    Issue([=] { CopyTexture(G(), target, clear); });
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
    return G().m_depth[y * GX_EFB_WIDTH + x];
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
