// The face tree of a collision mesh and the memory every collision mesh is made of.
//
// Despite its name the tree splits each node in two: a node holds the faces that straddle its split plane (or
// every face, in a leaf), child 0 the faces on the lower side of the plane and child 1 those on the upper
// side; each node's box bounds its faces and those of its subtree. The walks of the mesh queries reject a
// whole subtree by one box test.
//
// For the ray walks the loader also lays the read tree out (FLATFACETREE): the same nodes with coarse boxes,
// two levels to a node with up to four children's boxes side by side, each node's faces as quads of triangles
// ready for the segment-triangle test.
//
// Mesh memory: three Boost pools over the heap "CollisionMesh", one for 4-byte values (positions, face
// numbers), one for 2-byte values (face vertices and materials) and one for tree nodes, and the laid-out
// tree's block straight from the same heap. The pools and the heap are shared by every mesh; taking and giving
// back blocks is serialised by one lock (two loader threads may load two meshes while the main thread releases
// a third).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Four faces of a node side by side for the segment-triangle test, one array of four lanes per coordinate:
// each triangle's first corner and its edges from that corner to the second and third, computed as the test
// computes them; 160 bytes. Lanes past the node's faces are zero (they cross nothing) and name face -1.
struct FACEQUAD
{
    float m_corner[3][4];
    float m_edge1[3][4];
    float m_edge2[3][4];
    int32_t m_face[4];
};

// A half-precision value (1 sign bit, 5 exponent bits, 10 fraction bits) as a float: exact, as every such
// value is a float.
inline float HalfToFloat(uint16_t half)
{
    const uint32_t exponent = half >> 10 & 31, fraction = half & 1023;
    float value;
    if (exponent == 31)
        value = fraction ? NAN : INFINITY;
    else if (exponent == 0)
        value = static_cast<float>(fraction) * 0x1p-24f;
    else
    {
        // The exponent rebiased from 15 to 127, the fraction's bits on top of the float's.
        const uint32_t bits = (exponent + 112) << 23 | fraction << 13;
        std::memcpy(&value, &bits, sizeof(value));
    }
    return half & 0x8000 ? -value : value;
}

// A node of the laid-out tree: the node's split and those of its children, and up to four slots below it,
// each a node of the laid-out tree or a leaf (its read box and quads, FLATFACEBOX), with their boxes coarse
// side by side; 96 bytes. A child of the read node that holds no faces, has two children and keeps no read box
// takes two slots, its children's; any other child one, the slot after it empty (a leaf without faces none).
// Slots 0 and 1 lie on the lower side of the node's split, 2 and 3 on the upper side, the first of each pair
// on the lower side of that child's split; a side taken by one child has the split infinity on axis 0, whose
// lower side every finite start lies on and which no such segment crosses.
//
// A coarse box's corners are kept in half precision, the lower rounded down and the upper up, so that it
// holds the read box and a walk that the read box lets through passes it too. A node keeps its read box, with
// its quads, right after it, and a leaf holds its read box, where the node holds faces, a child's box reaches
// outside its own or a corner is not finite: the read box then decides; every other node's box holds its
// subtree. Nodes and leaves lie in one block and are found by their offsets in it, in bytes.
struct FLATFACENODE
{
    // Per axis x, y, z the four slots' lower faces, then their upper faces. An empty slot's box is inverted
    // (infinity below, minus infinity above).
    uint16_t m_low[3][4];
    uint16_t m_high[3][4];
    // The slots' offsets, with LEAF_SLOT set for a leaf; 0 for an empty slot (the root, at offset 0, is in no
    // slot).
    uint32_t m_slot[4];
    // The node's split, then the splits of the lower side's child and of the upper side's.
    float m_split[3];
    uint8_t m_axis[3];
    // KEEPS_BOX, and a bit per slot that is not empty (SLOTS_SHIFT up).
    uint8_t m_flags;
    // The cache lines a walk asks for at once when it takes a slot up: the slot's whole subtree (which lies
    // in one run of the block) where it spans at most GROUP_LINES and this node's does not, none where this
    // node's does (they were asked for with it), else the slot's node or leaf alone (GROUP_LINES at most).
    uint8_t m_lines[4];
    // Keeps what follows the node on 16 bytes.
    uint32_t m_padding[3];

    static constexpr uint32_t LEAF_SLOT = 1;
    static constexpr uint8_t KEEPS_BOX = 1;
    static constexpr int SLOTS_SHIFT = 4;

    bool KeepsBox() const { return m_flags & KEEPS_BOX; }
    int Slots() const { return m_flags >> SLOTS_SHIFT; }
};

static_assert(sizeof(FLATFACENODE) == 96, "a node keeps what follows it aligned for vector loads");

// A node's or a leaf's box as read and the quads of its faces, which follow it; 32 bytes.
struct FLATFACEBOX
{
    float m_boxMin[3];
    float m_boxMax[3];
    // The fourth lane of the upper corner's load.
    float m_zero;
    uint32_t m_quadCount;

    const FACEQUAD* Quads() const { return reinterpret_cast<const FACEQUAD*>(this + 1); }
};

static_assert(sizeof(FLATFACEBOX) == 32, "the quads after the box stay aligned for vector loads");

// The face tree laid out for the ray walks, made once when the mesh loads: the same tree as the nodes' (the
// same boxes, splits and faces, in the same order) in nodes of up to four slots, so that a walk tests up to
// four boxes at once and goes down two levels of the read tree a node. The root's node lies at offset 0; each
// node is followed by its read box and quads where it keeps them, then its leaves in slot order, then the
// nodes of its other slots with theirs, depth first.
struct FLATFACETREE
{
    // The lines a walk asks for at once, at most.
    static constexpr int GROUP_LINES = 40;

    const char* m_block = nullptr;
    // The root's box as read, and coarse (no quads).
    FLATFACEBOX m_root{};
    FLATFACEBOX m_rootCoarse{};

    const FLATFACENODE& Node(uint32_t offset) const
    {
        return *reinterpret_cast<const FLATFACENODE*>(m_block + offset);
    }
    // The read box after a node that keeps it, or a leaf's (the slot's offset, LEAF_SLOT set or not).
    const FLATFACEBOX& Box(uint32_t offset) const
    {
        return *reinterpret_cast<const FLATFACEBOX*>(m_block + (offset & ~FLATFACENODE::LEAF_SLOT));
    }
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

    // Lays the read tree out for the ray walks from the mesh's positions and face vertices, whose indices the
    // loader has checked; false when the heap has no room, with nothing kept.
    bool LayOut(const float* positions, const uint16_t* faceVertices);
    // The laid-out tree; no nodes before LayOut.
    const FLATFACETREE& GetLayout() const { return m_layout; }

private:
    FLATFACETREE m_layout;
    void* m_layoutBlock = nullptr;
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
// One block of that many bytes straight from the heap, aligned for vector loads; null when it has no room.
void* TakeBlock(std::size_t bytes);
void GiveBlock(void* block);
// A node as constructed (no faces, no children, an empty box).
FacesOctreeNode* TakeNode();
// The node, its face numbers and its whole subtree.
void GiveTree(FacesOctreeNode* node);
} // namespace COLMESHMEMORY
