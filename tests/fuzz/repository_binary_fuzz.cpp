// The binary path repository ("data/art/<file>.bin"): nothing read past the input, names of at most 511
// characters, and each path's points answer every query.
#include <cstdlib>

#include "FuzzPaths.h"
#include "physics/PathRepository.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PATHREPOSITORYFILE file;
    ReadPathRepositoryBinary(data, size, "fuzz", file);
    size_t positions = 0;
    for (const PATHREPOSITORYFILE::PATH& path : file.m_paths)
    {
        positions += path.m_positions.size();
        if (path.m_name.size() > 511 || 16 + positions * 12 > size)
            std::abort();
        std::vector<PATHPOINT> points(path.m_positions.size());
        for (size_t i = 0; i < points.size(); ++i)
            points[i].m_position = path.m_positions[i];
        FuzzWalkPath(points);
    }
    return 0;
}
