// Reading vertices by descriptor and format: the attributes' order, how each is given and their bytes worked
// out once while the descriptor and the format stay the same (VertexReading), and one attribute read from
// the stream or its array, the host-order forms whole.
#pragma once

#include "gx/GXInternal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

// Reads values from a byte stream in one byte order; any read past the end marks it failed.
struct Reader
{
    const uint8_t* m_at;
    const uint8_t* m_end;
    bool m_bigEndian;
    bool m_failed = false;

    bool Take(void* out, size_t size)
    {
        if (static_cast<size_t>(m_end - m_at) < size)
        {
            m_failed = true;
            m_at = m_end;
            std::memset(out, 0, size);
            return false;
        }
        uint8_t* bytes = static_cast<uint8_t*>(out);
        if (m_bigEndian)
            for (size_t i = 0; i < size; ++i)
                bytes[i] = m_at[size - 1 - i];
        else
            std::memcpy(bytes, m_at, size);
        m_at += size;
        return true;
    }
    uint8_t U8()
    {
        uint8_t value;
        Take(&value, 1);
        return value;
    }
    uint16_t U16()
    {
        uint16_t value;
        Take(&value, 2);
        return value;
    }
};

// One vertex as read, before transform.
struct RawVertex
{
    uint8_t m_posMatrix;
    uint8_t m_texMatrix[GX_MAX_TEXCOORD];
    float m_pos[3];
    float m_normal[3];
    float m_color[2][4];
    float m_tex[GX_MAX_TEXCOORD][2];
};

// How a vertex of one descriptor and format is read, worked out once for both: its attributes in the order
// it holds them, each with how it is given and the bytes its components take, and the bytes of a vertex.
// The host-order forms most vertices hold, read whole (ReadAttribute).
enum AttributeForm : uint8_t
{
    FORM_OTHER,
    FORM_FLOATS,      // a position, a texture coordinate or a normal (three alone) of F32 components
    FORM_COLOR_BYTES, // a colour of four bytes (RGBA8)
};

struct AttributeRead
{
    uint8_t m_attribute;
    uint8_t m_desc;
    uint8_t m_size; // its components' bytes, in the stream (direct) or in its array (indexed)
    AttributeForm m_form;
    uint8_t m_bytes; // its bytes in the stream: its components' (direct) or its index's
};

struct VertexReading
{
    uint8_t m_desc[GX_VA_MAX_ATTR];
    AttrFormat m_format[GX_VA_MAX_ATTR];
    int m_count = -1; // -1: not worked out yet
    AttributeRead m_reads[GX_VA_MAX_ATTR];
    size_t m_vertexSize;
};
static_assert(sizeof(AttrFormat) == 3, "formats are compared byte for byte");

// The reading of the current descriptor and format, worked out again when either changed (the GPU runs
// one command at a time, so one reading serves every primitive and the threads that read its parts).
const VertexReading& Reading(const VertexState& state, uint8_t format);

// The array an indexed attribute reads (normals given as NBT read the normal array when no NBT array is set).
inline int ArrayId(const VertexState& state, int attribute)
{
    return attribute == GX_VA_NBT && !state.m_arrays[GX_VA_NBT].m_base ? GX_VA_NRM : attribute;
}

void LogIndexPastArray(uint32_t index, int arrayId, uint32_t size);

// Stores an attribute of a whole form (m_size: a position's two or three host-order floats, a normal's three,
// a coordinate's one or two, a colour's four bytes) from `at`, as the reads a component at a time give it.
inline void StoreWhole(const AttributeRead& read, const uint8_t* at, RawVertex& vertex)
{
    const int attribute = read.m_attribute;
    if (read.m_form == FORM_COLOR_BYTES)
    {
        float* color = vertex.m_color[attribute - GX_VA_CLR0];
#if defined(__SSE4_1__)
        uint32_t bytes;
        std::memcpy(&bytes, at, 4);
        _mm_storeu_ps(color, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(bytes)))));
#else
        for (int i = 0; i < 4; ++i)
            color[i] = at[i];
#endif
        return;
    }
    // Copies of a size the compiler knows (a copy of a size it does not is a call).
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (read.m_size == 12)
        std::memcpy(values, at, 12);
    else if (read.m_size == 8)
        std::memcpy(values, at, 8);
    else
        std::memcpy(values, at, 4);
    // A value not finite (every exponent bit set) reads as 0.
#if defined(__SSE2__)
    const __m128 lanes = _mm_loadu_ps(values);
    const __m128 magnitudes = _mm_and_ps(lanes, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    _mm_storeu_ps(values, _mm_and_ps(lanes, _mm_cmplt_ps(magnitudes, _mm_set1_ps(INFINITY))));
#else
    for (float& value : values)
        value = std::isfinite(value) ? value : 0.0f;
#endif
    if (attribute == GX_VA_POS || attribute == GX_VA_NRM)
        std::memcpy(attribute == GX_VA_POS ? vertex.m_pos : vertex.m_normal, values, 3 * sizeof(float));
    else
        std::memcpy(vertex.m_tex[attribute - GX_VA_TEX0], values, 2 * sizeof(float));
}

// Reads the components of one attribute one by one (ReadAttribute's forms not read whole, and the failures).
void ReadAttributeComponents(const VertexState& state, uint8_t format, const AttributeRead& read, Reader& stream,
                             RawVertex& vertex);

// The array an indexed attribute reads, found once a primitive: its bytes and stride, and how far a read may
// reach into it (no bound where the host did not give its size).
struct ArraySource
{
    const uint8_t* m_base = nullptr;
    size_t m_stride = 0;
    size_t m_limit = 0;
};

inline ArraySource ArrayOf(const VertexState& state, const AttributeRead& read)
{
    if (read.m_desc == GX_DIRECT)
        return {};
    const ArrayBinding& array = state.m_arrays[ArrayId(state, read.m_attribute)];
    return {array.m_base, array.m_stride, array.m_size == 0 ? SIZE_MAX : size_t(array.m_size)};
}

// Reads an attribute of a whole form whose stream bytes (read.m_bytes) lie at `at`: directly from a host-order
// stream, or from its array at an index inside it; false where it is to be read by components (a big-endian
// direct one, an array not set, an index past its array).
inline bool ReadWhole(const AttributeRead& read, const ArraySource& array, const uint8_t* at, bool bigEndian,
                      RawVertex& vertex)
{
    if (read.m_desc == GX_DIRECT)
    {
        if (bigEndian)
            return false;
        StoreWhole(read, at, vertex);
        return true;
    }
    const uint32_t index = read.m_desc == GX_INDEX8 ? at[0]
                           : bigEndian              ? uint32_t(at[0]) << 8 | at[1]
                                                    : uint32_t(at[1]) << 8 | at[0];
    const size_t offset = static_cast<size_t>(index) * array.m_stride;
    if (!array.m_base || offset + read.m_size > array.m_limit)
        return false;
    StoreWhole(read, array.m_base + offset, vertex);
    return true;
}

// Reads the components of one attribute, from the stream (direct) or from its array (indexed, `array` its
// ArrayOf). A whole form is read here, in the vertex's loop (ReadWhole), where the stream holds its bytes;
// the rest by components (ReadAttributeComponents).
inline void ReadAttribute(const VertexState& state, uint8_t format, const AttributeRead& read,
                          const ArraySource& array, Reader& stream, RawVertex& vertex)
{
    if (read.m_form != FORM_OTHER && !stream.m_failed &&
        static_cast<size_t>(stream.m_end - stream.m_at) >= read.m_bytes &&
        ReadWhole(read, array, stream.m_at, stream.m_bigEndian, vertex))
    {
        stream.m_at += read.m_bytes;
        return;
    }
    ReadAttributeComponents(state, format, read, stream, vertex);
}

} // namespace gx
