// Vertex and face buffers: storage limits, the display lists they generate, their attributes, shadow lists,
// and the renderer's tables with references and the deferred release.
#include <atomic>
#include <thread>

#include "RendererFixture.h"
#include "render/RenderVertexBuffer.h"

namespace
{
// Display lists are big-endian, so the high byte comes first on any host. The bytes 0x01 0x2C read
// as 1 x 256 + 44 = 300.
uint16_t BigEndian16(const unsigned char* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

// Each test gets its own renderer from the fixture's SetUp, so the buffer tables start empty and
// the release turn starts at 0. The tests that step through turns count on that.
class BufferTest : public RendererFixture
{
protected:
    // CreateFaceBuffer takes no format, so the field is set by hand before SetSize. The size of
    // the later display list depends on it: a corner takes three indices in NonLighted3D but one
    // in Pos. Pass id when the test has to release the buffer or look it up; otherwise the handle
    // is dropped.
    RenderFaceBuffer* FaceBuffer(RVFormat format, unsigned int faces, SAFEID* id = nullptr)
    {
        SAFEID handle;
        RenderFaceBuffer* buffer = g_renderer->CreateFaceBuffer(handle);
        buffer->m_format = format;
        buffer->SetSize(faces, true);
        if (id)
            *id = handle;
        return buffer;
    }
    // Advances the deferred release by one frame.
    void Frame() { g_renderer->UpdateRenderDataBuffers(); }
};
} // namespace

TEST_F(BufferTest, VertexStorageLimits)
{
    struct CASE
    {
        unsigned int m_count;
        bool m_custom;
        bool m_locks;
    };
    // A buffer with an ordinary layout locks with 2 to 65536 vertices. The top of that range fits
    // 16-bit indices, as vertex 65536 has index 65535. A custom layout is not held to this limit,
    // so its 100000 passes.
    const CASE cases[] = {{1, false, false},
                          {2, false, true},
                          {65536, false, true},
                          {65537, false, false},
                          {100000, true, true}};
    for (const CASE& c : cases)
    {
        SAFEID id;
        RenderVertexBuffer* buffer = g_renderer->CreateVertexBuffer(RVFNonLighted3D, id);
        ASSERT_NE(buffer, nullptr);
        // The layout and its byte size are set before Lock, because it is Lock that creates the
        // storage and applies the limit.
        buffer->m_customLayout = c.m_custom;
        buffer->m_customByteSize = c.m_count;
        // SetSize succeeds for the refused counts too. A caller learns of the refusal only from
        // the null that Lock returns.
        ASSERT_TRUE(buffer->SetSize(c.m_count, true));
        void* data = buffer->Lock(0, c.m_count, false);
        EXPECT_EQ(data != nullptr, c.m_locks) << c.m_count;
        if (data)
        {
            // GX works on 32-byte cache lines, so vertex storage has to start on one.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 32, 0u);
        }
        // Unlock also runs after a Lock that returned null, so it has to cope with a buffer that
        // has no storage.
        buffer->Unlock();
        g_renderer->ReleaseVertexBuffer(id);
    }
    // This is the message of the first case: one vertex, with the 24-byte stride of NonLighted3D
    // (12 position + 4 colour + 8 texture).
    EXPECT_TRUE(Logged("RenderVertexBufferGL::_CreateVertexBuffer - Invalid buffercount of vSize 1 24 0"));
}

TEST_F(BufferTest, SizesOnlyGrowAndAGrownBufferGetsNewStorage)
{
    SAFEID id;
    RenderVertexBuffer* buffer = g_renderer->CreateVertexBuffer(RVFPos, id);
    ASSERT_TRUE(buffer->SetSize(10, true));
    unsigned char* first = static_cast<unsigned char*>(buffer->Lock(0, 10, false));
    ASSERT_NE(first, nullptr);
    // Shrinking is refused with a log entry and leaves the count at 10, so the data already
    // written stays reachable.
    EXPECT_FALSE(buffer->SetSize(5, true));
    EXPECT_TRUE(Logged("RenderDataBuffer::SetSize - Changing size of data would loose data, aborting"));
    EXPECT_EQ(buffer->m_elementCount, 10u);
    // A Pos vertex is 12 bytes, so vertex 3 starts 36 bytes in. The storage is the same as for the
    // first lock.
    EXPECT_EQ(buffer->Lock(3, 1, false), first + 3 * 12) << "a lock points at its first vertex";
    // The refusal shows only in the log and in the unchanged m_format. With storage already laid
    // out in 12-byte vertices, a 24-byte format would misread it.
    buffer->SetVertexFormat(RVFNonLighted3D);
    EXPECT_TRUE(Logged("Can not change vertex format once vertex are built"));
    EXPECT_EQ(buffer->m_format, RVFPos);
    ASSERT_TRUE(buffer->SetSize(20, true));
    EXPECT_NE(buffer->Lock(0, 20, false), nullptr);
    // m_storageCount is read after the Lock that follows the growth. Do not use the pointer in
    // first from here on, as it belongs to the storage for 10 vertices.
    EXPECT_EQ(buffer->m_storageCount, 20u);
    EXPECT_FALSE(buffer->CreateBuffer(nullptr, 4, false, 0)) << "only platform-held buffers";
}

TEST_F(BufferTest, AFaceListIsTheDrawCommandTheCountAndTheIndicesOncePerElementPadded)
{
    RenderFaceBuffer* buffer = FaceBuffer(RVFNonLighted3D, 100);
    unsigned char* list = static_cast<unsigned char*>(buffer->Lock(0, 100, false));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(buffer->m_displayListSize, 1824u) << "3 + 100 x 3 x 3 x 2 = 1803 bytes, padded to 1824";
    std::vector<RenderFace> faces(100);
    // The three corners differ within a face, and the first two also differ from face to face, so
    // a swapped or shifted index shows up. 0xABCD has two unequal bytes and so also reveals a
    // wrong byte order.
    for (int f = 0; f < 100; ++f)
        faces[f] = {
            {static_cast<uint16_t>(f), static_cast<uint16_t>(f + 300), static_cast<uint16_t>(0xABCD)}};
    // The list is filled with 0xEE first, so zeros found in the padding must have been written by
    // GenerateWIIData and cannot be left from fresh storage.
    std::memset(list, 0xEE, buffer->m_displayListSize);
    ASSERT_TRUE(buffer->GenerateWIIData(faces.data()));
    // 0x90 is GX_TRIANGLES with vertex format 0. The 16-bit number after it counts vertices, not
    // faces: 100 x 3 = 300.
    EXPECT_EQ(list[0], 0x90);
    EXPECT_EQ(BigEndian16(list + 1), 300);
    // Face 7's second corner: three copies (position, colour, texture) of index 307.
    const unsigned char* corner = list + 3 + (7 * 3 + 1) * 3 * 2;
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(BigEndian16(corner + 2 * n), 307);
    // The last index of the list: face 99, third corner, third copy. It lies at 3 + 299 x 6 + 4 =
    // 1801, so it fills bytes 1801 and 1802, right before the padding.
    EXPECT_EQ(BigEndian16(list + 3 + (99 * 3 + 2) * 6 + 4), 0xABCD);
    for (uint32_t i = 1803; i < 1824; ++i)
        EXPECT_EQ(list[i], 0) << i;

    // An empty face buffer can be made and sized, but Lock returns null and logs twice, once for
    // the failed creation and once for the failed lock.
    RenderFaceBuffer* empty = FaceBuffer(RVFNonLighted3D, 0);
    EXPECT_EQ(empty->Lock(0, 0, false), nullptr);
    EXPECT_TRUE(Logged("RenderFaceBufferGL::_CreateIndexBuffer - Index buffer is to small to create:0"));
    EXPECT_TRUE(Logged("RenderFaceBuffer::_DirectLockBuffer - could not create index buffer"));
}

TEST_F(BufferTest, ListsOfMoreThan21845FacesAreSplitIntoDrawCommands)
{
    // A draw command holds its vertex count in 16 bits. 21845 faces are 65535 vertices, the
    // largest count that fits; one more face would need 65538. These 43700 faces therefore take
    // two full commands and one of 10 faces.
    const unsigned int faces = 21845 * 2 + 10;
    RenderFaceBuffer* buffer = FaceBuffer(RVFPos, faces);
    unsigned char* list = static_cast<unsigned char*>(buffer->Lock(0, faces, false));
    ASSERT_NE(list, nullptr);
    std::vector<RenderFace> source(faces);
    // Each face uses its own number as its index, so any index read from the list tells which face
    // was written there. The highest, 43699, still fits in 16 bits.
    for (unsigned int f = 0; f < faces; ++f)
        source[f] = {{static_cast<uint16_t>(f), static_cast<uint16_t>(f), static_cast<uint16_t>(f)}};
    ASSERT_TRUE(buffer->GenerateWIIData(source.data()));
    // Pos: one index per vertex, 6 bytes a face.
    const unsigned int draw = 3 + 21845 * 6;
    // Three commands of 3 bytes plus 43700 x 6 bytes make 262209, rounded up to 262240. Padding is
    // added once for the whole list, not after each command, so the second command starts right at
    // byte draw.
    EXPECT_EQ(buffer->m_displayListSize, (3 * 3 + faces * 6 + 31) / 32 * 32);
    EXPECT_EQ(list[0], 0x90);
    EXPECT_EQ(BigEndian16(list + 1), 65535);
    EXPECT_EQ(list[draw], 0x90);
    EXPECT_EQ(BigEndian16(list + draw + 1), 65535);
    EXPECT_EQ(BigEndian16(list + draw + 3), 21845) << "the second command starts at face 21845";
    EXPECT_EQ(list[2 * draw], 0x90);
    EXPECT_EQ(BigEndian16(list + 2 * draw + 1), 30);
    // Face 9 of the third command is face 43690 + 9 = 43699.
    EXPECT_EQ(BigEndian16(list + 2 * draw + 3 + 9 * 6), (21845 * 2 + 9) & 0xFFFF)
        << "and the last face is there";
}

TEST_F(BufferTest, AttributesFromTheVertexFormat)
{
    struct CASE
    {
        RVFormat m_format;
        std::vector<std::pair<GXAttr, unsigned int>> m_attributes;
        unsigned int m_stride;
    };
    // The normal, tangent and skin data get no attribute but still take up room, so offsets jump
    // over them. In ColorLighted3D the colour follows 12 bytes of position and 12 of normal, at
    // 24. In ColorLighted3DTGSkin it follows 12 + 32 + 12 + 16 = 72 bytes.
    const CASE cases[] = {
        {RVFColorLighted3D, {{GX_VA_POS, 0}, {GX_VA_CLR0, 24}, {GX_VA_TEX0, 28}}, 36},
        {RVFLightMapNormalColor, {{GX_VA_POS, 0}, {GX_VA_CLR0, 24}, {GX_VA_TEX0, 28}, {GX_VA_TEX1, 36}}, 44},
        {RVFColorLighted3DTGSkin, {{GX_VA_POS, 0}, {GX_VA_CLR0, 72}, {GX_VA_TEX0, 76}}, 84},
    };
    for (const CASE& c : cases)
    {
        SAFEID id;
        RenderVertexBuffer* buffer = g_renderer->CreateVertexBuffer(c.m_format, id);
        ASSERT_TRUE(buffer->SetAttributeDateFromVformat());
        // This has to be an ASSERT: the loop below indexes m_attributes by the expected count.
        ASSERT_EQ(buffer->m_attributeCount, static_cast<int>(c.m_attributes.size()));
        for (size_t i = 0; i < c.m_attributes.size(); ++i)
        {
            EXPECT_EQ(buffer->m_attributes[i].m_attribute, c.m_attributes[i].first);
            EXPECT_EQ(buffer->m_attributes[i].m_offset, c.m_attributes[i].second);
            EXPECT_EQ(buffer->m_attributes[i].m_stride, c.m_stride);
            EXPECT_EQ(buffer->m_attributes[i].m_type, GX_INDEX16);
        }
    }
    SAFEID id;
    // NullVertex has no GX attributes, so the call fails and leaves the slots free for the next
    // check.
    RenderVertexBuffer* none = g_renderer->CreateVertexBuffer(RVFNullVertex, id);
    EXPECT_FALSE(none->SetAttributeDateFromVformat());
    // Five attributes fit. Repeating GX_VA_POS takes a new slot each time instead of replacing the
    // earlier entry, so the sixth call finds no room and fails.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(none->SetAttributeData(GX_VA_POS, 0, 12, GX_INDEX16, 3));
    EXPECT_FALSE(none->SetAttributeData(GX_VA_POS, 0, 12, GX_INDEX16, 3));
    EXPECT_TRUE(Logged("A vertex buffer requieres more than MAX_ATTRIBUTES_BY_VERTEX attrbiutes"));
}

TEST_F(BufferTest, AShadowListKeepsTheFirstBytesOfEachVertexRecordPaddedTo32)
{
    // A source list of two segments over NonLighted3D vertices (6 bytes a vertex): 10 and 29 vertices.
    RenderFaceBuffer* source = FaceBuffer(RVFNonLighted3D, 20);
    // A custom list takes its size from m_customByteSize, not from the face count, and the test
    // writes its bytes by hand.
    source->m_customDisplayList = true;
    source->m_customByteSize = 256;
    unsigned char* list = static_cast<unsigned char*>(source->Lock(0, 0, false));
    ASSERT_NE(list, nullptr);
    // Offsets mark where segments start, with one more entry for the end: 0, 63 and 63 + 177 =
    // 240, within the 256 bytes.
    int sourceOffsets[3] = {0, 3 + 10 * 6, 3 + 10 * 6 + 3 + 29 * 6};
    list[0] = 0x90;
    list[1] = 0;
    list[2] = 10;
    // Only the low byte of each index is set, to v * 10 + n. Vertex 4 holds 40, 41 and 42, so the
    // shadow list must show 40 and drop the other two.
    for (int v = 0; v < 10; ++v)
        for (int n = 0; n < 3; ++n)
            list[3 + v * 6 + n * 2 + 1] = static_cast<unsigned char>(v * 10 + n);
    list[sourceOffsets[1]] = 0x90;
    list[sourceOffsets[1] + 2] = 29;
    for (int v = 0; v < 29; ++v)
        list[sourceOffsets[1] + 3 + v * 6] = static_cast<unsigned char>(200 + v);

    SAFEID id;
    RenderFaceBuffer* shadow = g_renderer->CreateFaceBuffer(id);
    int targetOffsets[3] = {};
    // Three offsets describe two segments. Of each 6-byte vertex record the first 2 bytes are
    // kept, which is the position index, and that is why the result has format Pos. The new
    // segment starts are written to targetOffsets.
    shadow->GenerateWiiShadowBuffer(source, 3, sourceOffsets, targetOffsets, 6, 2);
    // Segment 0: 3 + 20 bytes and 9 zero bytes; segment 1: 3 + 58 = 61, then 3 zero bytes to 96.
    EXPECT_EQ(targetOffsets[1], 32);
    EXPECT_EQ(targetOffsets[2], 96);
    EXPECT_EQ(shadow->m_format, RVFPos);
    const unsigned char* out = shadow->m_displayList;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(out[3 + 2 * 4 + 1], 40) << "vertex 4's position index";
    EXPECT_EQ(out[23], 0);
    EXPECT_EQ(out[32], 0x90);
    EXPECT_EQ(out[32 + 3 + 2 * 28], 228);

    // A segment ending on a multiple of 32 gets 32 zero bytes: 29 vertices of 1 byte.
    int oneByteTargets[2] = {};
    RenderFaceBuffer* tight = g_renderer->CreateFaceBuffer(id);
    // The offsets need not begin at 0. These two pick out the second segment alone, bytes 63 to
    // 240 of the source.
    int tightSource[2] = {sourceOffsets[1], sourceOffsets[2]};
    tight->GenerateWiiShadowBuffer(source, 2, tightSource, oneByteTargets, 6, 1);
    EXPECT_EQ(oneByteTargets[1], 64);
}

TEST_F(BufferTest, HandlesResolveThroughTheTablesAndStaleOnesToNothing)
{
    SAFEID id;
    RenderVertexBuffer* buffer = g_renderer->CreateVertexBuffer(RVFPos, id);
    EXPECT_EQ(id.GetType(), SAFEIDTYPE_VERTEXBUFFER);
    EXPECT_EQ(buffer->m_id, id);
    EXPECT_EQ(buffer->m_refCount, 1);
    EXPECT_EQ(g_renderer->GetVertexBuffer(id), buffer);
    EXPECT_EQ(g_renderer->GetFaceBuffer(id), nullptr) << "the other table";
    // The serial and type are right, but no buffer has index 5000. The lookup must return null for
    // it.
    SAFEID outside(id.GetSerial(), 5000, SAFEIDTYPE_VERTEXBUFFER);
    EXPECT_EQ(g_renderer->AcquireVertexBuffer(outside), nullptr);
    // The index is right but the serial is not. The serial keeps an old handle from reaching
    // whatever buffer now sits in its slot.
    SAFEID stale(id.GetSerial() + 7, id.GetIndex(), SAFEIDTYPE_VERTEXBUFFER);
    EXPECT_EQ(g_renderer->AcquireVertexBuffer(stale), nullptr);
    g_renderer->ReleaseVertexBuffer(stale); // nothing
    EXPECT_EQ(buffer->m_refCount, 1);
}

TEST_F(BufferTest, ReleasedBuffersWaitForTheirTurnAndASecondReleaseIsRefused)
{
    SAFEID id;
    RenderVertexBuffer* buffer = g_renderer->CreateVertexBuffer(RVFPos, id);
    // Each Frame moves to the next turn and then serves one kind of buffer. From turn 0 the order
    // is faces, textures, vertices, so this buffer is not swept until the third Frame.
    ASSERT_EQ(g_renderer->GetReleaseTurn(), 0);
    g_renderer->ReleaseVertexBuffer(id);
    EXPECT_EQ(g_renderer->GetVertexBuffer(id), nullptr) << "no reference left";
    EXPECT_EQ(g_renderer->AcquireVertexBuffer(id), buffer) << "but still in the table: it comes back";
    EXPECT_EQ(buffer->m_refCount, 1);
    g_renderer->ReleaseVertexBuffer(id);
    g_renderer->ReleaseVertexBuffer(id);
    EXPECT_EQ(buffer->m_refCount, 0) << "the second release of one reference is refused";
    EXPECT_TRUE(Logged("released with no reference left"));

    Frame(); // turn 1: face buffers
    Frame(); // turn 2: textures
    EXPECT_EQ(g_renderer->GetPendingVertexBufferCount(), 0u);
    // Two turns of other kinds have left the buffer in its table. This acquire takes a reference
    // that the next line gives back, so the count is 0 again when the vertex turn comes.
    EXPECT_NE(g_renderer->AcquireVertexBuffer(id), nullptr);
    g_renderer->ReleaseVertexBuffer(id);
    Frame(); // turn 0: vertex buffers
    EXPECT_EQ(g_renderer->GetReleaseTurn(), 0);
    EXPECT_EQ(g_renderer->GetPendingVertexBufferCount(), 1u);
    EXPECT_EQ(g_renderer->AcquireVertexBuffer(id), nullptr) << "swept: its handle is dead";
}

TEST_F(BufferTest, ASweptBufferIsDeletedOnTheSixtyFirstTurnOfItsKindAtSixtyStepsASecond)
{
    // A turn of the kind adds one raw time step to the age, here 1/60 s, so a swept buffer goes
    // after about one second of such steps. The turns of the other kinds add nothing, which makes
    // it 1 + 60 x 3 = 181 frames.
    m_kernel->m_rawDt = 1.0f / 60.0f;
    SAFEID id;
    g_renderer->CreateFaceBuffer(id);
    g_renderer->ReleaseFaceBuffer(id);
    Frame(); // turn 1: swept, first age step
    ASSERT_EQ(g_renderer->GetPendingFaceBufferCount(), 1u);
    int turns = 1;
    // The limit of 100 turns ends the loop if the buffer is never deleted. Three frames bring the
    // face turn round again.
    while (g_renderer->GetPendingFaceBufferCount() == 1 && turns < 100)
    {
        Frame();
        Frame();
        Frame();
        ++turns;
    }
    EXPECT_EQ(turns, 61);
}

TEST_F(BufferTest, ABusyTableLockSkipsItsTurnWithoutWaiting)
{
    m_kernel->m_rawDt = 0.5f;
    SAFEID id;
    g_renderer->CreateFaceBuffer(id);
    g_renderer->ReleaseFaceBuffer(id);
    // held tells the test that the other thread owns the lock, and done tells that thread to give
    // it up. Both are atomic because the two threads poll them.
    std::atomic<bool> held{false}, done{false};
    std::thread loader(
        [&]
        {
            g_renderer->m_faceBufferLock.Enter();
            held = true;
            while (!done)
                std::this_thread::yield();
            g_renderer->m_faceBufferLock.Leave();
        });
    // Without this wait the frame could run before the lock is taken, and the sweep would go
    // ahead.
    while (!held)
        std::this_thread::yield();
    // If the sweep waited for the lock, the test would hang here, since done is set only after
    // this call returns.
    Frame(); // the face turn
    EXPECT_EQ(g_renderer->GetPendingFaceBufferCount(), 0u) << "nothing swept while the lock is busy";
    // done has to be set before join, or the thread would never leave its loop.
    done = true;
    loader.join();
    Frame();
    Frame();
    Frame(); // the next face turn
    ASSERT_EQ(g_renderer->GetPendingFaceBufferCount(), 1u);
    // The age is one step of 0.5 s, so the skipped turn added nothing to it.
    EXPECT_FLOAT_EQ(g_renderer->m_pendingFaceBuffers[0]->m_releaseAge, 0.5f);
}
