// Rich texts: the rich-text templates, and their manager GUIRICHTEXTMANAGER (type code "GRTX"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUIRICHTEXTMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUIRICHTEXTMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};

class GUIRICHTEXTMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guirichtext".
    GUIRICHTEXTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIRICHTEXT)
