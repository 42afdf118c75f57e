// The static-model file reader: header, materials, vertices (whole or packed), faces, sub-mesh ranges, tags,
// pieces, and the console-native arrays and display lists, every read bounded by the file.
#include "models/RenderVertexModelFile.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
// A cursor over the file's bytes; a read past the end marks it failed and gives zeros.
class CURSOR
{
public:
    // Keeps the pointer it is given and copies nothing, so the file's bytes must outlive the
    // cursor.
    CURSOR(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Failed() const { return m_failed; }
    // Can't wrap below zero, because Take moves m_at forward only after checking n against what is
    // left, and a failure sets it to exactly m_size.
    size_t Left() const { return m_size - m_at; }
    // True when `count` records of `size` bytes remain.
    bool Holds(uint64_t count, uint64_t size) const { return !m_failed && count * size <= Left(); }
    // Every read goes through here, so this is the one bounds check. It hands back a pointer into
    // the file's own bytes, or null once a read has failed.
    const uint8_t* Take(size_t n)
    {
        if (m_failed || n > Left())
        {
            // Failure is sticky: with m_at at the end and the flag set, even a later Take(0)
            // returns null. Callers can therefore read a run of fields and test once afterwards.
            m_failed = true;
            m_at = m_size;
            return nullptr;
        }
        const uint8_t* at = m_data + m_at;
        m_at += n;
        return at;
    }
    uint8_t U8()
    {
        const uint8_t* b = Take(1);
        return b ? b[0] : 0;
    }
    uint16_t U16(bool bigEndian)
    {
        const uint8_t* b = Take(2);
        if (!b)
            return 0;
        return bigEndian ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
    }
    uint32_t U32(bool bigEndian)
    {
        const uint8_t* b = Take(4);
        return b ? Word(b, bigEndian) : 0;
    }
    // The bits are copied rather than cast through a pointer, which would break the aliasing
    // rules.
    float F32(bool bigEndian)
    {
        uint32_t bits = U32(bigEndian);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // Assembles the value by shifts, so the result does not depend on the host's byte order or on
    // the alignment of b. The top byte is widened to unsigned first, since shifting it as an int
    // could reach the sign bit.
    static uint32_t Word(const uint8_t* b, bool bigEndian)
    {
        return bigEndian ? static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]
                         : static_cast<uint32_t>(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0];
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};

// A zero-padded name field: the characters before the first zero byte.
std::string FieldName(const uint8_t* field, size_t size)
{
    // The size bound matters for a field filled to its last byte, which has no zero to stop at.
    size_t n = 0;
    while (n < size && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

void PutFloat(uint8_t* out, float value)
{
    std::memcpy(out, &value, 4);
}

// Byte offset and number of the colour words of a vertex (diffuse, then specular).
void ColourWords(RVFormat format, unsigned int* offset, unsigned int* count)
{
    // Starts after the 12 position bytes and adds the fields that precede the colours. A format
    // with a normal and a four-float tangent, but no skin data, has its colours at 12 + 12 + 16 =
    // 40.
    unsigned int at = 12;
    if (HasSkinInfo(format))
        at += 32;
    if (HasNormal(format))
        at += 12;
    if (HasTangent(format))
        at += 16;
    else if (HasTangent3(format))
        at += 12;
    *offset = at;
    *count = (HasDiffuseColor(format) ? 1u : 0u) + (HasSpecularColor(format) ? 1u : 0u);
}

// One whole vertex record of the file in its byte order to host order: float words to host floats, colour
// words (0xRRGGBBAA values) to their bytes R, G, B, A.
void WholeVertexToHost(RVFormat format, const uint8_t* in, bool bigEndian, uint8_t* out)
{
    unsigned int colourAt, colours;
    ColourWords(format, &colourAt, &colours);
    // Reads and writes exactly this many bytes, so the caller must have checked that the file
    // holds them and must supply an output record of the same stride.
    const unsigned int stride = GetVertexStride(format);
    for (unsigned int at = 0; at + 4 <= stride; at += 4)
    {
        uint32_t word = CURSOR::Word(in + at, bigEndian);
        if (at >= colourAt && at < colourAt + 4 * colours)
        {
            // Colours are stored byte by byte from the value, not copied as a host word. The value
            // 0x11223344 becomes the bytes 11 22 33 44 whichever order the file used; copying the
            // word on a little-endian host would reverse them.
            out[at] = static_cast<uint8_t>(word >> 24);
            out[at + 1] = static_cast<uint8_t>(word >> 16);
            out[at + 2] = static_cast<uint8_t>(word >> 8);
            out[at + 3] = static_cast<uint8_t>(word);
        }
        else
            std::memcpy(out + at, &word, 4);
    }
}

VECTOR3 NormalisedOrZero(const VECTOR3& v)
{
    float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negated comparison so that a NaN length also takes the zero branch, which a
    // test for squared <= 0 would let through to the division.
    if (!(squared > 0.0f))
        return VECTOR3(0.0f, 0.0f, 0.0f);
    float length = std::sqrt(squared);
    return VECTOR3(v.x / length, v.y / length, v.z / length);
}

// One packed record (every field little-endian) to a whole vertex of the format.
void PackedVertexToHost(RVFormat format, CURSOR& in, uint8_t* out)
{
    // The reads below must follow the record's field order and consume exactly
    // PackedVertexSize(format) bytes. The caller checks the whole vertex block once with that size
    // and does not test the cursor after each record.
    uint8_t* at = out;
    for (int i = 0; i < 3; ++i, at += 4)
        PutFloat(at, in.F32(false));
    // Two formats keep the normal exactly as the table lookup scaled it. The others divide by the
    // length again, which can change the last bits of the floats.
    const bool renormalise = format != RVFLighted3D && format != RVFLighted3DTG;
    VECTOR3 normal = RVM::UnpackUnitVector(in.U16(false));
    if (renormalise)
        normal = NormalisedOrZero(normal);
    std::memcpy(at, &normal, 12);
    at += 12;
    if (HasTangent(format) || HasTangent3(format))
    {
        VECTOR3 tangent = NormalisedOrZero(RVM::UnpackUnitVector(in.U16(false)));
        std::memcpy(at, &tangent, 12);
        at += 12;
        if (HasTangent(format))
        {
            // The packed record holds just a direction for the tangent, so the fourth component of
            // a four-float tangent is filled with 1.
            PutFloat(at, 1.0f);
            at += 4;
        }
    }
    if (HasDiffuseColor(format))
    {
        uint32_t colour = in.U32(false);
        at[0] = static_cast<uint8_t>(colour >> 24);
        at[1] = static_cast<uint8_t>(colour >> 16);
        at[2] = static_cast<uint8_t>(colour >> 8);
        at[3] = static_cast<uint8_t>(colour);
        at += 4;
    }
    for (unsigned int set = 0; set < GetUVLayersCount(format); ++set)
        for (int i = 0; i < 2; ++i, at += 4)
            PutFloat(at, in.F32(false));
}

// The exchange of y and z that brings the file's axes to the engine's.
void ExchangeAxes(RVFormat format, uint8_t* vertex)
{
    // Formats outside these two groups pass through unchanged. Within them just the position, or
    // the position and the normal at byte 12, are exchanged; the remaining fields stay as read.
    const bool positionOnly = format == RVFLightMapColor;
    const bool positionAndNormal = format == RVFLighted3D || format == RVFColorLighted3D ||
                                   format == RVFLightMapNormalColor || format == RVFLighted3DTG ||
                                   format == RVFColorLighted3DTG || format == RVFLightMapNormalColorTG;
    if (!positionOnly && !positionAndNormal)
        return;
    VECTOR3 v;
    std::memcpy(&v, vertex, 12);
    v.MaxToLeftHand();
    std::memcpy(vertex, &v, 12);
    if (positionAndNormal)
    {
        std::memcpy(&v, vertex + 12, 12);
        v.MaxToLeftHand();
        std::memcpy(vertex + 12, &v, 12);
    }
}

// Stores the reason and returns the damaged result in one expression, so a reader can write return
// fail("..."). Only the pointer is kept, so the text must outlive the parse, as string literals
// do.
struct FAIL
{
    const char** m_reason;
    RVMPARSERESULT operator()(const char* reason) const
    {
        *m_reason = reason;
        return RVMPARSE_DAMAGED;
    }
};

// Reads one entry per material in one of three forms: a fixed record followed by its layer
// records, a name with a 16-bit length, or a fixed-size name field. The last two fill in the name
// alone. The material count must already be range-checked, because it sizes the vector directly.
RVMPARSERESULT ReadMaterials(CURSOR& in, RVMFILE& out, bool bodyBig, bool wii, const FAIL& fail)
{
    const RVMHeader& header = out.m_header;
    const int count = header.m_materialCount;
    out.m_fullMaterials = header.m_materialForm != 0;
    out.m_materials.resize(static_cast<size_t>(count));
    // The console-native layout keeps its material words little-endian.
    const bool wordsBig = wii ? false : bodyBig;
    for (RVMMATERIALRECORD& material : out.m_materials)
    {
        if (out.m_fullMaterials)
        {
            const uint8_t* record = in.Take(RVM::MATERIAL_RECORD_SIZE);
            if (!record)
                return fail("a material record is cut off");
            // The name is stored with its length in front: byte 0 is the length and the characters
            // start at byte 1. A length with the top bit set would be negative as a signed byte
            // and is refused.
            const uint8_t length = record[0];
            if ((length & 0x80) != 0 || length > RVM::MATERIAL_NAME_LENGTH)
                return fail("a material name has no valid length");
            material.m_name = FieldName(record + 1, length);
            material.m_blend = record[12];
            // The count is signed. A negative value is kept in m_layers but yields no layer
            // records, so m_layerRecords.size() is the number to loop over.
            material.m_layers = static_cast<int8_t>(record[13]);
            material.m_lighting = record[14] != 0;
            material.m_culling = record[15];
            std::memcpy(material.m_diffuse, record + 16, 4);
            std::memcpy(material.m_ambient, record + 20, 3);
            std::memcpy(material.m_specular, record + 24, 3);
            std::memcpy(material.m_emissive, record + 28, 3);
            uint32_t power = CURSOR::Word(record + 32, wordsBig);
            std::memcpy(&material.m_specularPower, &power, 4);
            material.m_zWrite = record[36] != 0;
            material.m_zTest = record[37] != 0;
            const int layers = material.m_layers > 0 ? material.m_layers : 0;
            if (!in.Holds(static_cast<uint64_t>(layers), RVM::LAYER_RECORD_SIZE))
                return fail("the layer records of a material are cut off");
            material.m_layerRecords.resize(static_cast<size_t>(layers));
            for (RVMLAYERRECORD& layer : material.m_layerRecords)
            {
                // Not tested for null, because the Holds call above has already covered all the
                // layers of this material.
                const uint8_t* l = in.Take(RVM::LAYER_RECORD_SIZE);
                layer.m_diffuseName = FieldName(l, 32);
                layer.m_opacityName = FieldName(l + 32, 32);
                layer.m_mipmaps = l[64] != 0;
                layer.m_allowCompress = l[65] != 0;
                layer.m_allowResize = l[66] != 0;
                layer.m_blend = l[67];
                layer.m_uvChannel = CURSOR::Word(l + 68, wordsBig);
                layer.m_uvEffect = l[72];
                float f[4];
                for (int i = 0; i < 4; ++i)
                {
                    // Four consecutive floats at bytes 76, 80, 84 and 88: the scale pair, then the
                    // speed pair.
                    uint32_t w = CURSOR::Word(l + 76 + 4 * i, wordsBig);
                    std::memcpy(&f[i], &w, 4);
                }
                layer.m_shifterScale = VECTOR2(f[0], f[1]);
                layer.m_shifterSpeed = VECTOR2(f[2], f[3]);
            }
        }
        else if (header.m_flags & RVM::FLAG_NAMELENGTH)
        {
            // A cut-off length reads as 0, but the cursor is then marked failed, so the Take below
            // returns null and the material is still reported as cut off.
            const uint16_t length = in.U16(false);
            if (length > RVM::MAX_NAME_LENGTH)
                return fail("a material name is longer than 512 bytes");
            const uint8_t* name = in.Take(length);
            if (!name)
                return fail("a material name is cut off");
            material.m_name = FieldName(name, length);
        }
        else
        {
            const uint8_t* name = in.Take(RVM::NAME_FIELD_SIZE);
            if (!name)
                return fail("a material name is cut off");
            // The last byte of the field is left out of the name, so a full field gives at most
            // NAME_FIELD_SIZE - 1 characters.
            material.m_name = FieldName(name, RVM::NAME_FIELD_SIZE - 1);
        }
    }
    return RVMPARSE_OK;
}

// Reads the sections in file order: vertices, faces, sub-mesh ranges, tags and, if flagged,
// pieces. Nothing in the file says where a section starts, so each must be consumed to its exact
// size or the ones after it are misread. Earlier sections stay in out when a later one fails.
RVMPARSERESULT ReadPortableBody(CURSOR& in, RVMFILE& out, const FAIL& fail)
{
    const RVMHeader& header = out.m_header;
    const bool big = (header.m_flags & RVM::FLAG_BIGENDIAN) != 0;
    const bool packed = (header.m_flags & RVM::FLAG_PACKED) != 0;
    const RVFormat format = out.m_fileFormat;
    const uint32_t count = header.m_vertexCount;
    const uint32_t faces = header.m_faceCount;
    if (count == 0 || faces == 0)
        return fail("a model without vertices or without faces");
    // Strip files have their own result and set no reason text. By this point out holds the header
    // and the materials but no geometry.
    if (header.m_flags & RVM::FLAG_STRIPS)
        return RVMPARSE_STRIPS;

    // Vertices, in host order and the engine's axes, then widened to the mesh format.
    const uint32_t stride = GetVertexStride(format);
    // Zero here means the format has no packed form, and the next test turns it away.
    const uint32_t recordSize = packed ? RVM::PackedVertexSize(format) : stride;
    if (recordSize == 0 || stride == 0)
        return fail("a vertex format the file cannot hold");
    // Checked before the allocation and the loop, which is why the loop can use the result of Take
    // without a null test. For example, 1,000 packed records of 26 bytes need 26,000 bytes left.
    if (!in.Holds(count, recordSize))
        return fail("the vertices are cut off");
    std::vector<uint8_t> vertices(static_cast<size_t>(count) * stride);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* vertex = vertices.data() + static_cast<size_t>(i) * stride;
        if (packed)
            PackedVertexToHost(format, in, vertex);
        else
            WholeVertexToHost(format, in.Take(stride), big, vertex);
        if ((header.m_flags & RVM::FLAG_ENGINEAXES) == 0)
            ExchangeAxes(format, vertex);
    }
    // Formats without a tangent are widened to their tangent counterpart. The new buffer starts as
    // zeros, so whatever CopyVertex does not write stays zero.
    out.m_meshFormat = RVM::WidenedFormat(format);
    if (out.m_meshFormat != format)
    {
        const uint32_t meshStride = GetVertexStride(out.m_meshFormat);
        out.m_vertices.assign(static_cast<size_t>(count) * meshStride, 0);
        for (uint32_t i = 0; i < count; ++i)
            CopyVertex(out.m_meshFormat, format, out.m_vertices.data() + static_cast<size_t>(i) * meshStride,
                       vertices.data() + static_cast<size_t>(i) * stride);
    }
    else
        out.m_vertices.swap(vertices);

    if (!in.Holds(faces, 6))
        return fail("the faces are cut off");
    out.m_faces.resize(faces);
    for (RenderFace& face : out.m_faces)
        for (int k = 0; k < 3; ++k)
        {
            // Indices are checked against the vertex count here, so later code can index the
            // vertices by face without testing again.
            uint16_t index = in.U16(big);
            if (index >= count)
                return fail("a face names a vertex past the vertex count");
            face.m_index[k] = index;
        }

    const int materials = header.m_materialCount;
    if (!in.Holds(static_cast<uint64_t>(materials), 4))
        return fail("the sub-mesh ranges are cut off");
    for (int i = 0; i < materials; ++i)
    {
        // One first and last pair per material, kept in two parallel vectors. These values are
        // little-endian even when the file is flagged big-endian, as are the tags below.
        out.m_rangeFirst.push_back(in.U16(false));
        out.m_rangeLast.push_back(in.U16(false));
    }

    const int tags = header.m_tagCount > 0 ? header.m_tagCount : 0;
    if (!in.Holds(static_cast<uint64_t>(tags), RVM::TAG_RECORD_SIZE))
        return fail("the tags are cut off");
    out.m_tags.resize(static_cast<size_t>(tags));
    for (RVMTAGRECORD& tag : out.m_tags)
    {
        // The field takes 32 bytes but at most 31 characters are used, so the last byte never
        // becomes part of the name.
        tag.m_name = FieldName(in.Take(32), 31);
        tag.m_position.x = in.F32(false);
        tag.m_position.y = in.F32(false);
        tag.m_position.z = in.F32(false);
        for (float& m : tag.m_matrix)
            m = in.F32(false);
    }

    if ((header.m_flags & RVM::FLAG_PIECES) == 0)
        return RVMPARSE_OK;
    const uint32_t pieces = in.U32(big);
    const uint32_t pieceFaces = in.U32(big);
    if (in.Failed())
        return fail("the pieces section is cut off");
    // The limit also keeps piece numbers within the signed byte of the corner records below, where
    // piece 95 can be written as 95 or as -96.
    if (pieces == 0 || pieces > RVM::MAX_PIECES)
        return fail("a piece count outside 1 to 96");
    // With 21,845 faces there are 3 * 21,845 = 65,535 piece vertices, the most for which the
    // 16-bit piece-face indices can reach each one.
    if (pieceFaces == 0 || pieceFaces > RVM::MAX_PIECE_FACES)
        return fail("a piece-face count outside 1 to 21,845");
    if (!in.Holds(pieces, RVM::PIECE_RECORD_SIZE))
        return fail("the pieces are cut off");
    out.m_pieces.resize(pieces);
    for (RVMPIECERECORD& piece : out.m_pieces)
    {
        piece.m_centre.x = in.F32(big);
        piece.m_centre.y = in.F32(big);
        piece.m_centre.z = in.F32(big);
        piece.m_extents.x = in.F32(big);
        piece.m_extents.y = in.F32(big);
        piece.m_extents.z = in.F32(big);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                piece.m_matrix.m_e[r][c] = in.F32(big);
    }
    if (!in.Holds(pieceFaces, 6))
        return fail("the piece faces are cut off");
    out.m_pieceFaces.resize(pieceFaces);
    for (RenderFace& face : out.m_pieceFaces)
        for (int k = 0; k < 3; ++k)
        {
            uint16_t index = in.U16(big);
            if (index >= 3 * pieceFaces)
                return fail("a piece face names a vertex past the piece vertices");
            face.m_index[k] = index;
        }
    // Little-endian regardless of the flag, unlike the two counts above. The Holds test comes
    // before the resize, so a huge count cannot cause a huge allocation.
    const uint32_t extras = in.U32(false);
    if (!in.Holds(extras, RVM::SKIN_VERTEX_SIZE))
        return fail("the extra piece vertices are cut off");
    out.m_extraVertices.resize(extras);
    for (RVColorLighted3DTGSkin& vertex : out.m_extraVertices)
        WholeVertexToHost(RVFColorLighted3DTGSkin, in.Take(RVM::SKIN_VERTEX_SIZE), big,
                          reinterpret_cast<uint8_t*>(&vertex));
    if (!in.Holds(3ull * pieceFaces, 3))
        return fail("the piece corners are cut off");
    out.m_corners.resize(3 * pieceFaces);
    for (RVMCORNERRECORD& corner : out.m_corners)
    {
        corner.m_piece = static_cast<int8_t>(in.U8());
        corner.m_vertex = in.U16(big);
        // The sign selects the vertex source. A piece number of 0 or more takes m_vertex from the
        // model's vertices; a negative one takes it from the extra vertices, with the piece stored
        // as -1 - piece. The byte 0xFD is -3, so it means piece 2 and an index into
        // m_extraVertices.
        const int piece = corner.m_piece >= 0 ? corner.m_piece : -1 - corner.m_piece;
        const uint32_t limit = corner.m_piece >= 0 ? count : extras;
        if (static_cast<uint32_t>(piece) >= pieces || corner.m_vertex >= limit)
            return fail("a piece corner names a piece or a vertex that does not exist");
    }
    return RVMPARSE_OK;
}

// A console-native display list: draw commands of indexed vertices, each index below its array's count,
// and no-op padding.
bool DisplayListIndicesValid(const RVMWIIDATA& wii, const uint8_t* list, uint32_t size)
{
    // Bytes per vertex in the list, the sum of the index sizes of the arrays present. It depends
    // on m_counts, so the counts must be filled in before this is called.
    const uint32_t vertexSize = wii.IndexedVertexSize();
    uint32_t at = 0;
    while (at < size)
    {
        const uint8_t command = list[at++];
        if (command == 0)
            continue;
        // The low three bits are ignored, so 0x90 and 0x97 pass as the same kind of draw.
        const uint8_t primitive = command & 0xF8;
        if (primitive != 0x80 && primitive != 0x90 && primitive != 0x98 && primitive != 0xA0 && primitive != 0xB8)
            return false;
        if (size - at < 2)
            return false;
        const uint32_t vertices = static_cast<uint32_t>(list[at] << 8 | list[at + 1]);
        at += 2;
        // Checks the whole draw at once, which lets the index loop below read without its own
        // bounds test. The product is taken in 64 bits so that it cannot wrap.
        if (static_cast<uint64_t>(vertices) * vertexSize > size - at)
            return false;
        for (uint32_t v = 0; v < vertices; ++v)
            for (int a = 0; a < RVM::WII_ARRAYS; ++a)
            {
                const uint32_t indexSize = wii.IndexSize(a);
                if (indexSize == 0)
                    continue;
                const uint32_t index = indexSize == 1 ? list[at] : static_cast<uint32_t>(list[at] << 8 | list[at + 1]);
                at += indexSize;
                if (index >= wii.m_counts[a])
                    return false;
            }
    }
    return true;
}

// Reads the counts, materials, array offsets, vertex data, list sizes and then the lists. The
// counts come first because the element sizes, index widths and list checks that follow are worked
// out from them.
RVMPARSERESULT ReadWiiBody(CURSOR& in, RVMFILE& out, const FAIL& fail)
{
    RVMWIIDATA& wii = out.m_wii;
    wii.m_attributeFlags = in.U16(true);
    for (uint16_t& count : wii.m_counts)
        count = in.U16(true);
    const uint16_t offsets = in.U16(true);
    if (in.Failed())
        return fail("the sub-header is cut off");
    if (wii.m_counts[0] == 0)
        return fail("a model without positions");
    RVMPARSERESULT materials = ReadMaterials(in, out, true, true, fail);
    if (materials != RVMPARSE_OK)
        return materials;
    int present = 0;
    for (int a = 0; a < RVM::WII_ARRAYS; ++a)
        present += wii.m_counts[a] > 0 ? 1 : 0;
    // The file stores one offset per non-empty array, so a different number would shift everything
    // read after the offsets.
    if (offsets != present)
        return fail("the offset count differs from the arrays present");
    uint64_t blockSize = 0;
    for (int a = 0; a < RVM::WII_ARRAYS; ++a)
        blockSize += static_cast<uint64_t>(wii.ElementSize(a)) * wii.m_counts[a];
    if (!in.Holds(offsets, 4))
        return fail("the offsets are cut off");
    for (int a = 0, o = 0; a < RVM::WII_ARRAYS; ++a)
    {
        if (wii.m_counts[a] == 0)
            continue;
        const uint32_t offset = in.U32(true);
        // The offset is tested first so that blockSize - offset cannot wrap. With 100 positions
        // and 100 plain normals the block is 2,400 bytes: offset 1,200 fits the 1,200 bytes of
        // normals and 1,201 does not.
        if (offset > blockSize || static_cast<uint64_t>(wii.ElementSize(a)) * wii.m_counts[a] > blockSize - offset)
            return fail("an array lies outside the vertex data");
        wii.m_offsets.push_back(offset);
        ++o;
    }
    const uint8_t* block = in.Take(static_cast<size_t>(blockSize));
    if (!block)
        return fail("the vertex data are cut off");
    wii.m_vertexData.assign(block, block + blockSize);
    // Floats to host order; colours are bytes.
    for (int a = 0, o = 0; a < RVM::WII_ARRAYS; ++a)
    {
        if (wii.m_counts[a] == 0)
            continue;
        // m_offsets has entries just for the arrays present, so o counts those and differs from a
        // once an array is empty. It must advance before the colour array is skipped.
        const uint32_t offset = wii.m_offsets[static_cast<size_t>(o++)];
        if (a == 2)
            continue;
        const uint32_t bytes = wii.ElementSize(a) * wii.m_counts[a];
        for (uint32_t at = offset; at + 4 <= offset + bytes; at += 4)
        {
            uint32_t word = CURSOR::Word(wii.m_vertexData.data() + at, true);
            std::memcpy(wii.m_vertexData.data() + at, &word, 4);
        }
    }
    const int materialCount = out.m_header.m_materialCount;
    const bool shadowLists = (wii.m_attributeFlags & RVM::WII_SHADOWLISTS) != 0;
    if (!in.Holds(static_cast<uint64_t>(materialCount) * (shadowLists ? 2 : 1), 4))
        return fail("the display-list sizes are cut off");
    // Summed in 64 bits, as several 32-bit sizes together can exceed 32 bits.
    uint64_t lists = 0, shadows = 0;
    for (int i = 0; i < materialCount; ++i)
    {
        wii.m_listSizes.push_back(in.U32(true));
        lists += wii.m_listSizes.back();
    }
    if (shadowLists)
        for (int i = 0; i < materialCount; ++i)
        {
            wii.m_shadowListSizes.push_back(in.U32(true));
            shadows += wii.m_shadowListSizes.back();
        }
    if (lists == 0)
        return fail("no display list");
    const uint8_t* listBytes = in.Take(static_cast<size_t>(lists));
    if (!listBytes)
        return fail("the display lists are cut off");
    wii.m_lists.assign(listBytes, listBytes + lists);
    uint32_t at = 0;
    for (uint32_t size : wii.m_listSizes)
    {
        // The shortest draw is one command byte and a two-byte vertex count. Shadow lists have no
        // such minimum and may be empty.
        if (size < 3)
            return fail("a display list shorter than its header");
        if (!DisplayListIndicesValid(wii, wii.m_lists.data() + at, size))
            return fail("a display list with a bad command or an index past its array");
        at += size;
    }
    if (shadowLists)
    {
        const uint8_t* shadowBytes = in.Take(static_cast<size_t>(shadows));
        if (!shadowBytes)
            return fail("the shadow display lists are cut off");
        wii.m_shadowLists.assign(shadowBytes, shadowBytes + shadows);
        // Shadow lists index positions alone. Zeroing the other counts in a copy makes IndexSize
        // return 0 for those arrays, so the same checker walks the shorter vertices and wii itself
        // keeps its counts.
        RVMWIIDATA positions = wii;
        for (int a = 1; a < RVM::WII_ARRAYS; ++a)
            positions.m_counts[a] = 0;
        uint32_t shadowAt = 0;
        for (uint32_t size : wii.m_shadowListSizes)
        {
            if (!DisplayListIndicesValid(positions, wii.m_shadowLists.data() + shadowAt, size))
                return fail("a shadow display list with a bad command or an index past its array");
            shadowAt += size;
        }
    }
    return RVMPARSE_OK;
}
} // namespace

namespace RVM
{
// Bytes per packed record, or 0 for a format without a packed form. The position takes 12, the
// normal 2, a tangent 2, a colour 4 and a UV pair 8, so RVFLighted3D is 12 + 2 + 8 = 22. A change
// here must be matched in PackedVertexToHost.
uint32_t PackedVertexSize(RVFormat format)
{
    switch (format)
    {
    case RVFLighted3D:
        return 22;
    case RVFColorLighted3D:
        return 26;
    case RVFLightMapNormalColor:
        return 34;
    case RVFLighted3DTG:
        return 24;
    case RVFColorLighted3DTG:
        return 28;
    case RVFLightMapNormalColorTG:
        return 36;
    case RVFLighted3DTG3:
        return 24;
    default:
        return 0;
    }
}

RVFormat WidenedFormat(RVFormat format)
{
    switch (format)
    {
    case RVFLighted3D:
        return RVFLighted3DTG;
    case RVFColorLighted3D:
        return RVFColorLighted3DTG;
    case RVFLightMapNormalColor:
        return RVFLightMapNormalColorTG;
    default:
        return format;
    }
}

namespace
{
// The octahedron point of the low 13 bits, folded.
void FacePoint(uint32_t v, int* a, int* b, int* c)
{
    *a = static_cast<int>(v >> 7);
    *b = static_cast<int>(v & 0x7F);
    // The top 6 bits give a and the low 7 give b; sums of 127 or more are mirrored. 1300 gives a =
    // 10, b = 20, c = 96 without folding, while 8191 gives 63 and 127, which fold to 64 and 0 with
    // c = 62.
    if (*a + *b >= 127)
    {
        *a = 127 - *a;
        *b = 127 - *b;
    }
    *c = 126 - *a - *b;
}

// mUVAdjustment: the reciprocal length of every 13-bit face point.
const float* Adjustment()
{
    static float table[8192];
    static std::once_flag built;
    // Built on first use, and call_once makes other threads wait until the table is complete.
    std::call_once(built, [] {
        for (uint32_t v = 0; v < 8192; ++v)
        {
            int a, b, c;
            FacePoint(v, &a, &b, &c);
            // Never divides by zero: a + b + c is 126 for any v, so the three cannot all be 0.
            table[v] = 1.0f / std::sqrt(static_cast<float>(a * a + b * b + c * c));
        }
    });
    return table;
}
} // namespace

VECTOR3 UnpackUnitVector(uint16_t packed)
{
    // The low 13 bits choose the point and the top three are the signs of x, y and z. 0x2514 is
    // point 1300 with z negated: (10, 20, 96) times 1 / sqrt(9716) gives about (0.101, 0.203,
    // -0.974).
    const uint32_t v = packed & 0x1FFF;
    int a, b, c;
    FacePoint(v, &a, &b, &c);
    const float k = Adjustment()[v];
    VECTOR3 out(static_cast<float>(a) * k, static_cast<float>(b) * k, static_cast<float>(c) * k);
    if (packed & 0x8000)
        out.x = -out.x;
    if (packed & 0x4000)
        out.y = -out.y;
    if (packed & 0x2000)
        out.z = -out.z;
    return out;
}
} // namespace RVM

uint32_t RVMWIIDATA::ElementSize(int a) const
{
    static const uint32_t sizes[RVM::WII_ARRAYS] = {12, 12, 4, 8, 8};
    // With this flag an element of array 1 is three vectors of 12 bytes instead of one.
    if (a == 1 && (m_attributeFlags & RVM::WII_NBT))
        return 36;
    return sizes[a];
}

uint32_t RVMWIIDATA::IndexSize(int a) const
{
    if (m_counts[a] == 0)
        return 0;
    // The width follows from the array's length: 254 elements use one-byte indices, 255 use two.
    // The list checker and PositionOnlyList both step by this value, so they stay in agreement.
    return m_counts[a] < 255 ? 1 : 2;
}

uint32_t RVMWIIDATA::IndexedVertexSize() const
{
    uint32_t size = 0;
    for (int a = 0; a < RVM::WII_ARRAYS; ++a)
        size += IndexSize(a);
    return size;
}

// Copies each draw's command and vertex count unchanged, keeps the position index of each vertex
// and drops the rest along with the padding. With one-byte indices for four arrays, a three-vertex
// draw shrinks from 3 + 12 = 15 bytes to 3 + 3 = 6.
std::vector<uint8_t> RVMWIIDATA::PositionOnlyList(const uint8_t* list, uint32_t size) const
{
    const uint32_t vertexSize = IndexedVertexSize();
    const uint32_t positionSize = IndexSize(0);
    std::vector<uint8_t> out;
    uint32_t at = 0;
    while (at + 3 <= size)
    {
        if (list[at] == 0)
        {
            ++at;
            continue;
        }
        const uint32_t vertices = static_cast<uint32_t>(list[at + 1] << 8 | list[at + 2]);
        // A draw that runs past the end stops the walk, and the draws already copied are returned.
        if (static_cast<uint64_t>(vertices) * vertexSize > size - at - 3)
            break;
        out.insert(out.end(), list + at, list + at + 3);
        at += 3;
        // The position is array 0, so its index comes first in the vertex and the remaining bytes
        // are stepped over.
        for (uint32_t v = 0; v < vertices; ++v, at += vertexSize)
            out.insert(out.end(), list + at, list + at + positionSize);
    }
    return out;
}

RVMPARSERESULT ParseRvmFile(const uint8_t* data, size_t size, RVMFILE& out, const char** reason)
{
    static const char* none = "";
    // Gives the FAIL object somewhere to write when the caller passes no reason pointer, so the
    // readers need no null test.
    const char* ignored = none;
    if (!reason)
        reason = &ignored;
    *reason = none;
    const FAIL fail{reason};
    // Clears whatever an earlier parse left, because the readers append to some of the vectors
    // with push_back.
    out = RVMFILE();
    CURSOR in(data, size);
    RVMHeader& header = out.m_header;
    header.m_version = in.U8();
    if (in.Failed())
        return RVMPARSE_NOVERSION;
    header.m_vertexFormat = in.U32(false);
    // Read as signed, so a byte of 200 becomes -56 and is refused by the range test below.
    header.m_materialCount = static_cast<int8_t>(in.U8());
    header.m_vertexCount = in.U16(false);
    header.m_faceCount = in.U16(false);
    header.m_tagCount = static_cast<int8_t>(in.U8());
    for (uint8_t& b : header.m_unused)
        b = in.U8();
    header.m_materialForm = in.U8();
    header.m_flags = in.U32(false);
    for (float& f : header.m_boxMin)
        f = in.F32(false);
    for (float& f : header.m_boxMax)
        f = in.F32(false);
    for (uint32_t& w : header.m_reserved)
        w = in.U32(false);
    // One test covers all the header reads since the version, as a failed cursor gives zeros and
    // stays failed.
    if (in.Failed())
        return fail("the header is cut off");
    // Must come before the cast to RVFormat, whose value the stride and field helpers rely on.
    if (header.m_vertexFormat >= RVFFormatCount)
        return fail("an unknown vertex format");
    if (header.m_materialCount < 1 || header.m_materialCount > RVM::MAX_MATERIALS)
        return fail("a material count outside 1 to 24");
    out.m_fileFormat = static_cast<RVFormat>(header.m_vertexFormat);
    if (out.IsWiiNative())
        return ReadWiiBody(in, out, fail);
    RVMPARSERESULT materials = ReadMaterials(in, out, (header.m_flags & RVM::FLAG_BIGENDIAN) != 0, false, fail);
    if (materials != RVMPARSE_OK)
        return materials;
    return ReadPortableBody(in, out, fail);
}
