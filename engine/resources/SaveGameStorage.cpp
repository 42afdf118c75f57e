// The save workers: what each action does on the internal storage, under the storage lock.
#include <cstring>

#include "foundation/Log.h"
#include "foundation/ShortString.h"
#include "gx/GX.h"
#include "tpl/TPL.h"
#include "resources/FileHandlerWii.h"
#include "resources/KorvanError.h"
#include "resources/SaveGameContext.h"

// Carries out the storage side of queued save actions: listing and loading the index, writing it,
// reading one file, and flushing a content's files at unmount. A worker routine takes this mutex,
// runs the storage routines it needs, lets the mutex go and then raises m_finished for the main
// thread. The index, the banner image and the banner flags are shared by all actions, so the mutex
// is what keeps two workers from mixing their changes. Storage routines answer with a bool and
// leave the reason in m_error, where a later step can overwrite it, so the order of steps decides
// which error an action reports.
OSMutex SGC_ACTIONDATA::m_CriticalSection;
// Once true, neither the refresh nor the unmount writes the banner again while the program runs. A
// failed write leaves it false, so a later action tries again.
std::atomic<bool> SGC_ACTIONDATA::s_BannerFileHasBeenReWritten{false};
// True when the banner stands in the home directory, either because it was found there or because
// an unmount moved it. While false, an unmount without errors still has to move the temporary
// file.
std::atomic<bool> SGC_ACTIONDATA::s_BannerFileHasBeenMoved{false};

const wchar_t* _GAME_DATA_WII_TITLE_ = L"";
const wchar_t* _GAME_DATA_WII_COMMENT_ = L"";
const char* _GAME_DATA_WII_BANNERTEXTURE_PATH_ = "";
const char* _GAME_DATA_WII_ICONS_PATH_ = "";
uint32_t _GAME_DATA_WII_NUM_ICONS_ = 1;
// May stay null: the banner then keeps the icon speeds that NANDInitBanner left in it.
void (*BANNER_SetIconSpeedHook)(NANDBanner* banner) = nullptr;

namespace
{
constexpr const char* ENTRY_FILE = "ENTRY.DIR";
constexpr const char* BANNER_FILE = "banner.bin";
// Has the same file name as BANNER_FILE because the move names only a target directory and keeps
// the file's name.
constexpr const char* BANNER_TMP_FILE = "/tmp/banner.bin";
constexpr uint8_t STORAGE_PERMISSION = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;
constexpr uint32_t BANNER_FLAG = 0x10;
constexpr uint32_t FATAL_FOREGROUND = 0xFFFFFFFFu;
constexpr uint32_t FATAL_BACKGROUND = 0x000000FFu;

// Holds the storage lock for a scope.
class StorageLock
{
public:
    StorageLock() { OSLockMutex(&SGC_ACTIONDATA::m_CriticalSection); }
    ~StorageLock() { OSUnlockMutex(&SGC_ACTIONDATA::m_CriticalSection); }
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;
};

// Rounds up to the next multiple of 32, the unit storage reads need: 0 stays 0, 1 becomes 32 and
// 33 becomes 64.
uint32_t RoundUp32(uint32_t size)
{
    return (size + 31u) & ~31u;
}

// 16 KiB storage blocks of a size in bytes.
uint32_t Blocks(uint32_t bytes)
{
    // Rounds up twice, first to KiB and then to 16 KiB: 1 byte gives 1 KiB and so 1 block, 16384
    // bytes give 1 block, 16385 give 17 KiB and so 2 blocks, and 0 gives 0.
    return ((bytes + 1023u) / 1024u + 15u) / 16u;
}

// Unlike NAND_FileExists, leaves m_error alone, so it suits questions where a missing file is a
// normal answer. A storage failure also reads as false.
bool IsFile(const char* name)
{
    uint8_t type = 0;
    return NANDGetType(name, &type) == NAND_RESULT_OK && type == NAND_TYPE_FILE;
}

// Its results go into log messages only; storage calls use the file's m_storageName.
std::string Narrow(const std::wstring& text)
{
    char narrow[512];
    WideToShortstring(text.c_str(), narrow);
    return narrow;
}

// Takes a 32-byte aligned block from the action's class heap, in whole 32-byte units so that a
// rounded-up read fits. A size of 0 still asks for 32 bytes. The caller checks for null and gives
// the block back through GetClassHeap()->Deallocate.
uint8_t* AllocateBuffer(uint32_t size)
{
    return static_cast<uint8_t*>(
        SGC_ACTIONDATA::GetClassHeap()->Align(32, RoundUp32(size ? size : 32), __FILE__, __LINE__));
}
} // namespace

SGC_ACTIONDATA::SGC_ACTIONDATA(int type, void* userData) : m_type(type), m_userData(userData)
{
    memset(m_contentNames, 0, sizeof m_contentNames);
}

const char* SGC_ACTIONDATA::NAND_TranslateErrCode(int32_t result)
{
    switch (result)
    {
    case NAND_RESULT_OK:
        return "NAND_RESULT_OK";
    case NAND_RESULT_ACCESS:
        return "NAND_RESULT_ACCESS";
    case NAND_RESULT_ALLOC_FAILED:
        return "NAND_RESULT_ALLOC_FAILED";
    case NAND_RESULT_BUSY:
        return "NAND_RESULT_BUSY";
    case NAND_RESULT_CORRUPT:
        return "NAND_RESULT_CORRUPT";
    case NAND_RESULT_ECC_CRIT:
        return "NAND_RESULT_ECC_CRIT";
    case NAND_RESULT_EXISTS:
        return "NAND_RESULT_EXISTS";
    case NAND_RESULT_INVALID:
        return "NAND_RESULT_INVALID";
    case NAND_RESULT_MAXBLOCKS:
        return "NAND_RESULT_MAXBLOCKS";
    case NAND_RESULT_MAXFD:
        return "NAND_RESULT_MAXFD";
    case NAND_RESULT_MAXFILES:
        return "NAND_RESULT_MAXFILES";
    case NAND_RESULT_NOEXISTS:
        return "NAND_RESULT_NOEXISTS";
    case NAND_RESULT_NOTEMPTY:
        return "NAND_RESULT_NOTEMPTY";
    case NAND_RESULT_OPENFD:
        return "NAND_RESULT_OPENFD";
    case NAND_RESULT_AUTHENTICATION:
        return "NAND_RESULT_AUTHENTICATION";
    case NAND_RESULT_MAXDEPTH:
        return "NAND_RESULT_MAXDEPTH";
    case NAND_RESULT_UNKNOWN:
        return "NAND_RESULT_UNKNOWN";
    case NAND_RESULT_FATAL_ERROR:
        return "NAND_RESULT_FATAL_ERROR";
    default:
        return "Unkown Wii ErrorCode";
    }
}

// Damage to a single file (ECC or authentication) becomes error 14, which callers can tell apart
// from the general 31. The two OSFatal cases are raised from whatever thread met them, here a
// worker that still holds the storage lock.
SGC_ERROR SGC_ACTIONDATA::NAND_WII2KorvanError(int32_t result)
{
    switch (result)
    {
    case NAND_RESULT_ECC_CRIT:
    case NAND_RESULT_AUTHENTICATION:
        return SGC_ERROR_CORRUPT;
    case NAND_RESULT_CORRUPT:
        OSFatal(FATAL_FOREGROUND, FATAL_BACKGROUND,
                GetLocalizedErrorMessage(WIIERROR_NAND_CORRUPT, GetSystemMessageLanguage()));
        return SGC_ERROR_STORAGE;
    case NAND_RESULT_UNKNOWN:
        OSFatal(FATAL_FOREGROUND, FATAL_BACKGROUND,
                GetLocalizedErrorMessage(WIIERROR_NAND_UNKNOWN, GetSystemMessageLanguage()));
        return SGC_ERROR_STORAGE;
    default:
        return SGC_ERROR_STORAGE;
    }
}

// Converts as well as stores, so calling it with a corrupt or unknown result brings up the fatal
// screen at once, even where the caller would replace m_error afterwards.
void SGC_ACTIONDATA::Fail(int32_t result)
{
    m_error = NAND_WII2KorvanError(result);
}

// Must be a worker's last use of the action, since the main thread may take the action over as
// soon as the flag is seen. The atomic store also makes the results written before it visible to
// that thread.
void SGC_ACTIONDATA::Finish()
{
    m_finished = true;
}

// Copies whole fixed-size names rather than pointers, because another action can change the index
// once the lock is released, before this one is delivered.
void SGC_ACTIONDATA::CopyContentNames()
{
    m_contentCount = 0;
    for (const VFS_Content& content : SAVEGAMECONTEXT::m_Entries.m_contents)
    {
        if (m_contentCount == MAX_LISTED_CONTENTS)
            break;
        memcpy(m_contentNames[m_contentCount++], content.m_name, VFS_NAME_SIZE);
    }
}

bool SGC_ACTIONDATA::LoadEntryImage(const uint8_t* buffer, uint32_t size)
{
    VFS_EntryFile& entries = SAVEGAMECONTEXT::m_Entries;
    // A damaged or foreign image reads as an index without contents.
    entries.ReadFromBuffer(buffer, int(size));
    // The limit matches the name table of an action: 64 contents load, 65 are refused. Refusing
    // the whole index avoids working with a shortened one and later writing that back over the
    // full one.
    if (entries.m_contents.size() > MAX_LISTED_CONTENTS)
    {
        LOG::e("%s> the save index %s lists %zu contents, more than %d: it is corrupt and left as it is",
               "LoadEntryImage", ENTRY_FILE, entries.m_contents.size(), MAX_LISTED_CONTENTS);
        // Dropping the contents keeps the refused index out of use, m_refused blocks
        // FlushEntryFile and FlushFiles from overwriting it, and m_inSync set to false makes the
        // next list or mount read storage again.
        entries.m_contents.clear();
        entries.m_refused = true;
        entries.m_inSync = false;
        m_error = SGC_ERROR_CORRUPT;
        return false;
    }
    // A good image lifts an earlier refusal, so writing becomes possible again.
    entries.m_refused = false;
    entries.m_inSync = true;
    return true;
}

// Whether the index on storage may be written over; when not, the action fails with 14.
bool SGC_ACTIONDATA::MayWriteEntryFile()
{
    if (!SAVEGAMECONTEXT::m_Entries.m_refused)
        return true;
    LOG::e("%s> the save index %s was refused as corrupt: nothing is written", "MayWriteEntryFile",
           ENTRY_FILE);
    m_error = SGC_ERROR_CORRUPT;
    return false;
}

// ---- storage routines ----

bool SGC_ACTIONDATA::NAND_FileExists(const char* name)
{
    uint8_t type = 0;
    int32_t result = NANDGetType(name, &type);
    if (result == NAND_RESULT_OK && type == NAND_TYPE_FILE)
    {
        m_error = SGC_ERROR_NONE;
        return true;
    }
    Fail(result == NAND_RESULT_OK ? NAND_RESULT_INVALID : result);
    return false;
}

// On success the caller owns *data and must free it on the class heap; on failure nothing is left
// allocated and the outputs are untouched. The function argument only names the caller in the log.
bool SGC_ACTIONDATA::ReadStorageFile(const char* name, const char* function, uint8_t** data, uint32_t* size)
{
    NANDFileInfo file;
    int32_t result = NANDOpen(name, &file, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK)
    {
        LOG::e("%s> Could not open entry file %s, ErrCode=%s", function, name, NAND_TranslateErrCode(result));
        Fail(result);
        return false;
    }
    uint32_t length = 0;
    result = NANDGetLength(&file, &length);
    if (result != NAND_RESULT_OK)
    {
        LOG::e("%s> Could not get file %s length, ErrCode=%s", function, name, NAND_TranslateErrCode(result));
        NANDClose(&file);
        Fail(result);
        return false;
    }
    uint8_t* buffer = AllocateBuffer(length);
    // The request is rounded up to whole 32-byte units, which the buffer covers: a 100-byte file
    // is read with a request for 128. A failed allocation is turned into a storage result so that
    // one branch handles both failures.
    result = buffer ? NANDRead(&file, buffer, RoundUp32(length)) : NAND_RESULT_ALLOC_FAILED;
    if (result <= 0)
    {
        if (buffer)
            GetClassHeap()->Deallocate(buffer);
        LOG::e("%s> Could not read file %s, ErrCode=%s", function, name, NAND_TranslateErrCode(result));
        NANDClose(&file);
        // Reading nothing counts as a failure, but 0 is also the value of success, so it is
        // replaced before it is converted.
        Fail(result == 0 ? NAND_RESULT_INVALID : result);
        return false;
    }
    // A failed close is only logged, since the data are already in memory.
    int32_t closed = NANDClose(&file);
    if (closed != NAND_RESULT_OK)
        LOG::e("%s> could not close file %s, ErrCode=%s", function, name, NAND_TranslateErrCode(closed));
    *data = buffer;
    *size = uint32_t(result) < length ? uint32_t(result) : length;
    m_error = SGC_ERROR_NONE;
    return true;
}

bool SGC_ACTIONDATA::NAND_ReadEntryFile()
{
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    if (!ReadStorageFile(ENTRY_FILE, "NAND_ReadEntryFile", &buffer, &size))
        return false;
    // The image is parsed into the shared index, so the buffer can go whether or not the index was
    // accepted. The result tells a refused index (error 14) from a loaded one.
    bool loaded = LoadEntryImage(buffer, size);
    GetClassHeap()->Deallocate(buffer);
    return loaded;
}

// Replaces the data of m_file with what storage holds. m_file must be set, and the storage lock
// keeps the main thread from changing the file meanwhile.
bool SGC_ACTIONDATA::NAND_ReadFile()
{
    SAVEGAMEFILE* target = m_file;
    std::string base = Narrow(target->m_baseName);
    const char* storage = target->m_storageName.c_str();
    if (!NAND_FileExists(storage))
    {
        LOG::e("%s> Could not open file %s[%s], ErrCode=%s", "NAND_ReadFile", base.c_str(), storage,
               NAND_TranslateErrCode(NAND_RESULT_NOEXISTS));
        return false;
    }
    NANDFileInfo file;
    int32_t result = NANDOpen(storage, &file, NAND_ACCESS_READ);
    if (result != NAND_RESULT_OK)
    {
        LOG::e("%s> Could not open file %s[%s], ErrCode=%s", "NAND_ReadFile", base.c_str(), storage,
               NAND_TranslateErrCode(result));
        Fail(result);
        return false;
    }
    uint32_t length = 0;
    result = NANDGetLength(&file, &length);
    if (result != NAND_RESULT_OK)
    {
        LOG::e("%s> Could not get file %s[%s] length, ErrCode=%s", "NAND_ReadFile", base.c_str(), storage,
               NAND_TranslateErrCode(result));
        NANDClose(&file);
        Fail(result);
        return false;
    }
    // The old data go before the new block is requested, so both need not fit in the heap
    // together. The price is that a read failing after this point leaves the file without its
    // earlier data.
    target->ReleaseData();
    uint8_t* data = length ? SAVEGAMEFILE::AllocateData(length) : nullptr;
    // An empty stored file skips the allocation and yields 0, which the next check treats as a
    // failed read, so it ends with error 31. A null block for a real length reports the failed
    // allocation instead.
    result = data ? NANDRead(&file, data, RoundUp32(length)) : (length ? NAND_RESULT_ALLOC_FAILED : 0);
    if (result <= 0)
    {
        if (data)
            SAVEGAMEFILE::GetClassHeap()->Deallocate(data);
        LOG::e("%s> Could not read file %s[%s], ErrCode=%s", "NAND_ReadFile", base.c_str(), storage,
               NAND_TranslateErrCode(result));
        NANDClose(&file);
        Fail(result == 0 ? NAND_RESULT_INVALID : result);
        return false;
    }
    target->m_data = data;
    // Keeps the true length, not the rounded request: a 100-byte file has a 128-byte block but a
    // size of 100.
    target->m_dataSize = length;
    int32_t closed = NANDClose(&file);
    if (closed != NAND_RESULT_OK)
    {
        LOG::e("%s> could not close file %s[%s], ErrCode=%s", "NAND_ReadFile", base.c_str(), storage,
               NAND_TranslateErrCode(closed));
        // Unlike in ReadStorageFile, a failed close fails the action, although the data just read
        // stay attached to the file.
        Fail(closed);
        return false;
    }
    m_error = SGC_ERROR_NONE;
    return true;
}

// Opens for writing but does not create, so callers make sure the file exists first. It writes
// from the start of the file and leaves logging to the caller, which can learn the failing step
// through failure.
bool SGC_ACTIONDATA::WriteStorageFile(const char* name, const uint8_t* data, uint32_t size,
                                      WRITEFAILURE* failure)
{
    WRITEFAILURE failed;
    NANDFileInfo file;
    int32_t result = NANDOpen(name, &file, NAND_ACCESS_WRITE);
    if (result != NAND_RESULT_OK)
        failed = WRITEFAILURE{WRITESTEP_OPEN, result};
    else
    {
        result = NANDWrite(&file, data, size);
        // Success is the full byte count, not NAND_RESULT_OK; fewer bytes than asked is a failure
        // too.
        if (result != int32_t(size))
        {
            // The result of this close is dropped so that the write failure, which came first, is
            // the one reported.
            NANDClose(&file);
            // A short write is no storage result of its own.
            failed = WRITEFAILURE{WRITESTEP_WRITE, result < 0 ? result : NAND_RESULT_FATAL_ERROR};
        }
        else
        {
            result = NANDClose(&file);
            // A close that fails makes the whole write fail, because the data cannot be counted as
            // stored until the file is closed.
            if (result != NAND_RESULT_OK)
                failed = WRITEFAILURE{WRITESTEP_CLOSE, result};
        }
    }
    if (failed.m_step != WRITESTEP_NONE)
    {
        Fail(failed.m_result);
        if (failure)
            *failure = failed;
        return false;
    }
    m_error = SGC_ERROR_NONE;
    return true;
}

// Writes the index in memory to storage, creating the file when it is missing. It checks neither
// m_refused nor sets m_inSync; the worker routines do that around it.
bool SGC_ACTIONDATA::NAND_WriteEntryFile()
{
    uint32_t oldLength = 0;
    if (!IsFile(ENTRY_FILE))
    {
        uint32_t answer = 0;
        // A new index file asks for one block and one directory entry before it is created, so a
        // full storage ends as error 34.
        if (!HasRoom(1, 1, &answer))
            return false;
        int32_t result = NANDCreate(ENTRY_FILE, STORAGE_PERMISSION, 0);
        if (result != NAND_RESULT_OK && result != NAND_RESULT_EXISTS)
        {
            Fail(result);
            return false;
        }
    }
    else
        oldLength = NAND_GetFileSize(ENTRY_FILE);

    // A shorter index than the file holds is padded with zeros, which leave its checksum as it is: the
    // storage keeps a file's old bytes past the end of a write.
    uint32_t size = SAVEGAMECONTEXT::m_Entries.GetBufferSize();
    // With 640 bytes on storage and a new index of 500, 640 are written and the last 140 are
    // zeros. With a new index of 700, 700 are written.
    uint32_t written = size < oldLength ? oldLength : size;
    uint8_t* buffer = AllocateBuffer(written);
    if (!buffer)
    {
        Fail(NAND_RESULT_ALLOC_FAILED);
        return false;
    }
    // Clears the whole block before the index is written into it, which is what provides the zero
    // padding.
    memset(buffer, 0, RoundUp32(written ? written : 32));
    SAVEGAMECONTEXT::m_Entries.WriteToBuffer(buffer);
    bool ok = WriteStorageFile(ENTRY_FILE, buffer, written);
    GetClassHeap()->Deallocate(buffer);
    return ok;
}

// Rebuilds the shared banner from the game's data and writes it. A banner already in the home
// directory is overwritten in place; otherwise it goes to the temporary path, and FlushFiles moves
// it. Without creationAllowed, a missing banner returns false and sets no error.
bool SGC_ACTIONDATA::NAND_WriteBannerFile(bool creationAllowed)
{
    NANDBanner& banner = SAVEGAMECONTEXT::m_Banner;
    NANDInitBanner(&banner, BANNER_FLAG, _GAME_DATA_WII_TITLE_, _GAME_DATA_WII_COMMENT_);
    // Clamped to the slots the banner has, since the count indexes iconImages and m_iconTexture
    // below and also sets the size written.
    uint32_t icons =
        _GAME_DATA_WII_NUM_ICONS_ > NAND_BANNER_ICON_MAX ? NAND_BANNER_ICON_MAX : _GAME_DATA_WII_NUM_ICONS_;
    uint8_t* bannerImage = banner.m_bannerTexture;
    LoadBannerTexture(_GAME_DATA_WII_BANNERTEXTURE_PATH_, NAND_BANNER_TEXTURE_SIZE, &bannerImage, 1);
    uint8_t* iconImages[NAND_BANNER_ICON_MAX];
    for (uint32_t i = 0; i < icons; ++i)
        iconImages[i] = banner.m_iconTexture[i];
    LoadBannerTexture(_GAME_DATA_WII_ICONS_PATH_, NAND_BANNER_ICON_SIZE, iconImages, icons);
    if (BANNER_SetIconSpeedHook)
        BANNER_SetIconSpeedHook(&banner);

    const char* target = BANNER_FILE;
    // A banner found at home needs no move, so the flag is set here, even before the write is
    // known to succeed.
    if (IsFile(BANNER_FILE))
        s_BannerFileHasBeenMoved = true;
    else if (!creationAllowed)
        return false;
    else
    {
        uint32_t answer = 0;
        if (!HasRoom(2, 1, &answer))
            return false;
        // A temporary file left by an earlier attempt is reused.
        if (!IsFile(BANNER_TMP_FILE))
        {
            int32_t result = NANDCreate(BANNER_TMP_FILE, STORAGE_PERMISSION, 0);
            if (result != NAND_RESULT_OK && result != NAND_RESULT_EXISTS)
            {
                Fail(result);
                return false;
            }
        }
        target = BANNER_TMP_FILE;
    }
    return WriteStorageFile(target, reinterpret_cast<const uint8_t*>(&banner), NANDBannerSize(icons));
}

// Copies the first count images of a texture palette file into the given slots, imageSize bytes
// each. It returns whether the palette could be bound, not whether every slot was filled, and it
// does not touch m_error.
bool SGC_ACTIONDATA::LoadBannerTexture(const char* file, uint32_t imageSize, uint8_t* const* images,
                                       uint32_t count)
{
    // A texture file that cannot be read leaves its pictures blank; the banner is written all the same.
    std::string path = std::string("data/art/") + (file ? file : "");
    FILEHANDLERTYPE* handle = nullptr;
    if (!file || !*file || !g_fileHandlerWii || !g_fileHandlerWii->Open(path.c_str(), &handle))
    {
        LOG::w("%s> no banner texture %s", "NAND_WriteBannerFile", path.c_str());
        return false;
    }
    uint32_t length = g_fileHandlerWii->GetLength(handle);
    uint8_t* block = length ? AllocateBuffer(length) : nullptr;
    bool read =
        block && g_fileHandlerWii->Read(handle, block, int(RoundUp32(length)), 0) == int(RoundUp32(length));
    g_fileHandlerWii->Close(&handle);
    TPLPalette* palette = read ? TPLBind(block, length) : nullptr;
    if (!palette)
        LOG::w("%s> banner texture %s is not a texture palette file", "NAND_WriteBannerFile", path.c_str());
    for (uint32_t i = 0; palette && i < count; ++i)
    {
        // The palette holds the texels of every image it lists (checked when bound).
        const TPLDescriptor* descriptor = i < palette->numDescriptors ? TPLGet(palette, i) : nullptr;
        const TPLHeader* header = descriptor ? descriptor->textureHeader : nullptr;
        // An image with fewer texels than the slot would be read past its end, so it is skipped
        // and logged; from a larger one only the first imageSize bytes are taken.
        if (header &&
            GXGetTexBufferSize(header->width, header->height, header->format, GX_FALSE, 0) >= imageSize)
            memcpy(images[i], header->data, imageSize);
        else
            LOG::w("%s> banner texture %s has no image %u of %u bytes", "NAND_WriteBannerFile", path.c_str(),
                   i, imageSize);
    }
    const bool bound = palette != nullptr;
    // Comes before the block is freed because the palette lives inside that block.
    TPLUnbind(palette);
    if (block)
        GetClassHeap()->Deallocate(block);
    return bound;
}

// Answers 0 when the file cannot be opened or measured and sets no error, so callers treat such a
// file as taking no space. The length is rounded up to 32: 100 bytes answer 128.
uint32_t SGC_ACTIONDATA::NAND_GetFileSize(const char* name)
{
    NANDFileInfo file;
    if (NANDOpen(name, &file, NAND_ACCESS_READ) != NAND_RESULT_OK)
        return 0;
    uint32_t length = 0;
    if (NANDGetLength(&file, &length) != NAND_RESULT_OK)
        length = 0;
    NANDClose(&file);
    return RoundUp32(length);
}

// Compares the blocks the content's files will take with those their stored versions already hold,
// before anything is written. Replacing a stored 20000-byte file (2 blocks) with 40000 bytes (3
// blocks) asks storage for 1 more block.
bool SGC_ACTIONDATA::NAND_CheckSpaceForEntryAndFiles()
{
    uint32_t needed = 0;
    uint32_t freed = 0;
    uint32_t newEntries = 0;
    for (const auto& entry : m_content->m_files)
    {
        const SAVEGAMEFILE* file = entry.second;
        // Files without data in memory are not written by NAND_WriteFileList, so they neither need
        // nor free space.
        if (!file->m_hasData)
            continue;
        needed += Blocks(file->m_dataSize);
        if (file->m_onStorage)
            freed += Blocks(NAND_GetFileSize(file->m_storageName.c_str()));
        else
            ++newEntries;
    }
    // Also guards the unsigned subtraction below, which would wrap to a huge block count if more
    // were freed than needed.
    if (needed <= freed)
        return true;
    return HasRoom(needed - freed, newEntries, &m_spaceAnswer);
}

// Separates two failures: NANDCheck itself failing gives its converted error, while a check that
// works but answers nonzero gives error 34. Success leaves m_error as it was.
bool SGC_ACTIONDATA::HasRoom(uint32_t blocks, uint32_t entries, uint32_t* answer)
{
    int32_t result = NANDCheck(blocks, entries, answer);
    if (result != NAND_RESULT_OK)
    {
        Fail(result);
        return false;
    }
    if (*answer != 0)
    {
        m_error = SGC_ERROR_NO_SPACE;
        return false;
    }
    return true;
}

// Writes each file that has data, whether or not m_modified is set, and stops at the first
// failure. Files written before that stay on storage with m_modified cleared. A content with no
// such files succeeds.
bool SGC_ACTIONDATA::NAND_WriteFileList()
{
    for (const auto& entry : m_content->m_files)
    {
        SAVEGAMEFILE* file = entry.second;
        if (!file->m_hasData)
            continue;
        std::string base = Narrow(file->m_baseName);
        const char* storage = file->m_storageName.c_str();
        if (!IsFile(storage))
        {
            int32_t result = NANDCreate(storage, STORAGE_PERMISSION, 0);
            if (result != NAND_RESULT_OK && result != NAND_RESULT_EXISTS)
            {
                LOG::e("%s> Could not open file %s[%s], ErrCode=%s", "NAND_WriteFileList", base.c_str(),
                       storage, NAND_TranslateErrCode(result));
                Fail(result);
                return false;
            }
            // Set once the file exists, even if the write below fails, so the next space check
            // measures it as a stored file rather than counting a new entry.
            file->m_onStorage = true;
        }
        WRITEFAILURE failure;
        if (!WriteStorageFile(storage, file->m_data, file->m_dataSize, &failure))
        {
            const char* result = NAND_TranslateErrCode(failure.m_result);
            if (failure.m_step == WRITESTEP_OPEN)
                LOG::e("%s> Could not open file %s[%s], ErrCode=%s", "NAND_WriteFileList", base.c_str(),
                       storage, result);
            else if (failure.m_step == WRITESTEP_WRITE)
                LOG::e("%s> File writting failed! %s[%s], ErrCode=%s", "NAND_WriteFileList", base.c_str(),
                       storage, result);
            else
                LOG::e("%s> Could not close file %s[%s], ErrCode=%s", "NAND_WriteFileList", base.c_str(),
                       storage, result);
            return false;
        }
        file->m_modified = false;
    }
    m_error = SGC_ERROR_NONE;
    return true;
}

// ---- worker routines ----

namespace
{
// The banner refresh at the start of a list, new-content and mount action: written in place, never created.
void RefreshBanner(SGC_ACTIONDATA* action)
{
    if (SGC_ACTIONDATA::s_BannerFileHasBeenReWritten)
        return;
    if (action->NAND_WriteBannerFile(false))
        SGC_ACTIONDATA::s_BannerFileHasBeenReWritten = true;
}
} // namespace

// Reads the index again and hands its names to the action. Names are copied while the lock is
// still held, so they belong to the image just loaded.
void* SGC_ACTIONDATA::FetchContents(void* argument)
{
    auto* action = static_cast<SGC_ACTIONDATA*>(argument);
    {
        StorageLock lock;
        RefreshBanner(action);
        uint8_t type = 0;
        int32_t exists = NANDGetType(ENTRY_FILE, &type);
        bool refused = false;
        if (exists == NAND_RESULT_OK && type == NAND_TYPE_FILE)
        {
            uint8_t* buffer = nullptr;
            uint32_t size = 0;
            if (action->ReadStorageFile(ENTRY_FILE, "FetchContents", &buffer, &size))
            {
                refused = !action->LoadEntryImage(buffer, size);
                if (!refused)
                    action->CopyContentNames();
                GetClassHeap()->Deallocate(buffer);
            }
        }
        else if (exists != NAND_RESULT_NOEXISTS && exists != NAND_RESULT_OK)
            action->Fail(exists);
        // Other failures list no contents with success; a refused index answers its error.
        action->m_error = refused ? SGC_ERROR_CORRUPT : SGC_ERROR_NONE;
    }
    // Called after the lock's scope has closed, so a main thread that reacts to the flag does not
    // have to wait for this worker's lock.
    action->Finish();
    return nullptr;
}

// Writes the index alone, without any content's files. On failure m_inSync keeps its value and
// m_error says why.
void* SGC_ACTIONDATA::FlushEntryFile(void* argument)
{
    auto* action = static_cast<SGC_ACTIONDATA*>(argument);
    {
        StorageLock lock;
        RefreshBanner(action);
        if (action->MayWriteEntryFile() && action->NAND_WriteEntryFile())
            SAVEGAMECONTEXT::m_Entries.m_inSync = true;
    }
    action->Finish();
    return nullptr;
}

// Brings the index in memory and the one on storage into line for a mount: an existing file is
// loaded over the memory copy, a missing one is created from it.
void* SGC_ACTIONDATA::SetContext(void* argument)
{
    auto* action = static_cast<SGC_ACTIONDATA*>(argument);
    {
        StorageLock lock;
        RefreshBanner(action);
        // Only an index that is not there is written anew; one that cannot be looked at is left alone.
        uint8_t type = 0;
        int32_t result = NANDGetType(ENTRY_FILE, &type);
        if (result == NAND_RESULT_OK && type == NAND_TYPE_FILE)
            action->NAND_ReadEntryFile();
        else if (result != NAND_RESULT_NOEXISTS)
            action->Fail(result == NAND_RESULT_OK ? NAND_RESULT_INVALID : result);
        else if (action->NAND_WriteEntryFile())
            SAVEGAMECONTEXT::m_Entries.m_inSync = true;
    }
    action->Finish();
    return nullptr;
}

// Saves the action's content at unmount, then completes the banner. m_content must be set.
void* SGC_ACTIONDATA::FlushFiles(void* argument)
{
    auto* action = static_cast<SGC_ACTIONDATA*>(argument);
    {
        StorageLock lock;
        action->m_error = SGC_ERROR_NONE;
        // The order limits damage: the refusal and space checks come before any write, and the
        // files come before the index, so a file that fails leaves the stored index as it was.
        if (action->MayWriteEntryFile() && action->NAND_CheckSpaceForEntryAndFiles() &&
            action->NAND_WriteFileList())
            action->NAND_WriteEntryFile();

        // The banner step keeps an earlier failure of this unmount.
        SGC_ERROR before = action->m_error;
        if (!s_BannerFileHasBeenReWritten && action->NAND_WriteBannerFile(true))
            s_BannerFileHasBeenReWritten = true;
        // A successful banner write resets m_error to none, which would otherwise turn a failed
        // save into a reported success.
        if (before != SGC_ERROR_NONE)
            action->m_error = before;

        // Tested apart from the rewrite flag, so a banner written earlier whose move failed or was
        // skipped is moved by a later unmount without being written again.
        if (!s_BannerFileHasBeenMoved && action->m_error == SGC_ERROR_NONE)
        {
            char home[NAND_MAX_PATH];
            int32_t result = NANDGetHomeDir(home);
            if (result == NAND_RESULT_OK)
                result = NANDMove(BANNER_TMP_FILE, home);
            if (result == NAND_RESULT_OK)
                s_BannerFileHasBeenMoved = true;
            else
                action->Fail(result);
        }
        // An index or files that failed to reach storage stay out of sync, so the next unmount writes again.
        if (action->m_error == SGC_ERROR_NONE)
        {
            SAVEGAMECONTEXT::m_Entries.m_inSync = true;
            action->m_content->m_unsaved = false;
        }
    }
    action->Finish();
    return nullptr;
}

// Needs no banner or index step: the file's storage name is already known, and m_error comes
// straight from NAND_ReadFile.
void* SGC_ACTIONDATA::ReadFromFile(void* argument)
{
    auto* action = static_cast<SGC_ACTIONDATA*>(argument);
    {
        StorageLock lock;
        action->NAND_ReadFile();
    }
    action->Finish();
    return nullptr;
}
