// Scripted effects: the scripted-effect masters, and their manager SCRIPTEDFXMANAGER (type code "SCFX"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class SCRIPTEDFXMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(SCRIPTEDFXMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class SCRIPTEDFXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "scriptedfx".
    SCRIPTEDFXMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(SCRIPTEDFX)
