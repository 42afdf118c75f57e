// The engine's own command language "kvn": scripts of ';'-separated statements, each calling one command of
// one object or reading one attribute. Interpreter type 0.
#pragma once

#include "command/ScriptResult.h"
#include "foundation/SafeId.h"
#include "scripting/ScriptInterpreter.h"

class SCRIPTINTERPRETERKORVAN : public SCRIPTINTERPRETER
{
public:
    static constexpr unsigned int TYPE = 0;

    SCRIPTINTERPRETERKORVAN() : SCRIPTINTERPRETER(TYPE) {}

    void Init() override;
    bool RunScript(SCRIPTBASE<>* script, const SAFEID& context) override;
    SRESULT EvaluateCommand(SCRIPTBASE<1>* expression, const SAFEID& context) override;
    bool CompileScript(SCRIPTBASE<>* script) override;
    bool CompileExpression(SCRIPTBASE<1>* expression) override;
    const char* GetName() const override;
    const char* GetMyselfName() const override;
    void* YieldScript() override;
    void CancelScript(void* handle) override;
    bool ResumeScript(void* handle, const SAFEID& context) override;

    // Runs every statement of the text; true when none failed.
    static bool _RunScript(const char* text, const SAFEID& context);
    // The value of one statement or expression text.
    static SRESULT _EvaluateCommand(const char* text, const SAFEID& context);
};
