// The save index image (write, checksum, bounded read) and the hashed storage names.
#include "resources/VirtualFileSystem.h"

#include <cstdio>
#include <cstring>

#include "foundation/ShortString.h"

namespace
{
// Turns the list of contents and their files into one checked byte image and back, and derives
// short storage names from a hash. Writing goes from GetBufferSize, which sizes the caller's
// buffer, to WriteToBuffer, which fills in the checksum last. Reading tests magic and checksum
// first, then parses through a bounded reader into a local list that replaces m_contents only on
// full success. Get_VFS_HashName works apart from the index and depends only on its text
// arguments.
void CopyName(char* field, const char* name)
{
    memset(field, 0, VFS_NAME_SIZE);
    if (name)
        strncpy(field, name, VFS_NAME_SIZE - 1);
}

void PutU32(unsigned char* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

uint32_t GetU32(const unsigned char* in)
{
    return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
}

// Reads the bytes of an index image in order, never past its end.
class ImageReader
{
public:
    // The start offset must not exceed size: the bounds checks subtract unsigned numbers, and a
    // larger offset would wrap to a huge remainder.
    ImageReader(const unsigned char* bytes, uint32_t size, uint32_t at)
        : m_bytes(bytes), m_size(size), m_at(at)
    {
    }

    bool U32(uint32_t* value)
    {
        if (m_size - m_at < 4)
            return false;
        *value = GetU32(m_bytes + m_at);
        m_at += 4;
        return true;
    }

    bool Name(char* field)
    {
        if (m_size - m_at < VFS_NAME_SIZE)
            return false;
        memcpy(field, m_bytes + m_at, VFS_NAME_SIZE);
        // A name field always ends in a zero byte, whatever the image holds.
        field[VFS_NAME_SIZE - 1] = '\0';
        m_at += VFS_NAME_SIZE;
        return true;
    }

    uint32_t Left() const { return m_size - m_at; }

private:
    const unsigned char* m_bytes;
    uint32_t m_size;
    uint32_t m_at;
};
} // namespace

VFS_File::VFS_File(const char* name)
{
    CopyName(m_name, name);
}

VFS_Content::VFS_Content(const char* name)
{
    CopyName(m_name, name);
}

// Each byte is weighted by its position and mixed with its predecessor shifted left by 9, so order
// counts: bytes 1, 2 give 1 * (2 + 512) = 514, while 2, 1 give 1025. Overflow wraps modulo 2^32.
uint32_t VFS_EntryFile::Checksum(const unsigned char* bytes, uint32_t count)
{
    uint32_t sum = 0;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        sum += i * (uint32_t(bytes[i]) + previous);
        previous = uint32_t(bytes[i]) << 9;
    }
    return sum;
}

uint32_t VFS_EntryFile::GetBufferSize() const
{
    uint32_t size = HEADER_SIZE;
    // One content with two files takes 25 + 132 + 2 * 128 = 413 bytes.
    for (const VFS_Content& content : m_contents)
        size += VFS_NAME_SIZE + 4 + VFS_NAME_SIZE * uint32_t(content.m_files.size());
    return size;
}

void VFS_EntryFile::WriteToBuffer(unsigned char* buffer) const
{
    memcpy(buffer, MAGIC, MAGIC_SIZE);
    unsigned char* out = buffer + HEADER_SIZE;
    PutU32(buffer + MAGIC_SIZE + 4, uint32_t(m_contents.size()));
    for (const VFS_Content& content : m_contents)
    {
        memcpy(out, content.m_name, VFS_NAME_SIZE);
        PutU32(out + VFS_NAME_SIZE, uint32_t(content.m_files.size()));
        out += VFS_NAME_SIZE + 4;
        for (const VFS_File& file : content.m_files)
        {
            memcpy(out, file.m_name, VFS_NAME_SIZE);
            out += VFS_NAME_SIZE;
        }
    }
    // The checksum covers the content count and all records, so it can only be computed once they
    // are in place. For a 413-byte image it spans 413 - 21 = 392 bytes.
    uint32_t after = uint32_t(out - buffer) - (MAGIC_SIZE + 4);
    PutU32(buffer + MAGIC_SIZE, Checksum(buffer + MAGIC_SIZE + 4, after));
}

bool VFS_EntryFile::ReadFromBuffer(const unsigned char* buffer, int size)
{
    m_contents.clear();
    if (!buffer || size < int(MAGIC_SIZE + 4) || memcmp(buffer, MAGIC, MAGIC_SIZE) != 0)
        return false;
    uint32_t length = uint32_t(size);
    // The sum runs over the whole given size, padding included. Zero padding adds nothing as long
    // as the last record ends in a zero byte.
    if (GetU32(buffer + MAGIC_SIZE) != Checksum(buffer + MAGIC_SIZE + 4, length - (MAGIC_SIZE + 4)))
        return false;

    ImageReader reader(buffer, length, MAGIC_SIZE + 4);
    uint32_t count = 0;
    if (!reader.U32(&count))
        return false;
    // A negative count reads as none.
    if (int32_t(count) < 0)
        count = 0;
    std::vector<VFS_Content> contents;
    // A huge count cannot keep this loop running: each pass consumes at least 132 bytes or fails.
    for (uint32_t i = 0; i < count; ++i)
    {
        VFS_Content content;
        uint32_t files = 0;
        if (!reader.Name(content.m_name) || !reader.U32(&files))
            return false;
        if (int32_t(files) < 0)
            files = 0;
        // Every file name needs its 128 bytes: a count the image cannot hold is refused before anything
        // grows.
        if (files > reader.Left() / VFS_NAME_SIZE)
            return false;
        content.m_files.resize(files);
        for (VFS_File& file : content.m_files)
            reader.Name(file.m_name);
        contents.push_back(std::move(content));
    }
    m_contents = std::move(contents);
    return true;
}

// The pointer refers into m_contents and is invalid once that vector is replaced or grows.
VFS_Content* VFS_EntryFile::GetContent(const wchar_t* name)
{
    if (!name)
        return nullptr;
    char narrow[512];
    WideToShortstring(name, narrow);
    for (VFS_Content& content : m_contents)
    {
        if (strcmp(content.m_name, narrow) == 0)
            return &content;
    }
    return nullptr;
}

uint32_t RSHash(const char* text, unsigned int length)
{
    uint32_t a = 63689;
    const uint32_t b = 378551;
    uint32_t hash = 0;
    for (unsigned int i = 0; i < length; ++i)
    {
        // Bytes above 127 are sign-extended: 0xFF adds 4294967295, which is -1 modulo 2^32.
        hash = hash * a + uint32_t(int32_t(static_cast<signed char>(text[i])));
        a *= b;
    }
    return hash;
}

void Get_VFS_HashName(std::string& out, const wchar_t* content, const wchar_t* file)
{
    char contentText[512];
    char fileText[512];
    WideToShortstring(content ? content : L"", contentText);
    // The hashed text: "content/file" or the content alone, at most 511 characters.
    std::string text = contentText;
    if (file)
    {
        WideToShortstring(file, fileText);
        text += '/';
        text += fileText;
    }
    if (text.size() > 511)
        text.resize(511);

    char digits[16];
    // A 32-bit value has at most ten digits, so padding to twelve always leaves a leading zero,
    // which the next line drops. Content "A" without a file hashes to 65, prints as "000000000065"
    // and becomes "00000000.065".
    snprintf(digits, sizeof digits, "%.12u", RSHash(text.c_str(), unsigned(text.size())));
    out.assign(digits + 1, 8);
    out += '.';
    out.append(digits + 9, 3);
}
