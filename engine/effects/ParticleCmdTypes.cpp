// The command type rows of the particle emitter and resource emitter kinds, given to the command manager.
#include "effects/ParticleCmdTypes.h"

#include "command/CmdMgr.h"
#include "effects/Emitter.h"
#include "effects/ParticleEmitter.h"

namespace
{
const CMDTYPEROW s_particleTypes[] = {
    KORVAN_CMD_ROW(PARTICLEEMITTERMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(PARTICLEEMITTERRESOURCE, RESOURCE),
    KORVAN_CMD_ROW(EMITTERMASTER, ATTACHABLEMASTER),
};
constexpr int PARTICLE_TYPE_COUNT = sizeof(s_particleTypes) / sizeof(s_particleTypes[0]);
} // namespace

void ProvideParticleCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_particleTypes, PARTICLE_TYPE_COUNT);
}

void WithdrawParticleCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_particleTypes, PARTICLE_TYPE_COUNT);
}
