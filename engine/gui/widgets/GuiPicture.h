// Pictures: the picture templates, and their manager GUIPICTUREMANAGER (type code "GPCT"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUIPICTUREMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUIPICTUREMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};

class GUIPICTUREMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guipicture".
    GUIPICTUREMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIPICTURE)
