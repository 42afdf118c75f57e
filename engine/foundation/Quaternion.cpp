// The orientation type: Euler angles, matrices and products.
#include "foundation/Quaternion.h"

#include <cmath>

// Holds an orientation as a quaternion and converts it to and from Euler angles, matrices and axis
// vectors. Angles go in as one rotation per axis; the rotation matrix supplies the axes, turns
// vectors and normally yields the angles again. The product applies its left operand first, so a
// turn that follows the present orientation goes on the right. An exact identity skips the
// arithmetic in products, matrices and axes and so adds no rounding.
const QUATERNION g_zeroOrientation;

namespace
{
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float RADIANS_TO_DEGREES = 57.29578f;

float Clamp(float value)
{
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

// Rotation by degrees about a unit axis; its matrix equals MATRIX4::SetRotation(degrees, axis).
QUATERNION AxisRotation(float degrees, const VECTOR3& axis)
{
    // A quaternion holds half the angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071). The
    // result is unit length only if the axis is.
    const float half = degrees * DEGREES_TO_RADIANS * 0.5f;
    const float s = std::sin(half);
    return QUATERNION(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

float& Component(QUATERNION& q, int axis)
{
    return axis == 0 ? q.x : (axis == 1 ? q.y : q.z);
}
} // namespace

void QUATERNION::Set(const float& yaw, const float& pitch, const float& roll)
{
    QUATERNION qX, qY, qZ;
    if (pitch != 0.0f)
        qX = AxisRotation(pitch, VECTOR3::RI);
    if (yaw != 0.0f)
        qY = AxisRotation(yaw, VECTOR3::UP);
    if (roll != 0.0f)
        qZ = AxisRotation(roll, VECTOR3::FW);
    *this = (qY * qX) * qZ;
}

void QUATERNION::Set(const VECTOR3& forward, const VECTOR3& up)
{
    MATRIX4 matrix;
    matrix.SetUpAndForward(up, forward);
    Set(matrix);
}

void QUATERNION::Set(const MATRIX4& matrix)
{
    const auto& m = matrix.m_e;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f)
    {
        // For a rotation matrix the trace is 4ww - 1, so r is 2w and f is 1 / (4w); each
        // difference of mirrored elements is 4w times a component.
        const float r = std::sqrt(trace + 1.0f);
        const float f = 0.5f / r;
        *this =
            QUATERNION(f * (m[1][2] - m[2][1]), f * (m[2][0] - m[0][2]), f * (m[0][1] - m[1][0]), 0.5f * r);
        return;
    }
    // Here w is small and dividing by it would lose precision, so the largest diagonal element
    // picks the largest of x, y and z instead. A half turn about y has the diagonal (-1, 1, -1): i
    // is 1, r is 2 and the result is (0, 1, 0, 0).
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float r = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    const float f = r == 0.0f ? 0.0f : 0.5f / r;
    Component(*this, i) = 0.5f * r;
    w = f * (m[j][k] - m[k][j]);
    Component(*this, j) = f * (m[i][j] + m[j][i]);
    Component(*this, k) = f * (m[i][k] + m[k][i]);
}

void QUATERNION::SetYaw(const float& yaw)
{
    // The other two angles are those GetAngles derives from the present orientation, which need
    // not be the ones last set. They are read before Set overwrites it.
    Set(yaw, GetPitch(), GetRoll());
}

void QUATERNION::SetPitch(const float& pitch)
{
    Set(GetYaw(), pitch, GetRoll());
}

void QUATERNION::SetRoll(const float& roll)
{
    Set(GetYaw(), GetPitch(), roll);
}

void QUATERNION::GetAngles(float* yaw, float* pitch, float* roll) const
{
    // Half of matrix element [0][1]. In a unit quaternion its size cannot exceed 0.5, so the two
    // branches below are reached only through rounding or a greater length.
    const float t = x * y + z * w;
    if (t > 0.5f)
    {
        *yaw = 2.0f * std::atan2(x, w) * RADIANS_TO_DEGREES;
        *pitch = 0.0f;
        *roll = 90.0f;
        return;
    }
    if (t < -0.5f)
    {
        *yaw = -2.0f * std::atan2(x, w) * RADIANS_TO_DEGREES;
        *pitch = 0.0f;
        *roll = -90.0f;
        return;
    }
    GetTransformationMatrix().GetAnglesFromZXYMatrix(*roll, *pitch, *yaw);
    if (*pitch >= 90.0f || *pitch <= -90.0f)
        *roll = -*roll;
}

float QUATERNION::GetYaw() const
{
    float yaw, pitch, roll;
    GetAngles(&yaw, &pitch, &roll);
    return yaw;
}

float QUATERNION::GetPitch() const
{
    float yaw, pitch, roll;
    GetAngles(&yaw, &pitch, &roll);
    return pitch;
}

float QUATERNION::GetRoll() const
{
    float yaw, pitch, roll;
    GetAngles(&yaw, &pitch, &roll);
    return roll;
}

MATRIX4 QUATERNION::GetTransformationMatrix() const
{
    MATRIX4 matrix;
    CopyTransformationMatrix(&matrix);
    return matrix;
}

void QUATERNION::CopyTransformationMatrix(MATRIX4* matrix) const
{
    if (IsZero())
    {
        *matrix = MATRIX4::IDENTITY;
        return;
    }
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    // Dividing by the squared length gives a pure rotation even from a quaternion that is not unit
    // length: (0, 0, 0, 2) has s = 0.25 and a diagonal of ones. Clamp removes rounding that would
    // leave an element just outside -1 to 1.
    const float s = 1.0f / (xx + yy + zz + ww);
    const float s2 = 2.0f * s;
    matrix->Set(Clamp(s * (ww + xx - yy - zz)), Clamp(s2 * (x * y + z * w)), Clamp(s2 * (x * z - y * w)),
                0.0f, Clamp(s2 * (x * y - z * w)), Clamp(s * (ww - xx + yy - zz)),
                Clamp(s2 * (y * z + x * w)), 0.0f, Clamp(s2 * (x * z + y * w)), Clamp(s2 * (y * z - x * w)),
                Clamp(s * (ww - xx - yy + zz)), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

VECTOR3 QUATERNION::GetForward() const
{
    if (IsZero())
        return VECTOR3::FW;
    const MATRIX4 m = GetTransformationMatrix();
    // Row 2 is where the rotation takes the forward axis; GetUp and GetRight read rows 1 and 0
    // likewise.
    return VECTOR3(m.m_e[2][0], m.m_e[2][1], m.m_e[2][2]);
}

VECTOR3 QUATERNION::GetUp() const
{
    if (IsZero())
        return VECTOR3::UP;
    const MATRIX4 m = GetTransformationMatrix();
    return VECTOR3(m.m_e[1][0], m.m_e[1][1], m.m_e[1][2]);
}

VECTOR3 QUATERNION::GetRight() const
{
    if (IsZero())
        return VECTOR3::RI;
    const MATRIX4 m = GetTransformationMatrix();
    return VECTOR3(m.m_e[0][0], m.m_e[0][1], m.m_e[0][2]);
}

void QUATERNION::GetOrientation(VECTOR3* forward, VECTOR3* up) const
{
    if (forward)
        *forward = GetForward();
    if (up)
        *up = GetUp();
}

VECTOR3 QUATERNION::TransformVector(VECTOR3 v) const
{
    return GetTransformationMatrix().GetTransformedAsRotation(v);
}

void QUATERNION::TransformCoord(VECTOR3* v) const
{
    *v = TransformVector(*v);
}

void QUATERNION::ApplyRotation(const QUATERNION& q)
{
    *this = q * *this;
}

void QUATERNION::ApplyMatrix(const MATRIX4& m)
{
    *this = QUATERNION(m) * *this;
}

void QUATERNION::TransformFw(const VECTOR3& direction)
{
    const VECTOR3 target = direction.Normal();
    if (target.Dot(target) == 0.0f)
        return;
    const VECTOR3 forward = GetForward().Normal();
    const float cosine = forward.Dot(target);
    const VECTOR3 cross = forward.Cross(target);
    // The cross product of two unit vectors has the sine of their angle as its length; atan2 with
    // the cosine then covers 0 to 180 degrees.
    const float sine = std::sqrt(cross.Dot(cross));
    // Below this the cross product is rounding noise and gives no usable axis.
    if (sine < 1e-4f)
    {
        if (cosine > 0.0f)
            return;
        *this = *this * AxisRotation(180.0f, GetUp().Normal());
        return;
    }
    *this = *this * AxisRotation(std::atan2(sine, cosine) * RADIANS_TO_DEGREES, cross * (1.0f / sine));
}

QUATERNION QUATERNION::operator*(const QUATERNION& b) const
{
    if (IsZero())
        return b;
    if (b.IsZero())
        return *this;
    const QUATERNION& a = *this;
    // The bracketed terms are b cross a, which makes a act first. The lengths of the operands
    // multiply.
    return QUATERNION(
        b.w * a.x + a.w * b.x + (b.y * a.z - b.z * a.y), b.w * a.y + a.w * b.y + (b.z * a.x - b.x * a.z),
        b.w * a.z + a.w * b.z + (b.x * a.y - b.y * a.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}

char* QUATERNION::ReadBinaryFile(char* position)
{
    VECTOR3 angles;
    char* next = angles.ReadBinaryFile(position);
    // The vector only carries the three floats: x is yaw, y pitch and z roll, not the axes they
    // turn about.
    Set(angles.x, angles.y, angles.z);
    return next;
}
