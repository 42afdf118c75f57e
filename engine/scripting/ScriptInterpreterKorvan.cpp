// The native command language: cutting scripts into statements, reading literals and blocks, and calling a
// command (or reading an attribute) of the object a statement names.
#include "scripting/ScriptInterpreterKorvan.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/CallbackArgument.h"
#include "command/CmdBase.h"
#include "foundation/Log.h"
#include "foundation/Parser.h"
#include "scripting/ScriptBudget.h"

namespace
{
// The decimal integer at the start of the text, 0 when it is not a number.
int ElementIndex(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// Runs the command `name` of `target` with the statement's words as its arguments; falls back to reading the
// attribute of that name.
SRESULT CallOnTarget(CMDBASE* target, const char* name, const PARSER& words, const SAFEID& context)
{
    const int type = target->GetCmdType();
    if (type == CMDTYPE_NONEId)
    {
        LOG::e("scripting object without base type??");
        return SRESULT();
    }
    if (CMDINFO* row = FindCommand(name, type, words.m_argc))
    {
        std::vector<SRESULT> values(static_cast<size_t>(words.m_argc));
        for (int i = 0; i < words.m_argc; ++i)
            values[static_cast<size_t>(i)].SetValue(words.GetArgv(i));
        CALLBACKARGUMENT arguments(values.data(), static_cast<unsigned int>(words.m_argc),
                                   CALLBACKARGUMENT::NATIVE, context);
        return target->RunCmdInto(row, arguments);
    }
    ATTINFO* attribute = target->LocateAttributePtr(name, type);
    if (!attribute)
        return SRESULT();
    return target->GetPropValue(attribute, words.m_argc > 1 ? ElementIndex(words.GetArgv(1)) : 0);
}

SRESULT EvaluateStatement(const char* text, const SAFEID& context)
{
    PARSER words;
    if (!words.Parse(text, nullptr))
        return SRESULT();
    if (words.m_argc == 0)
    {
        SRESULT empty;
        empty.SetValue("");
        return empty;
    }
    if (!g_scriptingRootObject)
        return SRESULT();
    const std::string first = words.GetArgv(0);
    const size_t dot = first.rfind('.');
    if (dot == std::string::npos)
        return CallOnTarget(g_scriptingRootObject, first.c_str(), words, context);
    const std::string path = first.substr(0, dot);
    CMDBASE* target = g_scriptingRootObject->FindObject(path.c_str(), context);
    if (!target)
        return SRESULT();
    return CallOnTarget(target, first.c_str() + dot + 1, words, context);
}
} // namespace

void SCRIPTINTERPRETERKORVAN::Init() {}

bool SCRIPTINTERPRETERKORVAN::RunScript(SCRIPTBASE<>* script, const SAFEID& context)
{
    if (!script || script->IsEmpty())
        return false;
    const char* text = script->m_text.S();
    SCRIPTBUDGET::CALL call;
    return _RunScript(text ? text : "", context);
}

SRESULT SCRIPTINTERPRETERKORVAN::EvaluateCommand(SCRIPTBASE<1>* expression, const SAFEID& context)
{
    if (!expression || expression->IsEmpty())
        return SRESULT::EMPTY;
    const char* text = expression->m_text.S();
    SCRIPTBUDGET::CALL call;
    return _EvaluateCommand(text ? text : "", context);
}

bool SCRIPTINTERPRETERKORVAN::CompileScript(SCRIPTBASE<>*)
{
    return true;
}

bool SCRIPTINTERPRETERKORVAN::CompileExpression(SCRIPTBASE<1>*)
{
    return false;
}

const char* SCRIPTINTERPRETERKORVAN::GetName() const
{
    return "kvn";
}

const char* SCRIPTINTERPRETERKORVAN::GetMyselfName() const
{
    return "my";
}

void* SCRIPTINTERPRETERKORVAN::YieldScript()
{
    return nullptr;
}

void SCRIPTINTERPRETERKORVAN::CancelScript(void*) {}

bool SCRIPTINTERPRETERKORVAN::ResumeScript(void*, const SAFEID&)
{
    return false;
}

bool SCRIPTINTERPRETERKORVAN::_RunScript(const char* text, const SAFEID& context)
{
    PARSER statements;
    statements.Explode(text ? text : "", ";");
    bool succeeded = true;
    // A spent budget ends the script at once: the statement that spent it failed, whatever it answered.
    for (int i = 0; i < statements.m_argc && !SCRIPTBUDGET::IsSpent(); ++i)
    {
        PARSER check;
        bool open = false;
        bool parsed = check.Parse(statements.GetArgv(i), &open);
        // A brace block still open takes in the next statement, with the ';' put back.
        while (!parsed && open && i + 1 < statements.m_argc && statements.MergeArgv(i, i + 1, ';'))
            parsed = check.Parse(statements.GetArgv(i), &open);
        // The statement's own copy: evaluation runs nested scripts that may reuse the pooled storage.
        const std::string statement = statements.GetArgv(i);
        if (!parsed)
        {
            LOG::e("Parse error in \"%s\" , command skipped", statement.c_str());
            succeeded = false;
            continue;
        }
        if (_EvaluateCommand(statement.c_str(), context).GetType() == SRESULT::NOTSET)
        {
            LOG::e("Korvan> Error in \"%s\" ", statement.c_str());
            succeeded = false;
        }
    }
    return succeeded && !SCRIPTBUDGET::IsSpent();
}

SRESULT SCRIPTINTERPRETERKORVAN::_EvaluateCommand(const char* text, const SAFEID& context)
{
    if (!text)
        text = "";
    if (!SCRIPTBUDGET::Take(SCRIPTBUDGET::LUA_STEPS_PER_STATEMENT, "Korvan"))
        return SRESULT();
    const char first = text[0];
    if (first == 0 || first == '#' || first == '/')
        return BoolResult(true);
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-')
    {
        SRESULT number;
        number.SetValue(static_cast<float>(std::atof(text)));
        return number;
    }
    if (first == '@')
    {
        SRESULT literal;
        literal.SetValue(text + 1);
        return literal;
    }
    const size_t length = std::strlen(text);
    if (first == '{' && text[length - 1] == '}')
    {
        const std::string block(text + 1, length >= 2 ? length - 2 : 0);
        return _RunScript(block.c_str(), context) ? BoolResult(true) : SRESULT();
    }
    return EvaluateStatement(text, context);
}
