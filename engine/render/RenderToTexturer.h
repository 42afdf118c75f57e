// Render to texture: the render-target masters, and their manager RENDERTOTEXTUREMANAGER (type code "RETT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class RENDERTOTEXTUREMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(RENDERTOTEXTUREMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class RENDERTOTEXTUREMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "rendertotexture".
    RENDERTOTEXTUREMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(RENDERTOTEXTURE)
