// Edit boxes: the edit-box templates, and their manager GUIEDITBOXMANAGER (type code "GEBX"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiClickable.h"
#include "resources/ResourceManager.h"

class GUIEDITBOXMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_DECLARE(GUIEDITBOXMASTER, GUICLICKABLEMASTER)

public:
    using GUICLICKABLEMASTER::GUICLICKABLEMASTER;
};

class GUIEDITBOXMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guieditbox".
    GUIEDITBOXMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIEDITBOX)
