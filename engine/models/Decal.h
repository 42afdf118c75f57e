// Decals: the decal masters, made on lookup by name as well, and their manager DECALMANAGER (type code
// "DECL"), so far the least the resource root and the renderer's passes need of the kind: in every pass with
// UpdateDecals the manager rebuilds the quads of its active decals for the pass's render flag; no decal kind
// draws yet, so there is nothing to rebuild.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class DECALMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(DECALMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class DECALMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "decal".
    DECALMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;

    // Rebuilds the quads of the active decals whose pass flags meet renderFlag.
    void UpdateForPass(int renderFlag, bool force);
};

KORVAN_RESOURCEMANAGER_EXTERN(DECAL)
