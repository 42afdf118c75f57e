// The file loader over a temporary disc: opening, aligned reads and the tail unit, the whole-file buffer,
// text lines, wide text, records, seeking and the fatal load path.
#include <memory>

#include "DiscFixture.h"
#include "host/HostSystem.h"
#include "resources/FileLoader.h"

namespace
{
// The letters run from A to W and repeat every 23 bytes, a period that does not divide 32.
// Neighbouring units therefore start differently (offset 0 is A, 32 is J, 64 is S), and data taken
// from the wrong unit fails the comparison.
std::string Pattern(size_t size)
{
    std::string content;
    for (size_t i = 0; i < size; ++i)
        content += char('A' + i % 23);
    return content;
}

// The hooks set in SetUp capture nothing, so what they record has to live outside the fixture. It
// outlasts a single test and is emptied before each one.
std::vector<HostLeaveKind> s_leaves;
int s_pauses = 0;

class FileLoaderTest : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        s_leaves.clear();
        s_pauses = 0;
        HostSetLeaveHandler([](HostLeaveKind kind, const char*) { s_leaves.push_back(kind); });
        g_pauseGameOnLoadError = [] { ++s_pauses; };
    }
    void TearDown() override
    {
        // Both hooks are global and would stay active for whatever runs next, so they are dropped
        // before the disc goes away.
        HostSetLeaveHandler(nullptr);
        g_pauseGameOnLoadError = nullptr;
        DiscFixture::TearDown();
    }

    // A failed open is reported with the path but does not stop the test; the loader is returned
    // either way and the caller owns it.
    std::unique_ptr<FILELOADER> OpenFile(const char* path)
    {
        std::unique_ptr<FILELOADER> loader(FILELOADERCreator());
        EXPECT_TRUE(loader->Open(path, false)) << path;
        return loader;
    }

    // Collects lines until ReadLine returns null. The capacity includes the terminator and must be
    // at least 1, because the first byte is inspected afterwards.
    std::vector<std::string> Lines(const std::string& content, int capacity = 64)
    {
        Write("lines.txt", content);
        auto loader = OpenFile("lines.txt");
        std::vector<std::string> lines;
        std::vector<char> line(static_cast<size_t>(capacity));
        while (loader->ReadLine(line.data(), capacity))
            lines.push_back(line.data());
        // The call that returns null must also leave an empty string. After "one\ntwo\n" the
        // buffer still held "two", so a zero here means the last call cleared it.
        EXPECT_EQ(line[0], 0);
        return lines;
    }

    // The alignment matters: ReadBuf chooses its route by destination address as well as by file
    // position. Tests add 1 or 3 to this address to force the unaligned route.
    alignas(32) char m_buffer[512];
};

const char* const NOT_ALIGNED = "ReadBuf> not reading aligned to 32 bytes, will preload the whole file";

TEST_F(FileLoaderTest, OpenTurnsBackslashesAndResolvesNamesIgnoringCase)
{
    Write("Data/Art/X.TGA", "texture");
    auto loader = OpenFile("data\\art\\x.tga");
    // Only the separators change in the stored name. It keeps the case that was asked for, not the
    // case on the disc.
    EXPECT_STREQ(loader->m_fileName.S(), "data/art/x.tga");
    EXPECT_EQ(loader->GetFileSize(), 7u);
    EXPECT_TRUE(loader->IsLoaded());
    EXPECT_FALSE(loader->IsEof());

    Write("game/data/y.txt", "y");
    strcpy(APP::m_gamePath, "game/");
    // The game path is put in front and "gui/.." is folded away, although no gui folder was
    // written. The stored name includes the game path.
    auto inGame = OpenFile("data/gui/../y.txt");
    EXPECT_STREQ(inGame->m_fileName.S(), "game/data/y.txt");
    EXPECT_TRUE(s_leaves.empty());
}

TEST_F(FileLoaderTest, AlignedReadsGoStraightToTheCallerWithOneTailUnit)
{
    const std::string content = Pattern(200);
    Write("file.bin", content);
    auto loader = OpenFile("file.bin");

    // The fill exposes writes beyond the request. 100 bytes are three whole units (96) plus 4
    // bytes of a fourth; reading that fourth unit straight into the buffer would overwrite bytes
    // 100 to 127.
    memset(m_buffer, '#', sizeof m_buffer);
    EXPECT_EQ(loader->ReadBuf(m_buffer, 100), 100);
    EXPECT_EQ(std::string(m_buffer, 100), content.substr(0, 100));
    EXPECT_EQ(m_buffer[100], '#'); // the tail unit goes through scratch memory
    EXPECT_EQ(loader->Tell(), 100u);
    EXPECT_EQ(loader->m_fileBuffer, nullptr);
    EXPECT_FALSE(Logged(NOT_ALIGNED));

    EXPECT_EQ(loader->ReadBuf(m_buffer, 50), 50); // position 100 is not a multiple of 32
    EXPECT_EQ(std::string(m_buffer, 50), content.substr(100, 50));
    EXPECT_TRUE(Logged(NOT_ALIGNED));
    EXPECT_NE(loader->m_fileBuffer, nullptr);

    EXPECT_EQ(loader->ReadBuf(m_buffer, 100), 50); // only what is left
    EXPECT_EQ(std::string(m_buffer, 50), content.substr(150));
    EXPECT_TRUE(loader->IsEof());
    // At the end of an open file the result is 0; -1 is kept for a loader that is not open.
    EXPECT_EQ(loader->ReadBuf(m_buffer, 100), 0);

    // Unit-sized and head-only reads, and a destination that is not aligned.
    auto second = OpenFile("file.bin");
    // Two whole units need no tail and leave the position at 64, still a multiple of 32, so the
    // next read can go straight as well and ends exactly at 200.
    EXPECT_EQ(second->ReadBuf(m_buffer, 64), 64);
    EXPECT_EQ(second->ReadBuf(m_buffer, 136), 136); // head 128 straight, tail 8 through scratch
    EXPECT_EQ(std::string(m_buffer, 136), content.substr(64));
    EXPECT_EQ(second->m_fileBuffer, nullptr);
    auto third = OpenFile("file.bin");
    // The position is 0 here, so the odd destination address alone is enough to bring the whole
    // file into memory.
    EXPECT_EQ(third->ReadBuf(m_buffer + 1, 10), 10);
    EXPECT_EQ(std::string(m_buffer + 1, 10), content.substr(0, 10));
    EXPECT_NE(third->m_fileBuffer, nullptr);
}

TEST_F(FileLoaderTest, ReadingAfterASeekPastTheEndReadsNothing)
{
    Write("file.bin", Pattern(200));
    auto loader = OpenFile("file.bin");
    EXPECT_EQ(loader->Seek(500, FILELOADER_SEEK_SET), -1); // the disc refuses, the position is taken anyway
    EXPECT_EQ(loader->Tell(), 500u);
    EXPECT_TRUE(loader->IsEof());
    // The same answer is wanted by every route: an aligned destination, an unaligned one, and a
    // file already held in memory. None of them may move the position from 500.
    EXPECT_EQ(loader->ReadBuf(m_buffer, 64), 0);
    EXPECT_EQ(loader->ReadBuf(m_buffer + 3, 64), 0);
    ASSERT_NE(loader->GetFileInBuffer(), nullptr);
    EXPECT_EQ(loader->ReadBuf(m_buffer + 3, 64), 0);
    EXPECT_EQ(loader->Tell(), 500u);

    // Counted from the current position this would give 510. The offset is taken as absolute, so
    // the position becomes 10 even though the call reports -1.
    EXPECT_EQ(loader->Seek(10, FILELOADER_SEEK_CUR), -1); // from the start whatever the mode
    EXPECT_EQ(loader->Tell(), 10u);
    EXPECT_TRUE(Logged("Seek> dvd seek only supports seek mode!"));
    EXPECT_EQ(loader->Seek(32, FILELOADER_SEEK_SET), 0);
    EXPECT_EQ(loader->ReadBuf(m_buffer, 4), 4);
    EXPECT_EQ(std::string(m_buffer, 4), Pattern(200).substr(32, 4));
}

TEST_F(FileLoaderTest, RecordsAndBigEndianInts)
{
    // The explicit length is needed because the data contains zero bytes, and a plain literal
    // would end at the first one.
    Write("ten.bin", std::string("\x01\x02\x03\x04\x80\x00\x00\x2a\x09\x0a", 10));
    auto loader = OpenFile("ten.bin");
    // The first byte in the file is the most significant, so 01 02 03 04 reads as 0x01020304.
    EXPECT_EQ(loader->ReadIntNoSwap(), 0x01020304);
    EXPECT_EQ(loader->ReadIntNoSwap(), int(0x8000002a));
    // A short read gives 0, which looks the same as a stored zero; callers have to know how many
    // integers the file holds.
    EXPECT_EQ(loader->ReadIntNoSwap(), 0); // two bytes left
    EXPECT_EQ(loader->Seek(0, FILELOADER_SEEK_SET), 0);
    // The result counts whole records, not bytes: ten bytes hold two records of 4, and the two
    // left over make none.
    EXPECT_EQ(loader->Read(m_buffer, 4, 3), 2);
    EXPECT_EQ(loader->Read(m_buffer, 4, 3), 0);
}

TEST_F(FileLoaderTest, LinesEndWithLfCrLfOrCr)
{
    using Lines_ = std::vector<std::string>;
    // A terminator ends a line and does not open another, so "one\ntwo\n" has two lines and "\n"
    // has one empty line. CR LF counts as one end, but LF CR counts as two, which puts an empty
    // line between b and c.
    struct Case
    {
        std::string content;
        Lines_ lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\rtwo\rthree", {"one", "two", "three"}}, // no character after a bare CR is lost
        {"one\r\rtwo\r", {"one", "", "two"}},
        {"a\r\n\r\nb\n\rc", {"a", "", "b", "", "c"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases)
    {
        // PrintToString escapes the control characters, so a failing case shows which line ends it
        // used.
        SCOPED_TRACE(testing::PrintToString(c.content));
        EXPECT_EQ(Lines(c.content), c.lines);
    }
}

TEST_F(FileLoaderTest, LongLinesAreCutAndTheNextLineFollows)
{
    // A capacity of 4 keeps three characters and the terminator. The rest of the long line, "def",
    // is discarded instead of coming back as a line of its own.
    EXPECT_EQ(Lines("abcdef\nxy\nabcd", 4), (std::vector<std::string>{"abc", "xy", "abc"}));
    // The need in the message is the length of the line without its terminator: 6 for "abcdef" and
    // 4 for "abcd".
    EXPECT_TRUE(
        Logged("Only partial buffer will be sotred, please make the read buffer bigger, now it's 4 and we "
               "need 6"));
    EXPECT_TRUE(
        Logged("Only partial buffer will be sotred, please make the read buffer bigger, now it's 4 and we "
               "need 4"));
}

TEST_F(FileLoaderTest, WholeFileBufferEndsWithTwoZeroBytes)
{
    // The sizes sit on and around the 32-byte unit. At 32 and 64 the last unit is full, so the two
    // zero bytes need room beyond it.
    for (size_t size : {1, 31, 32, 33, 64, 100})
    {
        SCOPED_TRACE(size);
        Write("whole.bin", Pattern(size));
        auto loader = OpenFile("whole.bin");
        char* buffer = loader->GetFileInBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::string(buffer, size), Pattern(size));
        EXPECT_EQ(buffer[size], 0);
        EXPECT_EQ(buffer[size + 1], 0);
        // Loading the buffer does not move the read position, and a second request returns the
        // same memory.
        EXPECT_EQ(loader->Tell(), 0u);
        EXPECT_EQ(loader->GetFileInBuffer(), buffer);
    }
    Write("empty.bin", "");
    auto empty = OpenFile("empty.bin");
    // An empty file opens normally but has no buffer; callers must handle null even after a
    // successful open.
    EXPECT_EQ(empty->GetFileInBuffer(), nullptr);
    EXPECT_EQ(empty->GetUnicodeTextFileBuffer(), nullptr);
    EXPECT_FALSE(empty->CopyFileToBuffer(m_buffer, 64));
}

TEST_F(FileLoaderTest, BufferReadsAfterReadLineCopyFromTheFileNotTheCursor)
{
    const std::string content = "first\nsecond\nthird";
    Write("text.txt", content);
    auto loader = OpenFile("text.txt");
    char line[32];
    ASSERT_NE(loader->ReadLine(line, 32), nullptr);
    // ReadLine has already brought the file into memory and moved its cursor to the second line.
    // Eight bytes from offset 4 must be "t\nsecond", counted from the start of the file.
    ASSERT_EQ(loader->Seek(4, FILELOADER_SEEK_SET), 0);
    EXPECT_EQ(loader->ReadBuf(m_buffer, 8), 8);
    EXPECT_EQ(std::string(m_buffer, 8), content.substr(4, 8));

    while (loader->ReadLine(line, 32))
    {
    }
    EXPECT_EQ(loader->GetFileInBuffer(), nullptr); // the cursor has passed the end
    // Going back to the start makes the buffered data available again after the lines ran out.
    ASSERT_EQ(loader->Seek(0, FILELOADER_SEEK_SET), 0);
    EXPECT_EQ(loader->ReadBuf(m_buffer + 1, 5), 5);
    EXPECT_EQ(std::string(m_buffer + 1, 5), "first");
    // The copy gets exactly the size of the content, so the zero fill supplies the terminator for
    // the string comparison.
    memset(m_buffer, 0, sizeof m_buffer);
    EXPECT_TRUE(loader->CopyFileToBuffer(m_buffer, int(content.size())));
    EXPECT_EQ(std::string(m_buffer), content);
    EXPECT_TRUE(
        Logged("CopyFileToBuffer> Copying file to external buffer, but file was already in buffer. Check if "
               "this is really needed"));
}

TEST_F(FileLoaderTest, CopyFileToBufferChecksTheCapacity)
{
    const std::string content = Pattern(40);
    Write("copy.bin", content);
    auto loader = OpenFile("copy.bin");
    memset(m_buffer, '#', sizeof m_buffer);
    // One byte too few is refused before anything is written. An exact fit works although 40 is
    // not a multiple of 32, and the file is not kept in memory.
    EXPECT_FALSE(loader->CopyFileToBuffer(m_buffer, 39));
    EXPECT_EQ(m_buffer[0], '#');
    EXPECT_TRUE(loader->CopyFileToBuffer(m_buffer, 40));
    EXPECT_EQ(std::string(m_buffer, 40), content);
    EXPECT_EQ(loader->m_fileBuffer, nullptr);
}

TEST_F(FileLoaderTest, WideTextIsSwappedToBigEndianUnits)
{
    // "Hé€" as little-endian UTF-16, then one odd byte.
    Write("wide.txt", std::string("H\0\xe9\0\xac\x20\x7f", 7));
    auto loader = OpenFile("wide.txt");
    auto* bytes = reinterpret_cast<unsigned char*>(loader->GetUnicodeTextFileBuffer());
    ASSERT_NE(bytes, nullptr);
    // Units are put together byte by byte, so the check does not depend on the byte order of the
    // machine. The file holds AC 20, and after the swap 20 AC reads as 0x20AC.
    auto unit = [&](int i) { return (bytes[2 * i] << 8) | bytes[2 * i + 1]; };
    EXPECT_EQ(unit(0), 'H');
    EXPECT_EQ(unit(1), 0xE9);
    EXPECT_EQ(unit(2), 0x20AC);
    EXPECT_EQ(bytes[6], 0x7f); // the odd byte is left alone
    EXPECT_EQ(bytes[7], 0);
    EXPECT_EQ(bytes[8], 0);
    // The swap happens in place on each call, so a second call restores the file's order in the
    // same memory. Ask for the wide text once and keep the pointer.
    loader->GetUnicodeTextFileBuffer();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 7), std::string("H\0\xe9\0\xac\x20\x7f", 7));
}

TEST_F(FileLoaderTest, ClosedLoaderGivesNeutralResults)
{
    Write("x.txt", "x");
    auto loader = OpenFile("x.txt");
    // The buffer is loaded first so that Close has something to drop; afterwards it must no longer
    // be handed out. Closing twice is allowed.
    ASSERT_NE(loader->GetFileInBuffer(), nullptr);
    loader->Close();
    loader->Close();
    char line[8] = "keep";
    EXPECT_FALSE(loader->IsLoaded());
    EXPECT_TRUE(loader->IsEof());
    EXPECT_EQ(loader->GetFileSize(), 0u);
    EXPECT_EQ(loader->ReadBuf(m_buffer, 4), -1);
    EXPECT_EQ(loader->Read(m_buffer, 1, 4), -1);
    EXPECT_EQ(loader->ReadLine(line, 8), nullptr);
    EXPECT_EQ(loader->GetFileInBuffer(), nullptr);
}

TEST_F(FileLoaderTest, MissingContentFilePausesTheGameAndReturnsToTheMenu)
{
    Write("data/there.txt", "x");
    // This file really exists beside the disc root, so the cases that point to it fail because of
    // where it is, not because it is absent.
    std::ofstream(m_top / "outside.txt") << "secret";
    const std::string absolute = (m_top / "outside.txt").string();
    struct Case
    {
        const char* path;
        const char* opened; // the full path as the loader tried it
    } cases[] = {
        {"data/missing.txt", "data/missing.txt"},
        {"../outside.txt", "../outside.txt"},
        {"data/../../outside.txt", "data/../../outside.txt"},
        {"dev:/outside.txt", "dev:/outside.txt"},
        {absolute.c_str(), absolute.c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        s_leaves.clear();
        s_pauses = 0;
        ClearLog();
        // OpenFile is not used here because it expects the open to succeed.
        std::unique_ptr<FILELOADER> loader(FILELOADERCreator());
        // Open returns only because the leave handler of the fixture records the request and comes
        // back. The death test at the end covers the path without that handler.
        EXPECT_FALSE(loader->Open(c.path, false));
        EXPECT_FALSE(loader->IsLoaded());
        EXPECT_EQ(s_leaves, std::vector<HostLeaveKind>{HOSTLEAVE_RETURN_TO_MENU});
        EXPECT_EQ(s_pauses, 1);
        EXPECT_TRUE(Logged(std::string("FILELOADER could not load ") + c.opened));
        EXPECT_TRUE(Logged(std::string("The game couldn't load a content file: ") + c.opened +
                           ". In non-dev mode, this will make the game exit"));
    }
}

TEST_F(FileLoaderTest, BareHandlerIsNotReadyAndRefusesEverything)
{
    // The base handler supplies fallback answers only: false, -1 or 0, and for the four functions
    // listed below a log line that starts with the function's name.
    std::unique_ptr<FILEHANDLERWII> bare(FILEHANDLERWIICreator());
    EXPECT_FALSE(bare->Init());
    EXPECT_EQ(bare->m_handlerType, FILEHANDLERWII::HANDLER_NONE);
    FILEHANDLERTYPE* handle = nullptr;
    EXPECT_FALSE(bare->Open("x", &handle));
    EXPECT_EQ(bare->Seek(nullptr, 0, 0), -1);
    EXPECT_EQ(bare->Read(nullptr, m_buffer, 32, 0), -1);
    EXPECT_FALSE(bare->FileExists("x"));
    EXPECT_EQ(bare->ReadDir(nullptr, nullptr), 0);
    for (const char* name : {"Seek", "Read", "FileExists", "ReadDir"})
        EXPECT_TRUE(Logged(std::string(name) + "> Do your own implementation for this!")) << name;
}

TEST(FileLoaderDeathTest, MissingContentFileEndsTheProcessThroughTheMenuWithAFailureStatus)
{
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a fork.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // No fixture is used, so no leave handler steps in and the child has to set up its own file
    // handler. Should Open return, status 99 differs from the expected one and the test fails.
    EXPECT_EXIT(
        {
            g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
            g_fileHandlerWii->Init();
            FILELOADER loader;
            loader.Open("data/surely/not/there.kxr", false);
            fprintf(stderr, "returned from the fatal load path\n");
            _Exit(99);
        },
        testing::ExitedWithCode(HOSTEXIT_CONTENT_MISSING), "OSReturnToMenu");
}
} // namespace
