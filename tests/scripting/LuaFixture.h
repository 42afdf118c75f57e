// The engine as the Lua tests use it: kernel clocks, command manager, scripting root, the Lua plug-in, and a
// scriptable LUAPROBE named "luaprobe" with commands, attributes of every kind and children.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "command/EveryValue.h"
#include "platform/LogRecorder.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptInterpreterLua.h"

class LUAPROBE : public EVERYVALUE<CMDBASE>
{
    KORVAN_CMD_DECLARE(LUAPROBE, CMDBASE)

public:
    LUAPROBE()
    {
        m_v3 = VECTOR3(1, 2, 3);
        m_colour = RGBCOLOR{1, 2, 3};
    }

    CMDBASE* GetCmdParent() override { return m_parent; }
    CMDBASE* FindObjectInMyContext(const char* name) override;

    SRESULT Ping(const CALLBACKARGUMENT& arguments);
    SRESULT Sum(const CALLBACKARGUMENT& arguments);
    SRESULT Echo(const CALLBACKARGUMENT& arguments);

    int GetAlign() const { return m_align; }
    void SetAlign(int v) { m_align = v; }

    CMDBASE* m_parent = nullptr;
    std::vector<LUAPROBE*> m_children;
    int m_pings = 0;
    std::vector<SRESULTTYPE> m_argumentTypes;
    SAFEID m_lastContext;
    SRESULT m_calledAs; // Ping's first argument value, the command's name
    int m_align = 0;
};
KORVAN_CMD_EXTERN(LUAPROBE)

class LuaFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    bool Run(const char* text, SAFEID context = SAFEID::NOTVALID);
    SRESULT Eval(const char* text, SAFEID context = SAFEID::NOTVALID);
    std::string EvalText(const char* text);
    bool Logged(const std::string& part) const { return m_log.Saw(part); }

    SCRIPTINTERPRETERLUA* Lua() const
    {
        return static_cast<SCRIPTINTERPRETERLUA*>(m_manager->m_interpreters[SCRIPTINTERPRETERLUA::TYPE]);
    }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL m_kernel;
    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    LUAPROBE* m_probe = nullptr;
    LUAPROBE* m_child = nullptr;
    int m_savedCustomCount = 0;
    CUSTOMSAFEIDMANAGER m_savedCustomLookup = nullptr;
};
