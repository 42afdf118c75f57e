// Path repositories: the repository masters, and their manager PATHREPOSITORYMANAGER (type code "PARE"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class PATHREPOSITORYMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PATHREPOSITORYMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class PATHREPOSITORYMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "pathrepository".
    PATHREPOSITORYMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PATHREPOSITORY)
