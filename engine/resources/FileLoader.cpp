// The file loader: aligned reads straight into the caller's memory where the disc allows them, the whole-file
// buffer otherwise, text lines, wide text, and the fatal load path.
#include "resources/FileLoader.h"

#include <algorithm>
#include <cstring>

#include "app/App.h"
#include "foundation/Log.h"
#include "host/HostSystem.h"
#include "resources/FileSystem.h"

// Opens one content file through the global file handler and serves it in two ways. ReadBuf, with
// Read and ReadIntNoSwap on top of it, follows m_position and reads straight into the caller's
// memory while position and destination are multiples of 32; the first read that is not loads the
// whole file into m_fileBuffer, which then serves later block reads too. ReadLine walks the same
// buffer with its own m_bufferCursor and leaves m_position alone. Open must succeed before a read
// can, and Close resets this state so the loader can be opened again. A failed open ends in
// DisplayFileErrorDialog.
FILELOADER* (*FILELOADERCreator)() = FILELOADERCreate;
OSMutex g_loadingErrorMsg;
void (*g_pauseGameOnLoadError)() = nullptr;

FILELOADERMANAGER* (*FILELOADERMANAGERCreator)() = FILELOADERMANAGERCreate;
FILELOADERMANAGER* g_fileLoaderManager = nullptr;

namespace
{
constexpr uint32_t READ_UNIT = 32;

uint32_t RoundUpToUnit(uint32_t size)
{
    // Adding 31 and clearing the low five bits works because the unit is a power of two: 33 gives
    // 64, 64 stays 64, 0 stays 0.
    return (size + READ_UNIT - 1) & ~(READ_UNIT - 1);
}

bool IsUnitAligned(uintptr_t value)
{
    return value % READ_UNIT == 0;
}
} // namespace

FILELOADER* FILELOADERCreate()
{
    return new FILELOADER;
}

FILELOADERMANAGER* FILELOADERMANAGERCreate()
{
    return new FILELOADERMANAGER;
}

void FILELOADERMANAGER::Step() {}

FILELOADER::~FILELOADER()
{
    if (m_handle && g_fileHandlerWii && g_fileHandlerWii->m_handlerType == FILEHANDLERWII::HANDLER_CNT)
        LOG::w("%s> WARNING! ATTEMPT TO CLOSE A FILE FROM DISK, WITHOUT USING PACK!. TRY TO DON'T PASS THE "
               "32 FILES "
               "LIMIT, THIS CAN BE AN TCR FAIL!",
               "~FILELOADER");
    Close();
}

bool FILELOADER::Open(const char* path, bool)
{
    // Drops the file from an earlier Open, so its handle and buffer are not leaked when a loader
    // is reused.
    Close();
    const char* relative = path ? path : "";
    size_t length = strlen(relative);
    char* copy = static_cast<char*>(GetClassHeap()->Align(READ_UNIT, length + 1, __FILE__, __LINE__));
    if (!copy)
    {
        DisplayFileErrorDialog(relative);
        return false;
    }
    memcpy(copy, relative, length + 1);
    std::replace(copy, copy + length, '\\', '/');
    // A colon marks a path that already names its drive and is used as it is; any other path gets
    // the game path in front.
    if (strchr(copy, ':'))
        m_fileName = copy;
    else
        m_fileName.Print("%s%s", APP::m_gamePath, copy);
    GetClassHeap()->Deallocate(copy);

    FILESYSTEM::RemoveRelativePaths(&m_fileName);
    if (!g_fileHandlerWii || !g_fileHandlerWii->Open(m_fileName.S(), &m_handle))
    {
        m_handle = nullptr;
        DisplayFileErrorDialog(m_fileName.S());
        return false;
    }
    m_fileSize = g_fileHandlerWii->GetLength(m_handle);
    m_position = 0;
    return true;
}

bool FILELOADER::IsLoaded()
{
    return m_handle != nullptr;
}

bool FILELOADER::IsEof()
{
    return !m_handle || m_position >= m_fileSize;
}

int FILELOADER::ReadBuf(char* dst, unsigned long count)
{
    if (!m_handle)
        return -1;
    // A seek may have left the position past the end: nothing is left then.
    unsigned long left = m_position < m_fileSize ? m_fileSize - m_position : 0;
    count = std::min(count, left);
    if (count == 0)
        return 0;

    int result;
    // Once a whole-file buffer exists it serves each later read, even an aligned one.
    if (!m_fileBuffer && IsUnitAligned(m_position) && IsUnitAligned(reinterpret_cast<uintptr_t>(dst)))
    {
        if (count % READ_UNIT == 0)
        {
            result = g_fileHandlerWii->Read(m_handle, dst, int(count), int(m_position));
        }
        else
        {
            // A count of 100 splits into head 96 and tail 4: the head goes straight to dst, the
            // tail through a scratch unit, because a full 32-byte read into dst would write past
            // the caller's count.
            int head = int(count & ~(READ_UNIT - 1));
            int tail = int(count % READ_UNIT);
            result = head > 0 ? g_fileHandlerWii->Read(m_handle, dst, head, int(m_position)) : 0;
            if (result == head)
            {
                alignas(READ_UNIT) char scratch[READ_UNIT];
                int got = g_fileHandlerWii->Read(m_handle, scratch, READ_UNIT, int(m_position) + head);
                if (got < 0)
                    return -1;
                int copied = std::min(got, tail);
                memcpy(dst + head, scratch, size_t(copied));
                result += copied;
            }
        }
        if (result < 0)
            return -1;
    }
    else
    {
        LOG::w("%s> not reading aligned to 32 bytes, will preload the whole file", "ReadBuf");
        GetFileInBuffer();
        // Copy from the buffer's start: the ReadLine cursor may have moved or be gone.
        if (!m_fileBuffer)
            return -1;
        memcpy(dst, m_fileBuffer + m_position, count);
        result = int(count);
    }
    m_position += uint32_t(result);
    return result;
}

int FILELOADER::Read(void* dst, unsigned long size, unsigned long count)
{
    if (!m_handle)
        return -1;
    int result = ReadBuf(static_cast<char*>(dst), size * count);
    // The size cannot be 0 here, since a size of 0 asks for no bytes and gives result 0. A partial
    // last record is not counted, though the position has moved past its bytes.
    if (result > 0)
        return int(static_cast<unsigned long>(result) / size);
    return result;
}

int FILELOADER::ReadIntNoSwap()
{
    // The alignment keeps this read off the whole-file path when the position is aligned; an
    // unaligned destination would load the whole file for four bytes.
    alignas(READ_UNIT) unsigned char bytes[4];
    if (Read(bytes, 4, 1) != 1)
        return 0;
    return int(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
               uint32_t(bytes[3]));
}

void FILELOADER::Close()
{
    if (m_handle && g_fileHandlerWii)
        g_fileHandlerWii->Close(&m_handle);
    m_handle = nullptr;
    if (m_fileBuffer)
        GetClassHeap()->Deallocate(m_fileBuffer);
    m_fileBuffer = nullptr;
    m_bufferCursor = nullptr;
    m_fileSize = 0;
    m_position = 0;
}

char* FILELOADER::ReadLine(char* dst, int capacity)
{
    if (!m_handle || !dst || capacity <= 0)
        return nullptr;
    char* cursor = GetFileInBuffer();
    if (!cursor)
    {
        dst[0] = 0;
        return nullptr;
    }

    int length = 0;
    // The zero bytes after the file stop this scan when the last line has no line end.
    while (cursor[length] != '\n' && cursor[length] != '\r' && cursor[length] != 0)
        ++length;
    char end = cursor[length];

    if (end == 0)
    {
        // A null cursor beside a live m_fileBuffer marks the end of the text, so GetFileInBuffer
        // returns null instead of loading again. For "a\nb" the calls give "a", "b", then null.
        m_bufferCursor = nullptr;
        if (length == 0)
        {
            dst[0] = 0;
            return nullptr;
        }
    }
    else
    {
        // "\r\n" is one line end; a lone '\r' or '\n' is one as well.
        int endLength = (end == '\r' && cursor[length + 1] == '\n') ? 2 : 1;
        m_bufferCursor = cursor + length + endLength;
    }

    int copied = length;
    if (length >= capacity)
    {
        LOG::e("Only partial buffer will be sotred, please make the read buffer bigger, now it's %d and we "
               "need %d",
               capacity, length);
        copied = capacity - 1;
    }
    memcpy(dst, cursor, size_t(copied));
    dst[copied] = 0;
    return dst;
}

int64_t FILELOADER::GetFileModifiedTime()
{
    return 0;
}

char* FILELOADER::GetFileInBuffer()
{
    if (m_bufferCursor || m_fileBuffer)
        return m_bufferCursor;
    uint32_t size = GetFileSize();
    if (size == 0)
        return nullptr;

    // A 100-byte file is read as 128 bytes into a 130-byte block; the zeros then go at 100 and
    // 101, over whatever the rounded read put there.
    uint32_t rounded = RoundUpToUnit(size);
    m_fileBuffer = static_cast<char*>(GetClassHeap()->Align(READ_UNIT, rounded + 2, __FILE__, __LINE__));
    if (!m_fileBuffer)
        return nullptr;
    if (g_fileHandlerWii->Read(m_handle, m_fileBuffer, int(rounded), 0) <= 0)
        return nullptr;
    m_fileBuffer[size] = 0;
    m_fileBuffer[size + 1] = 0;
    m_bufferCursor = m_fileBuffer;
    return m_bufferCursor;
}

bool FILELOADER::CopyFileToBuffer(char* dst, int capacity)
{
    uint32_t size = GetFileSize();
    if (size == 0 || capacity < 0 || uint32_t(capacity) < size)
        return false;
    if (m_fileBuffer)
    {
        LOG::w("%s> Copying file to external buffer, but file was already in buffer. Check if this is really "
               "needed",
               "CopyFileToBuffer");
        memcpy(dst, m_fileBuffer, size);
        return true;
    }
    return g_fileHandlerWii->Read(m_handle, dst, int(RoundUpToUnit(size)), 0) > 0;
}

char* FILELOADER::GetUnicodeTextFileBuffer()
{
    if (!GetFileInBuffer())
        return nullptr;
    // The swap starts at the buffer's beginning, wherever ReadLine stands; a last odd byte stays
    // as it is.
    uint32_t units = GetFileSize() / 2;
    for (uint32_t i = 0; i < units; ++i)
        std::swap(m_fileBuffer[2 * i], m_fileBuffer[2 * i + 1]);
    return m_fileBuffer;
}

uint32_t FILELOADER::GetFileSize()
{
    return m_handle ? m_fileSize : 0;
}

uint32_t FILELOADER::Tell()
{
    return m_position;
}

int FILELOADER::Seek(int offset, FILELOADER_SEEK_OP op)
{
    m_position = uint32_t(offset);
    if (!m_handle)
        return -1;
    return g_fileHandlerWii->Seek(m_handle, offset, unsigned(op));
}

void FILELOADER::DisplayFileErrorDialog(const char* path)
{
    // Logged before the lock, so a second failing thread still reports its path before it blocks.
    LOG::e("FILELOADER could not load %s", path);
    OSLockMutex(&g_loadingErrorMsg);
    if (g_pauseGameOnLoadError)
        g_pauseGameOnLoadError();
    LOG::e("The game couldn't load a content file: %s. In non-dev mode, this will make the game exit", path);
    // Missing content is a failure, not a normal return to the menu.
    HostRecordFailureExit(HOSTEXIT_CONTENT_MISSING);
    OSReturnToMenu();
}
