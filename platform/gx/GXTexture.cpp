// Texture objects, palettes, texel decoding of every texture format and sampling.
#include "gx/GXTexture.h"

#include "gx/GXLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <type_traits>
#include <utility>

namespace gx
{
namespace
{

// Packs red into the low byte and alpha into the top one. SampleSpan unpacks the channels in this
// order, and CMPR decoding relies on alpha being bits 24 to 31. Nothing is masked, so each
// argument must already lie in 0..255 or it spills into the next channel.
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

// Fills the low bits with a copy of the top ones, so that the ends of the range map exactly: 0
// stays 0 and 31 becomes 248 | 7 = 255. A plain shift would leave full white at 248.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
// 17 is 0x11, so the multiplication writes the four bits into both halves of the byte: 15 gives
// 255.
inline uint32_t Expand4(uint32_t v) { return v * 17; }
// The three bits are repeated until the byte is full: 5 (binary 101) gives 160 | 20 | 2 = 182, and
// 7 gives 255.
inline uint32_t Expand3(uint32_t v) { return (v << 5) | (v << 2) | (v >> 1); }

// Joins the bytes one by one with the high byte first, so the result depends on neither the host's
// byte order nor the alignment of the address.
inline uint16_t Be16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

uint32_t DecodeRGB565(uint16_t v)
{
    return Pack(Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31), 255);
}

uint32_t DecodeRGB5A3(uint16_t v)
{
    // The top bit of each texel selects its layout. Set, the texel is opaque with 5 bits a
    // channel; clear, it has 3 bits of alpha and 4 bits a channel. So 0x7FFF is opaque white
    // (alpha bits 7), while 0x0F00 is red with alpha 0.
    if (v & 0x8000)
        return Pack(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), 255);
    return Pack(Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15), Expand3((v >> 12) & 7));
}

uint32_t DecodePaletteValue(uint8_t format, uint16_t v)
{
    // The high byte of an IA8 entry is alpha and the low one intensity, the same split as in
    // FetchIA8. A format that is neither IA8 nor RGB565 is read as RGB5A3.
    switch (format)
    {
    case GX_TL_IA8: return Pack(v & 255, v & 255, v & 255, v >> 8);
    case GX_TL_RGB565: return DecodeRGB565(v);
    default: return DecodeRGB5A3(v);
    }
}

uint32_t DecodePaletteEntry(const Palette* palette, uint32_t index)
{
    // A missing palette or an index past its end reads as transparent black rather than failing,
    // so an indexed texture can be sampled with a palette that is too short.
    if (!palette || index >= palette->m_entries.size())
        return 0;
    return DecodePaletteValue(palette->m_format, palette->m_entries[index]);
}

// Offset of the tile holding (x, y) and the texel's index inside the tile.
template <int TW, int TH, int BYTES> inline const uint8_t* Tile(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y)
{
    // Rounds up, because a row whose width is not a multiple of TW still ends in a whole stored
    // tile: a width of 10 with tiles 4 wide takes 3 tiles.
    const uint32_t tilesPerRow = (width + TW - 1) / TW;
    // Tiles lie row after row, each BYTES long. With 4 x 4 tiles of 32 bytes and a width of 10,
    // texel (5, 6) is in tile 1 * 3 + 1 = 4, at byte 128. The callers add the texel's place inside
    // the tile themselves.
    return level + ((y / TH) * tilesPerRow + x / TW) * BYTES;
}

uint32_t FetchI4(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    const uint8_t* tile = Tile<8, 8, 32>(level, width, x, y);
    const uint32_t index = (y & 7) * 8 + (x & 7);
    // Two texels share a byte, the left one in the high half: index 0 shifts by 4 and index 1 by
    // 0.
    const uint32_t i = Expand4((tile[index / 2] >> ((index & 1) ? 0 : 4)) & 15);
    // Intensity is copied to alpha too, so a black texel of an I4 texture is also fully
    // transparent.
    return Pack(i, i, i, i);
}

uint32_t FetchI8(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    const uint32_t i = Tile<8, 4, 32>(level, width, x, y)[(y & 3) * 8 + (x & 7)];
    return Pack(i, i, i, i);
}

uint32_t FetchIA4(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    const uint8_t v = Tile<8, 4, 32>(level, width, x, y)[(y & 3) * 8 + (x & 7)];
    const uint32_t i = Expand4(v & 15);
    // The high half of the byte is alpha and the low half intensity.
    return Pack(i, i, i, Expand4(v >> 4));
}

uint32_t FetchIA8(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    const uint8_t* at = Tile<4, 4, 32>(level, width, x, y) + ((y & 3) * 4 + (x & 3)) * 2;
    // Alpha is stored first, intensity second.
    return Pack(at[1], at[1], at[1], at[0]);
}

uint32_t FetchRGB565(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    return DecodeRGB565(Be16(Tile<4, 4, 32>(level, width, x, y) + ((y & 3) * 4 + (x & 3)) * 2));
}

uint32_t FetchRGB5A3(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    return DecodeRGB5A3(Be16(Tile<4, 4, 32>(level, width, x, y) + ((y & 3) * 4 + (x & 3)) * 2));
}

uint32_t FetchRGBA8(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    // A tile is 64 bytes in two halves: 16 pairs of alpha and red, then 16 pairs of green and blue
    // 32 bytes further on. For texel (1, 2), `at` is (2 * 4 + 1) * 2 = 18, so alpha is byte 18,
    // red 19, green 50 and blue 51.
    const uint8_t* tile = Tile<4, 4, 64>(level, width, x, y);
    const uint32_t at = ((y & 3) * 4 + (x & 3)) * 2;
    return Pack(tile[at + 1], tile[32 + at], tile[33 + at], tile[at]);
}

uint32_t FetchC4(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette* palette)
{
    const uint8_t* tile = Tile<8, 8, 32>(level, width, x, y);
    const uint32_t index = (y & 7) * 8 + (x & 7);
    return DecodePaletteEntry(palette, (tile[index / 2] >> ((index & 1) ? 0 : 4)) & 15);
}

uint32_t FetchC8(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette* palette)
{
    return DecodePaletteEntry(palette, Tile<8, 4, 32>(level, width, x, y)[(y & 3) * 8 + (x & 7)]);
}

uint32_t FetchC14X2(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette* palette)
{
    // Only the low 14 bits are the index; the top two are masked off, as they would otherwise push
    // it past the end of the palette.
    return DecodePaletteEntry(palette, Be16(Tile<4, 4, 32>(level, width, x, y) + ((y & 3) * 4 + (x & 3)) * 2) & 0x3FFF);
}

uint32_t FetchCMPR(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    const uint8_t* tile = Tile<8, 8, 32>(level, width, x, y);
    // The 8 x 8 tile holds four 4 x 4 blocks of 8 bytes, left to right and then down. Texel (5, 2)
    // is in the second one, at byte 8, and texel (1, 6) in the third, at byte 16.
    const uint8_t* block = tile + (((y & 7) / 4) * 2 + (x & 7) / 4) * 8;
    const uint16_t c0 = Be16(block), c1 = Be16(block + 2);
    // After the two colours comes one byte for each row of the block, with the leftmost texel in
    // its top two bits: column 0 shifts by 6, column 3 by 0.
    const uint32_t index = (block[4 + (y & 3)] >> (6 - 2 * (x & 3))) & 3;
    const uint32_t a = DecodeRGB565(c0), b = DecodeRGB565(c1);
    if (index < 2)
        return index == 0 ? a : b;
    uint32_t out = 0;
    // Stops before bit 24: only the three colour channels are blended, and alpha is set below.
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        uint32_t value;
        // The order of the two stored 16-bit colours selects the mode, so it is the raw values
        // that are compared, not the decoded ones. With c0 > c1, indices 2 and 3 are blends at one
        // and two thirds: channels 255 and 0 give 170 and 85. Otherwise index 2 is the midpoint
        // and index 3 is transparent black.
        if (c0 > c1)
            value = index == 2 ? (2 * ca + cb) / 3 : (ca + 2 * cb) / 3;
        else
            value = index == 2 ? (ca + cb) / 2 : 0;
        out |= value << shift;
    }
    const bool transparent = c0 <= c1 && index == 3;
    return out | (transparent ? 0u : 255u << 24);
}

uint32_t FetchZ8(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    return FetchI8(level, width, x, y, nullptr);
}

uint32_t FetchZ24X8(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y, const Palette*)
{
    // Same split tile as RGBA8, so the bytes land in the same channels. TiledFormat and
    // GetTileShape also treat the two formats alike, and a change to one layout has to be made in
    // all three places.
    const uint8_t* tile = Tile<4, 4, 64>(level, width, x, y);
    const uint32_t at = ((y & 3) * 4 + (x & 3)) * 2;
    return Pack(tile[at + 1], tile[32 + at], tile[33 + at], tile[at]);
}

TexelFetch FetchFor(uint32_t format)
{
    // Matches a format with the function that reads one texel of it. The null returned for an
    // unknown format is what makes PrepareTexture refuse the texture, so a new format needs an
    // entry here as well as in GetTileShape, and in TiledFormat if the lane reader can read it.
    switch (format)
    {
    case GX_TF_I4: return FetchI4;
    case GX_TF_I8: return FetchI8;
    case GX_TF_IA4: return FetchIA4;
    case GX_TF_IA8: return FetchIA8;
    case GX_TF_Z16: return FetchIA8; // low depth byte first: the high byte reads as intensity
    case GX_TF_RGB565: return FetchRGB565;
    case GX_TF_RGB5A3: return FetchRGB5A3;
    case GX_TF_RGBA8: return FetchRGBA8;
    case GX_TF_C4: return FetchC4;
    case GX_TF_C8: return FetchC8;
    case GX_TF_C14X2: return FetchC14X2;
    case GX_TF_CMPR: return FetchCMPR;
    case GX_TF_Z8: return FetchZ8;
    case GX_TF_Z24X8: return FetchZ24X8;
    default: return nullptr;
    }
}

inline int Wrap(int coordinate, int size, uint8_t mode)
{
    switch (mode)
    {
    case GX_REPEAT:
    {
        // For a power of two the mask replaces a division and is also right for negative
        // coordinates: -1 & 7 is 7, the last texel of 8.
        if ((size & (size - 1)) == 0)
            return coordinate & (size - 1);
        const int wrapped = coordinate % size;
        // The remainder takes the sign of the coordinate in C++, so a negative one has to be moved
        // up: -1 % 6 is -1 and becomes 5.
        return wrapped < 0 ? wrapped + size : wrapped;
    }
    case GX_MIRROR:
    {
        // A mirrored texture repeats every two sizes, the second half running backwards. With a
        // size of 4, coordinate 5 stays 5 within the period of 8 and gives 8 - 1 - 5 = 2, while -1
        // wraps to 7 and gives 0. The edge texels therefore appear twice in a row.
        const int period = 2 * size;
        int wrapped = (period & (period - 1)) == 0 ? coordinate & (period - 1) : coordinate % period;
        if (wrapped < 0)
            wrapped += period;
        return wrapped < size ? wrapped : period - 1 - wrapped;
    }
    // A mode other than repeat and mirror clamps to the edge texels.
    default: return coordinate < 0 ? 0 : (coordinate >= size ? size - 1 : coordinate);
    }
}

// Texel coordinate in 1/256 texel, kept well inside 32 bits.
inline int Fixed(float coordinate, int size)
{
    float scaled = coordinate * static_cast<float>(size) * 256.0f;
    // The comparison is negated so that a NaN coordinate fails it too and takes the lower limit;
    // converting NaN to int would be undefined. Both limits fit in an int with room left for the
    // later offsets of half a texel and one texel.
    if (!(scaled > -1.0e9f))
        scaled = -1.0e9f;
    if (scaled > 1.0e9f)
        scaled = 1.0e9f;
    const int truncated = static_cast<int>(scaled);
    // The conversion to int cuts towards zero, so one is subtracted where that went up, which
    // makes the result a floor: -0.3 is cut to 0 and becomes -1. Without it, the texels on both
    // sides of coordinate 0 would share a wider cell.
    return truncated - (static_cast<float>(truncated) > scaled ? 1 : 0);
}

// The four texels around a LINEAR sample point weighed: horizontally in pairs of 16-bit lanes, then
// vertically in floats, exact as every product and sum stays below 2^24.
inline uint32_t Bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, int fu, int fv)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto wide = [&](uint32_t texel) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texel)), zero); };
    // Each 32-bit lane holds the weight 256 - fu in its low half and fu in its high half, matching
    // the order in which the unpacking pairs left and right texels. The multiply-add then yields
    // left * (256 - fu) + right * fu for all four channels at once.
    const __m128i across = _mm_set1_epi32((fu << 16) | (256 - fu));
    const __m128 top = _mm_cvtepi32_ps(_mm_madd_epi16(_mm_unpacklo_epi16(wide(c00), wide(c10)), across));
    const __m128 bottom = _mm_cvtepi32_ps(_mm_madd_epi16(_mm_unpacklo_epi16(wide(c01), wide(c11)), across));
    // The two weights multiply to at most 65536, so the largest sum is 255 * 65536 + 32768 =
    // 16744448, just under 2^24. The added 32768 is half of the final divisor and rounds to
    // nearest.
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(top, _mm_set1_ps(static_cast<float>(256 - fv))),
                                             _mm_mul_ps(bottom, _mm_set1_ps(static_cast<float>(fv)))),
                                  _mm_set1_ps(32768.0f));
    const __m128i value = _mm_srli_epi32(_mm_cvttps_epi32(sum), 16);
    // The values are already within 0..255, so the saturating packs only narrow them and put the
    // channels back in Pack's order.
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(value, zero), zero)));
#else
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int top = static_cast<int>((c00 >> shift) & 255) * (256 - fu) + static_cast<int>((c10 >> shift) & 255) * fu;
        const int bottom = static_cast<int>((c01 >> shift) & 255) * (256 - fu) + static_cast<int>((c11 >> shift) & 255) * fu;
        // Does the same sum as the lanes above in integers, and both must give equal texels.
        // Halfway between 0 and 255 (fu 128, fv 0), top is 32640 and the value (8355840 + 32768)
        // >> 16 = 128.
        const int value = (top * (256 - fv) + bottom * fv + 32768) >> 16;
        out |= static_cast<uint32_t>(value) << shift;
    }
    return out;
#endif
}

template <class Fetch>
[[gnu::always_inline]] inline uint32_t SampleLevelWith(const TextureView& view, int level, bool linear, float s,
                                                       float t, Fetch fetch)
{
    // The level must be one that PrepareTexture filled in, as its size and address are used here
    // without a check.
    const int width = view.m_widths[level], height = view.m_heights[level];
    const uint8_t* texels = view.m_levels[level];
    int u = Fixed(s, width), v = Fixed(t, height);
    // Shifting by 8 drops the fraction and rounds down for negative values as well, so the wrap
    // sees the texel the point lies in.
    if (!linear)
        return fetch(texels, width, Wrap(u >> 8, width, view.m_wrapS), Wrap(v >> 8, height, view.m_wrapT),
                     view.m_palette);
    // Texel centres lie at half coordinates, so half a texel (128/256) is taken off to make the
    // whole part the left neighbour and the rest the weight. With a width of 4 and s = 0.5, u goes
    // from 512 to 384: texels 1 and 2, weighed 128 each.
    u -= 128;
    v -= 128;
    // Each neighbour is wrapped on its own, so filtering carries on over the edge: with repeat, a
    // point left of the first centre blends the last texel (x0 = -1) with texel 0.
    const int x0 = Wrap(u >> 8, width, view.m_wrapS), x1 = Wrap((u >> 8) + 1, width, view.m_wrapS);
    const int y0 = Wrap(v >> 8, height, view.m_wrapT), y1 = Wrap((v >> 8) + 1, height, view.m_wrapT);
    return Bilinear(fetch(texels, width, x0, y0, view.m_palette), fetch(texels, width, x1, y0, view.m_palette),
                    fetch(texels, width, x0, y1, view.m_palette), fetch(texels, width, x1, y1, view.m_palette), u & 255,
                    v & 255);
}

uint32_t SampleLevel(const TextureView& view, int level, bool linear, float s, float t)
{
    if (view.m_fetch == FetchRGBA8) // the common format's fetch inlined
        return SampleLevelWith(view, level, linear, s, t, [](auto... at) { return FetchRGBA8(at...); });
    return SampleLevelWith(view, level, linear, s, t, view.m_fetch);
}

uint32_t Average(uint32_t a, uint32_t b, int weight)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        // The weight is b's share in 1/256, and 128 rounds to nearest: from 0 to 255 with weight
        // 64 the result is (16320 + 128) >> 8 = 64.
        const int value = (static_cast<int>((a >> shift) & 255) * (256 - weight) +
                           static_cast<int>((b >> shift) & 255) * weight + 128) >> 8;
        out |= static_cast<uint32_t>(value) << shift;
    }
    return out;
}

} // namespace

// The shapes (width, height, bytes) must agree with the Tile<> arguments of the fetch functions,
// since LevelSize steps from level to level with them. For an unknown format, `shape` is left
// untouched.
bool GetTileShape(uint32_t format, TileShape* shape)
{
    switch (format)
    {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR: *shape = {8, 8, 32}; return true;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8:
    case GX_TF_Z8: *shape = {8, 4, 32}; return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_C14X2:
    case GX_TF_Z16: *shape = {4, 4, 32}; return true;
    case GX_TF_RGBA8:
    case GX_TF_Z24X8: *shape = {4, 4, 64}; return true;
    default: return false;
    }
}

uint32_t LevelSize(uint32_t format, uint32_t width, uint32_t height)
{
    TileShape shape;
    if (!GetTileShape(format, &shape))
        return 0;
    // Both dimensions are rounded up to whole tiles: a 5 x 3 RGBA8 level takes 2 x 1 tiles, 128
    // bytes, and even a 1 x 1 level takes a full tile. An unknown format has size 0.
    return ((width + shape.m_width - 1) / shape.m_width) * ((height + shape.m_height - 1) / shape.m_height) *
           shape.m_bytes;
}

namespace
{
TiledTexels TiledFormat(uint32_t format)
{
    // Groups the formats by how their bits are laid out, so the depth formats share the entry of a
    // colour format. CMPR falls to NONE, which keeps it out of uniform tile lookup and out of
    // decoding for LINEAR views.
    switch (format)
    {
    case GX_TF_I4:
        return TiledTexels::I4;
    case GX_TF_IA4:
        return TiledTexels::IA4;
    case GX_TF_C4:
        return TiledTexels::C4;
    case GX_TF_C8:
        return TiledTexels::C8;
    case GX_TF_C14X2:
        return TiledTexels::C14X2;
    case GX_TF_RGBA8:
    case GX_TF_Z24X8:
        return TiledTexels::RGBA8;
    case GX_TF_I8:
    case GX_TF_Z8:
        return TiledTexels::I8;
    case GX_TF_IA8:
    case GX_TF_Z16:
        return TiledTexels::IA8;
    case GX_TF_RGB565:
        return TiledTexels::RGB565;
    case GX_TF_RGB5A3:
        return TiledTexels::RGB5A3;
    default:
        return TiledTexels::NONE;
    }
}
} // namespace

void DecodePalette(Palette* palette)
{
    // One texel more than there are entries. The last stays 0, the same transparent black that
    // DecodePaletteEntry gives for an index past the end. The texels are worked out only here, so
    // this has to run again after the entries or their format change.
    palette->m_texels.resize(palette->m_entries.size() + 1);
    for (size_t i = 0; i < palette->m_entries.size(); ++i)
        palette->m_texels[i] = DecodePaletteValue(palette->m_format, palette->m_entries[i]);
    palette->m_texels.back() = 0;
}

bool PrepareTexture(const TextureMap& map, TextureView* view)
{
    *view = TextureView{};
    const GXTexObj& object = map.m_object;
    // A map that was not loaded fails quietly, while a loaded one that cannot be read is logged
    // below. The view was reset first, so no level of an earlier texture is left in it after a
    // failure.
    if (!map.m_loaded)
        return false;
    view->m_format = object.m_format;
    view->m_fetch = FetchFor(object.m_format);
    if (!view->m_fetch || !object.m_image || object.m_width == 0 || object.m_height == 0)
    {
        Log("GX: texture map of format %u and size %u x %u cannot be read", object.m_format, object.m_width,
            object.m_height);
        return false;
    }
    const bool indexed = object.m_format == GX_TF_C4 || object.m_format == GX_TF_C8 || object.m_format == GX_TF_C14X2;
    // The view borrows the palette as a raw pointer, and the texels stay in the image's own
    // memory, so the map's palette and the image must both outlive the view. Formats that are not
    // indexed get no palette even if the map has one.
    view->m_palette = indexed ? map.m_palette.get() : nullptr;
    const uint8_t* at = static_cast<const uint8_t*>(object.m_image);
    uint32_t width = object.m_width, height = object.m_height;
    const int maxLevels = object.m_mipmap ? MAX_LEVELS : 1;
    // The levels lie one after the other without gaps, and the chain ends at 1 x 1 or at
    // maxLevels. An 8 x 2 RGB565 image has levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1 at bytes 0, 64, 96
    // and 128.
    while (view->m_levelCount < maxLevels)
    {
        view->m_levels[view->m_levelCount] = at;
        view->m_widths[view->m_levelCount] = static_cast<uint16_t>(width);
        view->m_heights[view->m_levelCount] = static_cast<uint16_t>(height);
        ++view->m_levelCount;
        if (width == 1 && height == 1)
            break;
        // The step needs the size of the level just recorded, so it comes before the halving.
        at += LevelSize(object.m_format, width, height);
        // A side that has reached 1 stays there while the other goes on shrinking; halving it
        // again would give 0.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    view->m_wrapS = object.m_wrapS;
    view->m_wrapT = object.m_wrapT;
    view->m_minFilter = object.m_minFilter;
    view->m_magFilter = object.m_magFilter;
    view->m_minLod = object.m_minLod;
    // Caps the largest LOD at the last level present: with four levels, a limit of 10 becomes 3.
    view->m_maxLod = object.m_maxLod < static_cast<float>(view->m_levelCount - 1) ? object.m_maxLod
                                                                                  : static_cast<float>(view->m_levelCount - 1);
    view->m_lodBias = object.m_lodBias;
    // With one level and equal filters, the LOD cannot change the result. The samplers then skip
    // the work of finding it and read level 0 with the magnification filter.
    view->m_needsLod = view->m_levelCount > 1 || object.m_minFilter != object.m_magFilter;
    view->m_tiled = TiledFormat(object.m_format);
    view->m_valid = true;
    // Large levels are mostly read about once a texel: decoding them first would only add work.
    const bool nearest = !view->m_needsLod && view->m_magFilter == GX_NEAR;
    const uint32_t texels = static_cast<uint32_t>(view->m_widths[0]) * view->m_heights[0];
    // Only a format with its own tiled layout is decoded for LINEAR views, and its size limit is
    // separate from the one for nearest views. A view that needs a LOD satisfies neither
    // condition, so the decoded texels only ever stand for level 0.
    const bool linear = !view->m_needsLod && view->m_magFilter != GX_NEAR && view->m_tiled != TiledTexels::NONE;
    const bool decoded = (nearest && texels <= MAX_DECODED_TEXELS) || (linear && texels <= MAX_LINEAR_DECODED_TEXELS);
    // Bind refuses if these decoded texels already belong to another level. The view is still
    // valid then; m_decoded is just not set, and sampling reads the tiled source. Formats without
    // a palette pass null, so that a change of the map's palette does not cause a mismatch.
    if (decoded && map.m_texels &&
        map.m_texels->Bind(view->m_format, view->m_fetch, view->m_levels[0], view->m_widths[0],
                           view->m_heights[0], indexed ? map.m_palette : nullptr))
        view->m_decoded = map.m_texels.get();
    return true;
}

bool ReadsUniformTiles(const TextureView& view)
{
    // Holds for LINEAR views read straight from their tiles. Once PrepareTexture has attached
    // decoded texels, the tiles are no longer the source and this is false.
    return !view.m_needsLod && view.m_magFilter != GX_NEAR && view.m_tiled != TiledTexels::NONE &&
           !view.m_decoded;
}

UniformTiles::UniformTiles(const TextureView& view)
    : m_level(view.m_levels[0]), m_format(view.m_format), m_width(view.m_widths[0]),
      m_height(view.m_heights[0]), m_tiled(view.m_tiled)
{
}

bool UniformTiles::Holds(const TextureView& view) const
{
    // The tiled layout is not compared, as it follows from the format. The texels are not compared
    // either: new image data at the same address still matches.
    return view.m_levels[0] == m_level && view.m_format == m_format && view.m_widths[0] == m_width &&
           view.m_heights[0] == m_height;
}

bool UniformTiles::Find()
{
    uint8_t expected = EMPTY;
    // The first thread to arrive moves the state from EMPTY to FINDING and does the scan. Others
    // do not wait: they get false while it runs and must read the texture the ordinary way until
    // then. The acquire pairs with the release at the end, so whoever sees FOUND also sees the
    // finished values.
    if (!m_state.compare_exchange_strong(expected, FINDING, std::memory_order_acquire))
        return expected == FOUND;
    TileShape shape{};
    if (!GetTileShape(m_format, &shape)) // every TiledTexels format has its tiles: none is found
        return false;
    m_tilesPerRow = (m_width + shape.m_width - 1) / shape.m_width;
    const int tiles = m_tilesPerRow * ((m_height + shape.m_height - 1) / shape.m_height);
    m_values.resize(static_cast<size_t>(tiles));
    // A tile is one value where its bytes repeat with the period of a texel's (RGBA8: each of its halves, the
    // A, R pairs and the G, B pairs, with that of a pair; 4 bits: a byte's, of two equal halves).
    int uniform = 0;
    // Whether the 32 bytes from `at` repeat their first `PERIOD` (one or two).
    auto repeats = [](const uint8_t* at, auto period)
    {
        constexpr int PERIOD = decltype(period)::value;
#if defined(__AVX2__)
        uint16_t first = at[0];
        if constexpr (PERIOD == 2)
            std::memcpy(&first, at, sizeof(first));
        const __m256i copies = PERIOD == 2 ? _mm256_set1_epi16(static_cast<int16_t>(first))
                                           : _mm256_set1_epi8(static_cast<char>(first));
        // Each equal byte sets one of 32 mask bits, so -1 means that all of them match.
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), copies)) == -1;
#elif defined(__SSE2__)
        // With a period of one, at[PERIOD - 1] is the first byte again, so the same expression
        // fills the lanes for both periods.
        const __m128i first = _mm_set1_epi16(static_cast<int16_t>(at[0] | at[PERIOD - 1] << 8));
        const __m128i equal =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first),
                          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), first));
        return _mm_movemask_epi8(equal) == 0xFFFF;
#else
        // Comparing the block with itself moved by PERIOD checks each byte against the one a
        // period later, which holds throughout only if the first PERIOD bytes repeat.
        return std::memcmp(at, at + PERIOD, static_cast<size_t>(32 - PERIOD)) == 0;
#endif
    };
    // The period is passed as a type, which lets the generic lambda use it as a compile-time
    // constant.
    const std::integral_constant<int, 1> byte;
    const std::integral_constant<int, 2> pair;
    // Every tile's value (valueOf(tile): its value, or -1), a loop for each layout.
    auto scan = [&](auto valueOf)
    {
        const uint8_t* tile = m_level;
        for (int k = 0; k < tiles; ++k, tile += shape.m_bytes)
        {
            // Values are 64 bits wide so that -1 can mark a mixed tile without clashing with any
            // 32-bit texel.
            const int64_t value = valueOf(tile);
            m_values[static_cast<size_t>(k)] = value;
            uniform += value >= 0;
        }
    };
    switch (m_tiled)
    {
    case TiledTexels::RGBA8:
        scan([&](const uint8_t* tile) -> int64_t {
            // The last byte is widened before its shift: 255 << 24 as an int would turn negative
            // and be taken for a mixed tile. The value keeps the bytes in stored order (alpha,
            // red, green, blue from the low end), which is not Pack's order.
            return repeats(tile, pair) && repeats(tile + 32, pair)
                       ? tile[0] | tile[1] << 8 | tile[32] << 16 | static_cast<int64_t>(tile[33]) << 24
                       : -1;
        });
        break;
    case TiledTexels::I8:
    case TiledTexels::IA4:
    case TiledTexels::C8:
        scan([&](const uint8_t* tile) -> int64_t { return repeats(tile, byte) ? tile[0] : -1; });
        break;
    case TiledTexels::I4:
    case TiledTexels::C4:
        // A byte holds two texels here, so its halves must be equal as well: a tile of 0x33 is one
        // value, 3, while a tile of 0x34 repeats but alternates between 3 and 4.
        scan([&](const uint8_t* tile) -> int64_t
             { return repeats(tile, byte) && tile[0] >> 4 == (tile[0] & 15) ? tile[0] & 15 : -1; });
        break;
    default: // 16 bits a texel
        // The first byte goes into the low half, so the value is byte-swapped compared with what
        // Be16 reads from the same place.
        scan([&](const uint8_t* tile) -> int64_t { return repeats(tile, pair) ? tile[0] | tile[1] << 8 : -1; });
        break;
    }
    // True from exactly half upwards: 3 uniform tiles of 6 are enough.
    m_mostly = 2 * uniform >= tiles;
    // Stored last: the release makes the values, the tiles per row and m_mostly visible to a
    // thread that reads FOUND.
    m_state.store(FOUND, std::memory_order_release);
    return true;
}

namespace
{
std::atomic<uint32_t> s_decodedGeneration{0};
} // namespace

void InvalidateDecodedTexels()
{
    // Only moves the counter on; it frees nothing and touches no DecodedTexels. A number read
    // earlier from DecodedTexelsGeneration no longer matches afterwards.
    s_decodedGeneration.fetch_add(1);
}

uint32_t DecodedTexelsGeneration()
{
    return s_decodedGeneration.load();
}

bool DecodedTexels::Bind(uint32_t format, TexelFetch fetch, const uint8_t* level, uint32_t width,
                         uint32_t height, const std::shared_ptr<const Palette>& palette)
{
    // The first call ties the object to one level; later ones only tell whether they mean the same
    // one. The fetch function stands in for the format, so Z16 and IA8 match each other, having
    // the same layout. m_texels is an ordinary pointer without synchronisation, so the first call
    // must be over before other threads use the object.
    if (m_texels)
        return fetch == m_fetch && level == m_level && width == m_width && height == m_height && palette == m_palette;
    m_format = format;
    m_fetch = fetch;
    m_level = level;
    m_width = width;
    m_height = height;
    m_palette = palette;
    m_blocksPerRow = (width + BLOCK_COLUMNS - 1) / BLOCK_COLUMNS;
    // The texels are left uninitialised; the state of its block tells whether a texel may be read
    // yet.
    m_texels.reset(new uint32_t[static_cast<size_t>(width) * height]);
    m_blockCount = m_blocksPerRow * ((height + BLOCK_ROWS - 1) / BLOCK_ROWS);
    // The trailing parentheses set every state to zero, which has to be the value of EMPTY, since
    // DecodeBlock claims a block only from that state.
    m_blocks.reset(new std::atomic<uint8_t>[m_blockCount]());
    return true;
}

void DecodedTexels::DecodeBlock(uint32_t block)
{
    std::atomic<uint8_t>& state = m_blocks[block];
    uint8_t expected = EMPTY;
    // Exactly one thread wins the move from EMPTY to DECODING and does the work. The others wait
    // here until the block is READY, so on return its texels can be read whichever thread decoded
    // them.
    if (!state.compare_exchange_strong(expected, DECODING, std::memory_order_acquire))
    {
        while (state.load(std::memory_order_acquire) != READY)
            std::this_thread::yield();
        return;
    }
    // Blocks are numbered row by row: with 3 blocks a row, block 7 is in row 2, column 1.
    const uint32_t top = block / m_blocksPerRow * BLOCK_ROWS, left = block % m_blocksPerRow * BLOCK_COLUMNS;
    // Blocks at the right and bottom edges are cut off at the level's size, as the buffer holds no
    // padding.
    const uint32_t bottom = std::min(m_height, top + BLOCK_ROWS), right = std::min(m_width, left + BLOCK_COLUMNS);
    DecodeTexels(left, top, right, bottom);
    // Must follow the decoding: the release publishes the texels to threads that read READY with
    // acquire.
    state.store(READY, std::memory_order_release);
    // fetch_add returns the count before the addition, so only the thread finishing the last block
    // sees the total. Its acquire-release ordering gathers the writes of all the blocks before
    // m_complete is published, so one load of that flag is enough to read the whole level.
    if (m_readyBlocks.fetch_add(1, std::memory_order_acq_rel) + 1 == m_blockCount)
        m_complete.store(true, std::memory_order_release);
}

void DecodedTexels::DecodeTexels(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
#if defined(__SSE2__)
    // A row of a block at a time through the lane reader where the format has one.
    TextureView view;
    // Describes level 0 only as far as reading raw texels needs. Wrap modes and filters are not
    // filled in, because the coordinates passed below already lie inside the level.
    view.m_format = m_format;
    view.m_tiled = TiledFormat(m_format);
    view.m_palette = m_palette.get();
    view.m_levels[0] = m_level;
    view.m_widths[0] = static_cast<uint16_t>(m_width);
    view.m_heights[0] = static_cast<uint16_t>(m_height);
    TiledTexelReader<Lanes8> reader;
    if (reader.Prepare(view))
    {
        int xs[BLOCK_COLUMNS], ys[BLOCK_COLUMNS];
        const int n = static_cast<int>(right - left);
        for (int i = 0; i < n; ++i)
            xs[i] = static_cast<int>(left) + i;
        for (uint32_t y = top; y < bottom; ++y)
        {
            // Nearest takes a row for every point, so the whole of `ys` repeats the current one.
            std::fill(ys, ys + n, static_cast<int>(y));
            reader.Nearest(xs, ys, n, &m_texels[y * m_width + left]);
        }
        return;
    }
#endif
    // Formats the lane reader does not take are decoded a texel at a time with the same fetch
    // function the sampler would use, so decoded and direct reads agree.
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x)
            m_texels[y * m_width + x] = m_fetch(m_level, m_width, x, y, m_palette.get());
}

// Returns the whole level in rows of m_width texels, decoding whatever is still missing. It may
// wait for blocks that other threads are working on.
const uint32_t* DecodedTexels::Level()
{
    if (m_complete.load(std::memory_order_acquire))
        return m_texels.get();
    // The shared counter gives each block number out once, so threads calling this together split
    // the work instead of queueing for the same block. Blocks already decoded on demand are
    // skipped, and a number past the end stops the loop.
    for (uint32_t block; (block = m_nextBlock.fetch_add(1, std::memory_order_relaxed)) < m_blockCount;)
        if (m_blocks[block].load(std::memory_order_acquire) != READY)
            DecodeBlock(block);
    // Blocks another thread took (DecodeBlock waits for those it is decoding).
    for (uint32_t block = 0; block < m_blockCount; ++block)
        if (m_blocks[block].load(std::memory_order_acquire) != READY)
            DecodeBlock(block);
    return m_texels.get();
}

uint32_t SampleTexture(const TextureView& view, float s, float t, float lod)
{
    // Without a need for a LOD, the `lod` argument is ignored, bias included.
    if (!view.m_needsLod)
        return SampleLevel(view, 0, view.m_magFilter != GX_NEAR, s, t);
    lod += view.m_lodBias;
    // At or below 0 after the bias the texture is magnified: level 0 with the magnification
    // filter, before the LOD range is applied. A minimum LOD above 0 therefore has no effect here.
    if (lod <= 0.0f)
        return SampleLevel(view, 0, view.m_magFilter != GX_NEAR, s, t);
    lod = lod < view.m_minLod ? view.m_minLod : (lod > view.m_maxLod ? view.m_maxLod : lod);
    const uint8_t filter = view.m_minFilter;
    // Tells whether texels are blended within a level; how levels are chosen or blended is decided
    // by the branches below.
    const bool linear = filter == GX_LINEAR || filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN;
    if (filter == GX_NEAR || filter == GX_LINEAR || view.m_levelCount == 1)
        return SampleLevel(view, 0, linear, s, t);
    if (filter == GX_NEAR_MIP_NEAR || filter == GX_LIN_MIP_NEAR)
    {
        // Rounds to the closest level: 1.4 reads level 1 and 1.5 reads level 2.
        int level = static_cast<int>(std::floor(lod + 0.5f));
        level = level < view.m_levelCount ? level : view.m_levelCount - 1;
        return SampleLevel(view, level, linear, s, t);
    }
    // Blends the two levels around the LOD: 1.25 reads levels 1 and 2, with level 2 weighing 64 of
    // 256.
    const int level = static_cast<int>(std::floor(lod));
    const int weight = static_cast<int>((lod - static_cast<float>(level)) * 256.0f);
    const uint32_t fine = SampleLevel(view, level, linear, s, t);
    // The second sample is skipped where it would weigh nothing or where no coarser level exists.
    if (level + 1 >= view.m_levelCount || weight == 0)
        return fine;
    return Average(fine, SampleLevel(view, level + 1, linear, s, t), weight);
}

namespace
{
// Wrap(Fixed(coordinate, size) >> 8, size, mode) of n coordinates: the texel under each point.
[[gnu::always_inline]] inline void NearTexels(const float* coordinates, int size, uint8_t mode, int n, int* texels)
{
    int i = 0;
#if defined(__SSE2__)
    // Groups of four go through lanes and the remaining points through the scalar code, so both
    // must agree, or a pixel's texel would depend on its place in the span.
    const NearTexelLanes<Lanes8> lanes(size, mode);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + i), lanes(_mm_loadu_ps(coordinates + i)));
#endif
    for (; i < n; ++i)
        texels[i] = Wrap(Fixed(coordinates[i], size) >> 8, size, mode);
}

// out[i] = texel(i) for n pixels; a group of eight is written as two 16-byte stores, so that the lane
// loads that read it next are served from the stores.
template <class Texel> [[gnu::always_inline]] inline void Gather(int n, uint32_t* out, const Texel& texel)
{
#if defined(__SSE2__)
    if (n == 8)
    {
        auto lanes = [&](int i) {
            return _mm_setr_epi32(static_cast<int>(texel(i)), static_cast<int>(texel(i + 1)),
                                  static_cast<int>(texel(i + 2)), static_cast<int>(texel(i + 3)));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lanes(0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), lanes(4));
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = texel(i);
}

// The texels at (xs[i], ys[i]) of level 0 through `fetch`.
template <class Fetch>
[[gnu::always_inline]] inline void GatherFetched(const TextureView& view, const int* xs, const int* ys, int n,
                                                 uint32_t* out, Fetch fetch)
{
    Gather(n, out, [&](int i) {
        return fetch(view.m_levels[0], view.m_widths[0], static_cast<uint32_t>(xs[i]), static_cast<uint32_t>(ys[i]),
                     view.m_palette);
    });
}

// The nearest texels of level 0 of a view that does not filter, from the decoded level or fetched.
[[gnu::always_inline]] inline void NearestTexels(const TextureView& view, const float* s, const float* t, int n,
                                                 uint32_t* out)
{
    // The arrays are of fixed size, so n must not exceed SPAN.
    int xs[SPAN], ys[SPAN];
    const uint32_t width = view.m_widths[0];
    NearTexels(s, static_cast<int>(width), view.m_wrapS, n, xs);
    NearTexels(t, view.m_heights[0], view.m_wrapT, n, ys);
    if (view.m_decoded)
    {
        // Once every block is decoded, the level can be indexed directly, without looking at block
        // states. Until then the points go through Texels.
        if (const uint32_t* texels = view.m_decoded->Complete())
            Gather(n, out, [&](int i) { return texels[static_cast<uint32_t>(ys[i]) * width + static_cast<uint32_t>(xs[i])]; });
        else
            view.m_decoded->Texels(xs, ys, n, out);
    }
    else
    {
#if defined(__SSE2__)
        TiledTexelReader<Lanes8> reader;
        if (reader.Prepare(view))
            return reader.Nearest(xs, ys, n, out);
#endif
        GatherFetched(view, xs, ys, n, out, view.m_fetch);
    }
}

// The nearest texels of level 0; false for views that filter.
bool SampleNear(const TextureView& view, const float* s, const float* t, int n, uint32_t* out)
{
    // Without coordinates there is nothing to look up here, and the caller goes on to its slower
    // path.
    if (!s || view.m_needsLod || view.m_magFilter != GX_NEAR)
        return false;
    NearestTexels(view, s, t, n, out);
    return true;
}

// The texel of pixel i without a filter across levels (the view needs no LOD or no coordinates are given).
inline uint32_t SampleWithoutLod(const TextureView& view, const float* s, const float* t, int i)
{
    // Without coordinates, every pixel samples the point (0, 0) at LOD 0. That goes through
    // SampleTexture, so the bias of a mipmapped view can still pick another level.
    return s ? SampleLevel(view, 0, view.m_magFilter != GX_NEAR, s[i], t[i]) : SampleTexture(view, 0.0f, 0.0f, 0.0f);
}
} // namespace

#if defined(__SSE2__)
namespace
{
// The LINEAR samples of level 0 at n points, eight at a time through the lane reader.
void LinearTexelsInLanes(const TiledTexelReader<Lanes8>& reader, const float* s, const float* t, int n,
                         uint32_t* out)
{
    for (int i = 0; i < n; i += 8)
    {
        const int count = n - i < 8 ? n - i : 8;
        // A last group of fewer than eight is copied into zeroed arrays, because the loads below
        // take eight values and would read past the end of `s` and `t`.
        alignas(16) float ss[8] = {}, ts[8] = {};
        const float* sAt = s + i;
        const float* tAt = t + i;
        if (count < 8)
        {
            std::copy(sAt, sAt + count, ss);
            std::copy(tAt, tAt + count, ts);
            sAt = ss, tAt = ts;
        }
        __m128i rows[4], texels[2];
        // With four points or fewer, only the first half is worked out.
        reader.Linear(_mm_loadu_ps(sAt), _mm_loadu_ps(sAt + 4), _mm_loadu_ps(tAt), _mm_loadu_ps(tAt + 4),
                      count > 4 ? 2 : 1, rows);
        TexelsOfRows<Lanes8>(rows, texels);
        // The count passed on is what is left from this half onwards, so that nothing is written
        // past out[n - 1]. For n = 13, the second group has 5 points: the first half gets 5 and
        // the second gets 1.
        for (int half = 0; half * 4 < count; ++half)
            Lanes8::StoreFirst(out + i + 4 * half, count - 4 * half, texels[half]);
    }
}

// The LINEAR samples of level 0 at n points of a format without a lane reader, four at a time: the points
// and their texels found in lanes, the texels read through `fetch`.
void FetchedLinearTexels(const TextureView& view, const float* s, const float* t, int n, uint32_t* out)
{
    const int width = view.m_widths[0], height = view.m_heights[0];
    const uint8_t* level = view.m_levels[0];
    const LinearTexelLanes<Lanes8> across(width, view.m_wrapS), down(height, view.m_wrapT);
    const __m128i one = _mm_set1_epi32(1), fraction = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128i u = across.Point(_mm_loadu_ps(s + i)), v = down.Point(_mm_loadu_ps(t + i));
        // The arithmetic shift rounds down for points left of or above the first texel centre, as
        // in SampleLevelWith; the fraction from the low 8 bits is then still counted from the left
        // texel.
        const __m128i x0 = _mm_srai_epi32(u, 8), y0 = _mm_srai_epi32(v, 8);
        alignas(16) int xs[2][4], ys[2][4], fu[4], fv[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(fu), _mm_and_si128(u, fraction));
        _mm_store_si128(reinterpret_cast<__m128i*>(fv), _mm_and_si128(v, fraction));
        _mm_store_si128(reinterpret_cast<__m128i*>(xs[0]), across.Wrap(x0));
        // The neighbour is found before wrapping, so at the right edge it becomes whatever the
        // wrap mode gives for width, not for the wrapped x0 plus one.
        _mm_store_si128(reinterpret_cast<__m128i*>(xs[1]), across.Wrap(_mm_add_epi32(x0, one)));
        _mm_store_si128(reinterpret_cast<__m128i*>(ys[0]), down.Wrap(y0));
        _mm_store_si128(reinterpret_cast<__m128i*>(ys[1]), down.Wrap(_mm_add_epi32(y0, one)));
        for (int k = 0; k < 4; ++k)
        {
            auto texel = [&](int x, int y)
            {
                return view.m_fetch(level, width, static_cast<uint32_t>(xs[x][k]),
                                    static_cast<uint32_t>(ys[y][k]), view.m_palette);
            };
            out[i + k] = Bilinear(texel(0, 0), texel(1, 0), texel(0, 1), texel(1, 1), fu[k], fv[k]);
        }
    }
    // The last one to three points take the scalar path, which also keeps the loads inside `s` and
    // `t`.
    for (; i < n; ++i)
        out[i] = SampleLevel(view, 0, true, s[i], t[i]);
}
} // namespace
#endif

void SampleTexels(const TextureView& view, const float* s, const float* t, int n, uint32_t* out)
{
    if (SampleNear(view, s, t, n, out))
        return;
#if defined(__SSE2__)
    // SampleNear has already dealt with nearest views, so what is left here with coordinates and
    // no LOD is LINEAR.
    if (s && !view.m_needsLod) // LINEAR at level 0
    {
        TiledTexelReader<Lanes8> reader;
        if (reader.Prepare(view))
        {
            if (view.m_decoded)
                reader.ReadDecoded(view.m_decoded->Complete());
            LinearTexelsInLanes(reader, s, t, n, out);
        }
        else
            FetchedLinearTexels(view, s, t, n, out);
        return;
    }
#endif
    // Reached in SSE2 builds by views that need a LOD and by calls without coordinates. No LOD is
    // worked out: given coordinates, a mipmapped view is read at level 0 with its magnification
    // filter. SampleSpan is the one that chooses levels.
    for (int i = 0; i < n; ++i)
        out[i] = SampleWithoutLod(view, s, t, i);
}

void SampleTexels8(const TextureView& view, const float* s, const float* t, uint32_t* out)
{
    // Nearest views skip SampleTexels and its null test, so `s` and `t` must be given for them,
    // with eight values each.
    if (view.m_needsLod || view.m_magFilter != GX_NEAR)
        return SampleTexels(view, s, t, 8, out);
    NearestTexels(view, s, t, 8, out);
}

void SampleSpan(const TextureView& view, const float* s, const float* t, const float* stepS, const float* stepT,
                int n, int out[4][SPAN])
{
    uint32_t sampled[SPAN];
    // Spans that need no LOD are sampled in one go. The others go pixel by pixel, as each may fall
    // on a different level. n must not exceed SPAN.
    const bool withoutLod = s && !view.m_needsLod;
    if (withoutLod)
        SampleTexels(view, s, t, n, sampled);
    for (int i = 0; i < n; ++i)
    {
        uint32_t texel;
        if (withoutLod)
            texel = sampled[i];
        else if (!s)
            texel = SampleWithoutLod(view, s, t, i);
        else
        {
            // Converts the step to texels of level 0 a pixel and keeps the larger direction. A
            // step of 1/16 across 64 texels is 4 texels, and log2(4) = 2 picks the level a quarter
            // as wide.
            const float du = stepS[i] * view.m_widths[0], dv = stepT[i] * view.m_heights[0];
            const float step = du > dv ? du : dv;
            // A step of 0 has no finite logarithm, so -16 stands for strong magnification. The
            // steps are used with their sign, so a span where neither is positive also ends here.
            texel = SampleTexture(view, s[i], t[i], step > 0.0f ? std::log2(step) : -16.0f);
        }
        // Splits Pack's layout into one array for each channel: red, green, blue, alpha.
        out[0][i] = static_cast<int>(texel & 255);
        out[1][i] = static_cast<int>((texel >> 8) & 255);
        out[2][i] = static_cast<int>((texel >> 16) & 255);
        out[3][i] = static_cast<int>(texel >> 24);
    }
}

} // namespace gx

using namespace gx;

// Keeps only the address of the image, so the texels must stay in place for as long as the object
// is used. All other state is reset, so LOD and filter settings have to be made after this call.
void GXInitTexObj(GXTexObj* object, const void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap)
{
    if (!object)
        return;
    *object = GXTexObj{};
    object->m_image = image;
    object->m_width = width;
    object->m_height = height;
    object->m_format = format;
    // The remainder folds any number into the three wrap modes: 3 becomes 0.
    object->m_wrapS = static_cast<uint8_t>(wrapS % 3);
    object->m_wrapT = static_cast<uint8_t>(wrapT % 3);
    object->m_mipmap = mipmap;
    object->m_minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    object->m_magFilter = GX_LINEAR;
    object->m_minLod = 0.0f;
    uint32_t levels = 1;
    // Counts the halvings of the longer side down to 1: 64 x 16 gives 7 levels and a largest LOD
    // of 6. Without mipmaps the loop does not run and the largest LOD is 0.
    for (uint32_t size = width > height ? width : height; mipmap && size > 1; size /= 2)
        ++levels;
    object->m_maxLod = static_cast<float>(levels - 1);
    object->m_anisotropy = GX_ANISO_1;
    object->m_tlut = GX_TLUT0;
}

void GXInitTexObjCI(GXTexObj* object, const void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlut)
{
    GXInitTexObj(object, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
    // Must follow GXInitTexObj, which resets the palette slot to GX_TLUT0. That call ignores a
    // null object, so the test is needed again here.
    if (object)
        object->m_tlut = tlut;
}

void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod,
                     float maxLod, float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy anisotropy)
{
    if (!object)
        return;
    // A value past the last filter falls back to LINEAR. Magnification has no levels to choose
    // from, so everything but GX_NEAR counts as LINEAR there.
    object->m_minFilter = static_cast<uint8_t>(minFilter <= GX_LIN_MIP_LIN ? minFilter : GX_LINEAR);
    object->m_magFilter = static_cast<uint8_t>(magFilter == GX_NEAR ? GX_NEAR : GX_LINEAR);
    object->m_minLod = minLod < 0.0f ? 0.0f : minLod;
    // Keeps the range from turning over: a minimum of 2 with a maximum of 1 gives 2 for both.
    object->m_maxLod = maxLod < object->m_minLod ? object->m_minLod : maxLod;
    object->m_lodBias = lodBias;
    object->m_biasClamp = biasClamp;
    object->m_edgeLod = edgeLod;
    object->m_anisotropy = static_cast<uint8_t>(anisotropy);
}

void GXInitTexObjTlut(GXTexObj* object, uint32_t tlut)
{
    if (object)
        object->m_tlut = tlut;
}

void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT)
{
    if (!object)
        return;
    object->m_wrapS = static_cast<uint8_t>(wrapS % 3);
    object->m_wrapT = static_cast<uint8_t>(wrapT % 3);
}

void GXInitTexObjFilter(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter)
{
    if (!object)
        return;
    // Changes the filters alone, with the same limits as GXInitTexObjLOD; the LOD range and bias
    // stay as they were.
    object->m_minFilter = static_cast<uint8_t>(minFilter <= GX_LIN_MIP_LIN ? minFilter : GX_LINEAR);
    object->m_magFilter = static_cast<uint8_t>(magFilter == GX_NEAR ? GX_NEAR : GX_LINEAR);
}

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod)
{
    uint32_t total = 0;
    uint32_t w = width, h = height;
    // Here maxLod is a number of levels, and 0 counts as one.
    const uint32_t levels = mipmap ? (maxLod ? maxLod : 1) : 1;
    for (uint32_t level = 0; level < levels; ++level)
    {
        // Walks the levels as PrepareTexture does, so both agree on the layout. An 8 x 8 I8 image
        // with 4 levels takes 64 + 32 + 32 + 32 = 160 bytes. An unknown format adds up to 0.
        total += LevelSize(format, w, h);
        if (w == 1 && h == 1)
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

void GXInitTlutObj(GXTlutObj* tlut, const void* data, GXTlutFmt format, uint16_t entries)
{
    if (!tlut)
        return;
    // Only the address is stored; the entries are not read or copied here.
    tlut->m_data = data;
    tlut->m_format = format;
    tlut->m_entries = entries;
}

void GXInitLightPos(GXLightObj* light, float x, float y, float z)
{
    if (light)
        light->m_position[0] = x, light->m_position[1] = y, light->m_position[2] = z;
}

void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz)
{
    if (light)
        light->m_direction[0] = nx, light->m_direction[1] = ny, light->m_direction[2] = nz;
}

void GXInitLightColor(GXLightObj* light, GXColor color)
{
    if (light)
        light->m_color = color;
}

void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2)
{
    GXInitLightAttnA(light, a0, a1, a2);
    GXInitLightAttnK(light, k0, k1, k2);
}

void GXInitLightAttnA(GXLightObj* light, float a0, float a1, float a2)
{
    if (light)
        light->m_a[0] = a0, light->m_a[1] = a1, light->m_a[2] = a2;
}

void GXInitLightAttnK(GXLightObj* light, float k0, float k1, float k2)
{
    if (light)
        light->m_k[0] = k0, light->m_k[1] = k1, light->m_k[2] = k2;
}

void GXInitLightSpot(GXLightObj* light, float cutoff, GXSpotFn function)
{
    if (!light)
        return;
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    // A cutoff outside 0..90 degrees, or GX_SP_OFF, leaves 1, 0, 0: the same strength in every
    // direction. A cutoff of 0 has to stay out, since its cosine of 1 would make the denominators
    // below zero.
    if (cutoff > 0.0f && cutoff <= 90.0f && function != GX_SP_OFF)
    {
        // The coefficients form a0 + a1 * c + a2 * c * c, where c is the cosine of the angle from
        // the light's axis; cr is that cosine at the cutoff, 0.5 for 60 degrees.
        const float cr = std::cos(cutoff * 3.14159265f / 180.0f);
        float d;
        switch (function)
        {
        // A very steep ramp, 1000 * (c - cr): 0 at the cutoff and already 1 where c is 0.001
        // larger, which gives an almost hard edge.
        case GX_SP_FLAT: a0 = -1000.0f * cr, a1 = 1000.0f, a2 = 0.0f; break;
        // (c - cr) / (1 - cr) rises evenly from 0 at the cutoff to 1 on the axis: with 60 degrees,
        // c = 0.75 gives 0.5.
        case GX_SP_COS: a0 = -cr / (1.0f - cr), a1 = 1.0f / (1.0f - cr), a2 = 0.0f; break;
        // The GX_SP_COS ramp multiplied by c once more, so it falls off a little faster: 0.375
        // instead of 0.5 for the same point.
        case GX_SP_COS2: a0 = 0.0f, a1 = -cr / (1.0f - cr), a2 = 1.0f / (1.0f - cr); break;
        case GX_SP_SHARP:
            d = (1.0f - cr) * (1.0f - cr);
            // Equals 1 - (1 - c)^2 / (1 - cr)^2: 1 on the axis and 0 at the cutoff, but flatter
            // near the axis. With 60 degrees, c = 0.75 gives 0.75.
            a0 = cr * (cr - 2.0f) / d, a1 = 2.0f / d, a2 = -1.0f / d;
            break;
        case GX_SP_RING1:
            d = (1.0f - cr) * (1.0f - cr);
            // Equals 4 * (c - cr) * (1 - c) / d: 0 both on the axis and at the cutoff, with a peak
            // of 1 halfway between the two cosines.
            a0 = -4.0f * cr / d, a1 = 4.0f * (1.0f + cr) / d, a2 = -4.0f / d;
            break;
        case GX_SP_RING2:
            d = (1.0f - cr) * (1.0f - cr);
            // Equals 1 - 2 * (c - cr)^2 / d, which is 1 at the cutoff and drops to -1 on the axis.
            a0 = 1.0f - 2.0f * cr * cr / d, a1 = 4.0f * cr / d, a2 = -2.0f / d;
            break;
        default: break;
        }
    }
    GXInitLightAttnA(light, a0, a1, a2);
}

void GXInitLightDistAttn(GXLightObj* light, float refDistance, float refBrightness, GXDistAttnFn function)
{
    if (!light)
        return;
    float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
    // Outside these ranges, the light keeps 1, 0, 0 and does not fade with distance. A distance or
    // brightness of 0 would divide by zero below.
    if (refDistance > 0.0f && refBrightness > 0.0f && refBrightness < 1.0f)
    {
        switch (function)
        {
        case GX_DA_GENTLE:
            // The strength is 1 / (k0 + k1 * d + k2 * d * d), and each case is solved to give
            // refBrightness at refDistance. For 0.5 at 100, k1 is 0.5 / 50 = 0.01, and at 100 the
            // strength is 1 / (1 + 1) = 0.5.
            k1 = (1.0f - refBrightness) / (refBrightness * refDistance);
            break;
        case GX_DA_MEDIUM:
            // Splits the fall-off evenly between the linear and the square term: for 0.5 at 100,
            // each adds 0.5 to the divisor there, again giving 1 / 2.
            k1 = 0.5f * (1.0f - refBrightness) / (refBrightness * refDistance);
            k2 = 0.5f * (1.0f - refBrightness) / (refBrightness * refDistance * refDistance);
            break;
        case GX_DA_STEEP:
            // All of it goes to the square term: for 0.5 at 100, k2 is 0.0001, so at 200 the
            // strength is 1 / 5, where GX_DA_GENTLE still gives 1 / 3.
            k2 = (1.0f - refBrightness) / (refBrightness * refDistance * refDistance);
            break;
        default: break;
        }
    }
    GXInitLightAttnK(light, k0, k1, k2);
}
