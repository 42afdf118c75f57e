// The scripting subsystem's command type rows and native interpreter, given to the command manager.
#include "scripting/ScriptingCmdTypes.h"

#include "command/CmdMgr.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptInterpreterKorvan.h"
#include "scripting/Scripts.h"
#include "scripting/ValueManager.h"

namespace
{
const CMDTYPEROW s_scriptingTypes[] = {
    KORVAN_CMD_ROW(KERNELCOMMANDS, CMDBASE),
    KORVAN_CMD_ROW(VALUEMANAGER, CMDBASE),
    KORVAN_CMD_ROW(SCRIPTSMASTER, RESOURCEMASTER),
};
constexpr int SCRIPTING_TYPE_COUNT = sizeof(s_scriptingTypes) / sizeof(s_scriptingTypes[0]);

SCRIPTINTERPRETER* MakeNativeInterpreter()
{
    return new SCRIPTINTERPRETERKORVAN();
}
} // namespace

void ProvideScriptingCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_scriptingTypes, SCRIPTING_TYPE_COUNT);
    CMDMGR::SetNativeInterpreterFactory(MakeNativeInterpreter);
}

void WithdrawScriptingCmdTypes()
{
    for (const CMDTYPEROW& row : s_scriptingTypes)
    {
        const CMDTYPEROW empty{row.m_name, row.m_id, nullptr, nullptr, nullptr, row.m_fatherName};
        CMDMGR::SetEngineCmdTypes(&empty, 1);
    }
    CMDMGR::SetNativeInterpreterFactory(nullptr);
}
