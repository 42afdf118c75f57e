// The internal storage over a host folder: paths kept below the root, files replaced whole, power cuts and
// injected results, the free-space check and the banner record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/HostFaults.h"
#include "host/HostShell.h"
#include "host/HostStorage.h"
#include "nand/NAND.h"

namespace
{
// Runs the storage calls against a fresh temporary folder for each test, and looks at the same
// files through the host file system where the call results alone would not show the effect. The
// storage root and the injected faults are global, so the fixture sets them up before each test
// and undoes them after it. Most tests write and read through two helpers that open, transfer and
// close in one go; a failed open or transfer shows in what the helper returns, so a test can arm a
// fault and then just call the helper.
class NANDTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/korvan-nand-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        HostSetStorageRoot(m_root.c_str());
        HostNandResetFaults();
    }

    void TearDown() override
    {
        HostNandResetFaults();
        // The storage lets go of the folder before it is deleted below.
        HostSetStorageRoot(nullptr);
        std::filesystem::remove_all(m_root);
    }

    // Returns the first failure among open, write and close, or NAND_RESULT_OK.
    int32_t WriteFile(const char* name, const std::string& text)
    {
        NANDFileInfo file;
        int32_t result = NANDOpen(name, &file, NAND_ACCESS_WRITE);
        if (result != NAND_RESULT_OK)
            return result;
        // A good write answers with the byte count, not with NAND_RESULT_OK, so only a negative
        // result counts as a failure.
        result = NANDWrite(&file, text.data(), uint32_t(text.size()));
        int32_t closed = NANDClose(&file);
        // The close has to be checked too: new contents replace the file there, and a power cut
        // shows up as its result.
        return result < 0 ? result : closed;
    }

    std::string ReadFile(const char* name)
    {
        NANDFileInfo file;
        if (NANDOpen(name, &file, NAND_ACCESS_READ) != NAND_RESULT_OK)
            return "<none>";
        uint32_t length = 0;
        NANDGetLength(&file, &length);
        std::string text(length, '\0');
        // Asks for 32 bytes more than the file holds, so the count only matches if the read stops
        // at the end of the file.
        int32_t got = NANDRead(&file, text.data(), length + 32);
        NANDClose(&file);
        return got == int32_t(length) ? text : "<short>";
    }

    std::filesystem::path Home()
    {
        char home[NAND_MAX_PATH];
        NANDGetHomeDir(home);
        // The home path is absolute on the console. Without relative_path the / operator would
        // drop m_root and yield the bare absolute path.
        return m_root / std::filesystem::path(home).relative_path();
    }

    std::filesystem::path m_root;
};
} // namespace

TEST_F(NANDTest, FilesAreCreatedWrittenReadMovedAndDeleted)
{
    EXPECT_EQ(NANDCreate("ENTRY.DIR", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("ENTRY.DIR", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_EXISTS);
    uint8_t type = 0;
    EXPECT_EQ(NANDGetType("ENTRY.DIR", &type), NAND_RESULT_OK);
    EXPECT_EQ(type, NAND_TYPE_FILE);
    EXPECT_EQ(NANDGetType("missing", &type), NAND_RESULT_NOEXISTS);

    EXPECT_EQ(WriteFile("ENTRY.DIR", "hello world"), NAND_RESULT_OK);
    EXPECT_EQ(ReadFile("ENTRY.DIR"), "hello world");
    EXPECT_TRUE(std::filesystem::exists(Home() / "ENTRY.DIR"));
    // A shorter write keeps the bytes past its end, as the storage does.
    EXPECT_EQ(WriteFile("ENTRY.DIR", "HELLO"), NAND_RESULT_OK);
    EXPECT_EQ(ReadFile("ENTRY.DIR"), "HELLO world");

    NANDFileInfo reader;
    ASSERT_EQ(NANDOpen("ENTRY.DIR", &reader, NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDWrite(&reader, "x", 1), NAND_RESULT_ACCESS);
    // A seek answers with the new position. From 6 of 11 bytes only 5 are left, so the read of 8
    // below returns 5, and the zeroed array supplies the terminator for the string comparison.
    EXPECT_EQ(NANDSeek(&reader, 6, NAND_SEEK_SET), 6);
    char tail[8] = {};
    EXPECT_EQ(NANDRead(&reader, tail, 8), 5);
    EXPECT_STREQ(tail, "world");
    EXPECT_EQ(NANDClose(&reader), NAND_RESULT_OK);
    // The first close ends the handle, so a second one is refused.
    EXPECT_EQ(NANDClose(&reader), NAND_RESULT_INVALID);

    EXPECT_EQ(NANDCreate("/tmp/banner.bin", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    EXPECT_EQ(WriteFile("/tmp/banner.bin", "banner"), NAND_RESULT_OK);
    char home[NAND_MAX_PATH];
    ASSERT_EQ(NANDGetHomeDir(home), NAND_RESULT_OK);
    // The destination is a folder, not a file name: the file keeps its name and turns up in the
    // home folder.
    EXPECT_EQ(NANDMove("/tmp/banner.bin", home), NAND_RESULT_OK);
    EXPECT_EQ(ReadFile("banner.bin"), "banner");
    EXPECT_EQ(NANDGetType("/tmp/banner.bin", &type), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDDelete("banner.bin"), NAND_RESULT_OK);
    EXPECT_EQ(NANDOpen("banner.bin", &reader, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
}

TEST_F(NANDTest, NoPathLeavesTheRoot)
{
    std::ofstream(m_root.parent_path() / (m_root.filename().string() + "-outside")) << "secret";
    // Each entry breaks one path rule: steps to the parent, an empty or "." component, a
    // backslash, a colon, or no path at all. "/.staging/x" is refused because the storage keeps
    // its half-written files in that folder.
    const char* refused[] = {"../x", "/../outside", "/tmp/../../x", "a//b",        "./ENTRY.DIR",
                             "..",   "a\\b",        "c:x",          "/.staging/x", ""};
    for (const char* path : refused)
    {
        EXPECT_EQ(NANDCreate(path, NAND_PERM_OWNER_MASK, 0), NAND_RESULT_INVALID) << path;
        NANDFileInfo file;
        EXPECT_EQ(NANDOpen(path, &file, NAND_ACCESS_READ), NAND_RESULT_INVALID) << path;
    }
    EXPECT_EQ(NANDOpen(nullptr, nullptr, NAND_ACCESS_READ), NAND_RESULT_INVALID);
    std::filesystem::remove(m_root.parent_path() / (m_root.filename().string() + "-outside"));
}

TEST_F(NANDTest, APowerCutBeforeTheRenameKeepsTheOldFile)
{
    ASSERT_EQ(NANDCreate("data.bin", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    ASSERT_EQ(WriteFile("data.bin", "old contents"), NAND_RESULT_OK);

    NANDFileInfo file;
    ASSERT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    ASSERT_EQ(NANDWrite(&file, "new", 3), 3);
    // Steps count from this call on, starting at 1, so the cut falls on the next one, inside the
    // close. The new bytes have been accepted by then but have not replaced the file.
    HostNandCutPowerAtStep(1);
    EXPECT_EQ(NANDClose(&file), NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(ReadFile("data.bin"), "<none>"); // the power is still off
    HostNandResetFaults();
    EXPECT_EQ(ReadFile("data.bin"), "old contents");
    std::string host;
    // The stream operator stops at white space, so of "old contents" only "old" is read. This
    // looks at the host file directly, past the storage calls.
    std::ifstream(Home() / "data.bin") >> host;
    EXPECT_EQ(host, "old");

    // The bytes written aside stay behind until the storage next starts on this root.
    auto staged = [&]
    {
        return std::distance(std::filesystem::directory_iterator(m_root / ".staging"),
                             std::filesystem::directory_iterator());
    };
    EXPECT_EQ(staged(), 1);
    std::string other = m_root.string() + "-other";
    HostSetStorageRoot(other.c_str());
    uint8_t type;
    // The result does not matter. The call makes the storage start on the other root, so that
    // coming back to the first root is a new start, which clears the staging folder.
    NANDGetType("data.bin", &type);
    HostSetStorageRoot(m_root.c_str());
    EXPECT_EQ(NANDGetType("data.bin", &type), NAND_RESULT_OK);
    EXPECT_EQ(staged(), 0);
    // This folder lies beside m_root, so TearDown would not remove it.
    std::filesystem::remove_all(other);
}

TEST_F(NANDTest, InjectedResultsAndFreeSpace)
{
    ASSERT_EQ(NANDCreate("data.bin", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    // The last argument is the number of calls to let through first: the first open works, the
    // second fails, and the third works again because the fault is used up.
    HostNandFailCall(HOSTNAND_OPEN, NAND_RESULT_ECC_CRIT, 1);
    NANDFileInfo file;
    EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_OK);
    NANDClose(&file);
    EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_ECC_CRIT);
    EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_OK);
    NANDClose(&file);
    // Repeated: that many calls in a row, or (0) every one until the reset.
    HostNandFailCall(HOSTNAND_OPEN, NAND_RESULT_BUSY, 0, 2);
    EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_BUSY);
    EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_BUSY);
    EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_OK);
    NANDClose(&file);
    HostNandFailCall(HOSTNAND_OPEN, NAND_RESULT_BUSY, 0, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_BUSY);
    HostNandResetFaults();
    EXPECT_EQ(NANDOpen("data.bin", &file, NAND_ACCESS_READ), NAND_RESULT_OK);
    NANDClose(&file);

    // A value the check would not give, so the 0 below proves that the answer was written.
    uint32_t answer = 99;
    EXPECT_EQ(NANDCheck(100, 10, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    // The limits are inclusive: a request for 2 and 1 just fits, while 3 and 2 exceeds both and
    // sets both flags. The call itself returns OK either way; the verdict is in the answer.
    HostNandSetFreeSpace(2, 1);
    EXPECT_EQ(NANDCheck(2, 1, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(NANDCheck(3, 2, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, NAND_CHECK_HOME_NOSPACE | NAND_CHECK_HOME_NOINODE);

    HostNandCall call;
    EXPECT_TRUE(HostNandParseCall("close", &call));
    EXPECT_EQ(call, HOSTNAND_CLOSE);
    EXPECT_FALSE(HostNandParseCall("format", &call));
}

// A storage root that cannot hold files has room for nothing; once it can, the room is there again.
TEST_F(NANDTest, AStorageRootThatCannotHoldFilesHasNoRoom)
{
    const std::string file = m_root.string() + "/a-file";
    std::ofstream(file) << "not a folder";
    // Neither root can be a folder: the first is a plain file and the second would lie below one.
    for (const std::string& root : {file, file + "/below"})
    {
        SCOPED_TRACE(root);
        HostSetStorageRoot(root.c_str());
        uint32_t answer = 0;
        EXPECT_EQ(NANDCheck(1, 1, &answer), NAND_RESULT_OK);
        EXPECT_EQ(answer, NAND_CHECK_HOME_NOSPACE | NAND_CHECK_HOME_NOINODE);
    }
    // This folder does not exist yet, but its parent does, so it counts as having room.
    HostSetStorageRoot((m_root.string() + "/made-now").c_str());
    uint32_t answer = 99;
    EXPECT_EQ(NANDCheck(1, 1, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    HostSetStorageRoot(m_root.c_str());
}

TEST_F(NANDTest, BannerHeaderIsBigEndian)
{
    static NANDBanner banner;
    NANDInitBanner(&banner, 0x10, L"Cine Qua? Moonvale", L"");
    EXPECT_EQ(memcmp(banner.m_signature, "WIBN", 4), 0);
    EXPECT_EQ(NANDBannerGetFlag(&banner), 0x10u);
    // The flag takes four bytes with the lowest one last, so 0x10 lands in byte 3.
    EXPECT_EQ(banner.m_flag[3], 0x10);
    // Each character takes two bytes, high byte first: 'C' is 00 43. Character i has its low byte
    // at 2 * i + 1, so the last of the 18 letters is at byte 35 and the zero after it fills bytes
    // 36 and 37.
    EXPECT_EQ(banner.m_comment[0][0], 0);
    EXPECT_EQ(banner.m_comment[0][1], 'C');
    EXPECT_EQ(banner.m_comment[0][35], 'e');
    EXPECT_EQ(banner.m_comment[0][37], 0);
    NANDBannerSetIconSpeed(&banner, 0x0103);
    EXPECT_EQ(banner.m_iconSpeed[0], 0x01);
    EXPECT_EQ(banner.m_iconSpeed[1], 0x03);
    // One icon adds 0x1200 bytes to the fixed 0x60A0.
    EXPECT_EQ(NANDBannerSize(1), 0x60A0u + 0x1200u);
}

TEST_F(NANDTest, HostOptionsInjectFaults)
{
    FILE* err = fopen("/dev/null", "w");
    struct Case
    {
        const char* option;
        const char* value;
        // VALUE means the option used its value, FLAG that it stands alone, ERROR that the value
        // is missing or bad, and NONE that it is not a fault option.
        HostFaultOptionResult expected;
    };
    // A fault is written call:result, with an optional count of calls to let through. The result
    // must be negative and the call name known; a power cut needs a step number from 1 up. The
    // accepted first row also arms its fault, which the reads below use up.
    const Case cases[] = {
        {"--nand-fail", "read:-5:1", HOSTFAULT_OPTION_VALUE},
        {"--nand-fail", "read", HOSTFAULT_OPTION_ERROR},
        {"--nand-fail", "format:-5", HOSTFAULT_OPTION_ERROR},
        {"--nand-fail", "read:5", HOSTFAULT_OPTION_ERROR},
        {"--nand-fail", nullptr, HOSTFAULT_OPTION_ERROR},
        {"--nand-power-cut", "0", HOSTFAULT_OPTION_ERROR},
        {"--nand-power-cut", "x", HOSTFAULT_OPTION_ERROR},
        {"--disc", "somewhere", HOSTFAULT_OPTION_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostFaultParseOption("moonvale", c.option, c.value, err), c.expected)
            << c.option << " " << c.value;

    // read:-5:1 from the table above: the second read answers -5.
    ASSERT_EQ(NANDCreate("ENTRY.DIR", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    EXPECT_EQ(WriteFile("ENTRY.DIR", "abc"), NAND_RESULT_OK);
    EXPECT_EQ(ReadFile("ENTRY.DIR"), "abc");
    // The injected -5 is not the length 3, so the helper reports a short read.
    EXPECT_EQ(ReadFile("ENTRY.DIR"), "<short>");

    EXPECT_EQ(HostFaultParseOption("moonvale", "--nand-full", nullptr, err), HOSTFAULT_OPTION_FLAG);
    uint32_t answer = 0;
    // No new file is asked for, so only the lack of space is reported; the next check asks for one
    // and gets both flags.
    NANDCheck(1, 0, &answer);
    EXPECT_EQ(answer, uint32_t(NAND_CHECK_HOME_NOSPACE));
    NANDCheck(1, 1, &answer);
    EXPECT_EQ(answer, uint32_t(NAND_CHECK_HOME_NOSPACE | NAND_CHECK_HOME_NOINODE));
    // Room for the data, none for another file.
    EXPECT_EQ(HostFaultParseOption("moonvale", "--nand-no-inodes", nullptr, err), HOSTFAULT_OPTION_FLAG);
    NANDCheck(4, 3, &answer);
    EXPECT_EQ(answer, uint32_t(NAND_CHECK_HOME_NOINODE));
    // This option replaced the full storage set before, so even a large request fits as long as it
    // needs no new file.
    NANDCheck(4000, 0, &answer);
    EXPECT_EQ(answer, 0u);

    EXPECT_EQ(HostFaultParseOption("moonvale", "--nand-power-cut", "2", err), HOSTFAULT_OPTION_VALUE);
    uint8_t type;
    // Each of these calls takes one step, so the first still works and the second meets the cut at
    // step 2.
    EXPECT_EQ(NANDGetType("ENTRY.DIR", &type), NAND_RESULT_OK);
    EXPECT_EQ(NANDGetType("ENTRY.DIR", &type), NAND_RESULT_FATAL_ERROR);
    fclose(err);
}
