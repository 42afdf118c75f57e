// Static-model files: the input parsed as a model file of either layout; every vertex, face, corner and
// display-list byte it yields is read.
#include <cstddef>
#include <cstdint>

#include "models/RenderVertexModelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RVMFILE file;
    if (ParseRvmFile(data, size, file, nullptr) != RVMPARSE_OK)
        return 0;
    volatile uint32_t sum = 0;
    for (uint8_t b : file.m_vertices)
        sum = sum + b;
    for (const RenderFace& face : file.m_faces)
        sum = sum + file.m_vertices[face.m_index[0] * GetVertexStride(file.m_meshFormat)];
    for (const RVMCORNERRECORD& corner : file.m_corners)
        sum = sum + corner.m_vertex;
    for (uint8_t b : file.m_wii.m_vertexData)
        sum = sum + b;
    for (uint8_t b : file.m_wii.m_lists)
        sum = sum + b;
    return 0;
}
