// The path fixture over a temporary disc: the disc handler and the file system, the path manager and the
// path-repository manager, so that masters load their points from path files and repositories written by
// the path tools (tools/pathtools). Also the Hermite curve worked out here, apart from the engine's.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PathWriter.h"
#include "actors/PathFixture.h"
#include "app/App.h"
#include "host/HostDisc.h"
#include "physics/PathRepository.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"

class PathDiscTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        char pattern[] = "/tmp/korvan-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_top = pattern;
        m_root = m_top / "disc";
        std::filesystem::create_directories(m_root);
        HostSetDiscRoot(m_root.c_str());
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        ASSERT_TRUE(g_fileHandlerWii->Init());
        g_fileSystem = FILESYSTEMCreator();
        g_PATHREPOSITORYManager = PATHREPOSITORYMANAGERCreator();
        RESOURCES::AddManager(g_PATHREPOSITORYManager, &g_PATHREPOSITORYManager, "PATHREPOSITORY",
                              RESOURCEFLAG_NOPOOL);
    }

    void TearDown() override
    {
        PathTest::TearDown();
        g_PATHREPOSITORYManager = nullptr;
        delete g_fileSystem;
        g_fileSystem = nullptr;
        delete g_fileHandlerWii;
        g_fileHandlerWii = nullptr;
        HostSetDiscRoot(nullptr);
        std::filesystem::remove_all(m_top);
    }

    // A file at a path relative to the disc root, its folders made.
    void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        const std::filesystem::path at = m_root / path;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << bytes;
    }

    // A new path master loaded by its manager, as the resource root loads it.
    PATHMASTER* LoadPath(const char* name)
    {
        PATHMASTER* path = static_cast<PATHMASTER*>(g_PATHManager->AddMaster(name));
        g_PATHManager->OnLoad();
        return path;
    }

    // A repository master of that file, loaded by its manager.
    void LoadRepository(const char* fileName)
    {
        auto* repository =
            static_cast<PATHREPOSITORYMASTER*>(g_PATHREPOSITORYManager->AddMaster("repository"));
        repository->SetFileName(CONSTANTSTRING<char>(fileName));
        g_PATHREPOSITORYManager->OnLoad();
    }

    PATHMASTER* Path(const char* name) const
    {
        return dynamic_cast<PATHMASTER*>(g_PATHManager->FindMaster(name));
    }

    std::filesystem::path m_top;
    std::filesystem::path m_root;
};

// The Hermite curve and its derivative, from their polynomials.
inline VECTOR3 Hermite(const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1, double u)
{
    const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
    const double h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
    return p0 * float(h00) + t0 * float(h10) + p1 * float(h01) + t1 * float(h11);
}

inline VECTOR3 HermiteSlope(const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1,
                            double u)
{
    return p0 * float(6 * u * u - 6 * u) + t0 * float(3 * u * u - 4 * u + 1) +
           p1 * float(-6 * u * u + 6 * u) + t1 * float(3 * u * u - 2 * u);
}

inline double Distance(const VECTOR3& a, const VECTOR3& b)
{
    const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}
