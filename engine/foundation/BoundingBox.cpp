// The eight-corner box and its cached extent.
#include "foundation/BoundingBox.h"

// Builds a box from two extremes and works out its axis-aligned extent only when a getter finds
// the cache stale. Set doesn't sort its arguments: each component of a must be no greater than
// that of b. Centre and size have no getter, so they are current only after an extent has been
// read.
void BOUNDINGBOX::Set(const VECTOR3& a, const VECTOR3& b)
{
    m_corners[0] = VECTOR3(a.x, a.y, b.z);
    m_corners[1] = VECTOR3(b.x, a.y, b.z);
    m_corners[2] = VECTOR3(a.x, a.y, a.z);
    m_corners[3] = VECTOR3(b.x, a.y, a.z);
    m_corners[4] = VECTOR3(a.x, b.y, b.z);
    m_corners[5] = VECTOR3(b.x, b.y, b.z);
    m_corners[6] = VECTOR3(a.x, b.y, a.z);
    m_corners[7] = VECTOR3(b.x, b.y, a.z);
    m_axisAligned = 1;
    m_cacheValid = 0;
}

void BOUNDINGBOX::UpdateAABB()
{
    if (m_axisAligned)
    {
        // For Set((0,0,0), (2,4,6)), corners 2 and 5 give centre (1,2,3) and size (2,4,6).
        m_min = m_corners[2];
        m_max = m_corners[5];
    }
    else
    {
        // Starting from a corner instead of zero keeps the origin out of the extent.
        m_min = m_max = m_corners[0];
        for (int i = 1; i < 8; ++i)
        {
            const VECTOR3& c = m_corners[i];
            m_min.Set(min(m_min.x, c.x), min(m_min.y, c.y), min(m_min.z, c.z));
            m_max.Set(max(m_max.x, c.x), max(m_max.y, c.y), max(m_max.z, c.z));
        }
    }
    m_centre = (m_min + m_max) * 0.5f;
    m_size = m_max - m_min;
    m_cacheValid = 1;
}

const VECTOR3& BOUNDINGBOX::GetMinCoordsAABB()
{
    if (!m_cacheValid)
        UpdateAABB();
    return m_min;
}

const VECTOR3& BOUNDINGBOX::GetMaxCoordsAABB()
{
    if (!m_cacheValid)
        UpdateAABB();
    return m_max;
}

bool BoxesNotIntersectAA(BOUNDINGBOX* a, BOUNDINGBOX* b)
{
    const VECTOR3& aMin = a->GetMinCoordsAABB();
    const VECTOR3& aMax = a->GetMaxCoordsAABB();
    const VECTOR3& bMin = b->GetMinCoordsAABB();
    const VECTOR3& bMax = b->GetMaxCoordsAABB();
    return bMax.x < aMin.x || bMin.x > aMax.x || bMax.y < aMin.y || bMin.y > aMax.y || bMax.z < aMin.z ||
           bMin.z > aMax.z;
}
