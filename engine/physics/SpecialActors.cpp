// The special actors' creators in the scene's actor-type table.
#include "physics/SpecialActors.h"

#include "physics/GraphActor.h"
#include "physics/Trigger.h"
#include "scene/Scene.h"

void LoadSpecialActorsInformation()
{
    SCENE::RegisterActorType("GRAPHACTOR", CMDTYPE_GRAPHACTORId, GRAPHACTOR::Create);
    SCENE::RegisterActorType("TRIGGER", CMDTYPE_TRIGGERId, TRIGGER::Create);
}
