// The internal storage over a host folder: path rules, files kept in memory while open and replaced whole
// on close, the free-space check, the banner record, and the host's injected faults and power cuts.
#include "nand/NAND.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "host/HostShell.h"
#include "host/HostStorage.h"

namespace
{
// Relative paths are resolved against this folder, and NANDGetHomeDir hands it out. Root creates
// it on the host, so a create in the home folder needs no earlier step.
constexpr const char* HOME_FOLDER = "/title/00010000/4d4f4f4e/data";
constexpr const char* TMP_FOLDER = "/tmp";
// Host folder below the root where closing files are written aside; no storage path can name it.
constexpr const char* STAGING_FOLDER = "/.staging";

// One open handle. The contents live in `data` from NANDOpen until NANDClose, so reads, writes and
// seeks touch no disk, and two handles on one path each work on their own copy.
struct OpenFile
{
    std::string hostPath;
    std::vector<uint8_t> data;
    uint32_t position = 0;
    uint8_t access = 0;
    // Set by a successful write, even one of length 0. NANDClose replaces the host file only when
    // this is set.
    bool dirty = false;
};

// An injected result for one kind of call. `skip` counts the calls of that kind to let through
// first, then `times` counts the calls that fail.
struct Fault
{
    bool armed = false;
    uint32_t skip = 0;
    int32_t result = NAND_RESULT_OK;
    // Calls still to answer the result; 0 for every one.
    uint32_t times = 1;
};

// All state shared by the calls, guarded by `mutex`. The helpers below take no lock themselves:
// the public functions hold it for the whole call, and a pointer from Find is good only while it
// is held and the record stays in `files`.
struct StorageState
{
    std::mutex mutex;
    std::unordered_map<int32_t, OpenFile> files;
    int32_t nextHandle = 0;
    Fault faults[HOSTNAND_CALL_COUNT];
    uint32_t steps = 0;
    // The absolute value of `steps` at which the power goes, not a distance; 0 means no cut is
    // planned.
    uint32_t cutStep = 0;
    bool powered = true;
    // The limits NANDCheck compares against. No 32-bit request exceeds 0xFFFFFFFF, so the defaults
    // let every request fit.
    uint32_t freeBlocks = 0xFFFFFFFFu;
    uint32_t freeFiles = 0xFFFFFFFFu;
};

// A function-local static is built on first use, so the state also exists for a caller that runs
// during static initialisation.
StorageState& State()
{
    static StorageState s_state;
    return s_state;
}

// Indexed by HostNandCall, so the order must match that enumeration. HostNandParseCall searches
// the same table to turn a name back into a call.
const char* const CALL_NAMES[HOSTNAND_CALL_COUNT] = {"create", "open", "read",   "write", "seek", "close",
                                                     "length", "type", "delete", "move",  "check"};

// What a call may do: go on, answer an injected result, or find the power cut at this very call.
enum class Gate
{
    Go,
    Fail,
    CutNow
};

// The common gate of the storage calls: counts the step, then applies the power state, a planned
// cut and an injected fault, in that order. On anything but Go the caller returns *result, which
// is a fatal error unless a fault supplies another value.
Gate Enter(StorageState& state, HostNandCall call, int32_t* result)
{
    // Counted before the checks, so calls that fail by injection or with the power off are steps
    // too.
    ++state.steps;
    *result = NAND_RESULT_FATAL_ERROR;
    if (!state.powered)
        return Gate::Fail;
    if (state.cutStep != 0 && state.steps >= state.cutStep)
    {
        state.powered = false;
        // Memory is lost with the power: unsaved data vanish, and old handles stay unknown even
        // after HostNandResetFaults turns the power on again.
        state.files.clear();
        return Gate::CutNow;
    }
    Fault& fault = state.faults[call];
    if (fault.armed)
    {
        if (fault.skip == 0)
        {
            // With skip 2 and times 1, two calls pass, the third fails and the fault disarms. With
            // times 0 the first test stops the countdown, so the fault stays armed until it is
            // replaced or reset.
            if (fault.times != 0 && --fault.times == 0)
                fault.armed = false;
            *result = fault.result;
            return Gate::Fail;
        }
        --fault.skip;
    }
    return Gate::Go;
}

// Maps host errors to the library's result codes. Callers must pass the errno of the failed call
// before another system call can overwrite it.
int32_t ResultOfErrno(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return NAND_RESULT_NOEXISTS;
    case EEXIST:
        return NAND_RESULT_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return NAND_RESULT_MAXBLOCKS;
    case EACCES:
    case EPERM:
    case EROFS:
        return NAND_RESULT_ACCESS;
    case ENOTEMPTY:
        return NAND_RESULT_NOTEMPTY;
    default:
        return NAND_RESULT_FATAL_ERROR;
    }
}

// Creates each prefix of the path in turn: for "/a/b" first "/a", then, when no further slash is
// found, the whole "/a/b". The search starts at 1 to pass over the leading slash, and an existing
// entry is not an error.
bool MakeFolders(const std::string& hostPath)
{
    for (size_t slash = hostPath.find('/', 1);; slash = hostPath.find('/', slash + 1))
    {
        std::string part = hostPath.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Files written aside by closes that a power cut or a crash interrupted: they never became storage files.
void RemoveStaleStaging(const std::string& base)
{
    std::string folder = base + STAGING_FOLDER;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir))
    {
        // Skips "." and "..". The names WriteAside makes start with the process id, so the test
        // does not spare them.
        if (entry->d_name[0] != '.')
            unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}

// The storage root with the home and tmp folders made, or "" when there is no root. The first use of a root
// clears what interrupted closes left aside.
std::string Root()
{
    // Remembers the root last cleaned. Cleaning on every call is avoided, but switching to another
    // root and back cleans again. The storage mutex, held by the callers, guards it.
    static std::string s_preparedRoot;
    const char* root = HostGetStorageRoot();
    if (!root || !*root)
        return "";
    std::string base = root;
    // The results are not checked here; a folder that could not be made shows up as an error of
    // the file operation that follows.
    MakeFolders(base + HOME_FOLDER);
    MakeFolders(base + TMP_FOLDER);
    MakeFolders(base + STAGING_FOLDER);
    if (base != s_preparedRoot)
    {
        RemoveStaleStaging(base);
        s_preparedRoot = base;
    }
    return base;
}

// The absolute storage path of `path`, or false when it is not a valid storage path.
bool StoragePath(const char* path, std::string* out)
{
    // NAND_MAX_PATH * 2 is 128, so at most 127 characters are accepted, measured before the home
    // folder is put in front.
    if (!path || !*path || strlen(path) >= NAND_MAX_PATH * 2)
        return false;
    std::string full = path[0] == '/' ? std::string(path) : std::string(HOME_FOLDER) + "/" + path;
    size_t start = 1;
    // Using <= lets the loop see the empty segment after a trailing slash: for "/tmp/" the second
    // pass starts at 5, equal to the size, and the path is refused. "/" alone is refused in the
    // same way.
    while (start <= full.size())
    {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string segment = full.substr(start, end - start);
        // Every segment with a leading dot is refused, not only "." and "..". This keeps paths
        // below the root and also keeps the staging folder out of reach.
        if (segment.empty() || segment[0] == '.' || segment.find_first_of("\\:") != std::string::npos)
            return false;
        start = end + 1;
    }
    *out = full;
    return true;
}

// Turns a storage path into a host path by putting the root in front. It fails for an invalid path
// and when no root is set, so callers report both as NAND_RESULT_INVALID.
bool HostPath(const char* path, std::string* out)
{
    std::string storage;
    if (!StoragePath(path, &storage))
        return false;
    std::string root = Root();
    if (root.empty())
        return false;
    *out = root + storage;
    return true;
}

// write may take only part of the data or be interrupted by a signal, so the loop continues from
// `done`. Empty data succeed without a write, which leaves an empty file.
bool WriteWhole(int file, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t wrote = write(file, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

bool ReadWhole(const std::string& hostPath, std::vector<uint8_t>* data)
{
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, matching the
    // lstat check in NANDOpen.
    int file = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0)
        return false;
    data->clear();
    uint8_t chunk[8192];
    for (;;)
    {
        ssize_t got = read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            close(file);
            return false;
        }
        if (got == 0)
            break;
        data->insert(data->end(), chunk, chunk + got);
    }
    close(file);
    return true;
}

// Syncs the folder that holds the path. Syncing a file does not by itself make its directory entry
// durable, so creates, renames and deletions need this as well. It is best effort: failure is not
// reported.
void SyncFolder(const std::string& hostPath)
{
    std::string folder = hostPath.substr(0, hostPath.rfind('/'));
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
}

// Writes the data aside in the staging folder and syncs it; the staging path, or "" on failure.
std::string WriteAside(const std::vector<uint8_t>& data, int* error)
{
    std::string root = Root();
    std::string staging = root + STAGING_FOLDER + "/" + std::to_string(getpid()) + "-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer; the final name is read back from it.
    std::vector<char> pattern(staging.begin(), staging.end());
    pattern.push_back('\0');
    int file = mkstemp(pattern.data());
    if (file < 0)
    {
        *error = errno;
        return "";
    }
    // The data must be on disk before Commit renames the file. Otherwise a crash could leave the
    // new name pointing at incomplete contents.
    bool written = WriteWhole(file, data.data(), data.size()) && fsync(file) == 0;
    *error = errno;
    close(file);
    if (!written)
    {
        unlink(pattern.data());
        return "";
    }
    return pattern.data();
}

// Replaces the host file in one step: write aside, rename over the old file, sync the folder.
// Staging lies below the same root because rename works only within one file system. If writing or
// renaming fails, the old file is unchanged.
int32_t Commit(const OpenFile& file)
{
    int error = 0;
    std::string aside = WriteAside(file.data, &error);
    if (aside.empty())
        return ResultOfErrno(error);
    if (rename(aside.c_str(), file.hostPath.c_str()) != 0)
    {
        // Saved before unlink, which may change errno.
        error = errno;
        unlink(aside.c_str());
        return ResultOfErrno(error);
    }
    SyncFolder(file.hostPath);
    return NAND_RESULT_OK;
}

// Null for a null `info` and for a handle that is closed, was never opened or was dropped by a
// power cut.
OpenFile* Find(StorageState& state, NANDFileInfo* info)
{
    if (!info)
        return nullptr;
    auto found = state.files.find(info->m_handle);
    return found == state.files.end() ? nullptr : &found->second;
}

// Writes each character as a big-endian 16-bit unit, so 'A' becomes 00 41; higher bits of a wider
// wchar_t are dropped. It stops at maxUnits - 1 and writes no terminator, relying on the buffer
// being zeroed beforehand. Null text writes nothing.
void PutUnits(uint8_t* out, const wchar_t* text, int maxUnits)
{
    for (int i = 0; text && text[i] && i < maxUnits - 1; ++i)
    {
        uint16_t unit = uint16_t(text[i]);
        out[i * 2] = uint8_t(unit >> 8);
        out[i * 2 + 1] = uint8_t(unit);
    }
}
} // namespace

const char* HostNandCallName(HostNandCall call)
{
    return call >= 0 && call < HOSTNAND_CALL_COUNT ? CALL_NAMES[call] : "";
}

bool HostNandParseCall(const char* name, HostNandCall* call)
{
    for (int i = 0; name && i < HOSTNAND_CALL_COUNT; ++i)
    {
        if (strcmp(name, CALL_NAMES[i]) == 0)
        {
            *call = HostNandCall(i);
            return true;
        }
    }
    return false;
}

// Replaces any earlier fault of the same call, including its remaining counts. An out-of-range
// call is ignored.
void HostNandFailCall(HostNandCall call, int32_t result, uint32_t skip, uint32_t times)
{
    if (call < 0 || call >= HOSTNAND_CALL_COUNT)
        return;
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.faults[call] = Fault{true, skip, result, times};
}

void HostNandCutPowerAtStep(uint32_t step)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Counts from now: after 7 steps, an argument of 1 stores 8, and Enter raises the counter to 8
    // on the next call and cuts there. An argument of 0 cancels a planned cut.
    state.cutStep = step == 0 ? 0 : state.steps + step;
}

// Turns the power on and restores the defaults, step counter included. Open files and the handle
// counter are left alone.
void HostNandResetFaults()
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (Fault& fault : state.faults)
        fault = Fault{};
    state.steps = 0;
    state.cutStep = 0;
    state.powered = true;
    state.freeBlocks = 0xFFFFFFFFu;
    state.freeFiles = 0xFFFFFFFFu;
}

uint32_t HostNandStepCount()
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.steps;
}

void HostNandSetFreeSpace(uint32_t blocks, uint32_t files)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.freeBlocks = blocks;
    state.freeFiles = files;
}

// Makes an empty file on the host at once, unlike written data, which wait for NANDClose. The
// permission and attribute arguments have no effect.
int32_t NANDCreate(const char* path, uint8_t, uint8_t)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_CREATE, &result) != Gate::Go)
        return result;
    std::string host;
    if (!HostPath(path, &host))
        return NAND_RESULT_INVALID;
    // O_EXCL makes an existing name fail, reported as NAND_RESULT_EXISTS, instead of opening that
    // file.
    int file = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return ResultOfErrno(errno);
    fsync(file);
    close(file);
    SyncFolder(host);
    return NAND_RESULT_OK;
}

// Loads the whole file into memory and gives it a handle. It never creates a file: a missing one
// gives NAND_RESULT_NOEXISTS.
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!info)
        return NAND_RESULT_INVALID;
    // Marked closed before anything can fail, so after a failed open the record does not refer to
    // an older handle.
    info->m_handle = -1;
    int32_t result;
    if (Enter(state, HOSTNAND_OPEN, &result) != Gate::Go)
        return result;
    std::string host;
    if (!HostPath(path, &host) || (access & NAND_ACCESS_RW) == 0)
        return NAND_RESULT_INVALID;
    struct stat status;
    // lstat does not follow links, so a symbolic link is refused below just as a folder is.
    if (lstat(host.c_str(), &status) != 0)
        return ResultOfErrno(errno);
    if (!S_ISREG(status.st_mode))
        return NAND_RESULT_INVALID;
    OpenFile file;
    file.hostPath = host;
    file.access = access;
    // Contents are loaded for write-only access too, because opening does not truncate: writing 4
    // bytes at the start of a 10-byte file leaves 10 bytes, the last 6 unchanged.
    if (!ReadWhole(host, &file.data))
        return ResultOfErrno(errno);
    int32_t handle = state.nextHandle++;
    if (state.nextHandle < 0)
        state.nextHandle = 0;
    state.files[handle] = std::move(file);
    info->m_handle = handle;
    return NAND_RESULT_OK;
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_READ, &result) != Gate::Go)
        return result;
    OpenFile* file = Find(state, info);
    // The length limit keeps the byte count representable in the signed result, where negative
    // values are error codes. A null buffer is accepted only for length 0.
    if (!file || (!buffer && length) || length > 0x7FFFFFFFu)
        return NAND_RESULT_INVALID;
    if (!(file->access & NAND_ACCESS_READ))
        return NAND_RESULT_ACCESS;
    // With 100 bytes and the position at 90, a read of 32 returns 10 and the next one returns 0;
    // the end of the file is not an error.
    size_t available = file->position < file->data.size() ? file->data.size() - file->position : 0;
    size_t count = length < available ? length : available;
    if (count)
        memcpy(buffer, file->data.data() + file->position, count);
    file->position += uint32_t(count);
    return int32_t(count);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_WRITE, &result) != Gate::Go)
        return result;
    OpenFile* file = Find(state, info);
    if (!file || (!buffer && length) || length > 0x7FFFFFFFu)
        return NAND_RESULT_INVALID;
    if (!(file->access & NAND_ACCESS_WRITE))
        return NAND_RESULT_ACCESS;
    // Added in 64 bits so the sum cannot wrap. Position 0x7FFFFFF0 plus length 0x20 gives
    // 0x80000010 and is refused; sums that pass also fit the 32-bit arithmetic below.
    if (uint64_t(file->position) + length > 0x7FFFFFFFu)
        return NAND_RESULT_MAXBLOCKS;
    // Grows but never shrinks the file. NANDSeek cannot go past the end, so a write leaves no gap.
    if (file->data.size() < file->position + length)
        file->data.resize(file->position + length);
    if (length)
        memcpy(file->data.data() + file->position, buffer, length);
    file->position += length;
    file->dirty = true;
    return int32_t(length);
}

int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_SEEK, &result) != Gate::Go)
        return result;
    OpenFile* file = Find(state, info);
    if (!file)
        return NAND_RESULT_INVALID;
    int64_t base = whence == NAND_SEEK_SET ? 0 : whence == NAND_SEEK_CUR ? file->position : file->data.size();
    if (whence < NAND_SEEK_SET || whence > NAND_SEEK_END)
        return NAND_RESULT_INVALID;
    // For a 100-byte file, offset -10 from the end gives 90. Offset 1 from the end gives 101 and
    // is refused, leaving the position as it was; exactly 100 is allowed, for appending.
    int64_t position = base + offset;
    if (position < 0 || position > int64_t(file->data.size()))
        return NAND_RESULT_INVALID;
    file->position = uint32_t(position);
    return int32_t(position);
}

// Ends the handle and, if it was written to, commits its data. Disk errors of earlier writes
// surface only here, so callers must check this result.
int32_t NANDClose(NANDFileInfo* info)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    OpenFile* file = Find(state, info);
    // Taken out of the table before Enter, because a power cut there clears `files` and the data
    // are still needed to write them aside. It also means the handle is gone even when the close
    // fails.
    OpenFile closing = file ? std::move(*file) : OpenFile{};
    if (file)
        state.files.erase(info->m_handle);
    int32_t result;
    Gate gate = Enter(state, HOSTNAND_CLOSE, &result);
    if (gate == Gate::CutNow && file && closing.dirty)
    {
        // The cut comes after the data were written aside and before the rename.
        int error = 0;
        WriteAside(closing.data, &error);
    }
    if (gate != Gate::Go)
        return result;
    if (!file)
        return NAND_RESULT_INVALID;
    info->m_handle = -1;
    // `closing` is the last copy of the data, so a failed commit cannot be retried through this
    // handle.
    return closing.dirty ? Commit(closing) : NAND_RESULT_OK;
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_GETLENGTH, &result) != Gate::Go)
        return result;
    OpenFile* file = Find(state, info);
    if (!file || !length)
        return NAND_RESULT_INVALID;
    *length = uint32_t(file->data.size());
    return NAND_RESULT_OK;
}

int32_t NANDGetType(const char* path, uint8_t* type)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_GETTYPE, &result) != Gate::Go)
        return result;
    std::string host;
    if (!type || !HostPath(path, &host))
        return NAND_RESULT_INVALID;
    struct stat status;
    if (lstat(host.c_str(), &status) != 0)
        return ResultOfErrno(errno);
    if (S_ISREG(status.st_mode))
        *type = NAND_TYPE_FILE;
    else if (S_ISDIR(status.st_mode))
        *type = NAND_TYPE_DIR;
    else
        return NAND_RESULT_INVALID;
    return NAND_RESULT_OK;
}

// remove deletes a file or an empty folder. Handles already open keep their data in memory, and
// closing a changed one puts the file back.
int32_t NANDDelete(const char* path)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_DELETE, &result) != Gate::Go)
        return result;
    std::string host;
    if (!HostPath(path, &host))
        return NAND_RESULT_INVALID;
    if (remove(host.c_str()) != 0)
        return ResultOfErrno(errno);
    SyncFolder(host);
    return NAND_RESULT_OK;
}

int32_t NANDMove(const char* path, const char* destinationFolder)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_MOVE, &result) != Gate::Go)
        return result;
    std::string from;
    std::string folder;
    if (!HostPath(path, &from) || !HostPath(destinationFolder, &folder))
        return NAND_RESULT_INVALID;
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return NAND_RESULT_NOEXISTS;
    // `from` ends in a non-empty segment, since StoragePath refuses trailing slashes. The part
    // from its last slash, such as "/banner.bin", is therefore the name to append.
    std::string to = folder + from.substr(from.rfind('/'));
    if (rename(from.c_str(), to.c_str()) != 0)
        return ResultOfErrno(errno);
    // Both folders changed: one gained the entry and the other lost it.
    SyncFolder(to);
    SyncFolder(from);
    return NAND_RESULT_OK;
}

// Touches no shared state, so it takes no lock and does not count as a step for faults or power
// cuts.
int32_t NANDGetHomeDir(char* path)
{
    if (!path)
        return NAND_RESULT_INVALID;
    // strncpy pads with zeros, so the full NAND_MAX_PATH bytes are written and the caller's buffer
    // must have room for them.
    strncpy(path, HOME_FOLDER, NAND_MAX_PATH - 1);
    path[NAND_MAX_PATH - 1] = '\0';
    return NAND_RESULT_OK;
}

// Compares with the limits set by the host, not with the disk's real free space. With 10 free
// blocks a request for 10 fits and one for 11 sets the no-space bit. Only the two home bits are
// ever set.
int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer)
{
    StorageState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    int32_t result;
    if (Enter(state, HOSTNAND_CHECK, &result) != Gate::Go)
        return result;
    if (!answer)
        return NAND_RESULT_INVALID;
    // A storage folder that cannot hold files (a file, or a folder that cannot be made or written) has room
    // for nothing: the game then says it has no space, as a full storage does.
    if (!HostStorageRootUsable(HostGetStorageRoot(), nullptr))
    {
        *answer = NAND_CHECK_HOME_NOSPACE | NAND_CHECK_HOME_NOINODE;
        return NAND_RESULT_OK;
    }
    *answer = (blocks > state.freeBlocks ? NAND_CHECK_HOME_NOSPACE : 0u) |
              (files > state.freeFiles ? NAND_CHECK_HOME_NOINODE : 0u);
    return NAND_RESULT_OK;
}

void NANDInitBanner(NANDBanner* banner, uint32_t flag, const wchar_t* title, const wchar_t* comment)
{
    if (!banner)
        return;
    // Zeroes the terminators that PutUnits leaves out, as well as the icon speeds and images.
    memset(banner, 0, sizeof *banner);
    // Shifts of 24, 16, 8 and 0 store the highest byte first, whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        banner->m_signature[i] = uint8_t(NAND_BANNER_SIGNATURE >> (24 - 8 * i));
    NANDBannerSetFlag(banner, flag);
    PutUnits(banner->m_comment[0], title, NAND_BANNER_TITLE_MAX);
    PutUnits(banner->m_comment[1], comment, NAND_BANNER_TITLE_MAX);
}

uint16_t NANDBannerGetIconSpeed(const NANDBanner* banner)
{
    return uint16_t(banner->m_iconSpeed[0] << 8 | banner->m_iconSpeed[1]);
}

void NANDBannerSetIconSpeed(NANDBanner* banner, uint16_t speed)
{
    banner->m_iconSpeed[0] = uint8_t(speed >> 8);
    banner->m_iconSpeed[1] = uint8_t(speed);
}

uint32_t NANDBannerGetFlag(const NANDBanner* banner)
{
    // The bytes are widened to unsigned before shifting; as a promoted int, a top byte of 0x80 or
    // more would not fit after a shift by 24.
    return uint32_t(banner->m_flag[0]) << 24 | uint32_t(banner->m_flag[1]) << 16 |
           uint32_t(banner->m_flag[2]) << 8 | banner->m_flag[3];
}

void NANDBannerSetFlag(NANDBanner* banner, uint32_t flag)
{
    for (int i = 0; i < 4; ++i)
        banner->m_flag[i] = uint8_t(flag >> (24 - 8 * i));
}
