// The console mesh reader: the layout is checked whole against the file size, then the buffers are made.
#include "animation/KorvanCalMesh.h"

#include <cmath>
#include <cstring>

#include "foundation/Log.h"
#include "os/OS.h"
#include "render/RenderVertexBuffer.h"
#include "render/Renderer.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

namespace
{
// Compared byte for byte with the start of the file, so it needs no byte-order conversion. A file
// without these four bytes is read as the older layout, not refused.
const char MESH_MAGIC[4] = {'C', 'M', 'F', 'w'};

uint32_t ReadBigWord(const uint8_t* p)
{
    // Each byte is widened before its shift, because a plain byte would be promoted to a signed
    // int and 24 bits could shift into its sign. Reading byte by byte also works on either host
    // byte order and at unaligned addresses.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

float ReadBigFloat(const uint8_t* p)
{
    uint32_t bits = ReadBigWord(p);
    float value;
    // Copying the bits keeps the stored pattern; a cast from the integer would convert its numeric
    // value instead.
    std::memcpy(&value, &bits, 4);
    return value;
}

// S + 1 offsets at `at`, rising, the last one the size of the data after them; false when anything passes
// the end of the file.
bool ReadOffsetTable(const uint8_t* data, uint64_t size, uint64_t at, uint32_t submeshes, uint32_t& dataSize)
{
    uint64_t tableBytes = 4 * (static_cast<uint64_t>(submeshes) + 1);
    if (at + tableBytes > size)
        return false;
    // With two submeshes and offsets 0, 64, 160, submesh 0 covers bytes 0 to 63, submesh 1 bytes
    // 64 to 159, and dataSize becomes 160. Equal neighbours are accepted and describe an empty
    // submesh.
    uint32_t previous = 0;
    for (uint64_t i = 0; i <= submeshes; ++i)
    {
        uint32_t offset = ReadBigWord(data + at + 4 * i);
        if (offset < previous)
            return false;
        previous = offset;
    }
    dataSize = previous;
    return at + tableBytes + dataSize <= size;
}

bool IsWholeNumber(float value)
{
    // The upper bound is 2^24, below which a float represents each whole number exactly, so the
    // later casts to integers lose nothing. NaN and infinities fail the first test.
    return std::isfinite(value) && value >= 0.0f && value < 16777216.0f && std::floor(value) == value;
}

// For each of V vertices: a count n, then n (bone index, weight) pairs inside the table.
bool InfluencesFit(const uint8_t* table, uint32_t bytes, uint32_t vertices)
{
    // Positions here count floats, not bytes. For two vertices, the table 1, 5, 1.0, 2, 0, 0.5, 3,
    // 0.5 has 8 floats: the first vertex moves the position from 0 to 3, the second from 3 to 8,
    // which just fits. Floats left over after the last vertex are accepted.
    uint64_t floats = bytes / 4;
    uint64_t at = 0;
    for (uint32_t v = 0; v < vertices; ++v)
    {
        if (at >= floats)
            return false;
        float count = ReadBigFloat(table + 4 * at++);
        // Checking the room for all pairs here lets the loop below read its bone indexes without a
        // bounds test. The weights are not examined.
        if (!IsWholeNumber(count) || at + 2 * static_cast<uint64_t>(count) > floats)
            return false;
        for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i, at += 2)
        {
            if (!IsWholeNumber(ReadBigFloat(table + 4 * at)))
                return false;
        }
    }
    return true;
}
} // namespace

// Walks the file front to back with a 64-bit position, so products of 32-bit counts cannot wrap
// before they are compared with the file size. Each range is checked before it is read, and the
// order of the steps follows the order of the parts in the file. On an error the layout keeps
// whatever was filled in up to that point.
CALMESHERROR ParseConsoleMeshLayout(const uint8_t* data, std::size_t size, CALMESHLAYOUT& layout)
{
    layout = CALMESHLAYOUT();
    layout.m_fileSize = static_cast<uint32_t>(size);
    const uint64_t fileSize = size;
    if (!data || size < 16 || size > 0xFFFFFFFFu)
        return CALMESH_CUT;
    layout.m_hasMagic = std::memcmp(data, MESH_MAGIC, 4) == 0;
    // The magic brings a 12-byte prefix, of which only the first four bytes are examined. The four
    // counts then start at byte 12, or at byte 0 in the older layout.
    uint64_t header = layout.m_hasMagic ? 12 : 0;
    if (header + 16 > fileSize)
        return CALMESH_CUT;
    layout.m_submeshCount = ReadBigWord(data + header);
    layout.m_vertexCount = ReadBigWord(data + header + 4);
    layout.m_texCoordSetCount = ReadBigWord(data + header + 8);
    layout.m_uvCount = ReadBigWord(data + header + 12);
    if (layout.m_texCoordSetCount != 1 && layout.m_texCoordSetCount != 2)
        return CALMESH_FORMAT;

    uint64_t at = header + 16;
    layout.m_vertexDataOffset = static_cast<uint32_t>(at);
    // With 100 vertices and 120 texture coordinates this adds 2400 + 960 = 3360 bytes. In the
    // older layout the influence size word then lies at 16 + 3360 = 3376.
    at += 24 * static_cast<uint64_t>(layout.m_vertexCount) + 8 * static_cast<uint64_t>(layout.m_uvCount);
    if (at + 4 > fileSize)
        return CALMESH_CUT;
    layout.m_influenceSize = ReadBigWord(data + at);
    at += 4;
    layout.m_influenceOffset = static_cast<uint32_t>(at);
    if (at + layout.m_influenceSize > fileSize)
        return CALMESH_CUT;
    if (layout.m_influenceSize % 4 != 0 ||
        !InfluencesFit(data + at, layout.m_influenceSize, layout.m_vertexCount))
        return CALMESH_BAD_INFLUENCES;
    at += layout.m_influenceSize;

    layout.m_faceOffsetsOffset = static_cast<uint32_t>(at);
    // The helper gives one answer for several failures, so the table's end is computed again: a
    // table that itself passes the end of the file is a cut file, while falling offsets or data
    // that passes the end count as bad offsets.
    if (!ReadOffsetTable(data, fileSize, at, layout.m_submeshCount, layout.m_faceDataSize))
        return at + 4 * (static_cast<uint64_t>(layout.m_submeshCount) + 1) > fileSize ? CALMESH_CUT
                                                                                      : CALMESH_BAD_OFFSETS;
    at += 4 * (static_cast<uint64_t>(layout.m_submeshCount) + 1) + layout.m_faceDataSize;
    if (layout.m_hasMagic)
    {
        layout.m_shadowOffsetsOffset = static_cast<uint32_t>(at);
        if (!ReadOffsetTable(data, fileSize, at, layout.m_submeshCount, layout.m_shadowDataSize))
            return at + 4 * (static_cast<uint64_t>(layout.m_submeshCount) + 1) > fileSize
                       ? CALMESH_CUT
                       : CALMESH_BAD_OFFSETS;
    }
    return CALMESH_OK;
}

namespace
{
std::vector<uint32_t> ReadOffsets(const uint8_t* data, uint32_t at, uint32_t submeshes)
{
    // Needs a layout that ParseConsoleMeshLayout has accepted, since nothing is bounded here. The
    // extra entry is the end of the last submesh, so submesh i always runs from entry i to entry i
    // + 1.
    std::vector<uint32_t> offsets(static_cast<std::size_t>(submeshes) + 1);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = ReadBigWord(data + at + 4 * i);
    return offsets;
}

// A face buffer in the renderer's raw mode holding `bytes` of display lists copied from `source`.
bool MakeFaceBuffer(SAFEID& id, RVFormat format, const uint8_t* source, uint32_t bytes)
{
    RenderFaceBuffer* faces = g_renderer->CreateFaceBuffer(id);
    if (!faces)
        return false;
    faces->m_customDisplayList = true;
    faces->m_customByteSize = bytes;
    faces->m_format = format;
    faces->m_platformHeld = true;
    // An empty list still counts as success: the buffer exists, but it is neither locked nor
    // written.
    if (bytes == 0)
        return true;
    auto* target = static_cast<uint8_t*>(faces->Lock(0, 0, false));
    if (!target)
        return false;
    std::memcpy(target, source, bytes);
    // The graphics processor reads main memory, not the CPU's data cache, so the copied lists must
    // be written back before they are drawn.
    DCFlushRange(target, bytes);
    faces->Unlock();
    return true;
}
} // namespace

bool LoadConsoleMesh(const uint8_t* data, std::size_t size, const char* name, CALCONSOLEMESH& mesh)
{
    // The old buffers go before the new bytes are examined, so a refused file leaves the mesh
    // empty rather than keeping the previous one.
    DestroyConsoleMesh(mesh);
    CALMESHLAYOUT layout;
    CALMESHERROR error = ParseConsoleMeshLayout(data, size, layout);
    // This error is only returned after all four counts have been read, so the message can print
    // them.
    if (error == CALMESH_FORMAT)
    {
        LOG::e(
            "Mesh = %s Format not supported SubMeshes=%d NumVertexes=%d NumTextureCoordinates=%d NumUvs=%d",
            name, static_cast<int>(layout.m_submeshCount), static_cast<int>(layout.m_vertexCount),
            static_cast<int>(layout.m_texCoordSetCount), static_cast<int>(layout.m_uvCount));
        return false;
    }
    if (error != CALMESH_OK)
    {
        LOG::e("Mesh = %s refused: its counts do not fit its %u bytes", name, static_cast<unsigned>(size));
        return false;
    }
    if (!g_renderer)
    {
        LOG::e("Mesh = %s: no renderer", name);
        return false;
    }

    const uint32_t v = layout.m_vertexCount;
    const uint32_t u = layout.m_uvCount;
    const RVFormat format = layout.m_texCoordSetCount == 1 ? RVFLighted3D : RVFPosNormalTex2;
    RenderVertexBuffer* vertices = g_renderer->CreateVertexBuffer(format, mesh.m_vertexBuffer);
    // From here on failures are gathered in this flag instead of returning at once, so that the
    // single exit at the end releases whatever was already created.
    bool made = vertices != nullptr;
    if (made)
    {
        vertices->m_customLayout = true;
        vertices->m_platformHeld = true;
        vertices->m_customByteSize = layout.VertexDataSize();
        // The threshold must agree with PositionIndexSize and IndexedVertexSize in the layout,
        // which give the stride of the same display lists: 254 vertices use one-byte indices, 255
        // already use two.
        GXAttrType positionIndex = v < 255 ? GX_INDEX8 : GX_INDEX16;
        vertices->SetAttributeData(GX_VA_POS, 0, 12, positionIndex, 2);
        // The block holds three arrays one after another. For 100 vertices, positions start at 0,
        // normals at 1200 and texture coordinates at 2400. Normals share the index width of the
        // positions, and both texture-coordinate sets point at the same array.
        vertices->SetAttributeData(GX_VA_NRM, 12 * v, 12, positionIndex, 2);
        for (uint32_t set = 0; set < layout.m_texCoordSetCount; ++set)
            vertices->SetAttributeData(static_cast<GXAttr>(GX_VA_TEX0 + set), 24 * v, 8,
                                       u < 255 ? GX_INDEX8 : GX_INDEX16, 3);
        void* block = layout.VertexDataSize() > 0 ? vertices->Lock(0, 0, false) : nullptr;
        if (block)
        {
            std::memcpy(block, data + layout.m_vertexDataOffset, layout.VertexDataSize());
            DCFlushRange(block, layout.VertexDataSize());
            vertices->Unlock();
        }
        made = block != nullptr || layout.VertexDataSize() == 0;
    }

    mesh.m_influences.resize(layout.m_influenceSize / 4);
    for (std::size_t i = 0; i < mesh.m_influences.size(); ++i)
        mesh.m_influences[i] = ReadBigFloat(data + layout.m_influenceOffset + 4 * i);

    mesh.m_submeshCount = static_cast<int32_t>(layout.m_submeshCount);
    mesh.m_vertexCount = static_cast<int32_t>(v);
    mesh.m_uvCount = static_cast<int32_t>(u);
    mesh.m_texCoordSetCount = static_cast<int32_t>(layout.m_texCoordSetCount);
    mesh.m_vertexFormat = format;
    mesh.m_faceOffsets = ReadOffsets(data, layout.m_faceOffsetsOffset, layout.m_submeshCount);
    // The face data begins right after its table, so three submeshes put it 16 bytes further on.
    // The 32-bit sum cannot wrap, as the parser has found the table and its data inside a file of
    // at most 0xFFFFFFFF bytes.
    const uint32_t faceData = layout.m_faceOffsetsOffset + 4 * (layout.m_submeshCount + 1);
    made = made && MakeFaceBuffer(mesh.m_faceBuffer, format, data + faceData, layout.m_faceDataSize);

    if (layout.m_hasMagic)
    {
        mesh.m_hasShadowData = true;
        mesh.m_shadowFaceOffsets = ReadOffsets(data, layout.m_shadowOffsetsOffset, layout.m_submeshCount);
        const uint32_t shadowData = layout.m_shadowOffsetsOffset + 4 * (layout.m_submeshCount + 1);
        made = made &&
               MakeFaceBuffer(mesh.m_shadowFaceBuffer, RVFPos, data + shadowData, layout.m_shadowDataSize);
    }
    else if (made)
    {
        // Shadow lists of the position indices only, made from the face lists.
        mesh.m_shadowFaceOffsets.assign(mesh.m_faceOffsets.size(), 0);
        RenderFaceBuffer* shadows = g_renderer->CreateFaceBuffer(mesh.m_shadowFaceBuffer);
        RenderFaceBuffer* faces = g_renderer->GetFaceBuffer(mesh.m_faceBuffer);
        if (shadows && faces && layout.m_faceDataSize > 0)
        {
            // The generator works on int arrays, so the offsets are copied out and the results
            // copied back. The count passed is S + 1, closing offset included.
            std::vector<int> from(mesh.m_faceOffsets.begin(), mesh.m_faceOffsets.end());
            std::vector<int> to(from.size(), 0);
            shadows->GenerateWiiShadowBuffer(faces, static_cast<int>(from.size()), from.data(), to.data(),
                                             layout.IndexedVertexSize(), layout.PositionIndexSize());
            mesh.m_shadowFaceOffsets.assign(to.begin(), to.end());
        }
        // With no face data the generator is skipped and the shadow offsets stay all zero, which
        // still counts as success.
        made = shadows != nullptr;
    }
    if (!made)
    {
        LOG::e("Mesh = %s: could not fill the mesh buffers", name);
        DestroyConsoleMesh(mesh);
        return false;
    }
    return true;
}

bool WIILoadMesh(const char* path, CALCONSOLEMESH& mesh)
{
    if (!path || !g_fileSystem || !g_fileSystem->Exists(path))
    {
        LOG::e("Could not open %s", path ? path : "");
        return false;
    }
    FILELOADER* loader = FILELOADERCreator();
    if (!loader || !loader->Open(path, false))
    {
        LOG::e("Could not open %s", path);
        delete loader;
        return false;
    }
    const uint32_t size = loader->GetFileSize();
    const char* bytes = size > 0 ? loader->GetFileInBuffer() : nullptr;
    // The loader must live until this call returns, because the bytes belong to its buffer; the
    // mesh keeps copies only. LoadConsoleMesh logs its own refusals, so the message below covers
    // just an empty or unreadable file.
    bool loaded = bytes && LoadConsoleMesh(reinterpret_cast<const uint8_t*>(bytes), size, path, mesh);
    if (!bytes)
        LOG::e("Could not open %s", path);
    delete loader;
    return loaded;
}

bool ConsoleMeshBonesFit(const CALCONSOLEMESH& mesh, int boneCount)
{
    std::size_t at = 0;
    const std::vector<float>& table = mesh.m_influences;
    for (int32_t v = 0; v < mesh.m_vertexCount && at < table.size(); ++v)
    {
        // Steps through the table as InfluencesFit does: a count, then that many pairs. The
        // position stops on the bone index of each pair and skips its weight. With 30 bones, index
        // 29 passes and 30 fails; a mesh without influences passes.
        std::size_t count = static_cast<std::size_t>(table[at++]);
        for (std::size_t i = 0; i < count && at < table.size(); ++i, at += 2)
        {
            if (table[at] >= static_cast<float>(boneCount))
                return false;
        }
    }
    return true;
}

void DestroyConsoleMesh(CALCONSOLEMESH& mesh)
{
    if (g_renderer)
    {
        if (mesh.m_vertexBuffer != SAFEID::NOTVALID)
            g_renderer->ReleaseVertexBuffer(mesh.m_vertexBuffer);
        if (mesh.m_faceBuffer != SAFEID::NOTVALID)
            g_renderer->ReleaseFaceBuffer(mesh.m_faceBuffer);
        if (mesh.m_shadowFaceBuffer != SAFEID::NOTVALID)
            g_renderer->ReleaseFaceBuffer(mesh.m_shadowFaceBuffer);
    }
    // Assigning a fresh record also clears the counts, offsets and influences, so LoadConsoleMesh
    // can call this both before loading and after a half-finished load.
    mesh = CALCONSOLEMESH();
}
