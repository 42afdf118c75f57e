// The console matrix library's helpers, computed on the host.
#include "mtx/MTX.h"

#include <cmath>

void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f)
{
    const float halfAngle = fovY * 0.5f * 0.017453292f;
    const float cotangent = 1.0f / std::tan(halfAngle);
    const float inverseRange = 1.0f / (f - n);

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = 0.0f;

    m[0][0] = cotangent / aspect;
    m[1][1] = cotangent;
    m[2][2] = -n * inverseRange;
    m[2][3] = -(f * n) * inverseRange;
    m[3][2] = -1.0f;
}
