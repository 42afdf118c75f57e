// Bonus packs: the locked-content masters, and their manager LOCKEDCONTENTMANAGER (type code "LKDC"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class LOCKEDCONTENTMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(LOCKEDCONTENTMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class LOCKEDCONTENTMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "lockedcontent".
    LOCKEDCONTENTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

extern int CMDTYPE_LOCKEDCONTENTMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(LOCKEDCONTENT)
