// The Lua plug-in's initialisation and shut-down.
#include "scripting/KorvanLUA.h"

#include "app/PluginFuncList.h"
#include "command/CmdMgr.h"
#include "scripting/ScriptInterpreterLua.h"

// Queues a hook that creates the Lua interpreter and offers it to the command manager, if one
// exists.
void KorvanLUAInit(void*)
{
    g_FUNCLIST_CmdLoadRunners.PushBack(LuaRegisrerFunc);
}

void KorvanLUADestroy() {}

void LuaRegisrerFunc()
{
    SCRIPTINTERPRETERLUA* interpreter = new SCRIPTINTERPRETERLUA();
    if (!interpreter || !g_cmdMgr)
    {
        delete interpreter;
        return;
    }
    // Only a refused interpreter is deleted; an accepted one must stay alive.
    if (!g_cmdMgr->RegisterScriptInterpreter(SCRIPTINTERPRETERLUA::TYPE, interpreter))
        delete interpreter;
}
