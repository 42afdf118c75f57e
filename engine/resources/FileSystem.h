// Questions about content paths without opening a loader: does a file exist, how large is it, which files lie
// under a folder; and the folding of ".." segments. Paths are relative to the game path (APP::m_gamePath).
#pragma once

#include <cstdint>

#include "foundation/ShortString.h"

// Called once per file found, with the caller's pointer and the file's lower-cased path relative to the game
// path; the path is only valid during the call.
typedef void (*FINDDATAFILESCALLBACK)(void* user, const char* path);

class FILESYSTEM
{
public:
    // The file system gives the entity readers their file access while it exists.
    FILESYSTEM();
    virtual ~FILESYSTEM();

    virtual bool Exists(const char* path);
    // Walks the folder of the pattern (the text up to its last '/') and all its sub-folders, except those
    // whose names begin with '.'; reports each file whose name begins with the rest of the pattern and whose
    // path ends with the suffix (null: any). Returns the number of files reported. The flag is not consulted.
    virtual int FindDataFiles(const char* pattern, const char* suffix, FINDDATAFILESCALLBACK callback,
                              void* user, bool recurse);
    // Always 0: the disc keeps no modification times.
    virtual int64_t GetFileModifiedTime(const char* path);
    // 0 when the file cannot be opened.
    virtual uint32_t GetFileSize(const char* path);

    bool ExistsFileOnDisk(const char* fullPath);
    int _FindFilesInFolder(const char* folder, const char* prefix, const char* suffix,
                           FINDDATAFILESCALLBACK callback, void* user, bool recurse);
    // The file's own name (after its last '/') must begin with the prefix and the path end with the suffix,
    // both ignoring case; a null prefix or suffix matches anything.
    bool _FindFilesCheckName(const char* path, const char* prefix, const char* suffix);

    // Folds "name/.." pairs out of the path in place. False, with an error logged, when a ".." has no folder
    // left to fold with; the pairs folded so far stay folded.
    static bool RemoveRelativePaths(FIXEDSTRING<512, char>* path);
    // Whether a path that content names stays on the disc: relative, with no drive, no leading separator and
    // no ".." segment ('/' and '\\' both separate).
    static bool IsDiscPath(const char* path);
};

FILESYSTEM* FILESYSTEMCreate();

extern FILESYSTEM* (*FILESYSTEMCreator)();
extern FILESYSTEM* g_fileSystem;
