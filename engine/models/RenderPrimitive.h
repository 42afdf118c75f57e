// Procedural render primitives: the primitive masters, and their manager RENDERPRIMITIVEMANAGER (type code
// "RPRI"): the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class RENDERPRIMITIVEMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class RENDERPRIMITIVEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "renderprimitive".
    RENDERPRIMITIVEMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(RENDERPRIMITIVE)
