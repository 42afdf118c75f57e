// Pixels in 16-bit lanes: the TEV arithmetic, the blends and the nearest texels, shared by the span stages
// (GXPixel.cpp, GXTexture.cpp) and the packed pipeline (GXPacked.cpp), each written once over a lane set:
// `Lanes8` (SSE2: eight pixels in 128-bit registers) and, where the GX is built for AVX2, `Lanes16`
// (sixteen pixels in 256-bit registers). Every TEV value (-1024..1023) and every intermediate of the
// arithmetic below (at most 4 * 1406 in size) fits a lane.
//
// A group's 32-bit values (pixels, texel coordinates, depths) are two registers, the group's first and
// second half in pixel order. Packs32 makes them one register of 16-bit lanes and UnpackLow16 /
// UnpackHigh16 give the halves back in order; between the two, Lanes16 holds pixels 0-3, 8-11, 4-7, 12-15
// (AVX2 packs each 128-bit half on its own), which no lane-by-lane read sees: 16-bit lanes leave a group
// only through StoreInts.
#pragma once

#include "gx/GX.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <immintrin.h>

namespace gx
{

// DepthAt() of lanes, each with its own column (fx) and row (fy) offsets: z[0] + z[1] fx + z[2] fy in double
// arithmetic, clamped to 0..1 and scaled to 24 bits. The plane and offsets are finite, so max and min clamp
// as its comparisons do.
#if defined(__AVX2__)
inline __m128i DepthOfFour(const double* z, __m128 fx, __m256d fy)
{
    const __m256d value = _mm256_add_pd(
        _mm256_add_pd(_mm256_set1_pd(z[0]), _mm256_mul_pd(_mm256_set1_pd(z[1]), _mm256_cvtps_pd(fx))),
        _mm256_mul_pd(_mm256_set1_pd(z[2]), fy));
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(value, _mm256_setzero_pd()), _mm256_set1_pd(1.0));
    return _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(clamped, _mm256_set1_pd(GX_MAX_Z24)), _mm256_set1_pd(0.5)));
}
#else
// The first two lanes of fx.
inline __m128i DepthOfTwo(const double* z, __m128 fx, __m128d fy)
{
    const __m128d value =
        _mm_add_pd(_mm_add_pd(_mm_set1_pd(z[0]), _mm_mul_pd(_mm_set1_pd(z[1]), _mm_cvtps_pd(fx))),
                   _mm_mul_pd(_mm_set1_pd(z[2]), fy));
    const __m128d clamped = _mm_min_pd(_mm_max_pd(value, _mm_setzero_pd()), _mm_set1_pd(1.0));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(clamped, _mm_set1_pd(GX_MAX_Z24)), _mm_set1_pd(0.5)));
}
#endif

struct Lanes8
{
    static constexpr int COUNT = 8;
    typedef __m128i Int;
    typedef __m128 Float;

    static Int Zero() { return _mm_setzero_si128(); }
    static Int Set16(int value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }
    static Int Set32(int value) { return _mm_set1_epi32(value); }
    static Int Iota32() { return _mm_setr_epi32(0, 1, 2, 3); }
    static Int And(Int a, Int b) { return _mm_and_si128(a, b); }
    static Int AndNot(Int a, Int b) { return _mm_andnot_si128(a, b); }
    static Int Or(Int a, Int b) { return _mm_or_si128(a, b); }
    static Int Xor(Int a, Int b) { return _mm_xor_si128(a, b); }
    static Int Add16(Int a, Int b) { return _mm_add_epi16(a, b); }
    static Int Sub16(Int a, Int b) { return _mm_sub_epi16(a, b); }
    static Int Mullo16(Int a, Int b) { return _mm_mullo_epi16(a, b); }
    static Int MulhiUnsigned16(Int a, Int b) { return _mm_mulhi_epu16(a, b); }
    static Int AverageUnsigned16(Int a, Int b) { return _mm_avg_epu16(a, b); }
    static Int Min16(Int a, Int b) { return _mm_min_epi16(a, b); }
    static Int Max16(Int a, Int b) { return _mm_max_epi16(a, b); }
    static Int Equal16(Int a, Int b) { return _mm_cmpeq_epi16(a, b); }
    static Int ShiftRight16(Int a, int n) { return _mm_srli_epi16(a, n); }
    static Int ShiftRightSigned16(Int a, int n) { return _mm_srai_epi16(a, n); }
    static Int ShiftLeft16(Int a, int n) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static Int Add32(Int a, Int b) { return _mm_add_epi32(a, b); }
    static Int Sub32(Int a, Int b) { return _mm_sub_epi32(a, b); }
    static Int Equal32(Int a, Int b) { return _mm_cmpeq_epi32(a, b); }
    // The lesser and the greater signed 32-bit lanes (SSE2 has no min or max of them).
    static Int Min32(Int a, Int b)
    {
        const Int greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
    }
    static Int Max32(Int a, Int b)
    {
        const Int greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
    }
    static Int Greater32(Int a, Int b) { return _mm_cmpgt_epi32(a, b); }
    static Int ShiftRight32(Int a, int n) { return _mm_srli_epi32(a, n); }
    static Int ShiftRightSigned32(Int a, int n) { return _mm_srai_epi32(a, n); }
    static Int ShiftLeft32(Int a, int n) { return _mm_slli_epi32(a, n); }
    static Int Madd16(Int a, Int b) { return _mm_madd_epi16(a, b); }
    // Each even 32-bit lane `even`, each odd one `odd`; and the even and odd lanes of each pair swapped.
    static Int SetPairs32(int even, int odd)
    {
        return _mm_set1_epi64x(static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(odd)) << 32 |
                                                    static_cast<uint32_t>(even)));
    }
    static Int SwapPairs32(Int a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)); }
    static Int Packs32(Int a, Int b) { return _mm_packs_epi32(a, b); }
    static Int UnpackLow16(Int a, Int b) { return _mm_unpacklo_epi16(a, b); }
    // The 16-bit lanes of a Packs32 in pixel order (SSE2 keeps it).
    static Int PackedInOrder(Int a) { return a; }
    static Int UnpackHigh16(Int a, Int b) { return _mm_unpackhi_epi16(a, b); }
    static unsigned SignBits32(Int a) { return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(a))); }
    static int First32(Int a) { return _mm_cvtsi128_si32(a); }
    static Int Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
    static void Store(void* at, Int value) { _mm_storeu_si128(static_cast<__m128i*>(at), value); }

    static Float SetF(float value) { return _mm_set1_ps(value); }
    static Float LoadF(const float* at) { return _mm_loadu_ps(at); }
    static void StoreF(float* at, Float value) { _mm_storeu_ps(at, value); }
    static Float ZeroF() { return _mm_setzero_ps(); }
    static Float AddF(Float a, Float b) { return _mm_add_ps(a, b); }
    static Float SubF(Float a, Float b) { return _mm_sub_ps(a, b); }
    static Float MulF(Float a, Float b) { return _mm_mul_ps(a, b); }
    static Float DivF(Float a, Float b) { return _mm_div_ps(a, b); }
    static Float MinF(Float a, Float b) { return _mm_min_ps(a, b); }
    static Float MaxF(Float a, Float b) { return _mm_max_ps(a, b); }
    static Float NotEqualF(Float a, Float b) { return _mm_cmpneq_ps(a, b); }
    static Float GreaterF(Float a, Float b) { return _mm_cmpgt_ps(a, b); }
    static Float AndF(Float a, Float b) { return _mm_and_ps(a, b); }
    static Float OrF(Float a, Float b) { return _mm_or_ps(a, b); }
    static Float AndNotF(Float a, Float b) { return _mm_andnot_ps(a, b); }
    // The lanes of `whereSet` where `mask`'s lane is all ones, of `elsewhere` where it is zero.
    static Float SelectF(Float mask, Float whereSet, Float elsewhere)
    {
#if defined(__SSE4_1__)
        return _mm_blendv_ps(elsewhere, whereSet, mask);
#else
        return _mm_or_ps(_mm_and_ps(mask, whereSet), _mm_andnot_ps(mask, elsewhere));
#endif
    }
    static Int Truncate(Float a) { return _mm_cvttps_epi32(a); }
    // floor(a) of values within +/-2^31.
    static Int Floor(Float a)
    {
#if defined(__SSE4_1__)
        return _mm_cvttps_epi32(_mm_floor_ps(a));
#else
        const Int truncated = _mm_cvttps_epi32(a);
        return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), a)));
#endif
    }
    static Float ToFloat(Int a) { return _mm_cvtepi32_ps(a); }
    static Int Bits(Float a) { return _mm_castps_si128(a); }

    // The first n (any number) 32-bit values at `at`, the rest zero, read without touching those past them
    // (another tile's pixels, maybe drawn at the same time); and written back the same way.
#if defined(__AVX__)
    // One to four values are read and written a value at a time, the same loads and stores whatever
    // their number (a narrow triangle's rows differ in it from row to row, and a branch on it follows no
    // pattern): value i at min(i, n - 1), the last one's place read or written again.
    static Int LoadFirst(const uint32_t* at, int n)
    {
        if (n > 4)
            return Load(at);
        if (n <= 0)
            return Zero();
        const int last = n - 1, second = int(last > 0), third = last - int(last > 2); // min(1 | 2, last)
        __m128i values = _mm_cvtsi32_si128(static_cast<int>(at[0]));
        values = _mm_insert_epi32(values, static_cast<int>(at[second]), 1);
        values = _mm_insert_epi32(values, static_cast<int>(at[third]), 2);
        values = _mm_insert_epi32(values, static_cast<int>(at[last]), 3);
        return _mm_and_si128(values, _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3)));
    }
    static void StoreFirst(uint32_t* at, int n, Int value)
    {
        if (n > 4)
            return Store(at, value);
        if (n <= 0)
            return;
        const int last = n - 1, second = int(last > 0), third = last - int(last > 2);
        const __m128i lanes = _mm_min_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(last));
        const __m128i moved = _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(value), lanes));
        at[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(value));
        at[second] = static_cast<uint32_t>(_mm_extract_epi32(moved, 1));
        at[third] = static_cast<uint32_t>(_mm_extract_epi32(moved, 2));
        at[last] = static_cast<uint32_t>(_mm_extract_epi32(moved, 3));
    }
#else
    static Int LoadFirst(const uint32_t* at, int n)
    {
        if (n >= 4)
            return Load(at);
        if (n <= 0)
            return Zero();
        const __m128i first = n >= 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))
                                     : _mm_cvtsi32_si128(static_cast<int>(at[0]));
        return n == 3 ? _mm_unpacklo_epi64(first, _mm_cvtsi32_si128(static_cast<int>(at[2]))) : first;
    }
    static void StoreFirst(uint32_t* at, int n, Int value)
    {
        if (n >= 4)
            return Store(at, value);
        if (n >= 2)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), value);
        if (n == 1 || n == 3)
            at[n - 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(n == 3 ? _mm_srli_si128(value, 8) : value));
    }
#endif
    // The 32-bit values at base + offset (bytes) of each lane.
    static Int Gather(const uint8_t* base, Int offsets)
    {
        alignas(16) int at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), offsets);
        auto word = [&](int i)
        {
            int value;
            std::memcpy(&value, base + at[i], 4);
            return value;
        };
        return _mm_setr_epi32(word(0), word(1), word(2), word(3));
    }
    // The bytes base[offset] of each lane, zero-extended (every offset below `size`).
    static Int GatherBytes(const uint8_t* base, Int offsets, int)
    {
        alignas(16) int at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), offsets);
        return _mm_setr_epi32(base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
    }
    // The four bytes from `at`, zero-extended a lane each; and the two from `at`, each in two lanes.
    static Int Bytes(const uint8_t* at)
    {
        int word;
        std::memcpy(&word, at, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), Zero()), Zero());
    }
    static Int PairedBytes(const uint8_t* at)
    {
        uint16_t pair;
        std::memcpy(&pair, at, 2);
        const __m128i bytes = _mm_cvtsi32_si128(pair);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(bytes, bytes), Zero()), Zero());
    }
    // The three bytes from `at` as the last of a pair and two pairs: at[0], at[1], at[1], at[2].
    static Int PairedBytesFromSecond(const uint8_t* at) { return _mm_setr_epi32(at[0], at[1], at[1], at[2]); }
    // The 32-bit texels level[index] of each lane (every index below `count`): one load where the lanes
    // read consecutive texels (a texture drawn at its own size).
    static Int GatherTexels(const uint32_t* level, Int index, int)
    {
        const int first = First32(index);
        if (SignBits32(Equal32(index, Add32(Set32(first), Iota32()))) == 15)
            return Load(level + first);
        alignas(16) int at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        return _mm_setr_epi32(static_cast<int>(level[at[0]]), static_cast<int>(level[at[1]]),
                              static_cast<int>(level[at[2]]), static_cast<int>(level[at[3]]));
    }
    // The RGBA8 texels of a tile row from column `column` (0..3) of the tile at `row` (a row of four texels'
    // A, R bytes, their G, B bytes 32 further on), running on into the next tile, as the words Gather
    // reads at their offsets and 30 past them: A | R << 8 and G << 16 | B << 24 (the rest zero). The next
    // tile is read only where the texels reach it (the level's last tile has none after it).
    static void Rgba8RowTexels(const uint8_t* row, int column, Int* ar, Int* gb)
    {
        auto texels = [&](const uint8_t* at)
        {
            const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
            if (column == 0)
                return first;
            const __m128i both =
                _mm_unpacklo_epi64(first, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 64)));
            switch (column)
            {
            case 1: return _mm_srli_si128(both, 2);
            case 2: return _mm_srli_si128(both, 4);
            default: return _mm_srli_si128(both, 6);
            }
        };
        *ar = _mm_unpacklo_epi16(texels(row), Zero());
        *gb = _mm_unpacklo_epi16(Zero(), texels(row + 32));
    }
    // Bit values[i] (0..255) of the 256-bit table `bits` (value v at bit v % 32 of word v / 32), a bit
    // each lane.
    static unsigned TableBits(const uint32_t* bits, Int values)
    {
        alignas(16) int at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), values);
        unsigned out = 0;
        for (int i = 0; i < 4; ++i)
            out |= ((bits[at[i] >> 5] >> (at[i] & 31)) & 1u) << i;
        return out;
    }
    // DepthAt() of a half's lanes (DepthOfFour), in one row (fy) or each in a row of its own (fy as floats).
    static Int Depth(const double* z, Float fx, double fy)
    {
#if defined(__AVX2__)
        return DepthOfFour(z, fx, _mm256_set1_pd(fy));
#else
        return _mm_unpacklo_epi64(DepthOfTwo(z, fx, _mm_set1_pd(fy)),
                                  DepthOfTwo(z, _mm_movehl_ps(fx, fx), _mm_set1_pd(fy)));
#endif
    }
    static Int Depth(const double* z, Float fx, Float fy)
    {
#if defined(__AVX2__)
        return DepthOfFour(z, fx, _mm256_cvtps_pd(fy));
#else
        return _mm_unpacklo_epi64(DepthOfTwo(z, fx, _mm_cvtps_pd(fy)),
                                  DepthOfTwo(z, _mm_movehl_ps(fx, fx), _mm_cvtps_pd(_mm_movehl_ps(fy, fy))));
#endif
    }
    // The 32-bit values base[offsets[i]] of a half group's lanes, a load each (a gather waits for the
    // stores before it to the lines it reads, and is slow on some hosts); and written back there, lane by
    // lane in order.
    static Int LoadAt(const uint32_t* base, const int32_t* offsets)
    {
        return _mm_setr_epi32(static_cast<int>(base[offsets[0]]), static_cast<int>(base[offsets[1]]),
                              static_cast<int>(base[offsets[2]]), static_cast<int>(base[offsets[3]]));
    }
    static void StoreAt(uint32_t* base, const int32_t* offsets, Int value)
    {
        alignas(16) uint32_t values[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), value);
        for (int i = 0; i < 4; ++i)
            base[offsets[i]] = values[i];
    }
};

#if defined(__AVX2__)
struct Lanes16
{
    static constexpr int COUNT = 16;
    typedef __m256i Int;
    typedef __m256 Float;

    static Int Zero() { return _mm256_setzero_si256(); }
    static Int Set16(int value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
    static Int Set32(int value) { return _mm256_set1_epi32(value); }
    static Int Iota32() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static Int And(Int a, Int b) { return _mm256_and_si256(a, b); }
    static Int AndNot(Int a, Int b) { return _mm256_andnot_si256(a, b); }
    static Int Or(Int a, Int b) { return _mm256_or_si256(a, b); }
    static Int Xor(Int a, Int b) { return _mm256_xor_si256(a, b); }
    static Int Add16(Int a, Int b) { return _mm256_add_epi16(a, b); }
    static Int Sub16(Int a, Int b) { return _mm256_sub_epi16(a, b); }
    static Int Mullo16(Int a, Int b) { return _mm256_mullo_epi16(a, b); }
    static Int MulhiUnsigned16(Int a, Int b) { return _mm256_mulhi_epu16(a, b); }
    static Int AverageUnsigned16(Int a, Int b) { return _mm256_avg_epu16(a, b); }
    static Int Min16(Int a, Int b) { return _mm256_min_epi16(a, b); }
    static Int Max16(Int a, Int b) { return _mm256_max_epi16(a, b); }
    static Int Equal16(Int a, Int b) { return _mm256_cmpeq_epi16(a, b); }
    static Int ShiftRight16(Int a, int n) { return _mm256_srli_epi16(a, n); }
    static Int ShiftRightSigned16(Int a, int n) { return _mm256_srai_epi16(a, n); }
    static Int ShiftLeft16(Int a, int n) { return _mm256_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static Int Add32(Int a, Int b) { return _mm256_add_epi32(a, b); }
    static Int Sub32(Int a, Int b) { return _mm256_sub_epi32(a, b); }
    static Int Equal32(Int a, Int b) { return _mm256_cmpeq_epi32(a, b); }
    static Int Greater32(Int a, Int b) { return _mm256_cmpgt_epi32(a, b); }
    static Int ShiftRight32(Int a, int n) { return _mm256_srli_epi32(a, n); }
    static Int ShiftRightSigned32(Int a, int n) { return _mm256_srai_epi32(a, n); }
    static Int ShiftLeft32(Int a, int n) { return _mm256_slli_epi32(a, n); }
    static Int Madd16(Int a, Int b) { return _mm256_madd_epi16(a, b); }
    static Int SetPairs32(int even, int odd)
    {
        return _mm256_set1_epi64x(
            static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(odd)) << 32 | static_cast<uint32_t>(even)));
    }
    static Int SwapPairs32(Int a) { return _mm256_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)); }
    static Int Packs32(Int a, Int b) { return _mm256_packs_epi32(a, b); }
    static Int UnpackLow16(Int a, Int b) { return _mm256_unpacklo_epi16(a, b); }
    // The 16-bit lanes of a Packs32 in pixel order: its 64-bit quarters 0, 2, 1, 3.
    static Int PackedInOrder(Int a) { return _mm256_permute4x64_epi64(a, _MM_SHUFFLE(3, 1, 2, 0)); }
    static Int UnpackHigh16(Int a, Int b) { return _mm256_unpackhi_epi16(a, b); }
    static unsigned SignBits32(Int a)
    {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(a)));
    }
    static int First32(Int a) { return _mm256_cvtsi256_si32(a); }
    static Int Load(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
    static void Store(void* at, Int value) { _mm256_storeu_si256(static_cast<__m256i*>(at), value); }

    static Float SetF(float value) { return _mm256_set1_ps(value); }
    static Float LoadF(const float* at) { return _mm256_loadu_ps(at); }
    static void StoreF(float* at, Float value) { _mm256_storeu_ps(at, value); }
    static Float ZeroF() { return _mm256_setzero_ps(); }
    static Float AddF(Float a, Float b) { return _mm256_add_ps(a, b); }
    static Float SubF(Float a, Float b) { return _mm256_sub_ps(a, b); }
    static Float MulF(Float a, Float b) { return _mm256_mul_ps(a, b); }
    static Float DivF(Float a, Float b) { return _mm256_div_ps(a, b); }
    static Float MinF(Float a, Float b) { return _mm256_min_ps(a, b); }
    static Float MaxF(Float a, Float b) { return _mm256_max_ps(a, b); }
    static Float NotEqualF(Float a, Float b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
    static Float GreaterF(Float a, Float b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static Float AndF(Float a, Float b) { return _mm256_and_ps(a, b); }
    static Float OrF(Float a, Float b) { return _mm256_or_ps(a, b); }
    static Float AndNotF(Float a, Float b) { return _mm256_andnot_ps(a, b); }
    static Float SelectF(Float mask, Float whereSet, Float elsewhere)
    {
        return _mm256_blendv_ps(elsewhere, whereSet, mask);
    }
    static Int Truncate(Float a) { return _mm256_cvttps_epi32(a); }
    // floor(a) of values within +/-2^31.
    static Int Floor(Float a) { return _mm256_cvttps_epi32(_mm256_floor_ps(a)); }
    static Float ToFloat(Int a) { return _mm256_cvtepi32_ps(a); }
    static Int Bits(Float a) { return _mm256_castps_si256(a); }

    // Masked loads and stores touch no value past the first n.
    static Int FirstMask(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), Iota32()); }
    static Int LoadFirst(const uint32_t* at, int n)
    {
        if (n >= 8)
            return Load(at);
        return n <= 0 ? Zero() : _mm256_maskload_epi32(reinterpret_cast<const int*>(at), FirstMask(n));
    }
    static void StoreFirst(uint32_t* at, int n, Int value)
    {
        if (n >= 8)
            return Store(at, value);
        if (n > 0)
            _mm256_maskstore_epi32(reinterpret_cast<int*>(at), FirstMask(n), value);
    }
    static Int Gather(const uint8_t* base, Int offsets)
    {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 1);
    }
    // Bytes within 16 of the first lane's, and no further than `size` bytes from `base`, are picked out of
    // one load from there; else each byte is read as the aligned word that holds it (`base` is 4-byte
    // aligned: no read leaves the words of the bytes asked for).
    static Int GatherBytes(const uint8_t* base, Int offsets, int size)
    {
        const int first = First32(offsets);
        const Int within = _mm256_sub_epi32(offsets, Set32(first));
        if (first <= size - 16 && _mm256_movemask_epi8(_mm256_cmpgt_epi32(Xor(within, Set32(INT32_MIN)),
                                                                          Set32(INT32_MIN + 15))) == 0)
        {
            const Int bytes =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + first)));
            return _mm256_shuffle_epi8(bytes, Or(within, Set32(static_cast<int>(0x80808000u))));
        }
        const Int three = Set32(3);
        const Int words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                                                 _mm256_andnot_si256(three, offsets), 1);
        return And(_mm256_srlv_epi32(words, _mm256_slli_epi32(And(offsets, three), 3)), Set32(255));
    }
    // The eight bytes from `at`, zero-extended a lane each; and the four from `at`, each in two lanes.
    static Int Bytes(const uint8_t* at)
    {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
    }
    static Int PairedBytes(const uint8_t* at)
    {
        int word;
        std::memcpy(&word, at, 4);
        const __m128i bytes = _mm_cvtsi32_si128(word);
        return _mm256_cvtepu8_epi32(_mm_unpacklo_epi8(bytes, bytes));
    }
    // The five bytes from `at` as the last of a pair and four pairs: at[0], at[1], at[1], ... at[4].
    static Int PairedBytesFromSecond(const uint8_t* at)
    {
        return _mm256_setr_epi32(at[0], at[1], at[1], at[2], at[2], at[3], at[3], at[4]);
    }
    // Texels within 8 of the first lane's, and no further than `count` from `level`, are picked out of
    // one load from there.
    static Int GatherTexels(const uint32_t* level, Int index, int count)
    {
        const int first = First32(index);
        const Int within = _mm256_sub_epi32(index, Set32(first));
        if (first <= count - 8 &&
            SignBits32(Greater32(Xor(within, Set32(INT32_MIN)), Set32(INT32_MIN + 7))) == 0)
            return _mm256_permutevar8x32_epi32(Load(level + first), within);
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(level), index, 4);
    }
    // The RGBA8 texels of a tile row from column `column` (0..3) of the tile at `row` (a row of four texels'
    // A, R bytes, their G, B bytes 32 further on), running on into the next tiles, as the words Gather
    // reads at their offsets and 30 past them: A | R << 8 and G << 16 | B << 24 (the rest zero). The
    // third tile is read only where the texels reach it.
    static void Rgba8RowTexels(const uint8_t* row, int column, Int* ar, Int* gb)
    {
        auto texels = [&](const uint8_t* at)
        {
            const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 64)));
            if (column == 0)
                return both;
            const __m128i third = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 128));
            switch (column)
            {
            case 1: return _mm_alignr_epi8(third, both, 2);
            case 2: return _mm_alignr_epi8(third, both, 4);
            default: return _mm_alignr_epi8(third, both, 6);
            }
        };
        *ar = _mm256_cvtepu16_epi32(texels(row));
        *gb = _mm256_slli_epi32(_mm256_cvtepu16_epi32(texels(row + 32)), 16);
    }
    // table[index] of each 32-bit lane (indices 0..7), and the least and greatest signed 32-bit lanes.
    static Int Permute32(Int table, Int index) { return _mm256_permutevar8x32_epi32(table, index); }
    static Int Min32(Int a, Int b) { return _mm256_min_epi32(a, b); }
    static Int Max32(Int a, Int b) { return _mm256_max_epi32(a, b); }
    static int Min32Of(Int a)
    {
        __m128i m = _mm_min_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
        m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
        return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
    }
    static int Max32Of(Int a)
    {
        __m128i m = _mm_max_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
        m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
        return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
    }
    static unsigned TableBits(const uint32_t* bits, Int values)
    {
        const __m256i words = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits)), _mm256_srli_epi32(values, 5));
        const __m256i bit =
            _mm256_slli_epi32(_mm256_srlv_epi32(words, _mm256_and_si256(values, _mm256_set1_epi32(31))), 31);
        return SignBits32(bit);
    }
    static Int Depth(const double* z, Float fx, double fy)
    {
        const __m256d row = _mm256_set1_pd(fy);
        return _mm256_set_m128i(DepthOfFour(z, _mm256_extractf128_ps(fx, 1), row),
                                DepthOfFour(z, _mm256_castps256_ps128(fx), row));
    }
    static Int Depth(const double* z, Float fx, Float fy)
    {
        return _mm256_set_m128i(
            DepthOfFour(z, _mm256_extractf128_ps(fx, 1), _mm256_cvtps_pd(_mm256_extractf128_ps(fy, 1))),
            DepthOfFour(z, _mm256_castps256_ps128(fx), _mm256_cvtps_pd(_mm256_castps256_ps128(fy))));
    }
    // Lanes8's loads of each quarter; the stores lane by lane in order, straight from the register.
    static Int LoadAt(const uint32_t* base, const int32_t* offsets)
    {
        return _mm256_set_m128i(Lanes8::LoadAt(base, offsets + 4), Lanes8::LoadAt(base, offsets));
    }
    static void StoreAt(uint32_t* base, const int32_t* offsets, Int value)
    {
        const __m128i low = _mm256_castsi256_si128(value), high = _mm256_extracti128_si256(value, 1);
        base[offsets[0]] = static_cast<uint32_t>(_mm_cvtsi128_si32(low));
        base[offsets[1]] = static_cast<uint32_t>(_mm_extract_epi32(low, 1));
        base[offsets[2]] = static_cast<uint32_t>(_mm_extract_epi32(low, 2));
        base[offsets[3]] = static_cast<uint32_t>(_mm_extract_epi32(low, 3));
        base[offsets[4]] = static_cast<uint32_t>(_mm_cvtsi128_si32(high));
        base[offsets[5]] = static_cast<uint32_t>(_mm_extract_epi32(high, 1));
        base[offsets[6]] = static_cast<uint32_t>(_mm_extract_epi32(high, 2));
        base[offsets[7]] = static_cast<uint32_t>(_mm_extract_epi32(high, 3));
    }
};
#endif

// COUNT 32-bit values as 16-bit lanes, and back.
template <class L> inline typename L::Int LoadInts(const int* row)
{
    return L::Packs32(L::Load(row), L::Load(row + L::COUNT / 2));
}

template <class L> inline void StoreInts(int* row, typename L::Int value)
{
    const typename L::Int sign = L::ShiftRightSigned16(value, 15);
    L::Store(row, L::UnpackLow16(value, sign));
    L::Store(row + L::COUNT / 2, L::UnpackHigh16(value, sign));
}

// The bounds of a TEV result in lanes: a clamped one's 0..255, else the 11-bit range.
constexpr int LaneClampLow(bool clamp)
{
    return clamp ? 0 : -1024;
}

constexpr int LaneClampHigh(bool clamp)
{
    return clamp ? 255 : 1023;
}

// What one TEV arithmetic op takes once a stage: bias, scale and the clamp range.
struct TevLaneOp
{
    bool m_subtract;
    bool m_divide;
    int m_bias, m_shift, m_low, m_high;

    TevLaneOp() = default;
    constexpr TevLaneOp(bool subtract, int bias, uint8_t scale, int low, int high)
        : m_subtract(subtract), m_divide(scale == GX_CS_DIVIDE_2), m_bias(bias),
          m_shift(scale == GX_CS_SCALE_2 ? 1 : (scale == GX_CS_SCALE_4 ? 2 : 0)), m_low(low), m_high(high)
    {
    }
};

// What a lerp's constant inputs make of it: c of 0 gives a, c of 255 gives b (the low 8 bits of each), a of 0
// gives (b * c + 128) >> 8 with c taken as c + c / 128, as the whole formula does.
enum TevLerpKind : uint8_t
{
    LERP_ANY,
    LERP_A,
    LERP_B,
    LERP_WITHOUT_A,
};

// (d +/- lerp(a, b, c) + bias) * scale, clamped. The lerp's a * (256 - c) + b * c + 128 stays below
// 65536, so it is exact in unsigned 16-bit lanes; `kind` says which of its terms the inputs leave. Always
// inlined: a recognised op list's routine (GXPackedFused.cpp) keeps its rows in registers only so.
template <class L>
[[gnu::always_inline]] inline typename L::Int TevArithmetic(typename L::Int a, typename L::Int b,
                                                            typename L::Int c, typename L::Int d,
                                                            const TevLaneOp& op, TevLerpKind kind = LERP_ANY)
{
    typedef typename L::Int Int;
    const Int byte = L::Set16(255), full = L::Set16(256), half = L::Set16(128);
    Int lerp;
    switch (kind)
    {
    case LERP_A:
        lerp = L::And(a, byte);
        break;
    case LERP_B:
        lerp = L::And(b, byte);
        break;
    default:
    {
        Int c8 = L::And(c, byte);
        c8 = L::Add16(c8, L::ShiftRight16(c8, 7));
        Int mixed = L::Mullo16(L::And(b, byte), c8);
        if (kind == LERP_ANY)
            mixed = L::Add16(L::Mullo16(L::And(a, byte), L::Sub16(full, c8)), mixed);
        lerp = L::ShiftRight16(L::Add16(mixed, half), 8);
        break;
    }
    }
    Int value = op.m_subtract ? L::Sub16(d, lerp) : L::Add16(d, lerp);
    value = L::Add16(value, L::Set16(op.m_bias));
    if (op.m_divide)
        value = L::ShiftRightSigned16(value, 1);
    else if (op.m_shift != 0)
        value = L::ShiftLeft16(value, op.m_shift);
    return L::Min16(L::Max16(value, L::Set16(op.m_low)), L::Set16(op.m_high));
}

// The colour components a compare of R8, GR16 or BGR24 compares.
constexpr int CompareComponents(int compare)
{
    return compare >= GX_TEV_COMP_BGR24_GT ? 3 : (compare >= GX_TEV_COMP_GR16_GT ? 2 : 1);
}

// A compare op's d + (a OP b ? c : 0) in lanes, clamped to `op`'s range: RGB8 and A8 compare the
// component's own a and b (a[0], b[0]), R8 a's and b's red, GR16 green * 256 + red (its top bit flipped for
// the signed compare), BGR24 blue and then GR16 (a[i], b[i] the red, green and blue rows).
template <class L>
[[gnu::always_inline]] inline typename L::Int CompareLanes(int compare, const typename L::Int* a,
                                                           const typename L::Int* b, typename L::Int c,
                                                           typename L::Int d, const TevLaneOp& op)
{
    typedef typename L::Int Int;
    const Int byte = L::Set16(255);
    auto greater = [](Int x, Int y) { return L::Xor(L::Equal16(L::Max16(x, y), y), L::Set16(-1)); };
    const bool equal = (compare & 1) != 0;
    Int pass;
    Int lowA = L::And(a[0], byte), lowB = L::And(b[0], byte);
    if (compare >= GX_TEV_COMP_RGB8_GT)
        pass = equal ? L::Equal16(lowA, lowB) : greater(lowA, lowB);
    else
    {
        if (compare >= GX_TEV_COMP_GR16_GT)
        {
            const Int flip = L::Set16(-32768);
            lowA = L::Xor(L::Or(L::ShiftLeft16(L::And(a[1], byte), 8), lowA), flip);
            lowB = L::Xor(L::Or(L::ShiftLeft16(L::And(b[1], byte), 8), lowB), flip);
        }
        pass = equal ? L::Equal16(lowA, lowB) : greater(lowA, lowB);
        if (compare >= GX_TEV_COMP_BGR24_GT)
        {
            const Int highA = L::And(a[2], byte), highB = L::And(b[2], byte);
            const Int highEqual = L::Equal16(highA, highB);
            pass = equal ? L::And(highEqual, pass) : L::Or(greater(highA, highB), L::And(highEqual, pass));
        }
    }
    const Int value = L::Add16(d, L::And(pass, L::And(c, byte)));
    return L::Min16(L::Max16(value, L::Set16(op.m_low)), L::Set16(op.m_high));
}

// The packed pipeline's value table: every TEV input of a group of pixels is one row of it, with the swaps
// folded into which row a stage reads.
constexpr int PACKED_REGISTERS = 0; // PREV, REG0..2: r, g, b, a each
constexpr int PACKED_CHANNELS = 16; // COLOR0A0, COLOR1A1: r, g, b, a each
constexpr int PACKED_SAMPLES = 24;  // r, g, b, a of each distinct sample (below)
// The stages' samples and the indirect stages' reads that move their coordinates.
constexpr int PACKED_MAX_SAMPLES = int(GX_MAX_TEVSTAGE) + int(GX_MAX_INDTEXSTAGE);
// A stage's colour inputs that its compare ops compare, copied there where the stage writes them first.
constexpr int PACKED_TEMPS = PACKED_SAMPLES + 4 * PACKED_MAX_SAMPLES;
constexpr int PACKED_CONSTANTS = PACKED_TEMPS + 6; // one, half, zero, then the konst values
// one, half and zero, the konst values and the results found at set-up, the registers' start values
constexpr int PACKED_MAX_CONSTANTS = 3 + 2 * 4 * GX_MAX_TEVSTAGE + 16;
constexpr int PACKED_ROWS = PACKED_CONSTANTS + PACKED_MAX_CONSTANTS;

// A map read through a coordinate once a group; with offsets, the coordinate is first moved by an indirect
// stage's texels (those of an earlier sample) through a matrix, as the span stages move it.
struct PackedSample
{
    int8_t m_map = -1;
    int8_t m_coord = -1;   // -1: coordinate (0, 0)
    int8_t m_offsets = -1; // the sample giving the offsets (s from alpha, t from blue, u from green), or -1
    float m_rows[2][3] = {};
    int m_bias[3] = {}; // subtracted from s, t, u

    bool operator==(const PackedSample& other) const
    {
        return m_map == other.m_map && m_coord == other.m_coord && m_offsets == other.m_offsets &&
               (m_offsets < 0 || (std::memcmp(m_rows, other.m_rows, sizeof(m_rows)) == 0 &&
                                  std::memcmp(m_bias, other.m_bias, sizeof(m_bias)) == 0));
    }
};

// One component of a stage as a group runs it: the TEV arithmetic of four table rows into a register's row,
// or its d input copied there as it is. Set whole (an aggregate's members left out are zero), so a state's
// unused ops are never written.
struct PackedOp
{
    uint8_t m_inputs[4];
    uint8_t m_output;
    bool m_copy;
    TevLerpKind m_lerp; // what the constant inputs leave of the lerp
    TevLaneOp m_op;
    // A compare op (GX_TEV_COMP_R8_GT and on; 0 for the others): d + (a OP b ? c : 0), clamped; R8, GR16 and
    // BGR24 compare the rows of a's and b's colour components r, g, b.
    uint8_t m_compare;
    uint8_t m_compareRows[2][3];
};

// What the packed pipeline takes of a draw state's stages, once a state. A component whose inputs are all
// constant is worked out at set-up and read from a constant row; one that gives its d input unchanged is a
// copy or nothing; a register read before any stage writes it reads its start value as a constant.
struct PackedStages
{
    // Begun with no ops, samples or constants, none of their places written (a draw state begins one).
    PackedStages() {}

    PackedOp m_ops[4 * GX_MAX_TEVSTAGE]; // in stage order, each stage's in component order
    int m_opCount = 0;
    uint8_t m_results[4] = {}; // the rows of the TEV's r, g, b, a after the last stage
    int m_sampleCount = 0;
    // The distinct samples in stage order, each after its offsets, each set whole as it is added: the places
    // past m_sampleCount are never read, nor written as the set-up begins (some 800 bytes a state).
    union
    {
        PackedSample m_samples[PACKED_MAX_SAMPLES];
    };
    unsigned m_coords = 0;                      // the coordinates the samples read, a bit each
    unsigned m_samplesRead = 0;                 // the samples whose rows an op or a result reads, a bit each
    unsigned m_offsetSamples = 0;               // the samples that are another's offsets, a bit each
    int m_constantCount = 0;
    int16_t m_constants[PACKED_MAX_CONSTANTS];
    bool m_usesChannel[2] = {};
    int m_fused = -1; // the recognised op list the ops are (FusedOpsOf), or -1

    // Takes `other`'s set-up, its ops, samples and constants up to their counts alone (a state's readers go no
    // further): a few hundred bytes where the whole is some 3.4 KB.
    void TakeUsed(const PackedStages& other)
    {
        std::copy(other.m_ops, other.m_ops + other.m_opCount, m_ops);
        m_opCount = other.m_opCount;
        std::copy(std::begin(other.m_results), std::end(other.m_results), m_results);
        std::copy(other.m_samples, other.m_samples + other.m_sampleCount, m_samples);
        m_sampleCount = other.m_sampleCount;
        m_coords = other.m_coords;
        m_samplesRead = other.m_samplesRead;
        m_offsetSamples = other.m_offsetSamples;
        std::copy(other.m_constants, other.m_constants + other.m_constantCount, m_constants);
        m_constantCount = other.m_constantCount;
        std::copy(std::begin(other.m_usesChannel), std::end(other.m_usesChannel), m_usesChannel);
        m_fused = other.m_fused;
    }
};

// One component of a group's 0x00RRGGBB pixels (two registers) in 16-bit lanes.
template <class L> inline typename L::Int Component(typename L::Int low, typename L::Int high, int shift)
{
    const typename L::Int byte = L::Set32(255);
    return L::Packs32(L::And(L::ShiftRight32(low, shift), byte), L::And(L::ShiftRight32(high, shift), byte));
}

// A group's 16-bit r, g, b lanes (0..255) as 0x00RRGGBB pixels in two registers.
template <class L>
inline void PackRgb(typename L::Int r, typename L::Int g, typename L::Int b, typename L::Int* low,
                    typename L::Int* high)
{
    const typename L::Int zero = L::Zero();
    const typename L::Int rbLow = L::Or(L::ShiftLeft32(L::UnpackLow16(r, zero), 16), L::UnpackLow16(b, zero));
    const typename L::Int rbHigh =
        L::Or(L::ShiftLeft32(L::UnpackHigh16(r, zero), 16), L::UnpackHigh16(b, zero));
    *low = L::Or(rbLow, L::ShiftLeft32(L::UnpackLow16(g, zero), 8));
    *high = L::Or(rbHigh, L::ShiftLeft32(L::UnpackHigh16(g, zero), 8));
}

// (s * a + d * (255 - a) + 127) / 255 of each component of a group's pixels; the destination pixels are
// updated in place. The sum stays below 65536 and x / 255 = (x * 0x8081) >> 23 for every x below 66299.
template <class L>
inline void BlendSourceAlpha(typename L::Int r, typename L::Int g, typename L::Int b, typename L::Int alpha,
                             typename L::Int* low, typename L::Int* high)
{
    typedef typename L::Int Int;
    const Int rounding = L::Set16(127), reciprocal = L::Set16(0x8081);
    const Int inverse = L::Sub16(L::Set16(255), alpha);
    auto blend = [&](Int source, Int destination)
    {
        const Int sum =
            L::Add16(L::Add16(L::Mullo16(source, alpha), L::Mullo16(destination, inverse)), rounding);
        return L::ShiftRight16(L::MulhiUnsigned16(sum, reciprocal), 7);
    };
    PackRgb<L>(blend(r, Component<L>(*low, *high, 16)), blend(g, Component<L>(*low, *high, 8)),
               blend(b, Component<L>(*low, *high, 0)), low, high);
}

// A blend factor (0..255) of one component of a group's pixels, as Factors() gives it, taken once a state as
// masks: base + ((colour & m_colour | alpha & m_alpha) ^ m_flip), where an inverted factor's flip of every
// bit and base of 256 give 255 - x (256 + ~x in 16-bit lanes), ONE's base of 255 gives 255. `colour` is what
// the factor's colour terms read (the destination for a source factor, the source for a destination one).
template <class L> struct BlendFactorLanes
{
    typename L::Int m_colour, m_alpha, m_flip, m_base;

    BlendFactorLanes() = default;
    explicit BlendFactorLanes(uint8_t factor)
    {
        const bool inverted = factor == GX_BL_INVSRCCLR || factor == GX_BL_INVSRCALPHA;
        m_colour = L::Set16(factor == GX_BL_SRCCLR || factor == GX_BL_INVSRCCLR ? -1 : 0);
        m_alpha = L::Set16(factor == GX_BL_SRCALPHA || factor == GX_BL_INVSRCALPHA ? -1 : 0);
        m_flip = L::Set16(inverted ? -1 : 0);
        m_base = L::Set16(inverted ? 256 : factor == GX_BL_ONE || factor == GX_BL_DSTALPHA ? 255 : 0);
    }

    typename L::Int operator()(typename L::Int colour, typename L::Int alpha) const
    {
        return L::Add16(m_base, L::Xor(L::Or(L::And(colour, m_colour), L::And(alpha, m_alpha)), m_flip));
    }
};

// A factor that is 0 or 255 at every pixel: with one such, a blend's sum fits 16 bits (below).
inline bool ConstantBlendFactor(uint8_t factor)
{
    return factor != GX_BL_SRCCLR && factor != GX_BL_INVSRCCLR && factor != GX_BL_SRCALPHA &&
           factor != GX_BL_INVSRCALPHA;
}

// min(255, (s * sf + d * df + 127) / 255) of each component of a group's pixels, one factor constant: a
// factor of 255 adds its colour whole ((255 c + y) / 255 = c + y / 255), so what is divided stays below
// 65280 and x / 255 = (x * 0x8081) >> 23 holds. The destination pixels are updated in place.
template <class L>
inline void BlendConstantFactor(const BlendFactorLanes<L>& source, const BlendFactorLanes<L>& destination,
                                bool sourceConstant, typename L::Int r, typename L::Int g, typename L::Int b,
                                typename L::Int alpha, typename L::Int* low, typename L::Int* high)
{
    typedef typename L::Int Int;
    const Int rounding = L::Set16(127), reciprocal = L::Set16(0x8081), byte = L::Set16(255);
    auto blend = [&](Int s, Int d)
    {
        const Int sourceFactor = source(d, alpha);
        const Int destinationFactor = destination(s, alpha);
        // The constant term: its colour where the factor is 255, else 0; the other term divided.
        const Int whole = sourceConstant ? L::And(s, L::Equal16(sourceFactor, byte))
                                         : L::And(d, L::Equal16(destinationFactor, byte));
        const Int product = sourceConstant ? L::Mullo16(d, destinationFactor) : L::Mullo16(s, sourceFactor);
        const Int part = L::ShiftRight16(L::MulhiUnsigned16(L::Add16(product, rounding), reciprocal), 7);
        return L::Min16(L::Add16(whole, part), byte);
    };
    PackRgb<L>(blend(r, Component<L>(*low, *high, 16)), blend(g, Component<L>(*low, *high, 8)),
               blend(b, Component<L>(*low, *high, 0)), low, high);
}

// Wrap() of a half group's texels along an axis of `size` texels by a repeat or a mirror: the remainder
// over the period (the size, or twice it for a mirror) found in floats. The texels lie within +/-2^22 (the
// sample points' range), so every product is exact and the quotient's error stays below half of 1 / period:
// its floor is right but where the texel is a whole number of periods and the quotient falls just short,
// which leaves one period over. A mirror's second half is read backwards.
template <class L> struct PeriodicWrapLanes
{
    bool m_mirror;
    typename L::Float m_inverse, m_periodF;
    typename L::Int m_period, m_size, m_last;

    PeriodicWrapLanes() = default;
    PeriodicWrapLanes(int size, uint8_t mode)
        : m_mirror(mode == GX_MIRROR),
          m_inverse(L::SetF(1.0f / static_cast<float>(m_mirror ? 2 * size : size))),
          m_periodF(L::SetF(static_cast<float>(m_mirror ? 2 * size : size))),
          m_period(L::Set32(m_mirror ? 2 * size : size)), m_size(L::Set32(size)),
          m_last(L::Set32((m_mirror ? 2 * size : size) - 1))
    {
    }

    [[gnu::always_inline]] typename L::Int operator()(typename L::Int texels) const
    {
        typedef typename L::Int Int;
        const typename L::Float quotient = L::MulF(L::ToFloat(texels), m_inverse);
        const Int whole = L::Floor(quotient);
        Int wrapped = L::Sub32(texels, L::Truncate(L::MulF(L::ToFloat(whole), m_periodF)));
        wrapped = L::Sub32(wrapped, L::AndNot(L::Greater32(m_period, wrapped), m_period));
        if (!m_mirror)
            return wrapped;
        const Int back = L::Greater32(m_size, wrapped);
        return L::Or(L::And(back, wrapped), L::AndNot(back, L::Sub32(m_last, wrapped)));
    }
};

// The texel under a half group's coordinates along an axis of `size` texels, as
// Wrap(Fixed(coordinate, size) >> 8) gives it. X = coordinate * size alone tells it: X * 256 is exact, so
// Fixed(X) >> 8 is floor(X) held to +/-3906250 (1e9 / 256), NaN giving the low end; under a clamp, X held
// to 0..size - 1 and truncated. A mirror or a repeat of another size wraps that floor (PeriodicWrapLanes);
// Texels() leaves it unwrapped for callers that take the mode as a constant (Exact()).
template <class L> struct NearTexelLanes
{
    bool m_clamp, m_mask; // the lanes are the texels (a clamp, or a repeat of a power of two)
    typename L::Float m_scale, m_low, m_high;
    typename L::Int m_last;
    PeriodicWrapLanes<L> m_periodic;

    NearTexelLanes() = default;
    NearTexelLanes(int size, uint8_t mode)
        : m_clamp(mode != GX_REPEAT && mode != GX_MIRROR),
          m_mask(mode == GX_REPEAT && (size & (size - 1)) == 0), m_scale(L::SetF(static_cast<float>(size))),
          m_low(m_clamp ? L::ZeroF() : L::SetF(-3906250.0f)),
          m_high(m_clamp ? L::SetF(static_cast<float>(size - 1)) : L::SetF(3906250.0f)),
          m_last(L::Set32(size - 1)), m_periodic(size, mode)
    {
    }
    bool Exact() const { return m_clamp || m_mask; }

    typename L::Int operator()(typename L::Float coordinates) const
    {
        if (m_clamp)
            return Texels<true, false>(coordinates);
        return m_mask ? Texels<false, true>(coordinates) : m_periodic(Texels<false, false>(coordinates));
    }

    // The same with the mode a constant: CLAMP (m_clamp) or MASK (m_mask) or neither (not wrapped).
    template <bool CLAMP, bool MASK> typename L::Int Texels(typename L::Float coordinates) const
    {
        // max gives its second operand for NaN.
        const typename L::Float held = L::MinF(L::MaxF(L::MulF(coordinates, m_scale), m_low), m_high);
        typename L::Int texel = L::Truncate(held);
        if constexpr (!CLAMP)
            texel = L::Add32(texel, L::Bits(L::GreaterF(L::ToFloat(texel), held)));
        if constexpr (MASK)
            texel = L::And(texel, m_last);
        return texel;
    }
};

// The LINEAR sample points of a half group's coordinates along an axis of `size` texels: Fixed(coordinate,
// size) - 128, whose >> 8 is the first of the two texels weighed and whose & 255 the second one's weight.
// Wrap() gives the texels' Wrap() in lanes for every mode.
template <class L> struct LinearTexelLanes
{
    bool m_clamp, m_mask;
    typename L::Float m_scale;
    typename L::Int m_last;
    PeriodicWrapLanes<L> m_periodic;

    LinearTexelLanes() = default;
    LinearTexelLanes(int size, uint8_t mode)
        : m_clamp(mode != GX_REPEAT && mode != GX_MIRROR),
          m_mask(mode == GX_REPEAT && (size & (size - 1)) == 0), m_scale(L::SetF(static_cast<float>(size))),
          m_last(L::Set32(size - 1)), m_periodic(size, mode)
    {
    }

    typename L::Int Point(typename L::Float coordinates) const { return PointOfScaled(Scaled(coordinates)); }

    // The coordinates in 1/256 texels, within +-1e9 (NaN as the least). A larger one never gives a
    // smaller Point, so the least and greatest of many give the least and greatest of their points.
    typename L::Float Scaled(typename L::Float coordinates) const
    {
        // max gives its second operand for NaN, as the comparison of Fixed does.
        return L::MinF(L::MaxF(L::MulF(L::MulF(coordinates, m_scale), L::SetF(256.0f)), L::SetF(-1.0e9f)),
                       L::SetF(1.0e9f));
    }

    // Point() of coordinates Scaled gave: their floor less half a texel.
    typename L::Int PointOfScaled(typename L::Float scaled) const
    {
        return L::Sub32(L::Floor(scaled), L::Set32(128));
    }

    [[gnu::always_inline]] typename L::Int Wrap(typename L::Int texels) const
    {
        if (m_mask)
            return L::And(texels, m_last);
        if (!m_clamp)
            return m_periodic(texels);
        const typename L::Int low = L::AndNot(L::Greater32(L::Zero(), texels), texels);
        const typename L::Int above = L::Greater32(low, m_last);
        return L::Or(L::And(above, m_last), L::AndNot(above, low));
    }
};

} // namespace gx

#endif
