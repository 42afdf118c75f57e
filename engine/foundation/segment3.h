// The segment collision primitive (also the axis of a capsule) and its distance queries. A point of the
// segment is start + t * direction with t from 0 to 1.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/vector.h"
#include "physics/Collision3.h"

class OOBOX3;

class SEGMENT3 : public CPRIMITIVE3
{
public:
    class CDistanceToOOBOX3;

    VECTOR3 m_start;
    VECTOR3 m_end;
    // end - start, kept up to date by UpdateData.
    VECTOR3 m_direction;
    float m_length;

    // A segment of zero length at the origin.
    SEGMENT3() : m_start(VECTOR3::ZERO), m_end(VECTOR3::ZERO), m_direction(VECTOR3::ZERO), m_length(0.0f) {}

    // The segment takes its length from the owner's scale.y.
    void Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation) override;
    CPRIMITIVE3TYPE GetType() const override { return 4; }

    // From the upper end centre + rotated (0, length/2, 0) down to the lower end.
    void Set(const VECTOR3& centre, const QUATERNION& rotation, float length);
    // Recomputes direction and length; call after setting start and end directly.
    void UpdateData();
    VECTOR3 GetVector(const float& t) const;

    // t receives the parameter of the closest point when not null.
    float GetSqrDistanceToVector(const VECTOR3& point, float* t) const;
    float GetDistanceToVector(const VECTOR3& point, float* t) const;
    // Each output, when not null, receives the closest point on its segment.
    float GetSqrDistanceToSegment(const SEGMENT3& other, VECTOR3* closestHere, VECTOR3* closestOther) const;
};
