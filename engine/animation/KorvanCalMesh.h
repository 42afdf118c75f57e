// Console meshes ("CMFw" and the older layout without the magic): positions, normals and texture coordinates
// read straight into a renderer vertex buffer in the console's layout, the influence table of the skinning,
// and the GX display lists of the submeshes (and of their shadows) in face buffers. Every count of the file
// is bounded by the file's size before anything is made or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/SafeId.h"
#include "render/RenderVertex.h"

// Where the parts of a console mesh file lie; the header's counts, checked against the file size.
struct CALMESHLAYOUT
{
    bool m_hasMagic = false;
    uint32_t m_submeshCount = 0;     // S
    uint32_t m_vertexCount = 0;      // V
    uint32_t m_texCoordSetCount = 0; // T, 1 or 2
    uint32_t m_uvCount = 0;          // U
    uint32_t m_vertexDataOffset = 0; // 24V + 8U bytes from here
    uint32_t m_influenceOffset = 0;  // the table's byte size B, then B bytes
    uint32_t m_influenceSize = 0;
    uint32_t m_faceOffsetsOffset = 0; // S + 1 offsets, then the face data
    uint32_t m_faceDataSize = 0;
    uint32_t m_shadowOffsetsOffset = 0; // with the magic: S + 1 offsets, then the shadow face data
    uint32_t m_shadowDataSize = 0;
    uint32_t m_fileSize = 0;

    uint32_t VertexDataSize() const { return 24 * m_vertexCount + 8 * m_uvCount; }
    // Bytes of one vertex in the display lists: position, normal and T texture-coordinate indices.
    int PositionIndexSize() const { return m_vertexCount < 255 ? 1 : 2; }
    int IndexedVertexSize() const
    {
        return 2 * PositionIndexSize() + static_cast<int>(m_texCoordSetCount) * (m_uvCount < 255 ? 1 : 2);
    }
};

enum CALMESHERROR
{
    CALMESH_OK = 0,
    CALMESH_CUT,           // a count or offset reaches past the end of the file
    CALMESH_FORMAT,        // T outside {1, 2}
    CALMESH_BAD_OFFSETS,   // face offsets that fall or pass their data
    CALMESH_BAD_INFLUENCES // an influence table that does not describe V vertices
};

// Reads the header and every count and offset table of a mesh file in memory; the influence table must hold,
// for each of the V vertices, a count n then n (bone index, weight) pairs, bone indexes whole numbers in
// [0, boneLimit) (no limit when boneLimit is 0).
CALMESHERROR ParseConsoleMeshLayout(const uint8_t* data, std::size_t size, CALMESHLAYOUT& layout);

// A loaded console mesh, owned by one model template.
struct CALCONSOLEMESH
{
    SAFEID m_vertexBuffer;
    SAFEID m_faceBuffer;
    SAFEID m_shadowFaceBuffer;
    int32_t m_submeshCount = 0;
    std::vector<uint32_t> m_faceOffsets;       // S + 1 byte offsets; entry S is the total
    std::vector<uint32_t> m_shadowFaceOffsets; // S + 1
    std::vector<float> m_influences;           // as the file lists them, in host order
    int32_t m_vertexCount = 0;
    int32_t m_uvCount = 0;
    int32_t m_texCoordSetCount = 0;
    RVFormat m_vertexFormat = RVFNullVertex; // RVFLighted3D (T = 1) or RVFPosNormalTex2 (T = 2)
    bool m_hasShadowData = false;            // the file carried its shadow lists

    bool IsLoaded() const { return m_vertexCount > 0 || m_submeshCount > 0; }
};

// The mesh file at that path (relative to the game path) into renderer buffers; false, logged, when it cannot
// be opened or read, or its layout is refused. A mesh that was loaded before is released first.
bool WIILoadMesh(const char* path, CALCONSOLEMESH& mesh);
// The same from bytes in memory; name is used in the messages.
bool LoadConsoleMesh(const uint8_t* data, std::size_t size, const char* name, CALCONSOLEMESH& mesh);
// Whether every bone index of the influence table lies below the bone count.
bool ConsoleMeshBonesFit(const CALCONSOLEMESH& mesh, int boneCount);
// Releases the buffers and empties the record.
void DestroyConsoleMesh(CALCONSOLEMESH& mesh);
