// Effect compositions: the effect masters, their copies FXRESOURCE (attachable resources that the resource
// root and the actors place) and their manager FXMANAGER (type code "FXFX"); nothing plays yet.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "resources/ResourceManager.h"

class FXMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(FXMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    RESOURCE* NewCopy() override;
};

class FXRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(FXRESOURCE, ATTACHABLERESOURCE)

public:
    explicit FXRESOURCE(FXMASTER* master) : ATTACHABLERESOURCE(master) {}
};

class FXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "fx".
    FXMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(FX)
