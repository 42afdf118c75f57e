// Eight pixels in 16-bit SSE2 lanes: the TEV arithmetic and the source-alpha blend, shared by the span
// stages (GXPixel.cpp) and the packed pipeline (GXPacked.cpp). Every TEV value (-1024..1023) and every
// intermediate of the arithmetic below (at most 4 * 1406 in size) fits a lane.
#pragma once

#include "gx/GX.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace gx
{

inline __m128i Load8(const int* row)
{
    return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4)));
}

inline void Store8(int* row, __m128i value)
{
    const __m128i sign = _mm_srai_epi16(value, 15);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_unpacklo_epi16(value, sign));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4), _mm_unpackhi_epi16(value, sign));
}

// What one TEV arithmetic op takes once a stage: bias, scale and the clamp range in lanes.
struct TevLaneOp
{
    bool m_subtract;
    bool m_divide;
    __m128i m_bias, m_shift, m_low, m_high;

    TevLaneOp() = default;
    TevLaneOp(bool subtract, int bias, uint8_t scale, int low, int high)
        : m_subtract(subtract), m_divide(scale == GX_CS_DIVIDE_2), m_bias(_mm_set1_epi16(static_cast<int16_t>(bias))),
          m_shift(_mm_cvtsi32_si128(scale == GX_CS_SCALE_2 ? 1 : (scale == GX_CS_SCALE_4 ? 2 : 0))),
          m_low(_mm_set1_epi16(static_cast<int16_t>(low))), m_high(_mm_set1_epi16(static_cast<int16_t>(high)))
    {
    }
};

// (d +/- lerp(a, b, c) + bias) * scale, clamped. The lerp's a * (256 - c) + b * c + 128 stays below
// 65536, so it is exact in unsigned 16-bit lanes.
inline __m128i TevArithmetic8(__m128i a, __m128i b, __m128i c, __m128i d, const TevLaneOp& op)
{
    const __m128i byte = _mm_set1_epi16(255), full = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
    const __m128i a8 = _mm_and_si128(a, byte), b8 = _mm_and_si128(b, byte);
    __m128i c8 = _mm_and_si128(c, byte);
    c8 = _mm_add_epi16(c8, _mm_srli_epi16(c8, 7));
    const __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(a8, _mm_sub_epi16(full, c8)), _mm_mullo_epi16(b8, c8));
    const __m128i lerp = _mm_srli_epi16(_mm_add_epi16(mixed, half), 8);
    __m128i value = op.m_subtract ? _mm_sub_epi16(d, lerp) : _mm_add_epi16(d, lerp);
    value = _mm_add_epi16(value, op.m_bias);
    value = op.m_divide ? _mm_srai_epi16(value, 1) : _mm_sll_epi16(value, op.m_shift);
    return _mm_min_epi16(_mm_max_epi16(value, op.m_low), op.m_high);
}

// The packed pipeline's value table: every TEV input of a group of eight pixels is one row of it, with
// the swaps folded into which row a stage reads.
constexpr int PACKED_REGISTERS = 0;                           // PREV, REG0..2: r, g, b, a each
constexpr int PACKED_CHANNELS = 16;                           // COLOR0A0, COLOR1A1: r, g, b, a each
constexpr int PACKED_SAMPLES = 24;                            // r, g, b, a of each distinct (map, coordinate)
constexpr int PACKED_CONSTANTS = PACKED_SAMPLES + 4 * GX_MAX_TEVSTAGE; // one, half, zero, then the konst values
constexpr int PACKED_MAX_CONSTANTS = 3 + 4 * GX_MAX_TEVSTAGE;
constexpr int PACKED_ROWS = PACKED_CONSTANTS + PACKED_MAX_CONSTANTS;

// What the packed pipeline takes of a draw state's stages, once a state.
struct PackedStages
{
    TevLaneOp m_colorOps[GX_MAX_TEVSTAGE];
    TevLaneOp m_alphaOps[GX_MAX_TEVSTAGE];
    uint8_t m_inputs[GX_MAX_TEVSTAGE][4][4]; // the table row of input i of component c
    uint8_t m_outputs[GX_MAX_TEVSTAGE][4];   // the table row each component is written to
    int m_sampleCount = 0;
    int8_t m_sampleMaps[GX_MAX_TEVSTAGE];    // the distinct (map, coordinate) pairs read, in stage order
    int8_t m_sampleCoords[GX_MAX_TEVSTAGE];
    unsigned m_coords = 0;                   // the coordinates the samples read, a bit each
    int m_constantCount = 0;
    int16_t m_constants[PACKED_MAX_CONSTANTS];
    int16_t m_registers[16];                 // PREV, REG0..2 at the start of every pixel
    uint16_t m_resetRegisters = 0;           // register rows written after being read: set again every group
    bool m_usesChannel[2] = {};
};

// One component of eight 0x00RRGGBB pixels (two registers) in 16-bit lanes.
inline __m128i Component8(__m128i low, __m128i high, int shift)
{
    const __m128i byte = _mm_set1_epi32(255);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byte),
                           _mm_and_si128(_mm_srli_epi32(high, shift), byte));
}

// Eight 16-bit r, g, b lanes (0..255) as 0x00RRGGBB pixels in two registers.
inline void PackRgb8(__m128i r, __m128i g, __m128i b, __m128i* low, __m128i* high)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rbLow = _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(r, zero), 16), _mm_unpacklo_epi16(b, zero));
    const __m128i rbHigh = _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(r, zero), 16), _mm_unpackhi_epi16(b, zero));
    *low = _mm_or_si128(rbLow, _mm_slli_epi32(_mm_unpacklo_epi16(g, zero), 8));
    *high = _mm_or_si128(rbHigh, _mm_slli_epi32(_mm_unpackhi_epi16(g, zero), 8));
}

// (s * a + d * (255 - a) + 127) / 255 of each component of eight pixels; the destination pixels are
// updated in place. The sum stays below 65536 and x / 255 = (x * 0x8081) >> 23 for every x below 66299.
inline void BlendSourceAlpha8(__m128i r, __m128i g, __m128i b, __m128i alpha, __m128i* low, __m128i* high)
{
    const __m128i rounding = _mm_set1_epi16(127), reciprocal = _mm_set1_epi16(static_cast<int16_t>(0x8081));
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    auto blend = [&](__m128i source, __m128i destination) {
        const __m128i sum = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(source, alpha), _mm_mullo_epi16(destination, inverse)), rounding);
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, reciprocal), 7);
    };
    PackRgb8(blend(r, Component8(*low, *high, 16)), blend(g, Component8(*low, *high, 8)),
             blend(b, Component8(*low, *high, 0)), low, high);
}

// A blend factor (0..255) of one component of eight pixels, as Factors() gives it: `colour` is what the
// factor's colour terms read (the destination for a source factor, the source for a destination one).
inline __m128i BlendFactor8(uint8_t factor, __m128i colour, __m128i alpha)
{
    const __m128i byte = _mm_set1_epi16(255);
    switch (factor)
    {
    case GX_BL_ONE:
    case GX_BL_DSTALPHA: return byte;
    case GX_BL_SRCCLR: return colour;
    case GX_BL_INVSRCCLR: return _mm_sub_epi16(byte, colour);
    case GX_BL_SRCALPHA: return alpha;
    case GX_BL_INVSRCALPHA: return _mm_sub_epi16(byte, alpha);
    default: return _mm_setzero_si128();
    }
}

// A factor that is 0 or 255 at every pixel: with one such, a blend's sum fits 16 bits (below).
inline bool ConstantBlendFactor(uint8_t factor)
{
    return factor != GX_BL_SRCCLR && factor != GX_BL_INVSRCCLR && factor != GX_BL_SRCALPHA && factor != GX_BL_INVSRCALPHA;
}

// min(255, (s * sf + d * df + 127) / 255) of each component of eight pixels, one factor constant: a factor
// of 255 adds its colour whole ((255 c + y) / 255 = c + y / 255), so what is divided stays below 65280 and
// x / 255 = (x * 0x8081) >> 23 holds. The destination pixels are updated in place.
inline void BlendConstantFactor8(uint8_t source, uint8_t destination, __m128i r, __m128i g, __m128i b,
                                 __m128i alpha, __m128i* low, __m128i* high)
{
    const __m128i rounding = _mm_set1_epi16(127), reciprocal = _mm_set1_epi16(static_cast<int16_t>(0x8081));
    const bool sourceConstant = ConstantBlendFactor(source);
    auto blend = [&](__m128i s, __m128i d) {
        const __m128i sourceFactor = BlendFactor8(source, d, alpha);
        const __m128i destinationFactor = BlendFactor8(destination, s, alpha);
        // The constant term: its colour where the factor is 255, else 0; the other term divided.
        const __m128i whole = sourceConstant ? _mm_and_si128(s, _mm_cmpeq_epi16(sourceFactor, _mm_set1_epi16(255)))
                                             : _mm_and_si128(d, _mm_cmpeq_epi16(destinationFactor, _mm_set1_epi16(255)));
        const __m128i product = sourceConstant ? _mm_mullo_epi16(d, destinationFactor) : _mm_mullo_epi16(s, sourceFactor);
        const __m128i part = _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(product, rounding), reciprocal), 7);
        return _mm_min_epi16(_mm_add_epi16(whole, part), _mm_set1_epi16(255));
    };
    PackRgb8(blend(r, Component8(*low, *high, 16)), blend(g, Component8(*low, *high, 8)),
             blend(b, Component8(*low, *high, 0)), low, high);
}

} // namespace gx

#endif
