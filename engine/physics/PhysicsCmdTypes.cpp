// The physics command type rows, given to the command manager.
#include "physics/PhysicsCmdTypes.h"

#include "command/CmdMgr.h"
#include "physics/CollisionMesh.h"
#include "physics/Curve.h"
#include "physics/GraphActor.h"
#include "physics/Path.h"
#include "physics/PathRepository.h"
#include "physics/Physic.h"
#include "physics/Spawner.h"
#include "physics/Tesla.h"
#include "physics/Trigger.h"
#include "physics/collision.h"

namespace
{
// Hands the command manager one static table that pairs each class with the class it builds on, as
// SPAWNER with ACTOR, and later withdraws that same table. Both calls pass the same pointer and
// count, so a new class needs just a row here.
const CMDTYPEROW s_physicsTypes[] = {
    KORVAN_CMD_ROW(PHYSICMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW(CURVEMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(TESLAMASTER, CURVEMASTER),
    KORVAN_CMD_ROW(CPRIMITIVE3MASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(PATHMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(PATHREPOSITORYMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW(COLLISIONMESHMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(SPAWNER, ACTOR),
    KORVAN_CMD_ROW(TRIGGER, ACTOR),
    KORVAN_CMD_ROW(GRAPHACTOR, ACTOR),
};
// Taken from the array itself, so the count follows when rows are added or removed.
constexpr int TYPE_COUNT = static_cast<int>(sizeof(s_physicsTypes) / sizeof(s_physicsTypes[0]));
} // namespace

void ProvidePhysicsCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_physicsTypes, TYPE_COUNT);
}

void WithdrawPhysicsCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_physicsTypes, TYPE_COUNT);
}
