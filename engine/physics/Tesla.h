// Electric arcs: the tesla masters, and their manager TESLAMANAGER (type code "TESL"):
// the least the resource root needs of the kind so far.
#pragma once

#include "physics/Curve.h"
#include "resources/ResourceManager.h"

class TESLAMASTER : public CURVEMASTER
{
    KORVAN_CMD_DECLARE(TESLAMASTER, CURVEMASTER)

public:
    using CURVEMASTER::CURVEMASTER;
};

class TESLAMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "tesla".
    TESLAMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(TESLA)
