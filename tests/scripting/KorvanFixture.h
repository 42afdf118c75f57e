// A command manager with the native interpreter and the scripting root object, a kernel whose clocks the
// tests set, a scriptable probe reachable as the root name "probe", and a log recorder. The fixture is
// defined in ScriptInterpreterKorvan_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "platform/LogRecorder.h"
#include "scripting/KernelCommands.h"
#include "scripting/ScriptInterpreterKorvan.h"

// Counts its commands; Visible and Value are attributes, Slot an array of three integers.
class KVNPROBE : public CMDBASE
{
    KORVAN_CMD_DECLARE(KVNPROBE, CMDBASE)

public:
    CMDBASE* GetCmdParent() override { return g_scriptingRootObject; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }

    // Bump [text]: counts the call and records its first argument's text; BOOL true.
    SRESULT Bump(const CALLBACKARGUMENT& arguments);
    // Fail: the unset value.
    SRESULT Fail(const CALLBACKARGUMENT& arguments);
    // Inc: adds 1 to Value; BOOL true.
    SRESULT Inc(const CALLBACKARGUMENT& arguments);

    bool GetVisible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    float GetValue() const { return m_value; }
    void SetValue(float v) { m_value = v; }
    int GetSlot(unsigned long i) const { return m_slots[i]; }
    void SetSlot(unsigned long i, int v) { m_slots[i] = v; }

    int m_bumps = 0;
    std::vector<std::string> m_bumpTexts;
    std::vector<SAFEID> m_bumpContexts;
    bool m_visible = true;
    float m_value = 0.0f;
    int m_slots[3] = {10, 20, 30};
};

KORVAN_CMD_EXTERN(KVNPROBE)

// A value as ToString writes it.
std::string TextOf(const SRESULT& value);

// A text and what it evaluates to: the value's type and, unless that is NOTSET, its text.
struct EVALCASE
{
    const char* text;
    SRESULTTYPE type;
    const char* value;
};

class KorvanTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The value of one text, evaluated in the probe's context.
    SRESULT Eval(const char* text);
    bool Run(const char* text);
    bool Logged(const std::string& text) const { return m_log.Saw(text); }
    // Evaluates every case and checks its value.
    void ExpectValues(std::initializer_list<EVALCASE> cases);

    void SetGameClock(float seconds, int frames)
    {
        m_kernel.m_gameTime = seconds;
        m_kernel.m_gameFrames = frames;
    }
    void SetRealClock(float seconds, int frames)
    {
        m_kernel.m_realTime = seconds;
        m_kernel.m_steps = frames;
    }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL m_kernel;
    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    KVNPROBE* m_probe = nullptr;

    unsigned int m_defaultInterpreter = 0;
};
