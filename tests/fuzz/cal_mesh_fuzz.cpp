// Console meshes ("CMFw" and the older layout): the input's layout read; for one that is taken, every byte of
// the vertex data, the influence table, the face lists and the shadow lists it names is read, and the
// influence table walked as the skinning walks it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "animation/KorvanCalMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CALMESHLAYOUT layout;
    if (ParseConsoleMeshLayout(data, size, layout) != CALMESH_OK)
        return 0;
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < layout.VertexDataSize(); ++i)
        sum = sum + data[layout.m_vertexDataOffset + i];
    for (uint32_t i = 0; i < layout.m_influenceSize; ++i)
        sum = sum + data[layout.m_influenceOffset + i];
    const uint32_t faces = layout.m_faceOffsetsOffset + 4 * (layout.m_submeshCount + 1);
    for (uint32_t i = 0; i < layout.m_faceDataSize; ++i)
        sum = sum + data[faces + i];
    if (layout.m_hasMagic)
    {
        const uint32_t shadows = layout.m_shadowOffsetsOffset + 4 * (layout.m_submeshCount + 1);
        for (uint32_t i = 0; i < layout.m_shadowDataSize; ++i)
            sum = sum + data[shadows + i];
    }
    // The skinning's walk: per vertex a count, then (bone, weight) pairs.
    const uint8_t* table = data + layout.m_influenceOffset;
    uint32_t at = 0;
    for (uint32_t v = 0; v < layout.m_vertexCount; ++v)
    {
        uint32_t bits = static_cast<uint32_t>(table[at]) << 24 | static_cast<uint32_t>(table[at + 1]) << 16 |
                        static_cast<uint32_t>(table[at + 2]) << 8 | table[at + 3];
        float count;
        std::memcpy(&count, &bits, 4);
        at += 4 + 8 * static_cast<uint32_t>(count);
        sum = sum + at;
    }
    return 0;
}
