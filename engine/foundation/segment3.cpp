// The segment: point and segment distances.
#include "foundation/segment3.h"

#include <cmath>

// Places a segment along the rotated y axis and answers closest-point queries on it. Update passes
// through Set to UpdateData, which derives the direction and length that the queries rely on
// without recomputing them. The segment-to-segment query builds on the point query whenever the
// closest pair involves an end point.
void SEGMENT3::Update(const VECTOR3& position, const VECTOR3& scale, const QUATERNION& rotation)
{
    Set(position, rotation, scale.y);
}

void SEGMENT3::Set(const VECTOR3& centre, const QUATERNION& rotation, float length)
{
    m_start = centre + rotation.TransformVector(VECTOR3(0.0f, length * 0.5f, 0.0f));
    m_end = centre + rotation.TransformVector(VECTOR3(0.0f, -length * 0.5f, 0.0f));
    UpdateData();
}

void SEGMENT3::UpdateData()
{
    // The direction keeps its full length, so a parameter of 1 lands on the end; code that needs
    // distances along the segment normalises it first.
    m_direction = m_end - m_start;
    m_length = std::sqrt(m_direction.Dot(m_direction));
}

VECTOR3 SEGMENT3::GetVector(const float& t) const
{
    return m_start + m_direction * t;
}

// Compares the unnormalised projection s with the squared length, dividing only when the foot lies
// strictly inside. With start (0, 0, 0), end (4, 0, 0) and point (3, 2, 0), s = 12 and dd = 16, so
// t = 0.75 and the result is 4. A zero-length segment has s = 0 and so never reaches the division.
float SEGMENT3::GetSqrDistanceToVector(const VECTOR3& point, float* t) const
{
    VECTOR3 v = point - m_start;
    const float s = v.Dot(m_direction);
    float parameter = 0.0f;
    if (s > 0.0f)
    {
        const float dd = m_direction.Dot(m_direction);
        if (s >= dd)
        {
            parameter = 1.0f;
            v = v - m_direction;
        }
        else
        {
            parameter = s / dd;
            v = v - m_direction * parameter;
        }
    }
    if (t)
        *t = parameter;
    return v.Dot(v);
}

float SEGMENT3::GetDistanceToVector(const VECTOR3& point, float* t) const
{
    return std::sqrt(GetSqrDistanceToVector(point, t));
}

float SEGMENT3::GetSqrDistanceToSegment(const SEGMENT3& other, VECTOR3* closestHere,
                                        VECTOR3* closestOther) const
{
    // Both segments as start + s * unit direction, s from 0 to the length; a zero direction stays zero.
    const VECTOR3 u0 = m_direction.Normal();
    const VECTOR3 u1 = other.m_direction.Normal();
    const float cosine = u0.Dot(u1);
    const VECTOR3 offset = m_start - other.m_start;

    VECTOR3 here = m_start;
    VECTOR3 there = other.m_start;
    bool interior = false;
    // The tested value is the squared sine of the angle between the directions, and nearly
    // parallel lines are kept away from a division by almost 0. A zero-length segment has cosine 0
    // and passes, its own parameter coming out as 0.
    if (std::fabs(1.0f - cosine * cosine) >= 1e-6f)
    {
        // The closest points of the two lines; they stand when both lie within their segments.
        const float determinant = 1.0f - cosine * cosine;
        const float d0 = u0.Dot(offset);
        const float d1 = u1.Dot(offset);
        const float s0 = (cosine * d1 - d0) / determinant;
        const float s1 = (d1 - cosine * d0) / determinant;
        if (s0 >= 0.0f && s0 <= m_length && s1 >= 0.0f && s1 <= other.m_length)
        {
            here = m_start + u0 * s0;
            there = other.m_start + u1 * s1;
            interior = true;
        }
    }
    if (!interior)
    {
        // Otherwise (and for parallel segments) the closest pair has an end point of one of the segments.
        float t;
        // Four end point tests cover what remains: each end of this segment against the other,
        // then the reverse. The comparison is strict, so on a tie the earlier pair stays.
        float best = other.GetSqrDistanceToVector(m_start, &t);
        here = m_start;
        there = other.GetVector(t);
        const auto consider = [&](const VECTOR3& point, const SEGMENT3& segment, bool onHere)
        {
            float parameter;
            const float distance = segment.GetSqrDistanceToVector(point, &parameter);
            if (distance < best)
            {
                best = distance;
                // The flag tells which segment owns the computed point, so that here stays on this
                // segment and there on the other.
                here = onHere ? segment.GetVector(parameter) : point;
                there = onHere ? point : segment.GetVector(parameter);
            }
        };
        consider(m_end, other, false);
        consider(other.m_start, *this, true);
        consider(other.m_end, *this, true);
    }
    if (closestHere)
        *closestHere = here;
    if (closestOther)
        *closestOther = there;
    const VECTOR3 gap = here - there;
    return std::fabs(gap.Dot(gap));
}
