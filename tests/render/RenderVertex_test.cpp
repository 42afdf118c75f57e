// Vertex formats: the table of masks and sizes, display-list elements, GX attribute lists, copying and
// byte-swapping vertices, the box of a vertex pool and the tangents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gx/GX.h"
#include "render/RenderVertex.h"

namespace
{
// Sizes summed by hand from the components of each format.
struct FORMATCASE
{
    RVFormat m_format;
    const char* m_word;
    unsigned int m_size;
    // For the formats drawn in the buffer tests this is the number of index copies a vertex gets
    // in a face list: 3 for NonLighted3D, 1 for Pos. A normal is not counted, so Lighted3D has 2.
    unsigned int m_elements;
    unsigned int m_uvSets;
    // The GX attributes in the order of the digested list. It includes the normal, which a vertex
    // buffer's own attributes leave out, and it can be empty even for a format with several
    // components, such as Screen.
    std::vector<uint32_t> m_gxAttributes;
};

const FORMATCASE s_formats[] = {
    {RVFNullVertex, "NullVertex", 12, 1, 0, {}},
    {RVFNonLighted3D, "NonLighted3D", 12 + 4 + 8, 3, 1, {GX_VA_POS, GX_VA_CLR0, GX_VA_TEX0}},
    {RVFLighted3D, "Lighted3D", 12 + 12 + 8, 2, 1, {GX_VA_POS, GX_VA_NRM, GX_VA_TEX0}},
    {RVFColorLighted3D, "ColorLighted3D", 36, 3, 1, {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0}},
    {RVFScreen, "Screen", 16 + 4 + 8, 3, 1, {}},
    {RVFLightMapNormalColor,
     "LightMapNormalColor",
     44,
     4,
     2,
     {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0, GX_VA_TEX1}},
    {RVFLighted3DTGSkin, "Lighted3DTGSkin", 12 + 32 + 12 + 16 + 8, 2, 1, {GX_VA_POS, GX_VA_NRM, GX_VA_TEX0}},
    {RVFLightMapNormalColorTG,
     "LightMapNormalColorTG",
     60,
     4,
     2,
     {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0, GX_VA_TEX1}},
    {RVFColorSpecularLighted3DTG, "ColorSpecularLighted3DTG", 56, 3, 1, {}},
    {RVFLighted3DTG3Skin,
     "Lighted3DTG3Skin",
     12 + 32 + 12 + 12 + 8,
     2,
     1,
     {GX_VA_POS, GX_VA_NRM, GX_VA_TEX0}},
    {RVFColorLighted3DTGSkin,
     "ColorLighted3DTGSkin",
     84,
     3,
     1,
     {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0}},
    {RVFColorLighted3DTGR2VB, "ColorLighted3DTGR2VB", 52, 3, 1, {}},
    {RVFPointSprite,
     "PointSprite",
     12 + 4 + 24,
     5,
     3,
     {GX_VA_POS, GX_VA_CLR0, GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX2}},
    {RVFPos, "Pos", 12, 1, 0, {GX_VA_POS}},
    {RVFPosDiffuse3D, "PosDiffuse3D", 16, 2, 0, {GX_VA_POS, GX_VA_CLR0}},
    {RVFPosTex, "PosTex", 12, 1, 0, {GX_VA_POS, GX_VA_TEX0}},
    {RVFPosTex2, "PosTex2", 20, 2, 1, {GX_VA_POS, GX_VA_TEX0, GX_VA_TEX1}},
    {RVFPosNormalTex2, "PosNormalTex2", 32, 2, 1, {GX_VA_POS, GX_VA_NRM, GX_VA_TEX0, GX_VA_TEX1}},
};
} // namespace

TEST(RenderVertex, TheFormatTable)
{
    for (const FORMATCASE& c : s_formats)
    {
        EXPECT_STREQ(RVFormatSTRINGS[c.m_format], c.m_word);
        EXPECT_EQ(GetVertexStride(c.m_format), c.m_size) << c.m_word;
        EXPECT_EQ(GetNumberOfElements(c.m_format), c.m_elements) << c.m_word;
        EXPECT_EQ(GetUVLayersCount(c.m_format), c.m_uvSets) << c.m_word;
        std::vector<uint32_t> attributes;
        // The list is an array of pointers closed by a null entry. A format without attributes
        // still returns a list, one that starts with its null, so the result can be read without a
        // check first.
        for (const RVDIGESTEDATTRIBUTE* const* entry = GetDigestedRVFormat(c.m_format); *entry; ++entry)
            attributes.push_back((*entry)->m_attribute);
        EXPECT_EQ(attributes, c.m_gxAttributes) << c.m_word;
    }
    EXPECT_STREQ(RVFormatSTRINGS[RVFFormatCount], "") << "the word table ends with an empty row";
    // A format value out of range is not rejected. Its mask is 0, and the stride then comes out as
    // 12, the same as for NullVertex. A caller cannot spot a bad format by looking for a stride of
    // 0.
    EXPECT_EQ(GetRFVF(static_cast<RVFormat>(25)), 0u) << "a value past the table is mask 0";
    EXPECT_EQ(GetVertexStride(static_cast<RVFormat>(99)), 12u);
    // Two format names may share one mask, so a mask does not lead back to a single format.
    EXPECT_EQ(GetRFVF(RVFNonLighted3D32), GetRFVF(RVFLightMapColor));
    EXPECT_TRUE(HasSkinInfo(RVFColorLighted3DTGSkin) && HasTangent(RVFColorLighted3DTGSkin));
    // The two kinds of tangent exclude each other here. In the table above the skinned TG format
    // spends 16 bytes on its tangent and TG3 spends 12.
    EXPECT_TRUE(HasTangent3(RVFLighted3DTG3) && !HasTangent(RVFLighted3DTG3));
    EXPECT_TRUE(HasSpecularColor(RVFColorSpecularLighted3DTG));
    EXPECT_EQ(DIGCOL0.m_componentType, static_cast<uint32_t>(GX_RGBA8));
    EXPECT_EQ(DIGUV3.m_attribute, static_cast<uint32_t>(GX_VA_TEX3));
}

TEST(RenderVertex, CopyingBetweenFormatsKeepsWhatBothHave)
{
    // Lighted3D: position, normal, uv0; NonLighted3D: position, colour, uv0.
    float source[8] = {1, 2, 3, 9, 9, 9, 0.25f, 0.75f};
    RVNonLighted3D destination;
    destination.m_diffuse = {10, 20, 30, 40};
    // The destination comes before the source, for the formats as well as the pointers. Components
    // are matched by kind, not by offset: uv0 is read at byte 24 of Lighted3D and written at byte
    // 16 of NonLighted3D.
    CopyVertex(RVFNonLighted3D, RVFLighted3D, &destination, source);
    EXPECT_EQ(destination.m_position.z, 3.0f);
    EXPECT_EQ(destination.u, 0.25f);
    EXPECT_EQ(destination.v, 0.75f);
    EXPECT_EQ(destination.m_diffuse.g, 20) << "a component only the destination has is left alone";

    // Screen (transformed position, colour, uv0) into Screen keeps the w.
    float screen[7] = {1, 2, 3, 4, 0, 5, 6};
    // The colour is four raw bytes in a float's slot. It is set and compared with memcpy and
    // memcmp, because as a float the value would have no useful meaning.
    std::memcpy(&screen[4], "\x01\x02\x03\x04", 4);
    float copy[7] = {};
    CopyVertex(RVFScreen, RVFScreen, copy, screen);
    EXPECT_EQ(std::memcmp(copy, screen, sizeof(screen)), 0);
}

TEST(RenderVertex, SwappingReversesEveryWord)
{
    unsigned char vertex[44];
    for (int i = 0; i < 44; ++i)
        vertex[i] = static_cast<unsigned char>(i);
    unsigned char swapped[44];
    std::memcpy(swapped, vertex, sizeof(vertex));
    // The 44 bytes are swapped in place as 11 words, so bytes 0 1 2 3 become 3 2 1 0. The colour
    // is turned round like any float. A second swap restores the vertex, so the call must be made
    // exactly once per conversion.
    VertexSwapEndian(RVFLightMapNormalColor, swapped);
    for (int word = 0; word < 11; ++word)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(swapped[word * 4 + b], vertex[word * 4 + 3 - b]) << word;
    VertexSwapEndian(RVFLightMapNormalColor, swapped);
    EXPECT_EQ(std::memcmp(swapped, vertex, sizeof(vertex)), 0);
}

TEST(RenderVertex, TheBoxOfAPoolHoldsEveryPosition)
{
    RVNonLighted3D pool[3];
    // The smallest x, y and z come from three different vertices, so the box cannot be right if
    // only whole vertices are compared.
    pool[0].m_position = VECTOR3(-5.0f, -1.0f, -2.0f);
    pool[1].m_position = VECTOR3(3.0f, -4.0f, 1.0f);
    pool[2].m_position = VECTOR3(-1.0f, 6.0f, -7.0f);
    BOUNDINGBOX box;
    GetBoundingBoxFromVertexPool(pool, RVFNonLighted3D, 3, &box);
    // Corner 2 holds the three minima and corner 5 the three maxima.
    EXPECT_EQ(box.m_corners[2].x, -5.0f);
    EXPECT_EQ(box.m_corners[2].y, -4.0f);
    EXPECT_EQ(box.m_corners[2].z, -7.0f);
    EXPECT_EQ(box.m_corners[5].x, 3.0f);
    EXPECT_EQ(box.m_corners[5].y, 6.0f);
    EXPECT_EQ(box.m_corners[5].z, 1.0f);
    EXPECT_EQ(box.m_corners[0].z, 1.0f) << "corner 0 is (min x, min y, max z)";
    EXPECT_EQ(box.m_axisAligned, 1);
    EXPECT_EQ(box.m_cacheValid, 0);

    float positions[3] = {2.0f, 3.0f, 4.0f};
    // This variant takes bare positions of three floats and needs no format. With a single vertex
    // the minimum and maximum are equal, so all corners coincide.
    GetBoundingBoxFromWiiVertexPool(positions, 1, &box);
    for (const VECTOR3& corner : box.m_corners)
        EXPECT_TRUE(corner.x == 2.0f && corner.y == 3.0f && corner.z == 4.0f) << "one vertex: a point";
}

TEST(RenderVertex, TangentsFollowIncreasingU)
{
    // A quad in the x-y plane with u along x and v along y, normal towards -z; a fifth vertex is unused and
    // a third face repeats a corner.
    RVLighted3DTG vertices[5] = {};
    // Each row is x, y, u, v. u rises by 1 over 2 units of x, so the unit length expected below
    // shows that the tangent is normalised.
    const float corners[4][4] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {2, 2, 1, 1}, {0, 2, 0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        vertices[i].m_position = VECTOR3(corners[i][0], corners[i][1], 0.0f);
        vertices[i].u = corners[i][2];
        vertices[i].v = corners[i][3];
        vertices[i].m_normal = VECTOR3(0.0f, 0.0f, -1.0f);
    }
    vertices[4].m_position = VECTOR3(9, 9, 9);
    // The third face uses vertex 0 twice and so has no area in texture space. It must leave vertex
    // 0's tangent as it was and give vertex 4 nothing.
    RenderFace faces[3] = {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 0, 4}}};
    CalculateTangentsRVLighted3DTG(vertices, faces, 5, 3);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(vertices[i].m_tangent[0], 1.0f, 1e-6f) << i;
        EXPECT_NEAR(vertices[i].m_tangent[1], 0.0f, 1e-6f) << i;
        // T x B = x x y = z, and N = -z: their dot is negative, so w is +1.
        EXPECT_EQ(vertices[i].m_tangent[3], 1.0f) << i;
    }
    // With a zero tangent the dot product is 0, which is not negative, so w becomes -1.
    EXPECT_EQ(vertices[4].m_tangent[0], 0.0f) << "a vertex of no real face gets the zero tangent";
    EXPECT_EQ(vertices[4].m_tangent[3], -1.0f);

    // Collinear texture coordinates (det 0) add zero vectors.
    RVColorLighted3DTG flat[3] = {};
    // The positions form a proper triangle, and only the texture coordinates are degenerate: u is
    // 0, 1, 2 with v at 0, so the determinant is 1 x 0 - 2 x 0 = 0. Dividing by it would give
    // infinities or NaN.
    flat[1].m_position = VECTOR3(1, 0, 0);
    flat[2].m_position = VECTOR3(0, 1, 0);
    flat[1].u = 1.0f;
    flat[2].u = 2.0f;
    RenderFace face = {{0, 1, 2}};
    CalculateTangentsRVColorLighted3DTG(flat, &face, 3, 1);
    EXPECT_EQ(flat[0].m_tangent[0], 0.0f);
    EXPECT_EQ(flat[0].m_tangent[3], -1.0f);
}
