// The collision-mesh file writer: positions, faces with an optional material each and named materials to the
// bytes of a collision-mesh file (tools/modeltools/README.md), with the face tree built here the way the
// loader (engine/physics/CollisionMesh.cpp) reads and the queries walk it; and a reader of the positions,
// faces and materials of a Wavefront OBJ file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/vector.h"

namespace modeltools
{
struct COLMESHFACE
{
    uint16_t m_index[3];
    int16_t m_material;
};

struct COLMESH
{
    uint8_t m_version = 1;
    // Names of at most 31 characters; at most 127.
    std::vector<std::string> m_materials;
    std::vector<VECTOR3> m_positions;
    std::vector<COLMESHFACE> m_faces;
    // Each face record carries its material index.
    bool m_faceMaterials = false;
    // A block of one (zero) vector per position follows the positions; the loader skips it.
    bool m_extraVectors = false;
    // A node of more faces is split wherever a plane divides them, one of at most this many only where the
    // split costs less than the node as a leaf (tools/modeltools/README.md).
    int m_leafFaces = 6;
};

// The file's bytes; false with `error` set for a mesh the file cannot hold (more than 32,767 positions or
// faces, an index past the positions, too many or too long materials). `order`, when given, receives for each
// face number of the file (the order of the tree) the mesh's face it is.
bool WriteColMesh(const COLMESH& mesh, std::vector<uint8_t>* out, std::string* error,
                  std::vector<int>* order = nullptr);
// A Wavefront OBJ text (v, f with polygons fanned into triangles, usemtl for materials, in the order they
// first appear) as a mesh; faces carry materials when the text names any. False with `error` for what it
// cannot read.
bool ReadColMeshObj(const std::string& text, COLMESH* out, std::string* error);
} // namespace modeltools
