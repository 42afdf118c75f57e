// The bit stream's writing, reading and growth, and the message records built on it.
#include "app/BitStream.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Log.h"

namespace
{
// Packs values bit by bit into a buffer that is inline, allocated or borrowed from the caller, and
// reads them back in the same order. The typed Write and Read methods turn a value into big-endian
// bytes and pass through WriteBits and ReadBits, which do the shifting. Writers first call
// AddBitsAndReallocate, and they keep the unused low bits of the last byte at 0 so that later bits
// can be OR-ed in. The message records put a type byte in front of such a stream.
constexpr unsigned int INLINE_BITS = BitStream::INLINE_BYTES * 8;

void PutBigEndian(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

uint32_t GetBigEndian(const unsigned char* in)
{
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
           static_cast<uint32_t>(in[2]) << 8 | in[3];
}
} // namespace

BitStream::BitStream(int bytes)
{
    // The comparison is signed, so a negative size also takes the inline buffer. That buffer is
    // not cleared, as a write that starts a new byte assigns it whole.
    if (bytes <= static_cast<int>(INLINE_BYTES))
    {
        m_data = m_inline;
        m_capacity = INLINE_BITS;
        return;
    }
    m_data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
    if (!m_data)
    {
        LOG::e("%s> no memory for %d bytes", "BitStream", bytes);
        // Without memory the stream falls back to its inline buffer and stays usable.
        m_data = m_inline;
        m_capacity = INLINE_BITS;
        return;
    }
    m_capacity = static_cast<unsigned int>(bytes) * 8;
}

BitStream::BitStream(const unsigned char* data, unsigned int len, bool copy)
{
    m_bitsUsed = len * 8;
    if (!copy)
    {
        // The stream is only a view here: the caller's bytes must outlive it, and the destructor
        // leaves them alone.
        m_data = const_cast<unsigned char*>(data);
        m_ownsData = false;
        m_capacity = len * 8;
        return;
    }
    if (len < INLINE_BYTES)
    {
        m_data = m_inline;
        m_capacity = INLINE_BITS;
    }
    else
    {
        m_data = static_cast<unsigned char*>(std::malloc(len));
        if (!m_data)
        {
            LOG::e("%s> no memory for %u bytes", "BitStream", len);
            m_data = m_inline;
            m_capacity = INLINE_BITS;
            // The copy failed, so the stream must report itself empty rather than offer bytes it
            // does not hold.
            m_bitsUsed = 0;
            return;
        }
        m_capacity = len * 8;
    }
    if (len > 0)
        std::memcpy(m_data, data, len);
}

BitStream::~BitStream()
{
    if (m_ownsData && m_data != m_inline)
        std::free(m_data);
}

// The buffer and its capacity are kept, so a grown stream can be refilled without allocating
// again.
void BitStream::Reset()
{
    m_bitsUsed = 0;
    m_readPos = 0;
}

bool BitStream::AddBitsAndReallocate(unsigned int n)
{
    const unsigned int used = m_bitsUsed + n;
    // The first test catches a sum that wrapped round; the second keeps the doubling below within
    // 32 bits.
    if (used < m_bitsUsed || used > 0x7FFFFFFFu)
    {
        LOG::e("%s> a stream of %u bits cannot take %u more", "BitStream", m_bitsUsed, n);
        return false;
    }
    // Only whole bytes count as room, because growth can leave a capacity that is not a multiple
    // of 8: needing 16,385 bits gives 32,770, of which 32,768 are used before the next growth.
    if (used <= m_capacity / 8 * 8)
        return true;
    const unsigned int newBits = used * 2;
    const unsigned int newBytes = (newBits + 7) / 8;
    if (m_data == m_inline && newBytes <= INLINE_BYTES)
    {
        m_capacity = newBits;
        return true;
    }
    unsigned char* block;
    if (m_ownsData && m_data != m_inline)
        block = static_cast<unsigned char*>(std::realloc(m_data, newBytes));
    else
    {
        // The inline buffer or bytes the stream does not own: the used bytes move to a block of its own.
        block = static_cast<unsigned char*>(std::malloc(newBytes));
        // A view of no bytes may hold a null pointer, so nothing is copied when nothing is used.
        if (block && m_bitsUsed > 0)
            std::memcpy(block, m_data, GetNumberOfBytesUsed());
    }
    // m_data is still the old buffer here, and a failed realloc leaves that block intact, so the
    // stream keeps its contents.
    if (!block)
    {
        LOG::e("%s> no memory for %u bytes", "BitStream", newBytes);
        return false;
    }
    m_data = block;
    // A view that has grown now has a block of its own, which the destructor must free.
    m_ownsData = true;
    if (newBits > m_capacity)
        m_capacity = newBits;
    return true;
}

// Inside a byte the next bit is already 0, so only the position moves; a new byte has to be
// cleared of old contents.
void BitStream::Write0()
{
    if (!AddBitsAndReallocate(1))
        return;
    const unsigned int offset = m_bitsUsed & 7;
    if (offset == 0)
        m_data[m_bitsUsed >> 3] = 0;
    ++m_bitsUsed;
}

void BitStream::Write1()
{
    if (!AddBitsAndReallocate(1))
        return;
    const unsigned int offset = m_bitsUsed & 7;
    if (offset == 0)
        m_data[m_bitsUsed >> 3] = 0x80;
    else
        m_data[m_bitsUsed >> 3] |= static_cast<unsigned char>(0x80 >> offset);
    ++m_bitsUsed;
}

void BitStream::WriteBits(const unsigned char* src, unsigned int n, bool rightAligned)
{
    if (n == 0 || !AddBitsAndReallocate(n))
        return;
    // Computed once, since every pass but the last adds 8 bits and leaves the offset as it was.
    // With offset 3, the byte 0xAB puts 0x15 into the current byte and 0x60 into the next.
    const unsigned int offset = m_bitsUsed & 7;
    while (n > 0)
    {
        const unsigned int bits = n >= 8 ? 8 : n;
        unsigned int byte = *src++;
        if (bits < 8)
        {
            if (rightAligned)
                byte <<= 8 - bits;
            // Clears the bits that are not part of the value, keeping the zero tail. For 3
            // right-aligned bits holding 5, the shift gives 0xA0 and the mask is 0xE0.
            byte &= 0xFFu << (8 - bits) & 0xFFu;
        }
        const unsigned int index = m_bitsUsed >> 3;
        if (offset == 0)
            m_data[index] = static_cast<unsigned char>(byte);
        else
        {
            // The bits past the write position are 0: each new byte starts cleared.
            m_data[index] |= static_cast<unsigned char>(byte >> offset);
            if (offset + bits > 8)
                m_data[index + 1] = static_cast<unsigned char>(byte << (8 - offset));
        }
        m_bitsUsed += bits;
        n -= bits;
    }
}

bool BitStream::ReadBits(unsigned char* dst, unsigned int n, bool rightAligned)
{
    if (n == 0 || n > GetNumberOfUnreadBits())
        return false;
    std::memset(dst, 0, (n + 7) / 8);
    const unsigned int offset = m_readPos & 7;
    for (unsigned int i = 0; n > 0; ++i)
    {
        const unsigned int bits = n >= 8 ? 8 : n;
        const unsigned int index = m_readPos >> 3;
        unsigned int byte = static_cast<unsigned int>(m_data[index]) << offset & 0xFFu;
        // The next byte is touched only when the bits cross into it, so a read never goes past the
        // used bytes. At offset 3, 0x15 and 0x60 give 0xA8 | 0x03 = 0xAB.
        if (offset + bits > 8)
            byte |= m_data[index + 1] >> (8 - offset);
        if (bits < 8)
        {
            byte &= 0xFFu << (8 - bits) & 0xFFu;
            if (rightAligned)
                byte >>= 8 - bits;
        }
        dst[i] = static_cast<unsigned char>(byte);
        m_readPos += bits;
        n -= bits;
    }
    return true;
}

void BitStream::Write(uint8_t value)
{
    WriteBits(&value, 8, true);
}

void BitStream::Write(uint32_t value)
{
    unsigned char bytes[4];
    PutBigEndian(bytes, value);
    WriteBits(bytes, 32, true);
}

void BitStream::Write(int32_t value)
{
    Write(static_cast<uint32_t>(value));
}

void BitStream::Write(float value)
{
    uint32_t bits;
    // Copies the bit pattern rather than converting the number: 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof(bits));
    Write(bits);
}

void BitStream::Write(const SAFEID& id)
{
    unsigned char bytes[8];
    PutBigEndian(bytes, static_cast<uint32_t>(id.GetSerial()));
    // Index and kind are cut to 16 bits, so only values from -32768 to 32767 come back unchanged.
    const uint16_t index = static_cast<uint16_t>(id.GetIndex());
    const uint16_t kind = static_cast<uint16_t>(id.GetType());
    bytes[4] = static_cast<unsigned char>(index >> 8);
    bytes[5] = static_cast<unsigned char>(index);
    bytes[6] = static_cast<unsigned char>(kind >> 8);
    bytes[7] = static_cast<unsigned char>(kind);
    WriteBits(bytes, 64, true);
}

void BitStream::WriteBytes(const unsigned char* bytes, unsigned int count)
{
    // The limit keeps count * 8 from wrapping: 0x0FFFFFFF bytes make 0x7FFFFFF8 bits.
    if (count > 0x0FFFFFFFu)
    {
        LOG::e("%s> %u bytes are too many for a stream", "BitStream", count);
        return;
    }
    WriteBits(bytes, count * 8, true);
}

bool BitStream::Read(uint8_t& value)
{
    return ReadBits(&value, 8, true);
}

bool BitStream::Read(uint32_t& value)
{
    unsigned char bytes[4];
    if (!ReadBits(bytes, 32, true))
        return false;
    value = GetBigEndian(bytes);
    return true;
}

bool BitStream::Read(int32_t& value)
{
    uint32_t bits;
    if (!Read(bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool BitStream::Read(float& value)
{
    uint32_t bits;
    if (!Read(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::Read(SAFEID& id)
{
    unsigned char bytes[8];
    if (!ReadBits(bytes, 64, true))
        return false;
    // The signed 16-bit type restores negative values: FF FF reads as -1.
    const int16_t index = static_cast<int16_t>(bytes[4] << 8 | bytes[5]);
    const int16_t kind = static_cast<int16_t>(bytes[6] << 8 | bytes[7]);
    id = SAFEID(static_cast<int>(GetBigEndian(bytes)), index, static_cast<SAFEIDTYPE>(kind));
    return true;
}

bool BitStream::ReadBit(bool& bit)
{
    unsigned char value;
    if (!ReadBits(&value, 1, true))
        return false;
    bit = value != 0;
    return true;
}

NETOUTMSG::NETOUTMSG(uint8_t type) : m_stream(STREAM_BYTES), m_type(type)
{
    m_stream.Write(type);
}

// The appended data is forgotten, not freed; it belongs to whoever set it.
void NETOUTMSG::Restart()
{
    m_stream.Reset();
    m_stream.Write(m_type);
    m_appendedData = nullptr;
    m_appendedLength = 0;
}

NETINMSG::NETINMSG(const unsigned char* bytes, unsigned int len, float packetTime)
    : m_stream(bytes, len, false), m_packetTime(packetTime)
{
    // A message with no bytes gets type 0 and leaves the read position at 0.
    if (!m_stream.Read(m_type))
        m_type = 0;
}

NETINMSG::NETINMSG(const NETINMSG& source, uint8_t type)
    : m_stream(source.m_stream.m_data, source.m_stream.GetNumberOfBytesUsed(), false),
      m_packetTime(source.m_packetTime), m_type(type)
{
    // Set again because the constructor works in whole bytes: 13 used bits would otherwise become
    // 16.
    m_stream.m_bitsUsed = source.m_stream.m_bitsUsed;
    m_stream.m_readPos = source.m_stream.m_readPos;
}

// Not a plain copy: it takes a nested type byte. From a source at bit 8, this message reads its
// type there and stands at bit 16, while the source stays at 8. The shared bytes must outlive
// both.
NETINMSG::NETINMSG(const NETINMSG& source) : NETINMSG(source, 0)
{
    if (!m_stream.Read(m_type))
        m_type = 0;
}
