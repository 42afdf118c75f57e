// Reading vertices by descriptor and format: the attributes' order, how each is given and their bytes worked
// out once while the descriptor and the format stay the same (VertexReading), and one attribute read from
// the stream or its array, the host-order forms whole.
#pragma once

#include "gx/GXInternal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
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

// Whether a read of vertices whose bytes the data hold may fail: an indexed attribute without its array, or
// with the size the host gave it (an index may lie past it).
bool ReadsMayFail(const VertexState& state, const VertexReading& reading);
// Whether every vertex of a primitive (its `count` from data, whose bytes hold them) can be read, with the
// message a read in turn gives for the first index past its array.
bool IndicesReadable(const VertexState& state, const VertexReading& reading, const uint8_t* data, int count,
                     bool bigEndian);

// Reads the components of one attribute one by one (ReadAttribute's forms not read whole, and the failures).
void ReadAttributeComponents(const VertexState& state, uint8_t format, const AttributeRead& read, Reader& stream,
                             RawVertex& vertex);

// How the vertices of a primitive read an attribute of a whole form (a position's two or three host-order
// floats, a normal's three, a coordinate's one or two, a colour's four bytes), worked out once a primitive
// (WholeReadOf, `at` its bytes' place in the vertex's): directly from a host-order stream, or from its array
// at an index; where none of them can be read so (a big-endian direct one, an array not set), m_whole is
// false.
struct WholeRead
{
    enum Index : uint8_t
    {
        DIRECT,
        INDEX8,
        INDEX16,     // host order
        INDEX16_BIG, // a display list's
    };
    // What it stores: a colour's four bytes, or floats of so many bytes as 3 (a position, a normal) or 2 (a
    // coordinate).
    enum Store : uint8_t
    {
        COLOR_BYTES,
        FLOATS3_OF_12,
        FLOATS3_OF_8,
        FLOATS2_OF_8,
        FLOATS2_OF_4,
        STORES
    };
    bool m_whole = false;
    uint8_t m_size = 0; // its components' bytes
    uint8_t m_kind = 0; // its index form and its store as one value (KindOf), which ReadWhole switches on
    uint16_t m_target = 0;           // its first float's place in RawVertex, in bytes
    uint16_t m_at = 0;               // its bytes' place in the vertex's stream bytes
    const uint8_t* m_base = nullptr; // its array (indexed)
    size_t m_stride = 0;
    // The bytes a read may reach in the array (no bound where the host did not give its size).
    size_t m_limit = 0;
};

constexpr uint8_t KindOf(WholeRead::Index index, WholeRead::Store store)
{
    return static_cast<uint8_t>(static_cast<int>(index) * WholeRead::STORES + static_cast<int>(store));
}

inline WholeRead WholeReadOf(const VertexState& state, const AttributeRead& read, size_t at, bool bigEndian)
{
    WholeRead whole;
    whole.m_at = static_cast<uint16_t>(at);
    if (read.m_form == FORM_OTHER)
        return whole;
    const int attribute = read.m_attribute;
    whole.m_size = read.m_size;
    size_t target;
    int floats = 0; // the floats it stores: 3 (a position, a normal), 2 (a coordinate), 0 (a colour's bytes)
    if (read.m_form == FORM_COLOR_BYTES)
        target = offsetof(RawVertex, m_color) + (attribute - GX_VA_CLR0) * 4 * sizeof(float);
    else if (attribute == GX_VA_POS || attribute == GX_VA_NRM)
    {
        target = attribute == GX_VA_POS ? offsetof(RawVertex, m_pos) : offsetof(RawVertex, m_normal);
        floats = 3;
    }
    else
    {
        target = offsetof(RawVertex, m_tex) + (attribute - GX_VA_TEX0) * 2 * sizeof(float);
        floats = 2;
    }
    whole.m_target = static_cast<uint16_t>(target);
    const WholeRead::Store store = floats == 0   ? WholeRead::COLOR_BYTES
                                   : floats == 3 ? (whole.m_size == 12 ? WholeRead::FLOATS3_OF_12
                                                                       : WholeRead::FLOATS3_OF_8)
                                                 : (whole.m_size == 8 ? WholeRead::FLOATS2_OF_8
                                                                      : WholeRead::FLOATS2_OF_4);
    if (read.m_desc == GX_DIRECT)
    {
        whole.m_whole = !bigEndian;
        whole.m_kind = KindOf(WholeRead::DIRECT, store);
        return whole;
    }
    const ArrayBinding& array = state.m_arrays[ArrayId(state, attribute)];
    whole.m_whole = array.m_base != nullptr;
    const WholeRead::Index index = read.m_desc == GX_INDEX8 ? WholeRead::INDEX8
                                   : (bigEndian ? WholeRead::INDEX16_BIG : WholeRead::INDEX16);
    whole.m_base = array.m_base;
    whole.m_stride = array.m_stride;
    whole.m_limit = array.m_size == 0 ? SIZE_MAX : size_t(array.m_size);
    whole.m_kind = KindOf(index, store);
    return whole;
}

#if defined(__SSE2__)
// An attribute of a whole form's values from `at` in lanes, as the reads a component at a time give them: a
// colour's four, or its floats (a value not finite, every exponent bit set, read as 0) followed by +0s.
template <WholeRead::Store STORE> [[gnu::always_inline]] inline __m128 WholeLanes(const uint8_t* at)
{
    if constexpr (STORE == WholeRead::COLOR_BYTES)
    {
#if defined(__SSE4_1__)
        uint32_t bytes;
        std::memcpy(&bytes, at, 4);
        return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(bytes))));
#else
        return _mm_setr_ps(at[0], at[1], at[2], at[3]);
#endif
    }
    else
    {
        constexpr size_t SIZE =
            STORE == WholeRead::FLOATS3_OF_12 ? 12 : (STORE == WholeRead::FLOATS2_OF_4 ? 4 : 8);
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(values, at, SIZE);
        const __m128 lanes = _mm_loadu_ps(values);
        const __m128 magnitudes = _mm_and_ps(lanes, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        return _mm_and_ps(lanes, _mm_cmplt_ps(magnitudes, _mm_set1_ps(INFINITY)));
    }
}
#endif

// Stores an attribute of a whole form from `at` into `out`, its first float's place in the vertex, as the
// reads a component at a time give it.
template <WholeRead::Store STORE> [[gnu::always_inline]] inline void StoreWhole(const uint8_t* at, float* out)
{
#if defined(__SSE2__)
    const __m128 lanes = WholeLanes<STORE>(at);
    if constexpr (STORE == WholeRead::COLOR_BYTES)
        _mm_storeu_ps(out, lanes);
    else
    {
        constexpr size_t FLOATS =
            STORE == WholeRead::FLOATS3_OF_12 || STORE == WholeRead::FLOATS3_OF_8 ? 3 : 2;
        float values[4];
        _mm_storeu_ps(values, lanes);
        std::memcpy(out, values, FLOATS * sizeof(float));
    }
#else
    if constexpr (STORE == WholeRead::COLOR_BYTES)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = at[i];
        return;
    }
    else
    {
        constexpr size_t SIZE =
            STORE == WholeRead::FLOATS3_OF_12 ? 12 : (STORE == WholeRead::FLOATS2_OF_4 ? 4 : 8);
        constexpr size_t FLOATS =
            STORE == WholeRead::FLOATS3_OF_12 || STORE == WholeRead::FLOATS3_OF_8 ? 3 : 2;
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(values, at, SIZE);
        // A value not finite (every exponent bit set) reads as 0.
        for (float& value : values)
            value = std::isfinite(value) ? value : 0.0f;
        std::memcpy(out, values, FLOATS * sizeof(float));
    }
#endif
}

// Where an attribute of a whole form (m_whole) of the index form INDEX whose stream bytes lie at `at` has its
// values: the stream's bytes (direct) or its array's at its index; null where the index reaches past its
// array. Without BOUNDED, for an array of no bound (m_limit SIZE_MAX, which no index reaches past), the index
// is not compared.
template <WholeRead::Index INDEX, bool BOUNDED = true>
[[gnu::always_inline]] inline const uint8_t* WholeSource(const WholeRead& read, const uint8_t* at)
{
    if constexpr (INDEX == WholeRead::DIRECT)
        return at;
    else
    {
        const uint32_t index = INDEX == WholeRead::INDEX8    ? at[0]
                               : INDEX == WholeRead::INDEX16 ? uint32_t(at[1]) << 8 | at[0]
                                                             : uint32_t(at[0]) << 8 | at[1];
        const size_t offset = static_cast<size_t>(index) * read.m_stride;
        if (BOUNDED && offset + read.m_size > read.m_limit)
            return nullptr;
        return read.m_base + offset;
    }
}

// Reads an attribute of a whole form (m_whole) of the index form INDEX and the store STORE whose stream bytes
// lie at `at`: false where its index reaches past its array.
template <WholeRead::Index INDEX, WholeRead::Store STORE>
[[gnu::always_inline]] inline bool ReadWholeOf(const WholeRead& read, const uint8_t* at, RawVertex& vertex)
{
    const uint8_t* const from = WholeSource<INDEX>(read, at);
    if (!from)
        return false;
    StoreWhole<STORE>(from, reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&vertex) + read.m_target));
    return true;
}

// Calls read(index, store) with a whole kind's index form and store as constants (std::integral_constant),
// one switch on the kind, and returns what it returns: false for a kind of none.
template <class Read> [[gnu::always_inline]] inline bool OnWholeKind(uint8_t kind, const Read& read)
{
#define KORVAN_WHOLE_CASE(INDEX, STORE)                                                                      \
    case KindOf(INDEX, STORE):                                                                               \
        return read(std::integral_constant<WholeRead::Index, INDEX>(),                                       \
                    std::integral_constant<WholeRead::Store, STORE>());
#define KORVAN_WHOLE_CASES(INDEX)                                                                            \
    KORVAN_WHOLE_CASE(INDEX, WholeRead::COLOR_BYTES)                                                         \
    KORVAN_WHOLE_CASE(INDEX, WholeRead::FLOATS3_OF_12)                                                       \
    KORVAN_WHOLE_CASE(INDEX, WholeRead::FLOATS3_OF_8)                                                        \
    KORVAN_WHOLE_CASE(INDEX, WholeRead::FLOATS2_OF_8)                                                        \
    KORVAN_WHOLE_CASE(INDEX, WholeRead::FLOATS2_OF_4)
    switch (kind)
    {
        KORVAN_WHOLE_CASES(WholeRead::DIRECT)
        KORVAN_WHOLE_CASES(WholeRead::INDEX8)
        KORVAN_WHOLE_CASES(WholeRead::INDEX16)
        KORVAN_WHOLE_CASES(WholeRead::INDEX16_BIG)
    default:
        return false;
    }
#undef KORVAN_WHOLE_CASES
#undef KORVAN_WHOLE_CASE
}

// Reads an attribute of a whole form (m_whole) whose stream bytes lie at `at`: false where its index reaches
// past its array (it is then read by components, which tell the failure). One switch on its kind, each case
// the reading of its form alone.
[[gnu::always_inline]] inline bool ReadWhole(const WholeRead& read, const uint8_t* at, RawVertex& vertex)
{
    return OnWholeKind(
        read.m_kind, [&](auto index, auto store) [[gnu::always_inline]]
        { return ReadWholeOf<decltype(index)::value, decltype(store)::value>(read, at, vertex); });
}

// Reads the components of one attribute, from the stream (direct) or from its array (indexed), `whole` its
// WholeReadOf. A whole form is read here, in the vertex's loop (ReadWhole), where the stream holds its bytes;
// the rest by components (ReadAttributeComponents).
inline void ReadAttribute(const VertexState& state, uint8_t format, const AttributeRead& read,
                          const WholeRead& whole, Reader& stream, RawVertex& vertex)
{
    if (whole.m_whole && !stream.m_failed &&
        static_cast<size_t>(stream.m_end - stream.m_at) >= read.m_bytes &&
        ReadWhole(whole, stream.m_at, vertex))
    {
        stream.m_at += read.m_bytes;
        return;
    }
    ReadAttributeComponents(state, format, read, stream, vertex);
}

} // namespace gx
