// Resource views: the resource-view templates, and their manager GUIRESOURCEMANAGER (type code "GRES"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUIRESOURCEMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUIRESOURCEMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};

class GUIRESOURCEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiresource".
    GUIRESOURCEMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIRESOURCE)
