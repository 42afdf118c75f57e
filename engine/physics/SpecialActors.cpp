// The special actors' creators in the scene's actor-type table.
#include "physics/SpecialActors.h"

#include "physics/GraphActor.h"
#include "physics/PhysicField.h"
#include "physics/PhysicWorld.h"
#include "physics/Spawner.h"
#include "physics/Trigger.h"
#include "scene/Scene.h"

void LoadSpecialActorsInformation()
{
    SCENE::RegisterActorType("GRAPHACTOR", CMDTYPE_GRAPHACTORId, GRAPHACTOR::Create);
    SCENE::RegisterActorType("SPAWNER", CMDTYPE_SPAWNERId, SPAWNER::Create);
    SCENE::RegisterActorType("TRIGGER", CMDTYPE_TRIGGERId, TRIGGER::Create);
    SCENE::RegisterActorType("PHYSICWORLD", CMDTYPE_PHYSICWORLDId, PHYSICWORLD::Create);
    SCENE::RegisterActorType("PHYSICFIELD", CMDTYPE_PHYSICFIELDId, PHYSICFIELD::Create);
}
