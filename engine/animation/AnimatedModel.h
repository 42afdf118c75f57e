// Animated models: ANIMATEDMODELMASTER and its copy ANIMATEDMODELRESOURCE, the bases of the boned models: the
// least the boned-model kind needs so far.
#pragma once

#include "actors/AttachableMaster.h"

class ANIMATEDMODELMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

class ANIMATEDMODELRESOURCE : public RESOURCE
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELRESOURCE, RESOURCE)

public:
    using RESOURCE::RESOURCE;
};
