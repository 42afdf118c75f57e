// Flash movies: the flash masters, and their manager FLASHMANAGER (type code "SWFM"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class FLASHMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(FLASHMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class FLASHMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "flash".
    FLASHMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(FLASH)
