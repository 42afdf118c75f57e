// The platform file handler: the one object through which every file of the game is opened, read and listed.
// FILEHANDLERWII is the interface and the bare handler (kind 0, not ready); a plug-in installs a real one
// through FILEHANDLERWIICreator before the application creates g_fileHandlerWii.
#pragma once

#include <cstdint>

// An open file of some handler.
class FILEHANDLERTYPE
{
public:
    virtual ~FILEHANDLERTYPE() = default;
};

// An open folder of some handler.
class COMMONDIRHANDLER
{
public:
    virtual ~COMMONDIRHANDLER() = default;
};

// One folder entry, filled by ReadDir.
struct DIRENTRYHANDLER
{
    uint32_t m_entryIndex = 0;
    uint8_t m_isFolder = 0;
    const char* m_name = nullptr; // owned by the handler's file table
    uint8_t m_flags = 0xFF;
};

class FILEHANDLERWII
{
public:
    static constexpr int32_t HANDLER_NONE = 0;
    static constexpr int32_t HANDLER_DVD = 1;
    static constexpr int32_t HANDLER_CNT = 2;

    virtual ~FILEHANDLERWII() = default;

    // True when the handler is ready; the bare handler never is.
    virtual bool Init();
    virtual bool Open(int entryNumber, FILEHANDLERTYPE** out);
    virtual bool Open(const char* path, FILEHANDLERTYPE** out);
    virtual int Close(FILEHANDLERTYPE** handle);
    // 0, or -1 when the handler cannot seek there.
    virtual int Seek(FILEHANDLERTYPE* handle, int offset, unsigned mode);
    virtual uint32_t GetLength(FILEHANDLERTYPE* handle);
    // Reads length bytes at offset into dst; the length read, or -1.
    virtual int Read(FILEHANDLERTYPE* handle, void* dst, int length, int offset);
    virtual bool FileExists(const char* path);
    virtual int Cancel(FILEHANDLERTYPE* handle);
    virtual int CancelAll();
    virtual bool OpenDir(const char* path, COMMONDIRHANDLER** out);
    // 1 when an entry was returned.
    virtual int ReadDir(COMMONDIRHANDLER* dir, DIRENTRYHANDLER* entry);
    virtual int CloseDir(COMMONDIRHANDLER** dir);

    int32_t m_handlerType = HANDLER_NONE;
};

FILEHANDLERWII* FILEHANDLERWIICreate();

extern FILEHANDLERWII* (*FILEHANDLERWIICreator)();
extern FILEHANDLERWII* g_fileHandlerWii;
