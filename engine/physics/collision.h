// Collision primitives: the collision-primitive masters and the contact events of the frame, and their
// manager CPRIMITIVE3MANAGER (type code "CLP3"): the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class CPRIMITIVE3MASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(CPRIMITIVE3MASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class CPRIMITIVE3MANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "cprimitive3".
    CPRIMITIVE3MANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    // Delivers the contacts of the frame's collision tests; there are none yet.
    void ProcessContactEvents();
};

KORVAN_RESOURCEMANAGER_EXTERN(CPRIMITIVE3)
