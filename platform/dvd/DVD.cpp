// The disc library over a host folder: case-insensitive path resolution kept inside the disc root, the entry
// table, synchronous reads with the console's alignment rules, and folder listing.
#include "dvd/DVD.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "dvd/DVDHost.h"
#include "host/HostDisc.h"
#include "host/HostLog.h"

#ifndef KORVAN_DEFAULT_DISC_ROOT
// Presents a host folder as a disc whose files and folders are known by path or by entry number.
// Resolve turns a path into a host location inside the root, InternEntry gives it a number, and
// the open functions store a host descriptor in the caller's DVDFileInfo, which the reads then use
// without the shared state. The root and the entry table live in one DiscState, and the helpers
// that take it expect its mutex to be held. HostSetDiscRoot starts the table afresh, so entry
// numbers from before it no longer count.
#define KORVAN_DEFAULT_DISC_ROOT "disc"
#endif

namespace
{
// An entry's number is its index in DiscState::entries.
struct DiscEntry
{
    std::string path; // relative to the root, names as they stand on the host
    // Where the last part of path begins: 5 for "maps/a.bin", 0 for a name directly in the root.
    size_t nameOffset;
    bool isDir;
};

struct ResolvedPath
{
    // Spelled as on the host but with links not followed, unlike host below; this is the key of
    // the entry table.
    std::string relative;
    std::string host; // real host location, inside the root
    bool isDir;
};

struct DiscState
{
    std::mutex mutex;
    std::string root = KORVAN_DEFAULT_DISC_ROOT;
    std::string realRoot; // resolved on first use after each change
    // A deque because adding at its end leaves existing elements in place: the names DVDReadDir
    // hands out point into these strings.
    std::deque<DiscEntry> entries;
    std::unordered_map<std::string, int32_t> entryByPath;
};

DiscState& State()
{
    static DiscState s_state;
    return s_state;
}

void DiscError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DiscError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HostLogWriteV(HOSTLOG_ERROR, format, args);
    va_end(args);
}

void ResetEntries(DiscState& state)
{
    state.entries.clear();
    state.entryByPath.clear();
    // The root has the empty path and is number 0, the same path that Resolve yields for "" and
    // "/".
    state.entries.push_back(DiscEntry{"", 0, true});
    state.entryByPath.emplace("", 0);
}

// Finds the root's real location once and keeps it. After a failure realRoot stays empty, so the
// next call tries again and a folder created later is still found.
bool ResolveRoot(DiscState& state)
{
    if (!state.realRoot.empty())
        return true;
    char real[PATH_MAX];
    if (!realpath(state.root.c_str(), real))
        return false;
    state.realRoot = real;
    // Happens when the default root is used without a call to HostSetDiscRoot; entry 0 must exist
    // before other paths are numbered.
    if (state.entries.empty())
        ResetEntries(state);
    return true;
}

bool IsInsideRoot(const DiscState& state, const std::string& real)
{
    const std::string& root = state.realRoot;
    if (real == root)
        return true;
    if (root == "/")
        return true;
    // The slash after the prefix matters: with root /srv/disc, /srv/disc/a is inside but
    // /srv/disc2/a is not. The root "/" is handled above because it already ends in that slash.
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

// The real location of a host path when it exists and lies inside the root.
bool RealInsideRoot(const DiscState& state, const std::string& hostPath, std::string* real, bool* isDir)
{
    char buffer[PATH_MAX];
    if (!realpath(hostPath.c_str(), buffer))
        return false;
    // realpath has followed the links by now, so a link inside the folder that leads out of it is
    // refused.
    if (!IsInsideRoot(state, buffer))
        return false;
    struct stat info;
    if (stat(buffer, &info) != 0)
        return false;
    *real = buffer;
    *isDir = S_ISDIR(info.st_mode);
    return true;
}

// The name of the entry of `folder` that matches `segment` ignoring case; an exact match wins.
bool MatchSegment(const std::string& folder, const std::string& segment, std::string* name)
{
    struct stat info;
    // Asks for the exact spelling first, which saves reading the folder. lstat does not follow a
    // link, so a broken one matches here and fails later in RealInsideRoot.
    if (lstat((folder + "/" + segment).c_str(), &info) == 0)
    {
        *name = segment;
        return true;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir))
    {
        if (strcasecmp(entry->d_name, segment.c_str()) != 0)
            continue;
        // Several names may differ only in case; the smallest in byte order is taken, so the
        // result does not depend on the order of readdir. For "data", "DATA" is chosen over
        // "Data".
        if (!found || strcmp(entry->d_name, name->c_str()) < 0)
            *name = entry->d_name;
        found = true;
    }
    closedir(dir);
    return found;
}

// Walks the path one segment at a time from the real root, replacing each with the host's
// spelling. Empty segments and "." are skipped, so "/Maps//a.bin" and "maps/a.bin" give the same
// entry. A null path, a colon, a ".." or a segment without a match makes it fail.
bool Resolve(DiscState& state, const char* path, ResolvedPath* out)
{
    if (!path || strchr(path, ':') || !ResolveRoot(state))
        return false;

    std::string host = state.realRoot;
    std::string relative;
    const char* cursor = path;
    while (*cursor)
    {
        const char* end = strchr(cursor, '/');
        size_t length = end ? size_t(end - cursor) : strlen(cursor);
        std::string segment(cursor, length);
        cursor += length + (end ? 1 : 0);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..")
            return false;
        std::string name;
        if (!MatchSegment(host, segment, &name))
            return false;
        host += "/" + name;
        relative += (relative.empty() ? "" : "/") + name;
    }

    // Links are judged here, once the walk is done: out->host becomes the real location, while
    // relative keeps the names that were walked.
    if (!RealInsideRoot(state, host, &out->host, &out->isDir))
        return false;
    out->relative = relative;
    return true;
}

int32_t InternEntry(DiscState& state, const std::string& relative, bool isDir)
{
    auto found = state.entryByPath.find(relative);
    if (found != state.entryByPath.end())
    {
        // The number stays with the path, but the host may have replaced a file by a folder since,
        // so the kind is refreshed.
        state.entries[found->second].isDir = isDir;
        return found->second;
    }
    size_t slash = relative.rfind('/');
    size_t nameOffset = slash == std::string::npos ? 0 : slash + 1;
    int32_t entryNum = int32_t(state.entries.size());
    state.entries.push_back(DiscEntry{relative, nameOffset, isDir});
    state.entryByPath.emplace(relative, entryNum);
    return entryNum;
}

bool OpenResolved(const ResolvedPath& resolved, int32_t entryNum, DVDFileInfo* info)
{
    if (resolved.isDir)
        return false;
    int file = open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat status;
    // Lengths and offsets are passed as int32_t, so a larger file could not be addressed to its
    // end.
    if (fstat(file, &status) != 0 || status.st_size > INT32_MAX)
    {
        close(file);
        return false;
    }
    info->cb.state = DVD_STATE_END;
    info->startAddr = 0;
    info->length = uint32_t(status.st_size);
    info->entryNum = entryNum;
    info->hostFile = file;
    return true;
}

// Only meaningful once DVDOpen or DVDFastOpen has set hostFile; both set it to -1 before anything
// can fail.
bool IsOpen(const DVDFileInfo* info)
{
    return info && info->hostFile >= 0;
}
} // namespace

// Null or an empty string selects the default folder. The new root is not looked up until it is
// needed, and files already open keep their descriptors and can still be read.
void HostSetDiscRoot(const char* folder)
{
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.root = folder && *folder ? folder : KORVAN_DEFAULT_DISC_ROOT;
    state.realRoot.clear();
    ResetEntries(state);
}

const char* HostGetDiscRoot()
{
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Points into the state's own string, so it holds until the next HostSetDiscRoot.
    return state.root.c_str();
}

// Reports a missing or unusable root early, but returns nothing and blocks nothing: later calls
// resolve the root themselves.
void DVDInit()
{
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    struct stat info;
    if (stat(state.root.c_str(), &info) != 0)
        DiscError("DVDInit> there is no disc folder '%s'", state.root.c_str());
    else if (!S_ISDIR(info.st_mode))
        DiscError("DVDInit> the disc root '%s' is a file, not a folder", state.root.c_str());
    else if (!ResolveRoot(state))
        DiscError("DVDInit> the disc folder '%s' cannot be opened", state.root.c_str());
}

int32_t DVDConvertPathToEntrynum(const char* path)
{
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    ResolvedPath resolved;
    if (!Resolve(state, path, &resolved))
        return -1;
    return InternEntry(state, resolved.relative, resolved.isDir);
}

bool DVDOpen(const char* path, DVDFileInfo* info)
{
    if (!info)
        return false;
    // A failed open leaves the info marked as closed, so reads and DVDClose refuse it. An info
    // that is still open must be closed first, as its descriptor is overwritten here.
    info->hostFile = -1;
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    ResolvedPath resolved;
    if (!Resolve(state, path, &resolved))
        return false;
    return OpenResolved(resolved, InternEntry(state, resolved.relative, resolved.isDir), info);
}

bool DVDFastOpen(int32_t entryNum, DVDFileInfo* info)
{
    if (!info)
        return false;
    info->hostFile = -1;
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (entryNum < 0 || size_t(entryNum) >= state.entries.size())
        return false;
    ResolvedPath resolved;
    // The stored path is resolved again, so a file that has gone since it was numbered fails to
    // open.
    if (!Resolve(state, state.entries[entryNum].path.c_str(), &resolved))
        return false;
    return OpenResolved(resolved, entryNum, info);
}

bool DVDClose(DVDFileInfo* info)
{
    if (!IsOpen(info))
        return false;
    close(info->hostFile);
    info->hostFile = -1;
    return true;
}

bool DVDHostReadIsValid(const DVDFileInfo* info, const void* dst, int32_t length, int32_t offset)
{
    if (!IsOpen(info))
    {
        DiscError("DVDReadPrio> file not open");
        return false;
    }
    // The buffer address and the length must be multiples of DVD_READ_UNIT, the offset a multiple
    // of 4.
    if (!dst || reinterpret_cast<uintptr_t>(dst) % DVD_READ_UNIT != 0 || length < 0 ||
        length % DVD_READ_UNIT != 0 || offset < 0 || offset % 4 != 0)
    {
        DiscError("DVDReadPrio> read not aligned: address %p, length %d, offset %d", dst, length, offset);
        return false;
    }
    // A read may run past the file's end by less than one unit, so that a length can be rounded
    // up: a file of one unit plus 10 bytes accepts two units from offset 0. The sum is done in 64
    // bits because offset and length together can overflow int32_t.
    if (uint32_t(offset) > info->length || int64_t(offset) + length >= int64_t(info->length) + DVD_READ_UNIT)
    {
        DiscError("DVDReadPrio> area out of the file: length %d, offset %d, file length %u", length, offset,
                  info->length);
        return false;
    }
    return true;
}

bool DVDHostSeekIsValid(const DVDFileInfo* info, int32_t offset)
{
    return IsOpen(info) && offset >= 0 && uint32_t(offset) <= info->length;
}

int32_t DVDReadPrio(DVDFileInfo* info, void* dst, int32_t length, int32_t offset, int32_t)
{
    if (!DVDHostReadIsValid(info, dst, length, offset))
        return -1;

    char* out = static_cast<char*>(dst);
    int32_t done = 0;
    while (done < length)
    {
        // pread takes its own offset and leaves the descriptor's position alone, so reads do not
        // depend on earlier ones. It may return less than asked, hence the loop.
        ssize_t got = pread(info->hostFile, out + done, size_t(length - done), off_t(offset) + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += int32_t(got);
    }
    // Whatever lies past the file's end is filled with zeros, and the full length is returned:
    // with 10 bytes left in the file, 10 are read and the rest cleared.
    memset(out + done, 0, size_t(length - done));
    return length;
}

int32_t DVDRead(DVDFileInfo* info, void* dst, int32_t length, int32_t offset)
{
    return DVDReadPrio(info, dst, length, offset, 2);
}

// Checks the offset and moves nothing, since each read names its own. An offset equal to the
// file's length is accepted.
int32_t DVDSeekPrio(DVDFileInfo* info, int32_t offset, int32_t)
{
    return DVDHostSeekIsValid(info, offset) ? 0 : -1;
}

bool DVDOpenDir(const char* path, DVDDir* dir)
{
    if (!dir)
        return false;
    // Lets DVDReadDir and DVDCloseDir refuse a listing whose opening failed.
    dir->hostListing = nullptr;
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    ResolvedPath resolved;
    if (!Resolve(state, path, &resolved) || !resolved.isDir)
        return false;
    DIR* host = opendir(resolved.host.c_str());
    if (!host)
        return false;

    std::vector<std::string> names;
    while (dirent* entry = readdir(host))
    {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(host);
    // readdir has no fixed order; sorting makes the listing, and the numbers given to new entries,
    // the same from run to run.
    std::sort(names.begin(), names.end());

    // Belongs to `dir` until DVDCloseDir deletes it. It is a snapshot: files added to the folder
    // later do not appear in it.
    auto* listing = new std::vector<int32_t>;
    // Builds paths just as Resolve does, without a leading slash in the root, so a file gets the
    // same number either way.
    std::string prefix = resolved.relative.empty() ? "" : resolved.relative + "/";
    for (const std::string& name : names)
    {
        std::string real;
        bool isDir = false;
        // Entries whose real location lies outside the root are not on the disc.
        if (RealInsideRoot(state, resolved.host + "/" + name, &real, &isDir))
            listing->push_back(InternEntry(state, prefix + name, isDir));
    }
    dir->entryNum = InternEntry(state, resolved.relative, true);
    dir->location = 0;
    dir->hostListing = listing;
    return true;
}

bool DVDReadDir(DVDDir* dir, DVDDirEntry* entry)
{
    if (!dir || !dir->hostListing || !entry)
        return false;
    const auto& listing = *static_cast<std::vector<int32_t>*>(dir->hostListing);
    if (dir->location >= listing.size())
        return false;
    DiscState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t entryNum = listing[dir->location++];
    // The table may have been reset to a shorter one by HostSetDiscRoot since the folder was
    // opened.
    if (size_t(entryNum) >= state.entries.size())
        return false;
    const DiscEntry& found = state.entries[entryNum];
    entry->entryNum = entryNum;
    entry->isDir = found.isDir;
    // Not a copy: it points into the entry table and holds until HostSetDiscRoot clears that.
    entry->name = found.path.c_str() + found.nameOffset;
    return true;
}

bool DVDCloseDir(DVDDir* dir)
{
    if (!dir || !dir->hostListing)
        return false;
    delete static_cast<std::vector<int32_t>*>(dir->hostListing);
    dir->hostListing = nullptr;
    return true;
}
