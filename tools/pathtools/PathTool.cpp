// korvan_paths [--binary] [--brackets] SOURCE DISC: writes the paths and repositories of a source text into a
// disc folder: DISC/data/paths/<name>.txt (with --binary <name>.txt.bin) and DISC/data/art/<file> (with
// --binary <file>.bin; --brackets writes the text form's positions in brackets).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PathWriter.h"

namespace
{
// Tries to create the parent folders first. A failure there is not reported by itself: it shows up
// as a stream that did not open, which gives the message and the false result.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        std::fprintf(stderr, "korvan_paths: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

int Usage()
{
    std::fprintf(stderr, "usage: korvan_paths [--binary] [--brackets] SOURCE DISC\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    bool binary = false, brackets = false;
    int first = 1;
    // Options have to come before SOURCE, as the scan stops at the first argument without a
    // leading dash. Anything else with a dash, a lone "-" included, ends in the usage text and
    // exit code 2.
    for (; first < argc && argv[first][0] == '-'; ++first)
    {
        if (std::strcmp(argv[first], "--binary") == 0)
            binary = true;
        else if (std::strcmp(argv[first], "--brackets") == 0)
            brackets = true;
        else
            return Usage();
    }
    if (argc - first != 2)
        return Usage();
    std::ifstream in(argv[first], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "korvan_paths: cannot read %s\n", argv[first]);
        return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    std::vector<PATHSOURCE> paths;
    std::vector<REPOSITORYSOURCE> repositories;
    std::string error;
    // The whole source is parsed before the first file is written, so a faulty line leaves the
    // disc folder untouched.
    if (!ReadPathSource(source.str(), paths, repositories, &error))
    {
        std::fprintf(stderr, "korvan_paths: %s: %s\n", argv[first], error.c_str());
        return 1;
    }
    const std::filesystem::path disc(argv[first + 1]);
    bool written = true;
    for (const PATHSOURCE& path : paths)
    {
        // A name may contain folders: "a/b" with --binary becomes DISC/data/paths/a/b.txt.bin, and
        // WriteFile makes the folder a.
        const std::filesystem::path file =
            disc / "data/paths" / (path.m_name + (binary ? ".txt.bin" : ".txt"));
        // WriteFile stands left of the && so that it still runs after an earlier failure. One
        // failed file does not stop the others but turns the exit code into 1.
        written = WriteFile(file, binary ? WritePathBinary(path) : WritePathText(path)) && written;
    }
    for (const REPOSITORYSOURCE& repository : repositories)
    {
        const std::filesystem::path file =
            disc / "data/art" / (repository.m_fileName + (binary ? ".bin" : ""));
        written = WriteFile(file, binary ? WriteRepositoryBinary(repository)
                                         : WriteRepositoryText(repository, brackets)) &&
                  written;
    }
    return written ? 0 : 1;
}
