// The box kept as eight corners, so that any matrix can transform it, with a cached axis-aligned extent.
//
// Code that transforms a box writes new corners, clears m_axisAligned and m_cacheValid, and reads the extent
// through GetMinCoordsAABB and GetMaxCoordsAABB.
#pragma once

#include <cstdint>

#include "foundation/vector.h"

class BOUNDINGBOX
{
public:
    VECTOR3 m_min;
    VECTOR3 m_max;
    VECTOR3 m_centre;
    VECTOR3 m_size;
    // 1 while the corners are those written by Set.
    uint8_t m_axisAligned;
    // 1 when min, max, centre and size match the corners.
    uint8_t m_cacheValid;
    // Corners 0 to 3 are the bottom face (minimum y), 4 to 7 the top; corner 2 is the minimum, 5 the maximum.
    VECTOR3 m_corners[8];

    // A box collapsed to the origin.
    BOUNDINGBOX() : m_min(VECTOR3::ZERO), m_max(VECTOR3::ZERO), m_centre(VECTOR3::ZERO), m_size(VECTOR3::ZERO)
    {
        Set(VECTOR3::ZERO, VECTOR3::ZERO);
    }

    void Set(const VECTOR3& min, const VECTOR3& max);
    void UpdateAABB();
    const VECTOR3& GetMinCoordsAABB();
    const VECTOR3& GetMaxCoordsAABB();
};

// True when the axis-aligned extents are strictly separated on some axis; touching boxes intersect.
bool BoxesNotIntersectAA(BOUNDINGBOX* a, BOUNDINGBOX* b);
