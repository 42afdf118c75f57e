// The boot-screen sequence's frames.
#include "app/Startup.h"

#include "gui/gui.h"
#include "resources/Resources.h"

STARTUP* STARTUPCreate()
{
    return new STARTUP();
}

STARTUP* (*STARTUPCreator)() = STARTUPCreate;

void STARTUP::Init()
{
    ShowLoadingScreen();
}

bool STARTUP::IsStartupReady(float, float)
{
    ++m_frames;
    if (g_gui)
        g_gui->Step();
    if (!LoadManagers())
        return false;
    HideLoadingScreen();
    return true;
}

void STARTUP::ShowLoadingScreen() {}

bool STARTUP::LoadManagers()
{
    if (!g_resources)
        return true;
    g_resources->LoadOneManager();
    return g_resources->AreAllManagersLoaded();
}

void STARTUP::HideLoadingScreen() {}
