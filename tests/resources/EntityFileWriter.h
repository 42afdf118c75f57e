// Builders of entity files for tests and seed corpora: the XML document around a run of objects, and a
// little-endian writer of the binary form.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

inline std::string EntityXml(const std::string& objects)
{
    return "<?xml version=\"1.0\"?>\n<Korvan>\n" + objects + "</Korvan>\n";
}

class BINARYFILE
{
public:
    BINARYFILE& U8(uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    BINARYFILE& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    BINARYFILE& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    BINARYFILE& F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    // A 32-bit length, then the bytes.
    BINARYFILE& Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        m_bytes += s;
        return *this;
    }
    BINARYFILE& Raw(const std::string& s)
    {
        m_bytes += s;
        return *this;
    }
    // Each byte as a 16-bit unit.
    BINARYFILE& Units(const std::string& s)
    {
        for (char c : s)
            U16(static_cast<uint8_t>(c));
        return *this;
    }
    BINARYFILE& Trailer()
    {
        m_bytes.append("_bin", 4);
        return U8(0);
    }
    std::string m_bytes;
};
