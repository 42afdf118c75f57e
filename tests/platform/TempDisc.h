// A temporary folder set as the disc root for the length of a test: m_root ("disc") inside m_top, so that a
// test can also place files outside the disc.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/HostDisc.h"

class TempDiscTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/korvan-disc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_top = pattern;
        m_root = m_top / "disc";
        std::filesystem::create_directories(m_root);
        HostSetDiscRoot(m_root.c_str());
    }

    void TearDown() override
    {
        HostSetDiscRoot(nullptr);
        std::filesystem::remove_all(m_top);
    }

    // Writes a file at a path relative to the disc root (an absolute path stands as it is), making its
    // folders.
    void Write(const std::filesystem::path& path, const std::string& content)
    {
        const std::filesystem::path at = m_root / path;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << content;
    }

    std::filesystem::path m_top;
    std::filesystem::path m_root;
};
