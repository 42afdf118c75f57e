// Command dispatch by name through the type registry next to a hash map of the same names, and setting
// attributes from text.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "command/CmdBase.h"
#include "foundation/PlatformUtil.h"

// Times name lookup and attribute setting on a small command type made for the purpose. The type
// adds two attributes and no commands of its own, so the commands searched for have to come from
// its parent, CMDBASE. RegisterOnce must run before a benchmark uses the type registry; the map
// benchmark reads the parent's command table directly and does without it.
class BENCHOBJECT : public CMDBASE
{
    KORVAN_CMD_DECLARE(BENCHOBJECT, CMDBASE)

public:
    CMDBASE* GetCmdParent() override { return nullptr; }
    CMDBASE* FindObjectInMyContext(const char*) override { return nullptr; }
    const VECTOR3& GetPos() const { return m_pos; }
    void SetPos(const VECTOR3& v) { m_pos = v; }
    int GetCount() const { return m_count; }
    void SetCount(int v) { m_count = v; }

    VECTOR3 m_pos{0, 0, 0};
    int m_count = 0;
};

KORVAN_CMD_DEFINE_TYPE_ID(BENCHOBJECT)
KORVAN_CMD_DEFINE(BENCHOBJECT, CMDBASE)
CMDINFO BENCHOBJECT::_CMD_BENCHOBJECT[] = {KORVAN_CMD_END_ROW};
ATTINFO BENCHOBJECT::_ATT_BENCHOBJECT[] = {
    AttRow<ATTTYPE_V3>("Pos", &BENCHOBJECT::GetPos, &BENCHOBJECT::SetPos),
    AttRow<ATTTYPE_INT>("Count", &BENCHOBJECT::GetCount, &BENCHOBJECT::SetCount),
    KORVAN_ATT_END_ROW,
};

namespace
{
// Read side by side with s_wordCounts by the same index. The loops wrap at a literal 6, so both
// arrays and that number change together.
const char* const s_names[] = {"Set",       "setEval",       "SETINDIRECT",
                               "RunScript", "CleanMyDelays", "InterpolateAtt"};
const int s_wordCounts[] = {3, 3, 3, 2, 1, 5};

void RegisterOnce()
{
    // More than one benchmark calls this, and the library may call each of them repeatedly, so the
    // flag limits registration to the first call.
    static bool done = false;
    if (done)
        return;
    LoadRunnersInformation();
    static const CMDTYPEROW rows[] = {KORVAN_CMD_ROW(BENCHOBJECT, CMDBASE)};
    RegisterCmdTypes(rows, 1, "command_bench");
    done = true;
}

void BM_FindCommand(benchmark::State& state)
{
    RegisterOnce();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FindCommand(s_names[i % 6], CMDTYPE_BENCHOBJECTId, s_wordCounts[i % 6]));
        ++i;
    }
}
BENCHMARK(BM_FindCommand);

// The same names in a map keyed by the lowered name (the lowering is part of each lookup).
void BM_UnorderedMap(benchmark::State& state)
{
    std::unordered_map<std::string, const CMDINFO*> map;
    // The table has no stored length; the walk ends at the closing row, whose name is null.
    for (const CMDINFO* row = CMDBASE::_CMD_CMDBASE; row->m_name; ++row)
    {
        std::string key = row->m_name;
        for (char& c : key)
            c = static_cast<char>(LowerChar(c));
        map[key] = row;
    }
    size_t i = 0;
    // Declared outside the loop so that its buffer is reused from one lookup to the next.
    std::string key;
    for (auto _ : state)
    {
        key = s_names[i % 6];
        for (char& c : key)
            c = static_cast<char>(LowerChar(c));
        benchmark::DoNotOptimize(map.find(key));
        ++i;
    }
}
BENCHMARK(BM_UnorderedMap);

void BM_SetAttributeFromText(benchmark::State& state)
{
    RegisterOnce();
    BENCHOBJECT object;
    // Both attributes are looked up once before timing, so the loop measures only turning text
    // into values and storing them, three floats for Pos and one integer for Count.
    ATTINFO* pos = object.LocateAttributePtr("Pos", CMDTYPE_NONEId);
    ATTINFO* count = object.LocateAttributePtr("Count", CMDTYPE_NONEId);
    for (auto _ : state)
    {
        object.SetAttribute(pos, 0, "1.5 2.5 3.5", 0);
        object.SetAttribute(count, 0, "42", 0);
        benchmark::DoNotOptimize(object.m_pos);
    }
}
BENCHMARK(BM_SetAttributeFromText);
} // namespace

BENCHMARK_MAIN();
