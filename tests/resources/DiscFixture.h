// A temporary disc for the file tests: a folder set as the disc root, the disc handler installed, an empty
// game path, and the log read through a sink. Other threads may log while a test reads: the record is
// locked, and tests read it through Logged, ClearLog and LogSize.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/App.h"
#include "host/HostLog.h"
#include "platform/TempDisc.h"
#include "resources/FileHandlerWiiDVD.h"

class DiscFixture : public TempDiscTest
{
protected:
    void SetUp() override
    {
        TempDiscTest::SetUp();
        if (HasFatalFailure())
            return;
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        ClearLog();
        HostLogSetSink(&Record);
    }

    void TearDown() override
    {
        HostLogSetSink(nullptr);
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        APP::m_gamePath[0] = 0;
        TempDiscTest::TearDown();
    }

public:
    // The messages logged since the set-up (the loader threads log too).
    static void ClearLog()
    {
        std::lock_guard<std::mutex> lock(LogLock());
        Messages().clear();
    }

    static size_t LogSize()
    {
        std::lock_guard<std::mutex> lock(LogLock());
        return Messages().size();
    }

    static bool Logged(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(LogLock());
        for (const std::string& logged : Messages())
        {
            if (logged == message)
                return true;
        }
        return false;
    }

    // Messages containing the text.
    static int CountLogged(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(LogLock());
        int count = 0;
        for (const std::string& logged : Messages())
            count += logged.find(part) != std::string::npos;
        return count;
    }

    static bool LoggedPart(const std::string& part) { return CountLogged(part) > 0; }

protected:
    // Read and written under LogLock only: the loader threads log too.
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_messages;
        return s_messages;
    }

    static std::mutex& LogLock()
    {
        static std::mutex s_lock;
        return s_lock;
    }

private:
    static void Record(HostLogLevel, const char* message)
    {
        std::lock_guard<std::mutex> lock(LogLock());
        Messages().push_back(message);
    }
};
