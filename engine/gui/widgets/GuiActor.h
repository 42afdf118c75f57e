// Actor views: the actor-view templates, and their manager GUIACTORMANAGER (type code "GACT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUIACTORMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUIACTORMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};

class GUIACTORMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiactor".
    GUIACTORMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIACTOR)
