// The bounding cone of a set of boxes.
#include "foundation/BoundingCone.h"

#include <cmath>

#include "foundation/BoundingSphere.h"

namespace
{
// Corner j of the aimed cone takes the minimum x when bit 0 is set, likewise bit 1 for y and bit 2 for z.
VECTOR3 AimedCorner(const AABOX3& box, int j)
{
    return VECTOR3(j & 1 ? box.m_min.x : box.m_max.x, j & 2 ? box.m_min.y : box.m_max.y,
                   j & 4 ? box.m_min.z : box.m_max.z);
}
} // namespace

void BOUNDINGCONE::LookAlongDirection()
{
    VECTOR3 up = VECTOR3::UP;
    if (std::fabs(up.Dot(m_direction)) > 0.99f)
        up = VECTOR3::FW;
    m_lookAt.SetLookAtLH(m_apex, m_apex + m_direction, up);
    m_near = 1e32f;
    m_far = 0.0f;
}

void BOUNDINGCONE::Enclose(const VECTOR3& q, float& ratioX, float& ratioY)
{
    ratioX = max(ratioX, std::fabs(q.x / q.z));
    ratioY = max(ratioY, std::fabs(q.y / q.z));
    m_near = min(m_near, q.z);
    m_far = max(m_far, q.z);
}

BOUNDINGCONE::BOUNDINGCONE(const AABOX3* boxes, size_t count, const MATRIX4* m, const VECTOR3* apex,
                           const VECTOR3* direction)
    : m_direction(direction->Normal()), m_apex(*apex)
{
    LookAlongDirection();
    float ratioX = 0.0f, ratioY = 0.0f;
    const MATRIX4 toView = *m * m_lookAt;
    for (size_t i = 0; i < count; ++i)
        for (int j = 0; j < 8; ++j)
            Enclose(toView.GetTransformedCoord(AimedCorner(boxes[i], j)), ratioX, ratioY);
    m_halfAngleX = std::atan(ratioX);
    m_halfAngleY = std::atan(ratioY);
}

BOUNDINGCONE::BOUNDINGCONE(const AABOX3* boxes, size_t count, const MATRIX4* m, const VECTOR3* apex)
    : m_direction(VECTOR3::BACKWARDS), m_apex(*apex), m_halfAngleX(0.0f), m_halfAngleY(0.0f), m_near(0.0f),
      m_far(0.0f), m_lookAt(MATRIX4::IDENTITY)
{
    if (count == 0)
        return;
    // The corners are transformed again in the second pass instead of being kept in a list: the same
    // computation gives the same points in the same order.
    BOUNDINGSPHERE sphere(m->GetTransformedCoord(AimedCorner(boxes[0], 0)));
    for (size_t i = 0; i < count; ++i)
        for (int j = 0; j < 8; ++j)
            sphere.Grow(m->GetTransformedCoord(AimedCorner(boxes[i], j)));
    m_direction = (sphere.m_centre - m_apex).Normal();
    LookAlongDirection();
    float ratioX = 0.0f, ratioY = 0.0f;
    for (size_t i = 0; i < count; ++i)
        for (int j = 0; j < 8; ++j)
            Enclose(m_lookAt.GetTransformedCoord(m->GetTransformedCoord(AimedCorner(boxes[i], j))), ratioX,
                    ratioY);
    m_halfAngleX = std::atan(ratioX);
    m_halfAngleY = std::atan(ratioY);
}
