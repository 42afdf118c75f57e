// Static models: the model masters, and their manager RenderVertexModelMANAGER (type code "RVMP"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class RenderVertexModelMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(RenderVertexModelMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class RenderVertexModelMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "rendervertexmodel".
    RenderVertexModelMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(RenderVertexModel)
