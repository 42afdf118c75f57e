// The change of axes between the library's data and the engine: a library vector (x, y, z) is the engine
// vector (-x, z, -y) (the matrix K), and a library rotation R becomes K.R. Matrices here are the engine's
// row-vector MATRIX4 (v' = v M), so the 3 x 3 part of a linear map A (v' = A v) is A transposed.
#pragma once

#include <cal3d/quaternion.h>
#include <cal3d/vector.h>

#include "foundation/matrix.h"
#include "foundation/vector.h"

// K applied to a library vector.
inline VECTOR3 CalToEngine(const CalVector& v)
{
    return VECTOR3(-v.x, v.z, -v.y);
}

// The (-x, y, z) form of the bone queries GetBonePos and GetBoneTranslationAbsolute.
inline VECTOR3 CalMirroredX(const CalVector& v)
{
    return VECTOR3(-v.x, v.y, v.z);
}

// The rotation as a 3 x 3 map of column vectors: column j is the library's turn of the unit vector j.
inline void CalRotationColumns(const CalQuaternion& q, float r[3][3])
{
    for (int j = 0; j < 3; ++j)
    {
        CalVector axis(j == 0 ? 1.0f : 0.0f, j == 1 ? 1.0f : 0.0f, j == 2 ? 1.0f : 0.0f);
        axis *= q;
        r[0][j] = axis.x;
        r[1][j] = axis.y;
        r[2][j] = axis.z;
    }
}

// K.A of a 3 x 3 map A: rows x, y, z of the result are -A's row x, A's row z and -A's row y.
inline void CalApplyK(const float a[3][3], float out[3][3])
{
    for (int c = 0; c < 3; ++c)
    {
        out[0][c] = -a[0][c];
        out[1][c] = a[2][c];
        out[2][c] = -a[1][c];
    }
}

// The engine matrix of a map A (column form) with a translation: A transposed, then the translation row.
inline MATRIX4 CalEngineMatrix(const float a[3][3], const VECTOR3& translation)
{
    MATRIX4 m = MATRIX4::IDENTITY;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m_e[r][c] = a[c][r];
    m.ModifyTranslation(translation);
    return m;
}

// A bone transform in the engine's axes: rotation K.R, translation K.t.
inline MATRIX4 CalBoneTransform(const CalQuaternion& rotation, const CalVector& translation)
{
    float r[3][3];
    float kr[3][3];
    CalRotationColumns(rotation, r);
    CalApplyK(r, kr);
    return CalEngineMatrix(kr, CalToEngine(translation));
}
