// The internal-storage library: files of the console's internal storage, here below a host folder (the
// storage root, host/HostShell.h). Only worker threads call it; every call may block.
//
// Paths: an absolute path ("/tmp/banner.bin") is below the storage root; a relative one ("ENTRY.DIR") is in
// the title's home folder (NANDGetHomeDir), the current folder of every call. A path with an empty, "." or
// ".." segment, a '\\' or a ':' is refused with NAND_RESULT_INVALID, so no path leaves the root.
//
// Files reach the host disk only whole: a file opened for writing is kept in memory, and NANDClose writes it
// aside, syncs it and renames it over the old file. A power cut (host/HostStorage.h) before the rename leaves
// the old file as it was.
//
// Space: NANDCheck compares the request with the free blocks (16 KiB) and file entries that the host allows
// (host/HostStorage.h); by default there is room. A storage root that cannot hold files (host/HostShell.h,
// HostStorageRootUsable) has room for nothing: both of the title's bits are set.
#pragma once

#include <cstdint>

constexpr int32_t NAND_RESULT_OK = 0;
constexpr int32_t NAND_RESULT_ACCESS = -1;
constexpr int32_t NAND_RESULT_ALLOC_FAILED = -2;
constexpr int32_t NAND_RESULT_BUSY = -3;
constexpr int32_t NAND_RESULT_CORRUPT = -4;
constexpr int32_t NAND_RESULT_ECC_CRIT = -5;
constexpr int32_t NAND_RESULT_EXISTS = -6;
constexpr int32_t NAND_RESULT_INVALID = -8;
constexpr int32_t NAND_RESULT_MAXBLOCKS = -9;
constexpr int32_t NAND_RESULT_MAXFD = -10;
constexpr int32_t NAND_RESULT_MAXFILES = -11;
constexpr int32_t NAND_RESULT_NOEXISTS = -12;
constexpr int32_t NAND_RESULT_NOTEMPTY = -13;
constexpr int32_t NAND_RESULT_OPENFD = -14;
constexpr int32_t NAND_RESULT_AUTHENTICATION = -15;
constexpr int32_t NAND_RESULT_MAXDEPTH = -16;
constexpr int32_t NAND_RESULT_UNKNOWN = -64;
constexpr int32_t NAND_RESULT_FATAL_ERROR = -128;

constexpr uint8_t NAND_ACCESS_READ = 0x01;
constexpr uint8_t NAND_ACCESS_WRITE = 0x02;
constexpr uint8_t NAND_ACCESS_RW = 0x03;

constexpr uint8_t NAND_PERM_OWNER_READ = 0x10;
constexpr uint8_t NAND_PERM_OWNER_WRITE = 0x20;
constexpr uint8_t NAND_PERM_OWNER_MASK = 0x30;

constexpr uint8_t NAND_TYPE_FILE = 1;
constexpr uint8_t NAND_TYPE_DIR = 2;

constexpr int32_t NAND_SEEK_SET = 0;
constexpr int32_t NAND_SEEK_CUR = 1;
constexpr int32_t NAND_SEEK_END = 2;

constexpr uint32_t NAND_BLOCK_SIZE = 16384;
constexpr int NAND_MAX_PATH = 64;

// NANDCheck's answer bits: the request would not fit the title's blocks or file entries, or the system's.
constexpr uint32_t NAND_CHECK_HOME_NOSPACE = 0x01;
constexpr uint32_t NAND_CHECK_HOME_NOINODE = 0x02;
constexpr uint32_t NAND_CHECK_SYS_NOSPACE = 0x04;
constexpr uint32_t NAND_CHECK_SYS_NOINODE = 0x08;

struct NANDFileInfo
{
    int32_t m_handle = -1; // host record while open, -1 when closed
};

int32_t NANDCreate(const char* path, uint8_t permission, uint8_t attributes);
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access);
// Bytes read or written (a read may give fewer at the end), or a result code.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);
// The new position, or a result code.
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence);
int32_t NANDClose(NANDFileInfo* info);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
int32_t NANDGetType(const char* path, uint8_t* type);
int32_t NANDDelete(const char* path);
// Moves a file into the folder `destinationFolder`, keeping its name and replacing a file of that name.
int32_t NANDMove(const char* path, const char* destinationFolder);
// The title's home folder (absolute), at most NAND_MAX_PATH bytes with the terminator.
int32_t NANDGetHomeDir(char* path);
// Whether `blocks` more blocks and `files` more file entries fit: *answer is 0 when they do.
int32_t NANDCheck(uint32_t blocks, uint32_t files, uint32_t* answer);

// The save banner: the header, the banner image (192 x 64 texels of 16 bits) and up to eight icons
// (48 x 48). The header's numbers and text are big-endian 16-bit units, as the banner file holds them.
constexpr uint32_t NAND_BANNER_SIGNATURE = 0x5749424E; // "WIBN"
constexpr uint32_t NAND_BANNER_TEXTURE_SIZE = 0x6000;
constexpr uint32_t NAND_BANNER_ICON_SIZE = 0x1200;
constexpr uint32_t NAND_BANNER_HEADER_SIZE = 0xA0;
constexpr int NAND_BANNER_ICON_MAX = 8;
constexpr int NAND_BANNER_TITLE_MAX = 32;

struct NANDBanner
{
    uint8_t m_signature[4];
    uint8_t m_flag[4];
    uint8_t m_iconSpeed[2]; // 2 bits an icon, icon 0 lowest
    uint8_t m_reserved[22];
    uint8_t m_comment[2][NAND_BANNER_TITLE_MAX * 2]; // title, then comment
    uint8_t m_bannerTexture[NAND_BANNER_TEXTURE_SIZE];
    uint8_t m_iconTexture[NAND_BANNER_ICON_MAX][NAND_BANNER_ICON_SIZE];
};
static_assert(sizeof(NANDBanner) == NAND_BANNER_HEADER_SIZE + NAND_BANNER_TEXTURE_SIZE +
                                        NAND_BANNER_ICON_MAX * NAND_BANNER_ICON_SIZE);

// The size of a banner file with `icons` icons.
constexpr uint32_t NANDBannerSize(uint32_t icons)
{
    return NAND_BANNER_HEADER_SIZE + NAND_BANNER_TEXTURE_SIZE + NAND_BANNER_ICON_SIZE * icons;
}

// Clears the banner and writes its signature, flags, title and comment (wide text, one UTF-16 unit per
// wchar_t, cut at 31 units); the icon speeds and images are left to the caller.
void NANDInitBanner(NANDBanner* banner, uint32_t flag, const wchar_t* title, const wchar_t* comment);
// The icon-speed field as a number, and back.
uint16_t NANDBannerGetIconSpeed(const NANDBanner* banner);
void NANDBannerSetIconSpeed(NANDBanner* banner, uint16_t speed);
uint32_t NANDBannerGetFlag(const NANDBanner* banner);
void NANDBannerSetFlag(NANDBanner* banner, uint32_t flag);
