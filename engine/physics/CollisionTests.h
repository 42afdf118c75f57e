// COLLISIONTESTS: the axis-aligned box tests the visibility partitions and the camera frustum use.
#pragma once

#include "foundation/vector.h"

struct COLLISIONTESTS
{
    // Box 2 inside box 1 on all three axes, bounds included.
    static bool AABBContains(const VECTOR3& min1, const VECTOR3& max1, const VECTOR3& min2,
                             const VECTOR3& max2)
    {
        return min1.x <= min2.x && min1.y <= min2.y && min1.z <= min2.z && max2.x <= max1.x &&
               max2.y <= max1.y && max2.z <= max1.z;
    }
    // On some axis bMax < aMin or bMin > aMax; boxes that only touch are not outside.
    static bool AABBOutside(const VECTOR3& aMin, const VECTOR3& aMax, const VECTOR3& bMin,
                            const VECTOR3& bMax)
    {
        return bMax.x < aMin.x || bMin.x > aMax.x || bMax.y < aMin.y || bMin.y > aMax.y || bMax.z < aMin.z ||
               bMin.z > aMax.z;
    }
};
