// The 4x4 transform and the 3x3 matrix.
#include "foundation/matrix.h"

#include <cmath>

#include "foundation/Log.h"
#include "foundation/plane.h"
#include "mtx/MTX.h"

// Builds, combines, inverts and applies 4x4 transforms, with a small 3x3 matrix beside them. The
// setters that build a scale, rotation, view or projection overwrite all sixteen elements, while
// ModifyTranslation, ResetScale and the compound operators edit what is there, so a setter comes
// first and edits follow. MATRIX4 takes a vector as a row on its left, so a product reads left to
// right; MATRIX3 takes a column on its right. No result is cached: GetInverse and TransformNormal
// do their full work on each call.
const MATRIX4 MATRIX4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
const MATRIX4 MATRIX4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// As a column-vector matrix, x' = 0.5x + 0.5w and y' = -0.5y + 0.5w: the corner (-1, 1) goes to
// (0, 0) and (1, -1) to (1, 1).
const MATRIX4 MATRIX4::CLIPSPACE2DTOIMAGESPACE(0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1);

namespace
{
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float RADIANS_TO_DEGREES = 57.29578f;

float RowLength(const float* row)
{
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
}

// Determinant of the 3x3 matrix left after removing row r and column c.
float Minor(const float (&e)[4][4], int r, int c)
{
    // Lists the three surviving indices in rising order; removing row 1 leaves rows 0, 2 and 3.
    int rows[3];
    int columns[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != r)
            rows[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != c)
            columns[n++] = i;
    auto at = [&](int i, int j) { return e[rows[i]][columns[j]]; };
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}
} // namespace

void MATRIX4::Set(float e00, float e01, float e02, float e03, float e10, float e11, float e12, float e13,
                  float e20, float e21, float e22, float e23, float e30, float e31, float e32, float e33)
{
    *this = MATRIX4(e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33);
}

void MATRIX4::SetZero()
{
    *this = ZERO;
}

void MATRIX4::SetIdentity()
{
    *this = IDENTITY;
}

void MATRIX4::SetScale(float x, float y, float z)
{
    *this = IDENTITY;
    m_e[0][0] = x;
    m_e[1][1] = y;
    m_e[2][2] = z;
}

void MATRIX4::SetScale(const VECTOR3& scale)
{
    SetScale(scale.x, scale.y, scale.z);
}

void MATRIX4::SetTranslate(float x, float y, float z)
{
    *this = IDENTITY;
    // Touches only three elements of row 3, so the identity has to be in place first.
    ModifyTranslation(x, y, z);
}

void MATRIX4::SetTranslate(const VECTOR3& translation)
{
    SetTranslate(translation.x, translation.y, translation.z);
}

void MATRIX4::ModifyTranslation(float x, float y, float z)
{
    m_e[3][0] = x;
    m_e[3][1] = y;
    m_e[3][2] = z;
}

void MATRIX4::ModifyTranslation(const VECTOR3& translation)
{
    ModifyTranslation(translation.x, translation.y, translation.z);
}

VECTOR3 MATRIX4::GetTranslate() const
{
    return VECTOR3(m_e[3][0], m_e[3][1], m_e[3][2]);
}

void MATRIX4::CopyTranslation(VECTOR3* out) const
{
    *out = GetTranslate();
}

VECTOR4 MATRIX4::GetRow(int i) const
{
    return VECTOR4(m_e[i][0], m_e[i][1], m_e[i][2], m_e[i][3]);
}

VECTOR4 MATRIX4::GetColumn(int i) const
{
    return VECTOR4(m_e[0][i], m_e[1][i], m_e[2][i], m_e[3][i]);
}

VECTOR3 MATRIX4::GetRi() const
{
    // Row 3 is added, so this is a position and not a direction: a frame at (10, 0, 0) with
    // unrotated axes gives (11, 0, 0). Subtract GetTranslate to get the bare axis; GetUp and GetFw
    // work the same way.
    return VECTOR3(m_e[0][0] + m_e[3][0], m_e[0][1] + m_e[3][1], m_e[0][2] + m_e[3][2]);
}

void MATRIX4::CopyRi(VECTOR3* out) const
{
    *out = GetRi();
}

VECTOR3 MATRIX4::GetUp() const
{
    return VECTOR3(m_e[1][0] + m_e[3][0], m_e[1][1] + m_e[3][1], m_e[1][2] + m_e[3][2]);
}

void MATRIX4::CopyUp(VECTOR3* out) const
{
    *out = GetUp();
}

VECTOR3 MATRIX4::GetFw() const
{
    return VECTOR3(m_e[2][0] + m_e[3][0], m_e[2][1] + m_e[3][1], m_e[2][2] + m_e[3][2]);
}

void MATRIX4::CopyFw(VECTOR3* out) const
{
    *out = GetFw();
}

void MATRIX4::GetScaleFromMatrix(float& x, float& y, float& z) const
{
    // Lengths carry no sign, so an axis scaled by -2 reads as 2 and mirroring is lost.
    x = RowLength(m_e[0]);
    y = RowLength(m_e[1]);
    z = RowLength(m_e[2]);
}

void MATRIX4::ResetScale()
{
    for (int row = 0; row < 3; ++row)
    {
        // Each axis row needs a length above zero, since a zero row would become 0/0. The
        // translation row is not rescaled.
        const float length = RowLength(m_e[row]);
        m_e[row][0] /= length;
        m_e[row][1] /= length;
        m_e[row][2] /= length;
    }
}

void MATRIX4::Transpose()
{
    *this = GetTranspose();
}

MATRIX4 MATRIX4::GetTranspose() const
{
    return MATRIX4(m_e[0][0], m_e[1][0], m_e[2][0], m_e[3][0], m_e[0][1], m_e[1][1], m_e[2][1], m_e[3][1],
                   m_e[0][2], m_e[1][2], m_e[2][2], m_e[3][2], m_e[0][3], m_e[1][3], m_e[2][3], m_e[3][3]);
}

MATRIX4 MATRIX4::GetInverse() const
{
    MATRIX4 adjugate;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const float cofactor = ((r + c) % 2 == 0 ? 1.0f : -1.0f) * Minor(m_e, r, c);
            // Storing the cofactor of (r, c) at [c][r] does the adjugate's transpose on the way.
            adjugate.m_e[c][r] = cofactor;
        }
    // Expands along row 0. Its cofactors already lie in column 0 of the adjugate, so no minor is
    // computed twice.
    const float determinant = m_e[0][0] * adjugate.m_e[0][0] + m_e[0][1] * adjugate.m_e[1][0] +
                              m_e[0][2] * adjugate.m_e[2][0] + m_e[0][3] * adjugate.m_e[3][0];
    return adjugate / determinant;
}

void MATRIX4::GetAnglesFromZXYMatrix(float& first, float& second, float& third) const
{
    const float s = m_e[1][2];
    // Near a pitch of 90 degrees the elements read by the general case shrink towards zero and no
    // longer separate roll from yaw. Past 0.998, about 86.4 degrees, the pitch snaps to 90, third
    // is fixed at 0 and first takes the one remaining angle.
    if (s > 0.998f)
    {
        second = 90.0f;
        third = 0.0f;
        first = std::atan2(-m_e[2][0], m_e[0][0]) * RADIANS_TO_DEGREES;
    }
    else if (s < -0.998f)
    {
        second = -90.0f;
        third = 0.0f;
        first = -std::atan2(-m_e[2][0], m_e[0][0]) * RADIANS_TO_DEGREES;
    }
    else
    {
        // The element is the sine of the pitch, so 0.5 gives 30 degrees. The two elements in each
        // atan2 below share the factor cos(second), which is positive here and cancels out.
        second = std::asin(s) * RADIANS_TO_DEGREES;
        first = -std::atan2(m_e[1][0], m_e[1][1]) * RADIANS_TO_DEGREES;
        third = -std::atan2(m_e[0][2], m_e[2][2]) * RADIANS_TO_DEGREES;
    }
}

void MATRIX4::SetRotation(float degrees, const VECTOR3& axis)
{
    SetRotationAboutNormal(degrees, axis.Normal());
}

void MATRIX4::SetRotationAboutNormal(float degrees, const VECTOR3& normal)
{
    const float x = normal.x, y = normal.y, z = normal.z;
    const float angle = degrees * DEGREES_TO_RADIANS;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    // The axis-angle formula laid out for row vectors; the axis must have length 1 or the result
    // also scales. With 90 degrees about (0, 1, 0), c = 0, s = 1 and t = 1, so row 2 becomes (1,
    // 0, 0): forward turns towards right.
    Set(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0.0f, //
        t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0.0f, //
        t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0.0f, //
        0.0f, 0.0f, 0.0f, 1.0f);
}

void MATRIX4::SetYRotation(float degrees)
{
    SetRotation(degrees, VECTOR3::UP);
}

void MATRIX4::SetUpAndForward(const VECTOR3& up, const VECTOR3& fw)
{
    // Only right is normalised here. The result is a pure rotation only when up and fw come in as
    // perpendicular unit vectors.
    const VECTOR3 right = up.Cross(fw).Normal();
    Set(right.x, right.y, right.z, 0.0f, //
        up.x, up.y, up.z, 0.0f,          //
        fw.x, fw.y, fw.z, 0.0f,          //
        0.0f, 0.0f, 0.0f, 1.0f);
}

void MATRIX4::SetLookAtLH(const VECTOR3& eye, const VECTOR3& at, const VECTOR3& up)
{
    // The given up only has to be non-parallel to the view direction, because y is rebuilt
    // perpendicular to both z and x.
    const VECTOR3 z = (at - eye).Normal();
    const VECTOR3 x = up.Cross(z).Normal();
    const VECTOR3 y = z.Cross(x).Normal();
    // The axes go into columns, the transpose that undoes the camera's rotation, and the dot
    // products bring the eye to the origin. With the eye at (0, 0, -5) looking at the origin, row
    // 3 is (0, 0, 5), so the target lies 5 units ahead.
    Set(x.x, y.x, z.x, 0.0f, //
        x.y, y.y, z.y, 0.0f, //
        x.z, y.z, z.z, 0.0f, //
        -x.Dot(eye), -y.Dot(eye), -z.Dot(eye), 1.0f);
}

void MATRIX4::SetPerspectiveLH(float fov, float aspect, float zn, float zf)
{
    // C_MTXPerspective takes the vertical field of view in degrees.
    C_MTXPerspective(m_e, fov * RADIANS_TO_DEGREES, aspect, zn, zf);
}

void MATRIX4::SetPerspectiveLHPlanes(float w, float h, float zn, float zf)
{
    *this = ZERO;
    m_e[0][0] = 2.0f * zn / w;
    m_e[1][1] = 2.0f * zn / h;
    // Depth runs from 0 at zn to 1 at zf after the divide by w, which equals z. With zn = 1 and zf
    // = 2 the terms are 2 and -2: z = 1 gives 0/1 and z = 2 gives 2/2. The planes must differ.
    m_e[2][2] = zf / (zf - zn);
    m_e[2][3] = 1.0f;
    m_e[3][2] = zn * zf / (zn - zf);
}

void MATRIX4::SetMatrixOrthoLH(float w, float h, float zn, float zf)
{
    *this = ZERO;
    m_e[0][0] = 2.0f / w;
    m_e[1][1] = 2.0f / h;
    // Depth is linear from 0 to 1: with zn = 10 and zf = 110, z = 110 gives 1.1 - 0.1 = 1. No
    // divide is needed, as w stays 1.
    m_e[2][2] = 1.0f / (zf - zn);
    m_e[3][2] = zn / (zn - zf);
    m_e[3][3] = 1.0f;
}

void MATRIX4::SetMatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf)
{
    *this = ZERO;
    m_e[0][0] = 2.0f / (r - l);
    m_e[1][1] = 2.0f / (t - b);
    m_e[2][2] = 1.0f / (zf - zn);
    // Shifts the middle of the range to 0. With l = 0 and r = 640 the scale is 2/640 and the shift
    // -1, so x = 0 gives -1 and x = 640 gives 1.
    m_e[3][0] = (l + r) / (l - r);
    m_e[3][1] = (t + b) / (b - t);
    m_e[3][2] = zn / (zn - zf);
    m_e[3][3] = 1.0f;
}

void MATRIX4::SetReflection(const PLANE3& plane)
{
    const float nx = plane.m_normal.x, ny = plane.m_normal.y, nz = plane.m_normal.z, d = plane.m_d;
    // This is p - 2(n.p + d)n, which needs a unit normal. For n = (0, 1, 0) and d = -3, y becomes
    // 6 - y, so a point at height 5 lands at 1.
    Set(1.0f - 2.0f * nx * nx, -2.0f * nx * ny, -2.0f * nx * nz, 0.0f, //
        -2.0f * nx * ny, 1.0f - 2.0f * ny * ny, -2.0f * ny * nz, 0.0f, //
        -2.0f * nx * nz, -2.0f * ny * nz, 1.0f - 2.0f * nz * nz, 0.0f, //
        -2.0f * d * nx, -2.0f * d * ny, -2.0f * d * nz, 1.0f);
}

VECTOR3 MATRIX4::GetTransformedCoord(const VECTOR3& v) const
{
    const float x = v.x * m_e[0][0] + v.y * m_e[1][0] + v.z * m_e[2][0] + m_e[3][0];
    const float y = v.x * m_e[0][1] + v.y * m_e[1][1] + v.z * m_e[2][1] + m_e[3][1];
    const float z = v.x * m_e[0][2] + v.y * m_e[1][2] + v.z * m_e[2][2] + m_e[3][2];
    const float w = v.x * m_e[0][3] + v.y * m_e[1][3] + v.z * m_e[2][3] + m_e[3][3];
    // For an affine matrix w is 1 and the divide changes nothing; under a projection it gives the
    // perspective. A point whose w is 0 has no finite result.
    return VECTOR3(x / w, y / w, z / w);
}

void MATRIX4::TransformCoord(VECTOR3* v) const
{
    *v = GetTransformedCoord(*v);
}

void MATRIX4::TransformAsRotation(VECTOR3* v) const
{
    *v = GetTransformedAsRotation(*v);
}

VECTOR3 MATRIX4::TransformNormal(const VECTOR3& n) const
{
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scale: scaling x
    // by 2 takes (1, 1, 0) to (0.5, 1, 0). For an affine matrix the translation ends up in column
    // 3, which the last call does not read. Invert once outside the loop when transforming many
    // normals.
    return GetInverse().GetTranspose().GetTransformedAsRotation(n);
}

MATRIX4& MATRIX4::operator*=(const MATRIX4& b)
{
    *this = *this * b;
    return *this;
}

MATRIX4& MATRIX4::operator*=(float f)
{
    // Scales all sixteen elements, w column included, so a nonzero factor leaves
    // GetTransformedCoord's result unchanged apart from rounding.
    for (auto& row : m_e)
        for (float& element : row)
            element *= f;
    return *this;
}

MATRIX4 operator*(const MATRIX4& a, const MATRIX4& b)
{
    const auto& x = a.m_e;
    const auto& y = b.m_e;
#define KORVAN_MATRIX_ELEMENT(r, c)                                                                          \
    x[r][0] * y[0][c] + x[r][1] * y[1][c] + x[r][2] * y[2][c] + x[r][3] * y[3][c]
#define KORVAN_MATRIX_ROW(r)                                                                                 \
    KORVAN_MATRIX_ELEMENT(r, 0), KORVAN_MATRIX_ELEMENT(r, 1), KORVAN_MATRIX_ELEMENT(r, 2),                   \
        KORVAN_MATRIX_ELEMENT(r, 3)
    // The product is built as a separate matrix, so operator*= may be given the matrix itself.
    return MATRIX4(KORVAN_MATRIX_ROW(0), KORVAN_MATRIX_ROW(1), KORVAN_MATRIX_ROW(2), KORVAN_MATRIX_ROW(3));
#undef KORVAN_MATRIX_ROW
#undef KORVAN_MATRIX_ELEMENT
}

MATRIX4 operator/(const MATRIX4& m, float f)
{
    MATRIX4 result = m;
    result *= 1.0f / f;
    return result;
}

VECTOR4 operator*(const VECTOR4& v, const MATRIX4& m)
{
    const auto& e = m.m_e;
    // The caller's w is used and no divide follows; w = 0 leaves the translation row out, as suits
    // a direction.
    return VECTOR4(v.x * e[0][0] + v.y * e[1][0] + v.z * e[2][0] + v.w * e[3][0],
                   v.x * e[0][1] + v.y * e[1][1] + v.z * e[2][1] + v.w * e[3][1],
                   v.x * e[0][2] + v.y * e[1][2] + v.z * e[2][2] + v.w * e[3][2],
                   v.x * e[0][3] + v.y * e[1][3] + v.z * e[2][3] + v.w * e[3][3]);
}

bool MATRIX3::InvertTo(MATRIX3& target) const
{
    const auto& e = m_e;
    // The cofactors of row 0 serve twice, for the determinant and as the first column of the
    // inverse.
    const float c00 = e[1][1] * e[2][2] - e[1][2] * e[2][1];
    const float c01 = e[1][2] * e[2][0] - e[1][0] * e[2][2];
    const float c02 = e[1][0] * e[2][1] - e[1][1] * e[2][0];
    const float determinant = e[0][0] * c00 + e[0][1] * c01 + e[0][2] * c02;
    // Only an exact zero is refused; a nearly singular matrix passes and yields very large
    // elements.
    if (determinant == 0.0f)
    {
        LOG::w("%s> could not invert matrix!", "InvertTo");
        return false;
    }
    const float inverse = 1.0f / determinant;
    // The whole result is formed before the assignment, so target may be this same matrix.
    target = MATRIX3(c00 * inverse, (e[0][2] * e[2][1] - e[0][1] * e[2][2]) * inverse,
                     (e[0][1] * e[1][2] - e[0][2] * e[1][1]) * inverse, //
                     c01 * inverse, (e[0][0] * e[2][2] - e[0][2] * e[2][0]) * inverse,
                     (e[0][2] * e[1][0] - e[0][0] * e[1][2]) * inverse, //
                     c02 * inverse, (e[0][1] * e[2][0] - e[0][0] * e[2][1]) * inverse,
                     (e[0][0] * e[1][1] - e[0][1] * e[1][0]) * inverse);
    return true;
}

VECTOR3 operator*(const MATRIX3& m, const VECTOR3& v)
{
    const auto& e = m.m_e;
    return VECTOR3(e[0][0] * v.x + e[0][1] * v.y + e[0][2] * v.z,
                   e[1][0] * v.x + e[1][1] * v.y + e[1][2] * v.z,
                   e[2][0] * v.x + e[2][1] * v.y + e[2][2] * v.z);
}
