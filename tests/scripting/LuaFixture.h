// The engine as the Lua tests use it: kernel clocks, command manager, scripting root, the Lua plug-in, and a
// scriptable LUAPROBE named "luaprobe" with commands, attributes of every kind and children.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptInterpreterLua.h"

class LUAPROBE : public CMDBASE
{
    KORVAN_CMD_DECLARE(LUAPROBE, CMDBASE)

public:
    CMDBASE* GetCmdParent() override { return m_parent; }
    CMDBASE* FindObjectInMyContext(const char* name) override;

    SRESULT Ping(const CALLBACKARGUMENT& arguments);
    SRESULT Sum(const CALLBACKARGUMENT& arguments);
    SRESULT Echo(const CALLBACKARGUMENT& arguments);

    int GetInt() const { return m_int; }
    void SetInt(int v) { m_int = v; }
    int GetAlign() const { return m_align; }
    void SetAlign(int v) { m_align = v; }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool v) { m_flag = v; }
    float GetReal() const { return m_real; }
    void SetReal(float v) { m_real = v; }
    const CONSTANTSTRING<wchar_t>& GetWide() const { return m_wide; }
    void SetWide(const CONSTANTSTRING<wchar_t>& v) { m_wide = v.S(); }
    const CONSTANTSTRING<char>& GetText() const { return m_text; }
    void SetText(const CONSTANTSTRING<char>& v) { m_text = v.S(); }
    const VECTOR2& GetV2() const { return m_v2; }
    void SetV2(const VECTOR2& v) { m_v2 = v; }
    const VECTOR3& GetV3() const { return m_v3; }
    void SetV3(const VECTOR3& v) { m_v3 = v; }
    const VECTOR4& GetV4() const { return m_v4; }
    void SetV4(const VECTOR4& v) { m_v4 = v; }
    const QUATERNION& GetAng() const { return m_ang; }
    void SetAng(const QUATERNION& v) { m_ang = v; }
    RGBCOLOR GetColour() const { return m_colour; }
    void SetColour(RGBCOLOR v) { m_colour = v; }
    const TEXTUREDESC& GetTexture() const { return m_texture; }
    void SetTexture(const TEXTUREDESC& v) { m_texture = v; }
    int GetSlot(unsigned long i) const { return m_slots[i]; }
    void SetSlot(unsigned long i, int v) { m_slots[i] = v; }

    CMDBASE* m_parent = nullptr;
    std::vector<LUAPROBE*> m_children;
    int m_pings = 0;
    std::vector<SRESULTTYPE> m_argumentTypes;
    SAFEID m_lastContext;
    SRESULT m_calledAs; // Ping's first argument value, the command's name
    int m_int = 0;
    int m_align = 0;
    bool m_flag = false;
    float m_real = 0.0f;
    CONSTANTSTRING<wchar_t> m_wide;
    CONSTANTSTRING<char> m_text;
    VECTOR2 m_v2{0, 0};
    VECTOR3 m_v3{1, 2, 3};
    VECTOR4 m_v4{0, 0, 0, 0};
    QUATERNION m_ang;
    RGBCOLOR m_colour{1, 2, 3};
    TEXTUREDESC m_texture;
    int m_slots[4] = {0, 0, 0, 0};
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
    bool Logged(const std::string& part) const;

    SCRIPTINTERPRETERLUA* Lua() const
    {
        return static_cast<SCRIPTINTERPRETERLUA*>(m_manager->m_interpreters[SCRIPTINTERPRETERLUA::TYPE]);
    }

    KERNEL m_kernel;
    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    LUAPROBE* m_probe = nullptr;
    LUAPROBE* m_child = nullptr;
    int m_savedCustomCount = 0;
    CUSTOMSAFEIDMANAGER m_savedCustomLookup = nullptr;
};
