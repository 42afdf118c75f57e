// SAFEINDEX lookup by name against std::unordered_map<std::string, T*> over the same names, at the actor
// registry's size (6000 entries in 569 buckets) and the resource registries' (16384 in 6869).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ConstString.h"
#include "foundation/SafeIndex.h"

namespace
{

class ENTRY
{
public:
    explicit ENTRY(const std::string& name) { m_name = name.c_str(); }
    virtual ~ENTRY() = default;
    // Handed out by reference, so a caller can change the entry's id in place.
    SAFEID& GetIndexId() { return m_id; }
    const char* GetIndexName() const { return m_name.S(); }
    void SetIndexName(const char* name) { m_name = name; }

private:
    CONSTANTSTRING<char> m_name;
    SAFEID m_id;
};

std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    // Multiples of 7919 modulo the prime 100003 do not repeat within 100,003 names, so each entry
    // has a name of its own and no insertion meets a duplicate: i = 13 gives 102947 % 100003 =
    // 2944.
    for (int i = 0; i < count; ++i)
        names.push_back("Scene/Actor_" + std::to_string(i * 7919 % 100003));
    return names;
}

template <int CAPACITY, int BUCKETS> void BM_SafeIndexByName(benchmark::State& state)
{
    auto index = std::make_unique<SAFEINDEX<ENTRY, SAFEIDTYPE_ACTOR, CAPACITY, BUCKETS>>();
    std::vector<std::string> names = Names(CAPACITY);
    for (const std::string& name : names)
    {
        ENTRY* entry = new ENTRY(name);
        index->Insert(entry, INDEXDUPLICATE_NONE);
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize((*index)[names[i].c_str()]);
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}

// The find in the loop builds a std::string from the C string at each lookup, and the time
// includes that.
template <int CAPACITY> void BM_UnorderedMapByName(benchmark::State& state)
{
    std::vector<std::string> names = Names(CAPACITY);
    // Owns the entries. The map's bare pointers stay good while this vector grows, since only the
    // unique_ptrs move.
    std::vector<std::unique_ptr<ENTRY>> entries;
    std::unordered_map<std::string, ENTRY*> map;
    for (const std::string& name : names)
    {
        entries.push_back(std::make_unique<ENTRY>(name));
        map[name] = entries.back().get();
    }
    size_t i = 0;
    for (auto _ : state)
    {
        // Callers hold C strings, as with the registry.
        benchmark::DoNotOptimize(map.find(names[i].c_str()));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}

// About 10.5 entries a bucket (6000 / 569).
BENCHMARK_TEMPLATE(BM_SafeIndexByName, 6000, 569);
BENCHMARK_TEMPLATE(BM_UnorderedMapByName, 6000);
// About 2.4 entries a bucket (16384 / 6869): more names than above, but far fewer sharing each
// bucket.
BENCHMARK_TEMPLATE(BM_SafeIndexByName, 16384, 6869);
BENCHMARK_TEMPLATE(BM_UnorderedMapByName, 16384);

} // namespace

BENCHMARK_MAIN();
