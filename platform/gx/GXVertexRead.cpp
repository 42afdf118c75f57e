// Reading vertices by descriptor and format (GXVertexRead.h).
#include "gx/GXVertexRead.h"

#include <algorithm>

namespace gx
{
namespace
{

// Decodes graphics vertices, held as packed bytes, into the float fields of RawVertex. Reading
// turns a descriptor and format into a plan: which attributes a vertex holds, in what order, and
// how many bytes each takes. The other public functions take that plan or one of its entries, so
// Reading comes first. IndicesReadable can check a whole primitive's array indices ahead of
// decoding; ReadAttributeComponents decodes one attribute and reports trouble through the stream's
// m_failed. The plan lives in one static object that a later call may overwrite.
constexpr int COLOR_SIZES[6] = {2, 3, 4, 2, 3, 4}; // RGB565, RGB8, RGBX8, RGBA4, RGBA6, RGBA8

// Must agree with the bytes ReadComponent takes for the same type, or every attribute after this
// one would be read from the wrong place.
int ComponentSize(uint8_t type)
{
    switch (type)
    {
    case GX_U8:
    case GX_S8: return 1;
    case GX_U16:
    case GX_S16: return 2;
    default: return 4;
    }
}

inline float ReadComponent(Reader& reader, uint8_t type, float scale)
{
    switch (type)
    {
    case GX_U8: return reader.U8() * scale;
    // The cast comes before the scaling so the top bit counts as a sign: byte 0xC0 is 192 unsigned
    // but -64 here, and with a normal's scale of 1/64 gives -1.0.
    case GX_S8: return static_cast<int8_t>(reader.U8()) * scale;
    case GX_U16: return reader.U16() * scale;
    case GX_S16: return static_cast<int16_t>(reader.U16()) * scale;
    // Floats ignore the scale. NaN and infinity become 0, as in the header's whole reads, so both
    // paths give the same vertex.
    default:
    {
        float value;
        reader.Take(&value, 4);
        return std::isfinite(value) ? value : 0.0f;
    }
    }
}

// Channels come out as floats from 0 to 255, not 0 to 1. The packed 16-bit and 24-bit types fill
// `out` and return; the byte types go through `b`.
void ReadColor(Reader& reader, uint8_t type, float out[4])
{
    auto expand = [](unsigned value, int bits) {
        // Fills the low bits with the value's own top bits so full scale reaches 255: with 5 bits,
        // 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. The conditional keeps the right shift
        // from going negative for widths under 4.
        return static_cast<float>((value << (8 - bits)) | (value >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0)));
    };
    uint8_t b[4] = {0, 0, 0, 255};
    switch (type)
    {
    case GX_RGB565:
    {
        const uint16_t v = reader.U16();
        out[0] = expand(v >> 11, 5), out[1] = expand((v >> 5) & 63, 6), out[2] = expand(v & 31, 5);
        out[3] = 255.0f;
        return;
    }
    case GX_RGBA4:
    {
        const uint16_t v = reader.U16();
        // Multiplying by 17 repeats the four bits in both halves of a byte: 0xA becomes 0xAA, or
        // 170. Red is in the top four bits.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<float>(((v >> (12 - 4 * i)) & 15) * 17);
        return;
    }
    case GX_RGBA6:
    {
        uint8_t raw[3];
        for (uint8_t& byte : raw)
            byte = reader.U8();
        // Joined by hand with the first byte highest, so the stream's byte order has no effect on
        // this type. The four 6-bit channels then sit at shifts 18, 12, 6 and 0.
        const uint32_t v = static_cast<uint32_t>(raw[0]) << 16 | raw[1] << 8 | raw[2];
        for (int i = 0; i < 4; ++i)
            out[i] = expand((v >> (18 - 6 * i)) & 63, 6);
        return;
    }
    case GX_RGB8:
        for (int i = 0; i < 3; ++i)
            b[i] = reader.U8();
        break;
    // The fourth byte has to be taken to keep the stream in step, though its value is then
    // replaced by full alpha.
    case GX_RGBX8:
        for (int i = 0; i < 4; ++i)
            b[i] = reader.U8();
        b[3] = 255;
        break;
    default:
        for (int i = 0; i < 4; ++i)
            b[i] = reader.U8();
        break;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = b[i];
}

int PositionCount(const AttrFormat& format)
{
    return format.m_count == GX_POS_XY ? 2 : 3;
}

// Counts components, not vectors: 9 is a normal with two further vectors. A set NBT descriptor
// decides this whatever the format's count says.
int NormalCount(const VertexState& state, uint8_t format)
{
    if (state.m_desc[GX_VA_NBT] != GX_NONE)
        return 9;
    return state.m_format[format][GX_VA_NRM].m_count == GX_NRM_XYZ ? 3 : 9;
}

// Normals have fixed fractions: 6 bits for 8-bit, 14 for 16-bit components.
float NormalScale(uint8_t type)
{
    return type == GX_U8 || type == GX_S8 ? 1.0f / 64.0f : (type == GX_F32 ? 1.0f : 1.0f / 16384.0f);
}

// With m_frac 8 a raw 256 reads as 1.0. The shift needs m_frac below 32.
float FracScale(const AttrFormat& format)
{
    return format.m_type == GX_F32 ? 1.0f : 1.0f / static_cast<float>(1u << format.m_frac);
}

// Gives the bytes of the attribute's components, which for an indexed attribute is the size of its
// element in the array, not of its index. A position of three 16-bit components gives 6.
size_t DirectSize(const VertexState& state, uint8_t format, int attribute)
{
    const AttrFormat& f = state.m_format[format][attribute];
    switch (attribute)
    {
    case GX_VA_POS: return PositionCount(f) * ComponentSize(f.m_type);
    case GX_VA_NRM:
    case GX_VA_NBT:
    {
        const AttrFormat& n = state.m_format[format][state.m_desc[GX_VA_NBT] ? GX_VA_NBT : GX_VA_NRM];
        return NormalCount(state, format) * ComponentSize(n.m_type);
    }
    case GX_VA_CLR0:
    // Types past the table use its last entry, 4 bytes, which matches the four bytes ReadColor's
    // default case takes.
    case GX_VA_CLR1: return COLOR_SIZES[f.m_type < 6 ? f.m_type : 5];
    default:
        if (attribute >= GX_VA_TEX0 && attribute <= GX_VA_TEX7)
            return (f.m_count == GX_TEX_S ? 1 : 2) * ComponentSize(f.m_type);
        return 1; // matrix indices
    }
}

// The attributes in the order a vertex holds them (normals: NRM or NBT, never both).
int AttributeOrder(const VertexState& state, int order[GX_VA_MAX_ATTR])
{
    int count = 0;
    // Relies on the attribute ids ascending in the order the vertex stores them.
    for (int attribute = GX_VA_PNMTXIDX; attribute <= GX_VA_TEX7; ++attribute)
    {
        int id = attribute;
        // NBT takes the normal's place in the order; if both descriptors are set, NRM is left out.
        if (attribute == GX_VA_NRM && state.m_desc[GX_VA_NBT] != GX_NONE)
            id = GX_VA_NBT;
        if (state.m_desc[id] != GX_NONE)
            order[count++] = id;
    }
    return count;
}

} // namespace

// The result is a reference to the shared static, so a caller must not keep it across a call with
// another descriptor or format.
const VertexReading& Reading(const VertexState& state, uint8_t format)
{
    static VertexReading reading;
    // The count test stops the first call from matching the zeroed static; a count of 0 is a valid
    // plan with no attributes. The format's contents are compared, not its number, so two format
    // slots with equal entries share one plan.
    if (reading.m_count >= 0 && std::memcmp(reading.m_desc, state.m_desc, sizeof(reading.m_desc)) == 0 &&
        std::memcmp(reading.m_format, state.m_format[format], sizeof(reading.m_format)) == 0)
        return reading;
    std::memcpy(reading.m_desc, state.m_desc, sizeof(reading.m_desc));
    std::memcpy(reading.m_format, state.m_format[format], sizeof(reading.m_format));
    int order[GX_VA_MAX_ATTR];
    reading.m_count = AttributeOrder(state, order);
    reading.m_vertexSize = 0;
    for (int i = 0; i < reading.m_count; ++i)
    {
        const uint8_t desc = state.m_desc[order[i]];
        const size_t size = DirectSize(state, format, order[i]);
        const int attribute = order[i];
        const AttrFormat& f = state.m_format[format][attribute];
        // Nine-component normals are kept out of the whole-read form, since all nine must be
        // consumed while three are stored.
        const bool normal = attribute == GX_VA_NRM && NormalCount(state, format) == 3;
        const bool floats = f.m_type == GX_F32 && (attribute == GX_VA_POS || normal ||
                                                   (attribute >= GX_VA_TEX0 && attribute <= GX_VA_TEX7));
        // Takes in types above GX_RGBA8 too, as ReadColor's default case does. GX_RGBX8 stays out
        // because its fourth byte must not become alpha.
        const bool colorBytes = (attribute == GX_VA_CLR0 || attribute == GX_VA_CLR1) && f.m_type >= GX_RGBA8;
        // Bytes in the stream, as opposed to `size`. An INDEX16 position, a direct RGBA8 colour
        // and an INDEX8 coordinate make a vertex of 2 + 4 + 1 = 7 bytes.
        const size_t bytes = desc == GX_DIRECT ? size : (desc == GX_INDEX8 ? 1 : 2);
        reading.m_reads[i] = {static_cast<uint8_t>(attribute), desc, static_cast<uint8_t>(size),
                              floats ? FORM_FLOATS : (colorBytes ? FORM_COLOR_BYTES : FORM_OTHER),
                              static_cast<uint8_t>(bytes)};
        reading.m_vertexSize += bytes;
    }
    return reading;
}

void LogIndexPastArray(uint32_t index, int arrayId, uint32_t size)
{
    Log("GX: index %u of attribute %d reaches past its array of %u bytes", index, arrayId, size);
}

// Whether a read of vertices whose bytes the data hold may fail: an indexed attribute without its array, or
// with the size the host gave it (an index may lie past it).
bool ReadsMayFail(const VertexState& state, const VertexReading& reading)
{
    bool mayFail = false;
    for (int a = 0; a < reading.m_count; ++a)
    {
        const AttributeRead& read = reading.m_reads[a];
        const ArrayBinding& array = state.m_arrays[ArrayId(state, read.m_attribute)];
        // An array with a base and size 0 counts as unbounded, so no index into it can fail.
        mayFail = mayFail || (read.m_desc != GX_DIRECT && (!array.m_base || array.m_size != 0));
    }
    return mayFail;
}

namespace
{
// The highest of `count` indices `stride` bytes apart from `at`, of 8 bits or of 16 in either byte order.
template <int Bytes, bool BigEndianBytes> uint32_t HighestIndex(const uint8_t* at, size_t stride, int count)
{
    uint32_t highest = 0;
    for (int i = 0; i < count; ++i, at += stride)
    {
        // Bytes 01 02 give 258 in big-endian order and 513 in little-endian order.
        const uint32_t index = Bytes == 1       ? at[0]
                               : BigEndianBytes ? static_cast<uint32_t>(at[0] << 8 | at[1])
                                                : static_cast<uint32_t>(at[0] | at[1] << 8);
        highest = std::max(highest, index);
    }
    return highest;
}
} // namespace

// Whether every vertex of a primitive (its `count` from data, whose bytes hold them) can be read, as
// TransformVertices finds it, with the same message for an index past its array: each indexed attribute's
// array given and, where the host gave the array's size, every index inside it. Each indexed attribute's
// highest index is found first, and only a primitive that fails is gone through vertex by vertex, to fail at
// the vertex and attribute reading them in turn does.
bool IndicesReadable(const VertexState& state, const VertexReading& reading, const uint8_t* data, int count,
                     bool bigEndian)
{
    if (!ReadsMayFail(state, reading))
        return true;
    bool readable = true;
    size_t offset = 0;
    for (int a = 0; a < reading.m_count && readable; ++a)
    {
        const AttributeRead& read = reading.m_reads[a];
        if (read.m_desc == GX_DIRECT)
        {
            offset += read.m_size;
            continue;
        }
        const ArrayBinding& array = state.m_arrays[ArrayId(state, read.m_attribute)];
        const uint8_t* at = data + offset;
        const size_t stride = reading.m_vertexSize;
        const uint32_t highest = read.m_desc == GX_INDEX8 ? HighestIndex<1, false>(at, stride, count)
                                 : bigEndian              ? HighestIndex<2, true>(at, stride, count)
                                                          : HighestIndex<2, false>(at, stride, count);
        // The highest index is enough, as the offset never falls when the index rises. With stride
        // and element both 12 bytes and an array of 120, index 9 ends at 120 and passes; index 10
        // ends at 132 and fails.
        readable =
            array.m_base && (array.m_size == 0 ||
                             static_cast<size_t>(highest) * array.m_stride + read.m_size <= array.m_size);
        offset += read.m_desc == GX_INDEX8 ? 1 : 2;
    }
    // With no vertices the highest index is 0, which can still fail the test above against a
    // missing or tiny array, yet nothing would be read.
    if (readable || count == 0)
        return true;
    // The first pass goes attribute by attribute, so it can't tell which vertex fails first; this
    // one follows stream order to log the right index.
    for (int i = 0; i < count; ++i)
    {
        const uint8_t* at = data + static_cast<size_t>(i) * reading.m_vertexSize;
        for (int a = 0; a < reading.m_count; ++a)
        {
            const AttributeRead& read = reading.m_reads[a];
            if (read.m_desc == GX_DIRECT)
            {
                at += read.m_size;
                continue;
            }
            const size_t indexBytes = read.m_desc == GX_INDEX8 ? 1 : 2;
            Reader reader{at, at + indexBytes, bigEndian};
            const uint32_t index = indexBytes == 1 ? reader.U8() : reader.U16();
            at += indexBytes;
            const int arrayId = ArrayId(state, read.m_attribute);
            const ArrayBinding& array = state.m_arrays[arrayId];
            if (!array.m_base)
                return false;
            if (array.m_size != 0 && static_cast<size_t>(index) * array.m_stride + read.m_size > array.m_size)
            {
                LogIndexPastArray(index, arrayId, array.m_size);
                return false;
            }
        }
    }
    return true;
}

void ReadAttributeComponents(const VertexState& state, uint8_t format, const AttributeRead& read, Reader& stream,
                             RawVertex& vertex)
{
    const int attribute = read.m_attribute;
    const uint8_t desc = read.m_desc;
    // A direct attribute is read from the stream itself (not a copy of it, whose whole load would wait for
    // the stream's fields just stored), an indexed one from its array.
    Reader indexed{nullptr, nullptr, false};
    Reader* source = &stream;
    if (desc == GX_INDEX8 || desc == GX_INDEX16)
    {
        const uint32_t index = desc == GX_INDEX8 ? stream.U8() : stream.U16();
        const int arrayId = ArrayId(state, attribute);
        const ArrayBinding& array = state.m_arrays[arrayId];
        // A failed index read yields 0, which must not be used to fetch element 0. The vertex's
        // field is left as it was.
        if (!array.m_base || stream.m_failed)
        {
            stream.m_failed = stream.m_failed || !array.m_base;
            return;
        }
        const size_t offset = static_cast<size_t>(index) * array.m_stride;
        const size_t size = read.m_size;
        if (array.m_size != 0 && offset + size > array.m_size)
        {
            LogIndexPastArray(index, arrayId, array.m_size);
            stream.m_failed = true;
            return;
        }
        const uint8_t* at = array.m_base + offset;
        // The reader ends with this element, and its byte order flag stays false: array data are
        // taken in host order even when the stream is big-endian.
        indexed.m_at = at, indexed.m_end = at + size;
        source = &indexed;
    }
    Reader& reader = *source;
    const AttrFormat& f = state.m_format[format][attribute];
    switch (attribute)
    {
    case GX_VA_POS:
    {
        const int count = PositionCount(f);
        for (int i = 0; i < count; ++i)
            vertex.m_pos[i] = ReadComponent(reader, f.m_type, FracScale(f));
        if (count == 2)
            vertex.m_pos[2] = 0.0f;
        break;
    }
    case GX_VA_NRM:
    case GX_VA_NBT:
    {
        const int count = NormalCount(state, format);
        const float scale = NormalScale(f.m_type);
        // All nine components are read so a direct stream ends up at the next attribute, but
        // RawVertex has room for just the first three.
        for (int i = 0; i < count; ++i)
        {
            const float value = ReadComponent(reader, f.m_type, scale);
            if (i < 3)
                vertex.m_normal[i] = value;
        }
        break;
    }
    case GX_VA_CLR0:
    case GX_VA_CLR1: ReadColor(reader, f.m_type, vertex.m_color[attribute - GX_VA_CLR0]); break;
    default:
        // What is neither a coordinate nor GX_VA_PNMTXIDX is taken as a texture matrix index. The
        // position index is wrapped to 0 to 29 (31 becomes 1) and the texture one masked to 0 to
        // 63.
        if (attribute >= GX_VA_TEX0 && attribute <= GX_VA_TEX7)
        {
            float* tex = vertex.m_tex[attribute - GX_VA_TEX0];
            tex[0] = ReadComponent(reader, f.m_type, FracScale(f));
            // A one-component coordinate takes nothing more from the reader, in line with the
            // single component DirectSize counts.
            tex[1] = f.m_count == GX_TEX_S ? 0.0f : ReadComponent(reader, f.m_type, FracScale(f));
        }
        else if (attribute == GX_VA_PNMTXIDX)
            vertex.m_posMatrix = static_cast<uint8_t>(reader.U8() % 30);
        else
            vertex.m_texMatrix[attribute - GX_VA_TEX0MTXIDX] = static_cast<uint8_t>(reader.U8() & 63);
        break;
    }
    // An indexed attribute fails on its own local reader, so the flag is passed on to the stream,
    // where callers look; a direct one has set it there already.
    if (desc != GX_DIRECT && reader.m_failed)
        stream.m_failed = true;
}

} // namespace gx
