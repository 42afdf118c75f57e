// Sound effects: the sound-effect masters, and their manager SOUNDFXMANAGER (type code "SDFX"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class SOUNDFXMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(SOUNDFXMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class SOUNDFXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "soundfx".
    SOUNDFXMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(SOUNDFX)
