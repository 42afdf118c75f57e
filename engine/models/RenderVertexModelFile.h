// The static-model file: its layout (a 215-byte little-endian header, then the portable or the console-native
// body) and its reader. ParseRvmFile turns the bytes of a file into an RVMFILE in host order without touching
// any engine object, checking every count and length against the bytes there are and every index against what
// it indexes; RenderVertexModelMASTER::LoadModel (RenderVertexModelLoad.cpp) builds the model from the result.
// The model tools write the same layout (tools/modeltools).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "render/RenderFace.h"
#include "render/RenderVertex.h"

namespace RVM
{
constexpr uint32_t HEADER_SIZE = 215;
constexpr uint32_t FLAG_BIGENDIAN = 0x001;
constexpr uint32_t FLAG_ENGINEAXES = 0x008;
constexpr uint32_t FLAG_STRIPS = 0x010;
constexpr uint32_t FLAG_PIECES = 0x020;
constexpr uint32_t FLAG_PACKED = 0x040;
constexpr uint32_t FLAG_HEADERBOX = 0x080;
constexpr uint32_t FLAG_NAMELENGTH = 0x100;
constexpr uint32_t FLAG_WIINATIVE = 0x200;

constexpr int MAX_MATERIALS = 24;
constexpr uint32_t MATERIAL_RECORD_SIZE = 40;
constexpr uint32_t LAYER_RECORD_SIZE = 96;
constexpr uint32_t NAME_FIELD_SIZE = 32;
constexpr uint32_t MAX_NAME_LENGTH = 512;
constexpr uint32_t MATERIAL_NAME_LENGTH = 10;
constexpr uint32_t TAG_RECORD_SIZE = 80;
constexpr uint32_t PIECE_RECORD_SIZE = 88;
constexpr uint32_t SKIN_VERTEX_SIZE = 84;
// The renderer's matrix palette holds 96 pieces; piece corners are 16-bit vertex numbers.
constexpr uint32_t MAX_PIECES = 96;
constexpr uint32_t MAX_PIECE_FACES = 0xFFFF / 3;

// Console-native sub-header attribute flags.
constexpr uint16_t WII_NBT = 0x1;
constexpr uint16_t WII_SHADOWLISTS = 0x2;
// The GX attributes of the console-native arrays, in file order: position, normal (or NBT), colour, UV 0, UV 1.
constexpr int WII_ARRAYS = 5;

// Bytes of one packed vertex record of the file format; 0 for a format without a packed form.
uint32_t PackedVertexSize(RVFormat format);
// The file format widened to carry tangents ("Lighted3D" to "Lighted3DTG" and so on); others stay.
RVFormat WidenedFormat(RVFormat format);
// The 2-byte packed unit vector (sign bits 15 to 13, an octahedron face point in the low 13 bits).
VECTOR3 UnpackUnitVector(uint16_t packed);
} // namespace RVM

struct RVMHeader
{
    uint8_t m_version = 0;
    uint32_t m_vertexFormat = 0;
    int8_t m_materialCount = 0;
    uint16_t m_vertexCount = 0;
    uint16_t m_faceCount = 0;
    int8_t m_tagCount = 0;
    uint8_t m_unused[3] = {};
    uint8_t m_materialForm = 0;
    uint32_t m_flags = 0;
    float m_boxMin[3] = {};
    float m_boxMax[3] = {};
    uint32_t m_reserved[43] = {};
};

struct RVMLAYERRECORD
{
    std::string m_diffuseName;
    std::string m_opacityName;
    bool m_mipmaps = false;
    bool m_allowCompress = false;
    bool m_allowResize = false;
    int m_blend = 0;
    uint32_t m_uvChannel = 0;
    int m_uvEffect = 0;
    VECTOR2 m_shifterScale{0.0f, 0.0f};
    VECTOR2 m_shifterSpeed{0.0f, 0.0f};
};

// One material: a full record with its layers, or (name-only form) just a name.
struct RVMMATERIALRECORD
{
    std::string m_name;
    int m_blend = 0;
    int m_layers = 0;
    bool m_lighting = false;
    int m_culling = 0;
    uint8_t m_diffuse[4] = {};
    uint8_t m_ambient[3] = {};
    uint8_t m_specular[3] = {};
    uint8_t m_emissive[3] = {};
    float m_specularPower = 0.0f;
    bool m_zWrite = false;
    bool m_zTest = false;
    std::vector<RVMLAYERRECORD> m_layerRecords;
};

struct RVMTAGRECORD
{
    std::string m_name;
    VECTOR3 m_position;
    // Rows of the 3 x 3 rotation-and-scale matrix.
    float m_matrix[9] = {};
};

struct RVMPIECERECORD
{
    VECTOR3 m_centre;
    VECTOR3 m_extents;
    MATRIX4 m_matrix;
};

// One corner of a piece face: model vertex (piece >= 0) or extra vertex (piece < 0, bound to -1 - piece).
struct RVMCORNERRECORD
{
    int8_t m_piece = 0;
    uint16_t m_vertex = 0;
};

struct RVMWIIDATA
{
    uint16_t m_attributeFlags = 0;
    // Entries of the position, normal, colour, UV 0 and UV 1 arrays.
    uint16_t m_counts[RVM::WII_ARRAYS] = {};
    std::vector<uint32_t> m_offsets;
    // The vertex arrays, floats already in host order.
    std::vector<uint8_t> m_vertexData;
    std::vector<uint32_t> m_listSizes;
    std::vector<uint32_t> m_shadowListSizes;
    std::vector<uint8_t> m_lists;
    std::vector<uint8_t> m_shadowLists;

    // Bytes of one entry of array a, and of its index in a display list (0 when the array is absent).
    uint32_t ElementSize(int a) const;
    uint32_t IndexSize(int a) const;
    uint32_t IndexedVertexSize() const;
    // The position-only form of a display list the parser accepted: each draw command's 3 header bytes and
    // the position index of each of its vertices, in the list's order; the no-op padding is left out.
    std::vector<uint8_t> PositionOnlyList(const uint8_t* list, uint32_t size) const;
};

struct RVMFILE
{
    RVMHeader m_header;
    std::vector<RVMMATERIALRECORD> m_materials;
    bool m_fullMaterials = false;
    // Portable layout: the vertices in the mesh format (widened, converted to the engine's axes), the faces,
    // the first and last face of each material, the tags and the pieces section.
    RVFormat m_fileFormat = RVFNullVertex;
    RVFormat m_meshFormat = RVFNullVertex;
    std::vector<uint8_t> m_vertices;
    std::vector<RenderFace> m_faces;
    std::vector<uint16_t> m_rangeFirst;
    std::vector<uint16_t> m_rangeLast;
    std::vector<RVMTAGRECORD> m_tags;
    std::vector<RVMPIECERECORD> m_pieces;
    std::vector<RenderFace> m_pieceFaces;
    std::vector<RVColorLighted3DTGSkin> m_extraVertices;
    std::vector<RVMCORNERRECORD> m_corners;
    // Console-native layout.
    RVMWIIDATA m_wii;

    bool IsWiiNative() const { return (m_header.m_flags & RVM::FLAG_WIINATIVE) != 0; }
};

enum RVMPARSERESULT
{
    RVMPARSE_OK = 0,
    // The first byte cannot be read.
    RVMPARSE_NOVERSION,
    // Triangle strips: refused.
    RVMPARSE_STRIPS,
    // A count, a length or an index that the file cannot hold; `reason` says which.
    RVMPARSE_DAMAGED
};

// Reads a whole file; `reason` names what was wrong for RVMPARSE_DAMAGED.
RVMPARSERESULT ParseRvmFile(const uint8_t* data, size_t size, RVMFILE& out, const char** reason);
