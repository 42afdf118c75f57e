// The native command language: the input's text run as a script and evaluated as an expression, from the
// scripting root, with the kernel commands. A While nest runs at most 100 iterations here: the full budget
// of a never-ending loop takes seconds under the sanitizers, and the count only stretches the run. For the
// same reason a call's step budget is 1,000 evaluations.
#include <string>

#include "FuzzSupport.h"
#include "command/CmdMgr.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptBudget.h"
#include "scripting/ScriptInterpreterKorvan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartCommands();
    KERNELCOMMANDS::s_whileIterationsMax = 100;
    SCRIPTBUDGET::s_steps = 1000 * SCRIPTBUDGET::LUA_STEPS_PER_STATEMENT;
    const std::string text = FuzzText(data, size);
    g_cmdMgr->Run(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERKORVAN::TYPE);
    g_cmdMgr->EvaluateCommand(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERKORVAN::TYPE);
    FuzzResetCommands();
    return 0;
}
