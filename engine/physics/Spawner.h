// SPAWNER, the actor that makes copies of other actors. So far its copying step only, which the actors'
// tag spawns use.
#pragma once

#include "actors/Actor.h"

class SPAWNER : public ACTOR
{
    KORVAN_CMD_DECLARE(SPAWNER, ACTOR)

public:
    // A copy of the source under the name, placed at the position, no longer a template and activated when
    // asked; null (logged) when the copy fails or is not of the source's kind.
    static ACTOR* Spawn(ACTOR* source, const char* name, VECTOR3 position, bool activate);
};
