// Two- and three-component float vectors and the 8-bit colour.
#include "foundation/vector.h"

#include <bit>
#include <cmath>

// Defines the shared constants and the conversions between raw bytes and vectors or colours. Each
// ReadBinaryFile returns the position after its data, so calls can be chained through a buffer;
// the vector ones go through ReadFloatLE and ReadU32LE. Nothing checks the buffer's end, so the
// caller must supply enough bytes.
const VECTOR2 VECTOR2::ZERO(0.0f, 0.0f);
const VECTOR2 VECTOR2::UNIT(1.0f, 1.0f);
const VECTOR2 VECTOR2::HALF(0.5f, 0.5f);
const VECTOR2 VECTOR2::MINUSHALF(-0.5f, -0.5f);

const VECTOR3 VECTOR3::ZERO(0.0f, 0.0f, 0.0f);
const VECTOR3 VECTOR3::UNIT(1.0f, 1.0f, 1.0f);
const VECTOR3 VECTOR3::UP(0.0f, 1.0f, 0.0f);
const VECTOR3 VECTOR3::DOWN(0.0f, -1.0f, 0.0f);
const VECTOR3 VECTOR3::FW(0.0f, 0.0f, 1.0f);
const VECTOR3 VECTOR3::BACKWARDS(0.0f, 0.0f, -1.0f);
const VECTOR3 VECTOR3::RI(1.0f, 0.0f, 0.0f);
const VECTOR3 VECTOR3::LEFT(-1.0f, 0.0f, 0.0f);
const VECTOR3 VECTOR3::HALF(0.5f, 0.5f, 0.5f);
const VECTOR3 VECTOR3::MINUSHALF(-0.5f, -0.5f, -0.5f);
const VECTOR3 VECTOR3::GRAVITYFORCE(0.0f, -9.81f, 0.0f);

const RGBCOLOR RGBCOLOR::WHITE(255, 255, 255);
const RGBCOLOR RGBCOLOR::BLACK(0, 0, 0);
const RGBCOLOR RGBCOLOR::RED(255, 0, 0);
const RGBCOLOR RGBCOLOR::GREEN(0, 255, 0);
const RGBCOLOR RGBCOLOR::BLUE(0, 0, 255);
const RGBCOLOR RGBCOLOR::COLLIDER(255, 100, 255);

namespace
{
float SwapFloat(float f)
{
    // Works on the bit pattern, since converting the number to an integer would lose its value.
    return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(f)));
}
} // namespace

uint32_t ReadU32LE(const char* position)
{
    // Plain char may be signed, and a byte such as 0xFF would then spread ones into the higher
    // bytes. Bytes 1, 2, 0, 0 give 513.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(position);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

float ReadFloatLE(const char* position)
{
    return std::bit_cast<float>(ReadU32LE(position));
}

void VECTOR2::SwapEndian()
{
    x = SwapFloat(x);
    y = SwapFloat(y);
}

void VECTOR2::RotateScreenCoords(float degrees)
{
    const float radians = degrees * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Scales y to the units of x, rotates, then scales back by 4/3, so (1, 0) turned by 90 degrees
    // becomes about (0, 1.333).
    const float scaledY = y * 0.75f;
    // Held in a local because the new y still needs the old x.
    const float rotatedX = x * c - scaledY * s;
    y = (scaledY * c + x * s) * 1.3333334f;
    x = rotatedX;
}

char* VECTOR2::ReadBinaryFile(char* position)
{
    x = ReadFloatLE(position);
    y = ReadFloatLE(position + 4);
    return position + 8;
}

VECTOR3 VECTOR3::operator/(float f) const
{
    if (f == 0.0f)
        return ZERO;
    return VECTOR3(x / f, y / f, z / f);
}

VECTOR3 VECTOR3::ReflectionDirection(const VECTOR3& normal) const
{
    const VECTOR3 n = normal.Normal();
    // This is the mirrored direction reversed, which the final -1 turns round: (1, -1, 0) on an
    // upward normal gives (-1, -1, 0) here and about (0.707, 0.707, 0) as the result.
    const VECTOR3 r = n * (2.0f * n.Dot(*this)) - *this;
    return r.Normal() * -1.0f;
}

void VECTOR3::MaxToLeftHand()
{
    const float oldY = y;
    y = z;
    z = oldY;
}

void VECTOR3::SwapEndian()
{
    x = SwapFloat(x);
    y = SwapFloat(y);
    z = SwapFloat(z);
}

char* VECTOR3::ReadBinaryFile(char* position)
{
    x = ReadFloatLE(position);
    y = ReadFloatLE(position + 4);
    z = ReadFloatLE(position + 8);
    return position + 12;
}

char* RGBCOLOR::ReadBinaryFile(char* position)
{
    r = static_cast<uint8_t>(position[0]);
    g = static_cast<uint8_t>(position[1]);
    b = static_cast<uint8_t>(position[2]);
    return position + 3;
}
