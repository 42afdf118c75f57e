// Progress bars: the progress-bar templates, and their manager GUIPROGRESSBARMANAGER (type code "GPGB"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUIPROGRESSBARMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUIPROGRESSBARMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};

class GUIPROGRESSBARMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guiprogressbar".
    GUIPROGRESSBARMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIPROGRESSBAR)
