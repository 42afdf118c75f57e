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

// Whether a child of the read node takes two slots, its children's: it holds no faces, has two children and
// keeps no read box (its box holds theirs, so that their tests pass only where its own would).
bool TakesTwoSlots(const FacesOctreeNode& child)
{
    return child.Descends() && !KeepsBox(child);
}

// The read nodes in the four slots of the laid-out node of `node` (null for an empty slot): each child's
// children where it takes two slots, else the child itself, a leaf without faces left out (a walk reaching
// it finds nothing).
void Slots(const FacesOctreeNode& node, const FacesOctreeNode* (&slots)[4])
{
    for (const FacesOctreeNode*& slot : slots)
        slot = nullptr;
    if (!node.Descends())
        return;
    for (int side = 0; side < 2; ++side)
    {
        const FacesOctreeNode& child = *node.m_child[side];
        if (TakesTwoSlots(child))
        {
            slots[2 * side] = child.m_child[0];
            slots[2 * side + 1] = child.m_child[1];
        }
        else
            slots[2 * side] = &child;
        for (int k = 2 * side; k < 2 * side + 2; ++k)
            if (slots[k] && !slots[k]->Descends() && slots[k]->m_faceCount <= 0)
                slots[k] = nullptr;
    }
}

// A read box with its quads.
uint64_t BoxBytes(const FacesOctreeNode& node)
{
    return BOX_BYTES + QUAD_BYTES * static_cast<uint64_t>(QuadsOf(node.m_faceCount));
}

// The bytes of the laid-out node of `node` and of everything under it.
uint64_t Bytes(const FacesOctreeNode& node)
{
    uint64_t bytes = NODE_BYTES + (KeepsBox(node) ? BoxBytes(node) : 0);
    const FacesOctreeNode* slots[4];
    Slots(node, slots);
    for (const FacesOctreeNode* slot : slots)
        if (slot)
            bytes += slot->Descends() ? Bytes(*slot) : BoxBytes(*slot);
    return bytes;
}

struct LAYOUTWRITER
{
    char* m_block;
    const float* m_positions;
    const uint16_t* m_faceVertices;
    uint32_t m_next = 0;

    VECTOR3 Corner(int32_t face, int k) const
    {
        const float* p = m_positions + 3 * m_faceVertices[3 * face + k];
        return VECTOR3(p[0], p[1], p[2]);
    }
    template <class T> T& At(uint32_t offset) const { return *reinterpret_cast<T*>(m_block + offset); }

    // The node's read box and its faces' quads, at the next offset.
    void Box(const FacesOctreeNode& node)
    {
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

    // The cache lines from the one holding `from` to the one holding the byte before `to` (the block starts a
    // line), at most GROUP_LINES.
    static uint8_t Lines(uint32_t from, uint32_t to)
    {
        return static_cast<uint8_t>(
            std::min<uint32_t>((to - 1) / 64 - from / 64 + 1, FLATFACETREE::GROUP_LINES));
    }

    // Writes the laid-out node of `node` (with its read box and quads where it keeps them), its leaves, then
    // the nodes of its other slots; the node's offset. `grouped`: a walk asks for the node's whole subtree
    // when it takes the node up.
    uint32_t Write(const FacesOctreeNode& node, bool grouped)
    {
        const uint32_t at = m_next;
        m_next += NODE_BYTES;
        FLATFACENODE flat{};
        if (KeepsBox(node))
        {
            flat.m_flags |= FLATFACENODE::KEEPS_BOX;
            Box(node);
        }
        const FacesOctreeNode* slots[4];
        Slots(node, slots);
        if (node.Descends())
        {
            flat.m_split[0] = node.m_splitValue;
            flat.m_axis[0] = static_cast<uint8_t>(node.m_splitAxis);
            for (int side = 0; side < 2; ++side)
            {
                const FacesOctreeNode& child = *node.m_child[side];
                const bool two = TakesTwoSlots(child);
                flat.m_split[1 + side] = two ? child.m_splitValue : INFINITY;
                flat.m_axis[1 + side] = two ? static_cast<uint8_t>(child.m_splitAxis) : 0;
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            flat.m_low[0][k] = flat.m_low[1][k] = flat.m_low[2][k] = 0x7C00;
            flat.m_high[0][k] = flat.m_high[1][k] = flat.m_high[2][k] = 0xFC00;
            if (!slots[k])
                continue;
            flat.m_flags |= static_cast<uint8_t>(1 << (FLATFACENODE::SLOTS_SHIFT + k));
            for (int axis = 0; axis < 3; ++axis)
                CoarseAxis((&slots[k]->m_boxMin.x)[axis], (&slots[k]->m_boxMax.x)[axis], flat.m_low[axis][k],
                           flat.m_high[axis][k]);
        }
        for (int k = 0; k < 4; ++k)
            if (slots[k] && !slots[k]->Descends())
            {
                const uint32_t from = m_next;
                flat.m_slot[k] = from | FLATFACENODE::LEAF_SLOT;
                Box(*slots[k]);
                flat.m_lines[k] = grouped ? 0 : Lines(from, m_next);
            }
        for (int k = 0; k < 4; ++k)
            if (slots[k] && slots[k]->Descends())
            {
                // A subtree of that many bytes spans GROUP_LINES at most wherever it starts.
                const bool group = !grouped && Bytes(*slots[k]) <= FLATFACETREE::GROUP_LINES * 64u - 63;
                const uint32_t from = m_next;
                flat.m_slot[k] = Write(*slots[k], grouped || group);
                flat.m_lines[k] = grouped ? 0 : Lines(from, group ? m_next : from + NODE_BYTES);
            }
        At<FLATFACENODE>(at) = flat;
        return at;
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
    LAYOUTWRITER writer{block, positions, faceVertices};
    writer.Write(*m_root, false);
    m_layout.m_block = block;
    for (int axis = 0; axis < 3; ++axis)
    {
        m_layout.m_root.m_boxMin[axis] = (&m_root->m_boxMin.x)[axis];
        m_layout.m_root.m_boxMax[axis] = (&m_root->m_boxMax.x)[axis];
        uint16_t low, high;
        CoarseAxis((&m_root->m_boxMin.x)[axis], (&m_root->m_boxMax.x)[axis], low, high);
        m_layout.m_rootCoarse.m_boxMin[axis] = HalfToFloat(low);
        m_layout.m_rootCoarse.m_boxMax[axis] = HalfToFloat(high);
    }
    return true;
}
