// The plane and its line, distance and projection queries.
#include "foundation/plane.h"

#include <cmath>

// Turns a position and a rotation's up axis into a normal and a d, from which the line and point
// queries then work without touching that input again. The queries read both fields unchecked, so
// they must be set first.
void PLANE3::Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation)
{
    (void)scale;
    const VECTOR3 up = rotation.GetUp();
    m_normal = up.Normal();
    m_d = -position.Dot(up);
}

VECTOR3 PLANE3::IntersectLine(const VECTOR3& a, const VECTOR3& b, float* t) const
{
    const float denominator = m_normal.Dot(a - b);
    // Solves n.(a + t(b - a)) + d = 0 for t: for the plane y = 0, a.y = 3 and b.y = -1 give 3 / 4.
    // A parallel line yields a itself, even when a is off the plane.
    const float parameter = denominator == 0.0f ? 0.0f : (m_d + m_normal.Dot(a)) / denominator;
    if (t)
        *t = parameter;
    return a + (b - a) * parameter;
}

float PLANE3::GetDistanceToVector(const VECTOR3& p, VECTOR3* point, VECTOR3* projection) const
{
    const float signedDistance = m_normal.Dot(p) + m_d;
    if (point)
        *point = p;
    if (projection)
        *projection = p - m_normal * signedDistance;
    return std::fabs(signedDistance);
}

VECTOR3 PLANE3::GetProjectionOnPlane(const VECTOR3& p, float* distance) const
{
    const float signedDistance = m_normal.Dot(p) + m_d;
    if (distance)
        *distance = std::fabs(signedDistance);
    return p - m_normal * signedDistance;
}
