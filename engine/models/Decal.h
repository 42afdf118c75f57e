// Decals: the decal masters, made on lookup by name as well, and their manager DECALMANAGER (type code
// "DECL"): the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class DECALMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(DECALMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class DECALMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "decal".
    DECALMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(DECAL)
