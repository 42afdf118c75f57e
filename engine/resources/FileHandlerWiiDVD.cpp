// The disc handler: opens, reads, seeks and lists the game disc. A read or seek that the disc library does
// not start, or that does not complete, is reported as -1.
#include "resources/FileHandlerWiiDVD.h"

#include <new>

#include "foundation/Log.h"

namespace
{
// Maps the handler interface onto the disc library. Opening allocates a handle that holds the
// library's own file or folder record, and closing frees it and nulls the caller's pointer. Reads
// and seeks start an asynchronous request on that record, block in WaitForDVDRead and then judge
// the outcome by the command block's state. Init has to run first, because it starts the library.
constexpr int32_t DISC_READ_PRIORITY = 2;

// The cast is unchecked: the handle must come from this handler's Open.
FILEHANDLERTYPEDVD* AsDisc(FILEHANDLERTYPE* handle)
{
    return static_cast<FILEHANDLERTYPEDVD*>(handle);
}

// Takes the opened file's start and length into the handle, or drops the handle when the open failed.
bool FinishOpen(bool opened, FILEHANDLERTYPEDVD* file, FILEHANDLERTYPE** out)
{
    // The library call has already run as the caller's argument, so the file record is filled by
    // now if the open succeeded.
    if (!opened)
    {
        delete file;
        *out = nullptr;
        return false;
    }
    file->m_startOffset = file->m_fileInfo.startAddr;
    file->m_length = file->m_fileInfo.length;
    *out = file;
    return true;
}

FILEHANDLERTYPEDVD* NewFile(const char* operation)
{
    // The nothrow form returns null when memory is short, which the test below needs. Open then
    // returns false without writing its out pointer.
    FILEHANDLERTYPEDVD* file = new (std::nothrow) FILEHANDLERTYPEDVD;
    if (!file)
        LOG::e("%s> invalid handler!", operation);
    return file;
}
} // namespace

FILEHANDLERWII* FILEHANDLERWIIDVDCreate()
{
    return new FILEHANDLERWIIDVD;
}

bool FILEHANDLERWIIDVD::Init()
{
    m_handlerType = HANDLER_DVD;
    DVDInit();
    return true;
}

bool FILEHANDLERWIIDVD::Open(const char* path, FILEHANDLERTYPE** out)
{
    FILEHANDLERTYPEDVD* file = NewFile("Open");
    if (!file)
        return false;
    return FinishOpen(DVDOpen(path, &file->m_fileInfo), file, out);
}

bool FILEHANDLERWIIDVD::Open(int entryNumber, FILEHANDLERTYPE** out)
{
    FILEHANDLERTYPEDVD* file = NewFile("Open");
    if (!file)
        return false;
    return FinishOpen(DVDFastOpen(entryNumber, &file->m_fileInfo), file, out);
}

int FILEHANDLERWIIDVD::Close(FILEHANDLERTYPE** handle)
{
    if (!handle || !*handle)
    {
        LOG::e("%s> Invalid handler!", "Close");
        return 0;
    }
    // The handle is freed and nulled whatever the library answers, so closing through the same
    // pointer again is caught by the test above and gives 0.
    int result = DVDClose(&AsDisc(*handle)->m_fileInfo) ? 1 : 0;
    delete *handle;
    *handle = nullptr;
    return result;
}

int FILEHANDLERWIIDVD::Seek(FILEHANDLERTYPE* handle, int offset, unsigned mode)
{
    if (!handle)
    {
        LOG::e("%s> Invalid handler!", "Seek");
        return -1;
    }
    if (mode != 0)
    {
        LOG::e("%s> dvd seek only supports seek mode!", "Seek");
        return -1;
    }
    DVDFileInfo* info = &AsDisc(handle)->m_fileInfo;
    // No callback is passed; WaitForDVDRead polls the request instead.
    if (!DVDSeekAsyncPrio(info, offset, nullptr, DISC_READ_PRIORITY))
        return -1;
    WaitForDVDRead(info);
    // The wait also returns for a cancelled request, so only the END state counts as success.
    return DVDGetCommandBlockStatus(&info->cb) == DVD_STATE_END ? 0 : -1;
}

uint32_t FILEHANDLERWIIDVD::GetLength(FILEHANDLERTYPE* handle)
{
    if (!handle)
    {
        LOG::e("%s> Invalid handler!", "GetLength");
        return 0;
    }
    FILEHANDLERTYPEDVD* file = AsDisc(handle);
    // The length copied at open is preferred; a zero falls back to the library's record.
    return file->m_length ? file->m_length : file->m_fileInfo.length;
}

int FILEHANDLERWIIDVD::Read(FILEHANDLERTYPE* handle, void* dst, int length, int offset)
{
    if (!handle)
    {
        LOG::e("%s> Invalid handler!", "Read");
        return -1;
    }
    DVDFileInfo* info = &AsDisc(handle)->m_fileInfo;
    if (!DVDReadAsyncPrio(info, dst, length, offset, nullptr, DISC_READ_PRIORITY))
        return -1;
    WaitForDVDRead(info);
    // Success returns the length asked for, so a completed request for 64 bytes gives 64. A
    // request cancelled during the wait gives -1.
    return DVDGetCommandBlockStatus(&info->cb) == DVD_STATE_END ? length : -1;
}

bool FILEHANDLERWIIDVD::FileExists(const char* path)
{
    // The path is only looked up, not opened; -1 is the library's answer for an unknown path.
    return DVDConvertPathToEntrynum(path) != -1;
}

int FILEHANDLERWIIDVD::Cancel(FILEHANDLERTYPE* handle)
{
    if (!handle)
    {
        LOG::e("%s> Invalid handler!", "Cancel");
        return -1;
    }
    return DVDCancel(&AsDisc(handle)->m_fileInfo);
}

int FILEHANDLERWIIDVD::CancelAll()
{
    return DVDCancelAll();
}

bool FILEHANDLERWIIDVD::OpenDir(const char* path, COMMONDIRHANDLER** out)
{
    DVDDIRHANDLER* dir = new (std::nothrow) DVDDIRHANDLER;
    if (!dir)
    {
        LOG::e("%s> invalid handler!", "OpenDir");
        return false;
    }
    if (!DVDOpenDir(path, &dir->m_dir))
    {
        delete dir;
        *out = nullptr;
        return false;
    }
    *out = dir;
    return true;
}

int FILEHANDLERWIIDVD::ReadDir(COMMONDIRHANDLER* dir, DIRENTRYHANDLER* entry)
{
    if (!dir)
    {
        LOG::e("%s> Invalid handler!", "ReadDir");
        return 0;
    }
    DVDDirEntry found;
    // Each call moves the folder's read position on by one entry. At the end the result is 0 and
    // the caller's entry keeps its old contents.
    if (!DVDReadDir(&static_cast<DVDDIRHANDLER*>(dir)->m_dir, &found))
        return 0;
    entry->m_entryIndex = uint32_t(found.entryNum);
    entry->m_isFolder = found.isDir ? 1 : 0;
    entry->m_name = found.name;
    entry->m_flags = 0xFF;
    return 1;
}

int FILEHANDLERWIIDVD::CloseDir(COMMONDIRHANDLER** dir)
{
    if (!dir || !*dir)
    {
        LOG::e("%s> Invalid handler!", "CloseDir");
        return 0;
    }
    // As in Close, the folder handle is freed even when the library reports a failure.
    int result = DVDCloseDir(&static_cast<DVDDIRHANDLER*>(*dir)->m_dir) ? 1 : 0;
    delete *dir;
    *dir = nullptr;
    return result;
}
