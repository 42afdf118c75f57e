// ATTACHABLERESOURCE: a resource copy that can hang on an actor; it keeps that actor's handle.
#pragma once

#include "resources/ResourceMaster.h"

class ACTOR;

class ATTACHABLERESOURCE : public RESOURCE
{
public:
    explicit ATTACHABLERESOURCE(RESOURCEMASTER* master) : RESOURCE(master) {}

    // The actor of the kept handle through the scene; null when unattached or without a scene.
    ACTOR* GetActor() const;

    // Cleared while unattached.
    SAFEID m_actorId;
};
