// Writers of the path files and path repositories in both their forms, and the reader of the tool's text
// source. Used by korvan_paths, the tests, the fuzz seeds and the benchmark.
#pragma once

#include <array>
#include <string>
#include <vector>

typedef std::array<float, 3> PATHSOURCEVECTOR;

// One point of a path file, with every field the files carry.
struct PATHSOURCEPOINT
{
    float m_angle = 0.0f;
    float m_radius = 1.0f;
    int m_integer = 1;
    float m_segmentLength = 0.0f;
    PATHSOURCEVECTOR m_position{0.0f, 0.0f, 0.0f};
    PATHSOURCEVECTOR m_up{0.0f, 1.0f, 0.0f};
    PATHSOURCEVECTOR m_tangent{0.0f, 0.0f, 1.0f};
    // The interpreter's name ("kvn" or "lua"); empty: no command.
    std::string m_interpreter;
    // Source text, or with m_compiled the bytes of a compiled command (which the engine refuses).
    std::string m_command;
    bool m_compiled = false;
};

struct PATHSOURCE
{
    std::string m_name;
    std::vector<PATHSOURCEPOINT> m_points;
};

struct REPOSITORYSOURCE
{
    struct TRACK
    {
        std::string m_name;
        std::vector<PATHSOURCEVECTOR> m_positions;
    };
    // The file name below "data/art/" (the binary form adds ".bin").
    std::string m_fileName;
    int m_frameDelta = 1;
    int m_frames = 0;
    bool m_paramLength = false;
    std::vector<TRACK> m_tracks;
};

// The interpreter type number the binary form stores for a name: 0 "kvn", 1 "lua"; -1 for another name.
int PathInterpreterType(const std::string& name);

// "<name>.txt.bin": big-endian point count and records.
std::string WritePathBinary(const PATHSOURCE& path);
// "<name>.txt": a count line and one labelled line per point; commands quoted, with '#', '"', line ends and
// tabs escaped by '#'.
std::string WritePathText(const PATHSOURCE& path);
// "<file>.bin": big-endian header and counts, little-endian coordinates.
std::string WriteRepositoryBinary(const REPOSITORYSOURCE& repository);
// "<file>": the header lines, then per path its name, count and "x z y" lines (in brackets with commas, or
// apart with blanks).
std::string WriteRepositoryText(const REPOSITORYSOURCE& repository, bool brackets);

// The tool's source text (tools/pathtools/README.md). False with the line and reason in `error`.
bool ReadPathSource(const std::string& text, std::vector<PATHSOURCE>& paths,
                    std::vector<REPOSITORYSOURCE>& repositories, std::string* error);
