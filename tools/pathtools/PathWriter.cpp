// The path and repository writers and the source reader.
#include "PathWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
// Shifting the value rather than copying its memory makes the result independent of the host's
// byte order: 1 gives the bytes 00 00 00 01.
void PutBigEndian(std::string& out, uint32_t word)
{
    out += static_cast<char>(word >> 24);
    out += static_cast<char>(word >> 16);
    out += static_cast<char>(word >> 8);
    out += static_cast<char>(word);
}

void PutLittleEndian(std::string& out, uint32_t word)
{
    out += static_cast<char>(word);
    out += static_cast<char>(word >> 8);
    out += static_cast<char>(word >> 16);
    out += static_cast<char>(word >> 24);
}

// Copies the representation instead of converting the value, so 1.0f gives 0x3F800000 and not 1.
// The byte writers can then treat floats and integers alike.
uint32_t FloatBits(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

void PutBigEndianVector(std::string& out, const PATHSOURCEVECTOR& v)
{
    for (float f : v)
        PutBigEndian(out, FloatBits(f));
}

// A float that reads back to the same value.
std::string Number(float value)
{
    // Nine significant digits are enough to tell any two floats apart. The longest results, such
    // as -1.17549435e-38, fit the buffer with room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Numbers(const PATHSOURCEVECTOR& v)
{
    return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
}

// The command text with the reader's escapes: '#' itself, the double quote, line ends and tabs.
std::string Escaped(const std::string& text)
{
    // Works byte by byte and drops nothing, so a non-empty text stays non-empty, which
    // WritePathText relies on. For example, a#b becomes a##b.
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '#':
            out += "##";
            break;
        case '"':
            out += "#\"";
            break;
        case '\n':
            out += "#n";
            break;
        case '\r':
            out += "#r";
            break;
        case '\t':
            out += "#t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool ReadVector(std::istringstream& in, PATHSOURCEVECTOR& v)
{
    return static_cast<bool>(in >> v[0] >> v[1] >> v[2]);
}

// Reads the rest of a "point" line: the required position, then pairs of key and value in any
// order. Fields not named keep the defaults of PATHSOURCEPOINT, and a key given twice keeps its
// last value. On failure `reason` is filled, which is what ReadPathSource looks at.
bool ReadPointLine(std::istringstream& in, PATHSOURCEPOINT& point, std::string& reason)
{
    if (!ReadVector(in, point.m_position))
    {
        reason = "a point needs x y z";
        return false;
    }
    std::string key;
    // The loop ends normally when the line has no further word. A value that is absent or not a
    // number is caught by `ok` instead.
    while (in >> key)
    {
        bool ok = true;
        if (key == "tangent")
            ok = ReadVector(in, point.m_tangent);
        else if (key == "up")
            ok = ReadVector(in, point.m_up);
        else if (key == "radius")
            ok = static_cast<bool>(in >> point.m_radius);
        else if (key == "angle")
            ok = static_cast<bool>(in >> point.m_angle);
        else if (key == "integer")
            ok = static_cast<bool>(in >> point.m_integer);
        else if (key == "length")
            ok = static_cast<bool>(in >> point.m_segmentLength);
        else
        {
            reason = "unknown point field '" + key + "'";
            return false;
        }
        if (!ok)
        {
            reason = "no value for '" + key + "'";
            return false;
        }
    }
    return true;
}
} // namespace

// ReadPathSource also uses the -1 to reject interpreter names, so a new interpreter has to be
// added here before a source can name it.
int PathInterpreterType(const std::string& name)
{
    if (name == "kvn")
        return 0;
    if (name == "lua")
        return 1;
    return -1;
}

// Each point takes 16 words, 64 bytes, before its command: four scalars, three vectors of three
// floats, then interpreter type, compiled flag and command length. A path of one point without a
// command is thus 4 + 64 = 68 bytes. The order of these calls is the file format.
std::string WritePathBinary(const PATHSOURCE& path)
{
    std::string out;
    PutBigEndian(out, static_cast<uint32_t>(path.m_points.size()));
    for (const PATHSOURCEPOINT& point : path.m_points)
    {
        PutBigEndian(out, FloatBits(point.m_angle));
        PutBigEndian(out, FloatBits(point.m_radius));
        PutBigEndian(out, static_cast<uint32_t>(point.m_integer));
        PutBigEndian(out, FloatBits(point.m_segmentLength));
        PutBigEndianVector(out, point.m_position);
        PutBigEndianVector(out, point.m_up);
        PutBigEndianVector(out, point.m_tangent);
        // A command counts only with both an interpreter and a text. Without one the type is
        // written as 0, the same number as "kvn", so it is the zero length that marks a point
        // without a command.
        const bool hasCommand = !point.m_interpreter.empty() && !point.m_command.empty();
        PutBigEndian(out, static_cast<uint32_t>(hasCommand ? PathInterpreterType(point.m_interpreter) : 0));
        PutBigEndian(out, point.m_compiled ? 1u : 0u);
        PutBigEndian(out, hasCommand ? static_cast<uint32_t>(point.m_command.size()) : 0u);
        if (!hasCommand)
            continue;
        out += point.m_command;
        // Source text is followed by a zero byte that the length does not count: "abc" is stored
        // with length 3 but takes 4 bytes. Compiled bytes get no such terminator. ReadPathSource
        // does not set m_compiled, so commands from a source text take the terminated form.
        if (!point.m_compiled)
            out += '\0';
    }
    return out;
}

// Writes the fields in the same order as the binary form, but has no label for m_compiled. A path
// without points is just the line "Points= 0".
std::string WritePathText(const PATHSOURCE& path)
{
    std::string out = "Points= " + std::to_string(path.m_points.size()) + "\n";
    for (const PATHSOURCEPOINT& point : path.m_points)
    {
        out += "Angle= " + Number(point.m_angle) + " Radius= " + Number(point.m_radius) +
               " Integer= " + std::to_string(point.m_integer) + " Length= " + Number(point.m_segmentLength) +
               " Position= " + Numbers(point.m_position) + " Up= " + Numbers(point.m_up) +
               " Tangent= " + Numbers(point.m_tangent) + " Command= ";
        // The same condition as hasCommand in WritePathBinary, so both forms agree on which points
        // have a command. Here such a point gets empty quotes and no interpreter name.
        if (point.m_interpreter.empty() || point.m_command.empty())
        {
            out += "\"\"\n";
            continue;
        }
        // The command is known to be non-empty here, which makes the call of back() below valid.
        const std::string text = Escaped(point.m_command);
        // A closing quote after a hash sign would be read as part of the text: such a text runs to the end
        // of the line instead.
        out += point.m_interpreter + " \"" + text + (text.back() == '#' ? "" : "\"") + "\n";
    }
    return out;
}

// The header is four words, 16 bytes, followed by the tracks one after another. Names are stored
// with their length in front and no terminator.
std::string WriteRepositoryBinary(const REPOSITORYSOURCE& repository)
{
    std::string out;
    PutBigEndian(out, static_cast<uint32_t>(repository.m_frameDelta));
    PutBigEndian(out, static_cast<uint32_t>(repository.m_frames));
    PutBigEndian(out, repository.m_paramLength ? 1u : 0u);
    PutBigEndian(out, static_cast<uint32_t>(repository.m_tracks.size()));
    for (const REPOSITORYSOURCE::TRACK& track : repository.m_tracks)
    {
        PutBigEndian(out, static_cast<uint32_t>(track.m_name.size()));
        out += track.m_name;
        PutBigEndian(out, static_cast<uint32_t>(track.m_positions.size()));
        // Coordinates go out in the order x, y, z, unlike in the text form, which swaps the last
        // two.
        for (const PATHSOURCEVECTOR& p : track.m_positions)
            for (float f : p)
                PutLittleEndian(out, FloatBits(f));
    }
    return out;
}

// The count under a track's name is that track's own number of positions. It is not compared with
// m_frames, which is written as given.
std::string WriteRepositoryText(const REPOSITORYSOURCE& repository, bool brackets)
{
    std::string out = "frameDelta:" + std::to_string(repository.m_frameDelta) + "\n";
    out += "frames:" + std::to_string(repository.m_frames) + "\n";
    out += std::string("paramLength:") + (repository.m_paramLength ? "true" : "false") + "\n";
    out += "Total:" + std::to_string(repository.m_tracks.size()) + "\n";
    for (const REPOSITORYSOURCE::TRACK& track : repository.m_tracks)
    {
        out += track.m_name + "\n" + std::to_string(track.m_positions.size()) + "\n";
        // The file's order is x, z, y.
        for (const PATHSOURCEVECTOR& p : track.m_positions)
        {
            // The position 1 2 3 comes out as " [1,3,2]" with brackets and as "1 3 2" without.
            if (brackets)
                out += " [" + Number(p[0]) + "," + Number(p[2]) + "," + Number(p[1]) + "]\n";
            else
                out += Number(p[0]) + " " + Number(p[2]) + " " + Number(p[1]) + "\n";
        }
    }
    return out;
}

// Reads line by line, with `open` deciding which keywords are allowed. Results are appended to the
// two lists, which are not cleared first. On failure they keep what was read so far, including an
// entry left half filled, so a caller should not use them then. `error` may be null.
bool ReadPathSource(const std::string& text, std::vector<PATHSOURCE>& paths,
                    std::vector<REPOSITORYSOURCE>& repositories, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    // What the last "path" or "repository" line opened: points and commands go to the one, tracks and
    // samples to the other.
    enum
    {
        NONE,
        PATH,
        REPOSITORY
    } open = NONE;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream in(line);
        std::string keyword, reason;
        // Blank lines and comment lines are skipped but still counted, so the number in an error
        // message matches the source file.
        if (!(in >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "path")
        {
            paths.emplace_back();
            // The entry is added before its name is read. If the name is absent, `open` falls back
            // to NONE and the reason ends the reading below.
            open = (in >> paths.back().m_name) ? PATH : NONE;
            reason = open == NONE ? "a path needs a name" : "";
        }
        else if (keyword == "point" && open == PATH)
        {
            paths.back().m_points.emplace_back();
            // The return value can be dropped because a failure also fills `reason`, which is
            // checked at the end of the loop body.
            ReadPointLine(in, paths.back().m_points.back(), reason);
        }
        else if (keyword == "command" && open == PATH && !paths.back().m_points.empty())
        {
            // A command belongs to the point line before it. A second command for the same point
            // takes the place of the first.
            PATHSOURCEPOINT& point = paths.back().m_points.back();
            if (!(in >> point.m_interpreter) || PathInterpreterType(point.m_interpreter) < 0)
                reason = "a command needs the interpreter kvn or lua";
            // Takes the rest of the line as it is, inner blanks and quotes included, after
            // skipping the blanks behind the interpreter. If nothing follows on a point's first
            // command, the text stays empty and the writers treat the point as having no command.
            std::getline(in >> std::ws, point.m_command);
        }
        else if (keyword == "repository")
        {
            repositories.emplace_back();
            REPOSITORYSOURCE& repository = repositories.back();
            open = (in >> repository.m_fileName) ? REPOSITORY : NONE;
            reason = open == NONE ? "a repository needs a file name" : "";
            std::string key;
            // paramLength is a bare flag while frameDelta and frames take a number, as in
            // "repository walk frames 10 paramLength". A known key with an unreadable number fails
            // both alternatives and gets the same message as an unknown key.
            while (reason.empty() && in >> key)
            {
                if (key == "paramLength")
                    repository.m_paramLength = true;
                else if (!((key == "frameDelta" && in >> repository.m_frameDelta) ||
                           (key == "frames" && in >> repository.m_frames)))
                    reason = "unknown or empty repository field '" + key + "'";
            }
        }
        else if (keyword == "track" && open == REPOSITORY)
        {
            repositories.back().m_tracks.emplace_back();
            if (!(in >> repositories.back().m_tracks.back().m_name))
                reason = "a track needs a name";
        }
        else if (keyword == "sample" && open == REPOSITORY && !repositories.back().m_tracks.empty())
        {
            // Read into a local first, so that a faulty sample adds nothing to the track.
            PATHSOURCEVECTOR p{};
            if (ReadVector(in, p))
                repositories.back().m_tracks.back().m_positions.push_back(p);
            else
                reason = "a sample needs x y z";
        }
        else
        {
            // Reached by unknown keywords and also by known ones out of place, such as a point
            // after a repository line or a command before the path's first point.
            reason = "'" + keyword + "' is not expected here";
        }
        if (!reason.empty())
        {
            if (error)
                *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}
