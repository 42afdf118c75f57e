// Ribbon trails: the polytrail masters, and their manager POLYTRAILMANAGER (type code "PYTR"):
// the least the resource root needs of the kind so far.
#pragma once

#include "physics/Curve.h"
#include "resources/ResourceManager.h"

class POLYTRAILMASTER : public CURVEMASTER
{
    KORVAN_CMD_DECLARE(POLYTRAILMASTER, CURVEMASTER)

public:
    using CURVEMASTER::CURVEMASTER;
};

class POLYTRAILMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "polytrail".
    POLYTRAILMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(POLYTRAIL)
