// MCRope, a bone motion controller of a boned-model copy: the least the resource root needs so far.
#pragma once

#include "animation/BonedModel.h"

class MCRope : public MOTIONCONTROLLER
{
public:
    explicit MCRope(BONEDMODELRESOURCE* model) : MOTIONCONTROLLER(model) {}
};
