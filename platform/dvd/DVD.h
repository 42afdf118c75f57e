// The disc library: files and folders of the game disc, here a host folder (the disc root, host/HostDisc.h).
//
// Paths are disc paths: '/' separators, relative to the disc root (a leading '/' names the root itself). Each
// segment is matched against the folder's entries ignoring letter case (an exact match wins; among several
// case-insensitive matches the first in byte order). No path leaves the root: a path holding ':' or a ".."
// segment is refused, and an entry whose real location (symbolic links followed) lies outside the root is not
// on the disc. Entry numbers are handed out as paths are first seen (0 is the root folder); they and the
// entry names that DVDReadDir hands out stay valid until the disc root changes.
//
// As on the console, a read needs a 32-byte aligned destination, a length in whole 32-byte units and an
// offset that is a multiple of 4, and may run into the last 32-byte unit past the file's end (those bytes
// read as zero); anything else is refused (-1, or an asynchronous request not started) with an error in the
// host log.
//
// Asynchronous reads and seeks (dvd/DVDAsync.cpp) are served one at a time by the drive's worker thread,
// the lowest priority number first (0 to 3), in request order within a priority. A request's command block
// reads 2 while it waits, 1 while it is served, then 0 (done), 10 (cancelled) or -1 (failed). While the drive
// is paused or in a fault (host/HostDisc.h) no request is started; DVDGetDriveStatus reports the fault, else
// 1 while a request is served and 0 otherwise.
#pragma once

#include <cstdint>

// Drive and request states.
constexpr int32_t DVD_STATE_FATAL_ERROR = -1;
constexpr int32_t DVD_STATE_END = 0;
constexpr int32_t DVD_STATE_BUSY = 1;
constexpr int32_t DVD_STATE_WAITING = 2;
constexpr int32_t DVD_STATE_NO_DISK = 4;
constexpr int32_t DVD_STATE_WRONG_DISK = 6;
constexpr int32_t DVD_STATE_CANCELED = 10;
constexpr int32_t DVD_STATE_RETRY = 11;

constexpr uint32_t DVD_READ_UNIT = 32;

struct DVDCommandBlock
{
    int32_t state; // read and written atomically
};

struct DVDFileInfo
{
    DVDCommandBlock cb;
    uint32_t startAddr; // the host disc has no layout: always 0
    uint32_t length;    // the file's length in bytes
    int32_t entryNum;
    int hostFile; // host descriptor while open, -1 when closed
};

struct DVDDir
{
    int32_t entryNum;
    uint32_t location; // index of the next entry to read
    void* hostListing; // the folder's entries, taken at DVDOpenDir
};

struct DVDDirEntry
{
    int32_t entryNum;
    bool isDir;
    const char* name; // owned by the disc's entry table
};

void DVDInit();

// Entry number of a file or folder, or -1 when the path names nothing on the disc.
int32_t DVDConvertPathToEntrynum(const char* path);

bool DVDOpen(const char* path, DVDFileInfo* info);
bool DVDFastOpen(int32_t entryNum, DVDFileInfo* info);
bool DVDClose(DVDFileInfo* info);

// Bytes read (the whole length), or -1 for a refused read. `priority` (0 to 3) is recorded only.
int32_t DVDReadPrio(DVDFileInfo* info, void* dst, int32_t length, int32_t offset, int32_t priority);
int32_t DVDRead(DVDFileInfo* info, void* dst, int32_t length, int32_t offset);
// Moves the head to an offset inside the file: 0, or -1 for an offset outside it.
int32_t DVDSeekPrio(DVDFileInfo* info, int32_t offset, int32_t priority);

// Asynchronous requests: true when the request was queued. The callback (may be null) runs on the drive's
// worker thread with the bytes read (or 0 for a seek), or -1 / -3 (cancelled) when it did not complete.
typedef void (*DVDCallback)(int32_t result, DVDFileInfo* info);
bool DVDReadAsyncPrio(DVDFileInfo* info, void* dst, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority);
bool DVDSeekAsyncPrio(DVDFileInfo* info, int32_t offset, DVDCallback callback, int32_t priority);
// Cancels the file's queued or running request: 0, or -1 when it has none.
int32_t DVDCancel(DVDFileInfo* info);
// Cancels every request: 0.
int32_t DVDCancelAll();
// No request is started between DVDPause and DVDResume; the one being served finishes.
void DVDPause();
void DVDResume();

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);
int32_t DVDGetDriveStatus();
// Whether the library shows its own fatal-error message on a drive fault; recorded only (dvd/DVDFatal.cpp).
void DVDSetAutoFatalMessaging(bool enable);
bool DVDGetAutoFatalMessaging();

// Folders list their entries in byte order of their names; "." and ".." are not listed.
bool DVDOpenDir(const char* path, DVDDir* dir);
bool DVDReadDir(DVDDir* dir, DVDDirEntry* entry);
bool DVDCloseDir(DVDDir* dir);
