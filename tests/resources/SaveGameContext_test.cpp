// Save contexts on a temporary internal storage: the game's save and load, the result of every storage
// failure at its callback, the worker pool, delivery order, and saves cut by a power failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>

#include "StorageFixture.h"
#include "platform/LogRecorder.h"
#include "host/HostClock.h"
#include "host/HostDisc.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/KorvanError.h"
#include "sc/SC.h"

using SaveGameContextTest = StorageFixture;

TEST_F(SaveGameContextTest, SaveThenLoadInANewRun)
{
    const std::vector<uint8_t> record = Bytes(5648, 3);
    const wchar_t* title = _GAME_DATA_WII_TITLE_;
    _GAME_DATA_WII_TITLE_ = L"Test";
    {
        RecordingContext context;
        ASSERT_EQ(context.Save(record), SGC_ERROR_NONE);
        for (const Completion& c : context.m_done)
            EXPECT_EQ(c.thread, std::this_thread::get_id()) << c.kind;
    }
    // On storage: the index of the example (one content, one file), the file under its hashed name and the
    // banner moved into the save folder.
    std::vector<uint8_t> index = ReadHost(Home() / "ENTRY.DIR");
    ASSERT_EQ(index.size(), 285u);
    EXPECT_EQ(std::vector<uint8_t>(index.begin() + 17, index.begin() + 21),
              (std::vector<uint8_t>{0x04, 0xAC, 0xE7, 0x6C}));
    EXPECT_EQ(ReadHost(Home() / "02295829.864"), record);
    // The banner: signature, flags, the game's title as big-endian 16-bit units from offset 0x20.
    std::vector<uint8_t> banner = ReadHost(Home() / "banner.bin");
    ASSERT_EQ(banner.size(), NANDBannerSize(1));
    EXPECT_EQ(std::string(banner.begin(), banner.begin() + 4), "WIBN");
    EXPECT_EQ(banner[7], 0x10);
    EXPECT_EQ(std::vector<uint8_t>(banner.begin() + 0x20, banner.begin() + 0x26),
              (std::vector<uint8_t>{0, 'T', 0, 'e', 0, 's'}));
    EXPECT_EQ(banner[0x2B], 0) << "the title ends after its four units";
    EXPECT_FALSE(std::filesystem::exists(m_root / "tmp" / "banner.bin"));
    _GAME_DATA_WII_TITLE_ = title;

    StartOfRun();
    RecordingContext next;
    Completion read = next.Load();
    EXPECT_EQ(read.error, SGC_ERROR_NONE);
    EXPECT_EQ(read.data, record);
}

TEST_F(SaveGameContextTest, RequestsAreAnsweredAtOnceOrOnePerFrameInOrder)
{
    RecordingContext context;
    ASSERT_EQ(context.Save(Bytes(64, 1)), SGC_ERROR_NONE);
    context.m_done.clear();
    context.m_requests = 0;

    // Unknown contents and files, a second mount, an existing content name: answered inside the request.
    context.MountContent(42, nullptr);
    context.UnmountContent(42, nullptr);
    context.ReadFromFile(42, 1, nullptr);
    context.NewContent(L"TriviaData \r\n", L"x", nullptr, 0);
    ASSERT_EQ(context.m_done.size(), 4u);
    EXPECT_EQ(context.m_done[0].error, SGC_ERROR_NO_CONTENT);
    EXPECT_EQ(context.m_done[0].id, -1);
    EXPECT_EQ(context.m_done[1].error, SGC_ERROR_NO_CONTENT);
    EXPECT_EQ(context.m_done[2].error, SGC_ERROR_NO_CONTENT);
    EXPECT_EQ(context.m_done[3].error, SGC_ERROR_CONTENT_EXISTS);

    // The index is in sync now: list and mount finish without a worker, delivered one per frame in order.
    context.LoadContents(nullptr);
    int contentId = context.GetContent(L"TriviaData", 0)->m_contentId;
    context.MountContent(contentId, nullptr);
    SAVEGAMECONTEXT::SaveGameContextSteps();
    ASSERT_EQ(context.m_done.size(), 5u);
    EXPECT_EQ(context.m_done[4].kind, "list");
    SAVEGAMECONTEXT::SaveGameContextSteps();
    ASSERT_EQ(context.m_done.size(), 6u);
    EXPECT_EQ(context.m_done[5].kind, "mount");
    int fileId = RecordingContext::FileId(context.m_done[5]);
    ASSERT_GE(fileId, 1);

    context.MountContent(contentId, nullptr);
    EXPECT_EQ(context.m_done.back().error, SGC_ERROR_ALREADY_MOUNTED);
    EXPECT_EQ(context.m_done.back().id, contentId);
    context.ReadFromFile(contentId, fileId + 5, nullptr);
    EXPECT_EQ(context.m_done.back().error, SGC_ERROR_NO_FILE);
    context.WriteToFile(contentId, SAVEGAMEFILEDATA{L"none", nullptr, 0, fileId + 5}, nullptr);
    EXPECT_EQ(context.m_done.back().error, SGC_ERROR_NO_FILE);
    context.CreateNewFile(contentId, SAVEGAMEFILEDATA{L"trivia.bin", nullptr, 0, 0}, nullptr);
    EXPECT_EQ(context.m_done.back().error, SGC_ERROR_CONTENT_EXISTS);

    // A read right after a write is served from memory, at once.
    std::vector<uint8_t> fresh = Bytes(100, 9);
    context.WriteToFile(contentId, SAVEGAMEFILEDATA{nullptr, fresh.data(), uint32_t(fresh.size()), fileId},
                        nullptr);
    size_t before = context.m_done.size();
    context.ReadFromFile(contentId, fileId, nullptr);
    ASSERT_EQ(context.m_done.size(), before + 1);
    EXPECT_EQ(context.m_done.back().error, SGC_ERROR_NONE);
    EXPECT_EQ(context.m_done.back().data, fresh);
    ASSERT_TRUE(context.WaitFor(before + 2));
    EXPECT_EQ(context.m_done[before + 1].kind, "write");
    EXPECT_FALSE(SAVEGAMECONTEXT::AreAnyActionsPending());
}

TEST_F(SaveGameContextTest, FourBusyWorkersAnswerTheFifthAtOnce)
{
    RecordingContext context;
    // Holding the storage lock keeps every worker busy.
    OSLockMutex(&SGC_ACTIONDATA::m_CriticalSection);
    for (int i = 0; i < 4; ++i)
        context.LoadContents(nullptr);
    EXPECT_EQ(g_Wii_ThreadFlags, 15u);
    EXPECT_TRUE(context.m_done.empty());
    context.LoadContents(nullptr);
    ASSERT_EQ(context.m_done.size(), 1u);
    EXPECT_EQ(context.m_done[0].error, SGC_ERROR_NO_THREAD);
    EXPECT_EQ(context.m_actions.size(), 4u);
    OSUnlockMutex(&SGC_ACTIONDATA::m_CriticalSection);

    ASSERT_TRUE(context.WaitFor(5));
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(context.m_done[i].error, SGC_ERROR_NONE);
    EXPECT_EQ(g_Wii_ThreadFlags, 0u);
}

// A context made away while its worker is still at the storage waits for the worker, which uses the context's
// contents, to end before anything is freed.
TEST_F(SaveGameContextTest, AContextMadeAwayWaitsForItsBusyWorker)
{
    auto* context = new RecordingContext;
    OSLockMutex(&SGC_ACTIONDATA::m_CriticalSection);
    context->LoadContents(nullptr);
    ASSERT_EQ(g_Wii_ThreadFlags, 1u);
    std::atomic<bool> deleted{false};
    std::thread remover(
        [&]
        {
            delete context;
            deleted = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(deleted) << "the worker holds the context";
    OSUnlockMutex(&SGC_ACTIONDATA::m_CriticalSection);
    remover.join();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(g_Wii_ThreadFlags, 0u);
}

// On the virtual clock a frame takes no time, so the frame that looks for a worker's answer waits for it: a
// headless run sees it at the same frame however slow the host. A worker held past the bound does not hold
// the frame for ever.
TEST_F(SaveGameContextTest, OnTheVirtualClockTheFrameThatLooksWaitsForTheWorker)
{
    HostClockSetVirtual(true);
    {
        // The worker starts while the storage lock is held, and is let go just before the frame looks.
        RecordingContext context;
        OSLockMutex(&SGC_ACTIONDATA::m_CriticalSection);
        context.LoadContents(nullptr);
        OSUnlockMutex(&SGC_ACTIONDATA::m_CriticalSection);
        SAVEGAMECONTEXT::SaveGameContextSteps();
        ASSERT_EQ(context.m_done.size(), 1u) << "answered in the first frame";
        EXPECT_EQ(context.m_done[0].kind, "list");
        EXPECT_EQ(context.m_done[0].error, SGC_ERROR_NONE);
    }
    StartOfRun();
    {
        // Held through the frame: the frame goes on after the bound, the answer comes in a later one.
        RecordingContext context;
        OSLockMutex(&SGC_ACTIONDATA::m_CriticalSection);
        context.LoadContents(nullptr);
        const auto before = std::chrono::steady_clock::now();
        SAVEGAMECONTEXT::SaveGameContextSteps();
        const auto frame = std::chrono::steady_clock::now() - before;
        OSUnlockMutex(&SGC_ACTIONDATA::m_CriticalSection);
        EXPECT_TRUE(context.m_done.empty());
        EXPECT_GE(frame, std::chrono::milliseconds(HOSTCLOCK_VIRTUAL_WAIT_MS));
        EXPECT_TRUE(context.WaitFor(1));
    }
    HostClockSetVirtual(false);
}

// Each storage failure, injected into the call that meets it, reaches the right callback with its result.
TEST_F(SaveGameContextTest, StorageResultsReachTheirCallbacks)
{
    const std::vector<uint8_t> record = Bytes(300, 5);
    {
        RecordingContext context;
        ASSERT_EQ(context.Save(record), SGC_ERROR_NONE);
    }
    struct Case
    {
        const char* what;
        HostNandCall call;
        int32_t result;
        SGC_ERROR expected;
        int fatalMessage; // the system message on the fatal-error screen, or -1
    };
    const Case reads[] = {
        {"ECC failure", HOSTNAND_READ, NAND_RESULT_ECC_CRIT, SGC_ERROR_CORRUPT, -1},
        {"authentication", HOSTNAND_OPEN, NAND_RESULT_AUTHENTICATION, SGC_ERROR_CORRUPT, -1},
        {"busy", HOSTNAND_READ, NAND_RESULT_BUSY, SGC_ERROR_STORAGE, -1},
        {"no such file", HOSTNAND_GETTYPE, NAND_RESULT_NOEXISTS, SGC_ERROR_STORAGE, -1},
        {"corrupt", HOSTNAND_READ, NAND_RESULT_CORRUPT, SGC_ERROR_STORAGE, WIIERROR_NAND_CORRUPT},
        {"unknown", HOSTNAND_GETLENGTH, NAND_RESULT_UNKNOWN, SGC_ERROR_STORAGE, WIIERROR_NAND_UNKNOWN},
    };
    for (const Case& c : reads)
    {
        StartOfRun();
        Fatals().clear();
        RecordingContext context;
        context.LoadContents(nullptr);
        const Completion listed = context.Await();
        ASSERT_EQ(listed.names.size(), 1u) << c.what;
        context.MountContent(listed.ids[0], nullptr);
        int fileId = RecordingContext::FileId(context.Await());
        HostNandFailCall(c.call, c.result);
        context.ReadFromFile(listed.ids[0], fileId, nullptr);
        const Completion read = context.Await();
        HostNandResetFaults();
        EXPECT_EQ(read.kind, "read") << c.what;
        EXPECT_EQ(read.error, c.expected) << c.what;
        EXPECT_TRUE(read.data.empty()) << c.what;
        std::vector<std::string> fatals = FatalMessages();
        if (c.fatalMessage < 0)
        {
            EXPECT_TRUE(fatals.empty()) << c.what;
        }
        else
        {
            ASSERT_EQ(fatals.size(), 1u) << c.what;
            EXPECT_EQ(fatals[0], std::string("OSFatal> ") +
                                     GetLocalizedErrorMessage(WIIERRORMESSAGES(c.fatalMessage), 1))
                << c.what;
        }
    }

    // No room for the files of an unmount: 34 at the unmount's callback.
    StartOfRun();
    RecordingContext context;
    HostNandSetFreeSpace(0, 0);
    EXPECT_EQ(context.Save(Bytes(40000, 1)), SGC_ERROR_NO_SPACE);
    EXPECT_EQ(context.m_done.back().kind, "unmount");
}

// A failed write at unmount keeps the content mounted with its data and reports the failure, even on the
// run's first unmount, whose banner step succeeds; the next unmount writes again.
TEST_F(SaveGameContextTest, AFailedUnmountKeepsTheDataAndReportsTheError)
{
    const std::vector<uint8_t> record = Bytes(2000, 11);
    RecordingContext context;
    // The first write is the new content's index; the second is the file's at unmount.
    HostNandFailCall(HOSTNAND_WRITE, NAND_RESULT_BUSY, 1);
    EXPECT_EQ(context.Save(record), SGC_ERROR_STORAGE);
    EXPECT_TRUE(SGC_ACTIONDATA::s_BannerFileHasBeenReWritten);

    SAVEGAMECONTENT* content = context.GetContent(L"TriviaData", 0);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->m_mounted);
    ASSERT_EQ(content->m_files.size(), 1u);
    const SAVEGAMEFILE* file = content->m_files.begin()->second;
    EXPECT_EQ(std::vector<uint8_t>(file->m_data, file->m_data + file->m_dataSize), record);

    context.UnmountContent(content->m_contentId, nullptr);
    EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
    EXPECT_EQ(ReadHost(Home() / "02295829.864"), record);
}

namespace
{
// An index of `count` contents named content0, content1, ... written to the save folder; its bytes.
std::vector<uint8_t> WriteCrowdedIndex(const std::filesystem::path& home, int count)
{
    VFS_EntryFile crowded;
    for (int i = 0; i < count; ++i)
        crowded.m_contents.push_back(VFS_Content(("content" + std::to_string(i)).c_str()));
    std::vector<uint8_t> image(crowded.GetBufferSize());
    crowded.WriteToBuffer(image.data());
    std::filesystem::create_directories(home);
    std::ofstream(home / "ENTRY.DIR", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return image;
}

std::string StorageName(const wchar_t* content, const wchar_t* file)
{
    std::string name;
    Get_VFS_HashName(name, content, file);
    return name;
}
} // namespace

// An index listing more contents than a list holds is refused as corrupt: the list answers 14, and neither
// a new content nor an unmount writes over it.
TEST_F(SaveGameContextTest, AnIndexOfMoreContentsThanAListHoldsIsRefusedAndKept)
{
    const std::vector<uint8_t> image = WriteCrowdedIndex(Home(), 65);
    RecordingContext context;
    context.LoadContents(nullptr);
    const Completion listed = context.Await();
    EXPECT_EQ(listed.error, SGC_ERROR_CORRUPT);
    EXPECT_TRUE(listed.names.empty());

    // The game's save: the new content's index is not written...
    EXPECT_EQ(context.Save(Bytes(10, 2)), SGC_ERROR_CORRUPT);
    SAVEGAMECONTENT* content = context.GetContent(L"TriviaData", 0);
    ASSERT_NE(content, nullptr);
    // ...nor is the index read by a mount used, nor are its files or the index written by the unmount.
    context.MountContent(content->m_contentId, nullptr);
    EXPECT_EQ(context.Await().error, SGC_ERROR_CORRUPT);
    std::vector<uint8_t> record = Bytes(10, 2);
    context.CreateNewFile(content->m_contentId,
                          SAVEGAMEFILEDATA{L"trivia.bin", record.data(), uint32_t(record.size()), 0},
                          nullptr);
    EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
    context.UnmountContent(content->m_contentId, nullptr);
    EXPECT_EQ(context.Await().error, SGC_ERROR_CORRUPT);
    EXPECT_EQ(ReadHost(Home() / "ENTRY.DIR"), image);
    EXPECT_FALSE(std::filesystem::exists(Home() / StorageName(L"TriviaData", L"trivia.bin")));
}

// An index of as many contents as a list holds lists them all and takes no further content.
TEST_F(SaveGameContextTest, AFullIndexListsEveryContentAndTakesNoMore)
{
    const std::vector<uint8_t> image = WriteCrowdedIndex(Home(), SGC_ACTIONDATA::MAX_LISTED_CONTENTS);
    RecordingContext context;
    context.LoadContents(nullptr);
    const Completion listed = context.Await();
    EXPECT_EQ(listed.error, SGC_ERROR_NONE);
    ASSERT_EQ(listed.names.size(), size_t(SGC_ACTIONDATA::MAX_LISTED_CONTENTS));
    EXPECT_EQ(listed.names.back(), L"content63");
    context.NewContent(L"TriviaData", L"TriviaData", nullptr, 0);
    EXPECT_EQ(context.Await().error, SGC_ERROR_NO_SPACE);
    EXPECT_EQ(context.GetContent(L"TriviaData", 0), nullptr);
    EXPECT_EQ(ReadHost(Home() / "ENTRY.DIR"), image);
}

// Two contents changed in turn: the mount of the second does not read the index over the first's change, and
// each unmount writes its own content, even the one that comes after the other's unmount brought the index
// in sync.
TEST_F(SaveGameContextTest, EveryUnmountWritesWhatItsContentChanged)
{
    const std::vector<uint8_t> first = Bytes(300, 1);
    const std::vector<uint8_t> second = Bytes(200, 2);
    {
        RecordingContext context;
        context.LoadContents(nullptr);
        context.Await();
        context.NewContent(L"First", L"First", nullptr, 0);
        const int a = context.Await().id;
        context.NewContent(L"Second", L"Second", nullptr, 0);
        const int b = context.Await().id;
        context.MountContent(a, nullptr);
        EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
        context.CreateNewFile(
            a, SAVEGAMEFILEDATA{L"a.bin", const_cast<uint8_t*>(first.data()), uint32_t(first.size()), 0},
            nullptr);
        EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
        context.MountContent(b, nullptr);
        EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
        context.CreateNewFile(
            b, SAVEGAMEFILEDATA{L"b.bin", const_cast<uint8_t*>(second.data()), uint32_t(second.size()), 0},
            nullptr);
        EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
        context.UnmountContent(b, nullptr);
        EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
        context.UnmountContent(a, nullptr);
        EXPECT_EQ(context.Await().error, SGC_ERROR_NONE);
    }
    EXPECT_EQ(ReadHost(Home() / StorageName(L"First", L"a.bin")), first);
    EXPECT_EQ(ReadHost(Home() / StorageName(L"Second", L"b.bin")), second);

    // The next run finds both files through the index.
    StartOfRun();
    RecordingContext next;
    next.LoadContents(nullptr);
    const Completion listed = next.Await();
    ASSERT_EQ(listed.names.size(), 2u);
    const std::vector<uint8_t>* expected[] = {&first, &second};
    for (size_t i = 0; i < 2; ++i)
    {
        next.MountContent(listed.ids[i], nullptr);
        const Completion mounted = next.Await();
        ASSERT_EQ(mounted.names.size(), 1u) << i;
        next.ReadFromFile(listed.ids[i], mounted.ids[0], nullptr);
        const Completion read = next.Await();
        EXPECT_EQ(read.error, SGC_ERROR_NONE) << i;
        EXPECT_EQ(read.data, *expected[listed.names[i] == L"First" ? 0 : 1]) << i;
    }
}

// Once a content's unmount is queued, its delivery deletes the content's files: reads, writes and new files
// asked for after it are refused at once (18, or 5 for a new file), and the unmount then completes.
TEST_F(SaveGameContextTest, AContentBeingUnmountedTakesNoFileRequests)
{
    const std::vector<uint8_t> record = Bytes(500, 6);
    {
        RecordingContext context;
        ASSERT_EQ(context.Save(record), SGC_ERROR_NONE);
    }
    for (bool changed : {false, true})
    {
        StartOfRun();
        RecordingContext context;
        context.LoadContents(nullptr);
        const int contentId = context.Await().ids.at(0);
        context.MountContent(contentId, nullptr);
        const int fileId = RecordingContext::FileId(context.Await());
        ASSERT_GE(fileId, 1);
        if (changed)
        {
            // The unmount then has storage work to do on its worker.
            context.WriteToFile(contentId,
                                SAVEGAMEFILEDATA{nullptr, const_cast<uint8_t*>(record.data()),
                                                 uint32_t(record.size()), fileId},
                                nullptr);
            context.Await();
        }
        context.UnmountContent(contentId, nullptr);
        const size_t before = context.m_done.size();
        context.ReadFromFile(contentId, fileId, nullptr);
        context.WriteToFile(
            contentId,
            SAVEGAMEFILEDATA{nullptr, const_cast<uint8_t*>(record.data()), uint32_t(record.size()), fileId},
            nullptr);
        context.CreateNewFile(
            contentId,
            SAVEGAMEFILEDATA{L"more.bin", const_cast<uint8_t*>(record.data()), uint32_t(record.size()), 0},
            nullptr);
        ASSERT_EQ(context.m_done.size(), before + 3) << changed;
        EXPECT_EQ(context.m_done[before].kind, "read");
        EXPECT_EQ(context.m_done[before].error, SGC_ERROR_NO_FILE);
        EXPECT_EQ(context.m_done[before + 1].error, SGC_ERROR_NO_FILE);
        EXPECT_EQ(context.m_done[before + 2].error, SGC_ERROR_NO_CONTENT);
        ASSERT_TRUE(context.WaitFor(before + 4));
        EXPECT_EQ(context.m_done[before + 3].kind, "unmount");
        EXPECT_EQ(context.m_done[before + 3].error, SGC_ERROR_NONE);
        EXPECT_FALSE(SAVEGAMECONTEXT::AreAnyActionsPending());
    }
    StartOfRun();
    RecordingContext after;
    EXPECT_EQ(after.Load().data, record);
}

// Failed storage calls name the call that failed, the file and the storage's result.
TEST_F(SaveGameContextTest, StorageFailuresAreLoggedWithTheirOwnMessages)
{
    struct Case
    {
        HostNandCall call;
        uint32_t skip; // the index's own open and close come first
        const char* line;
    };
    const Case writes[] = {
        {HOSTNAND_OPEN, 1,
         "NAND_WriteFileList> Could not open file trivia[02295829.864], ErrCode=NAND_RESULT_BUSY"},
        {HOSTNAND_WRITE, 1,
         "NAND_WriteFileList> File writting failed! trivia[02295829.864], ErrCode=NAND_RESULT_BUSY"},
        {HOSTNAND_CLOSE, 1,
         "NAND_WriteFileList> Could not close file trivia[02295829.864], ErrCode=NAND_RESULT_BUSY"},
    };
    for (const Case& c : writes)
    {
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        StartOfRun();
        HostNandResetFaults();
        LOGRECORDER log(HOSTLOG_ERROR);
        HostNandFailCall(c.call, NAND_RESULT_BUSY, c.skip);
        RecordingContext context;
        EXPECT_EQ(context.Save(Bytes(64, 3)), SGC_ERROR_STORAGE) << c.line;
        EXPECT_TRUE(log.SawLine(c.line)) << c.line;
        HostNandResetFaults();
    }

    // The index's length cannot be read, by a list and by a mount.
    {
        RecordingContext context;
        ASSERT_EQ(context.Save(Bytes(64, 3)), SGC_ERROR_NONE);
    }
    StartOfRun();
    LOGRECORDER log(HOSTLOG_ERROR);
    RecordingContext context;
    HostNandFailCall(HOSTNAND_GETLENGTH, NAND_RESULT_BUSY);
    context.LoadContents(nullptr);
    EXPECT_TRUE(context.Await().names.empty());
    EXPECT_TRUE(log.SawLine("FetchContents> Could not get file ENTRY.DIR length, ErrCode=NAND_RESULT_BUSY"));
    context.LoadContents(nullptr);
    const int contentId = context.Await().ids.at(0);
    // The index in memory forgotten, the mount reads it.
    StartOfRun();
    HostNandFailCall(HOSTNAND_GETLENGTH, NAND_RESULT_BUSY);
    context.MountContent(contentId, nullptr);
    EXPECT_EQ(context.Await().error, SGC_ERROR_STORAGE);
    EXPECT_TRUE(
        log.SawLine("NAND_ReadEntryFile> Could not get file ENTRY.DIR length, ErrCode=NAND_RESULT_BUSY"));
}

// A save cut by a power failure at each of its storage calls in turn leaves the previous save readable and
// whole (or, once the new file has replaced it, the new save whole).
TEST_F(SaveGameContextTest, APowerCutAtAnyStepLeavesAWholeSave)
{
    const std::vector<uint8_t> previous = Bytes(5648, 1);
    const std::vector<uint8_t> next = Bytes(5648, 2);
    {
        RecordingContext context;
        ASSERT_EQ(context.Save(previous), SGC_ERROR_NONE);
    }
    const std::filesystem::path snapshot = m_root.string() + "-snapshot";
    std::filesystem::copy(m_root, snapshot, std::filesystem::copy_options::recursive);

    uint32_t steps = 0;
    {
        StartOfRun();
        HostNandResetFaults();
        RecordingContext context;
        ASSERT_EQ(context.Save(next), SGC_ERROR_NONE);
        steps = HostNandStepCount();
    }
    ASSERT_GT(steps, 5u);

    bool sawNext = false;
    for (uint32_t step = 1; step <= steps; ++step)
    {
        std::filesystem::remove_all(m_root);
        std::filesystem::copy(snapshot, m_root, std::filesystem::copy_options::recursive);
        StartOfRun();
        HostNandResetFaults();
        HostNandCutPowerAtStep(step);
        {
            RecordingContext context;
            context.Save(next);
        }
        HostNandResetFaults();
        StartOfRun();
        RecordingContext after;
        Completion read = after.Load();
        ASSERT_EQ(read.error, SGC_ERROR_NONE) << "cut at step " << step;
        if (read.data == next)
            sawNext = true;
        else
        {
            EXPECT_EQ(read.data, previous) << "cut at step " << step;
        }
        // Once the new save has reached storage, no later cut brings the old one back.
        if (sawNext)
        {
            EXPECT_EQ(read.data, next) << "cut at step " << step;
        }
    }
    EXPECT_TRUE(sawNext);
    std::filesystem::remove_all(snapshot);
}

// The run's very first save cut at each step in turn: the next run can still save and read its data back.
TEST_F(SaveGameContextTest, AFirstSaveCutAtAnyStepLeavesStorageUsable)
{
    const std::vector<uint8_t> record = Bytes(700, 4);
    uint32_t steps = 0;
    {
        RecordingContext context;
        ASSERT_EQ(context.Save(record), SGC_ERROR_NONE);
        steps = HostNandStepCount();
    }
    for (uint32_t step = 1; step <= steps; ++step)
    {
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        StartOfRun();
        HostNandResetFaults();
        HostNandCutPowerAtStep(step);
        {
            RecordingContext context;
            context.Save(record);
        }
        HostNandResetFaults();
        StartOfRun();
        RecordingContext next;
        EXPECT_EQ(next.Save(record), SGC_ERROR_NONE) << "cut at step " << step;
        StartOfRun();
        RecordingContext after;
        EXPECT_EQ(after.Load().data, record) << "cut at step " << step;
    }
}

TEST_F(SaveGameContextTest, TheFatalScreenSpeaksTheConsoleLanguage)
{
    {
        RecordingContext context;
        ASSERT_EQ(context.Save(Bytes(64, 8)), SGC_ERROR_NONE);
    }
    const HOSTSETTINGS saved = HostGetSettings();
    HOSTSETTINGS german = saved;
    german.m_language = SC_LANG_GERMAN;
    HostSetSettings(german);
    StartOfRun();
    RecordingContext context;
    HostNandFailCall(HOSTNAND_OPEN, NAND_RESULT_CORRUPT);
    context.LoadContents(nullptr);
    context.Await();
    HostSetSettings(saved);
    std::vector<std::string> fatals = FatalMessages();
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0],
              "OSFatal> Der Speicher der Wii-Konsole ist besch\xE4"
              "digt.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten.");
}

// The banner's pictures come from the sample disc's two texture palette files.
TEST_F(SaveGameContextTest, TheBannerCarriesTheDiscsPictures)
{
    HostSetDiscRoot(nullptr);
    g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
    ASSERT_TRUE(g_fileHandlerWii->Init());
    const char* bannerPath = _GAME_DATA_WII_BANNERTEXTURE_PATH_;
    const char* iconPath = _GAME_DATA_WII_ICONS_PATH_;
    _GAME_DATA_WII_BANNERTEXTURE_PATH_ = "Wii_SaveContent_banner.tpl";
    _GAME_DATA_WII_ICONS_PATH_ = "Wii_SaveContent_icon.tpl";
    {
        RecordingContext context;
        EXPECT_EQ(context.Save(Bytes(64, 8)), SGC_ERROR_NONE);
    }
    _GAME_DATA_WII_BANNERTEXTURE_PATH_ = bannerPath;
    _GAME_DATA_WII_ICONS_PATH_ = iconPath;
    delete g_fileHandlerWii;
    g_fileHandlerWii = nullptr;

    // Each file holds one image; its header's data offset (bytes 8 to 11 of the header the table names).
    auto imageOf = [](const char* name, size_t size)
    {
        std::vector<uint8_t> file = ReadHost(std::filesystem::path(HostGetDiscRoot()) / "data/art" / name);
        auto at = [&](size_t offset)
        {
            return size_t(file[offset]) << 24 | size_t(file[offset + 1]) << 16 |
                   size_t(file[offset + 2]) << 8 | file[offset + 3];
        };
        size_t data = at(at(at(8)) + 8);
        return std::vector<uint8_t>(file.begin() + long(data), file.begin() + long(data + size));
    };
    std::vector<uint8_t> banner = ReadHost(Home() / "banner.bin");
    ASSERT_EQ(banner.size(), NANDBannerSize(1));
    EXPECT_EQ(std::vector<uint8_t>(banner.begin() + 0xA0, banner.begin() + 0xA0 + 0x6000),
              imageOf("Wii_SaveContent_banner.tpl", 0x6000));
    EXPECT_EQ(std::vector<uint8_t>(banner.begin() + 0x60A0, banner.end()),
              imageOf("Wii_SaveContent_icon.tpl", 0x1200));
}
