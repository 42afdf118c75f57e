// The chunk reader: checks a precompiled chunk's header against the host's, reads its records in the chunk's
// byte order and size_t width, and writes them out in another layout. The host's Lua loads the result.
#include "scripting/lundump.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace
{
// Converts a precompiled Lua 5.1 chunk to another layout in one forward pass. LuaTranscodeChunk
// checks the header and sets the reader's swap flag and size_t width from it, which must happen
// before a further record is read. CopyFunction then walks the tree of functions, reading each
// record through CHUNKREADER and writing it through CHUNKWRITER as it goes. A failed read returns
// false up through the recursion while the reader holds the reason. luaU_loadbuffer sends input
// that begins with 0x1B this way and hands the rest to Lua directly.
constexpr size_t HEADER_SIZE = 12;
constexpr int HEADER_BYTE_ORDER = 6;
constexpr int HEADER_SIZE_T = 8;
constexpr unsigned char CONSOLE_SIZE_T = 4;
// Bounds the recursion of CopyFunction. The main function has depth 0, so depth 200 is still read
// and 201 fails.
constexpr int NESTING_MAX = 200;

constexpr int CONSTANT_NIL = 0;
constexpr int CONSTANT_BOOLEAN = 1;
constexpr int CONSTANT_NUMBER = 3;
constexpr int CONSTANT_STRING = 4;

void MakeHeader(unsigned char* header, const LUACHUNKLAYOUT& layout)
{
    // For a little-endian layout with 8-byte sizes the bytes from index 6 on are 1, 4, 8, 4, 8, 0;
    // big-endian changes index 6 to 0, and a 4-byte size_t changes index 8 to 4.
    const unsigned char bytes[HEADER_SIZE] = {0x1B,
                                              'L',
                                              'u',
                                              'a',
                                              0x51,
                                              0,
                                              static_cast<unsigned char>(layout.m_bigEndian ? 0 : 1),
                                              4,
                                              layout.m_sizeTBytes,
                                              4,
                                              8,
                                              0};
    std::memcpy(header, bytes, HEADER_SIZE);
}

class CHUNKREADER
{
public:
    CHUNKREADER(const unsigned char* bytes, size_t size) : m_cursor(bytes), m_left(size) {}

    // n items of s bytes each into dst, each reversed when the chunk's byte order is not the host's.
    bool Items(void* dst, size_t n, size_t s)
    {
        if (s != 1 && s != 2 && s != 4 && s != 8)
            return Fail("bad size");
        // Dividing what is left, instead of multiplying n by s, cannot overflow: with 10 bytes
        // left and s = 4, n may be at most 2.
        if (n > m_left / s)
            return Fail("unexpected end");
        std::memcpy(dst, m_cursor, n * s);
        m_cursor += n * s;
        m_left -= n * s;
        if (m_swap && s > 1)
        {
            // Each item is reversed in place: the bytes 00 00 01 02 become 02 01 00 00.
            unsigned char* item = static_cast<unsigned char*>(dst);
            for (size_t i = 0; i < n; ++i, item += s)
                for (size_t a = 0, b = s - 1; a < b; ++a, --b)
                    std::swap(item[a], item[b]);
        }
        return true;
    }
    bool Byte(uint8_t* out) { return Items(out, 1, 1); }
    bool Int(int32_t* out)
    {
        if (!Items(out, 1, 4))
            return false;
        // A negative value is refused here, so counts can drive the copy loops without a check of
        // their own.
        return *out >= 0 || Fail("bad integer");
    }
    bool SizeT(uint64_t* out)
    {
        if (m_sizeTBytes == 8)
            return Items(out, 1, 8);
        // A 4-byte size goes through a 32-bit variable. Read straight into the 64-bit result, it
        // would land in the wrong half on a big-endian host.
        uint32_t narrow = 0;
        if (!Items(&narrow, 1, m_sizeTBytes))
            return false;
        *out = narrow;
        return true;
    }
    const unsigned char* Skip(uint64_t count)
    {
        if (count > m_left)
        {
            Fail("unexpected end");
            return nullptr;
        }
        // The result points into the input and is not a copy. A count of 0 gives the current
        // position, so an empty string is not mistaken for a failure.
        const unsigned char* start = m_cursor;
        m_cursor += count;
        m_left -= count;
        return start;
    }
    bool Fail(const char* reason)
    {
        // The first reason is kept. Returning false lets a caller fail and return in one
        // statement.
        if (!m_error)
            m_error = reason;
        return false;
    }

    bool m_swap = false;
    unsigned char m_sizeTBytes = 8;
    const char* m_error = nullptr;

private:
    const unsigned char* m_cursor;
    size_t m_left;
};

class CHUNKWRITER
{
public:
    CHUNKWRITER(const LUACHUNKLAYOUT& layout, std::vector<unsigned char>* out) : m_layout(layout), m_out(out)
    {
    }

    void Bytes(const void* bytes, size_t count)
    {
        const unsigned char* from = static_cast<const unsigned char*>(bytes);
        m_out->insert(m_out->end(), from, from + count);
    }
    void Word(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            // Shifting the value makes the output independent of the host's byte order: 0x0102 in
            // 4 bytes becomes 02 01 00 00 little-endian and 00 00 01 02 big-endian.
            const int shift = m_layout.m_bigEndian ? (size - 1 - i) * 8 : i * 8;
            m_out->push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    void Byte(uint8_t value) { m_out->push_back(value); }
    void Int(int32_t value) { Word(static_cast<uint32_t>(value), 4); }
    void SizeT(uint64_t value) { Word(value, m_layout.m_sizeTBytes); }
    // A size from a chunk with 8-byte sizes may need more than 32 bits; without this test Word
    // would drop the upper half silently.
    bool FitsSizeT(uint64_t value) const { return m_layout.m_sizeTBytes == 8 || value <= UINT32_MAX; }

private:
    LUACHUNKLAYOUT m_layout;
    std::vector<unsigned char>* m_out;
};

// What becomes of a record that is read.
enum COPYMODE
{
    COPY_KEEP,
    COPY_EMPTY, // written as an empty record
    COPY_SKIP   // not written at all
};

// A string record: its size (0 for none) and, after it, that many bytes.
bool CopyString(CHUNKREADER& in, CHUNKWRITER& out, COPYMODE mode)
{
    uint64_t size = 0;
    if (!in.SizeT(&size))
        return false;
    // The bytes are consumed in every mode, even when nothing is written, so that the reader
    // stands at the next record.
    const unsigned char* bytes = in.Skip(size);
    if (!bytes)
        return false;
    if (mode == COPY_SKIP)
        return true;
    if (mode == COPY_EMPTY)
    {
        out.SizeT(0);
        return true;
    }
    if (!out.FitsSizeT(size))
        return in.Fail("bad size");
    out.SizeT(size);
    out.Bytes(bytes, size);
    return true;
}

// A count followed by that many items of a fixed size (ints or instructions).
bool CopyWords(CHUNKREADER& in, CHUNKWRITER& out, bool drop)
{
    int32_t count = 0;
    if (!in.Int(&count))
        return false;
    out.Int(drop ? 0 : count);
    // Words are read one by one, with no buffer sized by the count, so a huge count in a short
    // chunk fails at the first missing word. Dropped words are still read, to get past them.
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t word = 0;
        if (!in.Items(&word, 1, 4))
            return false;
        if (!drop)
            out.Word(word, 4);
    }
    return true;
}

// A constant is a type byte and a payload that depends on it: nothing for nil, one byte for a
// boolean, eight for a number, a string record for a string.
bool CopyConstants(CHUNKREADER& in, CHUNKWRITER& out)
{
    int32_t count = 0;
    if (!in.Int(&count))
        return false;
    out.Int(count);
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t type = 0;
        if (!in.Byte(&type))
            return false;
        out.Byte(type);
        switch (type)
        {
        case CONSTANT_NIL:
            break;
        case CONSTANT_BOOLEAN:
        {
            uint8_t value = 0;
            if (!in.Byte(&value))
                return false;
            out.Byte(value);
            break;
        }
        case CONSTANT_NUMBER:
        {
            // The number is moved as a 64-bit pattern, not as a double, so its exact bits survive
            // the change of byte order.
            uint64_t bits = 0;
            if (!in.Items(&bits, 1, 8))
                return false;
            out.Word(bits, 8);
            break;
        }
        case CONSTANT_STRING:
            if (!CopyString(in, out, COPY_KEEP))
                return false;
            break;
        default:
            // The length of an unknown type is not known either, so the next constant could not be
            // found.
            return in.Fail("bad constant");
        }
    }
    return true;
}

// Copies the three lists that end a function: line numbers, local variables with their ranges, and
// upvalue names. Stripping writes three zero counts but still reads every item, because the
// records of an enclosing function may follow.
bool CopyDebug(CHUNKREADER& in, CHUNKWRITER& out, bool strip)
{
    if (!CopyWords(in, out, strip))
        return false;
    int32_t locals = 0;
    if (!in.Int(&locals))
        return false;
    out.Int(strip ? 0 : locals);
    for (int32_t i = 0; i < locals; ++i)
    {
        int32_t range[2] = {0, 0};
        if (!CopyString(in, out, strip ? COPY_SKIP : COPY_KEEP) || !in.Int(&range[0]) || !in.Int(&range[1]))
            return false;
        if (!strip)
        {
            out.Int(range[0]);
            out.Int(range[1]);
        }
    }
    int32_t upvalues = 0;
    if (!in.Int(&upvalues))
        return false;
    out.Int(strip ? 0 : upvalues);
    for (int32_t i = 0; i < upvalues; ++i)
        if (!CopyString(in, out, strip ? COPY_SKIP : COPY_KEEP))
            return false;
    return true;
}

// The steps follow the order of the records in a chunk. Nested functions come before the debug
// lists of the function that holds them, so the recursion has to finish before CopyDebug runs.
// Code and constants are kept whether or not the chunk is stripped.
bool CopyFunction(CHUNKREADER& in, CHUNKWRITER& out, bool strip, int depth)
{
    if (depth > NESTING_MAX)
        return in.Fail("code too deep");
    if (!CopyString(in, out, strip ? COPY_EMPTY : COPY_KEEP))
        return false;
    int32_t lines[2] = {0, 0};
    if (!in.Int(&lines[0]) || !in.Int(&lines[1]))
        return false;
    out.Int(lines[0]);
    out.Int(lines[1]);
    // These are four separate bytes. Item size 1 keeps the swap away from them; read as one 4-byte
    // item they would come out reversed.
    uint8_t shape[4] = {0, 0, 0, 0};
    if (!in.Items(shape, 4, 1))
        return false;
    out.Bytes(shape, 4);
    if (!CopyWords(in, out, false) || !CopyConstants(in, out))
        return false;
    int32_t nested = 0;
    if (!in.Int(&nested))
        return false;
    out.Int(nested);
    for (int32_t i = 0; i < nested; ++i)
        if (!CopyFunction(in, out, strip, depth + 1))
            return false;
    return CopyDebug(in, out, strip);
}

// Gives the name to show in an error: "@a.lua" and "=a.lua" both become "a.lua". A name that
// starts with 0x1B is taken for chunk bytes and replaced.
const char* ChunkName(const char* name)
{
    if (!name)
        return "?";
    if (name[0] == '@' || name[0] == '=')
        return name + 1;
    if (name[0] == 0x1B)
        return "binary string";
    return name;
}

// The converted bytes live only here, around a load that reports its errors instead of raising them.
const char* LoadConverted(lua_State* L, const unsigned char* chunk, size_t size, const char* name,
                          int* status)
{
    std::vector<unsigned char> converted;
    const char* reason = LuaTranscodeChunk(chunk, size, LuaHostChunkLayout(), false, &converted);
    // An error from Lua's own loader comes back through the status; the returned reason speaks for
    // the conversion alone.
    if (!reason)
        *status = luaL_loadbuffer(L, reinterpret_cast<const char*>(converted.data()), converted.size(), name);
    return reason;
}
} // namespace

LUACHUNKLAYOUT LuaHostChunkLayout()
{
    return LUACHUNKLAYOUT{std::endian::native == std::endian::big,
                          static_cast<unsigned char>(sizeof(size_t))};
}

const char* LuaTranscodeChunk(const unsigned char* bytes, size_t size, const LUACHUNKLAYOUT& layout,
                              bool strip, std::vector<unsigned char>* out)
{
    out->clear();
    CHUNKREADER in(bytes, size);
    unsigned char header[HEADER_SIZE];
    if (!in.Items(header, HEADER_SIZE, 1))
        return in.m_error;
    unsigned char expected[HEADER_SIZE];
    MakeHeader(expected, LuaHostChunkLayout());
    // A different byte-order flag turns swapping on. The flag is then set to the host's, so that
    // the comparison below does not reject the chunk for it.
    in.m_swap = header[HEADER_BYTE_ORDER] != expected[HEADER_BYTE_ORDER];
    header[HEADER_BYTE_ORDER] = expected[HEADER_BYTE_ORDER];
    // Besides the host's own width, 4 is accepted: a 64-bit host takes 4 and 8, and a width of 2
    // ends in "bad header".
    if (header[HEADER_SIZE_T] == CONSOLE_SIZE_T)
        expected[HEADER_SIZE_T] = CONSOLE_SIZE_T;
    if (std::memcmp(header, expected, HEADER_SIZE) != 0)
        return "bad header";
    in.m_sizeTBytes = header[HEADER_SIZE_T];

    // The header buffer is reused for the output, so the chunk's size_t width has to be taken from
    // it first.
    MakeHeader(header, layout);
    CHUNKWRITER writer(layout, out);
    writer.Bytes(header, HEADER_SIZE);
    // When this fails, the output keeps what was written so far; only a null result means a
    // complete chunk.
    if (!CopyFunction(in, writer, strip, 0))
        return in.m_error;
    return nullptr;
}

int luaU_loadbuffer(lua_State* L, const char* bytes, size_t size, const char* name)
{
    const unsigned char* chunk = reinterpret_cast<const unsigned char*>(bytes);
    // A chunk already in the host's layout is read through the same checks: Lua's own reader sizes its
    // buffers by the counts a chunk declares, before it finds that the bytes are not there.
    if (size == 0 || chunk[0] != 0x1B)
        return luaL_loadbuffer(L, bytes, size, name);
    int status = 0;
    const char* reason = LoadConverted(L, chunk, size, name, &status);
    if (!reason)
        return status;
    // The converted bytes are already freed here, so a Lua error raised by this push cannot jump
    // over their destructor.
    lua_pushfstring(L, "%s: %s in precompiled chunk", ChunkName(name), reason);
    return LUA_ERRSYNTAX;
}
