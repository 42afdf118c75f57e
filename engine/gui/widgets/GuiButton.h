// Buttons: the button templates, and their manager GUIBUTTONMANAGER (type code "GBUT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiClickable.h"
#include "resources/ResourceManager.h"

class GUIBUTTONMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_DECLARE(GUIBUTTONMASTER, GUICLICKABLEMASTER)

public:
    using GUICLICKABLEMASTER::GUICLICKABLEMASTER;
};

class GUIBUTTONMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guibutton".
    GUIBUTTONMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIBUTTON)
