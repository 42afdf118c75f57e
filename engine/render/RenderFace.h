// RenderFace: one triangle of three 16-bit vertex indices, in the winding order of its source data. Face
// arrays come from the heap "RenderFace".
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/HeapManager.h"

struct RenderFace
{
    uint16_t m_index[3];

    static void* operator new[](size_t size);
    static void operator delete[](void* block);
};

static_assert(sizeof(RenderFace) == 6, "a face is three 16-bit indices");
