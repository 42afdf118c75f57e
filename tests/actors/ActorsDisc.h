// The actors' test disc (actors/disc) as the disc the file system reads, with its file handler and file
// system, and their removal.
#pragma once

#include "app/App.h"
#include "host/HostDisc.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"

// False when the disc's file handler does not start.
inline bool MountActorsDisc()
{
    HostSetDiscRoot(KORVAN_ACTORS_DISC);
    APP::m_gamePath[0] = 0;
    g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
    if (!g_fileHandlerWii->Init())
        return false;
    g_fileSystem = FILESYSTEMCreator();
    return true;
}

inline void UnmountActorsDisc()
{
    delete g_fileSystem;
    g_fileSystem = nullptr;
    delete g_fileHandlerWii;
    g_fileHandlerWii = nullptr;
    HostSetDiscRoot(nullptr);
}
