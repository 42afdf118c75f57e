// A temporary internal storage for the save tests: a folder set as the storage root, faults cleared, the save
// index and the banner flags as at start-up, fatal-error screens recorded instead of ending the run, and a
// save context that records its completions and drives the game's calling order.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/HostShell.h"
#include "host/HostStorage.h"
#include "host/HostSystem.h"
#include "nand/NAND.h"
#include "resources/SaveGameContext.h"

struct Completion
{
    std::string kind; // "list", "new", "mount", "write", "read", "unmount"
    SGC_ERROR error = 0;
    int id = -1;                     // content id (new, mount) or file id (write, read)
    std::vector<std::wstring> names; // listed contents, or a mounted content's files
    std::vector<int> ids;
    std::vector<uint8_t> data;
    std::thread::id thread;
};

class RecordingContext : public SAVEGAMECONTEXT
{
public:
    RecordingContext() : SAVEGAMECONTEXT(nullptr) {}

    void OnLoadContentsCompleted(SGC_ERROR error, SAVEGAMECONTEXTDATA data, void*) override
    {
        Completion c = Make("list", error, -1);
        for (uint32_t i = 0; i < data.m_count; ++i)
        {
            c.names.push_back(data.m_leafNames[i]);
            c.ids.push_back(data.m_ids[i]);
        }
        m_done.push_back(c);
    }
    void OnNewContentCompleted(SGC_ERROR error, int contentId, void*) override
    {
        m_done.push_back(Make("new", error, contentId));
    }
    void OnMountContentCompleted(SGC_ERROR error, SAVEGAMECONTENTDATA data, void*) override
    {
        Completion c = Make("mount", error, data.m_contentId);
        for (uint32_t i = 0; i < data.m_fileCount; ++i)
        {
            c.names.push_back(data.m_fileNames[i]);
            c.ids.push_back(data.m_fileIds[i]);
        }
        m_done.push_back(c);
    }
    void OnWriteToFileCompleted(SGC_ERROR error, SAVEGAMEFILEDATA data, void*) override
    {
        m_done.push_back(Make("write", error, data.m_fileId));
    }
    void OnReadFromFileCompleted(SGC_ERROR error, SAVEGAMEFILEDATA data, void*) override
    {
        Completion c = Make("read", error, data.m_fileId);
        if (data.m_data)
            c.data.assign(data.m_data, data.m_data + data.m_size);
        m_done.push_back(c);
    }
    void OnUnmountContentCompleted(SGC_ERROR error, void*) override
    {
        m_done.push_back(Make("unmount", error, -1));
    }

    // Steps the save contexts once a frame (1 ms apart) until `count` completions have arrived, at most 5 s.
    bool WaitFor(size_t count)
    {
        for (int frame = 0; frame < 5000 && m_done.size() < count; ++frame)
        {
            SaveGameContextSteps();
            if (m_done.size() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_done.size() >= count;
    }

    // One request and its completion.
    const Completion& Await()
    {
        size_t before = m_requests++;
        EXPECT_TRUE(WaitFor(before + 1)) << "no completion for request " << before;
        if (m_done.size() <= before)
            m_done.resize(before + 1);
        return m_done[before];
    }

    // The game's save: list, create the content when it is missing, mount, create or write the file, unmount.
    // The unmount's result, or the first failure before it.
    SGC_ERROR Save(const std::vector<uint8_t>& data)
    {
        LoadContents(nullptr);
        const Completion listed = Await();
        int contentId = -1;
        for (size_t i = 0; i < listed.names.size(); ++i)
        {
            if (listed.names[i] == L"TriviaData")
                contentId = listed.ids[i];
        }
        if (contentId < 0)
        {
            NewContent(L"TriviaData", L"TriviaData", nullptr, 0);
            const Completion created = Await();
            if (created.error)
                return created.error;
            contentId = created.id;
        }
        MountContent(contentId, nullptr);
        const Completion mounted = Await();
        if (mounted.error)
            return mounted.error;
        SAVEGAMEFILEDATA file{L"trivia.bin", const_cast<uint8_t*>(data.data()), uint32_t(data.size()), 0};
        int fileId = FileId(mounted);
        if (fileId >= 0)
        {
            file.m_fileId = fileId;
            WriteToFile(contentId, file, nullptr);
        }
        else
            CreateNewFile(contentId, file, nullptr);
        const Completion written = Await();
        if (written.error)
            return written.error;
        UnmountContent(contentId, nullptr);
        return Await().error;
    }

    // The game's load: list, mount, read. The read's completion (error 5 or 18 when there is nothing).
    Completion Load()
    {
        LoadContents(nullptr);
        const Completion listed = Await();
        for (size_t i = 0; i < listed.names.size(); ++i)
        {
            if (listed.names[i] != L"TriviaData")
                continue;
            MountContent(listed.ids[i], nullptr);
            const Completion mounted = Await();
            int fileId = FileId(mounted);
            if (fileId < 0)
                break;
            ReadFromFile(listed.ids[i], fileId, nullptr);
            return Await();
        }
        Completion none;
        none.kind = "read";
        none.error = SGC_ERROR_NO_CONTENT;
        return none;
    }

    static int FileId(const Completion& mounted)
    {
        for (size_t i = 0; i < mounted.names.size(); ++i)
        {
            if (mounted.names[i] == L"trivia.bin")
                return mounted.ids[i];
        }
        return -1;
    }

    std::vector<Completion> m_done;
    size_t m_requests = 0;

private:
    static Completion Make(const char* kind, SGC_ERROR error, int id)
    {
        Completion c;
        c.kind = kind;
        c.error = error;
        c.id = id;
        c.thread = std::this_thread::get_id();
        return c;
    }
};

class StorageFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korvan-storage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        HostSetStorageRoot(m_root.c_str());
        HostNandResetFaults();
        StartOfRun();
        Fatals().clear();
        HostSetLeaveHandler(&RecordLeave);
    }

    void TearDown() override
    {
        HostSetLeaveHandler(nullptr);
        HostNandResetFaults();
        SAVEGAMECONTEXT::m_Entries = VFS_EntryFile();
        HostSetStorageRoot(nullptr);
        std::filesystem::remove_all(m_root);
    }

    // What a new run of the program starts with: no index in memory, the banner not yet written.
    static void StartOfRun()
    {
        SAVEGAMECONTEXT::m_Entries = VFS_EntryFile();
        SGC_ACTIONDATA::s_BannerFileHasBeenReWritten = false;
        SGC_ACTIONDATA::s_BannerFileHasBeenMoved = false;
    }

    std::filesystem::path Home() const
    {
        char home[NAND_MAX_PATH];
        NANDGetHomeDir(home);
        return m_root / std::filesystem::path(home).relative_path();
    }

    static std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(seed + i * 7);
        return bytes;
    }

    static std::vector<uint8_t> ReadHost(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static std::vector<std::string>& Fatals()
    {
        static std::vector<std::string> s_fatals;
        return s_fatals;
    }

    static std::vector<std::string> FatalMessages()
    {
        std::lock_guard<std::mutex> lock(FatalMutex());
        return Fatals();
    }

    std::filesystem::path m_root;

private:
    static std::mutex& FatalMutex()
    {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static void RecordLeave(HostLeaveKind kind, const char* message)
    {
        std::lock_guard<std::mutex> lock(FatalMutex());
        if (kind == HOSTLEAVE_FATAL)
            Fatals().push_back(message ? message : "");
    }
};
