// Commands called the way scripts call them: one line of Lua or of the native language, run by that
// language's interpreter through the command manager, so that every handler gets the argument block an
// interpreter builds (element 0 names the call, the arguments follow from element 1). Tests of commands call
// them only through these; none builds an argument block itself.
//
// SCRIPTCALLS makes the command manager, the scripting root and both interpreters for a test whose fixture
// has none (make it after the command types are provided: a KERNEL's constructor provides the engine's);
// where a manager exists already it uses that one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "command/CmdMgr.h"
#include "command/HookLists.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptInterpreterKorvan.h"
#include "scripting/ScriptInterpreterLua.h"

class SCRIPTCALLS
{
public:
    SCRIPTCALLS()
    {
        if (g_cmdMgr)
            return;
        m_manager = CMDMGRCreator();
        g_cmdMgr = m_manager;
        if (!g_scriptingRootObject)
            m_root = KERNELCOMMANDSCreator();
        KorvanLUAInit(nullptr);
        m_manager->Init();
    }
    ~SCRIPTCALLS()
    {
        if (!m_manager)
            return;
        delete m_root;
        delete m_manager;
        g_cmdMgr = nullptr;
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
    }
    SCRIPTCALLS(const SCRIPTCALLS&) = delete;
    SCRIPTCALLS& operator=(const SCRIPTCALLS&) = delete;

    // The value of one Lua expression (a command call), "me" naming the context.
    static SRESULT Lua(const std::string& expression, const SAFEID& context = SAFEID::NOTVALID)
    {
        if (!Ready(SCRIPTINTERPRETERLUA::TYPE, "Lua"))
            return SRESULT();
        return g_cmdMgr->EvaluateCommand(expression.c_str(), context, SCRIPTINTERPRETERLUA::TYPE);
    }

    // The value of one native statement, "my" naming the context.
    static SRESULT Native(const std::string& statement, const SAFEID& context = SAFEID::NOTVALID)
    {
        if (!Ready(SCRIPTINTERPRETERKORVAN::TYPE, "native"))
            return SRESULT();
        return g_cmdMgr->EvaluateCommand(statement.c_str(), context, SCRIPTINTERPRETERKORVAN::TYPE);
    }

    // One Lua or native script run as statements; whether it ran.
    static bool RunLua(const std::string& script, const SAFEID& context = SAFEID::NOTVALID)
    {
        return Ready(SCRIPTINTERPRETERLUA::TYPE, "Lua") &&
               g_cmdMgr->Run(script.c_str(), context, SCRIPTINTERPRETERLUA::TYPE);
    }
    static bool RunNative(const std::string& script, const SAFEID& context = SAFEID::NOTVALID)
    {
        return Ready(SCRIPTINTERPRETERKORVAN::TYPE, "native") &&
               g_cmdMgr->Run(script.c_str(), context, SCRIPTINTERPRETERKORVAN::TYPE);
    }

    // "me.<command>(<values>)" in Lua, in the object's context: each value written as Lua source that gives
    // it back (LuaSource).
    static SRESULT LuaCommand(const CMDBASE* object, const char* command,
                              std::initializer_list<SRESULT> values)
    {
        std::string call = std::string("me.") + command + "(";
        bool first = true;
        for (const SRESULT& value : values)
        {
            call += (first ? "" : ", ") + LuaSource(value);
            first = false;
        }
        return Lua(call + ")", object ? object->m_safeId : SAFEID::NOTVALID);
    }

    // Lua source that evaluates to the value: text quoted, numbers and flags as literals, vectors, angles,
    // colours and texture descriptions through the root's constructors, the empty value as nil. A value no
    // script can write (a handle, wide text) fails the test.
    static std::string LuaSource(const SRESULT& value)
    {
        char text[256];
        switch (value.GetType())
        {
        case SRESULT::NOTSET:
            return "nil";
        case SRESULT::BOOL:
            return value.m_bool ? "true" : "false";
        case SRESULT::FLOAT:
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value.m_float));
            return text;
        case SRESULT::INT:
            std::snprintf(text, sizeof text, "%d", value.m_int);
            return text;
        case SRESULT::STRING:
            return Quoted(value.m_pString);
        case SRESULT::V2:
            std::snprintf(text, sizeof text, "CreateV2(%.9g, %.9g)", static_cast<double>(value.m_pV2->x),
                          static_cast<double>(value.m_pV2->y));
            return text;
        case SRESULT::V3:
            std::snprintf(text, sizeof text, "CreateV3(%.9g, %.9g, %.9g)",
                          static_cast<double>(value.m_pV3->x), static_cast<double>(value.m_pV3->y),
                          static_cast<double>(value.m_pV3->z));
            return text;
        case SRESULT::V4:
            std::snprintf(text, sizeof text, "CreateV4(%.9g, %.9g, %.9g, %.9g)",
                          static_cast<double>(value.m_pV4->x), static_cast<double>(value.m_pV4->y),
                          static_cast<double>(value.m_pV4->z), static_cast<double>(value.m_pV4->w));
            return text;
        case SRESULT::ANG:
            std::snprintf(text, sizeof text, "CreateAng3(%.9g, %.9g, %.9g)",
                          static_cast<double>(value.m_pAng->GetYaw()),
                          static_cast<double>(value.m_pAng->GetPitch()),
                          static_cast<double>(value.m_pAng->GetRoll()));
            return text;
        case SRESULT::RGB:
            std::snprintf(text, sizeof text, "CreateRgb(%d, %d, %d)", value.m_pRGB->r, value.m_pRGB->g,
                          value.m_pRGB->b);
            return text;
        default:
            ADD_FAILURE() << "no script writes a value of type " << value.GetType();
            return "nil";
        }
    }

    // A Lua string literal of the text.
    static std::string Quoted(const char* text)
    {
        std::string quoted = "\"";
        for (const char* p = text ? text : ""; *p; ++p)
        {
            if (*p == '"' || *p == '\\')
                quoted += '\\';
            quoted += *p;
        }
        return quoted + "\"";
    }

private:
    static bool Ready(unsigned int type, const char* language)
    {
        if (g_cmdMgr && g_cmdMgr->m_interpreters[type])
            return true;
        ADD_FAILURE() << "no " << language << " interpreter: make a SCRIPTCALLS (or a manager with it) first";
        return false;
    }

    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
};
