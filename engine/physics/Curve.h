// CURVEMASTER, the base of the ribbon-curve kinds (ribbon trails, electric arcs): the least its kinds need so
// far.
#pragma once

#include "actors/AttachableMaster.h"

class CURVEMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(CURVEMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};
