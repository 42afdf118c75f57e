// The animated and boned models' command type rows, given to the command manager.
#include "animation/AnimationCmdTypes.h"

#include "animation/BonedModel.h"
#include "command/CmdMgr.h"

namespace
{
// Both functions below pass this same static table and count, so the withdrawal names exactly the
// rows that were provided, and the pointer stays valid between the two calls.
const CMDTYPEROW s_animationTypes[] = {
    KORVAN_CMD_ROW(ANIMATEDMODELMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(ANIMATEDMODELRESOURCE, RESOURCE),
    KORVAN_CMD_ROW(BONEDMODELMASTER, ANIMATEDMODELMASTER),
    KORVAN_CMD_ROW(BONEDMODELRESOURCE, ANIMATEDMODELRESOURCE),
};
// Derived from the array, so it follows added rows.
constexpr int ANIMATION_TYPE_COUNT = static_cast<int>(sizeof(s_animationTypes) / sizeof(s_animationTypes[0]));
} // namespace

void ProvideAnimationCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_animationTypes, ANIMATION_TYPE_COUNT);
}

void WithdrawAnimationCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_animationTypes, ANIMATION_TYPE_COUNT);
}
