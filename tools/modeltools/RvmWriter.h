// The static-model file writer: a model description (vertices, faces, materials with their face ranges, tags
// and pieces) to the bytes of a model file in the portable layout (whole or packed vertices, either byte
// order) or the console-native one (GX vertex arrays and display lists). The reader is
// engine/models/RenderVertexModelFile.h, whose layout constants this writer shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/RenderVertexModelFile.h"

namespace modeltools
{
// One vertex; the writer keeps what the file's vertex format holds.
struct VERTEX
{
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_normal{0.0f, 0.0f, 1.0f};
    float m_tangent[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_colour[4] = {255, 255, 255, 255};
    float m_uv[2][2] = {};
};

struct LAYER
{
    std::string m_diffuseName;
    std::string m_opacityName;
    bool m_mipmaps = false;
    bool m_allowCompress = false;
    bool m_allowResize = false;
    int m_blend = 0;
    uint32_t m_uvChannel = 0;
    int m_uvEffect = 0;
    float m_shifterScale[2] = {1.0f, 1.0f};
    float m_shifterSpeed[2] = {0.0f, 0.0f};
};

struct MATERIAL
{
    std::string m_name;
    int m_blend = 0;
    bool m_lighting = true;
    int m_culling = 2;
    uint8_t m_diffuse[4] = {255, 255, 255, 255};
    uint8_t m_ambient[3] = {255, 255, 255};
    uint8_t m_specular[3] = {0, 0, 0};
    uint8_t m_emissive[3] = {0, 0, 0};
    float m_specularPower = 0.0f;
    bool m_zWrite = true;
    bool m_zTest = true;
    std::vector<LAYER> m_layers;
    // The faces of the material, first to last inclusive.
    uint16_t m_firstFace = 0;
    uint16_t m_lastFace = 0;
};

struct TAG
{
    std::string m_name;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    float m_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct PIECE
{
    VECTOR3 m_centre{0.0f, 0.0f, 0.0f};
    VECTOR3 m_extents{0.0f, 0.0f, 0.0f};
    float m_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct MODEL
{
    RVFormat m_format = RVFLighted3D;
    uint8_t m_version = 1;
    std::vector<VERTEX> m_vertices;
    std::vector<RenderFace> m_faces;
    std::vector<MATERIAL> m_materials;
    // Full material records, or names only (with a length prefix when `m_nameLength`).
    bool m_fullMaterials = true;
    bool m_nameLength = false;
    std::vector<TAG> m_tags;
    // The pieces section: pieces, their faces (indices into the piece vertices), extra vertices and three
    // corners per piece face.
    std::vector<PIECE> m_pieces;
    std::vector<RenderFace> m_pieceFaces;
    std::vector<VERTEX> m_extraVertices;
    std::vector<RVMCORNERRECORD> m_corners;
    bool m_headerBox = false;
    VECTOR3 m_boxMin{0.0f, 0.0f, 0.0f};
    VECTOR3 m_boxMax{0.0f, 0.0f, 0.0f};
    // Positions and normals already in the engine's axes (no exchange on load).
    bool m_engineAxes = false;
};

enum LAYOUT
{
    LAYOUT_PORTABLE = 0,
    LAYOUT_PORTABLE_BIGENDIAN,
    LAYOUT_PORTABLE_PACKED,
    LAYOUT_WIINATIVE
};

// The file's bytes; false with `error` set for a model the layout cannot hold.
bool WriteRvm(const MODEL& model, LAYOUT layout, std::vector<uint8_t>* out, std::string* error);
// The 2-byte packed form of a unit vector (the inverse of RVM::UnpackUnitVector, to the format's precision).
uint16_t PackUnitVector(const VECTOR3& v);
// A Wavefront OBJ text (v, vt, vn, f with polygons fanned into triangles, usemtl for materials and
// "#tag name x y z" lines for tags) as a model of the format, its coordinates taken as the engine's axes;
// false with `error` for what it cannot read. A face wound against its corners' normals (counter-clockwise
// is its front, as the normals should see it) adds a line to `warnings`.
bool ReadObj(const std::string& text, RVFormat format, MODEL* out, std::string* error,
             std::vector<std::string>* warnings = nullptr);
} // namespace modeltools
