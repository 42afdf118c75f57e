// The file loader: opens one content file by its path relative to the game path, reads it in blocks, records
// or text lines, or hands it out whole as one zero-terminated buffer. A content file that cannot be opened is
// fatal: the game pauses and returns to the system menu. FILELOADERMANAGER is the loader side of the kernel's
// frame.
#pragma once

#include <cstdint>

#include "foundation/HeapManager.h"
#include "foundation/ShortString.h"
#include "os/OS.h"
#include "resources/FileHandlerWii.h"

enum FILELOADER_SEEK_OP
{
    FILELOADER_SEEK_SET = 0,
    FILELOADER_SEEK_CUR = 1,
    FILELOADER_SEEK_END = 2
};

class FILELOADER
{
    KORVAN_HEAP_ROOT(FILELOADER)

public:
    FILELOADER() = default;
    virtual ~FILELOADER();

    // True once open; a file that cannot be opened takes the fatal load path. The flag is not consulted.
    virtual bool Open(const char* path, bool flag);
    virtual bool IsLoaded();
    // Bytes read (cut at the end of the file), or -1 without an open file or on a read error.
    virtual int ReadBuf(char* dst, unsigned long count);
    // Whole records of `size` bytes read, or the ReadBuf result when that is 0 or -1.
    virtual int Read(void* dst, unsigned long size, unsigned long count);
    virtual bool IsEof();
    virtual void Close();
    // The next line without its end ("\n", "\r\n" or "\r") in dst; null at the end of the file. A line of
    // `capacity` characters or more is cut to capacity - 1, with an error logged.
    virtual char* ReadLine(char* dst, int capacity);
    virtual int64_t GetFileModifiedTime();
    // The whole file followed by two zero bytes, at the ReadLine cursor; null for an empty or unreadable file
    // and once ReadLine has passed the end.
    virtual char* GetFileInBuffer();
    // Copies the whole file to dst, which must hold the size rounded up to 32 bytes (HEAP::Align blocks do)
    // and be 32-byte aligned; false when the file is empty or larger than capacity.
    virtual bool CopyFileToBuffer(char* dst, int capacity);
    // The whole-file buffer with the bytes of each 16-bit unit swapped: little-endian text in the file
    // becomes big-endian units (the console's order), to be read as such. A second call swaps them back.
    virtual char* GetUnicodeTextFileBuffer();
    virtual uint32_t GetFileSize();
    virtual uint32_t Tell();
    // Sets the position to offset whatever `op` says, then asks the handler; its result (0 or -1).
    virtual int Seek(int offset, FILELOADER_SEEK_OP op);

    // Four bytes taken in the file's order as a big-endian number; 0 when fewer than four are left.
    int ReadIntNoSwap();
    // The fatal load path: never returns, unless a host leave handler is installed (host/HostSystem.h).
    void DisplayFileErrorDialog(const char* path);

    FIXEDSTRING<512, char> m_fileName;
    FILEHANDLERTYPE* m_handle = nullptr;
    uint32_t m_fileSize = 0;
    uint32_t m_position = 0;
    char* m_bufferCursor = nullptr;
    char* m_fileBuffer = nullptr;
};

FILELOADER* FILELOADERCreate();
extern FILELOADER* (*FILELOADERCreator)();

// Held for good by the thread that takes the fatal load path, so only one thread ever runs it.
extern OSMutex g_loadingErrorMsg;
// Pauses the game, when one exists, on the fatal load path; set by the application layer.
extern void (*g_pauseGameOnLoadError)();

class FILELOADERMANAGER
{
public:
    virtual ~FILELOADERMANAGER() = default;
    // Nothing to do in a frame.
    virtual void Step();
};

FILELOADERMANAGER* FILELOADERMANAGERCreate();
extern FILELOADERMANAGER* (*FILELOADERMANAGERCreator)();
extern FILELOADERMANAGER* g_fileLoaderManager;
