// The save index "ENTRY.DIR" (every content and the names of its files, guarded by a checksum) and the
// hashed 8.3 storage names of contents and saved files. One index exists: SAVEGAMECONTEXT::m_Entries.
//
// File image, big-endian 32-bit numbers, no gaps: the magic "ZRWIISAVEENTRY0.1" (17 bytes, no zero), the
// checksum of every byte after it, the content count, then per content its 128-byte name, its file count and
// a 128-byte name per file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int VFS_NAME_SIZE = 128;

struct VFS_File
{
    explicit VFS_File(const char* name = "");
    // Zero-padded; at most 127 characters, so a zero byte always follows (longer names are cut).
    char m_name[VFS_NAME_SIZE];
};

struct VFS_Content
{
    explicit VFS_Content(const char* name = "");
    char m_name[VFS_NAME_SIZE];
    std::vector<VFS_File> m_files;
};

class VFS_EntryFile
{
public:
    static constexpr const char* MAGIC = "ZRWIISAVEENTRY0.1";
    static constexpr uint32_t MAGIC_SIZE = 17;
    static constexpr uint32_t HEADER_SIZE = MAGIC_SIZE + 4 + 4;

    // The size of the file image of the current contents.
    uint32_t GetBufferSize() const;
    // Writes the file image into a buffer of at least GetBufferSize() bytes.
    void WriteToBuffer(unsigned char* buffer) const;
    // Replaces the contents with those of the image; false, with no contents, when it is not a whole, valid
    // index: too short, a foreign magic, a wrong checksum, or counts that run past its end. Bytes after the
    // last record (the zero padding of a read in whole units) are left alone.
    bool ReadFromBuffer(const unsigned char* buffer, int size);
    // The first content of that name (narrowed, compared with case), or null.
    VFS_Content* GetContent(const wchar_t* name);

    // The checksum of the bytes after the checksum field.
    static uint32_t Checksum(const unsigned char* bytes, uint32_t count);

    bool m_inSync = false;
    // The index on storage was refused by the save system (it lists more contents than it handles): nothing
    // may be written over it. Set and cleared by the save system.
    bool m_refused = false;
    std::vector<VFS_Content> m_contents;
};

// The storage name of a content (file null) or of a file of a content: twelve characters, "dddddddd.ddd".
void Get_VFS_HashName(std::string& out, const wchar_t* content, const wchar_t* file);
// The 32-bit string hash of `length` bytes, each taken as a signed 8-bit value.
uint32_t RSHash(const char* text, unsigned int length);
