// The point list with a running bounding box.
#include "foundation/Vector3List.h"

#include <cstring>

#include "foundation/Log.h"
#include "foundation/matrix.h"

// Keeps points in one heap block and widens a bounding box as each is added. Add calls Reserve
// when the block is full, which moves the points to a larger block, so a pointer from GetPoints is
// good only until the list next grows. The box follows Add and Clear alone, while GetCorners
// measures the points as they now stand, for example after TransformCoords.
VECTOR3POOL::VECTOR3POOL()
    : m_points(nullptr), m_count(0), m_capacity(0),
      m_bounds(VECTOR3(1e33f, 1e33f, 1e33f), VECTOR3(-1e33f, -1e33f, -1e33f))
{
    Reserve(INITIAL_CAPACITY);
}

VECTOR3POOL::~VECTOR3POOL()
{
    HEAPFACTORY::GenericFree(m_points);
}

bool VECTOR3POOL::Reserve(size_t capacity)
{
    void* block = ::operator new[](capacity * sizeof(VECTOR3), GetClassHeap(), __FILE__, __LINE__);
    if (!block)
        return false;
    VECTOR3* points = static_cast<VECTOR3*>(block);
    // On the first call there is no old block to copy from. A failed allocation has already
    // returned, leaving the old points and capacity intact.
    if (m_count > 0)
        std::memcpy(points, m_points, m_count * sizeof(VECTOR3));
    HEAPFACTORY::GenericFree(m_points);
    m_points = points;
    m_capacity = capacity;
    return true;
}

void VECTOR3POOL::Add(const VECTOR3& point)
{
    // Capacity doubles, 12 to 24 to 48.
    if (m_count == m_capacity && !Reserve(m_capacity > 0 ? m_capacity * 2 : INITIAL_CAPACITY))
    {
        LOG::e("VECTOR3POOL::Add> could not grow the list beyond %zu points", m_count);
        return;
    }
    m_points[m_count++] = point;
    m_bounds.Merge(&point);
}

void VECTOR3POOL::Clear()
{
    m_count = 0;
    m_bounds = AABOX3(VECTOR3::ZERO, VECTOR3::ZERO);
}

void VECTOR3POOL::TransformCoords(const MATRIX4& matrix)
{
    for (size_t i = 0; i < m_count; ++i)
        matrix.TransformCoord(&m_points[i]);
}

void VECTOR3POOL::GetCorners(VECTOR3* minimum, VECTOR3* maximum) const
{
    *minimum = *maximum = m_count > 0 ? m_points[0] : VECTOR3::ZERO;
    for (size_t i = 1; i < m_count; ++i)
    {
        const VECTOR3& p = m_points[i];
        minimum->Set(min(minimum->x, p.x), min(minimum->y, p.y), min(minimum->z, p.z));
        maximum->Set(max(maximum->x, p.x), max(maximum->y, p.y), max(maximum->z, p.z));
    }
}
