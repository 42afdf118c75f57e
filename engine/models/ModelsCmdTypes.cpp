// The command type rows of the decal, mesh-decal, static-model and render-primitive kinds, given to the command manager.
#include "models/ModelsCmdTypes.h"

#include "command/CmdMgr.h"
#include "models/Decal.h"
#include "models/MeshDecal.h"
#include "models/RenderPrimitive.h"
#include "models/RenderVertexModel.h"

namespace
{
// Registers seven rows with the command manager in one call and withdraws them through the same
// array and count, so both calls cover the same types. The two RenderVertexModel rows also stand
// in the table of ModelCmdTypes.cpp.
const CMDTYPEROW s_modelsTypes[] = {
    KORVAN_CMD_ROW(DECALMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(DECALRESOURCE, CMDBASE),
    KORVAN_CMD_ROW(MESHDECALMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(RenderVertexModelMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(RenderVertexModelRESOURCE, RESOURCE),
    KORVAN_CMD_ROW(RENDERPRIMITIVEMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(RENDERPRIMITIVERESOURCE, RESOURCE),
};
constexpr int MODELS_TYPE_COUNT = sizeof(s_modelsTypes) / sizeof(s_modelsTypes[0]);
} // namespace

void ProvideModelsCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_modelsTypes, MODELS_TYPE_COUNT);
}

void WithdrawModelsCmdTypes()
{
    // The manager gets the original rows here, not emptied ones built on the spot.
    CMDMGR::WithdrawEngineCmdTypes(s_modelsTypes, MODELS_TYPE_COUNT);
}
