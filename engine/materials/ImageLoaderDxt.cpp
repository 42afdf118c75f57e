// Block compression of 4-byte pixels (bytes 0 to 2 the colour, byte 3 the alpha) into DXT1 and DXT5 blocks.
#include <cstdint>
#include <cstdlib>

#include "materials/ImageLoader.h"

namespace
{
// Turns each 4 x 4 block of pixels into two endpoints and packed indices. CompressDXT1Buffer and
// CompressDXT5Buffer walk the image block by block, gather the pixels into a BLOCK, pick the
// endpoints and emit 8 or 16 bytes. The larger endpoint is written first, and both index emitters
// rely on that order. Nothing is kept between blocks.
typedef uint8_t BLOCK[16][4];

uint16_t Color565(const uint8_t* pixel)
{
    return static_cast<uint16_t>(((pixel[0] >> 3) << 11) | ((pixel[1] >> 2) << 5) | (pixel[2] >> 3));
}

// The pixels of the 4 x 4 block at (bx, by); rows and columns past a small image repeat its last ones.
void GatherBlock(const uint8_t* source, unsigned int width, unsigned int height, unsigned int bx, unsigned int by,
                 BLOCK block)
{
    for (unsigned int y = 0; y < 4; ++y)
    {
        unsigned int sy = by * 4 + y;
        // With a height of 5, the second block row asks for rows 4 to 7 and gets row 4 four times.
        sy = sy < height ? sy : height - 1;
        for (unsigned int x = 0; x < 4; ++x)
        {
            unsigned int sx = bx * 4 + x;
            sx = sx < width ? sx : width - 1;
            const uint8_t* pixel = source + (static_cast<size_t>(sy) * width + sx) * 4;
            for (int c = 0; c < 4; ++c)
                block[y * 4 + x][c] = pixel[c];
        }
    }
}

// The two most distant colours (low, high), the high one's 565 value not below the low one's.
void GetMinMaxColors(const BLOCK block, uint8_t low[4], uint8_t high[4])
{
    // Starting at -1 lets the first pair win even at distance 0, so a block of one colour still
    // gets valid endpoints.
    int best = -1;
    int bi = 0, bj = 1;
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
        {
            int distance = 0;
            for (int c = 0; c < 3; ++c)
            {
                const int d = block[i][c] - block[j][c];
                distance += d * d;
            }
            if (distance > best)
            {
                best = distance;
                bi = i;
                bj = j;
            }
        }
    for (int c = 0; c < 4; ++c)
    {
        low[c] = block[bi][c];
        high[c] = block[bj][c];
    }
    // A DXT1 decoder uses its four-colour palette only when the first endpoint is the larger. If
    // both 565 values are equal, all four palette entries agree and EmitColorIndices writes index
    // 0 throughout.
    if (Color565(high) < Color565(low))
        for (int c = 0; c < 4; ++c)
        {
            const uint8_t t = low[c];
            low[c] = high[c];
            high[c] = t;
        }
}

void GetMinMaxAlpha(const BLOCK block, uint8_t* low, uint8_t* high)
{
    int best = -1;
    int bi = 0, bj = 1;
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
        {
            const int d = block[i][3] - block[j][3];
            if (d * d > best)
            {
                best = d * d;
                bi = i;
                bj = j;
            }
        }
    *low = block[bi][3];
    *high = block[bj][3];
    if (*high < *low)
    {
        const uint8_t t = *low;
        *low = *high;
        *high = t;
    }
}

void EmitColorIndices(const BLOCK block, const uint8_t low[4], const uint8_t high[4], uint8_t* out)
{
    int colors[4][3];
    const uint8_t* ends[2] = {high, low};
    for (int k = 0; k < 2; ++k)
    {
        // Rebuilds the 8-bit value a decoder sees by repeating the top bits: 200 keeps 200 and
        // gains 200 >> 5 = 6, giving 206.
        colors[k][0] = (ends[k][0] & 0xF8) | (ends[k][0] >> 5);
        colors[k][1] = (ends[k][1] & 0xFC) | (ends[k][1] >> 6);
        colors[k][2] = (ends[k][2] & 0xF8) | (ends[k][2] >> 5);
    }
    for (int c = 0; c < 3; ++c)
    {
        colors[2][c] = (2 * colors[0][c] + colors[1][c]) / 3;
        colors[3][c] = (colors[0][c] + 2 * colors[1][c]) / 3;
    }
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i)
    {
        int d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = std::abs(colors[k][0] - block[i][0]) + std::abs(colors[k][1] - block[i][1]) +
                   std::abs(colors[k][2] - block[i][2]);
        // Finds the nearest entry by comparisons alone. Distances {10, 40, 5, 25} set b1, b2 and
        // b3, so the index is 2; {30, 0, 20, 10} set b0, b2 and b4, giving 1.
        const int b0 = d[0] > d[3], b1 = d[1] > d[2], b2 = d[0] > d[2], b3 = d[1] > d[3], b4 = d[2] > d[3];
        const uint32_t index = static_cast<uint32_t>((b0 & b4) + 2 * ((b1 & b2) | (b0 & b3)));
        word |= index << (2 * i);
    }
    for (int b = 0; b < 4; ++b)
        out[b] = static_cast<uint8_t>(word >> (8 * b));
}

void EmitAlphaIndices(const BLOCK block, uint8_t low, uint8_t high, uint8_t* out)
{
    // Half of one palette step, which moves each threshold midway between two entries. For low 0
    // and high 140, m is 10 and the thresholds are 10, 130, 110, 90, 70, 50 and 30.
    const int m = (high - low) / 14;
    const int thresholds[7] = {(low + m) & 0xFF,
                               ((6 * high + low) / 7 + m) & 0xFF,
                               ((5 * high + 2 * low) / 7 + m) & 0xFF,
                               ((4 * high + 3 * low) / 7 + m) & 0xFF,
                               ((3 * high + 4 * low) / 7 + m) & 0xFF,
                               ((2 * high + 5 * low) / 7 + m) & 0xFF,
                               ((high + 6 * low) / 7 + m) & 0xFF};
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
    {
        int count = 0;
        for (int threshold : thresholds)
            count += block[i][3] <= threshold;
        // With those thresholds alpha 100 passes two, giving index 3, the entry for 100. Alpha 140
        // passes none and alpha 0 all seven; the swap of 0 and 1 then gives them the high and low
        // endpoints.
        int index = (count + 1) & 7;
        if (index < 2)
            index ^= 1;
        bits |= static_cast<uint64_t>(index) << (3 * i);
    }
    for (int b = 0; b < 6; ++b)
        out[b] = static_cast<uint8_t>(bits >> (8 * b));
}

void EmitColorBlock(const BLOCK block, uint8_t* out)
{
    uint8_t low[4], high[4];
    GetMinMaxColors(block, low, high);
    const uint16_t high565 = Color565(high), low565 = Color565(low);
    out[0] = static_cast<uint8_t>(high565);
    out[1] = static_cast<uint8_t>(high565 >> 8);
    out[2] = static_cast<uint8_t>(low565);
    out[3] = static_cast<uint8_t>(low565 >> 8);
    EmitColorIndices(block, low, high, out + 4);
}
} // namespace

// Partial blocks count as whole ones, so out needs 8 bytes per rounded-up block: a 5 x 5 image
// takes 2 x 2 blocks, 32 bytes.
void IMAGELOADER::CompressDXT1Buffer(unsigned int width, unsigned int height, const uint8_t* source, uint8_t* out)
{
    BLOCK block;
    for (unsigned int by = 0; by < (height + 3) / 4; ++by)
        for (unsigned int bx = 0; bx < (width + 3) / 4; ++bx, out += 8)
        {
            GatherBlock(source, width, height, bx, by, block);
            EmitColorBlock(block, out);
        }
}

// The alpha half of 8 bytes comes before the colour half, so a 5 x 5 image takes 64 bytes.
void IMAGELOADER::CompressDXT5Buffer(unsigned int width, unsigned int height, const uint8_t* source, uint8_t* out)
{
    BLOCK block;
    for (unsigned int by = 0; by < (height + 3) / 4; ++by)
        for (unsigned int bx = 0; bx < (width + 3) / 4; ++bx, out += 16)
        {
            GatherBlock(source, width, height, bx, by, block);
            uint8_t low, high;
            GetMinMaxAlpha(block, &low, &high);
            out[0] = high;
            out[1] = low;
            EmitAlphaIndices(block, low, high, out + 2);
            EmitColorBlock(block, out + 8);
        }
}
