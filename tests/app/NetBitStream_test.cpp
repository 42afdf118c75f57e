// The bit stream: bit order, partial bytes, growth from the inline buffer, refused reads, the byte order of
// whole values, streams over a caller's bytes, and what copying a received message reads.
#include <gtest/gtest.h>

#include <vector>

#include "app/BitStream.h"

namespace
{
// GetNumberOfBytesUsed counts a partly filled last byte as a whole one, so comparisons through
// this copy also pin the unused low bits to zero.
std::vector<unsigned char> BytesOf(const BitStream& stream)
{
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST(NetBitStream, BitsArePackedFromTheTopOfEachByte)
{
    // The size given to the constructor is in bytes, while WriteBits, ReadBits and the positions
    // count bits.
    BitStream byte(16);
    const unsigned char letter = 0x41;
    byte.WriteBits(&letter, 8, true);
    unsigned char read = 0;
    ASSERT_TRUE(byte.ReadBits(&read, 8, true));
    EXPECT_EQ(read, 0x41);

    BitStream bits(16);
    // The first bit lands on 0x80 and the third on 0x20, which gives 0xA0 with five bits unused.
    bits.Write1();
    bits.Write0();
    bits.Write1();
    EXPECT_EQ(bits.GetNumberOfBitsUsed(), 3u);
    EXPECT_EQ(BytesOf(bits), (std::vector<unsigned char>{0xA0}));

    // After a single bit, the full byte straddles two: seven of its bits finish byte 0 and the
    // last becomes the top bit of byte 1, hence 0xFF, 0x80.
    BitStream split(16);
    split.Write1();
    const unsigned char full = 0xFF;
    split.WriteBits(&full, 8, true);
    EXPECT_EQ(split.GetNumberOfBitsUsed(), 9u);
    EXPECT_EQ(BytesOf(split), (std::vector<unsigned char>{0xFF, 0x80}));
}

TEST(NetBitStream, PartialBytesTakeLowOrHighBitsAsAligned)
{
    // Each source carries the bits 101 at its low end (right aligned) or its high end. 0xFD and
    // 0xBF also set the bits outside those three, which must not reach the stream: all four cases
    // write 0xA0.
    struct CASE
    {
        unsigned char source;
        bool rightAligned;
        unsigned char written;
    };
    const CASE cases[] = {{0x05, true, 0xA0}, {0xA0, false, 0xA0}, {0xFD, true, 0xA0}, {0xBF, false, 0xA0}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.source));
        BitStream stream(16);
        stream.WriteBits(&c.source, 3, c.rightAligned);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 3u);
        EXPECT_EQ(BytesOf(stream), (std::vector<unsigned char>{c.written}));
    }

    // 12 bits after a 1: the full byte and the low nibble of the second, read back either way.
    BitStream stream(16);
    stream.Write1();
    const unsigned char source[2] = {0xC3, 0x0A};
    stream.WriteBits(source, 12, true);
    // The bits are 1, then 11000011, then 1010. Regrouped by eight they are 11100001 and 11010000,
    // which is 0xE1, 0xD0.
    EXPECT_EQ(BytesOf(stream), (std::vector<unsigned char>{0xE1, 0xD0}));
    bool bit = false;
    ASSERT_TRUE(stream.ReadBit(bit));
    EXPECT_TRUE(bit);
    // Prefilled with ones so that the last check proves the partial byte is replaced whole: 0x0A
    // comes back, not 0xFA.
    unsigned char right[2] = {0xFF, 0xFF};
    ASSERT_TRUE(stream.ReadBits(right, 12, true));
    EXPECT_EQ(right[0], 0xC3);
    EXPECT_EQ(right[1], 0x0A);

    BitStream again(16);
    again.WriteBits(source, 12, true);
    unsigned char left[2] = {};
    // Left aligned, the four leftover bits go to the high nibble, so the same source byte 0x0A
    // returns as 0xA0.
    ASSERT_TRUE(again.ReadBits(left, 12, false));
    EXPECT_EQ(left[0], 0xC3);
    EXPECT_EQ(left[1], 0xA0);
}

TEST(NetBitStream, GrowsFromTheInlineBufferToTwiceTheBitsNeeded)
{
    // A request below the inline size still gets the whole inline buffer of 2,048 bytes.
    BitStream stream(1208);
    EXPECT_TRUE(stream.IsInline());
    EXPECT_EQ(stream.GetCapacityBits(), 2048u * 8);
    std::vector<unsigned char> bytes(2048);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    // Exactly 2,048 bytes fill the inline buffer without growth; only the next byte forces a
    // block.
    stream.WriteBytes(bytes.data(), 2048);
    EXPECT_TRUE(stream.IsInline());

    stream.Write(static_cast<uint8_t>(0x5A));
    EXPECT_FALSE(stream.IsInline());
    EXPECT_EQ(stream.GetCapacityBits(), 4098u * 8) << "2 x 2,049 bytes";
    bytes.push_back(0x5A);
    EXPECT_EQ(BytesOf(stream), bytes);

    // An allocated block grows again in place of itself.
    std::vector<unsigned char> more(3000, 0x11);
    // 2,049 + 3,000 = 5,049 bytes exceed the 4,098 held, so the capacity becomes twice the need,
    // 10,098 bytes.
    stream.WriteBytes(more.data(), 3000);
    EXPECT_EQ(stream.GetCapacityBits(), 2u * (2049 + 3000) * 8);
    bytes.insert(bytes.end(), more.begin(), more.end());
    EXPECT_EQ(BytesOf(stream), bytes);

    // A first allocation made by the constructor has just the requested size; the doubling applies
    // to growth.
    BitStream large(4096);
    EXPECT_FALSE(large.IsInline());
    EXPECT_EQ(large.GetCapacityBits(), 4096u * 8);
}

TEST(NetBitStream, ReadsPastTheEndAreRefusedAndMoveNothing)
{
    BitStream stream(16);
    stream.Write(static_cast<uint8_t>(0x7E));
    unsigned char wide[2] = {0x12, 0x34};
    // Eight bits are there and sixteen are asked for. The read is refused as a whole, so neither
    // the position nor the output changes.
    EXPECT_FALSE(stream.ReadBits(wide, 16, true));
    EXPECT_EQ(stream.GetReadPos(), 0u);
    EXPECT_EQ(wide[0], 0x12);
    EXPECT_EQ(wide[1], 0x34);
    // A read of zero bits is refused as well, even with data left.
    EXPECT_FALSE(stream.ReadBits(wide, 0, true));
    uint32_t word = 99;
    EXPECT_FALSE(stream.Read(word));
    EXPECT_EQ(word, 99u);
    uint8_t byte = 0;
    EXPECT_TRUE(stream.Read(byte));
    EXPECT_EQ(byte, 0x7E);
    EXPECT_FALSE(stream.Read(byte));

    stream.Reset();
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    EXPECT_EQ(stream.GetReadPos(), 0u);
}

TEST(NetBitStream, WholeValuesGoMostSignificantByteFirst)
{
    BitStream stream(64);
    stream.Write(static_cast<uint32_t>(0x01020304));
    stream.Write(1.0f);
    stream.Write(SAFEID(5, 2, SAFEIDTYPE_NETACTOR));
    stream.Write(static_cast<int32_t>(-2));
    // The SAFEID takes eight bytes: 5 in four, 2 in two, and its type, here 8, in two. The integer
    // -2 ends the row as FF FF FF FE.
    EXPECT_EQ(BytesOf(stream),
              (std::vector<unsigned char>{0x01, 0x02, 0x03, 0x04, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x05, 0x00, 0x02, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFE}));

    // The same values off the byte boundary read back whole.
    BitStream shifted(64);
    // One leading bit makes every later value straddle its bytes, so both the write and the read
    // have to shift. The negative index checks that the sign survives.
    shifted.Write0();
    shifted.Write(-0.25f);
    shifted.Write(SAFEID(-7, 5999, SAFEIDTYPE_NETACTOR));
    bool bit = true;
    float value = 0.0f;
    SAFEID id;
    ASSERT_TRUE(shifted.ReadBit(bit));
    ASSERT_TRUE(shifted.Read(value));
    ASSERT_TRUE(shifted.Read(id));
    EXPECT_FALSE(bit);
    EXPECT_EQ(value, -0.25f);
    EXPECT_EQ(id, SAFEID(-7, 5999, SAFEIDTYPE_NETACTOR));
}

TEST(NetBitStream, StreamsOverCallerBytesReadInPlaceOrCopy)
{
    unsigned char bytes[3] = {0x10, 0x20, 0x30};
    BitStream view(bytes, 3, false);
    BitStream copy(bytes, 3, true);
    EXPECT_FALSE(view.OwnsData());
    EXPECT_EQ(view.GetData(), bytes);
    EXPECT_TRUE(copy.IsInline());
    // Changing the caller's array after construction tells the two apart: the view shows 0x11, the
    // copy still holds 0x10.
    bytes[0] = 0x11;
    uint8_t first = 0;
    ASSERT_TRUE(view.Read(first));
    EXPECT_EQ(first, 0x11);
    ASSERT_TRUE(copy.Read(first));
    EXPECT_EQ(first, 0x10);

    // Writing to a view moves its bytes to a block of its own; the caller's stay as they are.
    view.Write(static_cast<uint8_t>(0x40));
    EXPECT_TRUE(view.OwnsData());
    EXPECT_EQ(BytesOf(view), (std::vector<unsigned char>{0x11, 0x20, 0x30, 0x40}));
    EXPECT_EQ(bytes[2], 0x30);

    std::vector<unsigned char> large(5000, 0x33);
    BitStream big(large.data(), 5000, true);
    EXPECT_FALSE(big.IsInline());
    EXPECT_EQ(big.GetNumberOfBytesUsed(), 5000u);
}

TEST(NetBitStream, MessagesStartWithTheirTypeAndCopiesTakeTheNextByte)
{
    NETOUTMSG out(7);
    EXPECT_EQ(out.GetSize(), 1u);
    out.m_stream.Write(static_cast<uint8_t>(3));
    out.m_stream.Write(static_cast<uint8_t>(0xAA));
    out.m_stream.Write(static_cast<uint8_t>(0xBB));
    const unsigned char appended[2] = {1, 2};
    out.m_appendedData = appended;
    out.m_appendedLength = 2;
    // Four bytes in the stream (type, 3, 0xAA, 0xBB) plus the two appended ones, which are counted
    // but never enter the stream.
    EXPECT_EQ(out.GetSize(), 6u);

    NETINMSG in(out.m_stream.GetData(), out.m_stream.GetNumberOfBytesUsed(), 2.5f);
    EXPECT_EQ(in.m_type, 7);
    EXPECT_EQ(in.m_stream.GetReadPos(), 8u);
    uint8_t slot = 0;
    ASSERT_TRUE(in.m_stream.Read(slot));
    EXPECT_EQ(slot, 3);

    // `in` stands at bit 16, after its type and the slot, so the copy reads 0xAA there and moves
    // its own position to 24. A handler that takes NETINMSG by value, as
    // TESTPROFILE::OnSynchInfoArrived does, gets such a copy.
    const NETINMSG copy(in);
    EXPECT_EQ(copy.m_type, 0xAA) << "a copy takes the next byte as its type";
    EXPECT_EQ(copy.m_packetTime, 2.5f);
    EXPECT_EQ(copy.m_stream.GetReadPos(), 24u);
    EXPECT_EQ(copy.m_stream.GetData(), in.m_stream.GetData());

    // Passing the type keeps it and reads nothing, so this copy starts at the source's position.
    NETINMSG same(in, in.m_type);
    EXPECT_EQ(same.m_type, 7);
    uint8_t next = 0;
    ASSERT_TRUE(same.m_stream.Read(next));
    EXPECT_EQ(next, 0xAA);
    EXPECT_EQ(in.m_stream.GetReadPos(), 16u) << "the source does not move";

    // Restart drops the appended data too; otherwise the size would be 3.
    out.Restart();
    EXPECT_EQ(out.GetSize(), 1u);
}
