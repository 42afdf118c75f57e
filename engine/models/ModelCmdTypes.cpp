// The static models' command type rows, given to the command manager.
#include "models/ModelCmdTypes.h"

#include "command/CmdMgr.h"
#include "models/RenderVertexModel.h"

namespace
{
// Hands the command manager two rows, the RenderVertexModel master and its resource, and can later
// replace them with rows without tables.
const CMDTYPEROW s_modelTypes[] = {
    KORVAN_CMD_ROW(RenderVertexModelMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(RenderVertexModelRESOURCE, RESOURCE),
};
constexpr int MODEL_TYPES = sizeof(s_modelTypes) / sizeof(s_modelTypes[0]);
} // namespace

void ProvideModelCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_modelTypes, MODEL_TYPES);
}

void WithdrawModelCmdTypes()
{
    // Each row keeps its name, id and father name and has its three other pointers nulled, so the
    // types stay identifiable.
    CMDTYPEROW empty[MODEL_TYPES];
    for (int i = 0; i < MODEL_TYPES; ++i)
        empty[i] = CMDTYPEROW{s_modelTypes[i].m_name, s_modelTypes[i].m_id, nullptr, nullptr, nullptr,
                              s_modelTypes[i].m_fatherName};
    CMDMGR::SetEngineCmdTypes(empty, MODEL_TYPES);
}
