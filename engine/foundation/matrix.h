// The 4x4 transform MATRIX4 and the 3x3 matrix MATRIX3.
//
// MATRIX4 follows the engine's left-handed row-vector convention: p' = (p, 1) x M, rows 0 to 2 are the images
// of the right, up and forward axes, row 3 holds the translation, and A x B applies A first. SetPerspectiveLH
// is the exception: it produces the platform's column-vector projection. Angles are in degrees unless stated.
#pragma once

#include "foundation/Vector4.h"
#include "foundation/vector.h"

class PLANE3;

class MATRIX4
{
public:
    // Row-major: m_e[r][c] is row r, column c.
    float m_e[4][4];

    MATRIX4() = default;
    constexpr MATRIX4(float e00, float e01, float e02, float e03, float e10, float e11, float e12, float e13,
                      float e20, float e21, float e22, float e23, float e30, float e31, float e32, float e33)
        : m_e{{e00, e01, e02, e03}, {e10, e11, e12, e13}, {e20, e21, e22, e23}, {e30, e31, e32, e33}}
    {
    }

    void Set(float e00, float e01, float e02, float e03, float e10, float e11, float e12, float e13,
             float e20, float e21, float e22, float e23, float e30, float e31, float e32, float e33);
    void SetZero();
    void SetIdentity();
    void SetScale(float x, float y, float z);
    void SetScale(const VECTOR3& scale);
    void SetTranslate(float x, float y, float z);
    void SetTranslate(const VECTOR3& translation);
    // Overwrites the translation row's x, y, z only.
    void ModifyTranslation(float x, float y, float z);
    void ModifyTranslation(const VECTOR3& translation);

    VECTOR3 GetTranslate() const;
    void CopyTranslation(VECTOR3* out) const;
    // Index 0 to 3, not checked.
    VECTOR4 GetRow(int i) const;
    VECTOR4 GetColumn(int i) const;
    // The point one unit along the frame's right, up or forward axis from its origin (axis row plus row 3).
    VECTOR3 GetRi() const;
    void CopyRi(VECTOR3* out) const;
    VECTOR3 GetUp() const;
    void CopyUp(VECTOR3* out) const;
    VECTOR3 GetFw() const;
    void CopyFw(VECTOR3* out) const;
    // The lengths of the axis rows.
    void GetScaleFromMatrix(float& x, float& y, float& z) const;
    // Divides each axis row (x, y, z parts) by its own length.
    void ResetScale();
    void Transpose();
    MATRIX4 GetTranspose() const;
    // The full inverse by the adjugate; a singular matrix is not detected.
    MATRIX4 GetInverse() const;
    // Reads Y(third) x X(second) x Z(first) rotations: first = roll, second = pitch, third = yaw, in degrees.
    void GetAnglesFromZXYMatrix(float& first, float& second, float& third) const;

    // Rotation about the normalised axis; a zero axis gives a uniform scale by cos(degrees).
    void SetRotation(float degrees, const VECTOR3& axis);
    // The same about an axis already normalised (axis.Normal()), for many turns about one axis.
    void SetRotationAboutNormal(float degrees, const VECTOR3& normal);
    void SetYRotation(float degrees);
    // Rows: right = (up x fw) normalised, up and fw as given; no translation.
    void SetUpAndForward(const VECTOR3& up, const VECTOR3& fw);
    // Left-handed view matrix looking along +z from eye towards at.
    void SetLookAtLH(const VECTOR3& eye, const VECTOR3& at, const VECTOR3& up);
    // The platform's column-vector projection; fov is the full vertical field of view in radians.
    void SetPerspectiveLH(float fov, float aspect, float zn, float zf);
    // Perspective from the view's width and height at the near plane.
    void SetPerspectiveLHPlanes(float w, float h, float zn, float zf);
    void SetMatrixOrthoLH(float w, float h, float zn, float zf);
    void SetMatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);
    // Mirror about the plane n.p + d = 0, with n and d as stored.
    void SetReflection(const PLANE3& plane);

    // (v, 1) x M divided by the resulting w.
    VECTOR3 GetTransformedCoord(const VECTOR3& v) const;
    void TransformCoord(VECTOR3* v) const;
    // (v, 1) x M without the divide: upper 3x3 and translation row.
    VECTOR3 GetTransformedAsRotation(const VECTOR3& v) const
    {
        return VECTOR3(v.x * m_e[0][0] + v.y * m_e[1][0] + v.z * m_e[2][0] + m_e[3][0],
                       v.x * m_e[0][1] + v.y * m_e[1][1] + v.z * m_e[2][1] + m_e[3][1],
                       v.x * m_e[0][2] + v.y * m_e[1][2] + v.z * m_e[2][2] + m_e[3][2]);
    }
    void TransformAsRotation(VECTOR3* v) const;
    // (n, 1) x transpose(inverse(M)), not divided, not normalised.
    VECTOR3 TransformNormal(const VECTOR3& n) const;

    MATRIX4& operator*=(const MATRIX4& b);
    MATRIX4& operator*=(float f);

    static const MATRIX4 IDENTITY;
    static const MATRIX4 ZERO;
    // Clip-space x, y in -1..1 to image coordinates 0..1 with y downwards, for column vectors.
    static const MATRIX4 CLIPSPACE2DTOIMAGESPACE;
};

MATRIX4 operator*(const MATRIX4& a, const MATRIX4& b);
MATRIX4 operator/(const MATRIX4& m, float f);
inline VECTOR3 operator*(const VECTOR3& v, const MATRIX4& m)
{
    return m.GetTransformedAsRotation(v);
}
VECTOR4 operator*(const VECTOR4& v, const MATRIX4& m);

class MATRIX3
{
public:
    // Row-major: m_e[r][c] is row r, column c.
    float m_e[3][3];

    MATRIX3() = default;
    constexpr MATRIX3(float e00, float e01, float e02, float e10, float e11, float e12, float e20, float e21,
                      float e22)
        : m_e{{e00, e01, e02}, {e10, e11, e12}, {e20, e21, e22}}
    {
    }

    // Writes the inverse into target; with a determinant of exactly 0 logs, leaves target and returns false.
    bool InvertTo(MATRIX3& target) const;
};

// The column-vector product (row 0 . v, row 1 . v, row 2 . v).
VECTOR3 operator*(const MATRIX3& m, const VECTOR3& v);
