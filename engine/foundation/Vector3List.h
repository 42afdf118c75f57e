// A list of points with a running bounding box. The camera gathers the points of its shadow projection in
// one.
#pragma once

#include <cstddef>

#include "foundation/AABox3.h"
#include "foundation/HeapManager.h"
#include "foundation/vector.h"

class MATRIX4;

class VECTOR3POOL
{
    KORVAN_HEAP_ROOT(VECTOR3POOL)

public:
    static constexpr size_t INITIAL_CAPACITY = 12;

    // Empty, with room for 12 points and the empty box (1e33 to -1e33) as bounds.
    VECTOR3POOL();
    ~VECTOR3POOL();
    VECTOR3POOL(const VECTOR3POOL&) = delete;
    VECTOR3POOL& operator=(const VECTOR3POOL&) = delete;

    // Appends the point and merges it into the bounds. When the list cannot grow the point is dropped and
    // logged.
    void Add(const VECTOR3& point);
    // Empties the list (keeping its storage) and sets both bound corners to the origin.
    void Clear();
    // Replaces every point by the matrix's GetTransformedCoord of it; the bounds are left as they were.
    void TransformCoords(const MATRIX4& matrix);
    // The extent of the points themselves (the zero vector for an empty list); the bounds are not read.
    void GetCorners(VECTOR3* minimum, VECTOR3* maximum) const;

    size_t GetCount() const { return m_count; }
    const VECTOR3* GetPoints() const { return m_points; }
    const AABOX3& GetBounds() const { return m_bounds; }

private:
    bool Reserve(size_t capacity);

    VECTOR3* m_points;
    size_t m_count;
    size_t m_capacity;
    AABOX3 m_bounds;
};
