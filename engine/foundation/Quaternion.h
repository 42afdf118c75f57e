// The orientation type. Content and scripts see orientations as Euler angles in degrees (yaw about y, pitch
// about x, roll about z); (yaw, pitch, roll) is qY(yaw) * qX(pitch) * qZ(roll), whose matrix is
// Y(yaw) x X(pitch) x Z(roll). a * b applies a first, then b, as matrix products do.
#pragma once

#include "foundation/matrix.h"
#include "foundation/vector.h"

class QUATERNION
{
public:
    // (x, y, z) is the vector part, w the scalar part; the identity is (0, 0, 0, 1). Never renormalised.
    float x, y, z, w;

    constexpr QUATERNION() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr QUATERNION(const float& qx, const float& qy, const float& qz, const float& qw)
        : x(qx), y(qy), z(qz), w(qw)
    {
    }
    QUATERNION(const float& yaw, const float& pitch, const float& roll) { Set(yaw, pitch, roll); }
    QUATERNION(const VECTOR3& forward, const VECTOR3& up) { Set(forward, up); }
    explicit QUATERNION(const MATRIX4& matrix) { Set(matrix); }

    void SetZero() { *this = QUATERNION(); }
    // True only for exactly (0, 0, 0, 1).
    bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

    void Set(const float& yaw, const float& pitch, const float& roll);
    void DirtySet(const float& yaw, const float& pitch, const float& roll) { Set(yaw, pitch, roll); }
    // Forward and up are expected unit length and perpendicular.
    void Set(const VECTOR3& forward, const VECTOR3& up);
    // From the upper 3x3 (rotation) part of a matrix.
    void Set(const MATRIX4& matrix);
    void SetYaw(const float& yaw);
    void SetPitch(const float& pitch);
    void SetRoll(const float& roll);

    void GetAngles(float* yaw, float* pitch, float* roll) const;
    float GetYaw() const;
    float GetPitch() const;
    float GetRoll() const;

    MATRIX4 GetTransformationMatrix() const;
    operator MATRIX4() const { return GetTransformationMatrix(); }
    void CopyTransformationMatrix(MATRIX4* matrix) const;

    VECTOR3 GetForward() const;
    VECTOR3 GetUp() const;
    VECTOR3 GetRight() const;
    // Either pointer may be null.
    void GetOrientation(VECTOR3* forward, VECTOR3* up) const;
    VECTOR3 TransformVector(VECTOR3 v) const;
    void TransformCoord(VECTOR3* v) const;

    // This becomes q * this: q first, then the previous orientation.
    void ApplyRotation(const QUATERNION& q);
    // This becomes QUATERNION(m) * this.
    void ApplyMatrix(const MATRIX4& m);
    // Turns by the shortest arc that takes the forward axis onto the direction (any length); a half turn goes
    // about the current up axis, and a direction without length changes nothing.
    void TransformFw(const VECTOR3& direction);

    // The product; an exact identity operand returns the other one unchanged.
    QUATERNION operator*(const QUATERNION& q) const;
    QUATERNION operator+(const QUATERNION& q) const { return QUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
    QUATERNION operator-(const QUATERNION& q) const { return QUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
    QUATERNION operator*(float f) const { return QUATERNION(x * f, y * f, z * f, w * f); }
    QUATERNION operator/(float f) const { return *this * (1.0f / f); }
    bool operator==(const QUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const QUATERNION& q) const { return !(*this == q); }

    // Reads yaw, pitch, roll (degrees, little-endian f32 each, 12 bytes) and sets the orientation; returns
    // the position past them.
    char* ReadBinaryFile(char* position);
};

// The neutral orientation.
extern const QUATERNION g_zeroOrientation;
