// The two-dimensional oriented box: a centre, two unit axes and the half-extents along them.
#pragma once

#include "foundation/vector.h"

class OOBOX2
{
public:
    VECTOR2 m_centre;
    VECTOR2 m_axis[2];
    float m_extent[2];

    // Centre and axes (0, 0); the extents are unset.
    OOBOX2() : m_centre(VECTOR2::ZERO), m_axis{VECTOR2::ZERO, VECTOR2::ZERO} {}

    void Set(const VECTOR2& centre, const VECTOR2& axis0, const VECTOR2& axis1, float extent0, float extent1);
};
