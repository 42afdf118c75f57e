// Paths: the path masters, and their manager PATHMANAGER (type code "PATH"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class PATHMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(PATHMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class PATHMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "path".
    PATHMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PATH)
