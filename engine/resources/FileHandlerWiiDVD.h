// The disc handler: files and folders of the game disc through the disc library, read synchronously.
#pragma once

#include "dvd/DVD.h"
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
    bool OpenDir(const char* path, COMMONDIRHANDLER** out) override;
    int ReadDir(COMMONDIRHANDLER* dir, DIRENTRYHANDLER* entry) override;
    int CloseDir(COMMONDIRHANDLER** dir) override;
};

// A new disc handler; it is of kind 0 until Init.
FILEHANDLERWII* FILEHANDLERWIIDVDCreate();
