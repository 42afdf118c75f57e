// Tests of the four-component vector and float colour.
#include "foundation/Vector4.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks how a float colour is packed into 32 bits, how a vector is read from raw bytes, and its
// operators.
TEST(Vector4, GetARGBColorPacksRedHighAlphaLowTruncatedAndMasked)
{
    struct Case
    {
        VECTOR4 colour;
        float alphaFactor;
        uint32_t expected;
    };
    // Channels are scaled by 255, truncated, then masked to a byte: 0.5 gives 127 (0x7F), and 1.5
    // gives 382 (0x17E), which keeps only 0x7E.
    const Case cases[] = {
        {{1, 0.5f, 0, 1}, 1.0f, 0xFF7F00FFu}, {{0.999f, 0, 0, 1}, 1.0f, 0xFE0000FFu},
        {{1.5f, 0, 0, 0}, 1.0f, 0x7E000000u}, {{1, 1, 1, 1}, 0.5f, 0xFFFFFF7Fu},
        {{0, 0, 0, 0.5f}, 2.0f, 0x000000FFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.colour.GetARGBColor(c.alphaFactor), c.expected) << std::hex << c.expected;
}

TEST(Vector4, ReadBinaryFileAndOperators)
{
    char bytes[17] = {};
    const unsigned char floats[] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40};
    // Starting one byte in shows that the source needs no alignment.
    std::memcpy(bytes + 1, floats, 16);
    VECTOR4 v;
    EXPECT_EQ(v.ReadBinaryFile(bytes + 1), bytes + 17);
    EXPECT_FALSE(v != VECTOR4(1, 2, 3, 4));
    EXPECT_TRUE(v != VECTOR4(1, 2, 3, 4.0001f));
    EXPECT_FALSE(2.0f * v + VECTOR4::UNIT != VECTOR4(3, 5, 7, 9));
}
