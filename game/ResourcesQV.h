// RESOURCESQV, the game's resource root: the engine's root with the game's five managers, its render passes
// and the start-up precache, which loads ahead (once) what the intro and the menus show. LoadManagersQV and
// RegisterRenderPassesQV are appended by the game's plug-in initialisation to the ResourcesLoadManagers and
// ResourcesRegisterRenderPasses hooks, after the engine's own entries.
#pragma once

#include <string>
#include <vector>

#include "resources/Resources.h"

class RESOURCESQV : public RESOURCES
{
    KORVAN_CMD_DECLARE(RESOURCESQV, RESOURCES)

public:
    ~RESOURCESQV() override;

    // The last manager has loaded its templates: the start-up precache.
    void OnResourcesLoaded() override;

    // CheckIntroPrecached: true when every name precached for the intro is ready (an empty list is).
    virtual SRESULT CheckIntroPrecached(const CALLBACKARGUMENT& arguments);
    // PrecacheStartup: the start-up precache, at most once; true.
    virtual SRESULT PrecacheStartup(const CALLBACKARGUMENT& arguments);

    // Notes the name for the intro and starts loading it ahead.
    void PrecacheForIntro(const char* name);
    void RunStartupPrecache();

    bool IsPrecacheStarted() const { return m_precacheStarted; }
    const std::vector<std::string>& GetIntroPrecacheList() const { return m_introPrecacheList; }

private:
    bool m_precacheStarted = false;
    std::vector<std::string> m_introPrecacheList;
};

extern int CMDTYPE_RESOURCESQVId;
RESOURCES* RESOURCESQVCreate();

void LoadManagersQV();
void RegisterRenderPassesQV();
