// The disc library over a temporary disc root: case-insensitive names, the root as a boundary, the console's
// read rules with the tail unit, entry numbers and folder listing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dvd/DVD.h"
#include "TempDisc.h"

namespace
{
namespace fs = std::filesystem;

// Checks the disc library's path lookup, synchronous reads, entry numbers and folder listings over
// a small tree of real files. Tests write under m_root for what is on the disc and under m_top for
// what must stay out of reach. ReadWhole opens, reads and closes in one step and returns the
// content or a marker text, so lookups compare as plain strings. The last test stands outside the
// fixture and looks at the default root instead.
class DVDTest : public TempDiscTest
{
protected:
    void SetUp() override
    {
        TempDiscTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // asked for here before the library is started.
        if (HasFatalFailure())
            return;
        DVDInit();
    }

    std::string ReadWhole(const char* path)
    {
        DVDFileInfo info;
        if (!DVDOpen(path, &info))
            return "<not opened>";
        // The length is rounded up to 32-byte units, with 32 bytes to spare for moving the start
        // to an aligned address. A 4-byte file takes 32 + 32 = 64 bytes.
        std::vector<char> block((info.length + 31) / 32 * 32 + 32);
        // The outer remainder turns a shift of 32 into 0 when the block is already aligned; an
        // address 16 past a boundary moves on by 16.
        char* aligned = block.data() + (32 - reinterpret_cast<uintptr_t>(block.data()) % 32) % 32;
        int32_t length = int32_t((info.length + 31) / 32 * 32);
        int32_t got = DVDRead(&info, aligned, length, 0);
        DVDClose(&info);
        // The read returns the rounded length, so the text is cut back to info.length, which has
        // to survive DVDClose.
        return got == length ? std::string(aligned, info.length) : "<read failed>";
    }
};

TEST_F(DVDTest, NamesResolveIgnoringCaseAndExactNameWins)
{
    Write(m_root / "Data/Art/Logo.TGA", "logo");
    // These two names differ only in case, so the host's file system must tell them apart;
    // otherwise the second write would replace the first.
    Write(m_root / "data2/a.txt", "lower");
    Write(m_root / "data2/A.txt", "upper");

    EXPECT_EQ(ReadWhole("data/art/logo.tga"), "logo");
    EXPECT_EQ(ReadWhole("DATA/ART/LOGO.tga"), "logo");
    EXPECT_EQ(ReadWhole("/data/art/logo.tga"), "logo"); // a leading '/' is the disc root
    EXPECT_EQ(ReadWhole("data//art/./logo.tga"), "logo");
    EXPECT_EQ(ReadWhole("data2/A.txt"), "upper");
    EXPECT_EQ(ReadWhole("data2/a.txt"), "lower");
    // The entry number belongs to the file, not to the spelling used to find it.
    EXPECT_EQ(DVDConvertPathToEntrynum("data/art/logo.tga"), DVDConvertPathToEntrynum("Data/Art/Logo.TGA"));
    EXPECT_EQ(ReadWhole("data/art/missing.tga"), "<not opened>");
    // A file cannot serve as a folder in the middle of a path.
    EXPECT_EQ(DVDConvertPathToEntrynum("data/art/logo.tga/more"), -1);
}

TEST_F(DVDTest, NoPathLeavesTheRoot)
{
    Write(m_top / "outside.txt", "secret");
    Write(m_top / "outdir/inner.txt", "secret");
    Write(m_root / "data/inside.txt", "inside");
    fs::create_symlink(m_top / "outside.txt", m_root / "data/link_out.txt");
    fs::create_directory_symlink(m_top / "outdir", m_root / "data/linkdir");
    fs::create_symlink(m_root / "data/inside.txt", m_root / "data/link_in.txt");

    const std::string absoluteOutside = (m_top / "outside.txt").string();
    // The files behind the links exist, so those refusals are not merely for missing names. An
    // absolute host path begins at the disc root like any other leading '/', and so leads nowhere
    // outside.
    const char* refused[] = {
        "../outside.txt",        "data/../../outside.txt", "data/../inside.txt",
        absoluteOutside.c_str(), "dev:/outside.txt",       "data:inside.txt",
        "data/link_out.txt",     "data/linkdir/inner.txt", "DATA/LINKDIR/INNER.TXT",
    };
    for (const char* path : refused)
    {
        SCOPED_TRACE(path);
        DVDFileInfo info;
        EXPECT_FALSE(DVDOpen(path, &info));
        EXPECT_EQ(DVDConvertPathToEntrynum(path), -1);
        DVDDir dir;
        EXPECT_FALSE(DVDOpenDir(path, &dir));
    }
    DVDDir dir;
    // The paths in the loop all name files, so the linked folder itself has to be tried separately
    // as a folder.
    EXPECT_FALSE(DVDOpenDir("data/linkdir", &dir));
    EXPECT_EQ(ReadWhole("data/link_in.txt"), "inside"); // a link that stays inside the root is followed
}

TEST_F(DVDTest, ReadsFollowTheConsoleRulesAndTheTailUnitReadsAsZero)
{
    std::string content;
    // 100 is no multiple of 32, so the last unit, from 96 to 127, holds 4 bytes of content and 28
    // past the end.
    for (int i = 0; i < 100; ++i)
        content += char('a' + i % 26);
    Write(m_root / "file.bin", content);

    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("file.bin", &info));
    EXPECT_EQ(info.length, 100u);
    alignas(32) char buffer[256];

    // A filler other than zero tells bytes the read set to zero from bytes it never touched.
    memset(buffer, 0x55, sizeof buffer);
    ASSERT_EQ(DVDReadPrio(&info, buffer, 128, 0, 2), 128);
    EXPECT_EQ(std::string(buffer, 100), content);
    for (int i = 100; i < 128; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[128], 0x55); // nothing written beyond the length

    ASSERT_EQ(DVDRead(&info, buffer, 32, 96), 32);
    EXPECT_EQ(std::string(buffer, 4), content.substr(96));
    // The offset needs only a multiple of 4, while length and destination need 32.
    ASSERT_EQ(DVDRead(&info, buffer, 32, 4), 32);
    EXPECT_EQ(std::string(buffer, 32), content.substr(4, 32));

    // Each row breaks a rule; misalign is added to the aligned buffer. The 100 bytes round up to
    // 128, so 96 + 32 is accepted above, but 4 + 128 = 132 and 96 + 64 = 160 are not. A start at
    // 104 is refused even with a length of 0.
    struct Refused
    {
        int offset;
        int length;
        int misalign;
    } refused[] = {
        {0, 100, 0}, // length not in 32-byte units
        {2, 32, 0},  // offset not a multiple of 4
        {0, 32, 4},  // destination not 32-byte aligned
        {4, 128, 0}, // runs more than the tail unit past the end
        {96, 64, 0}, // the same
        {104, 0, 0}, // starts past the end
        {-4, 32, 0},
    };
    for (const Refused& read : refused)
    {
        SCOPED_TRACE(testing::Message() << read.offset << " " << read.length << " " << read.misalign);
        EXPECT_EQ(DVDRead(&info, buffer + read.misalign, read.length, read.offset), -1);
    }
    // The end of the file is still a valid place to seek to; one byte further is not.
    EXPECT_EQ(DVDSeekPrio(&info, 100, 2), 0);
    EXPECT_EQ(DVDSeekPrio(&info, 101, 2), -1);
    // Refused reads and seeks leave no error state behind.
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    EXPECT_TRUE(DVDClose(&info));
    EXPECT_EQ(DVDRead(&info, buffer, 32, 0), -1);
}

TEST_F(DVDTest, EntryNumbersOpenFilesButNotFolders)
{
    Write(m_root / "data/x.txt", "by number");
    int32_t file = DVDConvertPathToEntrynum("DATA/X.TXT");
    int32_t folder = DVDConvertPathToEntrynum("data");
    ASSERT_GT(file, 0);
    ASSERT_GT(folder, 0);
    // The empty path is the root, entry 0, which is why the file and the folder above must have
    // numbers greater than 0.
    EXPECT_EQ(DVDConvertPathToEntrynum(""), 0);

    DVDFileInfo info;
    ASSERT_TRUE(DVDFastOpen(file, &info));
    EXPECT_EQ(info.length, 9u);
    DVDClose(&info);
    // A folder has a valid number but cannot be opened as a file. The next two numbers match no
    // entry in this small tree.
    EXPECT_FALSE(DVDFastOpen(folder, &info));
    EXPECT_FALSE(DVDFastOpen(9999, &info));
    EXPECT_FALSE(DVDFastOpen(-1, &info));
}

TEST_F(DVDTest, FoldersListTheirEntriesInNameOrder)
{
    Write(m_root / "data/b.txt", "b");
    Write(m_root / "data/A.txt", "a");
    Write(m_root / "data/sub/c.txt", "c");
    Write(m_root / "data/.hidden/d.txt", "d");
    Write(m_top / "outside.txt", "secret");
    fs::create_symlink(m_top / "outside.txt", m_root / "data/escape.txt");

    DVDDir dir;
    ASSERT_TRUE(DVDOpenDir("Data", &dir));
    std::vector<std::string> names;
    std::set<std::string> folders;
    DVDDirEntry entry;
    while (DVDReadDir(&dir, &entry))
    {
        names.push_back(entry.name);
        if (entry.isDir)
            folders.insert(entry.name);
        // Looking up a path in the middle of a listing must not disturb the open folder, and must
        // give the number the listing gave.
        EXPECT_EQ(DVDConvertPathToEntrynum(("data/" + names.back()).c_str()), entry.entryNum);
    }
    EXPECT_TRUE(DVDCloseDir(&dir));
    // The link out of the root is left out, while names with a leading dot are listed. This order
    // is the same whether or not case counts.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.txt", "b.txt", "sub"}));
    EXPECT_EQ(folders, (std::set<std::string>{".hidden", "sub"}));
    // A closed folder yields no more entries.
    EXPECT_FALSE(DVDReadDir(&dir, &entry));
    EXPECT_FALSE(DVDOpenDir("data/b.txt", &dir));
    EXPECT_FALSE(DVDOpenDir("data/none", &dir));
}
} // namespace

namespace
{
TEST(DVDRootTest, DefaultRootIsTheRepositoryDisc)
{
    // Null selects the default root, so this test needs the repository's own disc folder, with
    // data inside it, to be present.
    HostSetDiscRoot(nullptr);
    const std::string root = HostGetDiscRoot();
    EXPECT_EQ(std::filesystem::path(root).filename(), "disc");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(root) / "data"));
    EXPECT_GT(DVDConvertPathToEntrynum("DATA"), 0);
}
} // namespace
