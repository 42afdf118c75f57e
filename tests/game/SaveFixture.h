// The game's save as its tests use it: the game fixture's managers and commands, a temporary internal storage
// (faults cleared, the save index and banner flags as at start-up), the game GUI with its message system and
// the three storage messages as message templates, and helpers that step the save system until the GUI's
// requests are over and read the record back from storage.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GameFixture.h"
#include "game/GuiQV.h"
#include "game/MoonvaleSaveContent.h"
#include "gui/GuiCmdTypes.h"
#include "gui/GuiGroup.h"
#include "gui/GuiMessageSystem.h"
#include "host/HostShell.h"
#include "host/HostStorage.h"
#include "host/HostSystem.h"
#include "nand/NAND.h"
#include "resources/SaveGameContext.h"

class SaveTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (HasFatalFailure())
            return;
        char pattern[] = "/tmp/korvan-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_storage = pattern;
        HostSetStorageRoot(m_storage.c_str());
        HostNandResetFaults();
        StartOfRun();
        CreateResourceManager(GUIGROUPMANAGERCreator, g_GUIGROUPManager, "GUIGROUP",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        CreateResourceManager(GUIMESSAGEMANAGERCreator, g_GUIMESSAGEManager, "GUIMESSAGE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        for (const char* name :
             {TRIVIASAVE::MESSAGE_NO_BLOCKS, TRIVIASAVE::MESSAGE_NO_INODES, TRIVIASAVE::MESSAGE_CORRUPT})
            g_GUIMESSAGEManager->AddMaster(name);
        NewRun();
    }

    void TearDown() override
    {
        EndRun();
        HostNandResetFaults();
        SAVEGAMECONTEXT::m_Entries = VFS_EntryFile();
        HostSetStorageRoot(nullptr);
        std::filesystem::remove_all(m_storage);
        g_GUIGROUPManager = nullptr;
        g_GUIMESSAGEManager = nullptr;
        GameTest::TearDown();
    }

    // What a new run of the program starts with: no index in memory, the banner not yet written.
    static void StartOfRun()
    {
        SAVEGAMECONTEXT::m_Entries = VFS_EntryFile();
        SGC_ACTIONDATA::s_BannerFileHasBeenReWritten = false;
        SGC_ACTIONDATA::s_BannerFileHasBeenMoved = false;
    }

    // The game GUI of a new run (the one before it deleted).
    void NewRun()
    {
        EndRun();
        StartOfRun();
        PUZZLETYPEMANAGER::m_richMediaIndex = PUZZLETYPEMANAGER::m_mediaIndex = 0;
        m_gui = new GUIQV();
        g_gui = m_gui;
        m_gui->Init();
    }
    void EndRun()
    {
        if (!m_gui)
            return;
        Finish();
        m_gui->Destroy();
        delete m_gui;
        m_gui = nullptr;
        g_gui = nullptr;
        g_msgSystem = nullptr;
    }

    TRIVIASAVE& Save() { return m_gui->m_save; }
    GAMETRACKDATA& Record() { return m_gui->m_save.Record(); }

    // Steps the save contexts a frame at a time until no request of the GUI is in flight (at most 10 s).
    bool Finish()
    {
        for (int frame = 0; frame < 10000; ++frame)
        {
            if (!Save().Holder().IsBusy() && !SAVEGAMECONTEXT::AreAnyActionsPending())
                return true;
            SAVEGAMECONTEXT::SaveGameContextSteps();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ADD_FAILURE() << "the save requests did not end";
        return false;
    }

    static int CountLogged(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(LogLock());
        int count = 0;
        for (const std::string& logged : Messages())
            count += logged == message ? 1 : 0;
        return count;
    }

    SRESULT Gui(const std::string& call) { return EvalLua("gui." + call); }

    // The messages shown: the current one and those waiting.
    bool Shown(const char* name) const { return g_msgSystem && g_msgSystem->IsMessageDisplayed(name); }
    int ShownCount() const
    {
        if (!g_msgSystem)
            return 0;
        return (g_msgSystem->IsAnyMessageDisplayed() ? 1 : 0) + g_msgSystem->GetWaitingCount();
    }

    std::filesystem::path Home() const
    {
        char home[NAND_MAX_PATH];
        NANDGetHomeDir(home);
        return m_storage / std::filesystem::path(home).relative_path();
    }

    // The save file on storage under its hashed name: the one file that is neither the index nor the banner.
    std::vector<uint8_t> StoredRecord() const
    {
        if (!std::filesystem::exists(Home()))
            return {};
        for (const auto& entry : std::filesystem::directory_iterator(Home()))
        {
            const std::string name = entry.path().filename().string();
            if (name == "ENTRY.DIR" || name == "banner.bin" || !entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        }
        return {};
    }
    void OverwriteStoredRecord(const std::vector<uint8_t>& bytes) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(Home()))
        {
            const std::string name = entry.path().filename().string();
            if (name == "ENTRY.DIR" || name == "banner.bin" || !entry.is_regular_file())
                continue;
            std::ofstream out(entry.path(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return;
        }
        ADD_FAILURE() << "no save file to overwrite";
    }

    GUIQV* m_gui = nullptr;
    std::filesystem::path m_storage;
};
