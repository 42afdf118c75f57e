// A temporary disc for the file tests: a folder set as the disc root, the disc handler installed, an empty
// game path, and the log read through a sink.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "host/HostDisc.h"
#include "host/HostLog.h"
#include "resources/FileHandlerWiiDVD.h"

class DiscFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korvan-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_top = pattern;
        m_root = m_top / "disc";
        std::filesystem::create_directories(m_root);
        HostSetDiscRoot(m_root.c_str());
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        Messages().clear();
        HostLogSetSink(&Record);
    }

    void TearDown() override
    {
        HostLogSetSink(nullptr);
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        APP::m_gamePath[0] = 0;
        HostSetDiscRoot(nullptr);
        std::filesystem::remove_all(m_top);
    }

    void Write(const std::filesystem::path& relative, const std::string& content)
    {
        std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_messages;
        return s_messages;
    }

    static bool Logged(const std::string& message)
    {
        for (const std::string& logged : Messages())
        {
            if (logged == message)
                return true;
        }
        return false;
    }

    std::filesystem::path m_top;
    std::filesystem::path m_root;

private:
    static void Record(HostLogLevel, const char* message) { Messages().push_back(message); }
};
