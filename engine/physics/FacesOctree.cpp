// The face tree's nodes and the collision meshes' pools over the heap "CollisionMesh".
#include "physics/FacesOctree.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include <boost/pool/singleton_pool.hpp>

#include "foundation/HeapManager.h"

namespace
{
constexpr unsigned FIRST_BLOCK_CHUNKS = 32;

// The blocks of the three pools come from the heap "CollisionMesh", made on the first block.
struct COLMESHALLOCATOR
{
    typedef std::size_t size_type;
    typedef std::ptrdiff_t difference_type;

    static char* malloc(size_type bytes) { return Aligned(bytes, 32); }
    static char* Aligned(size_type bytes, unsigned long alignment)
    {
        if (!s_heap)
            s_heap = HEAPFACTORY::CreateHeap("CollisionMesh");
        return s_heap ? static_cast<char*>(s_heap->Align(alignment, bytes, __FILE__, __LINE__)) : nullptr;
    }
    static void free(char* block)
    {
        if (s_heap)
            s_heap->Deallocate(block);
    }

    static HEAP* s_heap;
};
HEAP* COLMESHALLOCATOR::s_heap = nullptr;

// The pools take no lock of their own: every use holds PoolLock.
struct COLMESH4BYTES;
struct COLMESH2BYTES;
struct COLMESHNODES;
typedef boost::singleton_pool<COLMESH4BYTES, 4, COLMESHALLOCATOR, boost::details::pool::null_mutex,
                              FIRST_BLOCK_CHUNKS>
    FOURBYTEPOOL;
typedef boost::singleton_pool<COLMESH2BYTES, 2, COLMESHALLOCATOR, boost::details::pool::null_mutex,
                              FIRST_BLOCK_CHUNKS>
    TWOBYTEPOOL;
typedef boost::singleton_pool<COLMESHNODES, sizeof(FacesOctreeNode), COLMESHALLOCATOR,
                              boost::details::pool::null_mutex, FIRST_BLOCK_CHUNKS>
    NODEPOOL;

std::mutex& PoolLock()
{
    static std::mutex s_lock;
    return s_lock;
}

template <class POOL, class T> T* Take(int count)
{
    if (count <= 0)
        return nullptr;
    std::lock_guard<std::mutex> hold(PoolLock());
    return static_cast<T*>(POOL::ordered_malloc(static_cast<std::size_t>(count)));
}

template <class POOL, class T> void Give(T* values, int count)
{
    if (!values || count <= 0)
        return;
    std::lock_guard<std::mutex> hold(PoolLock());
    POOL::ordered_free(values, static_cast<std::size_t>(count));
}
} // namespace

namespace COLMESHMEMORY
{
float* TakeFloats(int count)
{
    return Take<FOURBYTEPOOL, float>(count);
}
void GiveFloats(float* values, int count)
{
    Give<FOURBYTEPOOL>(values, count);
}
int32_t* TakeFaceNumbers(int count)
{
    return Take<FOURBYTEPOOL, int32_t>(count);
}
void GiveFaceNumbers(int32_t* values, int count)
{
    Give<FOURBYTEPOOL>(values, count);
}
int16_t* TakeShorts(int count)
{
    return Take<TWOBYTEPOOL, int16_t>(count);
}
void GiveShorts(int16_t* values, int count)
{
    Give<TWOBYTEPOOL>(values, count);
}
uint16_t* TakeIndices(int count)
{
    return Take<TWOBYTEPOOL, uint16_t>(count);
}
void GiveIndices(uint16_t* values, int count)
{
    Give<TWOBYTEPOOL>(values, count);
}

void* TakeBlock(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    std::lock_guard<std::mutex> hold(PoolLock());
    return COLMESHALLOCATOR::Aligned(bytes, 64);
}

void GiveBlock(void* block)
{
    if (!block)
        return;
    std::lock_guard<std::mutex> hold(PoolLock());
    COLMESHALLOCATOR::free(static_cast<char*>(block));
}

FacesOctreeNode* TakeNode()
{
    void* block;
    {
        std::lock_guard<std::mutex> hold(PoolLock());
        block = NODEPOOL::malloc();
    }
    return block ? new (block) FacesOctreeNode() : nullptr;
}

void GiveTree(FacesOctreeNode* node)
{
    if (!node)
        return;
    GiveTree(node->m_child[0]);
    GiveTree(node->m_child[1]);
    GiveFaceNumbers(node->m_faces, node->m_faceCount);
    node->~FacesOctreeNode();
    std::lock_guard<std::mutex> hold(PoolLock());
    NODEPOOL::free(node);
}
} // namespace COLMESHMEMORY

FacesOctree::FacesOctree() : m_root(COLMESHMEMORY::TakeNode()) {}

FacesOctree::~FacesOctree()
{
    COLMESHMEMORY::GiveBlock(m_layoutBlock);
    COLMESHMEMORY::GiveTree(m_root);
}

namespace
{
int QuadsOf(int faces)
{
    return (faces + 3) / 4;
}

// The slots of a treelet of that many levels (1 to 4).
int TreeletSlots(int levels)
{
    return (1 << levels) - 1;
}

// The nodes of the treelet under `top`, its first `levels` levels in breadth-first order: slot s has its
// children at slots 2s + 1 and 2s + 2 (the slots of absent nodes stay null).
void Treelet(const FacesOctreeNode& top, int levels,
             const FacesOctreeNode* (&slots)[FLATFACETREE::TREELET_NODES])
{
    for (const FacesOctreeNode*& slot : slots)
        slot = nullptr;
    slots[0] = &top;
    for (int s = 0; 2 * s + 2 < TreeletSlots(levels); ++s)
        if (slots[s] && slots[s]->Descends())
        {
            slots[2 * s + 1] = slots[s]->m_child[0];
            slots[2 * s + 2] = slots[s]->m_child[1];
        }
}

constexpr uint32_t NODE_BYTES = sizeof(FLATFACENODE);
constexpr uint32_t BOX_BYTES = sizeof(FLATFACEBOX);
constexpr uint32_t QUAD_BYTES = sizeof(FACEQUAD);
static_assert(NODE_BYTES % 16 == 0 && BOX_BYTES % 16 == 0 && QUAD_BYTES % 16 == 0,
              "nodes, boxes and quads fill whole 16-byte units, keeping the quads aligned for vector loads");

// The half-precision value nearest to `value` on its lower side (`upper` false) or its upper side: halves in
// their order (minus infinity to infinity) searched for the last at or below it, or the first at or above it.
// NaN gives minus infinity below and infinity above.
uint16_t HalfBeside(float value, bool upper)
{
    // Order k from -0x7C00 to 0x7C00: its half, whose value does not fall as k rises.
    auto half = [](int k) { return static_cast<uint16_t>(k < 0 ? 0x8000 | -k : k); };
    if (std::isnan(value))
        return half(upper ? 0x7C00 : -0x7C00);
    int low = -0x7C00, high = 0x7C00;
    if (upper)
    {
        // The first k whose half is at or above the value (infinity is).
        while (low < high)
        {
            const int middle = low + (high - low) / 2;
            if (HalfToFloat(half(middle)) >= value)
                high = middle;
            else
                low = middle + 1;
        }
        return half(low);
    }
    // The last k whose half is at or below the value (minus infinity is).
    while (low < high)
    {
        const int middle = high - (high - low) / 2;
        if (HalfToFloat(half(middle)) <= value)
            low = middle;
        else
            high = middle - 1;
    }
    return half(low);
}

// Whether the node keeps its read box beside its quads: it holds faces, a corner is not finite, the box is
// inverted along an axis (its lower corner above its upper) or a child's box reaches outside its own.
bool KeepsBox(const FacesOctreeNode& node)
{
    if (node.m_faceCount > 0)
        return true;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = (&node.m_boxMin.x)[axis], high = (&node.m_boxMax.x)[axis];
        if (!std::isfinite(low) || !std::isfinite(high) || low > high)
            return true;
    }
    if (!node.Descends())
        return false;
    for (const FacesOctreeNode* child : node.m_child)
        for (int axis = 0; axis < 3; ++axis)
            if (!((&child->m_boxMin.x)[axis] >= (&node.m_boxMin.x)[axis] &&
                  (&child->m_boxMax.x)[axis] <= (&node.m_boxMax.x)[axis]))
                return true;
    return false;
}

// A coarse box's lower and upper faces along an axis from the read box's: the halves beside them, rounded
// outwards, so that the coarse box holds the read one. An inverted axis takes the halves beside its faces the
// other way round and one with a face not finite minus and plus infinity, so that the coarse box is never
// inverted and its faces are never NaN, the lower never infinity nor the upper minus infinity (the read box,
// which such a node keeps, decides).
void CoarseAxis(float low, float high, uint16_t& lowHalf, uint16_t& highHalf)
{
    if (!std::isfinite(low) || !std::isfinite(high))
    {
        lowHalf = 0xFC00;
        highHalf = 0x7C00;
        return;
    }
    lowHalf = HalfBeside(std::min(low, high), false);
    highHalf = HalfBeside(std::max(low, high), true);
}

// The bytes of the subtree's nodes, read boxes and quads.
uint64_t Bytes(const FacesOctreeNode& node)
{
    uint64_t bytes = NODE_BYTES;
    if (KeepsBox(node))
        bytes += BOX_BYTES + QUAD_BYTES * static_cast<uint64_t>(QuadsOf(node.m_faceCount));
    if (node.Descends())
        bytes += Bytes(*node.m_child[0]) + Bytes(*node.m_child[1]);
    return bytes;
}

constexpr int TREELET_LEVELS = 3;
constexpr int LOWEST_TREELET_LEVELS = 4;
static_assert((1 << LOWEST_TREELET_LEVELS) - 1 == FLATFACETREE::TREELET_NODES,
              "a treelet's levels fill its slots");

// Counts the leaves at each level of the subtree (the node at `level`).
void CountLeaves(const FacesOctreeNode& node, int level, int (&leaves)[COLMESH_MAX_TREE_DEPTH])
{
    if (!node.Descends())
    {
        ++leaves[std::min(level, COLMESH_MAX_TREE_DEPTH - 1)];
        return;
    }
    CountLeaves(*node.m_child[0], level + 1, leaves);
    CountLeaves(*node.m_child[1], level + 1, leaves);
}

// The level holding the most leaves (the deeper of equals).
int LevelOfMostLeaves(const FacesOctreeNode& root)
{
    int leaves[COLMESH_MAX_TREE_DEPTH] = {};
    CountLeaves(root, 0, leaves);
    int most = 0;
    for (int level = 1; level < COLMESH_MAX_TREE_DEPTH; ++level)
        if (leaves[level] >= leaves[most])
            most = level;
    return most;
}

// The levels of the treelet whose top lies at `level`, with the most leaves at `most`: four for the lowest
// treelets, from three levels above `most` down to it, so that the leaves lie in the treelets of their
// parents and grandparents rather than in treelets of one or three nodes of their own; the root's as many
// (one to four) as lead to them in treelets of three; three elsewhere.
int TreeletLevels(int level, int most)
{
    const int lowestTop = most - (LOWEST_TREELET_LEVELS - 1);
    if (level > 0)
        return level == lowestTop ? LOWEST_TREELET_LEVELS : TREELET_LEVELS;
    if (lowestTop < 0)
        return most + 1;
    if (lowestTop == 0)
        return LOWEST_TREELET_LEVELS;
    return lowestTop % TREELET_LEVELS == 0 ? TREELET_LEVELS : lowestTop % TREELET_LEVELS;
}

struct LAYOUTWRITER
{
    char* m_block;
    const float* m_positions;
    const uint16_t* m_faceVertices;
    // The level holding the most leaves.
    int m_mostLeaves;
    uint32_t m_next = 0;

    VECTOR3 Corner(int32_t face, int k) const
    {
        const float* p = m_positions + 3 * m_faceVertices[3 * face + k];
        return VECTOR3(p[0], p[1], p[2]);
    }
    template <class T> T& At(uint32_t offset) const { return *reinterpret_cast<T*>(m_block + offset); }

    // The node's read box and its faces' quads.
    void Box(const FacesOctreeNode& node, FLATFACENODE& flat)
    {
        flat.m_box = m_next;
        FLATFACEBOX& box = At<FLATFACEBOX>(m_next);
        box = FLATFACEBOX{};
        for (int axis = 0; axis < 3; ++axis)
        {
            box.m_boxMin[axis] = (&node.m_boxMin.x)[axis];
            box.m_boxMax[axis] = (&node.m_boxMax.x)[axis];
        }
        box.m_quadCount = static_cast<uint32_t>(QuadsOf(node.m_faceCount));
        m_next += BOX_BYTES;
        for (int q = 0; q < QuadsOf(node.m_faceCount); ++q)
        {
            FACEQUAD& quad = At<FACEQUAD>(m_next);
            m_next += QUAD_BYTES;
            quad = FACEQUAD{};
            for (int lane = 0; lane < 4; ++lane)
            {
                const int i = 4 * q + lane;
                quad.m_face[lane] = -1;
                if (i >= node.m_faceCount)
                    continue;
                const int32_t face = node.m_faces[i];
                // As the segment-triangle test makes them.
                const VECTOR3 a = Corner(face, 0);
                const VECTOR3 e1 = Corner(face, 1) - a;
                const VECTOR3 e2 = Corner(face, 2) - a;
                const VECTOR3* values[3] = {&a, &e1, &e2};
                float(*lanes[3])[4] = {quad.m_corner, quad.m_edge1, quad.m_edge2};
                for (int v = 0; v < 3; ++v)
                {
                    lanes[v][0][lane] = values[v]->x;
                    lanes[v][1][lane] = values[v]->y;
                    lanes[v][2][lane] = values[v]->z;
                }
                quad.m_face[lane] = face;
            }
        }
    }

    // Writes the treelet under `top`, which lies at `level` (its nodes side by side, then the read boxes and
    // quads of those that keep them) and, after it, the treelets below it; the offset of its first node.
    // `lines` receives the cache lines the treelet with its boxes and quads may span, at most
    // TREELET_PREFETCH_LINES.
    uint32_t Write(const FacesOctreeNode& top, int level, uint8_t& lines)
    {
        const int levels = TreeletLevels(level, m_mostLeaves);
        const FacesOctreeNode* slots[FLATFACETREE::TREELET_NODES];
        Treelet(top, levels, slots);
        uint32_t at[FLATFACETREE::TREELET_NODES];
        const uint32_t base = m_next;
        for (int s = 0; s < FLATFACETREE::TREELET_NODES; ++s)
            if (slots[s])
            {
                at[s] = m_next;
                m_next += NODE_BYTES;
            }
        for (int s = 0; s < FLATFACETREE::TREELET_NODES; ++s)
        {
            if (!slots[s])
                continue;
            const FacesOctreeNode& node = *slots[s];
            FLATFACENODE& flat = At<FLATFACENODE>(at[s]);
            flat = FLATFACENODE{};
            for (int axis = 0; axis < 3; ++axis)
                CoarseAxis((&node.m_boxMin.x)[axis], (&node.m_boxMax.x)[axis], flat.m_low[axis],
                           flat.m_high[axis]);
            flat.m_splitValue = node.m_splitValue;
            flat.m_splitAxis = node.Descends() ? static_cast<uint16_t>(node.m_splitAxis) : 0;
            if (KeepsBox(node))
                Box(node, flat);
        }
        // The lines from the one of its first node to the one of its last quad (the block starts a line).
        const uint64_t first = base / 64;
        const uint64_t last = (m_next - 1) / 64;
        lines = static_cast<uint8_t>(std::min<uint64_t>(last - first + 1, FLATFACETREE::TREELET_PREFETCH_LINES));
        for (int s = 0; s < FLATFACETREE::TREELET_NODES; ++s)
        {
            if (!slots[s] || !slots[s]->Descends())
                continue;
            FLATFACENODE& flat = At<FLATFACENODE>(at[s]);
            if (2 * s + 2 < TreeletSlots(levels))
            {
                flat.m_child[0] = at[2 * s + 1];
                flat.m_child[1] = at[2 * s + 2];
                continue;
            }
            uint8_t childLines[2];
            flat.m_child[0] = Write(*slots[s]->m_child[0], level + levels, childLines[0]);
            flat.m_child[1] = Write(*slots[s]->m_child[1], level + levels, childLines[1]);
            flat.m_childLines[0] = childLines[0];
            flat.m_childLines[1] = childLines[1];
        }
        return base;
    }
};
} // namespace

bool FacesOctree::LayOut(const float* positions, const uint16_t* faceVertices)
{
    COLMESHMEMORY::GiveBlock(m_layoutBlock);
    m_layoutBlock = nullptr;
    m_layout = FLATFACETREE{};
    if (!m_root)
        return true;
    const uint64_t bytes = Bytes(*m_root);
    // Offsets are 32-bit.
    if (bytes > UINT32_MAX)
        return false;
    m_layoutBlock = COLMESHMEMORY::TakeBlock(static_cast<std::size_t>(bytes));
    if (!m_layoutBlock)
        return false;
    char* block = static_cast<char*>(m_layoutBlock);
    LAYOUTWRITER writer{block, positions, faceVertices, LevelOfMostLeaves(*m_root)};
    uint8_t lines;
    writer.Write(*m_root, 0, lines);
    m_layout.m_block = block;
    for (int axis = 0; axis < 3; ++axis)
    {
        m_layout.m_root.m_boxMin[axis] = (&m_root->m_boxMin.x)[axis];
        m_layout.m_root.m_boxMax[axis] = (&m_root->m_boxMax.x)[axis];
    }
    return true;
}
