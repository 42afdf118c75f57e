// The special actors' creators in the scene's actor-type table.
#include "physics/SpecialActors.h"

#include "physics/Trigger.h"
#include "scene/Scene.h"

void LoadSpecialActorsInformation()
{
    SCENE::RegisterActorType("TRIGGER", CMDTYPE_TRIGGERId, TRIGGER::Create);
}
