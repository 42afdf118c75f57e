// The state calls of the vertex side as commands: transforms, viewport and scissor, vertex descriptors and
// formats, primitives (immediate and display lists), colour channels and lights.
#include "gx/GXCommands.h"
#include "gx/GXHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace gx;

// --- transforms, viewport, scissor ---

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetViewport(%g, %g, %g, %g, %g, %g)", left, top, width, height, nearZ, farZ);
    // The lambda captures its arguments by value, so the command does not depend on this call's
    // stack frame and can run after the call has returned. The other state calls here follow the
    // same pattern.
    Issue([=] {
        float* viewport = ChangedVertex().m_viewport;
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
        // The comparison is made on the full 32 bits before narrowing. Narrowing first would turn
        // 70000 into 4464 and let it pass as a small coordinate.
        auto clampTo = [](uint32_t value, uint32_t limit) { return static_cast<uint16_t>(value < limit ? value : limit); };
        uint16_t* scissor = Pixel().m_scissor;
        scissor[0] = clampTo(left, GX_EFB_WIDTH);
        scissor[1] = clampTo(top, GX_EFB_HEIGHT);
        // The stored rectangle is left, top, right, bottom, not a width and height. With an EFB
        // 640 wide, left 600 and width 100 give a right edge of 700, which is stored as 640.
        scissor[2] = clampTo(left + width, GX_EFB_WIDTH);
        scissor[3] = clampTo(top + height, GX_EFB_HEIGHT);
    });
}

void GXSetZScaleOffset(float scale, float offset)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetZScaleOffset(%g, %g)", scale, offset);
    Issue([=] {
        ChangedVertex().m_zScale = scale;
        ChangedVertex().m_zOffset = offset;
    });
}

void GXSetClipMode(GXClipMode mode)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetClipMode(%d)", mode);
    Issue([=] { ChangedVertex().m_clip = mode == GX_CLIP_ENABLE; });
}

void GXSetProjection(const Mtx44 m, GXProjectionType type)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetProjection(%s, %d)", Ptr(m), type);
    // An array parameter is really a pointer, so capturing `m` would keep only the caller's
    // address. Wrapped in a struct, the sixteen floats themselves are copied into the command, and
    // the caller may reuse its matrix at once.
    struct Matrix44
    {
        float m[4][4];
    } copy;
    std::memcpy(copy.m, m, sizeof(copy.m));
    Issue([=] { std::memcpy(ChangedVertex().m_projection, copy.m, sizeof(copy.m)); });
}

void GXLoadPosMtxImm(const Mtx m, uint32_t id)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadPosMtxImm(%s, %u)", Ptr(m), id);
    // The id is a row number in m_matrices, three rows to a matrix, so the highest id accepted
    // must still leave room for two more rows after it.
    if (id > GX_PNMTX9)
    {
        Log("GXLoadPosMtxImm: no position matrix %u", id);
        return;
    }
    const Matrix34 copy = CopyMatrix(m, 3);
    // Id 3 fills rows 3 to 5. GXLoadTexMtxImm writes its ordinary matrices into this same array,
    // so the ids of both calls share one numbering.
    Issue([=] { std::memcpy(ChangedVertex().m_matrices[id], copy.m, sizeof(copy.m)); });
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
        // Normal matrices are stored three columns wide, so the fourth column of the 3x4 input is
        // left out. The differing row lengths are why this copies element by element where the
        // position matrix takes one memcpy.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                ChangedVertex().m_normalMatrices[id + row][column] = copy.m[row][column];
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
    // What is kept is the row number, not a copy of the matrix: id 6 stands for the matrix
    // starting at row 6 of m_matrices, where GXLoadPosMtxImm puts it for the same id.
    Issue([=] { ChangedVertex().m_currentMatrix = id; });
}

void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadTexMtxImm(%s, %u, %d)", Ptr(m), id, type);
    // Ids from GX_PTTEXMTX0 up address a separate memory, m_postMatrices. Lower ids address
    // m_matrices, including the rows of the position matrices, so a position id given here is
    // accepted and overwrites that matrix.
    const bool post = id >= GX_PTTEXMTX0;
    if ((!post && (id > GX_TEXMTX9 || id < GX_PNMTX0)) || (post && id > GX_PTTEXMTX19))
    {
        Log("GXLoadTexMtxImm: no texture matrix %u", id);
        return;
    }
    // Only an ordinary matrix can be loaded as 2x4; a post matrix takes three rows whatever the
    // type says. After a 2x4 load the third row of the slot keeps its previous contents.
    const int rows = !post && type == GX_MTX2x4 ? 2 : 3;
    const Matrix34 copy = CopyMatrix(m, rows);
    Issue([=] {
        VertexState& vertex = ChangedVertex();
        // Both arrays are addressed as rows of four floats, so adding to the pointer steps by
        // whole rows. Post ids are first made relative to their own memory: GX_PTTEXMTX0 + 3
        // becomes row 3.
        float(*memory)[4] = post ? vertex.m_postMatrices + (id - GX_PTTEXMTX0) : vertex.m_matrices + id;
        std::memcpy(memory, copy.m, sizeof(float) * 4 * rows);
    });
}

void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType func, GXTexGenSrc source, uint32_t mtx,
                       GXBool normalize, uint32_t postMtx)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetTexCoordGen2(%d, %d, %d, %u, %d, %u)", coord, func, source, mtx, normalize, postMtx);
    // The cast folds two checks into one, since a negative value becomes a very large unsigned
    // number and fails the same comparison.
    if (static_cast<unsigned>(coord) >= GX_MAX_TEXCOORD)
    {
        Log("GXSetTexCoordGen2: no texture coordinate %d", coord);
        return;
    }
    // The first matrix must come from the ordinary ids and the second from the post ids. If either
    // is out of range the whole call is dropped, and the coordinate keeps the generator it had.
    if (mtx > GX_IDENTITY || postMtx < GX_PTTEXMTX0 || postMtx > GX_PTIDENTITY)
    {
        Log("GXSetTexCoordGen2: bad matrix %u / %u", mtx, postMtx);
        return;
    }
    Issue([=] {
        TexGen& texGen = ChangedVertex().m_texGens[coord];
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
    // Too large a count is lowered, not refused, so a count of 9 still sets 8. This has to come
    // before Issue, because the command captures the value as it stands there.
    if (count > GX_MAX_TEXCOORD)
    {
        Log("GXSetNumTexGens: %d is more than 8", count);
        count = GX_MAX_TEXCOORD;
    }
    Issue([=] { ChangedVertex().m_numTexGens = count; });
}

// --- vertices and primitives ---

void GXClearVtxDesc()
{
    StreamLock lock;
    GX_CALL_LOG("GXClearVtxDesc()");
    Issue([] { std::memset(ChangedVertex().m_desc, 0, sizeof(VertexState::m_desc)); });
}

void GXSetVtxDesc(GXAttr attribute, GXAttrType type)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetVtxDesc(%d, %d)", attribute, type);
    if (!CheckAttribute(attribute, "GXSetVtxDesc") || static_cast<unsigned>(type) > GX_INDEX16)
        return;
    Issue([=] { ChangedVertex().m_desc[attribute] = static_cast<uint8_t>(type); });
}

void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint8_t frac)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetVtxAttrFmt(%d, %d, %d, %d, %d)", format, attribute, count, type, frac);
    if (static_cast<unsigned>(format) >= GX_MAX_VTXFMT || !CheckAttribute(attribute, "GXSetVtxAttrFmt"))
        return;
    Issue([=] {
        // Only the low five bits of the fraction are kept, giving 0 to 31; a value of 33 would be
        // stored as 1.
        ChangedVertex().m_format[format][attribute] = {static_cast<uint8_t>(count), static_cast<uint8_t>(type),
                                                    static_cast<uint8_t>(frac & 31)};
    });
}

void GXSetArray(GXAttr attribute, const void* base, uint8_t stride)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetArray(%d, %s, %d)", attribute, Ptr(base), stride);
    if (!CheckAttribute(attribute, "GXSetArray"))
        return;
    // Only the address is recorded, so the array has to stay in place for as long as commands may
    // read vertices from it. The assignment replaces the whole entry, and with it a size given
    // earlier: HostGXSetArraySize must therefore be called after GXSetArray for the same
    // attribute.
    Issue([=] { ChangedVertex().m_arrays[attribute] = {static_cast<const uint8_t*>(base), stride, 0}; });
}

void HostGXSetArraySize(GXAttr attribute, uint32_t bytes)
{
    StreamLock lock;
    if (!CheckAttribute(attribute, "HostGXSetArraySize"))
        return;
    Issue([=] { ChangedVertex().m_arrays[attribute].m_size = bytes; });
}

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount)
{
    // The primitive being written is the issuing thread's alone, as its vertex data is (WriteValues): GXBegin
    // issues no command, and takes the lock only for the call log.
    if (S().m_logEnabled)
    {
        StreamLock lock;
        CallLog("GXBegin(%d, %d, %d)", type, format, vertexCount);
    }
    Stream& stream = S();
    // A primitive left open is reported but not drawn. The lines below replace its type, format
    // and count and rewind the write position, so the vertex bytes written for it are lost.
    if (stream.m_inBegin)
        Log("GXBegin: the previous primitive was not ended");
    stream.m_inBegin = true;
    stream.m_primitive = static_cast<uint8_t>(type);
    stream.m_format = static_cast<uint8_t>(format & 7);
    stream.m_count = vertexCount;
    // The room spans the whole of m_immediate, so a new primitive starts again at its first byte.
    // GXEnd copies the written part into m_vertexData and then empties the room.
    g_hostGXVertexRoom.m_write = stream.m_immediate.data();
    g_hostGXVertexRoom.m_writeEnd = g_hostGXVertexRoom.m_write + stream.m_immediate.size();
}

namespace
{
// Draws an immediate primitive of `size` bytes of vertex data at stream offset `offset`.
void DrawImmediate(uint8_t primitive, uint8_t format, uint16_t count, size_t offset, size_t size)
{
    size_t used = 0;
    Stream& running = S();
    running.m_vertexConsumed = offset + size;
    // Offsets count from the beginning of the stream, while m_vertexData holds it from
    // m_vertexBase on. With a base of 1000, offset 1060 is byte 60 of the buffer.
    const uint8_t* data = running.m_vertexData.data() + (offset - running.m_vertexBase);
    // The size comes from what was written and `used` from what the draw took. If four vertices
    // take 48 bytes but 60 were written, the two differ and the mismatch is logged.
    if (!DrawPrimitive(G(), primitive, format, count, data, size, false, &used) || used != size)
        Log("GXEnd: the vertex data (%zu bytes) does not match %d vertices of the descriptor", size, count);
}

// A new point run of one step `word` (of `bytes` of vertex data, just added where it is a primitive, where
// the run's data start). Apart from the steps added to an open run, which are far more (sprites open one a
// batch and add two steps a sprite): theirs is then the short path of a few loads and stores.
[[gnu::noinline]] void OpenPointRun(Stream& stream, uint64_t word, uint32_t bytes)
{
    // The step's bytes are already in the stream, so the run begins that far before its end. With
    // a base of 1000 and 66 bytes held, a six-byte primitive starts the run at 1060; a size step,
    // having no bytes, starts it at 1066, where the next point's data will go.
    const PointRun run = {stream.m_vertexBase + stream.m_vertexData.size() - bytes, 0};
    const size_t offset = stream.m_payload.size();
    stream.m_payload.resize(offset + POINT_RUN_WORDS + 1);
    std::memcpy(stream.m_payload.data() + offset, &run, sizeof(run));
    stream.m_payload[offset + POINT_RUN_WORDS] = word;
    // The command has no function, just the place of the run in the payload. It is kept as an
    // offset because the payload may move in memory as it grows.
    stream.m_commands.push_back({nullptr, offset});
    stream.m_pointRunOpen = true;
    stream.m_pointRunFirst = stream.m_issued;
}

// A point size or a point primitive (whose vertex data were just added to the stream) issued as a step of
// the open point run, or of a new one.
inline void IssuePointStep(const PointStep& step)
{
    Stream& stream = S();
    uint64_t word;
    std::memcpy(&word, &step, sizeof(word));
    // A step may join the run only if nothing else was issued since its last step, which keeps
    // commands in order and the steps adjacent in the payload, and if none of the run has been
    // executed. For a run of steps 40 to 42, m_pointRunEnd is 43: it can grow while m_issued is 43
    // and m_executed is at most 40. Otherwise a new run is opened.
    if (stream.m_pointRunOpen && stream.m_pointRunEnd == stream.m_issued &&
        stream.m_executed <= stream.m_pointRunFirst)
        stream.m_payload.push_back(word);
    else
        OpenPointRun(stream, word, step.m_bytes);
    stream.m_pointRunEnd = stream.m_issued + 1;
    CountIssued(stream);
}
} // namespace

// Runs at most `limit` further steps and returns whether the run is finished. Progress is kept in
// the header at the front of the payload, so the next call resumes there: ten steps with a limit
// of 4 take three calls, covering steps 0 to 3, 4 to 7, and 8 and 9.
bool gx::RunPointSteps(uint64_t* payload, size_t stepCount, size_t limit)
{
    PointRun run;
    std::memcpy(&run, payload, sizeof(run));
    const PointStep* const steps = reinterpret_cast<const PointStep*>(payload + POINT_RUN_WORDS);
    // Comparing the steps left with the limit, instead of adding first and limit, avoids an
    // overflow when the limit is very large.
    const size_t first = run.m_done, last = stepCount - first > limit ? first + limit : stepCount;
    Stream& running = S();
    for (size_t at = first; at < last;)
    {
        const uint8_t* const data = running.m_vertexData.data() + (run.m_vertexOffset - running.m_vertexBase);
        // The return value is the number of steps handled, which may be less than offered. The
        // step it stops at is then drawn by DrawImmediate below, so each turn of the loop advances
        // by at least one step or ends it.
        const size_t ran = DrawPointSteps(G(), steps + at, last - at, data,
                                          running.m_vertexData.data() + running.m_vertexData.size());
        for (size_t i = at; i < at + ran; ++i)
            run.m_vertexOffset += steps[i].m_format == POINT_SIZE_STEP ? 0 : steps[i].m_bytes;
        at += ran;
        if (at == last)
            break;
        // A primitive drawn alone.
        DrawImmediate(GX_POINTS, steps[at].m_format, steps[at].m_count, run.m_vertexOffset,
                      steps[at].m_bytes);
        run.m_vertexOffset += steps[at++].m_bytes;
    }
    running.m_vertexConsumed = run.m_vertexOffset;
    // Steps are counted singly here, just as IssuePointStep counts them when issuing, so that
    // m_executed and m_issued can be compared.
    running.m_executed += last - first;
    run.m_done = last;
    std::memcpy(payload, &run, sizeof(run));
    return last == stepCount;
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
    // This is taken before the bytes are appended, so it is the stream offset at which this
    // primitive's data will begin.
    const size_t offset = stream.m_vertexBase + stream.m_vertexData.size();
    const size_t size = ImmediateBytes(stream);
    g_hostGXVertexRoom = {};
    // A short primitive's bytes (a sprite's six) are copied as sixteen at once, those past them then dropped.
    constexpr size_t SHORT_BYTES = 16;
    // The second condition keeps the fixed sixteen-byte read inside m_immediate. For six bytes
    // added at position 100, the buffer grows to 116 and is then cut back to 106.
    if (size <= SHORT_BYTES && stream.m_immediate.size() >= SHORT_BYTES)
    {
        const size_t at = stream.m_vertexData.size();
        stream.m_vertexData.insert(stream.m_vertexData.end(), stream.m_immediate.begin(),
                                   stream.m_immediate.begin() + SHORT_BYTES);
        stream.m_vertexData.resize(at + size);
    }
    else
        stream.m_vertexData.insert(stream.m_vertexData.end(), stream.m_immediate.begin(),
                                   stream.m_immediate.begin() + size);
    // The next GXBegin overwrites these fields of the stream, so the command needs its own copies.
    const uint8_t primitive = stream.m_primitive, format = stream.m_format;
    const uint16_t count = stream.m_count;
    // The low three bits of the primitive are ignored in this test. Points become steps of a run,
    // whose byte count is a 32-bit field, hence the size limit; other primitives are issued as
    // commands of their own.
    if ((primitive & 0xF8) == GX_POINTS && size <= UINT32_MAX)
    {
        IssuePointStep({static_cast<uint32_t>(size), count, format, 0});
        return;
    }
    Issue([=] { DrawImmediate(primitive, format, count, offset, size); });
}

// The element type follows the parameters, so the function called decides how many bytes are
// added: three floats are 12, three int16_t are 6, three uint8_t are 3. The calls must match the
// descriptor and format in width and order, because the data carry no types of their own.
void GXPosition3f32(float x, float y, float z) { WriteValues({x, y, z}); }
void GXPosition2f32(float x, float y) { WriteValues({x, y}); }
void GXPosition3s16(int16_t x, int16_t y, int16_t z) { WriteValues({x, y, z}); }
void GXPosition2s16(int16_t x, int16_t y) { WriteValues({x, y}); }
void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z) { WriteValues({x, y, z}); }
void GXPosition1x8(uint8_t index) { WriteValues({index}); }
void GXNormal3f32(float x, float y, float z) { WriteValues({x, y, z}); }
void GXNormal1x8(uint8_t index) { WriteValues({index}); }
void GXColor1u32(uint32_t rgba)
{
    // Shifting fixes the order as r, g, b, a whatever the host's byte order: 0x11223344 writes 11,
    // 22, 33, 44, the same as GXColor4u8 with those four values.
    WriteValues<uint8_t>({static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                          static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)});
}
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { WriteValues({r, g, b, a}); }
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b) { WriteValues({r, g, b}); }
void GXColor1x8(uint8_t index) { WriteValues({index}); }
void GXTexCoord2f32(float s, float t) { WriteValues({s, t}); }
void GXTexCoord2s16(int16_t s, int16_t t) { WriteValues({s, t}); }
void GXTexCoord2u16(uint16_t s, uint16_t t) { WriteValues({s, t}); }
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
    // Misalignment is only reported, and the list is still issued.
    if ((reinterpret_cast<uintptr_t>(list) & 31) || (byteSize & 31))
        Log("GXCallDisplayList: the list start or size is not a multiple of 32");
    const uint8_t* bytes = static_cast<const uint8_t*>(list);
    // The command holds the list's address, not its contents, so the list must stay unchanged in
    // memory until the command has run.
    Issue([=] { ExecuteDisplayList(G(), bytes, byteSize); });
}

void GXSetPointSize(uint8_t pointSize, GXTexOffset texOffset)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetPointSize(%d, %d)", pointSize, texOffset);
    // A size change travels as a step with no vertex bytes, its size in the count field and
    // POINT_SIZE_STEP in the format field. It thus stays in order with the points around it. That
    // marker must lie outside 0 to 7, the formats GXBegin can store.
    IssuePointStep({0, pointSize, POINT_SIZE_STEP, static_cast<uint8_t>(texOffset)});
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
        uint8_t& bits = ChangedVertex().m_pointTexOffsetsOn;
        // One bit stands for each coordinate. For coordinate 2 the mask is 4, so bits 0001 become
        // 0101 when enabled and return to 0001 when disabled.
        bits = static_cast<uint8_t>(pointEnable ? bits | (1u << coord) : bits & ~(1u << coord));
    });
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
    Issue([=] { ChangedVertex().m_numChans = count; });
}

void GXSetChanCtrl(GXChannelID channel, GXBool enable, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetChanCtrl(%d, %d, %d, %d, %u, %d, %d)", channel, enable, ambientSource, materialSource,
                lightMask, diffuse, attenuation);
    // Slots 0 and 1 are the colour channels, 2 and 3 their alphas. The two values are a pair of
    // slots, not a range: GX_COLOR1A1 writes 1 and 3 and leaves 2 alone. For a single channel both
    // are equal and the same slot is written twice.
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
                              static_cast<uint8_t>(lightMask & 0xFF)};
    Issue([=] {
        ChangedVertex().m_channels[first] = ctrl;
        ChangedVertex().m_channels[last] = ctrl;
    });
}

namespace
{
// Colour channels take r, g, b, alpha channels a; the paired ids take all four.
void SetChannelColor(GXChannelID channel, GXColor color, GXColor* colors, const char* caller)
{
    // This runs inside the issued command, so an unknown channel is logged when the command
    // executes, not when the caller makes the call.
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
    // Components that are not selected keep their values: GX_ALPHA0 with {10, 20, 30, 40} turns
    // {1, 2, 3, 4} into {1, 2, 3, 40}.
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
    Issue([=] { SetChannelColor(channel, color, ChangedVertex().m_ambient, "GXSetChanAmbColor"); });
}

void GXSetChanMatColor(GXChannelID channel, GXColor color)
{
    StreamLock lock;
    GX_CALL_LOG("GXSetChanMatColor(%d, %d, %d, %d, %d)", channel, color.r, color.g, color.b, color.a);
    Issue([=] { SetChannelColor(channel, color, ChangedVertex().m_material, "GXSetChanMatColor"); });
}

void GXLoadLightObjImm(const GXLightObj* light, GXLightID id)
{
    StreamLock lock;
    GX_CALL_LOG("GXLoadLightObjImm(%s, %d)", Ptr(light), id);
    int index = 0;
    // A light id is a single bit, turned here into its position: id 8 gives index 3. Zero, or an
    // id with several bits set, matches nothing, leaves the index at 8 and is refused below.
    while (index < 8 && id != (1 << index))
        ++index;
    if (!light || index == 8)
    {
        Log("GXLoadLightObjImm: no light %d", id);
        return;
    }
    // The light is copied after the null check and before issuing, so the caller may change or
    // discard its object as soon as this returns.
    const GXLightObj copy = *light;
    Issue([=] { ChangedVertex().m_lights[index] = copy; });
}
