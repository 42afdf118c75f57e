// The binary path file ("data/paths/<name>.txt.bin"): a file taken whole gives only source-text commands, and
// its points answer every query.
#include <cstdlib>

#include "FuzzPaths.h"
#include "physics/PathFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<PATHPOINT> points;
    if (!ReadPathFileBinary(data, size, "fuzz", points))
    {
        if (!points.empty())
            std::abort();
        return 0;
    }
    for (const PATHPOINT& point : points)
        if (point.m_command.m_pCompiled || point.m_command.m_text.S()[0] == 0x1B)
            std::abort();
    FuzzWalkPath(points);
    return 0;
}
