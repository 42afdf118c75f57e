// Particle systems: the particle-emitter masters, and their manager PARTICLEEMITTERMANAGER (type code
// "PAEM"): the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class PARTICLEEMITTERMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(PARTICLEEMITTERMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class PARTICLEEMITTERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "particleemitter".
    PARTICLEEMITTERMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PARTICLEEMITTER)
