// The path repositories: their two file forms and the path masters they fill.
#include "physics/PathRepository.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/Log.h"
#include "physics/Path.h"
#include "physics/PathFile.h"
#include "resources/FileSystem.h"

// Loads many paths from one repository file and hands their points to path masters. OnLoad tries
// the file name with ".bin" added and then the plain name; either reader fills a
// PATHREPOSITORYFILE, a plain list of names and positions, and FillPaths finds or adds the master
// of each name and gives it the points. The readers touch no masters, so a damaged file can still
// deliver the paths that came before the damage. The paths end up as linear ones, marked loaded,
// and no longer need the repository's file data.
KORVAN_CMD_DEFINE_ABSTRACT(PATHREPOSITORYMASTER, RESOURCEMASTER)

CMDINFO PATHREPOSITORYMASTER::_CMD_PATHREPOSITORYMASTER[] = {KORVAN_CMD_END_ROW};
// DoCloneAttributes copies the attribute by hand, so a row added here needs its own line there to
// survive cloning.
ATTINFO PATHREPOSITORYMASTER::_ATT_PATHREPOSITORYMASTER[] = {
    AttRow<ATTTYPE_STRING>("FileName", &PATHREPOSITORYMASTER::GetFileName,
                           &PATHREPOSITORYMASTER::SetFileName),
    KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PATHREPOSITORY)

namespace
{
constexpr size_t NAME_CAPACITY = 512;
constexpr size_t BINARY_HEADER_SIZE = 16;
constexpr size_t POSITION_SIZE = 12;

uint32_t BigEndianWord(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The positions of the binary form are little-endian although its counts and lengths are
// big-endian, hence two different readers for one file.
float LittleEndianFloat(const unsigned char* p)
{
    const uint32_t word =
        (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// "data/art/" and the file name with every '/' turned into a backslash.
std::string RepositoryPath(const char* fileName, const char* suffix)
{
    std::string path = std::string("data/art/") + fileName + suffix;
    // The fixed prefix is converted too: the name a/b.txt with the suffix .bin gives
    // data\art\a\b.txt.bin.
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

// One point line of the text form: three numbers in brackets with commas, or apart; x, z, y in that order.
bool ReadTextPosition(const std::string& line, VECTOR3& position)
{
    float x = 0.0f, z = 0.0f, y = 0.0f;
    // The blank before the bracket in the format also matches no space at all. The closing bracket
    // is not enforced, because all three numbers are already counted when it is reached. A line
    // without brackets fails the first format at once and goes to the second.
    if (std::sscanf(line.c_str(), " [%f,%f,%f]", &x, &z, &y) != 3 &&
        std::sscanf(line.c_str(), "%f %f %f", &x, &z, &y) != 3)
        return false;
    // The second number of the line is z and the third is y, so [1,2,3] becomes the position (1,
    // 3, 2).
    position = VECTOR3(x, y, z);
    return true;
}
} // namespace

bool ReadPathRepositoryBinary(const unsigned char* data, size_t size, const char* fileName,
                              PATHREPOSITORYFILE& file)
{
    file = PATHREPOSITORYFILE();
    if (size < BINARY_HEADER_SIZE)
    {
        LOG::e("PathRepository '%s': %u bytes hold no header", fileName, static_cast<unsigned int>(size));
        return false;
    }
    // The header is four big-endian words: frame delta, frames, the param length switch and the
    // path count. A negative count skips the loop and gives an empty repository that counts as
    // read.
    file.m_frameDelta = static_cast<int>(BigEndianWord(data));
    file.m_frames = static_cast<int>(BigEndianWord(data + 4));
    file.m_paramLength = BigEndianWord(data + 8) != 0;
    const int count = static_cast<int>(BigEndianWord(data + 12));
    size_t offset = BINARY_HEADER_SIZE;
    for (int i = 0; i < count; ++i)
    {
        // Each count is checked against the bytes left before anything is taken.
        const size_t left = size - offset;
        const uint32_t nameLength = left >= 4 ? BigEndianWord(data + offset) : 0;
        // The 8 bytes are the two words around the name, its length and the point count. Testing
        // for them first keeps left - 8 from wrapping.
        const bool nameFits = left >= 8 && nameLength <= left - 8;
        const int points = nameFits ? static_cast<int>(BigEndianWord(data + offset + 4 + nameLength)) : -1;
        const size_t afterName = nameFits ? left - 8 - nameLength : 0;
        // Dividing the bytes left avoids a product that could overflow. With 40 bytes left and a
        // name of 5, 27 remain after the name and at most 27 / 12 = 2 points pass. A count with
        // its top bit set turns negative and is refused as well.
        if (!nameFits || points < 0 || static_cast<size_t>(points) > afterName / POSITION_SIZE)
        {
            LOG::e("PathRepository '%s': path %d of %d is cut: the rest is not read", fileName, i, count);
            // The paths already in the list stay there, and LoadBinary still hands them to
            // FillPaths.
            return false;
        }
        PATHREPOSITORYFILE::PATH path;
        const char* name = reinterpret_cast<const char*>(data + offset + 4);
        // The name is cut to 511 characters and then at its first NUL. The offset goes on using
        // the full stored length, so a shortened name does not shift the next path.
        path.m_name.assign(name, nameLength < NAME_CAPACITY ? nameLength : NAME_CAPACITY - 1);
        path.m_name.resize(std::strlen(path.m_name.c_str()));
        const unsigned char* p = data + offset + 8 + nameLength;
        path.m_positions.resize(static_cast<size_t>(points));
        for (VECTOR3& position : path.m_positions)
        {
            // Taken in file order, without the swap of the second and third numbers that the text
            // form makes.
            position = VECTOR3(LittleEndianFloat(p), LittleEndianFloat(p + 4), LittleEndianFloat(p + 8));
            p += POSITION_SIZE;
        }
        offset += 8 + nameLength + static_cast<size_t>(points) * POSITION_SIZE;
        file.m_paths.push_back(std::move(path));
    }
    return true;
}

void ReadPathRepositoryText(const char* text, size_t size, const char* fileName, PATHREPOSITORYFILE& file)
{
    file = PATHREPOSITORYFILE();
    PATHTEXTLINES lines(text, size);
    std::string line;
    // Holds "false" from the start, so a file without a paramLength line leaves the switch off.
    char word[NAME_CAPACITY] = "false";
    int count = -1;
    // The header lines may come in any order and unknown ones are skipped, but Total: must be the
    // last, since the line after it is read as a path name. A negative total becomes 0, which also
    // ends the loop.
    while (count < 0)
    {
        if (!lines.Next(line))
        {
            LOG::e("PathRepository '%s': expecting 'Total:'", fileName);
            return;
        }
        int value = 0;
        if (std::sscanf(line.c_str(), "frameDelta:%d", &value) == 1)
            file.m_frameDelta = value;
        else if (std::sscanf(line.c_str(), "frames:%d", &value) == 1)
            file.m_frames = value;
        else if (std::sscanf(line.c_str(), "paramLength:%511s", word) == 1)
            continue;
        else if (std::sscanf(line.c_str(), "Total:%d", &value) == 1)
            count = value > 0 ? value : 0;
    }
    // Only the exact word false turns the switch off; paramLength:0 turns it on.
    file.m_paramLength = std::strcmp(word, "false") != 0;
    LOG::l("PathRepository '%s': reading %d paths", fileName, count);

    char name[NAME_CAPACITY] = "";
    for (int i = 0; i < count; ++i)
    {
        if (!lines.Next(line))
        {
            LOG::e("PathRepository: path name missing (%s)", fileName);
            return;
        }
        // Takes the first word of the line, so a name ends at its first blank; the width of 511
        // leaves room for the terminator.
        if (std::sscanf(line.c_str(), "%511s", name) != 1)
            LOG::e("PathRepository '%s': expecting new path name", fileName);
        if (!lines.Next(line))
        {
            LOG::e("PathRepository: Pointcount missing (%s)", fileName);
            return;
        }
        int points = 0;
        if (std::sscanf(line.c_str(), "%d", &points) != 1)
        {
            LOG::e("PathRepository '%s': expecting point count", fileName);
            // The path is kept without points and reading goes on, so the next line is taken as a
            // path name.
            points = 0;
        }
        PATHREPOSITORYFILE::PATH path;
        path.m_name = name;
        for (int k = 0; k < points; ++k)
        {
            VECTOR3 position;
            // The list grows line by line, so a count larger than the file costs no memory in
            // advance. A missing or unreadable line drops the path in progress and ends the
            // reading, while finished paths stay in the file.
            if (!lines.Next(line) || !ReadTextPosition(line, position))
            {
                LOG::e("PathRepository:Line missing");
                return;
            }
            path.m_positions.push_back(position);
        }
        file.m_paths.push_back(std::move(path));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PATHREPOSITORYMASTER

bool PATHREPOSITORYMASTER::DoCloneAttributes(CMDBASE* source)
{
    PATHREPOSITORYMASTER* other = dynamic_cast<PATHREPOSITORYMASTER*>(source);
    // The base attributes are copied first, so they may already be set when a source that is no
    // path repository makes this return false.
    if (!RESOURCEMASTER::DoCloneAttributes(source) || !other)
        return false;
    SetFileName(other->GetFileName());
    return true;
}

void PATHREPOSITORYMASTER::OnLoad()
{
    if (m_fileName.Length() == 0)
        return;
    // The file name makes the file's path: a name that would lead off the disc reads nothing.
    if (!FILESYSTEM::IsDiscPath(m_fileName.S()))
    {
        LOG::e("PATHREPOSITORYMASTER::SetFileName - file name %s leaves the disc: not read", m_fileName.S());
        return;
    }
    // True means that the binary file could be read, even if it was cut short, and the text form
    // is then ignored. The two forms are never mixed.
    if (LoadBinary())
        return;
    const std::string path = RepositoryPath(m_fileName.S(), "");
    std::string bytes;
    const PATHCONTENTREAD read = ReadPathContentFile(path.c_str(), bytes);
    if (read == PATHCONTENT_UNREADABLE)
        LOG::e("PATHREPOSITORYMASTER::SetFileName - Could not load:%s", path.c_str());
    if (read != PATHCONTENT_READ)
        return;
    PATHREPOSITORYFILE file;
    ReadPathRepositoryText(bytes.data(), bytes.size(), path.c_str(), file);
    FillPaths(file);
}

bool PATHREPOSITORYMASTER::LoadBinary()
{
    const std::string path = RepositoryPath(m_fileName.S(), ".bin");
    std::string bytes;
    const PATHCONTENTREAD read = ReadPathContentFile(path.c_str(), bytes);
    if (read == PATHCONTENT_UNREADABLE)
        LOG::e("PATHREPOSITORYMASTER::SetFileName - Could not load:%s", path.c_str());
    if (read != PATHCONTENT_READ)
        return false;
    PATHREPOSITORYFILE file;
    ReadPathRepositoryBinary(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path.c_str(),
                             file);
    FillPaths(file);
    return true;
}

void PATHREPOSITORYMASTER::FillPaths(const PATHREPOSITORYFILE& file)
{
    if (!g_PATHManager)
        return;
    for (const PATHREPOSITORYFILE::PATH& path : file.m_paths)
    {
        // A master that already has the name is filled again instead of being doubled, and its
        // copies, which ask the master for their points, follow the new shape.
        PATHMASTER* master = dynamic_cast<PATHMASTER*>(g_PATHManager->FindMaster(path.m_name.c_str()));
        if (!master)
        {
            master = dynamic_cast<PATHMASTER*>(g_PATHManager->AddMaster(path.m_name.c_str()));
            // A path whose master cannot be made is passed over and the others are still filled.
            if (!master)
                continue;
            master->SetName(CONSTANTSTRING<char>(path.m_name.c_str()));
        }
        // The file gives positions only, so the rest keeps the defaults of PATHPOINT: angle 0,
        // radius 1, up along y and no command.
        std::vector<PATHPOINT> points(path.m_positions.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            points[i].m_position = path.m_positions[i];
            points[i].m_segmentLength = 0.0f;
        }
        master->SetFrameDelta(file.m_frameDelta);
        master->SetCurvature(CURVATURES_LINEAR);
        // Also marks the points as loaded, so a later PATHMASTER::OnLoad returns at once and does
        // not replace them from a path file of the same name.
        master->SetPoints(points);
        // The master does not store this switch, so the call has to follow SetPoints, when there
        // are points to work on.
        master->SetCalculateTangents(true);
        master->SetIsParamLength(file.m_paramLength);
        master->SetSmoothFwd(true);
        // SetPoints measured the path before the switches above were set; this measures it again
        // with all of them in place.
        master->RecalculateLength();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PATHREPOSITORYMANAGER

PATHREPOSITORYMANAGER::PATHREPOSITORYMANAGER()
{
    SetTemplateName("PATHREPOSITORY");
}

RESOURCEMASTER* PATHREPOSITORYMANAGER::NewMaster(const char* name)
{
    // Nothing is kept here: the new master belongs to the caller.
    return new PATHREPOSITORYMASTER(this, name);
}

const char* PATHREPOSITORYMANAGER::GetResourceTypeCode()
{
    return "PARE";
}

int PATHREPOSITORYMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_PATHREPOSITORYMASTERId;
}
