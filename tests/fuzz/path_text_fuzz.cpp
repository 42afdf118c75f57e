// The text path file ("data/paths/<name>.txt") with both interpreters known by name: commands are source text
// of at most 1,023 characters, and the points answer every query.
#include <cstdlib>
#include <cstring>

#include "FuzzPaths.h"
#include "FuzzSupport.h"
#include "physics/PathFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartCommands();
    std::vector<PATHPOINT> points;
    ReadPathFileText(reinterpret_cast<const char*>(data), size, "fuzz", points);
    for (const PATHPOINT& point : points)
    {
        const char* text = point.m_command.m_text.S();
        if (point.m_command.m_pCompiled || text[0] == 0x1B || std::strlen(text) > 1023)
            std::abort();
    }
    FuzzWalkPath(points);
    return 0;
}
