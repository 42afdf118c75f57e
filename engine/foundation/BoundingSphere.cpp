// The one-pass bounding sphere.
#include "foundation/BoundingSphere.h"

#include <cmath>

// Starts with radius 0 at the first point and grows over the rest, so the result can depend on
// their order.
BOUNDINGSPHERE::BOUNDINGSPHERE(const VECTOR3* points, size_t count) : m_centre(points[0]), m_radius(0.0f)
{
    for (size_t i = 1; i < count; ++i)
        Grow(points[i]);
}

void BOUNDINGSPHERE::Grow(const VECTOR3& point)
{
    const VECTOR3 delta = point - m_centre;
    const float squaredDistance = delta.Dot(delta);
    if (!(squaredDistance > m_radius * m_radius))
        return;
    const float distance = std::sqrt(squaredDistance);
    // Radius 1 and a point at distance 3 give radius 2; the centre moves by 1.
    const float newRadius = 0.5f * (distance + m_radius);
    m_centre = m_centre + delta * ((newRadius - m_radius) / distance);
    m_radius = newRadius;
}
