// The save system: contents (named groups of files) and their files on the internal storage, reached through
// a save context per player profile. Every request queues an action; its storage work runs on a short-lived
// worker thread (at most four at once, one at a time under the storage lock), and the result reaches the
// context's virtual completion callback on the main thread, one action per frame, in request order.
// Creating and writing files change memory and the index only; the data reach storage at unmount.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "foundation/HeapManager.h"
#include "nand/NAND.h"
#include "os/OS.h"
#include "resources/VirtualFileSystem.h"

class PLAYERPROFILE;
class SAVEGAMECONTENT;
class SAVEGAMECONTEXT;

typedef int SGC_ERROR;
constexpr SGC_ERROR SGC_ERROR_NONE = 0;
constexpr SGC_ERROR SGC_ERROR_ALREADY_MOUNTED = 4;
constexpr SGC_ERROR SGC_ERROR_NO_CONTENT = 5;
constexpr SGC_ERROR SGC_ERROR_CONTENT_EXISTS = 11;
constexpr SGC_ERROR SGC_ERROR_RUNNING = 12;
constexpr SGC_ERROR SGC_ERROR_CORRUPT = 14;
constexpr SGC_ERROR SGC_ERROR_NO_FILE = 18;
constexpr SGC_ERROR SGC_ERROR_STORAGE = 31;
constexpr SGC_ERROR SGC_ERROR_NO_THREAD = 33;
constexpr SGC_ERROR SGC_ERROR_NO_SPACE = 34;

// The list of contents handed to OnLoadContentsCompleted and OnDeleteContentCompleted.
struct SAVEGAMECONTEXTDATA
{
    const wchar_t* const* m_leafNames = nullptr;
    const wchar_t* const* m_displayNames = nullptr;
    const int* m_ids = nullptr;
    const int* m_reserved = nullptr;
    uint32_t m_count = 0;
};

// One content and its files.
struct SAVEGAMECONTENTDATA
{
    int m_contentId = -1;
    const wchar_t* m_leafName = nullptr;
    const wchar_t* m_displayName = nullptr;
    uint32_t m_reserved[2] = {0, 0};
    const wchar_t* const* m_fileNames = nullptr;
    const int* m_fileIds = nullptr;
    const uint8_t* m_filePresent = nullptr;
    const uint8_t* m_fileHasData = nullptr;
    uint32_t m_fileCount = 0;
};

// One file: on input the data to store, on a read the data read.
struct SAVEGAMEFILEDATA
{
    const wchar_t* m_name = nullptr;
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    int m_fileId = 0;
};

class SAVEGAMEFILE
{
    KORVAN_HEAP_ROOT(SAVEGAMEFILE)

public:
    SAVEGAMEFILE(SAVEGAMECONTENT* owner, const wchar_t* name, int fileId);
    ~SAVEGAMEFILE();
    SAVEGAMEFILE(const SAVEGAMEFILE&) = delete;
    SAVEGAMEFILE& operator=(const SAVEGAMEFILE&) = delete;

    // Replaces the data with a copy (none when data is null or size 0); a copy marks the file as holding
    // data newer than storage.
    void WriteToFile(const uint8_t* data, uint32_t size);
    // Drops the data held in memory.
    void ReleaseData();
    // A block of the file's heap, 32-byte aligned, in whole 32-byte units, zero-filled; null when the heap
    // cannot serve it.
    static uint8_t* AllocateData(uint32_t size);

    std::wstring m_folderPart;
    std::wstring m_baseName;
    std::wstring m_extension;
    uint8_t* m_data = nullptr;
    uint32_t m_dataSize = 0;
    std::wstring m_fullName;
    std::string m_storageName;
    SAVEGAMECONTENT* m_owner;
    int m_fileId;
    bool m_hasData = false;
    bool m_deleted = false;
    bool m_onStorage = false;
    bool m_modified = false;
};

class SAVEGAMECONTENT
{
public:
    SAVEGAMECONTENT(const wchar_t* path, const wchar_t* displayName, int contentId);
    virtual ~SAVEGAMECONTENT();
    SAVEGAMECONTENT(const SAVEGAMECONTENT&) = delete;
    SAVEGAMECONTENT& operator=(const SAVEGAMECONTENT&) = delete;

    // A new file with its data, or null when a file of that name (not tagged for deletion) exists.
    SAVEGAMEFILE* AddFile(const wchar_t* name, const uint8_t* data, uint32_t size, bool hasData);
    SAVEGAMEFILE* GetFile(int fileId);
    void DeleteFiles();
    void RefreshFileTables();
    SAVEGAMECONTENTDATA GetData() const;

    std::string m_storageName;
    std::vector<const char*> m_fileStorageNames;
    std::wstring m_path;
    std::wstring m_displayName;
    std::wstring m_leafName;
    std::wstring m_uniqueTag;
    int m_contentId;
    std::map<int, SAVEGAMEFILE*> m_files;
    int m_nextFileId = 1;
    std::vector<const wchar_t*> m_fileNames;
    std::vector<int> m_fileIds;
    std::vector<uint8_t> m_filePresent;
    std::vector<uint8_t> m_fileHasData;
    bool m_mounted = false;
    // Files were created or written since the content last reached storage: its unmount writes, whatever
    // another content's unmount did to the index (under the storage lock).
    bool m_unsaved = false;
};

// One queued action and the storage work of its worker.
class SGC_ACTIONDATA
{
    KORVAN_HEAP_ROOT(SGC_ACTIONDATA)

public:
    static constexpr int TYPE_LIST = 1;
    static constexpr int TYPE_NEW_CONTENT = 3;
    static constexpr int TYPE_MOUNT = 4;
    static constexpr int TYPE_UNMOUNT = 5;
    static constexpr int TYPE_READ = 10;
    static constexpr int TYPE_WRITE = 11;
    static constexpr int MAX_LISTED_CONTENTS = 64;

    SGC_ACTIONDATA(int type, void* userData);

    // Worker routines: each holds the storage lock for its whole work and marks the action finished last.
    static void* FetchContents(void* action);
    static void* FlushEntryFile(void* action);
    static void* SetContext(void* action);
    static void* FlushFiles(void* action);
    static void* ReadFromFile(void* action);

    // Storage routines (worker side, under the storage lock); each sets m_error.
    bool NAND_FileExists(const char* name);
    bool NAND_ReadEntryFile();
    bool NAND_ReadFile();
    bool NAND_WriteEntryFile();
    bool NAND_WriteBannerFile(bool creationAllowed);
    bool NAND_CheckSpaceForEntryAndFiles();
    // Whether the storage has room for that many more blocks and entries (the storage's answer in *answer);
    // false with the error set when it has not or cannot tell.
    bool HasRoom(uint32_t blocks, uint32_t entries, uint32_t* answer);
    uint32_t NAND_GetFileSize(const char* name);
    bool NAND_WriteFileList();
    // The result of a failed storage call as a save result; -4 and -64 show the fatal-error screen.
    static SGC_ERROR NAND_WII2KorvanError(int32_t result);
    static const char* NAND_TranslateErrCode(int32_t result);

    int m_type;
    void* m_userData;
    SAVEGAMECONTENT* m_content = nullptr;
    int m_contentId = -1;
    SAVEGAMEFILE* m_file = nullptr;
    OSThread m_thread;
    int m_threadSlot = -1;
    std::atomic<bool> m_finished{false};
    char m_contentNames[MAX_LISTED_CONTENTS][VFS_NAME_SIZE];
    uint32_t m_contentCount = 0;
    SGC_ERROR m_error = SGC_ERROR_NONE;
    uint8_t* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
    uint32_t m_spaceAnswer = 0;
    SAVEGAMECONTEXT* m_context = nullptr;
    NANDFileInfo m_nandFile;

    // The storage lock: every worker's storage work, and the main thread's use of the index and of the
    // contents' files, take it.
    static OSMutex m_CriticalSection;
    static std::atomic<bool> s_BannerFileHasBeenReWritten;
    static std::atomic<bool> s_BannerFileHasBeenMoved;

    // Copies the index's content names into the action, at most MAX_LISTED_CONTENTS. Under the storage lock.
    void CopyContentNames();
    // Reads an index image from storage into the save index, which is then in sync. An index of more
    // contents than a list holds is refused (logged, error 14): it is not used, and no index is written over
    // it while the refusal stands. Under the storage lock.
    bool LoadEntryImage(const uint8_t* buffer, uint32_t size);
    // Whether the index on storage may be written over: not while it stands refused (error 14 then).
    bool MayWriteEntryFile();

private:
    // The step of a storage file's write that failed, and the storage result it answered.
    enum WRITESTEP
    {
        WRITESTEP_NONE,
        WRITESTEP_OPEN,
        WRITESTEP_WRITE,
        WRITESTEP_CLOSE
    };
    struct WRITEFAILURE
    {
        WRITESTEP m_step = WRITESTEP_NONE;
        int32_t m_result = NAND_RESULT_OK;
    };

    bool ReadStorageFile(const char* name, const char* function, uint8_t** data, uint32_t* size);
    // Opens, writes whole and closes a storage file; on failure the error is set and, when asked, the step
    // and result that failed given back.
    bool WriteStorageFile(const char* name, const uint8_t* data, uint32_t size,
                          WRITEFAILURE* failure = nullptr);
    bool LoadBannerTexture(const char* file, uint32_t imageSize, uint8_t* const* images, uint32_t count);
    void Fail(int32_t result);
    void Finish();
};

// The worker pool: four stacks of 16 KiB; the step that delivers an action gives its slot back.
constexpr int WII_THREAD_POOL_SIZE = 4;
constexpr uint32_t WII_THREAD_STACK_SIZE = 16384;
constexpr int32_t WII_THREAD_PRIORITY = 16;
extern uint8_t g_Wii_ThreadStacks[WII_THREAD_POOL_SIZE][WII_THREAD_STACK_SIZE];
extern uint32_t g_Wii_ThreadFlags;
// The lowest free slot (0 to 3), or -1 when all four are busy.
int WII_LockThread();
void WII_UnlockThread(int slot);

class SAVEGAMECONTEXT
{
    KORVAN_HEAP_ROOT(SAVEGAMECONTEXT)

public:
    explicit SAVEGAMECONTEXT(PLAYERPROFILE* profile);
    virtual ~SAVEGAMECONTEXT();
    SAVEGAMECONTEXT(const SAVEGAMECONTEXT&) = delete;
    SAVEGAMECONTEXT& operator=(const SAVEGAMECONTEXT&) = delete;

    virtual void OnLoadContentsCompleted(SGC_ERROR error, SAVEGAMECONTEXTDATA data, void* user);
    virtual void OnNewContentCompleted(SGC_ERROR error, int contentId, void* user);
    virtual void OnMountContentCompleted(SGC_ERROR error, SAVEGAMECONTENTDATA data, void* user);
    virtual void OnWriteToFileCompleted(SGC_ERROR error, SAVEGAMEFILEDATA data, void* user);
    virtual void OnReadFromFileCompleted(SGC_ERROR error, SAVEGAMEFILEDATA data, void* user);
    virtual void OnDeleteContentFileCompleted(SGC_ERROR error, void* user);
    virtual void OnDeleteContentCompleted(SGC_ERROR error, SAVEGAMECONTEXTDATA data, void* user);
    virtual void OnUnmountContentCompleted(SGC_ERROR error, void* user);
    virtual void OnFlushContentCompleted(SGC_ERROR error, SAVEGAMECONTENTDATA data, void* user);
    virtual void OnCloseCompleted(SGC_ERROR error, void* user);
    virtual void OnDevicesChanged();

    static void SaveGameContextSteps();
    static bool AreAnyActionsPending();
    static HEAP* CreateHeap();
    static wchar_t* GetPlayerProfileSaveFilesPath(PLAYERPROFILE* profile, wchar_t* out);

    void LoadContents(void* user);
    void NewContent(const wchar_t* path, const wchar_t* name, void* user, int flags);
    void FinishNewContent(const wchar_t* path, const wchar_t* name, void* user, int flags);
    void MountContent(int contentId, void* user);
    void UnmountContent(int contentId, void* user);
    void CreateNewFile(int contentId, SAVEGAMEFILEDATA file, void* user);
    void WriteToFile(int contentId, SAVEGAMEFILEDATA file, void* user);
    void ReadFromFile(int contentId, int fileId, void* user);
    SAVEGAMECONTENT* GetContent(const wchar_t* name, int flags);
    SAVEGAMECONTENT* GetContentById(int contentId);
    void ClearContents();
    void Step();
    SAVEGAMECONTEXTDATA GetData() const;

    PLAYERPROFILE* m_profile;
    std::list<SGC_ACTIONDATA*> m_actions;
    std::map<int, SAVEGAMECONTENT*> m_contents;
    int m_nextContentId = 0;
    uint32_t m_tableCount = 0;
    std::vector<const wchar_t*> m_contentLeafNames;
    std::vector<const wchar_t*> m_contentDisplayNames;
    std::vector<int> m_contentIds;
    std::vector<int> m_contentReserved;
    uint32_t m_tableCapacity = 0;

    static std::vector<SAVEGAMECONTEXT*> m_localSaveGameContextList;
    static VFS_EntryFile m_Entries;
    static NANDBanner m_Banner;

private:
    // Starts the worker of an action on a free slot; false (slot given back) when none is free or the
    // thread cannot start.
    bool StartWorker(SGC_ACTIONDATA* action, OSThreadStartFunction routine);
    // Queues a mount or unmount: finished at once when it needs no storage work, else run by a worker; false
    // (the action deleted) when no worker starts.
    bool QueueContentAction(SGC_ACTIONDATA* action, OSThreadStartFunction routine);
    // Whether a list, mount or unmount needs its worker: a list or mount reads the index unless it is in sync
    // or a content holds changes storage lacks; an unmount writes unless the index is in sync and its
    // content holds nothing unsaved. Under the storage lock.
    static bool NeedsStorageWork(const SGC_ACTIONDATA* action);
    static bool HasUnsavedContent();
    // Whether an unmount of the content waits in the queue: its delivery deletes the content's files, so no
    // later action may hold one.
    bool IsUnmountQueued(const SAVEGAMECONTENT* content) const;
    void Deliver(SGC_ACTIONDATA* action);
    void RefreshContentTables();
};

// The game's save banner: title and comment (wide text), the banner and icon texture files under
// "data/art/", the number of icons and the step that sets the icon speeds. The game fills them in.
extern const wchar_t* _GAME_DATA_WII_TITLE_;
extern const wchar_t* _GAME_DATA_WII_COMMENT_;
extern const char* _GAME_DATA_WII_BANNERTEXTURE_PATH_;
extern const char* _GAME_DATA_WII_ICONS_PATH_;
extern uint32_t _GAME_DATA_WII_NUM_ICONS_;
extern void (*BANNER_SetIconSpeedHook)(NANDBanner* banner);
