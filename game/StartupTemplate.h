// Logo sequences: the startup masters, and their manager STARTUPMANAGER (type code "STRU"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class STARTUPMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(STARTUPMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class STARTUPMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "startup".
    STARTUPMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

extern int CMDTYPE_STARTUPMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(STARTUP)
