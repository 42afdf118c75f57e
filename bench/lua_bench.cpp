// A Lua call of an engine command and a Lua attribute read, beside a bare lua_CFunction doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptInterpreterLua.h"

// Measures what it costs a Lua script to reach an engine object. RunLoop wraps one Lua statement
// in a loop of 1,000 turns, compiles it once and times repeated runs of it. The benchmarks differ
// only in that statement: two go through the command and attribute tables of a probe object, two
// call C functions registered as Lua globals. They share one engine, built on the first call of
// Engine(), which also creates the probe that BareRead reads directly.
class BENCHPROBE : public CMDBASE
{
    KORVAN_CMD_DECLARE(BENCHPROBE, CMDBASE)

public:
    CMDBASE* GetCmdParent() override { return nullptr; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }

    SRESULT Sum(const CALLBACKARGUMENT& arguments)
    {
        SRESULT result;
        result.SetValue(arguments.GetValueAt(1).GetFloat(0.0f) + arguments.GetValueAt(2).GetFloat(0.0f));
        return result;
    }
    float GetReal() const { return m_real; }
    void SetReal(float v) { m_real = v; }

    float m_real = 1.5f;
};
KORVAN_CMD_EXTERN(BENCHPROBE)

KORVAN_CMD_DEFINE(BENCHPROBE, CMDBASE)
KORVAN_CMD_DEFINE_TYPE_ID(BENCHPROBE)

CMDINFO BENCHPROBE::_CMD_BENCHPROBE[] = {
    CmdRow("Sum", 2, 2, &BENCHPROBE::Sum),
    KORVAN_CMD_END_ROW,
};

ATTINFO BENCHPROBE::_ATT_BENCHPROBE[] = {
    AttRow<ATTTYPE_FLOAT>("Real", &BENCHPROBE::GetReal, &BENCHPROBE::SetReal),
    KORVAN_ATT_END_ROW,
};

namespace
{
constexpr int CALLS_PER_RUN = 1000;
BENCHPROBE* s_probe = nullptr;

CMDBASE* ProbeGetter()
{
    return s_probe;
}

void RegisterBenchProbe()
{
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(BENCHPROBE, CMDBASE)};
    RegisterCmdTypes(rows, 1, "LuaBench");
}

// The same work as the command Sum: two numbers in, their sum out.
int BareSum(lua_State* L)
{
    // The casts make this a single-precision addition, as in Sum, whose operands are floats.
    lua_pushnumber(L, static_cast<float>(lua_tonumber(L, 1)) + static_cast<float>(lua_tonumber(L, 2)));
    return 1;
}

// The same work as reading the attribute Real: the object's value out.
int BareRead(lua_State* L)
{
    lua_pushnumber(L, s_probe->GetReal());
    return 1;
}

struct ENGINE
{
    ENGINE()
    {
        g_kernel = &m_kernel;
        g_cmdMgr = CMDMGRCreator();
        m_root = KERNELCOMMANDSCreator();
        // The getter is registered and not a pointer, so this can come before the probe exists;
        // ProbeGetter returns null until s_probe is set.
        CMDMGR::RegisterRootNamespaceObject("benchprobe", ProbeGetter);
        s_probe = new BENCHPROBE();
        CMDMGR::InitRootNamespaceObject(s_probe, "benchprobe");
        g_FUNCLIST_CmdLoadRunners.PushBack(RegisterBenchProbe);
        KorvanLUAInit(nullptr);
        g_cmdMgr->Init();
        m_lua = static_cast<SCRIPTINTERPRETERLUA*>(g_cmdMgr->m_interpreters[SCRIPTINTERPRETERLUA::TYPE]);
        lua_register(m_lua->GetLuaState(), "BareSum", BareSum);
        lua_register(m_lua->GetLuaState(), "BareRead", BareRead);
    }

    KERNEL m_kernel;
    KERNELCOMMANDS* m_root = nullptr;
    SCRIPTINTERPRETERLUA* m_lua = nullptr;
};

ENGINE& Engine()
{
    // Built once, on the first call, so later benchmarks and repeated runs reuse the same Lua
    // state and probe.
    static ENGINE s_engine;
    return s_engine;
}

void RunLoop(benchmark::State& state, const char* body)
{
    ENGINE& engine = Engine();
    char text[256];
    // benchprobe is looked up once and kept in a local, while BareSum and BareRead are globals
    // fetched on each turn. snprintf cuts the text at 255 characters, which would lose the closing
    // "end", so bodies must stay short.
    std::snprintf(text, sizeof text, "local p = benchprobe; local x = 0; for i = 1, %d do %s end",
                  CALLS_PER_RUN, body);
    SCRIPTBASE<> script(text, SCRIPTINTERPRETERLUA::TYPE);
    engine.m_lua->CompileScript(&script);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.m_lua->RunScript(&script, SAFEID::NOTVALID));
    // One iteration is a whole script run, so it counts as 1,000 items.
    state.SetItemsProcessed(state.iterations() * CALLS_PER_RUN);
}

void BM_LuaEngineCommand(benchmark::State& state)
{
    RunLoop(state, "x = p.Sum(i, 2)");
}
BENCHMARK(BM_LuaEngineCommand);

void BM_LuaBareCommand(benchmark::State& state)
{
    RunLoop(state, "x = BareSum(i, 2)");
}
BENCHMARK(BM_LuaBareCommand);

void BM_LuaEngineAttributeRead(benchmark::State& state)
{
    RunLoop(state, "x = p.Real");
}
BENCHMARK(BM_LuaEngineAttributeRead);

void BM_LuaBareAttributeRead(benchmark::State& state)
{
    RunLoop(state, "x = BareRead()");
}
BENCHMARK(BM_LuaBareAttributeRead);
} // namespace

BENCHMARK_MAIN();
