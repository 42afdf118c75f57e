// Physics: the physic masters, and their manager PHYSICMANAGER (type code "PHYS"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class PHYSICMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PHYSICMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class PHYSICMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "physic".
    PHYSICMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PHYSIC)
