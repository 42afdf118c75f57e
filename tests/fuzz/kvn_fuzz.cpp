// The native command language: the input's text run as a script and evaluated as an expression, from the
// scripting root, with the kernel commands.
#include <string>

#include "FuzzSupport.h"
#include "command/CmdMgr.h"
#include "scripting/ScriptInterpreterKorvan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartCommands();
    const std::string text = FuzzText(data, size);
    g_cmdMgr->Run(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERKORVAN::TYPE);
    g_cmdMgr->EvaluateCommand(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERKORVAN::TYPE);
    FuzzResetCommands();
    return 0;
}
