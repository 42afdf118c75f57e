// Resource emitters: the emitter masters, and their manager EMITTERMANAGER (type code "EMIT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class EMITTERMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(EMITTERMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class EMITTERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "emitter".
    EMITTERMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(EMITTER)
