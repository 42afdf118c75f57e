// Modal messages: the message templates, and their manager GUIMESSAGEMANAGER (type code "GMSG"):
// the least the resource root needs of the kind so far.
#pragma once

#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class GUIMESSAGEMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUIMESSAGEMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};

class GUIMESSAGEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guimessage".
    GUIMESSAGEMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIMESSAGE)
