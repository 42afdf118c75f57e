// Content paths: existence and size through the file handler, the search of data folders, ".." folding.
#include "resources/FileSystem.h"

#include <cstring>
#include <vector>

#include "app/App.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "resources/FileHandlerWii.h"
#include "resources/FileLoader.h"

// Answers questions about content files by putting the game path in front of a relative path and
// asking the global file handler. While a FILESYSTEM exists, CMDMGR is given two free functions
// from here: one tests for a file, the other opens it through a FILELOADER wrapped as a CMDFILE.
// FindDataFiles splits its pattern into folder and name prefix, then _FindFilesInFolder recurses
// and filters each file with _FindFilesCheckName. RemoveRelativePaths works on the text alone,
// without touching the disc, and FILELOADER::Open uses it too.
FILESYSTEM* (*FILESYSTEMCreator)() = FILESYSTEMCreate;
FILESYSTEM* g_fileSystem = nullptr;

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

void ToForwardSlashes(char* text)
{
    for (; *text; ++text)
    {
        if (*text == '\\')
            *text = '/';
    }
}

// Game path + relative path, with '/' separators.
void BuildFullPath(FIXEDSTRING<512, char>* out, const char* path)
{
    out->Print("%s%s", APP::m_gamePath, path ? path : "");
    ToForwardSlashes(out->Buffer());
}

// A half-open range of the path text, kept as offsets: "a/../b" gives 0-2, 2-5 and 5-6.
struct Segment
{
    size_t start;
    size_t end; // past the separator that follows the name, if any
};

// A file read whole through a file loader, for the entity readers.
class LOADEDFILE : public CMDFILE
{
public:
    // Takes ownership of an opened loader. The text from GetFileInBuffer lives in that loader's
    // buffer, so it is valid only while this object lives.
    explicit LOADEDFILE(FILELOADER* loader) : m_loader(loader) {}
    ~LOADEDFILE() override { delete m_loader; }
    LOADEDFILE(const LOADEDFILE&) = delete;
    LOADEDFILE& operator=(const LOADEDFILE&) = delete;

    char* GetFileInBuffer() override { return m_loader->GetFileInBuffer(); }
    uint32_t GetFileSize() override { return m_loader->GetFileSize(); }

private:
    FILELOADER* m_loader;
};

bool ContentFileExists(const char* path)
{
    return g_fileSystem && g_fileSystem->Exists(path);
}

CMDFILE* OpenWholeFile(const char* path)
{
    FILELOADER* loader = FILELOADERCreator();
    if (!loader)
        return nullptr;
    // Open has already taken the fatal load path when it fails, so this clean-up runs only where
    // that path returns.
    if (!loader->Open(path, false))
    {
        loader->Close();
        delete loader;
        return nullptr;
    }
    return new LOADEDFILE(loader);
}
} // namespace

FILESYSTEM* FILESYSTEMCreate()
{
    return new FILESYSTEM;
}

FILESYSTEM::FILESYSTEM()
{
    CMDMGR::SetFileAccess(ContentFileExists, OpenWholeFile);
}

FILESYSTEM::~FILESYSTEM()
{
    CMDMGR::SetFileAccess(nullptr, nullptr);
}

bool FILESYSTEM::RemoveRelativePaths(FIXEDSTRING<512, char>* path)
{
    char* text = path->Buffer();
    size_t length = strlen(text);

    // A separator at the very start belongs to no segment.
    std::vector<Segment> segments;
    size_t cursor = (length > 0 && IsSeparator(text[0])) ? 1 : 0;
    while (cursor < length)
    {
        size_t end = cursor;
        while (end < length && !IsSeparator(text[end]))
            ++end;
        if (end < length)
            ++end;
        segments.push_back(Segment{cursor, end});
        cursor = end;
    }

    // Walks from the last segment to the first and counts the ".." segments still waiting for a
    // folder. In "a/b/../../c" the two parents raise pending to 2 with removeEnd at 10, "b/" and
    // "a/" bring it back to 0, and the text from 10 on moves to 0, leaving "c".
    int pending = 0;
    size_t removeEnd = 0;
    for (size_t i = segments.size(); i-- > 0;)
    {
        const Segment& segment = segments[i];
        size_t size = segment.end - segment.start;
        const char* name = text + segment.start;
        bool isParent = size == 3 && name[0] == '.' && name[1] == '.' && IsSeparator(name[2]);
        // "./" and the empty segment of "//" name no folder: they neither fold nor are folded.
        bool isNeutral =
            (size == 1 && IsSeparator(name[0])) || (size == 2 && name[0] == '.' && IsSeparator(name[1]));
        if (isParent)
        {
            if (pending++ == 0)
                removeEnd = segment.end;
        }
        else if (pending > 0 && !isNeutral)
        {
            if (--pending == 0)
            {
                // Only text behind this segment's start moves, so the offsets of the segments
                // still to be visited stay right. The regions may overlap, hence memmove, and the
                // extra byte carries the terminator.
                memmove(text + segment.start, text + removeEnd, strlen(text + removeEnd) + 1);
            }
        }
    }

    if (pending > 0)
    {
        LOG::e("invalid path, has more '..' than folders! %s", text);
        return false;
    }
    return true;
}

bool FILESYSTEM::IsDiscPath(const char* path)
{
    if (!path || !path[0] || strchr(path, ':') || IsSeparator(path[0]))
        return false;
    for (const char* segment = path; *segment;)
    {
        const char* end = segment + strcspn(segment, "/\\");
        // Matches a whole segment only: "a/..b" passes, "a/.." and "../a" do not.
        if (end - segment == 2 && segment[0] == '.' && segment[1] == '.')
            return false;
        segment = *end ? end + 1 : end;
    }
    return true;
}

bool FILESYSTEM::Exists(const char* path)
{
    FIXEDSTRING<512, char> fullPath;
    BuildFullPath(&fullPath, path);
    RemoveRelativePaths(&fullPath);
    return ExistsFileOnDisk(fullPath.S());
}

bool FILESYSTEM::ExistsFileOnDisk(const char* fullPath)
{
    if (!g_fileHandlerWii)
        return false;
    // With this handler type the answer is false for every path, and Exists gives the same.
    if (g_fileHandlerWii->m_handlerType == FILEHANDLERWII::HANDLER_CNT)
    {
        LOG::w("%s> WARNING! ATTEMPT TO CHECK IF FILE EXISTS FROM DISK, WITHOUT USING PACK!. TRY TO DON'T "
               "PASS THE "
               "32 FILES LIMIT, THIS CAN BE AN TCR FAIL!",
               "ExistsFileOnDisk");
        return false;
    }
    return g_fileHandlerWii->FileExists(fullPath);
}

uint32_t FILESYSTEM::GetFileSize(const char* path)
{
    if (!g_fileHandlerWii)
        return 0;
    FIXEDSTRING<512, char> fullPath;
    BuildFullPath(&fullPath, path);
    FILEHANDLERTYPE* handle = nullptr;
    // Goes to the handler directly, so a missing file gives 0 here and not the loader's fatal
    // path.
    if (!g_fileHandlerWii->Open(fullPath.S(), &handle))
        return 0;
    uint32_t length = g_fileHandlerWii->GetLength(handle);
    g_fileHandlerWii->Close(&handle);
    return length;
}

int64_t FILESYSTEM::GetFileModifiedTime(const char* path)
{
    FIXEDSTRING<512, char> fullPath;
    BuildFullPath(&fullPath, path);
    RemoveRelativePaths(&fullPath);
    LOG::w("%s> you can't use this function on WII", "GetFileModifiedTime");
    return 0;
}

int FILESYSTEM::FindDataFiles(const char* pattern, const char* suffix, FINDDATAFILESCALLBACK callback,
                              void* user, bool recurse)
{
    FIXEDSTRING<512, char> folder(pattern ? pattern : "");
    char* text = folder.Buffer();
    char* lastSlash = strrchr(text, '/');
    // The prefix is taken before the cut below ends the text after the slash: "ent/lvl" gives
    // folder "ent/" and prefix "lvl". Without a slash the folder is empty and the whole pattern is
    // the prefix.
    FIXEDSTRING<512, char> prefix(lastSlash ? lastSlash + 1 : text);
    if (lastSlash)
        lastSlash[1] = 0;
    else
        text[0] = 0;
    return _FindFilesInFolder(folder.S(), prefix.S(), suffix, callback, user, recurse);
}

int FILESYSTEM::_FindFilesInFolder(const char* folder, const char* prefix, const char* suffix,
                                   FINDDATAFILESCALLBACK callback, void* user, bool recurse)
{
    if (!g_fileHandlerWii)
        return 0;
    FIXEDSTRING<512, char> dirPath;
    dirPath.Print("%s%s", APP::m_gamePath, folder);
    COMMONDIRHANDLER* dir = nullptr;
    if (!g_fileHandlerWii->OpenDir(dirPath.S(), &dir))
        return 0;

    int count = 0;
    DIRENTRYHANDLER entry;
    while (g_fileHandlerWii->ReadDir(dir, &entry) == 1)
    {
        if (entry.m_isFolder)
        {
            // Skips "." and ".." too, which would otherwise make the recursion endless.
            if (entry.m_name[0] == '.')
                continue;
            FIXEDSTRING<512, char> subFolder;
            subFolder.Print("%s%s/", folder, entry.m_name);
            // This folder's handle stays open during the call, so one is held per level of depth.
            count += _FindFilesInFolder(subFolder.S(), prefix, suffix, callback, user, recurse);
            continue;
        }
        FIXEDSTRING<512, char> relative;
        relative.Print("%s%s", folder, entry.m_name);
        // The path handed to the callback is lower-cased, while folder keeps its case for OpenDir.
        strlwr(relative.Buffer());
        if (!_FindFilesCheckName(relative.S(), prefix, suffix))
            continue;
        ++count;
        if (callback)
            callback(user, relative.S());
    }
    g_fileHandlerWii->CloseDir(&dir);
    return count;
}

bool FILESYSTEM::_FindFilesCheckName(const char* path, const char* prefix, const char* suffix)
{
    int pathLength = int(strlen(path));
    if (prefix)
    {
        const char* slash = strrchr(path, '/');
        const char* name = slash ? slash + 1 : path;
        int prefixLength = int(strlen(prefix));
        if (int(strlen(name)) < prefixLength || _memicmp(name, prefix, prefixLength) != 0)
            return false;
    }
    if (suffix)
    {
        int suffixLength = int(strlen(suffix));
        // For "ent/a.xml" and ".xml" the last 4 of 9 characters are compared, from offset 5.
        if (pathLength < suffixLength ||
            _memicmp(path + pathLength - suffixLength, suffix, suffixLength) != 0)
            return false;
    }
    return true;
}
