// BitStream, the bit-packed buffer every network message is built in, and the message records over it:
// NETOUTMSG (a message being written) and NETINMSG (a received message being read).
//
// Bits are packed from the most significant bit of each byte. Multi-byte values go out most significant byte
// first (a float as its IEEE-754 single-precision bits, a SAFEID as serial, index, kind).
#pragma once

#include <cstdint>

#include "foundation/SafeId.h"

class BitStream
{
public:
    static constexpr unsigned int INLINE_BYTES = 2048;

    // An empty stream: the inline buffer for up to 2,048 bytes, else an allocated block of that size.
    explicit BitStream(int bytes);
    // A stream holding len bytes: copied (inline below 2,048 bytes), or read in place and not owned.
    BitStream(const unsigned char* data, unsigned int len, bool copy);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Write and read positions back to 0.
    void Reset();
    void Write0();
    void Write1();
    // Appends n bits of src; a final partial byte gives its low bits when rightAligned, else its high bits.
    void WriteBits(const unsigned char* src, unsigned int n, bool rightAligned);
    // Reads n bits into dst; false (dst and the position untouched) for n = 0 or when fewer remain.
    bool ReadBits(unsigned char* dst, unsigned int n, bool rightAligned);

    // Whole values, most significant byte first.
    void Write(uint8_t value);
    void Write(uint32_t value);
    void Write(int32_t value);
    void Write(float value);
    void Write(const SAFEID& id);
    void WriteBytes(const unsigned char* bytes, unsigned int count);
    bool Read(uint8_t& value);
    bool Read(uint32_t& value);
    bool Read(int32_t& value);
    bool Read(float& value);
    bool Read(SAFEID& id);
    bool ReadBit(bool& bit);

    unsigned int GetNumberOfBitsUsed() const { return m_bitsUsed; }
    unsigned int GetNumberOfBytesUsed() const { return (m_bitsUsed + 7) / 8; }
    unsigned int GetNumberOfUnreadBits() const { return m_bitsUsed - m_readPos; }
    unsigned int GetReadPos() const { return m_readPos; }
    unsigned int GetCapacityBits() const { return m_capacity; }
    const unsigned char* GetData() const { return m_data; }
    bool IsInline() const { return m_data == m_inline; }
    bool OwnsData() const { return m_ownsData; }

private:
    // Grows the buffer so that n more bits fit; false (logged) when it cannot.
    bool AddBitsAndReallocate(unsigned int n);

    unsigned int m_bitsUsed = 0;
    unsigned int m_capacity = 0;
    unsigned int m_readPos = 0;
    unsigned char* m_data = nullptr;
    bool m_ownsData = true;
    unsigned char m_inline[INLINE_BYTES];

    friend class NETINMSG;
};

// A message to send: its first byte, written at once, is its type; appended data follows the stream's bytes
// when the message is framed.
class NETOUTMSG
{
public:
    static constexpr int STREAM_BYTES = 1208;

    explicit NETOUTMSG(uint8_t type);
    NETOUTMSG(const NETOUTMSG&) = delete;
    NETOUTMSG& operator=(const NETOUTMSG&) = delete;

    // The stream's bytes plus the appended data.
    unsigned int GetSize() const { return m_stream.GetNumberOfBytesUsed() + m_appendedLength; }
    // Back to the type byte alone.
    void Restart();

    BitStream m_stream;
    uint8_t m_type;
    const unsigned char* m_appendedData = nullptr;
    unsigned int m_appendedLength = 0;
};

// A received message: a stream over its bytes (read position after the type byte), the sender's session time
// stamped in its packet, and its type.
class NETINMSG
{
public:
    // A view of the message bytes (which begin with the type byte); the caller keeps them alive.
    NETINMSG(const unsigned char* bytes, unsigned int len, float packetTime);
    // Reads the same bytes in place from the source's read position and takes the next byte as its own type.
    NETINMSG(const NETINMSG& source);
    // Reads the same bytes in place from the source's read position, with the given type (no byte taken).
    NETINMSG(const NETINMSG& source, uint8_t type);
    NETINMSG& operator=(const NETINMSG&) = delete;

    BitStream m_stream;
    float m_packetTime;
    uint8_t m_type = 0;
};
