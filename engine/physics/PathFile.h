// The path files: the binary form "data/paths/<name>.txt.bin" (big-endian) and the text form
// "data/paths/<name>.txt", read from a whole-file buffer into a point list, every read bounded by the buffer.
// PATHMASTER::OnLoad (PathFile.cpp) picks the file; the readers are apart so that the fuzz targets reach
// them. Point commands are source text only: compiled bytes, or a text that the Lua loader would take as a
// compiled chunk, are refused with a message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "physics/Path.h"

// Line by line over a text buffer as the file loader reads lines: a line ends at "\n", "\r\n" or "\r", a NUL
// ends the text, and a line of `capacity` characters or more keeps its first capacity - 1.
class PATHTEXTLINES
{
public:
    PATHTEXTLINES(const char* text, size_t size, size_t capacity = 2048)
        : m_cursor(text), m_end(text + size), m_capacity(capacity)
    {
    }
    // The next line without its end; false at the end of the text.
    bool Next(std::string& line);

private:
    const char* m_cursor;
    const char* m_end;
    size_t m_capacity;
};

// A content file read whole for the path readers.
enum PATHCONTENTREAD
{
    PATHCONTENT_MISSING = 0,
    PATHCONTENT_UNREADABLE = 1,
    PATHCONTENT_READ = 2
};
PATHCONTENTREAD ReadPathContentFile(const char* path, std::string& bytes);

// The binary form. False, with the points cleared and the message logged, when the buffer is shorter than its
// counts; `pathName` names the path in the messages.
bool ReadPathFileBinary(const unsigned char* data, size_t size, const char* pathName,
                        std::vector<PATHPOINT>& points);
// The text form: fields a line lacks read as 0; a file with fewer point lines than its count gives the points
// it has.
void ReadPathFileText(const char* text, size_t size, const char* pathName, std::vector<PATHPOINT>& points);
// A command text read from content becomes the point's command unless it is empty or would load as a compiled
// chunk (refused, logged).
bool TakePathCommandText(const char* text, unsigned int interpreter, const char* pathName, unsigned int point,
                         PATHPOINT& into);
