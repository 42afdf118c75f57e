// The vertex-format table and everything derived from a format's component mask.
#include "render/RenderVertex.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/Log.h"
#include "gx/GX.h"

namespace
{
// Component masks in format order.
constexpr uint32_t s_masks[RVFFormatCount] = {
    0x0000, 0x0142, 0x0112, 0x0152, 0x0144, 0x0242, 0x0252, 0x0104, 0x2112, 0x2152, 0x6112, 0x2252, 0x21D2,
    0x0242, 0x8112, 0xC112, 0x6152, 0x2152, 0x0342, 0x0002, 0x0042, 0x0012, 0x0002, 0x0102, 0x0112};

// Byte sizes of the components in a vertex record. They must agree with the records in the header:
// RVColorLighted3DTGSkin is 12 position + 32 skin + 12 normal + 16 tangent + 4 colour + 8 uv = 84
// bytes, the size asserted there. The strides and CopyVertex both count with these, so a change
// here moves every offset behind the component.
constexpr unsigned int POSITION_BYTES = 12;
// A transformed position holds four floats instead of three and replaces the plain position at the
// start of the vertex; it is not added to it.
constexpr unsigned int TRANSFORMED_BYTES = 16;
constexpr unsigned int SKIN_BYTES = 32;
constexpr unsigned int NORMAL_BYTES = 12;
constexpr unsigned int TANGENT_BYTES = 16;
constexpr unsigned int TANGENT3_BYTES = 12;
constexpr unsigned int COLOR_BYTES = 4;
constexpr unsigned int UV_BYTES = 8;
constexpr unsigned int V4UV_BYTES = 16;

// A format outside the table has mask 0, so each test on it answers false.
bool Has(RVFormat format, uint32_t bit)
{
    return (GetRFVF(format) & bit) != 0;
}

// The box of `count` positions `stride` bytes apart, written through its eight corners.
void BoxFromPositions(const unsigned char* bytes, unsigned int stride, unsigned int count, BOUNDINGBOX* box)
{
    // With nothing to measure the box keeps its former contents, so a caller that may pass an
    // empty pool has to set the box up first.
    if (!bytes || !box || count == 0)
        return;
    VECTOR3 low;
    // Copying the bytes out puts no alignment demand on the pool. The box starts from the first
    // position instead of a fixed extreme, which is why the loop begins at 1.
    std::memcpy(&low, bytes, sizeof(VECTOR3));
    VECTOR3 high = low;
    for (unsigned int i = 1; i < count; ++i)
    {
        VECTOR3 p;
        std::memcpy(&p, bytes + static_cast<size_t>(i) * stride, sizeof(VECTOR3));
        // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not
        // spread into the box as long as another position has a number on that axis.
        low = VECTOR3(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
        high = VECTOR3(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
    }
    // Corner order follows the bits of the index: bit 0 picks high x, bit 1 picks low z, bit 2
    // picks high y. Corner 5 (binary 101) is therefore high x, high y, high z. Code that indexes
    // m_corners relies on this order.
    box->m_corners[0] = VECTOR3(low.x, low.y, high.z);
    box->m_corners[1] = VECTOR3(high.x, low.y, high.z);
    box->m_corners[2] = VECTOR3(low.x, low.y, low.z);
    box->m_corners[3] = VECTOR3(high.x, low.y, low.z);
    box->m_corners[4] = VECTOR3(low.x, high.y, high.z);
    box->m_corners[5] = VECTOR3(high.x, high.y, high.z);
    box->m_corners[6] = VECTOR3(low.x, high.y, low.z);
    box->m_corners[7] = VECTOR3(high.x, high.y, low.z);
    box->m_axisAligned = 1;
    box->m_cacheValid = 0;
}

VECTOR3 NormalisedOrZero(const VECTOR3& v)
{
    float squared = v.Dot(v);
    // Written as a negated test so that a NaN length also ends in the zero vector, as a zero
    // length does, and the division below is not reached.
    if (!(squared > 0.0f))
        return VECTOR3(0.0f, 0.0f, 0.0f);
    float length = std::sqrt(squared);
    return VECTOR3(v.x / length, v.y / length, v.z / length);
}

// Compares each axis on its own with an absolute tolerance of 1e-6, whatever the scale of the
// mesh: triangles with edges shorter than that count as collapsed.
bool SameCorner(const VECTOR3& a, const VECTOR3& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// Tangents of any record with position, normal, a four-float tangent and uv set 0.
template <class VERTEX, class UV>
void CalculateTangents(VERTEX* vertices, const RenderFace* faces, int vertexCount, int faceCount, UV uvOf)
{
    if (!vertices || vertexCount <= 0)
        return;
    // Running sums per vertex of the directions in which u (s) and v (t) grow. Triangles sharing a
    // vertex index blend their directions; vertices duplicated at the same position do not.
    std::vector<VECTOR3> s(static_cast<size_t>(vertexCount), VECTOR3(0.0f, 0.0f, 0.0f));
    std::vector<VECTOR3> t(static_cast<size_t>(vertexCount), VECTOR3(0.0f, 0.0f, 0.0f));
    // Null faces run no iterations, but the final loop still writes every tangent.
    for (int f = 0; faces && f < faceCount; ++f)
    {
        const uint16_t* corner = faces[f].m_index;
        // A triangle with any index beyond the vertices is dropped whole, before a vertex is read.
        // The 16-bit index is promoted to int, so the comparison with vertexCount is a signed one.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        const VERTEX& v0 = vertices[corner[0]];
        const VERTEX& v1 = vertices[corner[1]];
        const VERTEX& v2 = vertices[corner[2]];
        // Two corners in one place span no area, so the triangle adds nothing to its vertices.
        if (SameCorner(v0.m_position, v1.m_position) || SameCorner(v1.m_position, v2.m_position) ||
            SameCorner(v2.m_position, v0.m_position))
            continue;
        // w0, w1 and w2 hold the v coordinates; v0, v1 and v2 are already the vertices.
        float u0, w0, u1, w1, u2, w2;
        uvOf(v0, u0, w0);
        uvOf(v1, u1, w1);
        uvOf(v2, u2, w2);
        float dU1 = u1 - u0, dV1 = w1 - w0, dU2 = u2 - u0, dV2 = w2 - w0;
        // Twice the signed area of the triangle in uv space, negative where the mapping is
        // mirrored. Edges from corner 0 express the position change as d1 = dU1 * sd + dV1 * td
        // and d2 = dU2 * sd + dV2 * td, which is solved for sd and td below.
        float det = dU1 * dV2 - dV1 * dU2;
        VECTOR3 d1 = v1.m_position - v0.m_position;
        VECTOR3 d2 = v2.m_position - v0.m_position;
        VECTOR3 sd(0.0f, 0.0f, 0.0f), td(0.0f, 0.0f, 0.0f);
        // A uv triangle this thin has no usable direction and would divide by almost zero, so sd
        // and td stay zero. Very small mappings fall here too: uv edges of 0.00001 by 0.00001 give
        // 1e-10.
        if (std::fabs(det) > 1e-8f)
        {
            // With d1 = (1,0,0), d2 = (0,1,0) and uvs (0,0), (1,0), (0,1), the determinant is 1,
            // sd is (1,0,0) and td is (0,1,0).
            sd = VECTOR3((d1.x * dV2 - dV1 * d2.x) / det, (d1.y * dV2 - dV1 * d2.y) / det,
                         (d1.z * dV2 - dV1 * d2.z) / det);
            td = VECTOR3((dU1 * d2.x - d1.x * dU2) / det, (dU1 * d2.y - d1.y * dU2) / det,
                         (dU1 * d2.z - d1.z * dU2) / det);
        }
        // The vectors are added at their raw length, so a triangle whose texture is stretched over
        // more space weighs more in the blend.
        for (int k = 0; k < 3; ++k)
        {
            s[corner[k]] += sd;
            t[corner[k]] += td;
        }
    }
    for (int i = 0; i < vertexCount; ++i)
    {
        // Normalising waits until every triangle has been added. The tangent is not made
        // perpendicular to the vertex normal. A vertex that no triangle contributed to gets
        // (0,0,0) here and -1 as its fourth float.
        VECTOR3 tn = NormalisedOrZero(s[static_cast<size_t>(i)]);
        VECTOR3 bn = NormalisedOrZero(t[static_cast<size_t>(i)]);
        vertices[i].m_tangent[0] = tn.x;
        vertices[i].m_tangent[1] = tn.y;
        vertices[i].m_tangent[2] = tn.z;
        // The sign tells which side the v direction lies on. In the example above, tangent cross v
        // direction is (0,0,1); with normal (0,0,1) the dot product is 1 and -1 is stored.
        // Mirroring u turns the tangent to (-1,0,0), the dot product becomes -1 and 1 is stored.
        // Exactly zero also stores -1.
        vertices[i].m_tangent[3] = tn.Cross(bn).Dot(vertices[i].m_normal) < 0.0f ? 1.0f : -1.0f;
    }
}

// Holds only the terminator, so a format without attributes can be walked like any other list,
// with no null test on the list itself.
const RVDIGESTEDATTRIBUTE* const RVEmptyDigested[] = {nullptr};
const RVDIGESTEDATTRIBUTE* const RVNonLighted3DDigested[] = {&DIGPOS, &DIGCOL0, &DIGUV0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVLighted3DDigested[] = {&DIGPOS, &DIGNRM, &DIGUV0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVColorLighted3DDigested[] = {&DIGPOS, &DIGNRM, &DIGCOL0, &DIGUV0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVLightMapColorDigested[] = {&DIGPOS, &DIGCOL0, &DIGUV0, &DIGUV1, nullptr};
const RVDIGESTEDATTRIBUTE* const RVLightMapNormalColorDigested[] = {&DIGPOS, &DIGNRM, &DIGCOL0,
                                                                    &DIGUV0, &DIGUV1, nullptr};
// Tangents get no entry in these lists, so the TG lists match the plain lighted ones, although the
// vertex stride still includes the tangent bytes.
const RVDIGESTEDATTRIBUTE* const RVLighted3DTGDigested[] = {&DIGPOS, &DIGNRM, &DIGUV0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVColorLighted3DTGDigested[] = {&DIGPOS, &DIGNRM, &DIGCOL0, &DIGUV0,
                                                                 nullptr};
// Skin data has no entry either; the list names just position, normal and one uv set.
const RVDIGESTEDATTRIBUTE* const RVLighted3DTGSkinDigested[] = {&DIGPOS, &DIGNRM, &DIGUV0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVNonLighted3D32Digested[] = {&DIGPOS, &DIGCOL0, &DIGUV0, &DIGUV1, nullptr};
const RVDIGESTEDATTRIBUTE* const RVLighted3DTG3Digested[] = {&DIGPOS, &DIGNRM, &DIGUV0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVColorLighted3DTGSkinDigested[] = {&DIGPOS, &DIGNRM, &DIGCOL0, &DIGUV0,
                                                                     nullptr};
// Three uv sets, in step with the count of 3 in this format's mask 0x0342.
const RVDIGESTEDATTRIBUTE* const RVPointSpriteDigested[] = {&DIGPOS, &DIGCOL0, &DIGUV0,
                                                            &DIGUV1, &DIGUV2,  nullptr};
const RVDIGESTEDATTRIBUTE* const RVPosDigested[] = {&DIGPOS, nullptr};
const RVDIGESTEDATTRIBUTE* const RVPosDiffuse3DDigested[] = {&DIGPOS, &DIGCOL0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVPosNormalDigested[] = {&DIGPOS, &DIGNRM, nullptr};
const RVDIGESTEDATTRIBUTE* const RVPosTexDigested[] = {&DIGPOS, &DIGUV0, nullptr};
const RVDIGESTEDATTRIBUTE* const RVPosTex2Digested[] = {&DIGPOS, &DIGUV0, &DIGUV1, nullptr};
const RVDIGESTEDATTRIBUTE* const RVPosNormalTex2Digested[] = {&DIGPOS, &DIGNRM, &DIGUV0, &DIGUV1, nullptr};
} // namespace

// Rows stand in RVFormat order, so a row's index is the format's value. Each row has 30 bytes
// including the terminating zero, which limits a name to 29 characters.
const char RVFormatSTRINGS[RVFFormatCount + 1][30] = {"NullVertex",
                                                      "NonLighted3D",
                                                      "Lighted3D",
                                                      "ColorLighted3D",
                                                      "Screen",
                                                      "LightMapColor",
                                                      "LightMapNormalColor",
                                                      "ScreenNoColor",
                                                      "Lighted3DTG",
                                                      "ColorLighted3DTG",
                                                      "Lighted3DTGSkin",
                                                      "LightMapNormalColorTG",
                                                      "ColorSpecularLighted3DTG",
                                                      "NonLighted3D32",
                                                      "Lighted3DTG3",
                                                      "Lighted3DTG3Skin",
                                                      "ColorLighted3DTGSkin",
                                                      "ColorLighted3DTGR2VB",
                                                      "PointSprite",
                                                      "Pos",
                                                      "PosDiffuse3D",
                                                      "PosNormal",
                                                      "PosTex",
                                                      "PosTex2",
                                                      "PosNormalTex2",
                                                      ""};

// The header's extern declarations give these constants external linkage and let the lists above
// take their addresses before this point. The component types match the byte sizes used for
// strides: three floats are 12 bytes, an RGBA8 colour 4, two floats 8.
const RVDIGESTEDATTRIBUTE DIGPOS = {GX_VA_POS, GX_POS_XYZ, GX_F32};
const RVDIGESTEDATTRIBUTE DIGNRM = {GX_VA_NRM, GX_NRM_XYZ, GX_F32};
const RVDIGESTEDATTRIBUTE DIGCOL0 = {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8};
const RVDIGESTEDATTRIBUTE DIGUV0 = {GX_VA_TEX0, GX_TEX_ST, GX_F32};
const RVDIGESTEDATTRIBUTE DIGUV1 = {GX_VA_TEX1, GX_TEX_ST, GX_F32};
const RVDIGESTEDATTRIBUTE DIGUV2 = {GX_VA_TEX2, GX_TEX_ST, GX_F32};
const RVDIGESTEDATTRIBUTE DIGUV3 = {GX_VA_TEX3, GX_TEX_ST, GX_F32};

// Indexed by RVFormat, like s_masks and RVFormatSTRINGS, so a new format needs an entry at the
// same position in all three. The fixed array size hides an omission: too few entries still
// compile, and the tail is filled with null lists, zero masks or empty names.
const RVDIGESTEDATTRIBUTE* const* const m_digestedRVFormats[RVFFormatCount] = {
    RVEmptyDigested,                // NullVertex: none
    RVNonLighted3DDigested,         //
    RVLighted3DDigested,            //
    RVColorLighted3DDigested,       //
    RVEmptyDigested,                // Screen
    RVLightMapColorDigested,        //
    RVLightMapNormalColorDigested,  //
    RVEmptyDigested,                // ScreenNoColor
    RVLighted3DTGDigested,          //
    RVColorLighted3DTGDigested,     //
    RVLighted3DTGSkinDigested,      //
    RVLightMapNormalColorDigested,  // LightMapNormalColorTG shares LightMapNormalColor's list
    RVEmptyDigested,                // ColorSpecularLighted3DTG
    RVNonLighted3D32Digested,       //
    RVLighted3DTG3Digested,         //
    RVLighted3DTGSkinDigested,      // Lighted3DTG3Skin shares Lighted3DTGSkin's list
    RVColorLighted3DTGSkinDigested, //
    RVEmptyDigested,                // ColorLighted3DTGR2VB: none
    RVPointSpriteDigested,          //
    RVPosDigested,                  //
    RVPosDiffuse3DDigested,         //
    RVPosNormalDigested,            //
    RVPosTexDigested,               //
    RVPosTex2Digested,              //
    RVPosNormalTex2Digested,        //
};

// Never hands out null for the formats listed above. The lower bound matters because RVFormat is a
// signed int and may carry a negative value cast from data.
const RVDIGESTEDATTRIBUTE* const* GetDigestedRVFormat(RVFormat format)
{
    return format >= 0 && format < RVFFormatCount ? m_digestedRVFormats[format] : RVEmptyDigested;
}

// The base of every test, count and stride below. An out-of-range format gives 0, the same as
// NullVertex, so its vertex stride comes out as the 12 bytes of position alone.
uint32_t GetRFVF(RVFormat format)
{
    return format >= 0 && format < RVFFormatCount ? s_masks[format] : 0;
}

bool HasDiffuseColor(RVFormat format)
{
    return Has(format, RFVF_DIFFUSE);
}

bool HasSpecularColor(RVFormat format)
{
    return Has(format, RFVF_SPECULAR);
}

bool HasNormal(RVFormat format)
{
    return Has(format, RFVF_NORMAL);
}

bool HasTangent(RVFormat format)
{
    return Has(format, RFVF_TANGENT);
}

// Separate from HasTangent: this tangent has three floats and no sign. No mask in the table sets
// both bits.
bool HasTangent3(RVFormat format)
{
    return Has(format, RFVF_TANGENT3);
}

bool HasSkinInfo(RVFormat format)
{
    return Has(format, RFVF_SKIN);
}

// The count is stored as a number, not as one bit per set: 0x2252 & 0x0F00 is 0x0200, shifted down
// to 2.
unsigned int GetUVLayersCount(RVFormat format)
{
    return (GetRFVF(format) & RFVF_UVMASK) >> 8;
}

// No mask in the table uses these bits, so the count is 0 for all the present formats.
unsigned int GetV4UVLayersCount(RVFormat format)
{
    return (GetRFVF(format) & RFVF_V4UVMASK) >> 16;
}

// Adds up everything that lies between the position and the first uv set. For ColorLighted3DTG
// that is 12 normal + 16 tangent + 4 colour = 32, so its uv begins at byte 12 + 32 = 44.
unsigned int GetSpecularStride(RVFormat format)
{
    unsigned int bytes = 0;
    // Only the fourth float is counted, because GetVertexStride adds the other 12 bytes for every
    // format. Screen gives 4 + 4 colour = 8 here, 16 with its uv set, and 28 as a whole vertex.
    if (Has(format, RFVF_TRANSFORMED))
        bytes += TRANSFORMED_BYTES - POSITION_BYTES;
    if (HasSkinInfo(format))
        bytes += SKIN_BYTES;
    if (HasNormal(format))
        bytes += NORMAL_BYTES;
    if (HasTangent(format))
        bytes += TANGENT_BYTES;
    if (HasTangent3(format))
        bytes += TANGENT3_BYTES;
    if (HasDiffuseColor(format))
        bytes += COLOR_BYTES;
    if (HasSpecularColor(format))
        bytes += COLOR_BYTES;
    return bytes;
}

unsigned int GetUVStride(RVFormat format)
{
    return GetSpecularStride(format) + UV_BYTES * GetUVLayersCount(format);
}

unsigned int GetV4UVStride(RVFormat format)
{
    return GetUVStride(format) + V4UV_BYTES * GetV4UVLayersCount(format);
}

// Last step of the chain: ColorLighted3DTG is 32 + 8 uv + 0 + 12 position = 52 bytes, the size of
// its record.
unsigned int GetVertexStride(RVFormat format)
{
    return GetV4UVStride(format) + POSITION_BYTES;
}

// Normal, tangent, skin and specular add nothing to the count; each one present writes a log line
// on every call. LightMapNormalColorTG gives 1 position + 1 colour + 2 uv sets = 4 and logs its
// normal and its tangent.
unsigned int GetNumberOfElements(RVFormat format)
{
    unsigned int elements =
        1 + (HasDiffuseColor(format) ? 1 : 0) + GetUVLayersCount(format) + GetV4UVLayersCount(format);
    if (HasSkinInfo(format))
        LOG::l("Skining not yet suported on wii");
    if (HasSpecularColor(format))
        LOG::l("Specular not yet suported on wii");
    if (HasNormal(format))
        LOG::l("Normal not yet suported on wii");
    if (HasTangent(format))
        LOG::l("Tangent not yet suported on wii");
    if (HasTangent3(format))
        LOG::l("Tangent 3 not yet suported on wii");
    return elements;
}

// Walks both vertices in storage order with one cursor each and copies what the two formats share.
// Components that only the destination has keep their old bytes, so the caller must fill them. The
// two vertices must not overlap, since memcpy is used, which rules out converting in place.
void CopyVertex(RVFormat destinationFormat, RVFormat sourceFormat, void* destination, const void* source)
{
    if (!destination || !source)
        return;
    unsigned char* out = static_cast<unsigned char*>(destination);
    const unsigned char* in = static_cast<const unsigned char*>(source);
    bool outTransformed = Has(destinationFormat, RFVF_TRANSFORMED);
    bool inTransformed = Has(sourceFormat, RFVF_TRANSFORMED);
    // Unless both positions are transformed only x, y and z are copied, and a transformed
    // destination keeps its old fourth float.
    std::memcpy(out, in, outTransformed && inTransformed ? TRANSFORMED_BYTES : POSITION_BYTES);
    out += outTransformed ? TRANSFORMED_BYTES : POSITION_BYTES;
    in += inTransformed ? TRANSFORMED_BYTES : POSITION_BYTES;

    struct COMPONENT
    {
        uint32_t m_bit;
        unsigned int m_bytes;
    };
    // The order is the layout of the vertex records between position and uv sets. Swapping entries
    // would make the cursors read one component as another.
    static constexpr COMPONENT s_components[] = {
        {RFVF_SKIN, SKIN_BYTES},         {RFVF_NORMAL, NORMAL_BYTES}, {RFVF_TANGENT, TANGENT_BYTES},
        {RFVF_TANGENT3, TANGENT3_BYTES}, {RFVF_DIFFUSE, COLOR_BYTES}, {RFVF_SPECULAR, COLOR_BYTES}};
    for (const COMPONENT& component : s_components)
    {
        // Each cursor moves by its own format only. From ColorLighted3DTG to NonLighted3D, the
        // source steps over normal and tangent to reach the colour at byte 40, while the
        // destination is still at byte 12.
        bool outHas = Has(destinationFormat, component.m_bit);
        bool inHas = Has(sourceFormat, component.m_bit);
        if (outHas && inHas)
            std::memcpy(out, in, component.m_bytes);
        if (outHas)
            out += component.m_bytes;
        if (inHas)
            in += component.m_bytes;
    }
    unsigned int outSets = GetUVLayersCount(destinationFormat);
    unsigned int inSets = GetUVLayersCount(sourceFormat);
    // Copies the sets both have. The cursors then pass all of their own sets, so that the
    // four-float sets behind them line up even when the counts differ.
    std::memcpy(out, in, (outSets < inSets ? outSets : inSets) * UV_BYTES);
    out += outSets * UV_BYTES;
    in += inSets * UV_BYTES;
    unsigned int outV4 = GetV4UVLayersCount(destinationFormat);
    unsigned int inV4 = GetV4UVLayersCount(sourceFormat);
    std::memcpy(out, in, (outV4 < inV4 ? outV4 : inV4) * V4UV_BYTES);
}

void VertexSwapEndian(RVFormat format, void* vertex)
{
    if (!vertex)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(vertex);
    // Every component is a multiple of 4 bytes, so the words cover the whole vertex. The colour is
    // reversed as a word as well, turning r, g, b, a into a, b, g, r. A second call restores the
    // vertex.
    unsigned int words = GetVertexStride(format) / 4;
    for (unsigned int i = 0; i < words; ++i)
    {
        unsigned char* word = bytes + i * 4;
        std::swap(word[0], word[3]);
        std::swap(word[1], word[2]);
    }
}

// Works for any format because the position comes first in the vertex. For a transformed position
// the fourth float is ignored.
void GetBoundingBoxFromVertexPool(const void* vertices, RVFormat format, unsigned int count, BOUNDINGBOX* box)
{
    BoxFromPositions(static_cast<const unsigned char*>(vertices), GetVertexStride(format), count, box);
}

void GetBoundingBoxFromWiiVertexPool(const void* positions, unsigned int count, BOUNDINGBOX* box)
{
    BoxFromPositions(static_cast<const unsigned char*>(positions), POSITION_BYTES, count, box);
}

// The lambda hands the uv fields to the shared template, since the records name them differently.
// Positions, normals and uvs must be filled in beforehand; only m_tangent is written.
void CalculateTangentsRVLighted3DTG(RVLighted3DTG* vertices, const RenderFace* faces, int vertexCount,
                                    int faceCount)
{
    CalculateTangents(vertices, faces, vertexCount, faceCount,
                      [](const RVLighted3DTG& v, float& u, float& w)
                      {
                          u = v.u;
                          w = v.v;
                      });
}

void CalculateTangentsRVColorLighted3DTG(RVColorLighted3DTG* vertices, const RenderFace* faces,
                                         int vertexCount, int faceCount)
{
    CalculateTangents(vertices, faces, vertexCount, faceCount,
                      [](const RVColorLighted3DTG& v, float& u, float& w)
                      {
                          u = v.u;
                          w = v.v;
                      });
}

// Tangents follow uv set 0; u1 and v1 have no influence on them.
void CalculateTangentsRVLightMapNormalColorTG(RVLightMapNormalColorTG* vertices, const RenderFace* faces,
                                              int vertexCount, int faceCount)
{
    CalculateTangents(vertices, faces, vertexCount, faceCount,
                      [](const RVLightMapNormalColorTG& v, float& u, float& w)
                      {
                          u = v.u0;
                          w = v.v0;
                      });
}

// The heap is created by the first array allocation and shared by all later ones. The file and
// line passed on are those of this function, not of the code that asked for the faces. Single
// objects made with plain new do not come through here.
void* RenderFace::operator new[](size_t size)
{
    static HEAP* s_heap = HEAPFACTORY::CreateHeap("RenderFace");
    return ::operator new[](size, s_heap, __FILE__, __LINE__);
}

// Pairs with the operator above; the heap is not passed along, only the block.
void RenderFace::operator delete[](void* block)
{
    ::operator delete[](block);
}
