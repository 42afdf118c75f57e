// Simple marker models: the marker masters (no template file; made on lookup), and their manager
// SIMPLEMODELMANAGER (type code "KTMD"): the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

// Published under the script type of its base.
class SIMPLEMODELMASTER : public ATTACHABLEMASTER
{
public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class SIMPLEMODELMANAGER : public RESOURCEMANAGER
{
public:
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(SIMPLEMODEL)
