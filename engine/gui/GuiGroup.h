// GUI screens: the group templates, and their manager GUIGROUPMANAGER (type code "GGRP"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiClickable.h"
#include "resources/ResourceManager.h"

class GUIGROUPMASTER : public GUICLICKABLEMASTER
{
    KORVAN_CMD_DECLARE(GUIGROUPMASTER, GUICLICKABLEMASTER)

public:
    using GUICLICKABLEMASTER::GUICLICKABLEMASTER;
};

class GUIGROUPMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guigroup".
    GUIGROUPMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIGROUP)
