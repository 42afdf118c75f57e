// The face tree's nodes and the collision meshes' pools over the heap "CollisionMesh".
#include "physics/FacesOctree.h"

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

    static char* malloc(size_type bytes)
    {
        if (!s_heap)
            s_heap = HEAPFACTORY::CreateHeap("CollisionMesh");
        return s_heap ? static_cast<char*>(s_heap->Align(32, bytes, __FILE__, __LINE__)) : nullptr;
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
    COLMESHMEMORY::GiveTree(m_root);
}
