// The file system paths: ".." folding, existence and size below the game path, and the search of data
// folders.
#include <algorithm>
#include <set>

#include "DiscFixture.h"
#include "resources/FileSystem.h"

namespace
{
class FileSystemTest : public DiscFixture
{
protected:
    void SetUp() override
    {
        DiscFixture::SetUp();
        g_fileSystem = FILESYSTEMCreator();
    }
    void TearDown() override
    {
        // The test owns the global file system. It is deleted before the disc fixture is torn
        // down, and the pointer is cleared so that nothing reaches the deleted object.
        delete g_fileSystem;
        g_fileSystem = nullptr;
        DiscFixture::TearDown();
    }

    std::vector<std::string> Find(const char* pattern, const char* suffix = nullptr, int* count = nullptr)
    {
        std::vector<std::string> found;
        // The callback captures nothing, so the result vector travels through the user pointer.
        // The returned number is kept apart from the collected paths so that tests can compare the
        // two.
        int reported = g_fileSystem->FindDataFiles(
            pattern, suffix,
            [](void* user, const char* path)
            { static_cast<std::vector<std::string>*>(user)->push_back(path); },
            &found, false);
        if (count)
            *count = reported;
        // Sorting keeps the expectations independent of the order in which folders are walked.
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(FileSystemTest, RemoveRelativePathsFoldsParentSegments)
{
    // Each ".." removes the folder before it and keeps the separator style of the path. A run of
    // them is judged as a whole: "a/b/../../../x" climbs three levels with only two folders to
    // remove, so it fails and stays as it was.
    struct Case
    {
        const char* path;
        const char* folded;
        bool ok;
    } cases[] = {
        {"data/art/../gui/x.tga", "data/gui/x.tga", true},
        {"data/a/b/../../c", "data/c", true},
        {"a/../b", "b", true},
        {"a/b/../c", "a/c", true},
        {"data\\art\\..\\gui\\x.tga", "data\\gui\\x.tga", true},
        {"/a/../b", "/b", true},
        {"a/b/..", "a/b/..", true}, // a final ".." without a separator stays
        {"a/./b", "a/./b", true},
        {"a/./../b", "b", true}, // "./" names no folder
        {"a//../b", "b", true},
        {"a/b/../../../x", "a/b/../../../x", false},
        {"../x", "../x", false},
        {"a/../../b", "a/../../b", false},
        {"../a/b/../c", "../a/c", false}, // the pair folded before the failure stays folded
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Without this, a message from an earlier row could answer for the current one.
        ClearLog();
        FIXEDSTRING<512, char> path(c.path);
        EXPECT_EQ(FILESYSTEM::RemoveRelativePaths(&path), c.ok);
        EXPECT_STREQ(path.S(), c.folded);
        // The check works both ways: a success must not log the message. The message shows the
        // path after any folding, so the last row logs "../a/c" and not its input.
        EXPECT_EQ(Logged(std::string("invalid path, has more '..' than folders! ") + c.folded), !c.ok);
    }
}

TEST_F(FileSystemTest, ExistsAndSizeReadBelowTheGamePath)
{
    Write("data/Art/Logo.TGA", std::string(70, 'x'));
    // An empty file exists and has size 0, the same size that is reported for a missing file. Only
    // Exists tells the two apart.
    Write("SKU_NOE", "");
    Write("game/data/y.txt", "yy");

    EXPECT_TRUE(g_fileSystem->Exists("data/art/logo.tga"));
    EXPECT_TRUE(g_fileSystem->Exists("data\\gui\\..\\art\\logo.tga"));
    EXPECT_TRUE(g_fileSystem->Exists("SKU_NOE"));
    EXPECT_FALSE(g_fileSystem->Exists("SKU_NOA"));
    EXPECT_EQ(g_fileSystem->GetFileSize("DATA\\ART\\LOGO.TGA"), 70u);
    EXPECT_EQ(g_fileSystem->GetFileSize("data/none.tga"), 0u);
    EXPECT_EQ(g_fileSystem->GetFileModifiedTime("data/art/logo.tga"), 0);
    EXPECT_TRUE(Logged("GetFileModifiedTime> you can't use this function on WII"));

    // The game path is read at each call, so the existing object follows the change at once.
    // "data/art/logo.tga" now means "game/data/art/logo.tga", which is not there.
    strcpy(APP::m_gamePath, "game/");
    EXPECT_TRUE(g_fileSystem->Exists("data/y.txt"));
    EXPECT_EQ(g_fileSystem->GetFileSize("data/y.txt"), 2u);
    EXPECT_FALSE(g_fileSystem->Exists("data/art/logo.tga"));
    // Climbing above the game path stays on the disc.
    EXPECT_TRUE(g_fileSystem->Exists("../data/art/logo.tga"));
}

TEST_F(FileSystemTest, NoPathLeavesTheDiscRoot)
{
    std::ofstream(m_top / "outside.txt") << "secret";
    // The name of the link has no ".." and lies inside the root, so checking the text of the path
    // is not enough; the target of the link counts.
    std::filesystem::create_symlink(m_top / "outside.txt", m_root / "link.txt");
    const std::string absolute = (m_top / "outside.txt").string();
    for (const char* path : {"../outside.txt", "a/../../outside.txt", absolute.c_str(), "dvd:outside.txt",
                             "..\\outside.txt", "link.txt"})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(g_fileSystem->Exists(path));
        EXPECT_EQ(g_fileSystem->GetFileSize(path), 0u);
    }
    EXPECT_TRUE(Logged("invalid path, has more '..' than folders! ../outside.txt"));
}

TEST_F(FileSystemTest, ExistsAnswersFalseWithTheArchiveHandler)
{
    Write("data/x.txt", "x");
    // The file is on the disc, yet with this handler type the answer is false and a warning is
    // logged.
    g_fileHandlerWii->m_handlerType = FILEHANDLERWII::HANDLER_CNT;
    EXPECT_FALSE(g_fileSystem->Exists("data/x.txt"));
    EXPECT_TRUE(
        Logged("ExistsFileOnDisk> WARNING! ATTEMPT TO CHECK IF FILE EXISTS FROM DISK, WITHOUT USING PACK!. "
               "TRY TO DON'T PASS THE 32 FILES LIMIT, THIS CAN BE AN TCR FAIL!"));
}

TEST_F(FileSystemTest, FindDataFilesWalksSubFoldersInLowerCaseAndSkipsDotFolders)
{
    Write("data/scripts/x.kvn", "x");
    // Sub and sub differ only in case, and files from both are reported under "data/scripts/sub/".
    Write("data/scripts/Sub/Y.KVN", "y");
    Write("data/scripts/sub/deeper/z.lua", "z");
    Write("data/scripts/.svn/entries", "hidden");
    Write("data/scripts/sub/.git/HEAD", "hidden");
    Write("data/other/w.kvn", "w");

    int count = 0;
    EXPECT_EQ(Find("data/scripts/", nullptr, &count),
              (std::vector<std::string>{"data/scripts/sub/deeper/z.lua", "data/scripts/sub/y.kvn",
                                        "data/scripts/x.kvn"}));
    EXPECT_EQ(count, 3);
    // The folder and the suffix both match whatever their case, while the reported paths stay in
    // lower case.
    EXPECT_EQ(Find("DATA/Scripts/", ".KVN"),
              (std::vector<std::string>{"data/scripts/sub/y.kvn", "data/scripts/x.kvn"}));
    // Text after the last slash is a prefix for file names, and it applies in sub-folders too: "y"
    // finds y.kvn one level down.
    EXPECT_EQ(Find("data/scripts/y"), (std::vector<std::string>{"data/scripts/sub/y.kvn"}));
    EXPECT_EQ(Find("data/missing/", nullptr, &count), std::vector<std::string>{});
    // The variable still held 3 from the first search, so the 0 comes from this call. A missing
    // folder is an empty result.
    EXPECT_EQ(count, 0);

    strcpy(APP::m_gamePath, "data/");
    // Reported paths leave out the game path, so they can be passed back to the file system as
    // they are.
    EXPECT_EQ(Find("other/"), (std::vector<std::string>{"other/w.kvn"}));
}

TEST_F(FileSystemTest, FindDataFilesDoesNotFollowLinksOutOfTheRoot)
{
    Write("data/scripts/x.kvn", "x");
    std::filesystem::create_directories(m_top / "elsewhere");
    std::ofstream(m_top / "elsewhere/secret.kvn") << "secret";
    std::filesystem::create_directory_symlink(m_top / "elsewhere", m_root / "data/scripts/linked");
    // If the link were followed, "data/scripts/linked/secret.kvn" would be listed as well.
    EXPECT_EQ(Find("data/scripts/"), (std::vector<std::string>{"data/scripts/x.kvn"}));
}
} // namespace
