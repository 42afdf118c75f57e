// On-screen cursors: the cursor masters, and their manager CURSORMANAGER (type code "CRSR"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class CURSORMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(CURSORMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class CURSORMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "cursor".
    CURSORMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(CURSOR)
