// Two- and three-component float vectors, the 8-bit colour and the small min/max helpers of the math types.
// Left-handed frame with y up: UP (0, 1, 0), FW (0, 0, 1), RI (1, 0, 0). Angles are in degrees.
#pragma once

#include <cmath>
#include <cstdint>

template <typename T> inline T max(T a, T b)
{
    return a > b ? a : b;
}

template <typename T> inline T min(T a, T b)
{
    return a < b ? a : b;
}

class VECTOR2
{
public:
    float x, y;

    VECTOR2() = default;
    constexpr VECTOR2(float vx, float vy) : x(vx), y(vy) {}

    VECTOR2 operator+(const VECTOR2& v) const { return VECTOR2(x + v.x, y + v.y); }
    VECTOR2& operator+=(const VECTOR2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    // Component-wise product.
    VECTOR2 operator*(const VECTOR2& v) const { return VECTOR2(x * v.x, y * v.y); }
    friend VECTOR2 operator*(float f, const VECTOR2& v) { return VECTOR2(f * v.x, f * v.y); }

    // Reverses the byte order of each component in place.
    void SwapEndian();
    // Rotates a screen-space offset on the 4:3 screen, whose axes are not equally scaled.
    void RotateScreenCoords(float degrees);
    // Reads 8 bytes (x, y as little-endian f32) at any alignment; returns the position past them.
    char* ReadBinaryFile(char* position);

    static const VECTOR2 ZERO;
    static const VECTOR2 UNIT;
    static const VECTOR2 HALF;
    static const VECTOR2 MINUSHALF;
};

class VECTOR3
{
public:
    float x, y, z;

    // Leaves the components unset, so arrays of vectors cost nothing to create.
    VECTOR3() = default;
    constexpr VECTOR3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

    void Set(float vx, float vy, float vz)
    {
        x = vx;
        y = vy;
        z = vz;
    }
    void SetZero() { x = y = z = 0.0f; }

    VECTOR3 operator+(const VECTOR3& v) const { return VECTOR3(x + v.x, y + v.y, z + v.z); }
    VECTOR3& operator+=(const VECTOR3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    VECTOR3 operator-(const VECTOR3& v) const { return VECTOR3(x - v.x, y - v.y, z - v.z); }
    VECTOR3 operator*(float f) const { return VECTOR3(x * f, y * f, z * f); }
    friend VECTOR3 operator*(float f, const VECTOR3& v) { return VECTOR3(f * v.x, f * v.y, f * v.z); }
    // The zero vector when f is exactly 0.
    VECTOR3 operator/(float f) const;

    float Dot(const VECTOR3& v) const { return x * v.x + y * v.y + z * v.z; }
    VECTOR3 Cross(const VECTOR3& v) const
    {
        return VECTOR3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }

    // Unit vector in this direction; the zero vector when this one has no length. Inline: the particles' step
    // takes one for each particle.
    VECTOR3 Normal() const
    {
        const float squaredLength = x * x + y * y + z * z;
        if (!(squaredLength > 0.0f))
            return VECTOR3(0.0f, 0.0f, 0.0f);
        const float inverse = 1.0f / std::sqrt(squaredLength);
        return VECTOR3(x * inverse, y * inverse, z * inverse);
    }
    // The normalised mirror of this incoming direction about the (normalised) normal.
    VECTOR3 ReflectionDirection(const VECTOR3& normal) const;
    // Swaps y and z: turns z-up right-handed model data into the engine's y-up left-handed frame.
    void MaxToLeftHand();
    // Reverses the byte order of each component in place.
    void SwapEndian();
    // Reads 12 bytes (x, y, z as little-endian f32) at any alignment; returns the position past them.
    char* ReadBinaryFile(char* position);

    static const VECTOR3 ZERO;
    static const VECTOR3 UNIT;
    static const VECTOR3 UP;
    static const VECTOR3 DOWN;
    static const VECTOR3 FW;
    static const VECTOR3 BACKWARDS;
    static const VECTOR3 RI;
    static const VECTOR3 LEFT;
    static const VECTOR3 HALF;
    static const VECTOR3 MINUSHALF;
    static const VECTOR3 GRAVITYFORCE;
};

// Component by component, exactly.
inline bool SameVector(const VECTOR3& a, const VECTOR3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

class RGBCOLOR
{
public:
    uint8_t r, g, b;

    RGBCOLOR() = default;
    constexpr RGBCOLOR(uint8_t cr, uint8_t cg, uint8_t cb) : r(cr), g(cg), b(cb) {}

    // Reads 3 bytes (r, g, b); returns the position past them.
    char* ReadBinaryFile(char* position);

    static const RGBCOLOR WHITE;
    static const RGBCOLOR BLACK;
    static const RGBCOLOR RED;
    static const RGBCOLOR GREEN;
    static const RGBCOLOR BLUE;
    // The colour in which collision shapes are drawn.
    static const RGBCOLOR COLLIDER;
};

// Little-endian u32 and f32 at any alignment, assembled byte by byte whatever the host's byte order.
uint32_t ReadU32LE(const char* position);
float ReadFloatLE(const char* position);
