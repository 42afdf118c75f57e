// Labels: the label templates, and their manager GUILABELMANAGER (type code "GLBL"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUILABELMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUILABELMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};

class GUILABELMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guilabel".
    GUILABELMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUILABEL)
