// korvan_colmesh: writes a collision-mesh file from a Wavefront OBJ file.
//   korvan_colmesh input.obj output.kcm
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ColMeshWriter.h"

// Converts OBJ text to collision-mesh bytes in memory, then writes them out; exit status 2 means
// wrong arguments, 1 a failed read, conversion or write.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: korvan_colmesh input.obj output.kcm\n");
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input)
    {
        std::fprintf(stderr, "korvan_colmesh: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();
    modeltools::COLMESH mesh;
    std::string error;
    std::vector<uint8_t> bytes;
    if (!modeltools::ReadColMeshObj(text.str(), &mesh, &error) ||
        !modeltools::WriteColMesh(mesh, &bytes, &error))
    {
        std::fprintf(stderr, "korvan_colmesh: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Opened only after the conversion succeeds, so a rejected mesh leaves an existing output file
    // untouched; binary mode prevents newline translation.
    std::ofstream output(argv[2], std::ios::binary);
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also shows here, since the write leaves the fail state set.
    if (!output)
    {
        std::fprintf(stderr, "korvan_colmesh: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
