// Effect compositions: the effect masters, and their manager FXMANAGER (type code "FXFX"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class FXMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(FXMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class FXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "fx".
    FXMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(FX)
