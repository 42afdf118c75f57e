// Loading a path master's points from its path file: the binary form first, then the text form.
#include "physics/PathFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

namespace
{
// Turns a path's file into the PATHPOINT list of its PATHMASTER. OnLoad reads only while the
// points are not marked loaded: it tries the binary file, then the text file, then takes the
// backup if the path keeps one. Each loader copies the whole file into a string, hands it to the
// reader for that form and then asks the master for its lengths. The commands of both forms pass
// through TakePathCommandText, which alone fills m_command here. The content reader and the line
// splitter keep nothing between files, and the path repositories use them too.
constexpr size_t BINARY_RECORD_SIZE = 64;
// Counts the terminator, so a text command keeps at most 1023 characters, measured before
// unescaping: the hash signs take room as well.
constexpr size_t COMMAND_CAPACITY = 1024;
// The first byte of a compiled Lua chunk: the Lua loader takes such a text as bytes, not as source.
constexpr char COMPILED_CHUNK_MARK = 0x1B;

// Big-endian reads over a buffer; a read past its end fails and every later read fails too.
class BIGENDIANREADER
{
public:
    BIGENDIANREADER(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    bool Word(uint32_t& value)
    {
        if (!Has(4))
            return false;
        // Built from single bytes, so neither the host's byte order nor the alignment of the data
        // matters: 00 00 01 02 gives 258.
        const unsigned char* p = m_data + m_offset;
        value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        m_offset += 4;
        return true;
    }
    bool Int(int& value)
    {
        uint32_t word = 0;
        const bool ok = Word(word);
        value = static_cast<int>(word);
        return ok;
    }
    bool Float(float& value)
    {
        // The word is read as an integer and its bits are copied unchanged into the float, so
        // 0x3F800000 becomes 1.0. When the read fails the word stays 0 and so does the value.
        uint32_t word = 0;
        const bool ok = Word(word);
        std::memcpy(&value, &word, sizeof value);
        return ok;
    }
    bool Vector(VECTOR3& value) { return Float(value.x) && Float(value.y) && Float(value.z); }
    // The next `count` bytes, or null when fewer are left.
    const unsigned char* Bytes(size_t count)
    {
        if (!Has(count))
            return nullptr;
        const unsigned char* bytes = m_data + m_offset;
        m_offset += count;
        return bytes;
    }
    size_t Left() const { return m_failed ? 0 : m_size - m_offset; }

private:
    bool Has(size_t count)
    {
        // The offset moves only after this check has passed, so it never exceeds the size and the
        // subtraction cannot wrap. The failure is kept, so a short read that follows a refused
        // long one cannot pick up bytes from the wrong field.
        if (m_failed || m_size - m_offset < count)
            m_failed = true;
        return !m_failed;
    }

    const unsigned char* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_failed = false;
};

void LogCompiledRefused(const char* pathName, unsigned int point)
{
    LOG::e("PATHMASTER::OnLoad - compiled command of point %u refused in path:%s (only source text is read)",
           point, pathName);
}

// One point record; false when the buffer ends inside it.
bool ReadBinaryPoint(BIGENDIANREADER& reader, const char* pathName, unsigned int index, PATHPOINT& point)
{
    int interpreter = 0, compiled = 0;
    uint32_t length = 0;
    // The tests run left to right and stop at the first failure, so their order is the order of
    // the fields in the file. They add up to the 64 bytes of BINARY_RECORD_SIZE: four words, three
    // vectors of 12 bytes and three more words.
    if (!reader.Float(point.m_angle) || !reader.Float(point.m_radius) || !reader.Int(point.m_integer) ||
        !reader.Float(point.m_segmentLength) || !reader.Vector(point.m_position) ||
        !reader.Vector(point.m_up) || !reader.Vector(point.m_tangent) || !reader.Int(interpreter) ||
        !reader.Int(compiled) || !reader.Word(length))
        return false;
    if (length == 0)
        return true;
    if (compiled)
    {
        // The bytes are skipped, not kept, so that the reader stands at the next record. The point
        // stays valid and merely has no command.
        if (!reader.Bytes(length))
            return false;
        LogCompiledRefused(pathName, index);
        return true;
    }
    // Source text is followed by one more byte that the length does not count, so the length must
    // be strictly below what is left: with 6 bytes left a length of 5 passes and a length of 6
    // fails. Widening to size_t before adding 1 keeps the largest 32-bit length from wrapping to 0
    // where size_t is wider.
    const unsigned char* text = length < reader.Left() ? reader.Bytes(size_t(length) + 1) : nullptr;
    if (!text)
        return false;
    std::string source(reinterpret_cast<const char*>(text), length);
    // Cuts the text at its first NUL, which may come before the stated length.
    source.resize(std::strlen(source.c_str()));
    const unsigned int type =
        source.empty() ? g_scriptInterpreterDefault : static_cast<unsigned int>(interpreter);
    TakePathCommandText(source.c_str(), type, pathName, index, point);
    return true;
}

// The words of a text line, split at runs of spaces; a word past the end reads as "".
class PATHWORDS
{
public:
    explicit PATHWORDS(const std::string& line)
    {
        size_t i = 0;
        while (i < line.size())
        {
            // Only the space character separates words; a tab stays inside its word. The test on
            // start below keeps trailing spaces from adding an empty word.
            while (i < line.size() && line[i] == ' ')
                ++i;
            const size_t start = i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            if (i > start)
                m_words.push_back(line.substr(start, i - start));
        }
    }
    const char* Word(size_t k) const { return k < m_words.size() ? m_words[k].c_str() : ""; }
    float Float(size_t k) const { return static_cast<float>(std::atof(Word(k))); }
    VECTOR3 Vector(size_t k) const { return VECTOR3(Float(k), Float(k + 1), Float(k + 2)); }

private:
    std::vector<std::string> m_words;
};

// The command of a text point line: after "Command=", a blank, the interpreter's name and a blank, up to the
// first double quote that no hash sign escapes.
void ReadTextCommand(const std::string& line, const PATHWORDS& words, const char* pathName,
                     unsigned int index, PATHPOINT& point)
{
    const char* name = words.Word(21);
    const size_t label = line.find("Command=");
    // A quote in the place of the name means that no interpreter is given, and the point then
    // stays without a command.
    if (name[0] == 0 || name[0] == '"' || label == std::string::npos)
        return;
    // Exactly one blank is counted on each side of the name. In a line holding Command= Lua "x"
    // with the label at 0, the sum is 8 + 1 + 3 + 1 = 13, the opening quote, which the next test
    // steps over.
    size_t start = label + std::strlen("Command=") + 1 + std::strlen(name) + 1;
    if (start < line.size() && line[start] == '"')
        ++start;
    std::string text;
    for (size_t i = start; i < line.size() && text.size() < COMMAND_CAPACITY - 1; ++i)
    {
        // The start lies well past the label, so looking one character back stays inside the line.
        // An escaped quote is copied together with its hash sign, which is left for the unescaping
        // below.
        if (line[i] == '"' && line[i - 1] != '#')
            break;
        text += line[i];
    }
    // The text form names its interpreter where the binary form stores a number. A name that the
    // command manager does not know drops the command but keeps the point.
    SCRIPTINTERPRETER* interpreter = g_cmdMgr ? g_cmdMgr->GetScriptInterpreter(name) : nullptr;
    if (!interpreter || text.empty())
        return;
    GENSTRING<char> unescaped;
    unescaped = text.c_str();
    PARSER parser;
    parser.Unescape(unescaped);
    TakePathCommandText(unescaped.S(), interpreter->GetType(), pathName, index, point);
}

// The text form's fields by word number; the even words are labels.
void ReadTextPoint(const std::string& line, const char* pathName, unsigned int index, PATHPOINT& point)
{
    const PATHWORDS words(line);
    // Missing words overwrite the defaults of PATHPOINT with 0, so a short line gives a radius of
    // 0 and not 1. A vector takes three words: the position is words 9 to 11, the up vector 13 to
    // 15, the tangent 17 to 19, which puts the interpreter's name at 21.
    point.m_angle = words.Float(1);
    point.m_radius = words.Float(3);
    point.m_integer = std::atoi(words.Word(5));
    point.m_segmentLength = words.Float(7);
    point.m_position = words.Vector(9);
    point.m_up = words.Vector(13);
    point.m_tangent = words.Vector(17);
    ReadTextCommand(line, words, pathName, index, point);
}

// The whole file, or false when it is missing or cannot be opened (logged).
bool ReadWholeFile(const char* path, std::string& bytes)
{
    const PATHCONTENTREAD read = ReadPathContentFile(path, bytes);
    if (read == PATHCONTENT_UNREADABLE)
        LOG::e("PATHMASTER::OnLoad - File not found:%s", path);
    return read == PATHCONTENT_READ;
}
} // namespace

PATHCONTENTREAD ReadPathContentFile(const char* path, std::string& bytes)
{
    bytes.clear();
    if (!g_fileSystem || !g_fileSystem->Exists(path))
        return PATHCONTENT_MISSING;
    FILELOADER* loader = FILELOADERCreator();
    if (!loader || !loader->Open(path, false))
    {
        delete loader;
        return PATHCONTENT_UNREADABLE;
    }
    const uint32_t size = loader->GetFileSize();
    const char* buffer = size ? loader->GetFileInBuffer() : nullptr;
    // Copied out before the loader is deleted, so the caller's bytes do not depend on it. An empty
    // file counts as read, with no bytes.
    if (buffer)
        bytes.assign(buffer, size);
    delete loader;
    return PATHCONTENT_READ;
}

bool PATHTEXTLINES::Next(std::string& line)
{
    if (m_cursor >= m_end || *m_cursor == 0)
        return false;
    const char* end = m_cursor;
    while (end < m_end && *end != '\n' && *end != '\r' && *end != 0)
        ++end;
    const size_t length = static_cast<size_t>(end - m_cursor);
    // An overlong line loses its tail for good, because the cursor below moves past the real end
    // of the line and not past the part that was kept.
    line.assign(m_cursor, length < m_capacity ? length : m_capacity - 1);
    // Steps onto the line feed so that the pair counts as one line end; otherwise each such line
    // would be followed by an empty one.
    if (end < m_end && *end == '\r' && end + 1 < m_end && end[1] == '\n')
        ++end;
    // At a NUL the cursor jumps to the end of the buffer, so bytes behind it are never taken for
    // lines.
    m_cursor = end < m_end && *end != 0 ? end + 1 : m_end;
    return true;
}

bool TakePathCommandText(const char* text, unsigned int interpreter, const char* pathName, unsigned int point,
                         PATHPOINT& into)
{
    if (!text || text[0] == 0)
        return false;
    // Tested whatever the interpreter is, and on the text form after unescaping, so a mark
    // produced by an escape is caught too. A refused text leaves the point's command as it was.
    if (text[0] == COMPILED_CHUNK_MARK)
    {
        LogCompiledRefused(pathName, point);
        return false;
    }
    into.m_command = SCRIPTBASE<>(text, interpreter);
    return true;
}

bool ReadPathFileBinary(const unsigned char* data, size_t size, const char* pathName,
                        std::vector<PATHPOINT>& points)
{
    points.clear();
    BIGENDIANREADER reader(data, size);
    uint32_t count = 0;
    // Checked before the resize, so a wrong count cannot ask for a huge list: with 130 bytes left
    // at most 130 / 64 = 2 points pass. Command texts come on top of the 64 bytes, so each record
    // is still checked as it is read.
    bool whole = reader.Word(count) && count <= reader.Left() / BINARY_RECORD_SIZE;
    if (whole)
    {
        points.resize(count);
        for (uint32_t i = 0; i < count && whole; ++i)
            whole = ReadBinaryPoint(reader, pathName, i, points[i]);
    }
    if (whole)
        return true;
    LOG::e("PATHMASTER::LoadBinary - %s is shorter than its %u points: not read", pathName, count);
    points.clear();
    return false;
}

void ReadPathFileText(const char* text, size_t size, const char* pathName, std::vector<PATHPOINT>& points)
{
    points.clear();
    PATHTEXTLINES lines(text, size);
    std::string line;
    if (!lines.Next(line))
        return;
    // The count is the second word of the first line. A missing, unreadable or negative count
    // gives no points.
    const int declared = std::atoi(PATHWORDS(line).Word(1));
    const size_t count = declared > 0 ? static_cast<size_t>(declared) : 0;
    // Room for the points that the file can hold: one line each.
    points.reserve(count < size ? count : size);
    for (size_t i = 0; i < count && lines.Next(line); ++i)
    {
        // The point is added before its line is parsed, so an empty line within the count still
        // takes up an index.
        points.emplace_back();
        ReadTextPoint(line, pathName, static_cast<unsigned int>(i), points.back());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PATHMASTER's loading

void PATHMASTER::OnLoad()
{
    if (m_pointsLoaded)
        return;
    // Set before anything is read, so a missing or refused file is not tried again. Points given
    // by SetPoints are marked the same way, which keeps this function from clearing them.
    m_pointsLoaded = true;
    m_points.clear();
    // The name makes the file's path: a name that would lead off the disc reads nothing.
    if (!FILESYSTEM::IsDiscPath(GetName().S()))
    {
        LOG::e("PATHMASTER::OnLoad - path name %s leaves the disc: not read", GetName().S());
        return;
    }
    if (!LoadBinary() && !LoadText())
        return;
    // Taken last, so that ResetPath has the points as loaded to go back to.
    if (GetStorePointsBackup())
        BackupPoints();
}

bool PATHMASTER::LoadBinary()
{
    FIXEDSTRING<512, char> path;
    path.Print("data/paths/%s.txt.bin", GetName().S());
    std::string bytes;
    if (!ReadWholeFile(path.S(), bytes))
        return false;
    // The result is not passed on: true from this function means that the file was read. A file
    // refused as too short leaves the path without points, and the text form is not tried.
    ReadPathFileBinary(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), GetName().S(),
                       m_points);
    SetCalculateLengths(true);
    return true;
}

bool PATHMASTER::LoadText()
{
    FIXEDSTRING<512, char> path;
    path.Print("data/paths/%s.txt", GetName().S());
    std::string bytes;
    if (!ReadWholeFile(path.S(), bytes))
        return false;
    ReadPathFileText(bytes.data(), bytes.size(), GetName().S(), m_points);
    SetCalculateLengths(true);
    return true;
}
