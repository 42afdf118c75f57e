// The packed shaders a tile thread keeps of the last triangles it drew (GXRaster.cpp's tiles).
#pragma once

#include "gx/GXPixel.h"
#include "host/HostAllocator.h"

#include <cstdint>
#include <new>

#if defined(__SSE2__)

namespace gx
{
// A thread's packed shaders of the last triangles it drew: a tile of a triangle whose shader the thread set
// up in the same work takes it again, placed in the tile, rather than set one up anew (all but the place is
// the triangle's; a picture's tiles hold two). A triangle of the draw state of the shader it replaces, or of
// one alike to it (DrawState::m_like), takes that shader over, set up for the triangle alone (the particles'
// many small triangles of one state, drawn in batches that each load their texture again).
template <class SHADER> class KeptShaders
{
public:
    KeptShaders() {}
    KeptShaders(const KeptShaders&) = delete;
    KeptShaders& operator=(const KeptShaders&) = delete;
    ~KeptShaders()
    {
        for (Slot& slot : m_slots)
            if (slot.m_shader)
                slot.m_shader->~SHADER();
        if (m_block)
            HOSTALLOCATOR<unsigned char>().deallocate(m_block, BLOCK_BYTES);
    }

    SHADER& Get(uint64_t pass, uint32_t triangle, int firstColumn, int columns, const PackedPlace& place,
                const DrawState& state, const float* planes, const double* z, float originX, float originY,
                int boxPixels)
    {
        for (Slot& slot : m_slots)
            if (slot.m_shader && slot.m_pass == pass && slot.m_triangle == triangle)
            {
                slot.m_shader->Place(place, firstColumn, columns);
                return *slot.m_shader;
            }
        if (!m_block)
            m_block = HOSTALLOCATOR<unsigned char>().allocate(BLOCK_BYTES);
        const int index = m_next;
        m_next = (m_next + 1) % SLOTS;
        Slot& slot = m_slots[index];
        if (slot.m_shader && slot.m_pass == pass && slot.m_shader->State().m_like == state.m_like)
            slot.m_shader->SetUpTriangle(state, planes, z, originX, originY, boxPixels, firstColumn, columns,
                                         place);
        else
        {
            if (slot.m_shader)
                slot.m_shader->~SHADER();
            const uintptr_t first = (reinterpret_cast<uintptr_t>(m_block) + alignof(SHADER) - 1) /
                                    alignof(SHADER) * alignof(SHADER);
            slot.m_shader = new (reinterpret_cast<void*>(first + index * sizeof(SHADER)))
                SHADER(state, planes, z, originX, originY, boxPixels, firstColumn, columns, place);
        }
        slot.m_pass = pass;
        slot.m_triangle = triangle;
        return *slot.m_shader;
    }

private:
    static constexpr int SLOTS = 2;
    static constexpr size_t BLOCK_BYTES = SLOTS * sizeof(SHADER) + alignof(SHADER);
    struct Slot
    {
        SHADER* m_shader = nullptr;
        uint64_t m_pass = 0;
        uint32_t m_triangle = 0;
    };
    Slot m_slots[SLOTS];
    int m_next = 0;
    unsigned char* m_block = nullptr; // the slots' shaders, from its first aligned byte
};

} // namespace gx

#endif
