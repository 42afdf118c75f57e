// Shaders: the shader masters, the material of every drawable, and their manager SHADERMANAGER (type code
// "SHDR"): the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class SHADERMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(SHADERMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class SHADERMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "shader".
    SHADERMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(SHADER)
