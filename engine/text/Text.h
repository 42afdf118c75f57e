// Texts: the text masters, and their manager TEXTMANAGER (type code "TEXT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "resources/ResourceManager.h"

class TEXTMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(TEXTMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class TEXTMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "text".
    TEXTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(TEXT)
