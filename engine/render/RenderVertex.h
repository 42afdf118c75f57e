// Vertex formats: the 25 RVFormat values, their component masks (GetRFVF) and everything derived from a mask
// (component tests, strides, display-list elements per vertex, copying and byte-swapping a vertex, the box of
// a vertex pool), the GX attribute list each format is declared with, the vertex records code fills directly,
// and the tangent routines.
#pragma once

#include <cstdint>

#include "foundation/BoundingBox.h"
#include "foundation/vector.h"
#include "render/RenderFace.h"

enum RVFormat : int
{
    RVFNullVertex = 0,
    RVFNonLighted3D,
    RVFLighted3D,
    RVFColorLighted3D,
    RVFScreen,
    RVFLightMapColor,
    RVFLightMapNormalColor,
    RVFScreenNoColor,
    RVFLighted3DTG,
    RVFColorLighted3DTG,
    RVFLighted3DTGSkin,
    RVFLightMapNormalColorTG,
    RVFColorSpecularLighted3DTG,
    RVFNonLighted3D32,
    RVFLighted3DTG3,
    RVFLighted3DTG3Skin,
    RVFColorLighted3DTGSkin,
    RVFColorLighted3DTGR2VB,
    RVFPointSprite,
    RVFPos,
    RVFPosDiffuse3D,
    RVFPosNormal,
    RVFPosTex,
    RVFPosTex2,
    RVFPosNormalTex2,
    RVFFormatCount
};

// Component mask bits.
constexpr uint32_t RFVF_POSITION = 0x00002;
constexpr uint32_t RFVF_TRANSFORMED = 0x00004;
constexpr uint32_t RFVF_NORMAL = 0x00010;
constexpr uint32_t RFVF_DIFFUSE = 0x00040;
constexpr uint32_t RFVF_SPECULAR = 0x00080;
constexpr uint32_t RFVF_UVMASK = 0x00F00;
constexpr uint32_t RFVF_TANGENT = 0x02000;
constexpr uint32_t RFVF_SKIN = 0x04000;
constexpr uint32_t RFVF_TANGENT3 = 0x08000;
constexpr uint32_t RFVF_V4UVMASK = 0x70000;

// Word table of the formats: 25 words in value order, then an empty row.
extern const char RVFormatSTRINGS[RVFFormatCount + 1][30];

uint32_t GetRFVF(RVFormat format);
bool HasDiffuseColor(RVFormat format);
bool HasSpecularColor(RVFormat format);
bool HasNormal(RVFormat format);
bool HasTangent(RVFormat format);
bool HasTangent3(RVFormat format);
bool HasSkinInfo(RVFormat format);
unsigned int GetUVLayersCount(RVFormat format);
unsigned int GetV4UVLayersCount(RVFormat format);
// Sizes counted without the 12 bytes of position, except GetVertexStride, which is the whole vertex.
unsigned int GetSpecularStride(RVFormat format);
unsigned int GetUVStride(RVFormat format);
unsigned int GetV4UVStride(RVFormat format);
unsigned int GetVertexStride(RVFormat format);
// 16-bit indices one vertex takes in a face buffer's display list: position, colour, each texture set.
unsigned int GetNumberOfElements(RVFormat format);

void CopyVertex(RVFormat destinationFormat, RVFormat sourceFormat, void* destination, const void* source);
// Reverses the byte order of every 32-bit word of one vertex in place.
void VertexSwapEndian(RVFormat format, void* vertex);
// The box around `count` (at least 1) positions: vertices of the format, or packed 12-byte positions.
void GetBoundingBoxFromVertexPool(const void* vertices, RVFormat format, unsigned int count,
                                  BOUNDINGBOX* box);
void GetBoundingBoxFromWiiVertexPool(const void* positions, unsigned int count, BOUNDINGBOX* box);

// One GX attribute a format declares: attribute, component count, component type (GX values).
struct RVDIGESTEDATTRIBUTE
{
    uint32_t m_attribute;
    uint32_t m_componentCount;
    uint32_t m_componentType;
};

extern const RVDIGESTEDATTRIBUTE DIGPOS, DIGNRM, DIGCOL0, DIGUV0, DIGUV1, DIGUV2, DIGUV3;
// Per format, a null-terminated list of the attributes it reaches GX with (an empty list for "none").
extern const RVDIGESTEDATTRIBUTE* const* const m_digestedRVFormats[RVFFormatCount];
// The attribute list of a format; the empty list for a value out of range.
const RVDIGESTEDATTRIBUTE* const* GetDigestedRVFormat(RVFormat format);

struct RVColor
{
    uint8_t r, g, b, a;
};

struct RVNonLighted3D
{
    VECTOR3 m_position;
    RVColor m_diffuse;
    float u = 0.0f, v = 0.0f;
};

struct RVLighted3DTG
{
    VECTOR3 m_position;
    VECTOR3 m_normal;
    float m_tangent[4];
    float u, v;
};

struct RVColorLighted3DTG
{
    VECTOR3 m_position;
    VECTOR3 m_normal;
    float m_tangent[4];
    RVColor m_diffuse;
    float u, v;
};

struct RVLightMapNormalColorTG
{
    VECTOR3 m_position;
    VECTOR3 m_normal;
    float m_tangent[4];
    RVColor m_diffuse;
    float u0, v0;
    float u1, v1;
};

struct RVColorLighted3DTGSkin
{
    VECTOR3 m_position;
    float m_skin[8] = {};
    VECTOR3 m_normal;
    float m_tangent[4] = {};
    RVColor m_diffuse;
    float u = 0.0f, v = 0.0f;
};

// One point sprite of the particle drawing (not a vertex-buffer layout).
struct RVPointSprite
{
    float m_position[3];
    RVColor m_color;
    float m_size = 0.0f;
    float m_unused0 = 0.0f;
    float u = 0.0f, v = 0.0f;
    float m_unused1[2] = {};
    uint32_t m_texOffset;
};

static_assert(sizeof(RVNonLighted3D) == 24 && sizeof(RVLighted3DTG) == 48 &&
                  sizeof(RVColorLighted3DTG) == 52 && sizeof(RVLightMapNormalColorTG) == 60 &&
                  sizeof(RVColorLighted3DTGSkin) == 84 && sizeof(RVPointSprite) == 44,
              "vertex records keep the layouts of their formats");

void CalculateTangentsRVLighted3DTG(RVLighted3DTG* vertices, const RenderFace* faces, int vertexCount,
                                    int faceCount);
void CalculateTangentsRVColorLighted3DTG(RVColorLighted3DTG* vertices, const RenderFace* faces,
                                         int vertexCount, int faceCount);
void CalculateTangentsRVLightMapNormalColorTG(RVLightMapNormalColorTG* vertices, const RenderFace* faces,
                                              int vertexCount, int faceCount);
