// The temporary disc and the command manager of the fuzz targets.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/App.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "host/HostDisc.h"
#include "host/HostSystem.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"
#include "scripting/InterpolationManager.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"

namespace
{
std::filesystem::path s_discRoot;

// The two tear-downs are registered once their set-up is done, so that they run at exit before the statics
// the set-up made (the disc state, the Lua pools) are destroyed.
void StopCommands()
{
    g_kernel->Destroy();
    delete g_kernel;
    g_kernel = nullptr;
}

void StopDisc()
{
    delete g_fileSystem;
    g_fileSystem = nullptr;
    delete g_fileHandlerWii;
    g_fileHandlerWii = nullptr;
    HostSetDiscRoot(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(s_discRoot, ignored);
}

// A content file that an input names and the disc lacks takes the loader's fatal path, which here returns
// to its caller instead of ending the run.
void IgnoreLeave(HostLeaveKind, const char*) {}

void StartDisc()
{
    if (!s_discRoot.empty())
        return;
    FuzzStartCommands();
    char pattern[] = "/tmp/korvan-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
    {
        std::perror("mkdtemp");
        std::abort();
    }
    s_discRoot = pattern;
    HostSetDiscRoot(pattern);
    APP::m_gamePath[0] = 0;
    g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
    if (!g_fileHandlerWii->Init())
        std::abort();
    g_fileSystem = FILESYSTEMCreator();
    std::atexit(StopDisc);
}
} // namespace

const char* FuzzWriteDiscFile(const char* path, const uint8_t* data, size_t size)
{
    StartDisc();
    const std::filesystem::path at = s_discRoot / path;
    std::filesystem::create_directories(at.parent_path());
    std::ofstream file(at, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void FuzzStartCommands()
{
    if (g_kernel)
        return;
    HostSetLeaveHandler(IgnoreLeave);
    g_kernel = new KERNEL;
    g_cmdMgr = CMDMGRCreator();
    g_kernelCommands = KERNELCOMMANDSCreator();
    KorvanLUAInit(nullptr);
    g_cmdMgr->Init();
    std::atexit(StopCommands);
}

void FuzzResetCommands()
{
    if (!g_cmdMgr)
        return;
    g_cmdMgr->CleanAllCommands(false, SAFEID::NOTVALID);
    g_cmdMgr->Step();
    delete g_cmdMgr->m_interpolationManager;
    g_cmdMgr->m_interpolationManager = new INTERPOLATIONMANAGER();
    g_scriptInterpreterDefault = 0;
}

std::string FuzzText(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    return std::string(text, size ? strnlen(text, size) : 0);
}
