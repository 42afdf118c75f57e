// The plane n.p + d = 0, also the plane collision primitive.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/vector.h"
#include "physics/Collision3.h"

class PLANE3 : public CPRIMITIVE3
{
public:
    // n; unit length when set by Update.
    VECTOR3 m_normal;
    // n.p + d is the signed distance of p for a unit n.
    float m_d;

    // Normal and d stay unset until Update.
    PLANE3() {}

    // The plane through the owner's position facing its up axis; the scale is not used.
    void Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation) override;
    CPRIMITIVE3TYPE GetType() const override { return 3; }

    // The point where the line through a and b (not limited to the segment) meets the plane; t receives the
    // line parameter, 0 for a line parallel to the plane.
    VECTOR3 IntersectLine(const VECTOR3& a, const VECTOR3& b, float* t) const;
    // |n.p + d|; point receives p, projection the foot of p on the plane (each when not null).
    float GetDistanceToVector(const VECTOR3& p, VECTOR3* point, VECTOR3* projection) const;
    // The foot of p on the plane; distance receives |n.p + d| when not null.
    VECTOR3 GetProjectionOnPlane(const VECTOR3& p, float* distance) const;
};
