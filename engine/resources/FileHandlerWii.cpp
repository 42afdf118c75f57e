// The bare file handler: it is never ready and answers every request with a neutral failure.
#include "resources/FileHandlerWii.h"

#include "foundation/Log.h"

// Provides a fallback handler whose requests all fail without touching a file. Creation goes
// through the function pointer, which can be set to another handler's creator. Initializing,
// opening and closing fail silently; the other operations also log an error with their name.
FILEHANDLERWII* (*FILEHANDLERWIICreator)() = FILEHANDLERWIICreate;
FILEHANDLERWII* g_fileHandlerWii = nullptr;

namespace
{
void NotImplemented(const char* operation)
{
    LOG::e("%s> Do your own implementation for this!", operation);
}
} // namespace

FILEHANDLERWII* FILEHANDLERWIICreate()
{
    return new FILEHANDLERWII;
}

bool FILEHANDLERWII::Init()
{
    return false;
}

// The out pointer is left unwritten, so callers must go by the result.
bool FILEHANDLERWII::Open(int, FILEHANDLERTYPE**)
{
    return false;
}

bool FILEHANDLERWII::Open(const char*, FILEHANDLERTYPE**)
{
    return false;
}

int FILEHANDLERWII::Close(FILEHANDLERTYPE**)
{
    return 0;
}

int FILEHANDLERWII::Seek(FILEHANDLERTYPE*, int, unsigned)
{
    NotImplemented("Seek");
    return -1;
}

uint32_t FILEHANDLERWII::GetLength(FILEHANDLERTYPE*)
{
    NotImplemented("GetLength");
    return 0;
}

// Returns -1 rather than 0, which could pass for a length read.
int FILEHANDLERWII::Read(FILEHANDLERTYPE*, void*, int, int)
{
    NotImplemented("Read");
    return -1;
}

bool FILEHANDLERWII::FileExists(const char*)
{
    NotImplemented("FileExists");
    return false;
}

int FILEHANDLERWII::Cancel(FILEHANDLERTYPE*)
{
    NotImplemented("Cancel");
    return -1;
}

int FILEHANDLERWII::CancelAll()
{
    NotImplemented("CancelAll");
    return -1;
}

bool FILEHANDLERWII::OpenDir(const char*, COMMONDIRHANDLER**)
{
    NotImplemented("OpenDir");
    return false;
}

// 0 means that no entry was returned, so a listing loop ends at once.
int FILEHANDLERWII::ReadDir(COMMONDIRHANDLER*, DIRENTRYHANDLER*)
{
    NotImplemented("ReadDir");
    return 0;
}

int FILEHANDLERWII::CloseDir(COMMONDIRHANDLER**)
{
    NotImplemented("CloseDir");
    return 0;
}
