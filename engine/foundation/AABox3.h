// The axis-aligned box with its ray and overlap tests, and the box around a transformed box.
#pragma once

#include "foundation/vector.h"

class MATRIX4;

class AABOX3
{
public:
    VECTOR3 m_min;
    VECTOR3 m_max;

    AABOX3() = default;
    constexpr AABOX3(const VECTOR3& minimum, const VECTOR3& maximum) : m_min(minimum), m_max(maximum) {}

    // Grows the box per axis to take in the point.
    void Merge(const VECTOR3* p);
    // Ray (origin + t * direction, t >= 0) against the solid box: true with *t at the nearest entry point, or
    // at the exit point when the origin lies inside; false with *t = 0 when the ray misses.
    bool Intersect(float* t, const VECTOR3* origin, const VECTOR3* direction) const;
};

enum
{
    AABOX3_APART = 0,
    AABOX3_OVERLAPPING = 1,
    AABOX3_INSIDE = 2,
    AABOX3_CONTAINING = 3
};

// 0 apart, 1 overlapping (touching counts), 2 box a strictly inside box b, 3 box a containing box b.
int TestAABOX3Collision(const VECTOR3& aMin, const VECTOR3& aMax, const VECTOR3& bMin, const VECTOR3& bMax);
// The box around the eight corners of in, each transformed with the divide by w; out may be in.
void XFormBoundingBox(AABOX3* out, const AABOX3* in, const MATRIX4* m);
