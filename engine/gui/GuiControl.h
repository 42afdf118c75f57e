// GUICONTROLMASTER, the base of the GUI control templates: the least its kinds need so far.
#pragma once

#include "resources/ResourceMaster.h"

class GUICONTROLMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(GUICONTROLMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};
