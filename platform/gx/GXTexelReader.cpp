// The tiled texel readers: a format's level 0 read in place, in lanes, along its tiles' rows (nearest and
// linear samples, the wrap modes worked out per lane).
#include "gx/GXTexture.h"

#include "gx/GXLanes.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace gx
{
#if defined(__SSE2__)
namespace
{
// Where a texel lies in its format's tiled layout: its offset (in bytes, in half bytes for the 4-bit
// formats) is its column's, (x >> COLUMN_BITS) << TILE_SHIFT | (x & COLUMN_MASK) << TEXEL_SHIFT, plus its
// row's, ((y >> ROW_BITS) * tiles a row) << TILE_SHIFT | (y & ROW_MASK) << 3 (a tile's rows are 8 bytes or
// 8 half bytes apart; an RGBA8 tile's A, R half is its first 32 bytes).
struct TiledLayout
{
    int m_columnBits, m_tileShift, m_columnMask, m_texelShift, m_rowBits, m_rowMask;
};

constexpr TiledLayout LayoutOf(TiledTexels format)
{
    switch (format)
    {
    case TiledTexels::RGBA8:
        return {2, 6, 3, 1, 2, 3};
    case TiledTexels::I8:
    case TiledTexels::IA4:
    case TiledTexels::C8:
        return {3, 5, 7, 0, 2, 3};
    case TiledTexels::I4:
    case TiledTexels::C4:
        return {3, 6, 7, 0, 3, 7};
    default:
        return {2, 5, 3, 1, 2, 3}; // 16 bits a texel
    }
}

template <class L>
inline typename L::Int SelectLanes(typename L::Int mask, typename L::Int whereSet, typename L::Int elsewhere)
{
    return L::Or(L::And(mask, whereSet), L::AndNot(mask, elsewhere));
}

// The lowest and the highest of a half group's lanes.
template <class L> inline std::pair<int, int> LaneRange(typename L::Int value)
{
#if defined(__AVX2__)
    if constexpr (L::COUNT == 16)
        return {L::Min32Of(value), L::Max32Of(value)};
    else
    {
        __m128i low = _mm_min_epi32(value, _mm_shuffle_epi32(value, 0x4E));
        __m128i high = _mm_max_epi32(value, _mm_shuffle_epi32(value, 0x4E));
        low = _mm_min_epi32(low, _mm_shuffle_epi32(low, 0xB1));
        high = _mm_max_epi32(high, _mm_shuffle_epi32(high, 0xB1));
        return {_mm_cvtsi128_si32(low), _mm_cvtsi128_si32(high)};
    }
#else
    alignas(16) int32_t lanes[L::COUNT / 2];
    L::Store(lanes, value);
    const auto [low, high] = std::minmax_element(lanes, lanes + L::COUNT / 2);
    return {*low, *high};
#endif
}

// Bilinear() of four texels' 16-bit values (0..255) with the weights 256 - fu, fu across and 256 - fv, fv
// down in each value's lane, in the lane's high byte (WeighedRows takes it). Across, c0 * (256 - fu) + c1 *
// fu stays below 65536; down, (top * (256 - fv) + bottom * fv + 32768) >> 16 is (high + (low >> 8) + 128)
// >> 8 with high and low the weighed sums of the two values' high and of their low bytes, whose sum stays
// below 65536 as high * 256 + low stays below 65280 * 256.
template <class L>
inline typename L::Int BilinearLanes(typename L::Int c00, typename L::Int c10, typename L::Int c01,
                                     typename L::Int c11, typename L::Int across0, typename L::Int across1,
                                     typename L::Int down0, typename L::Int down1)
{
    typedef typename L::Int Int;
    const Int top = L::Add16(L::Mullo16(c00, across0), L::Mullo16(c10, across1));
    const Int bottom = L::Add16(L::Mullo16(c01, across0), L::Mullo16(c11, across1));
    const Int byte = L::Set16(255);
    const Int high =
        L::Add16(L::Mullo16(L::ShiftRight16(top, 8), down0), L::Mullo16(L::ShiftRight16(bottom, 8), down1));
    const Int low = L::Add16(L::Mullo16(L::And(top, byte), down0), L::Mullo16(L::And(bottom, byte), down1));
    return L::Add16(L::Add16(high, L::ShiftRight16(low, 8)), L::Set16(128));
}

// The table rows r, g, b, a (16-bit lanes, the halves as Packs32 joins them) of two halves' weighed pairs
// (BilinearLanes: each value in its 16-bit lane's high byte).
template <class L>
inline void WeighedRows(const TexelPairs<L>& first, const TexelPairs<L>& second, typename L::Int* rows)
{
#if defined(__AVX2__)
    // A half's pairs' bytes 1, 5, 9, 13 (the first values) as the 16-bit lanes of each 128 bits' low 64, its
    // bytes 3, 7, 11, 15 as those of the high 64: the halves' low 64 bits side by side are a row's, as are
    // their high ones.
    const __m128i values = _mm_setr_epi8(1, -1, 5, -1, 9, -1, 13, -1, 3, -1, 7, -1, 11, -1, 15, -1);
    if constexpr (L::COUNT == 16)
    {
        const __m256i pick = _mm256_broadcastsi128_si256(values);
        const __m256i rb[2] = {_mm256_shuffle_epi8(first.m_rb, pick), _mm256_shuffle_epi8(second.m_rb, pick)};
        const __m256i ga[2] = {_mm256_shuffle_epi8(first.m_ga, pick), _mm256_shuffle_epi8(second.m_ga, pick)};
        rows[0] = _mm256_unpacklo_epi64(rb[0], rb[1]), rows[2] = _mm256_unpackhi_epi64(rb[0], rb[1]);
        rows[1] = _mm256_unpacklo_epi64(ga[0], ga[1]), rows[3] = _mm256_unpackhi_epi64(ga[0], ga[1]);
    }
    else
    {
        const __m128i rb[2] = {_mm_shuffle_epi8(first.m_rb, values), _mm_shuffle_epi8(second.m_rb, values)};
        const __m128i ga[2] = {_mm_shuffle_epi8(first.m_ga, values), _mm_shuffle_epi8(second.m_ga, values)};
        rows[0] = _mm_unpacklo_epi64(rb[0], rb[1]), rows[2] = _mm_unpackhi_epi64(rb[0], rb[1]);
        rows[1] = _mm_unpacklo_epi64(ga[0], ga[1]), rows[3] = _mm_unpackhi_epi64(ga[0], ga[1]);
    }
#else
    const typename L::Int byte = L::Set32(255);
    auto low = [&](typename L::Int a, typename L::Int b)
    { return L::Packs32(L::And(L::ShiftRight32(a, 8), byte), L::And(L::ShiftRight32(b, 8), byte)); };
    auto high = [](typename L::Int a, typename L::Int b)
    { return L::Packs32(L::ShiftRight32(a, 24), L::ShiftRight32(b, 24)); };
    rows[0] = low(first.m_rb, second.m_rb), rows[2] = high(first.m_rb, second.m_rb);
    rows[1] = low(first.m_ga, second.m_ga), rows[3] = high(first.m_ga, second.m_ga);
#endif
}
} // namespace

template <class L> bool TiledTexelReader<L>::Prepare(const TextureView& view)
{
    m_level = nullptr;
    TileShape shape;
    if (view.m_tiled == TiledTexels::NONE || !GetTileShape(view.m_format, &shape))
        return false;
    m_format = view.m_tiled;
    if (m_format == TiledTexels::C4 || m_format == TiledTexels::C8 || m_format == TiledTexels::C14X2)
    {
        static const uint32_t s_noEntries[1] = {0};
        const Palette* palette = view.m_palette;
        if (palette && palette->m_texels.size() != palette->m_entries.size() + 1)
            return false; // not decoded
        m_palette = palette ? palette->m_texels.data() : s_noEntries;
        m_paletteLast = palette ? static_cast<int>(palette->m_entries.size()) : 0;
    }
    const int width = view.m_widths[0], height = view.m_heights[0];
    m_levelBytes = static_cast<int>(LevelSize(view.m_format, width, height));
    m_tilesPerRow = L::Set32((width + shape.m_width - 1) / shape.m_width);
    m_decoded = nullptr;
    m_uniform = nullptr;
    m_texelCount = width * height;
    m_width = L::Set32(width);
    m_s = LinearTexelLanes<L>(width, view.m_wrapS);
    m_t = LinearTexelLanes<L>(height, view.m_wrapT);
    m_level = view.m_levels[0];
    WithFormat(
        [&](auto format)
        {
            m_linearOfFormat[0] = &TiledTexelReader::LinearOf<decltype(format)::value, 1>;
            m_linearOfFormat[1] = &TiledTexelReader::LinearOf<decltype(format)::value, 2>;
            m_nearestPairsOfFormat = &TiledTexelReader::NearestPairsOf<decltype(format)::value>;
        });
    return true;
}

// The texels at a half's offsets (TiledLayout). A 16-bit texel is read as the half of the aligned word
// that holds it, which lies inside its tile; an indexed one's entry past the palette reads 0.
template <class L> template <TiledTexels FORMAT> TexelPairs<L> TiledTexelReader<L>::Texels(Int offset) const
{
    const Int byte = L::Set32(255);
    auto pair = [](Int low, Int high) { return L::Or(low, L::ShiftLeft32(high, 16)); };
    if constexpr (FORMAT == TiledTexels::RGBA8)
    {
        // A, R at the offset in the 64-byte tile, G, B 32 further on: the low half of the word at the offset
        // and the high half of the word 30 further on.
        const Int ar = L::Gather(m_level, offset), gb = L::Gather(m_level, L::Add32(offset, L::Set32(30)));
        return {pair(L::And(L::ShiftRight32(ar, 8), byte), L::ShiftRight32(gb, 24)),
                pair(L::And(L::ShiftRight32(gb, 16), byte), L::And(ar, byte))};
    }
    else if constexpr (FORMAT == TiledTexels::I8 || FORMAT == TiledTexels::IA4 || FORMAT == TiledTexels::C8)
        return Decode<FORMAT>(L::GatherBytes(m_level, offset, m_levelBytes));
    else if constexpr (FORMAT == TiledTexels::I4 || FORMAT == TiledTexels::C4)
    {
        // The first texel of a byte in its high half.
        const Int value = L::GatherBytes(m_level, L::ShiftRight32(offset, 1), m_levelBytes);
        const Int first = L::Equal32(L::And(offset, L::Set32(1)), L::Zero());
        return Decode<FORMAT>(SelectLanes<L>(first, L::ShiftRight32(value, 4), L::And(value, L::Set32(15))));
    }
    else
    {
        const Int word = L::Gather(m_level, L::AndNot(L::Set32(3), offset));
        const Int lowHalf = L::Equal32(L::And(offset, L::Set32(2)), L::Zero());
        return Decode<FORMAT>(L::And(SelectLanes<L>(lowHalf, word, L::ShiftRight32(word, 16)), L::Set32(0xFFFF)));
    }
}

// The texels of their values as the layout holds them (a byte, a nibble, or a 16-bit texel's two bytes, the
// first in the low byte), of every format but RGBA8.
template <class L> template <TiledTexels FORMAT> TexelPairs<L> TiledTexelReader<L>::Decode(Int value) const
{
    const Int byte = L::Set32(255);
    auto fives = [](Int value) { return L::Or(L::ShiftLeft32(value, 3), L::ShiftRight32(value, 2)); };
    auto fours = [](Int value) { return L::Or(L::ShiftLeft32(value, 4), value); };
    auto pair = [](Int low, Int high) { return L::Or(low, L::ShiftLeft32(high, 16)); };
    auto intensity = [&](Int i, Int alpha) -> TexelPairs<L> {
        return {pair(i, i), pair(i, alpha)};
    };
    auto entries = [&](Int index) -> TexelPairs<L>
    {
        const Int last = L::Set32(m_paletteLast);
        const Int texels = L::GatherTexels(m_palette, SelectLanes<L>(L::Greater32(index, last), last, index),
                                           m_paletteLast + 1);
        const Int pairs = L::Set32(0x00FF00FF);
        return {L::And(texels, pairs), L::And(L::ShiftRight32(texels, 8), pairs)};
    };
    if constexpr (FORMAT == TiledTexels::I8)
        return intensity(value, value);
    else if constexpr (FORMAT == TiledTexels::IA4)
        return intensity(fours(L::And(value, L::Set32(15))), fours(L::ShiftRight32(value, 4)));
    else if constexpr (FORMAT == TiledTexels::C8 || FORMAT == TiledTexels::C4)
        return entries(value);
    else if constexpr (FORMAT == TiledTexels::I4)
        return intensity(fours(value), fours(value));
    else
    {
        const Int bytes = value;
        if constexpr (FORMAT == TiledTexels::IA8) // A, then I
            return intensity(L::ShiftRight32(bytes, 8), L::And(bytes, byte));
        const Int big = L::Or(L::ShiftLeft32(L::And(bytes, byte), 8), L::ShiftRight32(bytes, 8)); // big-endian
        const Int five = L::Set32(31);
        if constexpr (FORMAT == TiledTexels::C14X2)
            return entries(L::And(big, L::Set32(0x3FFF)));
        else if constexpr (FORMAT == TiledTexels::RGB565)
        {
            const Int g = L::And(L::ShiftRight32(big, 5), L::Set32(63));
            return {pair(fives(L::ShiftRight32(big, 11)), fives(L::And(big, five))),
                    pair(L::Or(L::ShiftLeft32(g, 2), L::ShiftRight32(g, 4)), byte)};
        }
        else
        {
            // RGB5A3: opaque RGB555 where the top bit is set, else ARGB3444.
            const TexelPairs<L> opaque = {
                pair(fives(L::And(L::ShiftRight32(big, 10), five)), fives(L::And(big, five))),
                pair(fives(L::And(L::ShiftRight32(big, 5), five)), byte)};
            const Int four = L::Set32(15);
            auto nibble = [&](int shift) { return fours(L::And(L::ShiftRight32(big, shift), four)); };
            const Int a = L::And(L::ShiftRight32(big, 12), L::Set32(7));
            const Int alpha = L::Or(L::Or(L::ShiftLeft32(a, 5), L::ShiftLeft32(a, 2)), L::ShiftRight32(a, 1));
            const TexelPairs<L> translucent = {pair(nibble(8), nibble(0)), pair(nibble(4), alpha)};
            const Int clear = L::Equal32(L::And(big, L::Set32(0x8000)), L::Zero());
            return {SelectLanes<L>(clear, translucent.m_rb, opaque.m_rb),
                    SelectLanes<L>(clear, translucent.m_ga, opaque.m_ga)};
        }
    }
}

template <class L>
template <TiledTexels FORMAT>
typename L::Int TiledTexelReader<L>::ColumnOffset(Int x) const
{
    constexpr TiledLayout LAYOUT = LayoutOf(FORMAT);
    return L::Or(L::ShiftLeft32(L::ShiftRight32(x, LAYOUT.m_columnBits), LAYOUT.m_tileShift),
                 L::ShiftLeft32(L::And(x, L::Set32(LAYOUT.m_columnMask)), LAYOUT.m_texelShift));
}

template <class L> template <TiledTexels FORMAT> typename L::Int TiledTexelReader<L>::RowOffset(Int y) const
{
    constexpr TiledLayout LAYOUT = LayoutOf(FORMAT);
    return L::Or(
        L::ShiftLeft32(L::Madd16(L::ShiftRight32(y, LAYOUT.m_rowBits), m_tilesPerRow), LAYOUT.m_tileShift),
        L::ShiftLeft32(L::And(y, L::Set32(LAYOUT.m_rowMask)), 3));
}

#if defined(__AVX2__)
namespace
{
// Sixteen texels of a texel row read from the rows of consecutive tiles from `at` (a tile row holds eight
// bytes: four RGBA8 texels' A, R bytes, with their G, B bytes 32 further on; four 16-bit texels; eight of
// 8 bits): texels 0..7 and 8..15, a value each as the layout holds it (RGBA8 as A | R << 8 | G << 16 |
// B << 24). Only the first `tiles` tiles are read (the row's last ones): the texels of the others are
// those of the first again.
struct TileRowTexels
{
    __m256i m_low, m_high;
};

template <TiledTexels FORMAT> constexpr int TILE_ROW_TEXELS = LayoutOf(FORMAT).m_columnMask + 1;
template <TiledTexels FORMAT> constexpr int TILE_BYTES = 1 << LayoutOf(FORMAT).m_tileShift;

// The eight bytes of a texel row in tile `tile` from `at` (in the first again for a tile past the `tiles`).
template <TiledTexels FORMAT> inline __m128i TileRowBytes(const uint8_t* at, int tiles, int tile)
{
    tile = tile < tiles ? tile : 0;
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + TILE_BYTES<FORMAT> * tile));
}

template <TiledTexels FORMAT> inline TileRowTexels LoadTileRow(const uint8_t* at, int tiles)
{
    auto bytes = [&](int tile) { return TileRowBytes<FORMAT>(at, tiles, tile); };
    if constexpr (FORMAT == TiledTexels::RGBA8)
    {
        auto tile = [&](int k)
        {
            k = k < tiles ? k : 0;
            return _mm_unpacklo_epi16(bytes(k), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 64 * k + 32)));
        };
        return {_mm256_set_m128i(tile(1), tile(0)), _mm256_set_m128i(tile(3), tile(2))};
    }
    else if constexpr (TILE_ROW_TEXELS<FORMAT> == 8)
        return {_mm256_cvtepu8_epi32(bytes(0)), _mm256_cvtepu8_epi32(bytes(1))};
    else
        return {_mm256_set_m128i(_mm_cvtepu16_epi32(bytes(1)), _mm_cvtepu16_epi32(bytes(0))),
                _mm256_set_m128i(_mm_cvtepu16_epi32(bytes(3)), _mm_cvtepu16_epi32(bytes(2)))};
}

// The values at `index` (0..15) of a row's sixteen.
inline __m256i PickTileRow(const TileRowTexels& row, __m256i index)
{
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(row.m_low, index),
                              _mm256_permutevar8x32_epi32(row.m_high, index),
                              _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7)));
}

// A half group's lanes as the eight of a row's pick, and back (eight lanes, or the first four).
template <class L> inline __m256i WidenHalf(typename L::Int value)
{
    if constexpr (L::COUNT == 16)
        return value;
    else
        return _mm256_castsi128_si256(value);
}
template <class L> inline typename L::Int NarrowHalf(__m256i value)
{
    if constexpr (L::COUNT == 16)
        return value;
    else
        return _mm256_castsi256_si128(value);
}

// The palette entries (r | g << 8 | b << 16 | a << 24, the 0 past the last for indices past it) of a tile
// row's sixteen indexed values (C8's bytes, C14X2's two bytes as the layout holds them), as pairs r | b << 16
// (`rb`) and g | a << 16 (`ga`) of texels 0..7 and 8..15.
template <TiledTexels FORMAT>
inline void RowEntries(const TileRowTexels& row, const uint32_t* palette, int last, __m256i rb[2], __m256i ga[2])
{
    const __m256i pairs = _mm256_set1_epi32(0x00FF00FF), lastIndex = _mm256_set1_epi32(last);
    const __m256i values[2] = {row.m_low, row.m_high};
    for (int k = 0; k < 2; ++k)
    {
        __m256i index = values[k];
        if constexpr (FORMAT == TiledTexels::C14X2) // big-endian
            index = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(255)), 8),
                                                     _mm256_srli_epi32(index, 8)),
                                     _mm256_set1_epi32(0x3FFF));
        const __m256i texels = Lanes16::GatherTexels(palette, _mm256_min_epi32(index, lastIndex), last + 1);
        rb[k] = _mm256_and_si256(texels, pairs);
        ga[k] = _mm256_and_si256(_mm256_srli_epi32(texels, 8), pairs);
    }
}

// A tile row's sixteen RGB565 or RGB5A3 texels from `at` (the tiles LoadTileRow reads), decoded in 16-bit
// lanes as Decode does into the pairs r | b << 16 (`rb`) and g | a << 16 (`ga`) of texels 0..7 and 8..15.
// The tiles are loaded as texels 0..3, 8..11 and 4..7, 12..15, so that the low interleaves of each
// 128-bit half hold texels 0..7 and the high ones texels 8..15.
template <TiledTexels FORMAT>
inline void DecodedTileRow16(const uint8_t* at, int tiles, __m256i rb[2], __m256i ga[2])
{
    auto bytes = [&](int tile) { return TileRowBytes<FORMAT>(at, tiles, tile); };
    const __m256i value =
        _mm256_set_m128i(_mm_unpacklo_epi64(bytes(1), bytes(3)), _mm_unpacklo_epi64(bytes(0), bytes(2)));
    const __m256i big = _mm256_shuffle_epi8( // big-endian
        value, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                9, 8, 11, 10, 13, 12, 15, 14));
    const __m256i byte = _mm256_set1_epi16(255), five = _mm256_set1_epi16(31);
    auto fives = [](__m256i v) { return _mm256_or_si256(_mm256_slli_epi16(v, 3), _mm256_srli_epi16(v, 2)); };
    __m256i r, g, b, a;
    if constexpr (FORMAT == TiledTexels::RGB565)
    {
        const __m256i six = _mm256_and_si256(_mm256_srli_epi16(big, 5), _mm256_set1_epi16(63));
        r = fives(_mm256_srli_epi16(big, 11));
        g = _mm256_or_si256(_mm256_slli_epi16(six, 2), _mm256_srli_epi16(six, 4));
        b = fives(_mm256_and_si256(big, five));
        a = byte;
    }
    else
    {
        // Opaque RGB555 where the top bit is set, else ARGB3444.
        const __m256i four = _mm256_set1_epi16(15);
        auto nibble = [&](int shift)
        {
            const __m256i v = _mm256_and_si256(_mm256_srli_epi16(big, shift), four);
            return _mm256_or_si256(_mm256_slli_epi16(v, 4), v);
        };
        const __m256i a3 = _mm256_and_si256(_mm256_srli_epi16(big, 12), _mm256_set1_epi16(7));
        const __m256i alpha = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(a3, 5), _mm256_slli_epi16(a3, 2)), _mm256_srli_epi16(a3, 1));
        const __m256i opaque = _mm256_srai_epi16(big, 15);
        r = _mm256_blendv_epi8(nibble(8), fives(_mm256_and_si256(_mm256_srli_epi16(big, 10), five)), opaque);
        g = _mm256_blendv_epi8(nibble(4), fives(_mm256_and_si256(_mm256_srli_epi16(big, 5), five)), opaque);
        b = _mm256_blendv_epi8(nibble(0), fives(_mm256_and_si256(big, five)), opaque);
        a = _mm256_blendv_epi8(alpha, byte, opaque);
    }
    rb[0] = _mm256_unpacklo_epi16(r, b), rb[1] = _mm256_unpackhi_epi16(r, b);
    ga[0] = _mm256_unpacklo_epi16(g, a), ga[1] = _mm256_unpackhi_epi16(g, a);
}

// RGBA8 values as the pairs r | b << 16 and g | a << 16.
inline TexelPairs<Lanes16> Rgba8Pairs(__m256i texel)
{
    const __m256i rb = _mm256_setr_epi8(1, -1, 3, -1, 5, -1, 7, -1, 9, -1, 11, -1, 13, -1, 15, -1, 1, -1, 3, -1, 5,
                                        -1, 7, -1, 9, -1, 11, -1, 13, -1, 15, -1);
    const __m256i ga = _mm256_setr_epi8(2, -1, 0, -1, 6, -1, 4, -1, 10, -1, 8, -1, 14, -1, 12, -1, 2, -1, 0, -1, 6,
                                        -1, 4, -1, 10, -1, 8, -1, 14, -1, 12, -1);
    return {_mm256_shuffle_epi8(texel, rb), _mm256_shuffle_epi8(texel, ga)};
}

// IA8 values (A, then I, as the layout holds them) as the pairs i | i << 16 and i | a << 16.
inline TexelPairs<Lanes16> Ia8Pairs(__m256i texel)
{
    const __m256i rb = _mm256_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1, 1, -1, 1,
                                        -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1);
    const __m256i ga = _mm256_setr_epi8(1, -1, 0, -1, 5, -1, 4, -1, 9, -1, 8, -1, 13, -1, 12, -1, 1, -1, 0,
                                        -1, 5, -1, 4, -1, 9, -1, 8, -1, 13, -1, 12, -1);
    return {_mm256_shuffle_epi8(texel, rb), _mm256_shuffle_epi8(texel, ga)};
}
} // namespace
#endif

template <class L>
template <TiledTexels FORMAT, int HALVES>
[[gnu::always_inline]] inline void TiledTexelReader<L>::LinearOfFormat(Float sLow, Float sHigh, Float tLow,
                                                                      Float tHigh, Int* rows) const
{
    auto columnOffset = [&](Int x) { return ColumnOffset<FORMAT>(x); };
    auto rowOffset = [&](Int y) { return RowOffset<FORMAT>(y); };
    auto texels = [&](Int x, Int y) { return Texels<FORMAT>(L::Add32(x, y)); };
    const Int one = L::Set32(1), full = L::Set16(256), fraction = L::Set32(255);
    // The points of the halves sampled (a group whose run ends in its first half samples that half alone).
    Int u[2], v[2];
    u[0] = m_s.Point(sLow);
    v[0] = m_t.Point(tLow);
    if constexpr (HALVES == 2)
    {
        u[1] = m_s.Point(sHigh);
        v[1] = m_t.Point(tHigh);
    }
    else
        u[1] = u[0], v[1] = v[0];
    const Int column[2] = {L::ShiftRightSigned32(u[0], 8), L::ShiftRightSigned32(u[1], 8)};
    TexelPairs<L> weighed[2];
    if constexpr (L::COUNT == 8) // every half is weighed, which the eight lanes' build does not see
        weighed[0] = weighed[1] = TexelPairs<L>{};
    auto toRows = [&] { WeighedRows<L>(weighed[0], weighed[HALVES - 1], rows); };
    auto weigh = [&](int half, const TexelPairs<L>& c00, const TexelPairs<L>& c10, const TexelPairs<L>& c01,
                     const TexelPairs<L>& c11)
    {
        const Int fu = L::And(u[half], fraction), fv = L::And(v[half], fraction);
        const Int across1 = L::Or(fu, L::ShiftLeft32(fu, 16)), down1 = L::Or(fv, L::ShiftLeft32(fv, 16));
        const Int across0 = L::Sub16(full, across1), down0 = L::Sub16(full, down1);
        weighed[half] = {
            BilinearLanes<L>(c00.m_rb, c10.m_rb, c01.m_rb, c11.m_rb, across0, across1, down0, down1),
            BilinearLanes<L>(c00.m_ga, c10.m_ga, c01.m_ga, c11.m_ga, across0, across1, down0, down1)};
    };
    bool read[2] = {false, false}; // the halves whose samples are found
#if defined(__AVX2__)
    if constexpr (LayoutOf(FORMAT).m_rowBits == 2)
    {
        // A half whose pixels read one pair of texel rows and whose texels' columns, wrapped, lie within
        // sixteen texels of a tile's first: those tiles' rows (as many as the level has from there) are
        // loaded and permutes hand their texels out. Columns inside the level need no wrap; a level at most
        // sixteen texels wide always fits. A half whose rows and columns the other half's tiles hold reads those.
        constexpr int ROW_TEXELS = TILE_ROW_TEXELS<FORMAT>, TILES = 16 / ROW_TEXELS;
        const int tilesPerRow = L::First32(m_tilesPerRow), lastColumn = L::First32(m_s.m_last);
        constexpr unsigned EVERY_LANE = (1u << (L::COUNT / 2)) - 1;
        TileRowTexels top{}, bottom{};
        // With sixteen lanes, formats whose decoding costs more than picking decoded pairs (an indexed one's
        // palette lookup; RGB565's and RGB5A3's fields, decoded sixteen texels at once in 16-bit lanes) have
        // their loaded rows decoded once a load, as pairs r | b << 16 and g | a << 16 ([row][texels 0..7,
        // 8..15]); the others decode what they pick.
        constexpr bool INDEXED = FORMAT == TiledTexels::C8 || FORMAT == TiledTexels::C14X2;
        constexpr bool ROWS_DECODED =
            L::COUNT == 16 && (INDEXED || FORMAT == TiledTexels::RGB565 || FORMAT == TiledTexels::RGB5A3);
        __m256i rowRb[2][2] = {}, rowGa[2][2] = {};
        int loadedRow = 0, loadedTile = -1, loadedTiles = 0;
        // The halves one after the other in line, so that their points and loaded rows stay in registers.
#pragma GCC unroll 2
        for (int half = 0; half < HALVES; ++half)
        {
            const Int row = L::ShiftRightSigned32(v[half], 8);
            const int first = L::First32(row);
            if (L::SignBits32(L::Equal32(row, L::Set32(first))) != EVERY_LANE)
                continue;
            Int left = column[half], right = L::Add32(left, one);
            auto [lowest, highest] = LaneRange<L>(column[half]);
            ++highest;
            if (lowest < 0 || highest > lastColumn)
            {
                left = m_s.Wrap(left);
                right = m_s.Wrap(right);
                const auto [lowLeft, highLeft] = LaneRange<L>(left);
                const auto [lowRight, highRight] = LaneRange<L>(right);
                lowest = std::min(lowLeft, lowRight);
                highest = std::max(highLeft, highRight);
            }
            // The tiles the other half loaded serve where they hold this half's columns.
            const bool loaded = first == loadedRow && loadedTile >= 0 && lowest >= loadedTile * ROW_TEXELS &&
                                highest < (loadedTile + loadedTiles) * ROW_TEXELS;
            const int tile = loaded ? loadedTile : lowest / ROW_TEXELS;
            if (!loaded)
            {
                if (highest - tile * ROW_TEXELS >= 16)
                    continue;
                auto tilesAt = [&](int y) { return ((y >> 2) * tilesPerRow + tile) * TILE_BYTES<FORMAT>; };
                const int tiles = std::min(TILES, tilesPerRow - tile);
                // The two rows wrapped together, in the first two lanes.
                const __m128i rows =
                    _mm256_castsi256_si128(WidenHalf<L>(m_t.Wrap(L::Add32(L::Set32(first), L::Iota32()))));
                auto rowStart = [&](int y) { return m_level + tilesAt(y) + (y & 3) * 8; };
                auto rowAt = [&](int y) { return LoadTileRow<FORMAT>(rowStart(y), tiles); };
                if constexpr (ROWS_DECODED && INDEXED)
                {
                    const TileRowTexels loadedRows[2] = {rowAt(_mm_cvtsi128_si32(rows)),
                                                         rowAt(_mm_extract_epi32(rows, 1))};
                    for (int r = 0; r < 2; ++r)
                        RowEntries<FORMAT>(loadedRows[r], m_palette, m_paletteLast, rowRb[r], rowGa[r]);
                }
                else if constexpr (ROWS_DECODED)
                {
                    DecodedTileRow16<FORMAT>(rowStart(_mm_cvtsi128_si32(rows)), tiles, rowRb[0], rowGa[0]);
                    DecodedTileRow16<FORMAT>(rowStart(_mm_extract_epi32(rows, 1)), tiles, rowRb[1], rowGa[1]);
                }
                else
                {
                    top = rowAt(_mm_cvtsi128_si32(rows));
                    bottom = rowAt(_mm_extract_epi32(rows, 1));
                }
                loadedTile = tile;
                loadedTiles = tiles;
                loadedRow = first;
                // The rows below read the next tile row's lines soon (a texture just copied from the EFB
                // has left the core's caches): as many lines as a load's most tiles hold, a fixed count;
                // past the level's last tile row (or the row's last tile) this asks for nothing it reads.
                const uintptr_t below =
                    reinterpret_cast<uintptr_t>(m_level) + static_cast<uintptr_t>(tilesAt(first + 5));
                for (int k = 0; k < TILES * TILE_BYTES<FORMAT>; k += 64)
                    __builtin_prefetch(reinterpret_cast<const void*>(below + k));
            }
            const Int start = L::Set32(tile * ROW_TEXELS);
            left = L::Sub32(left, start);
            right = L::Sub32(right, start);
            // Columns within the rows' first eight texels are picked from those alone.
            const bool firstEight = highest - tile * ROW_TEXELS < 8;
            auto texelsAt = [&](const TileRowTexels& from, Int index) -> TexelPairs<L>
            {
                const __m256i wide = WidenHalf<L>(index);
                const __m256i picked =
                    firstEight ? _mm256_permutevar8x32_epi32(from.m_low, wide) : PickTileRow(from, wide);
                if constexpr (FORMAT == TiledTexels::RGBA8 || FORMAT == TiledTexels::IA8)
                {
                    const TexelPairs<Lanes16> pairs =
                        FORMAT == TiledTexels::RGBA8 ? Rgba8Pairs(picked) : Ia8Pairs(picked);
                    return {NarrowHalf<L>(pairs.m_rb), NarrowHalf<L>(pairs.m_ga)};
                }
                else
                    return Decode<FORMAT>(NarrowHalf<L>(picked));
            };
            if constexpr (ROWS_DECODED)
            {
                // The pairs at each index of a row's texels 0..7 or 8..15, the choice shared by both rows.
                auto pairsAt = [&](Int index, int row) -> TexelPairs<L>
                {
                    const __m256i wide = WidenHalf<L>(index);
                    const __m256i second = _mm256_cmpgt_epi32(wide, _mm256_set1_epi32(7));
                    auto pick = [&](const __m256i* values)
                    {
                        if (firstEight)
                            return NarrowHalf<L>(_mm256_permutevar8x32_epi32(values[0], wide));
                        return NarrowHalf<L>(_mm256_blendv_epi8(_mm256_permutevar8x32_epi32(values[0], wide),
                                                                _mm256_permutevar8x32_epi32(values[1], wide), second));
                    };
                    return {pick(rowRb[row]), pick(rowGa[row])};
                };
                weigh(half, pairsAt(left, 0), pairsAt(right, 0), pairsAt(left, 1), pairsAt(right, 1));
            }
            else
                weigh(half, texelsAt(top, left), texelsAt(top, right), texelsAt(bottom, left),
                      texelsAt(bottom, right));
            read[half] = true;
        }
        if (read[0] && (HALVES == 1 || read[1]))
            return toRows();
    }
    if constexpr (L::COUNT == 16)
    {
        // A row of a magnified picture drawn upright: every pixel reads the same two texel rows, and the
        // columns span at most eight texels, which two gathers fetch and permutes hand out.
        const int point = L::First32(v[0]);
        bool upright = L::SignBits32(L::Equal32(v[0], L::Set32(point))) == 0xFF;
        Int lowest = column[0], highest = column[0];
        if constexpr (HALVES == 2)
        {
            upright = upright && L::SignBits32(L::Equal32(v[1], L::Set32(point))) == 0xFF;
            lowest = L::Min32(lowest, column[1]);
            highest = L::Max32(highest, column[1]);
        }
        const int first = L::Min32Of(lowest);
        if (upright && L::Max32Of(highest) - first <= 6)
        {
            const Int x = columnOffset(m_s.Wrap(L::Add32(L::Set32(first), L::Iota32())));
            const int row = point >> 8;
            const TexelPairs<L> top = texels(x, rowOffset(m_t.Wrap(L::Set32(row))));
            const TexelPairs<L> bottom = texels(x, rowOffset(m_t.Wrap(L::Set32(row + 1))));
            auto pick = [](const TexelPairs<L>& from, Int index) -> TexelPairs<L> {
                return {L::Permute32(from.m_rb, index), L::Permute32(from.m_ga, index)};
            };
            for (int half = 0; half < HALVES; ++half)
            {
                const Int left = L::Sub32(column[half], L::Set32(first)), right = L::Add32(left, one);
                weigh(half, pick(top, left), pick(top, right), pick(bottom, left), pick(bottom, right));
            }
            return toRows();
        }
    }
#endif
    // In line, as the rows' halves above.
#pragma GCC unroll 2
    for (int half = 0; half < HALVES; ++half)
    {
        if (read[half])
            continue;
        const Int row = L::ShiftRightSigned32(v[half], 8);
        if (m_decoded)
        {
            // The decoded texels (r | g << 8 | b << 16 | a << 24) at y * width + x: the pairs are their
            // bytes 0, 2 and 1, 3.
            const Int x0 = m_s.Wrap(column[half]), x1 = m_s.Wrap(L::Add32(column[half], one));
            const Int y0 = L::Madd16(m_t.Wrap(row), m_width);
            const Int y1 = L::Madd16(m_t.Wrap(L::Add32(row, one)), m_width);
            const Int pairs = L::Set32(0x00FF00FF);
            auto decoded = [&](Int x, Int y) -> TexelPairs<L>
            {
                const Int texel = L::GatherTexels(m_decoded, L::Add32(x, y), m_texelCount);
                return {L::And(texel, pairs), L::And(L::ShiftRight32(texel, 8), pairs)};
            };
            weigh(half, decoded(x0, y0), decoded(x1, y0), decoded(x0, y1), decoded(x1, y1));
            continue;
        }
        const Int x0 = columnOffset(m_s.Wrap(column[half]));
        const Int x1 = columnOffset(m_s.Wrap(L::Add32(column[half], one)));
        const Int y0 = rowOffset(m_t.Wrap(row));
        const Int y1 = rowOffset(m_t.Wrap(L::Add32(row, one)));
        weigh(half, texels(x0, y0), texels(x1, y0), texels(x0, y1), texels(x1, y1));
    }
    toRows();
}

template <class L>
template <TiledTexels FORMAT, int HALVES>
void TiledTexelReader<L>::LinearOf(const TiledTexelReader& reader, Float sLow, Float sHigh, Float tLow, Float tHigh,
                                   Int* rows)
{
    reader.LinearOfFormat<FORMAT, HALVES>(sLow, sHigh, tLow, tHigh, rows);
}

template <class L>
template <TiledTexels FORMAT>
bool TiledTexelReader<L>::UniformOfFormat(Int lowColumns, Int highColumns, Int lowRows, Int highRows,
                                          TexelPairs<L>* pairs) const
{
    constexpr TiledLayout LAYOUT = LayoutOf(FORMAT);
    // The least and the greatest of the texels' columns (rows) along an axis: the first ones' and the next
    // ones', clamped where one lies past the level's edge; a wrap of another mode reads texels between
    // them as well as others.
    auto span = [&](const LinearTexelLanes<L>& axis, Int lows, Int highs, int* low, int* high)
    {
        const int lowest = LaneRange<L>(lows).first, highest = LaneRange<L>(highs).second + 1;
        const int last = L::First32(axis.m_last);
        if ((lowest < 0 || highest > last) && !axis.m_clamp)
            return false;
        *low = std::clamp(lowest, 0, last), *high = std::clamp(highest, 0, last);
        return true;
    };
    int left, right, top, bottom;
    if (!span(m_s, lowColumns, highColumns, &left, &right) || !span(m_t, lowRows, highRows, &top, &bottom))
        return false;
    const int64_t value = m_uniform->ValueOf(left >> LAYOUT.m_columnBits, right >> LAYOUT.m_columnBits,
                                             top >> LAYOUT.m_rowBits, bottom >> LAYOUT.m_rowBits);
    if (value < 0)
        return false;
    const int bits = static_cast<int>(value);
    if constexpr (FORMAT == TiledTexels::RGBA8) // A | R << 8 | G << 16 | B << 24
        *pairs = {L::Set32((bits >> 8 & 255) | (bits >> 24 & 255) << 16),
                  L::Set32((bits >> 16 & 255) | (bits & 255) << 16)};
    else
        *pairs = Decode<FORMAT>(L::Set32(bits));
    return true;
}

template <class L>
bool TiledTexelReader<L>::Uniform(Int lowColumns, Int highColumns, Int lowRows, Int highRows,
                                  TexelPairs<L>* pairs) const
{
    bool uniform = false;
    WithFormat(
        [&](auto format) {
            uniform =
                UniformOfFormat<decltype(format)::value>(lowColumns, highColumns, lowRows, highRows, pairs);
        });
    return uniform;
}

template <class L>
template <TiledTexels FORMAT>
void TiledTexelReader<L>::NearestOfFormat(const int* xs, const int* ys, int n, uint32_t* out) const
{
    constexpr int HALF = L::COUNT / 2;
    for (int i = 0; i < n; i += HALF)
    {
        const int count = n - i < HALF ? n - i : HALF;
        Int x, y;
        if (count == HALF)
            x = L::Load(xs + i), y = L::Load(ys + i);
        else
        {
            alignas(32) int xPart[HALF] = {}, yPart[HALF] = {};
            std::copy(xs + i, xs + i + count, xPart);
            std::copy(ys + i, ys + i + count, yPart);
            x = L::Load(xPart), y = L::Load(yPart);
        }
        const TexelPairs<L> texels = Texels<FORMAT>(L::Add32(ColumnOffset<FORMAT>(x), RowOffset<FORMAT>(y)));
        L::StoreFirst(out + i, count, L::Or(texels.m_rb, L::ShiftLeft32(texels.m_ga, 8)));
    }
}

// job(format) with the reader's format as a constant.
template <class L> template <class Job> void TiledTexelReader<L>::WithFormat(const Job& job) const
{
    switch (m_format)
    {
    case TiledTexels::RGBA8:
        return job(std::integral_constant<TiledTexels, TiledTexels::RGBA8>());
    case TiledTexels::I8:
        return job(std::integral_constant<TiledTexels, TiledTexels::I8>());
    case TiledTexels::IA8:
        return job(std::integral_constant<TiledTexels, TiledTexels::IA8>());
    case TiledTexels::RGB565:
        return job(std::integral_constant<TiledTexels, TiledTexels::RGB565>());
    case TiledTexels::RGB5A3:
        return job(std::integral_constant<TiledTexels, TiledTexels::RGB5A3>());
    case TiledTexels::I4:
        return job(std::integral_constant<TiledTexels, TiledTexels::I4>());
    case TiledTexels::IA4:
        return job(std::integral_constant<TiledTexels, TiledTexels::IA4>());
    case TiledTexels::C4:
        return job(std::integral_constant<TiledTexels, TiledTexels::C4>());
    case TiledTexels::C8:
        return job(std::integral_constant<TiledTexels, TiledTexels::C8>());
    case TiledTexels::C14X2:
        return job(std::integral_constant<TiledTexels, TiledTexels::C14X2>());
    default:
        return;
    }
}

template <class L> void TiledTexelReader<L>::Nearest(const int* xs, const int* ys, int n, uint32_t* out) const
{
    WithFormat([&](auto format) { NearestOfFormat<decltype(format)::value>(xs, ys, n, out); });
}

template <class L>
template <TiledTexels FORMAT>
void TiledTexelReader<L>::NearestPairsOf(const TiledTexelReader& reader, const Int* pairs, TexelPairs<L>* texels)
{
    const Int column = L::Set32(0xFFFF);
    for (int half = 0; half < 2; ++half)
        texels[half] =
            reader.Texels<FORMAT>(L::Add32(reader.ColumnOffset<FORMAT>(L::And(pairs[half], column)),
                                           reader.RowOffset<FORMAT>(L::ShiftRight32(pairs[half], 16))));
}

template class TiledTexelReader<Lanes8>;
#if defined(__AVX2__)
template class TiledTexelReader<Lanes16>;
#endif
#endif

} // namespace gx
