// The sphere grown in one pass over a point set.
#pragma once

#include <cstddef>

#include "foundation/vector.h"

class BOUNDINGSPHERE
{
public:
    VECTOR3 m_centre;
    float m_radius;

    // The sphere over the points in list order; the list holds at least one point.
    BOUNDINGSPHERE(const VECTOR3* points, size_t count);
    // The sphere of radius 0 at one point.
    explicit BOUNDINGSPHERE(const VECTOR3& first) : m_centre(first), m_radius(0.0f) {}

    // A point outside moves the centre towards it so that the sphere touches both that point and the far side
    // of the old sphere; a point inside or on the sphere changes nothing.
    void Grow(const VECTOR3& point);
};
