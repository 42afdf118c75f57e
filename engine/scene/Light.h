// Lights: the light masters, and their manager LIGHTMANAGER (type code "LGHT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class LIGHTMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(LIGHTMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class LIGHTMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "light".
    LIGHTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(LIGHT)
