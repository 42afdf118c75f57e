// Dynamic meshes: the mesh masters (no template file; made on lookup), and their manager MESHMANAGER (type
// code "MESH"): the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

// Published under the script type of its base.
class MESHMASTER : public RESOURCEMASTER
{
public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class MESHMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(MESH)
