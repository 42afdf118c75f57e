// The resource root's lookups over 10,000 masters: by "CODE:name", by a bare name through its manager and by
// a bare name a manager recognises, against std::unordered_map<std::string, RESOURCEMASTER*> of the same
// full names; and handing a pooled copy out and back against new and delete of the same copy object.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "media/SoundManager.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"

namespace
{
// Has to stay even: ROOT makes MASTERS / 2 shaders and as many sounds, so an odd number would lose
// one.
constexpr int MASTERS = 10000;

class BENCHMASTER : public RESOURCEMASTER
{
public:
    using RESOURCEMASTER::RESOURCEMASTER;
    // The masters of both managers make this plain copy, and BM_CopyNewAndDelete makes the same
    // type directly, so a change here has to be made there too.
    RESOURCE* NewCopy() override { return new RESOURCE(this); }
};

class BENCHMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new BENCHMASTER(this, name); }
    // ROOT puts the same four letters before the shaders' full names; the two have to agree for
    // "SHDR:name" to lead to this manager.
    const char* GetResourceTypeCode() override { return "SHDR"; }
};

// Only the making of masters is replaced: the type code and the recognising of names stay the
// sound manager's own.
class BENCHSOUNDS : public SOUNDMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new BENCHMASTER(this, name); }
};

// One root for the whole run: 10,000 masters, half of them shaders named like the game's, half ".wav" sounds.
struct ROOT
{
    ROOT()
    {
        g_resources = new RESOURCES();
        // Nothing here resumes it, so background loading stays paused through the benchmarks.
        g_resources->PauseBgLoading(true);
        RESOURCES::AddManager(m_shaders, nullptr, "SHADER", 0);
        RESOURCES::AddManager(m_sounds, nullptr, "SOUND", 0);
        for (int i = 0; i < MASTERS / 2; ++i)
        {
            // 100003 is prime, so the 5,000 shaders get different numbers, though out of order: i
            // = 12 gives 95028 and i = 13 gives 102947 % 100003 = 2944.
            const std::string shortName = "art/shader_" + std::to_string(i * 7919 % 100003);
            m_shortNames.push_back(shortName);
            m_fullNames.push_back("SHDR:" + shortName);
            m_map[m_fullNames.back()] = m_shaders->AddMaster(shortName.c_str());
            m_soundNames.push_back("sfx/sound_" + std::to_string(i) + ".wav");
            // Full names go in by turns, shader then sound, so a walk over m_fullNames changes
            // manager at each step.
            m_fullNames.push_back("SNFX:" + m_soundNames.back());
            m_map[m_fullNames.back()] = m_sounds->AddMaster(m_soundNames.back().c_str());
        }
    }

    BENCHMANAGER* m_shaders = new BENCHMANAGER();
    BENCHSOUNDS* m_sounds = new BENCHSOUNDS();
    std::vector<std::string> m_shortNames;
    std::vector<std::string> m_fullNames;
    std::vector<std::string> m_soundNames;
    std::unordered_map<std::string, RESOURCEMASTER*> m_map;
};

// Built by the first benchmark that asks for it, ahead of its timed loop, then shared by the
// others and never deleted.
ROOT& Root()
{
    static ROOT* s_root = new ROOT();
    return *s_root;
}

// The next index, back to 0 after the last, without a division in the timed loop. A count of 0
// would never wrap.
size_t Next(size_t i, size_t count)
{
    return i + 1 == count ? 0 : i + 1;
}

void BM_GetMasterByCodeAndName(benchmark::State& state)
{
    ROOT& root = Root();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g_resources->GetMaster(root.m_fullNames[i].c_str()));
        i = Next(i, root.m_fullNames.size());
    }
}
BENCHMARK(BM_GetMasterByCodeAndName);

void BM_GetMasterByBareNameThroughItsManager(benchmark::State& state)
{
    ROOT& root = Root();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(root.m_shaders->GetMaster(root.m_shortNames[i].c_str()));
        i = Next(i, root.m_shortNames.size());
    }
}
BENCHMARK(BM_GetMasterByBareNameThroughItsManager);

void BM_GetMasterIdByRecognisedBareName(benchmark::State& state)
{
    ROOT& root = Root();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g_resources->GetResourceMasterId(root.m_soundNames[i].c_str()));
        i = Next(i, root.m_soundNames.size());
    }
}
BENCHMARK(BM_GetMasterIdByRecognisedBareName);

void BM_UnorderedMapByFullName(benchmark::State& state)
{
    ROOT& root = Root();
    size_t i = 0;
    for (auto _ : state)
    {
        // The key is already a std::string, so find needs no temporary one.
        benchmark::DoNotOptimize(root.m_map.find(root.m_fullNames[i]));
        i = Next(i, root.m_fullNames.size());
    }
}
BENCHMARK(BM_UnorderedMapByFullName);

void BM_CopyAcquireAndRelease(benchmark::State& state)
{
    // Whichever master the map happens to hold first: they all make the same kind of copy.
    RESOURCEMASTER* master = Root().m_map.begin()->second;
    master->LoadMinCopies();
    for (auto _ : state)
    {
        RESOURCE* copy = master->GetUnusedCopy();
        benchmark::DoNotOptimize(copy);
        // Given back at each turn, so the loop never has more than one copy out.
        copy->Release();
    }
}
BENCHMARK(BM_CopyAcquireAndRelease);

void BM_CopyNewAndDelete(benchmark::State& state)
{
    RESOURCEMASTER* master = Root().m_map.begin()->second;
    for (auto _ : state)
    {
        RESOURCE* copy = new RESOURCE(master);
        benchmark::DoNotOptimize(copy);
        delete copy;
    }
}
BENCHMARK(BM_CopyNewAndDelete);
} // namespace

BENCHMARK_MAIN();
