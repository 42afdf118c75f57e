// Mesh decals: the mesh-decal masters, and their manager MESHDECALMANAGER (type code "MDEC"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class MESHDECALMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(MESHDECALMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class MESHDECALMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "meshdecal".
    MESHDECALMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(MESHDECAL)
