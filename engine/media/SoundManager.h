// SOUNDMANAGER, the resource manager of sound masters (kind "SOUND", type code "SNFX"): finds a sound master
// by name and hands out the copies that play it. Reached through g_SOUNDManager, null while none exists.
#pragma once

#include "resources/ResourceManager.h"

class SOUNDMANAGER : public RESOURCEMANAGER
{
public:
    // Takes the kind name "SOUND" and becomes g_SOUNDManager.
    SOUNDMANAGER();
    ~SOUNDMANAGER() override;

    // Makes no master from a name; sound masters are added with AddMaster.
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

extern SOUNDMANAGER* g_SOUNDManager;
