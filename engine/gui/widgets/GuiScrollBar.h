// Scroll bars: the scroll-bar templates, and their manager GUISCROLLBARMANAGER (type code "GBAR"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiClickable.h"
#include "resources/ResourceManager.h"

class GUISCROLLBARMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_DECLARE(GUISCROLLBARMASTER, GUICLICKABLEMASTER)

public:
    using GUICLICKABLEMASTER::GUICLICKABLEMASTER;
};

class GUISCROLLBARMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiscrollbar".
    GUISCROLLBARMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUISCROLLBAR)
