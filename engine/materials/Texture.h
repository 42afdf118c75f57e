// Textures: the texture masters, and their manager TEXTUREMANAGER (type code "ZRTT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class TEXTUREMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(TEXTUREMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class TEXTUREMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "texture".
    TEXTUREMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(TEXTURE)
