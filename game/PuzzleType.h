// Puzzle types: the puzzle-type masters, and their manager PUZZLETYPEMANAGER (type code "PZZL"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class PUZZLETYPEMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PUZZLETYPEMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class PUZZLETYPEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "puzzletype".
    PUZZLETYPEMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

extern int CMDTYPE_PUZZLETYPEMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(PUZZLETYPE)
