// The disc handler: files and folders of the game disc through the disc library. Reads and seeks are
// asynchronous disc requests (priority 2) that the calling thread waits for, watching the drive: on a drive
// fault the waiting thread takes the screen and shows the localized disc message until the drive recovers,
// the power button switches the console off or the reset button returns to the system menu.
#pragma once

#include "dvd/DVD.h"
#include "os/OS.h"
#include "resources/FileHandlerWii.h"

class FILEHANDLERTYPEDVD : public FILEHANDLERTYPE
{
public:
    uint32_t m_startOffset = 0;
    uint32_t m_length = 0;
    DVDFileInfo m_fileInfo = {};
};

class DVDDIRHANDLER : public COMMONDIRHANDLER
{
public:
    DVDDir m_dir = {};
};

class FILEHANDLERWIIDVD : public FILEHANDLERWII
{
public:
    bool Init() override;
    bool Open(int entryNumber, FILEHANDLERTYPE** out) override;
    bool Open(const char* path, FILEHANDLERTYPE** out) override;
    int Close(FILEHANDLERTYPE** handle) override;
    int Seek(FILEHANDLERTYPE* handle, int offset, unsigned mode) override;
    uint32_t GetLength(FILEHANDLERTYPE* handle) override;
    int Read(FILEHANDLERTYPE* handle, void* dst, int length, int offset) override;
    bool FileExists(const char* path) override;
    int Cancel(FILEHANDLERTYPE* handle) override;
    int CancelAll() override;
    bool OpenDir(const char* path, COMMONDIRHANDLER** out) override;
    int ReadDir(COMMONDIRHANDLER* dir, DIRENTRYHANDLER* entry) override;
    int CloseDir(COMMONDIRHANDLER** dir) override;

    // Blocks until the request on `info` has ended or was cancelled, showing the disc message while the
    // drive is in a fault. A request that failed is a fatal fault: its message stays until power or reset. A
    // power or reset press whose shut-down returns (only under a host leave handler) ends the wait and
    // cancels the request.
    static void WaitForDVDRead(DVDFileInfo* info);
};

// Held by the Home Button Menu for the whole time it is open, and by the disc message: the two never draw
// at the same time.
extern OSMutex g_HBMReadErrorExcluder;

// A new disc handler; it is of kind 0 until Init.
FILEHANDLERWII* FILEHANDLERWIIDVDCreate();
