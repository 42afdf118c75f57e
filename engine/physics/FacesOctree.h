// The face tree of a collision mesh and the memory every collision mesh is made of.
//
// Despite its name the tree splits each node in two: a node holds the faces that straddle its split plane (or
// every face, in a leaf), child 0 the faces on the lower side of the plane and child 1 those on the upper
// side; each node's box bounds its faces and those of its subtree. The walks of the mesh queries reject a
// whole subtree by one box test.
//
// Mesh memory: three Boost pools over the heap "CollisionMesh", one for 4-byte values (positions, face
// numbers), one for 2-byte values (face vertices and materials) and one for tree nodes. The pools are shared
// by every mesh; taking and giving back blocks is serialised by one lock (two loader threads may load two
// meshes while the main thread releases a third).
#pragma once

#include <cstdint>

#include "foundation/vector.h"

// The deepest tree a mesh file may hold (the root at level 1); the walks recurse once per level.
constexpr int COLMESH_MAX_TREE_DEPTH = 64;

struct FacesOctreeNode
{
    // The node's face numbers (null when it has none).
    int32_t* m_faces = nullptr;
    // 0 x, 1 y, 2 z; any other value: no split.
    int32_t m_splitAxis = 0;
    float m_splitValue = 0.0f;
    bool m_hasChildren = false;
    // Child 0 holds the lower side of the split.
    FacesOctreeNode* m_child[2] = {nullptr, nullptr};
    int16_t m_faceCount = 0;
    VECTOR3 m_boxMax{0.0f, 0.0f, 0.0f};
    VECTOR3 m_boxMin{0.0f, 0.0f, 0.0f};

    bool HasSplit() const { return m_splitAxis >= 0 && m_splitAxis <= 2; }
    // Two children, each of which is present.
    bool Descends() const { return m_hasChildren && m_child[0] && m_child[1]; }
};

class FacesOctree
{
public:
    // Depth 16, with an empty root node from the node pool (null when the pool has no room).
    FacesOctree();
    // Gives back every node and every node's face numbers.
    ~FacesOctree();
    FacesOctree(const FacesOctree&) = delete;
    FacesOctree& operator=(const FacesOctree&) = delete;

    // Stored from the file, not used by the queries.
    int32_t m_depth = 16;
    FacesOctreeNode* m_root = nullptr;
    bool m_hasFaceMaterials = true;
    bool m_extraVectors = true;
    int32_t m_vertexCount = 0;
    int32_t m_faceCount = 0;
};

// The collision meshes' pools. Each array is an ordered run of blocks, given back with its element count;
// a count of 0 takes nothing and gives null. Null when the heap has no room.
namespace COLMESHMEMORY
{
float* TakeFloats(int count);
void GiveFloats(float* values, int count);
int32_t* TakeFaceNumbers(int count);
void GiveFaceNumbers(int32_t* values, int count);
int16_t* TakeShorts(int count);
void GiveShorts(int16_t* values, int count);
uint16_t* TakeIndices(int count);
void GiveIndices(uint16_t* values, int count);
// A node as constructed (no faces, no children, an empty box).
FacesOctreeNode* TakeNode();
// The node, its face numbers and its whole subtree.
void GiveTree(FacesOctreeNode* node);
} // namespace COLMESHMEMORY
