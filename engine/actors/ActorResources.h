// Actor templates: the actor-resources masters, and their manager ACTORRESOURCESMANAGER (type code "ACRS"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class ACTORRESOURCESMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(ACTORRESOURCESMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class ACTORRESOURCESMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "actorresources".
    ACTORRESOURCESMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(ACTORRESOURCES)
