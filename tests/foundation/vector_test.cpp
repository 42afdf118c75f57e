// Tests of the two- and three-component vectors and the 8-bit colour.
#include "foundation/vector.h"

#include <gtest/gtest.h>

#include "foundation/MathTestUtil.h"

// Checks the small value types: vector arithmetic with its zero cases, axis and byte-order
// conversion, reading from raw bytes, and rotation in screen coordinates. The tests are
// independent of one another. The binary readers share one convention: they take a position in a
// buffer and return the position just after what they consumed, so reads can be chained.
TEST(Vector3, NormalScalesToUnitLengthAndKeepsZero)
{
    EXPECT_TRUE(VectorNear(VECTOR3(3, 0, 4).Normal(), VECTOR3(0.6f, 0, 0.8f), 1e-6f));
    // Normalising a zero vector must give exact zeros, not the NaN of 0 / 0.
    const VECTOR3 zero = VECTOR3::ZERO.Normal();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST(Vector3, DivisionByExactZeroGivesZero)
{
    // Dividing by exactly 0 gives the zero vector instead of infinities.
    EXPECT_TRUE(VectorNear(VECTOR3(1, 2, 3) / 0.0f, VECTOR3::ZERO, 0.0f));
    EXPECT_TRUE(VectorNear(VECTOR3(1, 2, 3) / 2.0f, VECTOR3(0.5f, 1, 1.5f), 0.0f));
}

TEST(Vector3, ReflectionDirectionMirrorsAboutAnyLengthNormal)
{
    struct Case
    {
        VECTOR3 direction, normal, expected;
    };
    // The result is a unit vector whatever the input lengths: (1, -1, 0) first shrinks to 0.7071
    // per component, then its y flips. The normal of length 2 has the same effect as one of length
    // 1.
    const Case cases[] = {
        {{1, -1, 0}, {0, 2, 0}, {0.70710677f, 0.70710677f, 0}},
        {{0, -1, 0}, {0, 1, 0}, {0, 1, 0}},
        {{1, -1, 0}, {0, 0, 0}, {0.70710677f, -0.70710677f, 0}}, // a zero normal mirrors nothing
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VectorNear(c.direction.ReflectionDirection(c.normal), c.expected, 1e-6f));
}

TEST(Vector3, MaxToLeftHandAndSwapEndian)
{
    VECTOR3 v(1, 2, 3);
    // The conversion swaps y and z.
    v.MaxToLeftHand();
    EXPECT_TRUE(VectorNear(v, VECTOR3(1, 3, 2), 0.0f));

    VECTOR3 swapped(1, 2, 3);
    swapped.SwapEndian();
    uint32_t bits;
    // Copying the bits out avoids handling a byte-swapped value as a float. 1.0f is 0x3F800000,
    // which reads 0x0000803F with its bytes reversed.
    std::memcpy(&bits, &swapped.x, 4);
    EXPECT_EQ(bits, 0x0000803Fu);
    swapped.SwapEndian();
    EXPECT_TRUE(VectorNear(swapped, VECTOR3(1, 2, 3), 0.0f));
}

TEST(Vector3, ReadBinaryFileIsLittleEndianAtAnyAlignment)
{
    const unsigned char bytes[] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40};
    // Offsets 1 and 3 are not multiples of a float's size, so the reader can't rely on aligned
    // access. The last one ends at byte 15 of the 20.
    for (size_t offset : {0u, 1u, 3u})
    {
        char buffer[20] = {};
        std::memcpy(buffer + offset, bytes, sizeof(bytes));
        VECTOR3 v;
        EXPECT_EQ(v.ReadBinaryFile(buffer + offset), buffer + offset + 12);
        EXPECT_TRUE(VectorNear(v, VECTOR3(1, 2, 3), 0.0f));
    }
}

TEST(Vector2, ReadBinaryFileAndSwapEndian)
{
    // The casts are needed where char is signed, because 0x80 and 0xC1 would be narrowing inside
    // braces.
    char bytes[] = {0x00, 0x00, char(0x80), 0x3F, 0x00, 0x00, 0x20, char(0xC1)};
    VECTOR2 v;
    EXPECT_EQ(v.ReadBinaryFile(bytes), bytes + 8);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -10.0f);
    v.SwapEndian();
    v.SwapEndian();
    EXPECT_EQ(v.y, -10.0f);
}

TEST(Vector2, RotateScreenCoordsScalesTheScreenAxes)
{
    struct Case
    {
        VECTOR2 start;
        float degrees;
        VECTOR2 expected;
    };
    // The turn behaves as if y were multiplied by 0.75 before it and divided by 0.75 after it. So
    // (0, 1) at 90 degrees becomes (-0.75, 0) and (1, 0) becomes (0, 1.3333). At 0 and 180 degrees
    // the factors cancel.
    const Case cases[] = {
        {{1, 0}, 90, {0, 1.3333334f}},
        {{0, 1}, 90, {-0.75f, 0}},
        {{2, 3}, 0, {2, 3}},
        {{1, 0}, 180, {-1, 0}},
    };
    for (const Case& c : cases)
    {
        VECTOR2 v = c.start;
        v.RotateScreenCoords(c.degrees);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.degrees;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.degrees;
    }
}

TEST(RgbColor, ReadBinaryFileReadsThreeBytes)
{
    char bytes[] = {0x10, 0x20, 0x30, 0x40};
    RGBCOLOR colour;
    // Three bytes are consumed; the fourth stays unread.
    EXPECT_EQ(colour.ReadBinaryFile(bytes), bytes + 3);
    EXPECT_EQ(colour.r, 16);
    EXPECT_EQ(colour.g, 32);
    EXPECT_EQ(colour.b, 48);
    // Channels are unsigned, so bytes from 0x80 up must not turn negative.
    char high[] = {char(0xFF), char(0x80), 0x00};
    colour.ReadBinaryFile(high);
    EXPECT_EQ(colour.r, 255);
    EXPECT_EQ(colour.g, 128);
}

TEST(Vector3, ConstantsAreSetBeforeMain)
{
    EXPECT_TRUE(VectorNear(VECTOR3::GRAVITYFORCE, VECTOR3(0, -9.81f, 0), 0.0f));
    EXPECT_EQ(RGBCOLOR::COLLIDER.g, 100);
    EXPECT_EQ(max(1.0f, 2.0f), 2.0f);
    EXPECT_EQ(min(1.0f, 2.0f), 1.0f);
}
