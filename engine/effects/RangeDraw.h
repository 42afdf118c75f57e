// The random draws of the particle kinds, all on the runtime's pseudo-random generator (0 to 32767): a value
// from a (minimum, maximum) range, an index among n, and a colour channel between two bytes.
#pragma once

#include <cstdint>

#include "foundation/vector.h"
#include "scripting/KernelCommands.h"

// minimum + (maximum - minimum) x rand / 32767 when maximum is above minimum; else the minimum.
inline float DrawRange(const VECTOR2& range)
{
    if (range.y - range.x == 0.0f || !(range.y > range.x))
        return range.x;
    return range.x + (range.y - range.x) * static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f;
}

// A fraction 0 to 1, both ends included.
inline float DrawFraction()
{
    return static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f;
}

// A whole number between the two bytes, both included.
inline uint8_t DrawChannel(uint8_t a, uint8_t b)
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int value = lo + static_cast<int>(static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32768.0f *
                                            static_cast<float>(hi - lo + 1));
    return static_cast<uint8_t>(value > hi ? hi : value);
}

inline RGBCOLOR DrawColourPair(RGBCOLOR a, RGBCOLOR b)
{
    const uint8_t r = DrawChannel(a.r, b.r);
    const uint8_t g = DrawChannel(a.g, b.g);
    return RGBCOLOR(r, g, DrawChannel(a.b, b.b));
}
