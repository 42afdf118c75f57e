// Writing static-model files, and reading the OBJ models they are made from.
#include "RvmWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace modeltools
{
namespace
{
// Turns OBJ text into a MODEL and a MODEL into file bytes. ReadObj merges equal face corners into
// vertices and groups the faces by material; WriteRvm checks the limits that the header's narrow
// counts rely on, then hands over to the portable or the console-native writer. Both share the
// header and material writers and append through BYTES, which has no way to go back, so flags,
// counts, offsets and list sizes must be known before the data they describe. Byte order is chosen
// for each value: some fields have a fixed order, others follow the layout.
class BYTES
{
public:
    explicit BYTES(std::vector<uint8_t>* out, bool bigEndian = false) : m_out(out), m_big(bigEndian) {}
    void U8(uint8_t v) { m_out->push_back(v); }
    void U16(uint16_t v, bool big)
    {
        if (big)
            U8(static_cast<uint8_t>(v >> 8)), U8(static_cast<uint8_t>(v));
        else
            U8(static_cast<uint8_t>(v)), U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v, bool big)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
    void F32(float f, bool big)
    {
        uint32_t v;
        // Copies the bit pattern, since reading a float through an integer pointer would break the
        // aliasing rules.
        std::memcpy(&v, &f, 4);
        U32(v, big);
    }
    // The Body calls use the order given to the constructor; the plain calls take it as an
    // argument, for fields whose order does not follow the layout.
    void Body16(uint16_t v) { U16(v, m_big); }
    void Body32(uint32_t v) { U32(v, m_big); }
    void BodyF(float f) { F32(f, m_big); }
    void Field(const std::string& text, size_t size)
    {
        // Writes exactly size bytes and keeps the last one zero, so longer text is cut: "abc" in a
        // field of 3 becomes 'a', 'b', 0.
        for (size_t i = 0; i < size; ++i)
            U8(i < text.size() && i + 1 < size ? static_cast<uint8_t>(text[i]) : 0);
    }
    void Zeros(size_t n) { m_out->insert(m_out->end(), n, 0); }

private:
    std::vector<uint8_t>* m_out;
    bool m_big;
};

uint32_t ColourValue(const uint8_t* c)
{
    // The first byte lands on top, so {0x11, 0x22, 0x33, 0x44} gives 0x11223344. The cast comes
    // before the shift by 24 because a byte of 128 or more would not fit a signed int there.
    return static_cast<uint32_t>(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3];
}

// One whole record of the format, word by word in the file's byte order.
void WriteWholeVertex(BYTES& out, RVFormat format, const VERTEX& v)
{
    out.BodyF(v.m_position.x), out.BodyF(v.m_position.y), out.BodyF(v.m_position.z);
    // VERTEX has no skin data, so the eight floats are a fixed 1 followed by seven zeros, which
    // keeps the record at its full size.
    if (HasSkinInfo(format))
        for (int i = 0; i < 8; ++i)
            out.BodyF(i == 0 ? 1.0f : 0.0f);
    if (HasNormal(format))
        out.BodyF(v.m_normal.x), out.BodyF(v.m_normal.y), out.BodyF(v.m_normal.z);
    if (HasTangent(format))
        for (float t : v.m_tangent)
            out.BodyF(t);
    else if (HasTangent3(format))
        for (int i = 0; i < 3; ++i)
            out.BodyF(v.m_tangent[i]);
    if (HasDiffuseColor(format))
        out.Body32(ColourValue(v.m_colour));
    // VERTEX holds a single colour, so a format with both colours receives the same value twice.
    if (HasSpecularColor(format))
        out.Body32(ColourValue(v.m_colour));
    // VERTEX has two coordinate sets; masking with 1 makes a third layer repeat set 0 and a fourth
    // repeat set 1 instead of reading past the array.
    for (unsigned int set = 0; set < GetUVLayersCount(format); ++set)
        out.BodyF(v.m_uv[set & 1][0]), out.BodyF(v.m_uv[set & 1][1]);
}

// Packed records are little-endian throughout and hold a normal whatever the format says. Position
// takes 12 bytes and the normal 2; a tangent adds 2 (its fourth component is dropped), a diffuse
// colour 4 and each UV layer 8. A format with a tangent, a colour and one UV layer therefore takes
// 28 bytes. The caller first checks that the format has a packed form.
void WritePackedVertex(BYTES& out, RVFormat format, const VERTEX& v)
{
    out.F32(v.m_position.x, false), out.F32(v.m_position.y, false), out.F32(v.m_position.z, false);
    out.U16(PackUnitVector(v.m_normal), false);
    if (HasTangent(format) || HasTangent3(format))
        out.U16(PackUnitVector(VECTOR3(v.m_tangent[0], v.m_tangent[1], v.m_tangent[2])), false);
    if (HasDiffuseColor(format))
        out.U32(ColourValue(v.m_colour), false);
    for (unsigned int set = 0; set < GetUVLayersCount(format); ++set)
        out.F32(v.m_uv[set][0], false), out.F32(v.m_uv[set][1], false);
}

// The header is 215 bytes in both writers: 19 up to and including the flags, 24 for the box and
// 172 of zeros. Its words are little-endian even in a big-endian file, because the flag that
// announces the byte order is itself in here. The narrowing casts depend on the limits WriteRvm
// has already checked.
void WriteHeader(BYTES& out, const MODEL& model, uint32_t flags)
{
    out.U8(model.m_version);
    out.U32(static_cast<uint32_t>(model.m_format), false);
    out.U8(static_cast<uint8_t>(model.m_materials.size()));
    out.U16(static_cast<uint16_t>(model.m_vertices.size()), false);
    out.U16(static_cast<uint16_t>(model.m_faces.size()), false);
    out.U8(static_cast<uint8_t>(model.m_tags.size()));
    out.Zeros(3);
    out.U8(model.m_fullMaterials ? 1 : 0);
    out.U32(flags, false);
    out.F32(model.m_boxMin.x, false), out.F32(model.m_boxMin.y, false), out.F32(model.m_boxMin.z, false);
    out.F32(model.m_boxMax.x, false), out.F32(model.m_boxMax.y, false), out.F32(model.m_boxMax.z, false);
    out.Zeros(43 * 4);
}

void WriteMaterials(BYTES& out, const MODEL& model, bool wordsBig)
{
    for (const MATERIAL& material : model.m_materials)
    {
        if (!model.m_fullMaterials)
        {
            if (model.m_nameLength)
            {
                // The stored length counts the terminating zero: "ab" is written as the 16-bit
                // value 3, then 'a', 'b', 0.
                out.U16(static_cast<uint16_t>(material.m_name.size() + 1), false);
                out.Field(material.m_name, material.m_name.size() + 1);
            }
            else
                out.Field(material.m_name, RVM::NAME_FIELD_SIZE);
            continue;
        }
        // A full record takes 40 bytes plus 96 for each layer, so a material with two layers takes
        // 232. The runs of zeros are part of those sizes; removing one would shift everything
        // after it.
        const std::string name = material.m_name.substr(0, RVM::MATERIAL_NAME_LENGTH);
        out.U8(static_cast<uint8_t>(name.size()));
        out.Field(name, 11);
        out.U8(static_cast<uint8_t>(material.m_blend));
        out.U8(static_cast<uint8_t>(material.m_layers.size()));
        out.U8(material.m_lighting ? 1 : 0);
        out.U8(static_cast<uint8_t>(material.m_culling));
        for (uint8_t c : material.m_diffuse)
            out.U8(c);
        // These colours have three components in the model but take four bytes in the file, the
        // last being zero.
        for (const uint8_t* colour : {material.m_ambient, material.m_specular, material.m_emissive})
            out.U8(colour[0]), out.U8(colour[1]), out.U8(colour[2]), out.U8(0);
        // The 32-bit words of a full record follow wordsBig, unlike the name lengths above: the
        // portable writer passes the file's order, the native one asks for little-endian.
        out.F32(material.m_specularPower, wordsBig);
        out.U8(material.m_zWrite ? 1 : 0);
        out.U8(material.m_zTest ? 1 : 0);
        out.Zeros(2);
        for (const LAYER& layer : material.m_layers)
        {
            out.Field(layer.m_diffuseName, 32);
            out.Field(layer.m_opacityName, 32);
            out.U8(layer.m_mipmaps ? 1 : 0);
            out.U8(layer.m_allowCompress ? 1 : 0);
            out.U8(layer.m_allowResize ? 1 : 0);
            out.U8(static_cast<uint8_t>(layer.m_blend));
            out.U32(layer.m_uvChannel, wordsBig);
            out.U8(static_cast<uint8_t>(layer.m_uvEffect));
            out.Zeros(3);
            out.F32(layer.m_shifterScale[0], wordsBig), out.F32(layer.m_shifterScale[1], wordsBig);
            out.F32(layer.m_shifterSpeed[0], wordsBig), out.F32(layer.m_shifterSpeed[1], wordsBig);
            out.Zeros(4);
        }
    }
}

bool WritePortable(const MODEL& model, LAYOUT layout, std::vector<uint8_t>* bytes, std::string* error)
{
    const bool big = layout == LAYOUT_PORTABLE_BIGENDIAN;
    const bool packed = layout == LAYOUT_PORTABLE_PACKED;
    // The comma expression stores the message and then returns false. Leaving before the first
    // byte is written keeps the output empty.
    if (packed && RVM::PackedVertexSize(model.m_format) == 0)
        return *error = "the vertex format has no packed form", false;
    uint32_t flags = 0;
    flags |= big ? RVM::FLAG_BIGENDIAN : 0;
    flags |= packed ? RVM::FLAG_PACKED : 0;
    flags |= model.m_engineAxes ? RVM::FLAG_ENGINEAXES : 0;
    flags |= model.m_headerBox ? RVM::FLAG_HEADERBOX : 0;
    flags |= model.m_nameLength ? RVM::FLAG_NAMELENGTH : 0;
    // Must agree with the early return after the tags, which ends the file there when the model
    // has no pieces.
    flags |= model.m_pieces.empty() ? 0 : RVM::FLAG_PIECES;
    BYTES out(bytes, big);
    WriteHeader(out, model, flags);
    WriteMaterials(out, model, big);
    for (const VERTEX& v : model.m_vertices)
        packed ? WritePackedVertex(out, model.m_format, v) : WriteWholeVertex(out, model.m_format, v);
    for (const RenderFace& face : model.m_faces)
        for (uint16_t index : face.m_index)
            out.Body16(index);
    // The face ranges, and the tag floats after them, are little-endian in every portable layout,
    // even where the indices just before them are big-endian.
    for (const MATERIAL& material : model.m_materials)
        out.U16(material.m_firstFace, false), out.U16(material.m_lastFace, false);
    for (const TAG& tag : model.m_tags)
    {
        out.Field(tag.m_name, 32);
        out.F32(tag.m_position.x, false), out.F32(tag.m_position.y, false), out.F32(tag.m_position.z, false);
        for (float m : tag.m_matrix)
            out.F32(m, false);
    }
    if (model.m_pieces.empty())
        return true;
    // From here on, counts, boxes, matrices and indices use the file's order, while the number of
    // extra vertices further down stays little-endian.
    out.Body32(static_cast<uint32_t>(model.m_pieces.size()));
    out.Body32(static_cast<uint32_t>(model.m_pieceFaces.size()));
    for (const PIECE& piece : model.m_pieces)
    {
        out.BodyF(piece.m_centre.x), out.BodyF(piece.m_centre.y), out.BodyF(piece.m_centre.z);
        out.BodyF(piece.m_extents.x), out.BodyF(piece.m_extents.y), out.BodyF(piece.m_extents.z);
        for (float m : piece.m_matrix)
            out.BodyF(m);
    }
    for (const RenderFace& face : model.m_pieceFaces)
        for (uint16_t index : face.m_index)
            out.Body16(index);
    out.U32(static_cast<uint32_t>(model.m_extraVertices.size()), false);
    // The extra vertices use this one whole-record format, whatever m_format is and even when the
    // main vertices are packed.
    for (const VERTEX& v : model.m_extraVertices)
        WriteWholeVertex(out, RVFColorLighted3DTGSkin, v);
    // No count precedes these records. They are written as given, so the model has to supply the
    // three corners per piece face that MODEL describes.
    for (const RVMCORNERRECORD& corner : model.m_corners)
    {
        out.U8(static_cast<uint8_t>(corner.m_piece));
        out.Body16(corner.m_vertex);
    }
    return true;
}

bool WriteWiiNative(const MODEL& model, std::vector<uint8_t>* bytes, std::string* error)
{
    const RVFormat format = model.m_format;
    const uint32_t count = static_cast<uint32_t>(model.m_vertices.size());
    RVMWIIDATA wii;
    // The five entries stand for positions, normals, colours and two UV sets. Each array is either
    // as long as the vertex list or absent with a count of zero, which is why one index can later
    // address them all.
    wii.m_counts[0] = static_cast<uint16_t>(count);
    wii.m_counts[1] = HasNormal(format) ? static_cast<uint16_t>(count) : 0;
    wii.m_counts[2] = HasDiffuseColor(format) ? static_cast<uint16_t>(count) : 0;
    wii.m_counts[3] = GetUVLayersCount(format) > 0 ? static_cast<uint16_t>(count) : 0;
    wii.m_counts[4] = GetUVLayersCount(format) > 1 ? static_cast<uint16_t>(count) : 0;
    if (count == 0 || model.m_materials.empty())
        return *error = "a model needs vertices and a material", false;

    BYTES out(bytes);
    // Only the native and name-length flags are passed on; the other model options do not change
    // this layout's flags.
    WriteHeader(out, model, RVM::FLAG_WIINATIVE | (model.m_nameLength ? RVM::FLAG_NAMELENGTH : 0));
    int present = 0;
    for (uint16_t c : wii.m_counts)
        present += c > 0 ? 1 : 0;
    out.U16(0, true);
    for (uint16_t c : wii.m_counts)
        out.U16(c, true);
    out.U16(static_cast<uint16_t>(present), true);
    WriteMaterials(out, model, false);
    // Offsets count from the start of the first array, and absent arrays get no entry. With 100
    // vertices and 12-byte positions, the next array present starts at 1200. ElementSize has to
    // match what the loops below write, and those loops must keep the same array order.
    uint32_t offset = 0;
    for (int a = 0; a < RVM::WII_ARRAYS; ++a)
        if (wii.m_counts[a])
        {
            out.U32(offset, true);
            offset += wii.ElementSize(a) * wii.m_counts[a];
        }
    for (const VERTEX& v : model.m_vertices)
        out.F32(v.m_position.x, true), out.F32(v.m_position.y, true), out.F32(v.m_position.z, true);
    if (wii.m_counts[1])
        for (const VERTEX& v : model.m_vertices)
            out.F32(v.m_normal.x, true), out.F32(v.m_normal.y, true), out.F32(v.m_normal.z, true);
    if (wii.m_counts[2])
        for (const VERTEX& v : model.m_vertices)
            out.U8(v.m_colour[0]), out.U8(v.m_colour[1]), out.U8(v.m_colour[2]), out.U8(v.m_colour[3]);
    for (int set = 0; set < 2; ++set)
        if (wii.m_counts[3 + set])
            for (const VERTEX& v : model.m_vertices)
                out.F32(v.m_uv[set][0], true), out.F32(v.m_uv[set][1], true);

    // One list per material: draw commands of at most 21,845 triangles, padded to 32 bytes.
    std::vector<std::vector<uint8_t>> lists;
    for (const MATERIAL& material : model.m_materials)
    {
        std::vector<uint8_t> list;
        BYTES dl(&list);
        // The range is inclusive and may reach past the faces, so both ends are checked. A 32-bit
        // counter lets last + 1 go beyond 65,535 without wrapping round to zero.
        for (uint32_t first = material.m_firstFace; first <= material.m_lastFace && first < model.m_faces.size();)
        {
            uint32_t last = std::min<uint32_t>(material.m_lastFace, static_cast<uint32_t>(model.m_faces.size() - 1));
            // The command stores its vertex count in 16 bits, and 3 * 21,845 is exactly 65,535.
            // Faces 0 to 29,999 become one draw of 21,845 triangles and a second of 8,155, whose
            // count is 24,465.
            last = std::min<uint32_t>(last, first + 0xFFFF / 3 - 1);
            // Starts a GX triangle draw; the big-endian vertex count and then the indices of each
            // corner follow.
            dl.U8(0x90);
            dl.U16(static_cast<uint16_t>(3 * (last - first + 1)), true);
            for (uint32_t f = first; f <= last; ++f)
                for (uint16_t index : model.m_faces[f].m_index)
                    for (int a = 0; a < RVM::WII_ARRAYS; ++a)
                    {
                        // A corner repeats its index once for every array, in array order and in
                        // that array's index width. An array whose IndexSize is neither 1 nor 2
                        // adds nothing.
                        if (wii.IndexSize(a) == 1)
                            dl.U8(static_cast<uint8_t>(index));
                        else if (wii.IndexSize(a) == 2)
                            dl.U16(index, true);
                    }
            first = last + 1;
        }
        // Rounds up to a multiple of 32: 12 bytes become 32, 33 become 64, and an empty list stays
        // empty. The added zeros are no-ops to GX.
        list.resize((list.size() + 31) / 32 * 32, 0);
        lists.push_back(list);
    }
    // All the padded sizes come before the first list, so the lists have to be complete in memory
    // by this point.
    for (const auto& list : lists)
        out.U32(static_cast<uint32_t>(list.size()), true);
    for (const auto& list : lists)
        bytes->insert(bytes->end(), list.begin(), list.end());
    return true;
}
} // namespace

uint16_t PackUnitVector(const VECTOR3& v)
{
    // Dividing by this sum makes the three magnitudes add up to 126, so only x and y are stored
    // and z is what remains. For (0.6, 0, 0.8) the sum is 1.4, which gives a = 54, b = 0 and
    // leaves 72 for z. The signs go into the top three bits.
    const float sum = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
    uint16_t packed = 0;
    if (v.x < 0.0f)
        packed |= 0x8000;
    if (v.y < 0.0f)
        packed |= 0x4000;
    if (v.z < 0.0f)
        packed |= 0x2000;
    // Written as a negation so that NaN is caught along with the zero vector; both leave before
    // the division, with just the sign bits.
    if (!(sum > 0.0f))
        return packed;
    int a = static_cast<int>(std::lround(126.0f * std::fabs(v.x) / sum));
    int b = static_cast<int>(std::lround(126.0f * std::fabs(v.y) / sum));
    // Rounding both values up can exceed the total by one: shares of 62.5 and 63.5 round to 63 and
    // 64, so b is brought back to 63 and z stays at zero rather than below.
    if (a + b > 126)
        b = 126 - a;
    // a has six bits: larger values are stored folded, which the reader unfolds.
    if (a > 63)
    {
        // Values 64 to 126 become 63 to 1, which fit six bits. The x axis, a = 126 and b = 0, is
        // stored as 1 and 127. Unfolded pairs add up to at most 126 and folded ones to at least
        // 128, so the two kinds cannot be confused.
        a = 127 - a;
        b = 127 - b;
    }
    return static_cast<uint16_t>(packed | a << 7 | b);
}

bool WriteRvm(const MODEL& model, LAYOUT layout, std::vector<uint8_t>* out, std::string* error)
{
    // Callers may pass a null error; the writers below can then store a message without checking.
    // On each failure the output is left empty.
    std::string ignored;
    if (!error)
        error = &ignored;
    out->clear();
    if (model.m_materials.empty() || model.m_materials.size() > RVM::MAX_MATERIALS)
        return *error = "a model has 1 to 24 materials", false;
    // These limits protect the 16-bit counts in the header and the 16-bit vertex indices in the
    // faces.
    if (model.m_vertices.size() > 0xFFFF || model.m_faces.size() > 0xFFFF)
        return *error = "more than 65,535 vertices or faces", false;
    if (model.m_tags.size() > 127)
        return *error = "more than 127 tags", false;
    if (layout == LAYOUT_WIINATIVE)
        return WriteWiiNative(model, out, error);
    return WritePortable(model, layout, out, error);
}

bool ReadObj(const std::string& text, RVFormat format, MODEL* out, std::string* error,
             std::vector<std::string>* warnings)
{
    *out = MODEL();
    out->m_format = format;
    out->m_engineAxes = true;
    std::vector<VECTOR3> positions, normals;
    std::vector<std::pair<float, float>> uvs;
    // Maps the text of a corner to its vertex, so faces that repeat "1/1/1" share one. The match
    // is on spelling: "1" and "1/" make two vertices with the same contents.
    std::map<std::string, uint16_t> corners;
    std::string material;
    // Runs parallel to m_faces, one entry for each triangle; the grouping at the end pairs the two
    // by position.
    std::vector<std::pair<std::string, int>> faceMaterials;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "v" || key == "vn")
        {
            VECTOR3 p(0.0f, 0.0f, 0.0f);
            in >> p.x >> p.y >> p.z;
            (key == "v" ? positions : normals).push_back(p);
        }
        else if (key == "vt")
        {
            float u = 0.0f, v = 0.0f;
            in >> u >> v;
            uvs.emplace_back(u, v);
        }
        else if (key == "usemtl")
            in >> material;
        else if (key == "#tag")
        {
            TAG tag;
            in >> tag.m_name >> tag.m_position.x >> tag.m_position.y >> tag.m_position.z;
            out->m_tags.push_back(tag);
        }
        else if (key == "f")
        {
            std::vector<uint16_t> polygon;
            std::string corner;
            while (in >> corner)
            {
                auto found = corners.find(corner);
                if (found == corners.end())
                {
                    int p = 0, t = 0, n = 0;
                    if (std::sscanf(corner.c_str(), "%d/%d/%d", &p, &t, &n) < 1 &&
                        std::sscanf(corner.c_str(), "%d//%d", &p, &n) < 1)
                        return *error = "line " + std::to_string(number) + ": a bad face corner", false;
                    // For "5//3" the first pattern stops at the second slash with only p read;
                    // this pass supplies n = 3.
                    if (std::sscanf(corner.c_str(), "%d//%d", &p, &n) == 2)
                        t = 0;
                    // Indices count from 1, and zero means that the corner gave no UV or normal.
                    // Negative indices are refused, and so is one whose v, vt or vn line comes
                    // later in the text, because the lists hold just what has been read so far.
                    if (p < 1 || static_cast<size_t>(p) > positions.size() || t < 0 ||
                        static_cast<size_t>(t) > uvs.size() || n < 0 || static_cast<size_t>(n) > normals.size())
                        return *error = "line " + std::to_string(number) + ": a corner names a missing vertex", false;
                    if (out->m_vertices.size() >= 0xFFFF)
                        return *error = "more than 65,535 vertices", false;
                    VERTEX v;
                    v.m_position = positions[static_cast<size_t>(p - 1)];
                    if (n > 0)
                        v.m_normal = normals[static_cast<size_t>(n - 1)];
                    // Both sets get the same coordinates, with the vertical one flipped: 0.25 in
                    // the text becomes 0.75. Without a UV or normal the defaults of VERTEX stay.
                    if (t > 0)
                        v.m_uv[0][0] = v.m_uv[1][0] = uvs[static_cast<size_t>(t - 1)].first,
                        v.m_uv[0][1] = v.m_uv[1][1] = 1.0f - uvs[static_cast<size_t>(t - 1)].second;
                    // The size is taken before push_back, so it is the index the new vertex is
                    // about to get.
                    found = corners.emplace(corner, static_cast<uint16_t>(out->m_vertices.size())).first;
                    out->m_vertices.push_back(v);
                }
                polygon.push_back(found->second);
            }
            // The polygon's own normal (Newell's sum, counter-clockwise seen from the front) against the sum of
            // its corners' normals: a face wound the other way shows its back where the normals face.
            VECTOR3 wound(0.0f, 0.0f, 0.0f), given(0.0f, 0.0f, 0.0f);
            // The modulo closes the loop from the last corner to the first. For (0,0,0), (1,0,0),
            // (0,1,0) the sum is (0,0,1); with normals along +z the dot product is 3, and the
            // reverse winding gives -3 and a warning.
            for (size_t k = 0; k < polygon.size(); ++k)
            {
                const VERTEX& a = out->m_vertices[polygon[k]];
                const VERTEX& b = out->m_vertices[polygon[(k + 1) % polygon.size()]];
                wound.x += (a.m_position.y - b.m_position.y) * (a.m_position.z + b.m_position.z);
                wound.y += (a.m_position.z - b.m_position.z) * (a.m_position.x + b.m_position.x);
                wound.z += (a.m_position.x - b.m_position.x) * (a.m_position.y + b.m_position.y);
                given = given + a.m_normal;
            }
            if (warnings && wound.Dot(given) < 0.0f)
                warnings->push_back("line " + std::to_string(number) + ": a face wound against its normals");
            // Each triangle starts at the first corner: 0, 1, 2, 3 becomes (0, 1, 2) and (0, 2,
            // 3). This covers convex polygons; one with fewer than three corners adds no face.
            for (size_t k = 2; k < polygon.size(); ++k)
            {
                out->m_faces.push_back(RenderFace{{polygon[0], polygon[k - 1], polygon[k]}});
                faceMaterials.emplace_back(material, 0);
            }
        }
    }
    if (out->m_faces.empty())
        return *error = "no faces", false;
    // Faces grouped by material, in the order the materials first appear.
    std::vector<std::string> names;
    for (const auto& entry : faceMaterials)
        if (std::find(names.begin(), names.end(), entry.first) == names.end())
            names.push_back(entry.first);
    if (names.size() > RVM::MAX_MATERIALS)
        return *error = "more than 24 materials", false;
    std::vector<RenderFace> sorted;
    for (const std::string& name : names)
    {
        MATERIAL m;
        // Faces before the first usemtl have an empty name. The comparison below uses the original
        // name, so a material really called "default" keeps its own entry.
        m.m_name = name.empty() ? "default" : name;
        m.m_firstFace = static_cast<uint16_t>(sorted.size());
        for (size_t f = 0; f < out->m_faces.size(); ++f)
            if (faceMaterials[f].first == name)
                sorted.push_back(out->m_faces[f]);
        // Cannot fall below m_firstFace, since each name was taken from at least one face. Faces
        // using A, B, A are reordered so that A covers 0 to 1 and B covers 2 to 2.
        m.m_lastFace = static_cast<uint16_t>(sorted.size() - 1);
        out->m_materials.push_back(m);
    }
    out->m_faces.swap(sorted);
    return true;
}
} // namespace modeltools
