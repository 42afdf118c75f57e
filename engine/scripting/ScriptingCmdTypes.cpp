// The scripting subsystem's command type rows and native interpreter, given to the command manager.
#include "scripting/ScriptingCmdTypes.h"

#include "command/CmdMgr.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptInterpreterKorvan.h"
#include "scripting/Scripts.h"
#include "scripting/ValueManager.h"

namespace
{
// Both functions below pass this same table and count, so a row added here is provided and
// withdrawn without any other edit.
const CMDTYPEROW s_scriptingTypes[] = {
    KORVAN_CMD_ROW(KERNELCOMMANDS, CMDBASE),
    KORVAN_CMD_ROW(VALUEMANAGER, CMDBASE),
    KORVAN_CMD_ROW(SCRIPTSMASTER, RESOURCEMASTER),
};
constexpr int SCRIPTING_TYPE_COUNT = sizeof(s_scriptingTypes) / sizeof(s_scriptingTypes[0]);

// Keeps no pointer of its own to the interpreter it makes.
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

// Clears the factory as well, so the command manager is left with no pointer to
// MakeNativeInterpreter.
void WithdrawScriptingCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_scriptingTypes, SCRIPTING_TYPE_COUNT);
    CMDMGR::SetNativeInterpreterFactory(nullptr);
}
