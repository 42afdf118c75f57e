// Measuring mixed sound in tests: levels, a tone's amplitude at one frequency (Goertzel), the first block
// that rises above a floor.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace soundmeasure
{
// Root mean square of one side (0 left, 1 right) of interleaved stereo frames [first, first + count).
inline double Rms(const std::vector<float>& stereo, size_t first, size_t count, int side = 0)
{
    double sum = 0;
    for (size_t i = first; i < first + count; ++i)
        sum += double(stereo[2 * i + side]) * stereo[2 * i + side];
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

// The amplitude of the sinusoid at `frequency` in one side of the frames (Goertzel over the range).
inline double ToneAmplitude(const std::vector<float>& stereo, size_t first, size_t count, double frequency,
                            double rate = 48000.0, int side = 0)
{
    const double w = 2.0 * M_PI * frequency / rate, coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = first; i < first + count; ++i)
    {
        double s0 = stereo[2 * i + side] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(count);
}

// The amplitude of everything between `low` and `high` Hz (Goertzel bins 2.5 Hz apart, powers summed): for a
// tone whose amplitude is modulated, whose energy spreads into side bands.
inline double BandAmplitude(const std::vector<float>& stereo, size_t first, size_t count, double low,
                            double high, int side = 0)
{
    double power = 0;
    for (double f = low; f < high; f += 2.5)
    {
        double a = ToneAmplitude(stereo, first, count, f, 48000.0, side);
        power += a * a;
    }
    return std::sqrt(power);
}

// The frequency from the zero crossings of one side.
inline double ZeroCrossingFrequency(const std::vector<float>& stereo, size_t first, size_t count,
                                    int side = 0)
{
    size_t crossings = 0;
    for (size_t i = first + 1; i < first + count; ++i)
        crossings += (stereo[2 * (i - 1) + side] < 0) != (stereo[2 * i + side] < 0) ? 1 : 0;
    return double(crossings) / 2.0 / (double(count) / 48000.0);
}

inline double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}
} // namespace soundmeasure
