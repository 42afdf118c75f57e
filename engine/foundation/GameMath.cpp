// Small statistics of the engine's math, and the console's random draws.
#include "foundation/GameMath.h"

#include <cmath>
#include <cstdlib>

#include "foundation/vector.h"

float ComputeUnbiasedMean(float* values, int count, float k)
{
    if (count <= 0)
        return 0.0f;
    double mean = 0.0;
    double m2 = 0.0;
    for (int i = 1; i <= count; ++i)
    {
        const double x = values[i - 1];
        const double old = mean;
        mean = old + (x - old) / i;
        m2 += (x - old) * (x - mean);
    }
    // A single value has no spread; it lies at the mean and is kept.
    const double sd = count > 1 ? std::sqrt(m2 / (count - 1)) : 0.0;
    double sum = 0.0;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (std::fabs(values[i] - mean) <= k * sd)
        {
            sum += values[i];
            ++kept;
        }
    return static_cast<float>(kept > 0 ? sum / kept : mean);
}

int ConsoleRand()
{
    return std::rand() & 0x7FFF;
}

float RangeDraw(const VECTOR2& range)
{
    if (range.y > range.x)
        return range.x + (range.y - range.x) * static_cast<float>(ConsoleRand()) / 32767.0f;
    return range.x;
}

int RandomIndex(int n)
{
    return static_cast<int>(static_cast<float>(n) * static_cast<float>(ConsoleRand()) / 32768.0f);
}
