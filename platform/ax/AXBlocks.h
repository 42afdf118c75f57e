// Block arithmetic of the mixers (ax's and the sound kit's): sums, gains and sample conversions over
// interleaved stereo float frames, eight floats at a time with the compiler's generic vectors (one AVX
// register, or two of SSE on x86-64 or NEON on ARM) and the rest one by one. Each lane does the same IEEE single-precision operation, in the same
// order, as the plain loop would, so the mix is the same to the bit whichever way a float is reached.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ax
{
typedef float FLOAT4 __attribute__((vector_size(16)));
typedef int16_t SAMPLE8 __attribute__((vector_size(16)));
typedef int32_t INT4 __attribute__((vector_size(16)));
typedef float FLOAT8 __attribute__((vector_size(32)));
typedef int32_t INT8 __attribute__((vector_size(32)));

// A vector of floats (FLOAT4, FLOAT8) from and to unaligned memory.
template <typename VECTOR> inline VECTOR LoadFloats(const float* from)
{
    VECTOR value;
    memcpy(&value, from, sizeof(value));
    return value;
}

template <typename VECTOR> inline void StoreFloats(float* to, VECTOR value)
{
    memcpy(to, &value, sizeof(value));
}

inline SAMPLE8 LoadSamples8(const int16_t* from)
{
    SAMPLE8 value;
    memcpy(&value, from, sizeof(value));
    return value;
}

// Eight samples as floats × scale.
inline FLOAT8 WidenSamples8(SAMPLE8 samples, float scale)
{
    return __builtin_convertvector(__builtin_convertvector(samples, INT8), FLOAT8) * scale;
}

// out[i] += in[i] for `count` floats.
inline void AddBlock(float* out, const float* in, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        StoreFloats(out + i, LoadFloats<FLOAT8>(out + i) + LoadFloats<FLOAT8>(in + i));
    for (; i < count; ++i)
        out[i] += in[i];
}

// out += in × (left, right) over `frames` stereo frames.
inline void MixStereoBlock(float* out, const float* in, float left, float right, int frames)
{
    const FLOAT8 gains = {left, right, left, right, left, right, left, right};
    int i = 0;
    for (; i + 4 <= frames; i += 4)
        StoreFloats(out + 2 * i, LoadFloats<FLOAT8>(out + 2 * i) + LoadFloats<FLOAT8>(in + 2 * i) * gains);
    for (; i < frames; ++i)
    {
        out[2 * i] += in[2 * i] * left;
        out[2 * i + 1] += in[2 * i + 1] * right;
    }
}

// out = silence + in × (left, right): the first block of a sum, without clearing `out` first.
inline void StartStereoBlock(float* out, const float* in, float left, float right, int frames)
{
    const FLOAT8 gains = {left, right, left, right, left, right, left, right};
    const FLOAT8 silence = {};
    int i = 0;
    for (; i + 4 <= frames; i += 4)
        StoreFloats(out + 2 * i, silence + LoadFloats<FLOAT8>(in + 2 * i) * gains);
    for (; i < frames; ++i)
    {
        out[2 * i] = 0.0f + in[2 * i] * left;
        out[2 * i + 1] = 0.0f + in[2 * i + 1] * right;
    }
}

// `frames` interleaved 16-bit frames of `channels` (1: the sample on both sides, 2: as they are) into
// stereo floats, each sample × scale.
inline void SamplesToStereo(float* out, const int16_t* in, uint32_t channels, int frames, float scale)
{
    int i = 0;
    if (channels == 1)
    {
        for (; i + 8 <= frames; i += 8)
        {
            const FLOAT8 values = WidenSamples8(LoadSamples8(in + i), scale);
            StoreFloats(out + 2 * i, __builtin_shufflevector(values, values, 0, 0, 1, 1, 2, 2, 3, 3));
            StoreFloats(out + 2 * i + 8, __builtin_shufflevector(values, values, 4, 4, 5, 5, 6, 6, 7, 7));
        }
        for (; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = static_cast<float>(in[i]) * scale;
        return;
    }
    for (; i + 4 <= frames; i += 4)
        StoreFloats(out + 2 * i, WidenSamples8(LoadSamples8(in + 2 * i), scale));
    for (; i < frames; ++i)
    {
        out[2 * i] = static_cast<float>(in[2 * i]) * scale;
        out[2 * i + 1] = static_cast<float>(in[2 * i + 1]) * scale;
    }
}
// 16-bit samples of `count` floats × gain × 32767, clipped to -32768..32767 and rounded as std::lrintf
// rounds them. With SSE2 eight at a time: min and max keep std::clamp's choices (a NaN passes both), the
// conversion rounds by the same control word as lrintf, and a NaN, which lrintf's result cut to 16 bits
// makes 0, is made 0 before the saturating pack (which leaves every clipped value as it is).
inline void FloatsToSamples(int16_t* out, const float* in, int count, float gain)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(gain), full = _mm_set1_ps(32767.0f);
    const __m128 high = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= count; i += 8)
    {
        __m128i halves[2];
        for (int h = 0; h < 2; ++h)
        {
            __m128 value = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4 * h), scale), full);
            value = _mm_max_ps(low, _mm_min_ps(high, value));
            halves[h] = _mm_and_si128(_mm_cvtps_epi32(value), _mm_castps_si128(_mm_cmpord_ps(value, value)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(halves[0], halves[1]));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<int16_t>(std::lrintf(std::clamp(in[i] * gain * 32767.0f, -32768.0f, 32767.0f)));
}
} // namespace ax
