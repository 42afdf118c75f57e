// The effects command type rows, given to the command manager.
#include "effects/EffectsCmdTypes.h"

#include "command/CmdMgr.h"
#include "effects/Emitter.h"
#include "effects/Fx.h"
#include "effects/ParticleEmitter.h"
#include "effects/Polytrail.h"
#include "effects/ScriptedFx.h"

namespace
{
// Keeps one static table that pairs each effects master with a second master name, and hands that
// same array and count to the command manager both to provide and to withdraw the types.
const CMDTYPEROW s_effectsTypes[] = {
    KORVAN_CMD_ROW(POLYTRAILMASTER, CURVEMASTER),
    KORVAN_CMD_ROW(PARTICLEEMITTERMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(EMITTERMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(FXMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(SCRIPTEDFXMASTER, ATTACHABLEMASTER),
};
// Taken from the array's own size, so a new row is counted without another edit.
constexpr int TYPE_COUNT = static_cast<int>(sizeof(s_effectsTypes) / sizeof(s_effectsTypes[0]));
} // namespace

void ProvideEffectsCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_effectsTypes, TYPE_COUNT);
}

void WithdrawEffectsCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_effectsTypes, TYPE_COUNT);
}
