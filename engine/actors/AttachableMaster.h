// ATTACHABLEMASTER, the base of every resource kind whose copies can hang on an actor's resource slot or on
// a bone tag (models, emitters, effects, sounds, decals, texts, lights and others): the least its kinds need
// so far.
#pragma once

#include "resources/ResourceMaster.h"

class ATTACHABLEMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(ATTACHABLEMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};
