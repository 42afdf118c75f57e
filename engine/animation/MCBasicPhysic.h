// MCBasicPhysic, a bone motion controller of a boned-model copy: the least the resource root needs so far.
#pragma once

#include "animation/BonedModel.h"

class MCBasicPhysic : public MOTIONCONTROLLER
{
public:
    explicit MCBasicPhysic(BONEDMODELRESOURCE* model) : MOTIONCONTROLLER(model) {}
};
