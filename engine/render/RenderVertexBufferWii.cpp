// The buffers on GX: storage in the heap "FACE-VERTEX", vertex arrays per attribute, and the display lists of
// face buffers (generated from faces, or shadow lists that keep only the position index of each vertex).
#include <cstring>

#include "foundation/Log.h"
#include "gx/GXHost.h"
#include "os/OS.h"
#include "render/RenderVertexBuffer.h"
#include "render/Renderer.h"

namespace
{
constexpr unsigned long STORAGE_ALIGNMENT = 32;
constexpr unsigned int LIST_ALIGNMENT = 32;
// One command byte followed by a 16-bit vertex count.
constexpr unsigned int DRAW_HEADER_BYTES = 3;

HEAP* FaceVertexHeap()
{
    // Created at the first use and then shared by vertex and face buffers through the renderer's
    // static pointer.
    if (!RENDERER::s_pFACEVERTEXDATAHeap)
        RENDERER::s_pFACEVERTEXDATAHeap = HEAPFACTORY::CreateHeap("FACE-VERTEX", "MEM2");
    return RENDERER::s_pFACEVERTEXDATAHeap;
}

// Writes byte by byte, so neither the host's byte order nor the alignment of the address matters:
// 0x1234 becomes 0x12, 0x34.
void PutBigEndian16(unsigned char* at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value & 0xFF);
}

uint32_t RoundUp32(uint32_t bytes)
{
    // Works because the alignment is a power of two: 33 gives 64, while 32 and 0 stay as they are.
    return (bytes + LIST_ALIGNMENT - 1) & ~(LIST_ALIGNMENT - 1);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Vertex buffers

void* RenderVertexBuffer::PLATFORMDirectLockBuffer(unsigned int first, unsigned int, bool)
{
    // A count changed by SetSize takes effect here. The old storage is freed and not copied, so
    // the vertices have to be written again after a change of size.
    if (m_storage && m_elementCount != m_storageCount)
        PLATFORMDestroyBuffer();
    if (!m_storage)
    {
        // A custom layout is handled as plain bytes: the count becomes the byte size and the
        // stride 1, which makes `first` a byte offset.
        if (m_customLayout)
        {
            m_elementCount = m_customByteSize;
            m_stride = 1;
        }
        // Indices are 16 bits wide, so at most 65536 vertices can be addressed. The limit does not
        // apply to a custom layout, whose count is in bytes.
        if (m_elementCount < 2 || m_stride < 1 || (m_elementCount > MAX_VERTICES && !m_customLayout))
        {
            LOG::e("RenderVertexBufferGL::_CreateVertexBuffer - Invalid buffercount of vSize %d %d %d",
                   m_elementCount, m_stride, m_storageCount);
            return nullptr;
        }
        m_storage = static_cast<unsigned char*>(FaceVertexHeap()->Align(
            STORAGE_ALIGNMENT, static_cast<unsigned long>(m_elementCount) * m_stride, __FILE__, __LINE__));
        if (!m_storage)
            return nullptr;
        // Set only once the memory exists; after a failed allocation the next lock tries again.
        m_storageCount = m_elementCount;
    }
    if (g_renderer)
        ++g_renderer->m_vertexBufferLocks;
    // `first` is not checked against the count. With a stride of 24, vertex 10 starts at byte 240.
    return m_storage + static_cast<size_t>(first) * m_stride;
}

// m_elementCount is kept, so the next lock can build the storage again. Clearing the pointer lets
// the method be called repeatedly.
void RenderVertexBuffer::PLATFORMDestroyBuffer()
{
    if (m_storage)
        FaceVertexHeap()->Deallocate(m_storage);
    m_storage = nullptr;
    m_storageCount = 0;
}

bool RenderVertexBuffer::SetAttributeData(GXAttr attribute, unsigned int offset, unsigned int stride,
                                          GXAttrType type, char bindMask)
{
    // The table is fixed in size: five entries are, for example, a position, a colour and three UV
    // sets. Entries are appended without a search for the same attribute, so a repeated call uses
    // up another place.
    if (m_attributeCount >= MAX_ATTRIBUTES_BY_VERTEX)
    {
        LOG::e("A vertex buffer requieres more than MAX_ATTRIBUTES_BY_VERTEX attrbiutes");
        return false;
    }
    m_attributes[m_attributeCount++] = {attribute, offset, stride, type, bindMask};
    return true;
}

bool RenderVertexBuffer::SetAttributeDateFromVformat()
{
    if (m_format == RVFNullVertex)
    {
        LOG::e("A vertex buffer requieres a valid vertex format to execute SetAttributeDateFromVformat");
        return false;
    }
    const char bind = BIND_ARRAY | BIND_DESCRIPTOR;
    SetAttributeData(GX_VA_POS, 0, m_stride, GX_INDEX16, bind);
    // The offset walks through the vertex in storage order, starting after the 12 bytes of the
    // position. Fields that get no array must still advance it, or the later ones would be read
    // from the wrong place. With a colour and one UV set the offsets are 12 and 16; a normal in
    // front moves them to 24 and 28.
    unsigned int offset = 12;
    if (HasSkinInfo(m_format))
    {
        LOG::l("Skin not supported yet");
        offset += 32;
    }
    if (HasNormal(m_format))
    {
        LOG::l("Normal not supported yet");
        offset += 12;
    }
    if (HasTangent(m_format))
    {
        LOG::l("Tangent not supported yet");
        offset += 16;
    }
    else if (HasTangent3(m_format))
    {
        LOG::l("tangent3 not supported yet");
        offset += 12;
    }
    if (HasDiffuseColor(m_format))
    {
        SetAttributeData(GX_VA_CLR0, offset, m_stride, GX_INDEX16, bind);
        offset += 4;
    }
    if (HasSpecularColor(m_format))
    {
        LOG::l("specular color not supported yet");
        offset += 4;
    }
    unsigned int sets = GetUVLayersCount(m_format);
    // GX has eight texture coordinate attributes, so the loop stops at eight even if the format
    // names more.
    for (unsigned int k = 0; k < sets && k < 8; ++k)
    {
        SetAttributeData(static_cast<GXAttr>(GX_VA_TEX0 + k), offset, m_stride, GX_INDEX16, bind);
        offset += 8;
    }
    return true;
}

void RenderVertexBuffer::BindArray(const ATTRIBUTE& entry) const
{
    // GX takes the stride in 8 bits, so an entry's stride has to stay below 256.
    GXSetArray(entry.m_attribute, m_storage + entry.m_offset, static_cast<uint8_t>(entry.m_stride));
    // The GX reads no index past the array: the storage's end, or in a custom layout (arrays one after the
    // other) the next array's start.
    const size_t storage = m_storage ? static_cast<size_t>(m_storageCount) * m_stride : 0;
    size_t end = storage;
    // With arrays at 0, 600 and 900 in a custom storage of 1000 bytes the bounds are 600, 300 and
    // 100 bytes. In an interleaved buffer the offsets lie inside one vertex and do not end an
    // array, so only the storage's end counts: offset 12 in 2400 bytes leaves 2388.
    if (m_customLayout)
        for (int i = 0; i < m_attributeCount; ++i)
            if (m_attributes[i].m_offset > entry.m_offset && m_attributes[i].m_offset < end)
                end = m_attributes[i].m_offset;
    // An offset at or past the end, or a buffer without storage, gives a size of zero instead of a
    // wrapped subtraction.
    HostGXSetArraySize(entry.m_attribute,
                       end > entry.m_offset ? static_cast<uint32_t>(end - entry.m_offset) : 0);
}

bool RenderVertexBuffer::Bind(int mask)
{
    for (int i = 0; i < m_attributeCount; ++i)
    {
        const ATTRIBUTE& entry = m_attributes[i];
        // The caller's mask can only add to what the entry asks for; a mask of 0 binds just the
        // entry's own choice.
        int bits = mask | entry.m_bindMask;
        if (bits & BIND_ARRAY)
            BindArray(entry);
        if (bits & BIND_DESCRIPTOR)
            GXSetVtxDesc(entry.m_attribute, entry.m_type);
    }
    return true;
}

bool RenderVertexBuffer::BindAttribute(GXAttr attribute, int mask)
{
    for (int i = 0; i < m_attributeCount; ++i)
    {
        const ATTRIBUTE& entry = m_attributes[i];
        // The loop does not stop at the first match, so if an attribute was added twice the later
        // entry wins. An attribute that is not in the table binds nothing and still returns true.
        if (entry.m_attribute != attribute)
            continue;
        int bits = mask | entry.m_bindMask;
        if (bits & BIND_ARRAY)
            BindArray(entry);
        if (bits & BIND_DESCRIPTOR)
            GXSetVtxDesc(entry.m_attribute, entry.m_type);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Face buffers

uint32_t RenderFaceBuffer::DisplayListSize(uint32_t faces, unsigned int elements)
{
    // Rounds up to whole draw commands of at most 21845 faces: 50000 faces need 3. Zero faces
    // still count as one command, so the size is at least 32.
    uint32_t draws = (faces + MAX_FACES_PER_DRAW - 1) / MAX_FACES_PER_DRAW;
    if (draws == 0)
        draws = 1;
    // Each face has three corners and each corner one 2-byte index per element, hence the 6. Ten
    // faces with 3 elements take 3 + 180 = 183 bytes, rounded up to 192.
    return RoundUp32(DRAW_HEADER_BYTES * draws + faces * 6 * elements);
}

void* RenderFaceBuffer::PLATFORMDirectLockBuffer(unsigned int first, unsigned int, bool)
{
    // As with vertices, a changed count throws the old list away, and it must be generated again.
    if (m_displayList && m_elementCount != m_storageCount)
        PLATFORMDestroyBuffer();
    if (!m_displayList)
    {
        if (m_customDisplayList)
            m_elementCount = m_customByteSize;
        if (m_elementCount == 0 || (m_elementCount > MAX_FACES && !m_customDisplayList))
        {
            LOG::e("RenderFaceBufferGL::_CreateIndexBuffer - Index buffer is to small to create:%d",
                   m_elementCount);
            LOG::e("RenderFaceBuffer::_DirectLockBuffer - could not create index buffer");
            return nullptr;
        }
        if (m_customDisplayList)
        {
            // GX wants display lists in multiples of 32 bytes. The rounded size also becomes the
            // element count, so that it equals m_storageCount at the next lock and the list is not
            // rebuilt: 100 bytes become 128 in both.
            m_displayListSize = RoundUp32(m_customByteSize);
            m_elementCount = m_displayListSize;
        }
        else
            m_displayListSize = DisplayListSize(m_elementCount, GetNumberOfElements(m_format));
        m_displayList = static_cast<unsigned char*>(
            FaceVertexHeap()->Align(STORAGE_ALIGNMENT, m_displayListSize, __FILE__, __LINE__));
        if (!m_displayList)
        {
            // Without a list the size has to read zero, since other methods check against it.
            m_displayListSize = 0;
            return nullptr;
        }
        m_storageCount = m_elementCount;
    }
    return m_displayList + static_cast<size_t>(first) * sizeof(RenderFace);
}

void RenderFaceBuffer::PLATFORMDestroyBuffer()
{
    if (m_displayList)
        FaceVertexHeap()->Deallocate(m_displayList);
    m_displayList = nullptr;
    m_storageCount = 0;
    m_displayListSize = 0;
}

bool RenderFaceBuffer::GenerateWIIData(const RenderFace* faces)
{
    if (!m_displayList || !faces)
        return false;
    unsigned int elements = GetNumberOfElements(m_format);
    // Count or format may have changed since the lock that sized the list; a list made for fewer
    // elements would be overrun by the loops below.
    if (DisplayListSize(m_elementCount, elements) > m_displayListSize)
        return false;
    unsigned char* out = m_displayList;
    // A draw command counts its vertices in 16 bits: a large list is cut into several commands.
    for (uint32_t done = 0; done < m_elementCount;)
    {
        uint32_t faceCount = m_elementCount - done;
        // 50000 faces are written as commands of 21845, 21845 and 6310 faces.
        if (faceCount > MAX_FACES_PER_DRAW)
            faceCount = MAX_FACES_PER_DRAW;
        *out++ = static_cast<unsigned char>(GX_TRIANGLES) | static_cast<unsigned char>(GX_VTXFMT0);
        PutBigEndian16(out, static_cast<uint16_t>(faceCount * 3));
        out += 2;
        for (uint32_t f = done; f < done + faceCount; ++f)
            for (int corner = 0; corner < 3; ++corner)
                for (unsigned int n = 0; n < elements; ++n)
                {
                    // All the attributes of a corner share one index, so it is repeated once per
                    // element: index 5 with 3 elements gives 0005 0005 0005.
                    PutBigEndian16(out, faces[f].m_index[corner]);
                    out += 2;
                }
        done += faceCount;
    }
    // Zero bytes are no-operation commands for GX, so the padding up to the rounded size draws
    // nothing.
    std::memset(out, 0, m_displayListSize - static_cast<uint32_t>(out - m_displayList));
    // GX reads main memory, not the processor's cache, so the list has to be written back before
    // it is called.
    DCFlushRange(m_displayList, m_displayListSize);
    return true;
}

void RenderFaceBuffer::GenerateWiiShadowBuffer(RenderFaceBuffer* source, int offsetCount, int* sourceOffsets,
                                               int* targetOffsets, int a, int b)
{
    // `a` is the size in bytes of one vertex in the source list and `b` how many of its leading
    // bytes are kept, so `b` may not exceed `a`.
    if (!source || offsetCount < 1 || !sourceOffsets || !targetOffsets || a <= 0 || b < 0 || b > a)
        return;
    targetOffsets[0] = 0;
    for (int i = 0; i + 1 < offsetCount; ++i)
    {
        // The count comes from the segment's length and not from its header, so trailing padding
        // can count as a vertex. For a segment of 192 bytes with a = 6 and b = 2 it is 189 / 6 =
        // 31; the target then ends at 3 + 62 = 65 and the next segment starts at 96. An end
        // already on a multiple of 32 still gets 32 more.
        int vertices = (sourceOffsets[i + 1] - sourceOffsets[i] - static_cast<int>(DRAW_HEADER_BYTES)) / a;
        int end = targetOffsets[i] + static_cast<int>(DRAW_HEADER_BYTES) + vertices * b;
        targetOffsets[i + 1] =
            end + (static_cast<int>(LIST_ALIGNMENT) - end % static_cast<int>(LIST_ALIGNMENT));
    }
    // These fields must be set before Lock, which refuses a buffer not held by the platform and
    // takes the list's size from them.
    m_customDisplayList = true;
    m_customByteSize = static_cast<unsigned int>(targetOffsets[offsetCount - 1]);
    m_format = RVFPos;
    m_platformHeld = true;
    unsigned char* target = static_cast<unsigned char*>(Lock(0, 0, false));
    const unsigned char* list = static_cast<const unsigned char*>(source->Lock(0, 0, false));
    // The last offset is the end of the last segment, so this one test keeps the copy inside the
    // source list, provided the offsets ascend.
    if (!target || !list || static_cast<uint32_t>(sourceOffsets[offsetCount - 1]) > source->m_displayListSize)
    {
        LOG::e("RenderFaceBuffer::GenerateWiiShadowBuffer> the source list does not hold its segments");
        source->Unlock();
        Unlock();
        return;
    }
    for (int i = 0; i + 1 < offsetCount; ++i)
    {
        const unsigned char* in = list + sourceOffsets[i];
        unsigned char* out = target + targetOffsets[i];
        int vertices = (sourceOffsets[i + 1] - sourceOffsets[i] - static_cast<int>(DRAW_HEADER_BYTES)) / a;
        // Command and vertex count are taken over unchanged: the shadow list draws the same
        // vertices with fewer indices each.
        std::memcpy(out, in, DRAW_HEADER_BYTES);
        out += DRAW_HEADER_BYTES;
        in += DRAW_HEADER_BYTES;
        for (int v = 0; v < vertices; ++v)
        {
            // The kept bytes are the first ones of each vertex, where the position index stands.
            std::memcpy(out, in + v * a, static_cast<size_t>(b));
            out += b;
        }
        std::memset(out, 0, static_cast<size_t>(target + targetOffsets[i + 1] - out));
    }
    DCFlushRange(target, m_displayListSize);
    source->Unlock();
    Unlock();
}
