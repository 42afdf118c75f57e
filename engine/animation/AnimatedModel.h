// Animated models: ANIMATEDMODELMASTER and its copy ANIMATEDMODELRESOURCE, the bases of the boned models: the
// least the boned-model kind needs so far.
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"

class ANIMATEDMODELMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
};

// A copy that hangs on an actor's slot; its bones are tags (GetTag).
class ANIMATEDMODELRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_CMD_DECLARE(ANIMATEDMODELRESOURCE, RESOURCE)

public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;
};
