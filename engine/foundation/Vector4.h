// The four-component float vector, also the float colour (x red, y green, z blue, w alpha, nominally 0 to 1).
#pragma once

#include <cstdint>

class VECTOR4
{
public:
    float x, y, z, w;

    VECTOR4() = default;
    constexpr VECTOR4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}

    VECTOR4 operator+(const VECTOR4& v) const { return VECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    friend VECTOR4 operator*(float f, const VECTOR4& v)
    {
        return VECTOR4(f * v.x, f * v.y, f * v.z, f * v.w);
    }
    // True when any component differs (exact comparison).
    bool operator!=(const VECTOR4& v) const { return x != v.x || y != v.y || z != v.z || w != v.w; }

    // The colour as the graphics hardware's word: red in the top byte, alpha (w times the factor) in the
    // bottom byte; each channel is 255 times its component truncated toward zero, masked to 8 bits, not
    // clamped.
    uint32_t GetARGBColor(float alphaFactor) const;
    // Reads 16 bytes (x, y, z, w as little-endian f32) at any alignment; returns the position past them.
    char* ReadBinaryFile(char* position);

    static const VECTOR4 ZERO;
    static const VECTOR4 UNIT;
};
