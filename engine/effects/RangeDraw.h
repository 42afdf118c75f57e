// The random draws of the particle kinds beside the range draw (foundation/GameMath.h): a fraction, and a
// colour channel between two bytes, on the console's generator.
#pragma once

#include <cstdint>

#include "foundation/GameMath.h"
#include "foundation/vector.h"

// A fraction 0 to 1, both ends included.
inline float DrawFraction()
{
    return static_cast<float>(ConsoleRand()) / 32767.0f;
}

// A whole number between the two bytes, both included.
inline uint8_t DrawChannel(uint8_t a, uint8_t b)
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int value =
        lo + static_cast<int>(static_cast<float>(ConsoleRand()) / 32768.0f * static_cast<float>(hi - lo + 1));
    return static_cast<uint8_t>(value > hi ? hi : value);
}

inline RGBCOLOR DrawColourPair(RGBCOLOR a, RGBCOLOR b)
{
    const uint8_t r = DrawChannel(a.r, b.r);
    const uint8_t g = DrawChannel(a.g, b.g);
    return RGBCOLOR(r, g, DrawChannel(a.b, b.b));
}
