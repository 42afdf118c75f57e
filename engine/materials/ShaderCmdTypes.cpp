// The shader masters' command type row, given to the command manager.
#include "materials/ShaderCmdTypes.h"

#include "command/CmdMgr.h"
#include "materials/Shader.h"

namespace
{
const CMDTYPEROW s_shaderType = KORVAN_CMD_ROW(SHADERMASTER, RESOURCEMASTER);
} // namespace

void ProvideShaderCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(&s_shaderType, 1);
}

void WithdrawShaderCmdTypes()
{
    const CMDTYPEROW empty{s_shaderType.m_name,      s_shaderType.m_id, nullptr, nullptr, nullptr,
                           s_shaderType.m_fatherName};
    CMDMGR::SetEngineCmdTypes(&empty, 1);
}
