// A script interpreter for tests: records the scripts it runs with their contexts, and evaluates an
// expression to an integer when it is a decimal number, else to its own text.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "command/CmdMgr.h"
#include "scripting/ScriptInterpreter.h"

class RECORDINGINTERPRETER : public SCRIPTINTERPRETER
{
public:
    RECORDINGINTERPRETER(unsigned int type, const char* name) : SCRIPTINTERPRETER(type), m_name(name) {}

    void Init() override {}
    bool RunScript(SCRIPTBASE<>* script, const SAFEID& context) override
    {
        m_ran.push_back(script->m_text.S());
        m_contexts.push_back(context);
        return true;
    }
    SRESULT EvaluateCommand(SCRIPTBASE<1>* expression, const SAFEID&) override
    {
        const char* text = expression->m_text.S();
        char* end = nullptr;
        long number = std::strtol(text, &end, 10);
        SRESULT result;
        if (*text && end && *end == 0)
            result.SetData(SRESULT::INT, result.m_int, static_cast<int>(number));
        else
            result.SetValue(text);
        return result;
    }
    bool CompileScript(SCRIPTBASE<>*) override { return false; }
    bool CompileExpression(SCRIPTBASE<1>*) override { return false; }
    const char* GetName() const override { return m_name; }
    const char* GetMyselfName() const override { return "me"; }
    void* YieldScript() override { return nullptr; }
    void CancelScript(void*) override {}
    bool ResumeScript(void*, const SAFEID&) override { return false; }

    const char* m_name;
    std::vector<std::string> m_ran;
    std::vector<SAFEID> m_contexts;
};

// A command manager with the recording interpreters "kvn" (type 0) and "lua" (type 1), set as g_cmdMgr.
class RECORDINGCMDMGR
{
public:
    RECORDINGCMDMGR()
    {
        g_cmdMgr = new CMDMGR;
        m_native = new RECORDINGINTERPRETER(0, "kvn");
        m_lua = new RECORDINGINTERPRETER(1, "lua");
        g_cmdMgr->RegisterScriptInterpreter(0, m_native);
        g_cmdMgr->RegisterScriptInterpreter(1, m_lua);
    }
    ~RECORDINGCMDMGR()
    {
        delete g_cmdMgr;
        g_cmdMgr = nullptr;
    }
    RECORDINGCMDMGR(const RECORDINGCMDMGR&) = delete;
    RECORDINGCMDMGR& operator=(const RECORDINGCMDMGR&) = delete;

    RECORDINGINTERPRETER* m_native;
    RECORDINGINTERPRETER* m_lua;
};
