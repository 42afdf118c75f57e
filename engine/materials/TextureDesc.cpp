// A texture reference: copies own their name text; the entity-file form is read little-endian.
#include "materials/TextureDesc.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/vector.h"

// Copies and compares a name and frame pair and parses it from memory; ReadBinaryFile returns the
// advanced pointer, so records lying back to back can be read in a chain.
const TEXTUREDESC TEXTUREDESC::DEFAULT;

TEXTUREDESC::TEXTUREDESC(const TEXTUREDESC& other) : m_frame(0)
{
    *this = other;
}

TEXTUREDESC::~TEXTUREDESC()
{
    m_name.Clear();
}

TEXTUREDESC& TEXTUREDESC::operator=(const TEXTUREDESC& other)
{
    if (&other != this)
        m_name = other.m_name;
    m_frame = other.m_frame;
    return *this;
}

bool TEXTUREDESC::operator==(const TEXTUREDESC& other) const
{
    return std::strcmp(m_name.S(), other.m_name.S()) == 0 && m_frame == other.m_frame;
}

char* TEXTUREDESC::ReadBinaryFile(char* position)
{
    m_frame = static_cast<int>(ReadU32LE(position));
    const uint32_t length = ReadU32LE(position + 4);
    position += 8;
    // The stored bytes need not end in zero, so a terminator is added: length 3 takes a 4-byte
    // buffer with index 3 zeroed.
    std::unique_ptr<char[]> name(new char[length + 1ul]);
    std::memcpy(name.get(), position, length);
    name[length] = 0;
    m_name = name.get();
    return position + length;
}
