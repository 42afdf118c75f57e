// The actors' command type rows, given to the command manager.
#include "actors/ActorsCmdTypes.h"

#include "actors/Actor.h"
#include "actors/ActorResources.h"
#include "actors/AttachableMaster.h"
#include "command/CmdMgr.h"

namespace
{
// Each row pairs a type with its direct base; a type whose base is also in this table stands after
// that base.
const CMDTYPEROW s_actorsTypes[] = {
    KORVAN_CMD_ROW(ATTACHABLEMASTER, RESOURCEMASTER),
    KORVAN_CMD_ROW(ACTORRESOURCESMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(ACTOR, CMDBASE),
};
// Taken from the array, so an added row is counted without further change.
constexpr int ACTORS_TYPE_COUNT = static_cast<int>(sizeof(s_actorsTypes) / sizeof(s_actorsTypes[0]));
} // namespace

void ProvideActorsCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_actorsTypes, ACTORS_TYPE_COUNT);
}

void WithdrawActorsCmdTypes()
{
    // Must name the same table and count that ProvideActorsCmdTypes handed over.
    CMDMGR::WithdrawEngineCmdTypes(s_actorsTypes, ACTORS_TYPE_COUNT);
}
