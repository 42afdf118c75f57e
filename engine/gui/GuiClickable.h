// GUICLICKABLEMASTER, the base of the templates of controls that take clicks: the least its kinds need so
// far.
#pragma once

#include "gui/GuiControl.h"

class GUICLICKABLEMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUICLICKABLEMASTER, GUICONTROLMASTER)

public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
};
