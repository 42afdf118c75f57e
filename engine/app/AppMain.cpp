// The start and end of the program around the application object: log, plug-ins, version check, file
// handler, game path, file system and region, and their tear-down.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/App.h"
#include "app/PluginFuncList.h"
#include "foundation/Log.h"
#include "host/HostClock.h"
#include "host/HostDisc.h"
#include "resources/FileHandlerWii.h"
#include "resources/FileSystem.h"

namespace
{
constexpr int START_FAILED = 4;

struct REGIONMARKER
{
    const char* m_file;
    int m_region;
};

// The Japanese marker gives 1 too: no reader of the region knows a third value.
constexpr REGIONMARKER REGION_MARKERS[] = {{"SKU_NOA", 0}, {"SKU_NOE", 1}, {"SKU_NOJ", 1}};
} // namespace

int APP::Main(void* instance, const char* commandLine)
{
    int result = MainStart(instance);
    if (result != 0)
        return result;
    result = g_app->Run(instance, commandLine);
    MainEnd();
    return result;
}

int APP::MainStart(void* instance)
{
    if (g_app)
    {
        LOG::e("APP already exists!");
        return START_FAILED;
    }
    m_hInstance = instance;
    // A headless run goes by the virtual clock: its generator starts the same way every time, so the same
    // disc and input give the same run.
    srand(HostClockIsVirtual() ? 1u : static_cast<unsigned>(time(nullptr)));
    TimerInit();
    g_log = new LOG();
    InitPlugins(instance);
    if (!CheckFrameworkVersion())
        return START_FAILED;
    g_FUNCLIST_InitPreApp.Run();

    g_fileHandlerWii = FILEHANDLERWIICreator();
    bool handlerReady = g_fileHandlerWii && g_fileHandlerWii->Init();
    if (!handlerReady)
    {
        LOG::e("%s> Must init a file handler plugin! (DVD or CNT)", "MainStart");
        return START_FAILED;
    }
    if (!DetectGamePath())
        return START_FAILED;
    LOG::i("Game path:%s", m_gamePath);
    g_FUNCLIST_AppInitPostSetPath.Run();

    g_fileSystem = FILESYSTEMCreator();
    LOG::i("Filesystem created");
    if (!DetectWiiSpecifics())
        return START_FAILED;
    LOG::i("Created profilers");

    g_app = APPCreator();
    return 0;
}

void APP::MainEnd()
{
    delete g_app;
    g_app = nullptr;
    delete g_fileSystem;
    g_fileSystem = nullptr;
    DestroyPlugins();
    delete g_fileHandlerWii;
    g_fileHandlerWii = nullptr;
    LOG::i("%s> application ended", "MainEnd");
    delete g_log;
    g_log = nullptr;
}

bool APP::CheckFrameworkVersion()
{
    if (strcmp(PROJECT_NUMBER, _KORVAN_VERSION_REQUIRED) != 0)
    {
        LOG::e("Framework version mismatch! Libraries version: %s Required version: %s", PROJECT_NUMBER,
               _KORVAN_VERSION_REQUIRED);
        return false;
    }
    LOG::i("Framework version: %s", _KORVAN_VERSION_REQUIRED);
    return true;
}

bool APP::DetectGamePath()
{
    return true;
}

bool APP::DetectWiiSpecifics()
{
    for (const REGIONMARKER& marker : REGION_MARKERS)
    {
        if (g_fileSystem && g_fileSystem->Exists(marker.m_file))
        {
            m_wiiSkuRegion = marker.m_region;
            LOG::i("Wii SKU region: %d", m_wiiSkuRegion);
            return true;
        }
    }
    // The region marker is an empty file at the top of the disc folder; the line says where it belongs.
    const char* root = HostGetDiscRoot();
    LOG::e("%s> Missing Wii region code identifier! (the disc folder '%s' must hold one of the empty files "
           "SKU_NOA, SKU_NOE or SKU_NOJ at its top, such as '%s/SKU_NOA')",
           "DetectWiiSpecifics", root, root);
    return false;
}
