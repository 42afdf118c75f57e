// Collision meshes: the collision-mesh masters, and their manager COLLISIONMESHMANAGER (type code "KCOM"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class COLLISIONMESHMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(COLLISIONMESHMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class COLLISIONMESHMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "collisionmesh".
    COLLISIONMESHMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(COLLISIONMESH)
