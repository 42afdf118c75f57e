// korvan_rvm: writes a static-model file from a Wavefront OBJ file.
//   korvan_rvm [--layout portable|bigendian|packed|native] [--format Lighted3D|...] [--names] input.obj output.rvm
// --names writes the materials by name only: the loader then takes the shader masters of those names.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "RvmWriter.h"

// Parses the options in one pass, turns the whole OBJ text into a model with ReadObj, encodes it
// in memory with WriteRvm and then writes the bytes out. The output file is opened only after both
// steps succeed, so a bad input leaves an existing output untouched. Exit code 2 means a wrong
// command line, 1 a failed read, conversion or write, and 0 success.
int main(int argc, char** argv)
{
    modeltools::LAYOUT layout = modeltools::LAYOUT_PORTABLE;
    RVFormat format = RVFLighted3D;
    bool namesOnly = false;
    const char* paths[2] = {nullptr, nullptr};
    int path = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc)
        {
            const char* name = argv[++i];
            layout = std::strcmp(name, "native") == 0      ? modeltools::LAYOUT_WIINATIVE
                     : std::strcmp(name, "packed") == 0    ? modeltools::LAYOUT_PORTABLE_PACKED
                     : std::strcmp(name, "bigendian") == 0 ? modeltools::LAYOUT_PORTABLE_BIGENDIAN
                                                           : modeltools::LAYOUT_PORTABLE;
        }
        else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc)
        {
            const char* name = argv[++i];
            // A name that matches no entry leaves the format as it was: RVFLighted3D, unless an
            // earlier --format changed it.
            for (int f = 0; f < RVFFormatCount; ++f)
                if (std::strcmp(RVFormatSTRINGS[f], name) == 0)
                    format = static_cast<RVFormat>(f);
        }
        else if (std::strcmp(argv[i], "--names") == 0)
            namesOnly = true;
        else if (path < 2)
            paths[path++] = argv[i];
    }
    if (path != 2)
    {
        std::fprintf(stderr, "usage: korvan_rvm [--layout portable|bigendian|packed|native] [--format NAME] "
                             "[--names] input.obj output.rvm\n");
        return 2;
    }
    std::ifstream input(paths[0]);
    if (!input)
    {
        std::fprintf(stderr, "korvan_rvm: cannot read %s\n", paths[0]);
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();
    modeltools::MODEL model;
    std::string error;
    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
    bool read = modeltools::ReadObj(text.str(), format, &model, &error, &warnings);
    // Printed before the result is checked, so warnings gathered ahead of a failing line still
    // appear.
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "korvan_rvm: %s: warning: %s\n", paths[0], warning.c_str());
    // Set after the read because ReadObj assigns a fresh MODEL to its output, which would put this
    // flag back to true.
    model.m_fullMaterials = !namesOnly;
    if (!read || !modeltools::WriteRvm(model, layout, &bytes, &error))
    {
        std::fprintf(stderr, "korvan_rvm: %s: %s\n", paths[0], error.c_str());
        return 1;
    }
    // Binary mode keeps bytes that equal a newline from being translated on platforms that do so.
    std::ofstream output(paths[1], std::ios::binary);
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!output)
    {
        std::fprintf(stderr, "korvan_rvm: cannot write %s\n", paths[1]);
        return 1;
    }
    return 0;
}
