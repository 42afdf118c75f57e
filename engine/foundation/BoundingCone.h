// The cone from an apex that encloses a set of boxes, with the view matrix looking down its axis; the shadow
// cameras turn it into a perspective projection.
#pragma once

#include <cstddef>

#include "foundation/AABox3.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"

class BOUNDINGCONE
{
public:
    // Unit axis.
    VECTOR3 m_direction;
    VECTOR3 m_apex;
    // Radians: atan of the largest |x/z| and |y/z| of the enclosed corners in the cone's view space.
    float m_halfAngleX;
    float m_halfAngleY;
    // Smallest and largest view-space depth of the corners.
    float m_near;
    float m_far;
    MATRIX4 m_lookAt;

    // The cone along the given direction around the boxes transformed by m.
    BOUNDINGCONE(const AABOX3* boxes, size_t count, const MATRIX4* m, const VECTOR3* apex,
                 const VECTOR3* direction);
    // The cone aimed at the one-pass bounding sphere of the boxes' corners transformed by m. An empty list
    // gives the direction (0, 0, -1), zero angles and the identity look-at, with near and far 0.
    BOUNDINGCONE(const AABOX3* boxes, size_t count, const MATRIX4* m, const VECTOR3* apex);

private:
    void LookAlongDirection();
    void Enclose(const VECTOR3& viewPoint, float& ratioX, float& ratioY);
};
