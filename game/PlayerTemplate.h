// Player templates: the player masters, and their manager PLAYERMANAGER (type code "PLYR"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class PLAYERMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PLAYERMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class PLAYERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "player".
    PLAYERMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

extern int CMDTYPE_PLAYERMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(PLAYER)
