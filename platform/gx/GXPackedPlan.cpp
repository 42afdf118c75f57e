// The packed shaders' texel addresses kept a tile each: a few plans a tile, found again by their key and
// columns; the keys kept once for all the tiles. And what a shader keeps of them and of its moves by offsets:
// a group's reads kept in its plan, its move caches chosen and emptied.
#include "gx/GXPackedPlan.h"

#include "gx/GXPixel.h"

#if defined(__SSE2__)

#include <cstring>
#include <mutex>

namespace gx
{
namespace
{
// The keys kept: a frame's indirect states (a picture's one), the oldest replaced.
constexpr int KEYS_KEPT = 8;

struct Keys
{
    std::mutex m_mutex; // the tile threads find keys at once
    HOSTVECTOR<std::shared_ptr<const PackedPlanKey>> m_keys;
    int m_next = 0;
};

Keys& KeysKept()
{
    static Keys keys;
    return keys;
}

bool Holds(const PackedPlanKey& key, const PackedPlanShape& shape, const PackedPlanTexels* texels, int texelCount)
{
    if (std::memcmp(&key.m_shape, &shape, sizeof(shape)) != 0)
        return false;
    size_t at = 0;
    for (int i = 0; i < texelCount; ++i)
    {
        if (key.m_texels.size() - at < texels[i].m_size ||
            std::memcmp(key.m_texels.data() + at, texels[i].m_bytes, texels[i].m_size) != 0)
            return false;
        at += texels[i].m_size;
    }
    return at == key.m_texels.size();
}

// A tile's plans: one for each of the triangles drawn in it a frame through such samples (a picture's two),
// up to four, a new one then taking the place of the oldest.
constexpr int PLANS_A_TILE = 4;

struct TilePlans
{
    HOSTVECTOR<PackedPlan> m_plans;
    int m_next = 0;
};

// Each tile is drawn by one thread at a time, which alone reads and changes its plans.
TilePlans* Tiles()
{
    static TilePlans tiles[PACKED_PLAN_TILES];
    return tiles;
}
} // namespace

std::shared_ptr<const PackedPlanKey> PackedPlanKey::Find(const PackedPlanShape& shape, const PackedPlanTexels* texels,
                                                         int texelCount)
{
    Keys& keys = KeysKept();
    std::lock_guard<std::mutex> lock(keys.m_mutex);
    for (const std::shared_ptr<const PackedPlanKey>& key : keys.m_keys)
        if (Holds(*key, shape, texels, texelCount))
            return key;
    auto key = std::allocate_shared<PackedPlanKey>(HOSTALLOCATOR<PackedPlanKey>());
    std::memcpy(static_cast<void*>(&key->m_shape), &shape, sizeof(shape));
    for (int i = 0; i < texelCount; ++i)
        key->m_texels.insert(key->m_texels.end(), texels[i].m_bytes, texels[i].m_bytes + texels[i].m_size);
    if (keys.m_keys.size() < KEYS_KEPT)
        keys.m_keys.push_back(key);
    else
    {
        keys.m_keys[keys.m_next] = key;
        keys.m_next = (keys.m_next + 1) % KEYS_KEPT;
    }
    return key;
}

PackedPlan& PackedPlan::Find(int tile, const std::shared_ptr<const PackedPlanKey>& key, int firstColumn, int columns,
                             int readsAGroup)
{
    TilePlans& plans = Tiles()[tile];
    for (PackedPlan& plan : plans.m_plans)
        if (plan.m_key == key && plan.m_firstColumn == firstColumn && plan.m_columns == columns)
            return plan;
    PackedPlan* plan;
    if (plans.m_plans.size() < PLANS_A_TILE)
    {
        plans.m_plans.reserve(PLANS_A_TILE);
        plan = &plans.m_plans.emplace_back();
    }
    else
    {
        plan = &plans.m_plans[plans.m_next];
        plans.m_next = (plans.m_next + 1) % PLANS_A_TILE;
    }
    plan->m_key = key;
    plan->m_firstColumn = firstColumn;
    plan->m_columns = columns;
    plan->m_readsAGroup = readsAGroup;
    plan->m_readsARow = PACKED_RUN_COLUMNS / key->m_shape.m_lanes * readsAGroup;
    for (int row = 0; row < ROWS; ++row)
        plan->m_rowStart[row] = -1, plan->m_rowEnd[row] = -1, plan->m_rowGroups[row] = 0,
        plan->m_rowComplete[row] = false;
    return *plan;
}

// The reads of the group at column x kept where each sample's offsets at its `count` drawn pixels are a run
// of bytes from the first (PackedPlan::Run), and the bytes a planned read loads (a whole group's) lie
// within the level.
template <class L> void PackedShader<L>::KeepReads(int row, int group, int x, int count)
{
    constexpr int HALF = L::COUNT / 2;
    const unsigned drawn = count >= L::COUNT ? (1u << L::COUNT) - 1 : (1u << count) - 1;
    const unsigned drawnLow = drawn & ((1u << HALF) - 1), drawnHigh = drawn >> HALF;
    uint32_t* reads = m_plan->GroupReads(row, group);
    bool runs = true;
    const Int iota = L::Iota32(), pairs = L::ShiftRight32(iota, 1),
              pairsFromSecond = L::ShiftRight32(L::Add32(iota, L::Set32(1)), 1);
    for (int i = 0; i < m_groupSampleCount && runs; ++i)
    {
        const int k = m_groupSamples[i];
        const Int* offsets = m_texelOffsets[k];
        const int first = L::First32(offsets[0]);
        // Whether the offsets are first + steps, the second half's from first + second, and the bytes the
        // run loads from the first are the level's.
        auto follow = [&](Int steps, int second, PackedPlan::Run run)
        {
            const unsigned low = L::SignBits32(L::Equal32(offsets[0], L::Add32(L::Set32(first), steps)));
            const unsigned high = L::SignBits32(L::Equal32(offsets[1], L::Add32(L::Set32(first + second), steps)));
            const bool within = first >= 0 && first <= m_laneSamples[k].m_i8Bytes - PackedPlan::RunBytes(L::COUNT, run);
            if ((low & drawnLow) != drawnLow || (high & drawnHigh) != drawnHigh || !within)
                return false;
            reads[i] = PackedPlan::Read(first, run);
            return true;
        };
        runs = follow(iota, HALF, PackedPlan::EACH) || follow(pairs, HALF / 2, PackedPlan::PAIRED) ||
               follow(pairsFromSecond, HALF / 2, PackedPlan::PAIRED_FROM_SECOND);
    }
    m_plan->KeepGroup(row, group, runs, x + count);
}

template <class L> void PackedShader<L>::PrepareMoveCaches(const float* planes)
{
    const PackedStages& packed = m_state.m_packedStages;
    const int count = packed.m_sampleCount;
    if (packed.m_offsetSamples == 0)
    {
        // No sample is moved by offsets: no moves are kept, and a group finds every sample's coordinate.
        for (int k = 0; k < count; ++k)
            if (packed.m_samples[k].m_coord >= 0)
                m_groupCoords |= 1u << packed.m_samples[k].m_coord;
        return;
    }
    auto nearInLanes = [&](int k)
    {
        const LaneSample& lanes = m_laneSamples[k];
        return packed.m_samples[k].m_coord >= 0 && !lanes.m_linear && lanes.NearInLanes();
    };
    for (int k = 0; k < count; ++k)
    {
        const int offsets = packed.m_samples[k].m_offsets;
        if (offsets < 0 || !nearInLanes(k) || m_laneSamples[k].m_samePairs >= 0 || !nearInLanes(offsets) ||
            m_laneSamples[offsets].m_samePairs >= 0 || m_moveCacheCount == MAX_MOVE_CACHES)
            continue;
        const int coord = packed.m_samples[offsets].m_coord;
        const float* plane = planes + 3 + 24 + 9 * coord;
        if (!m_flatQ[coord] || plane[2] != 0.0f || plane[3 + 1] != 0.0f)
            continue;
        MoveCache& cache = m_moveCaches[m_moveCacheCount];
        cache.m_sample = static_cast<int8_t>(k);
        cache.m_offsets = static_cast<int8_t>(offsets);
        cache.m_coord = static_cast<int8_t>(coord);
        m_moveCacheOf[k] = static_cast<int8_t>(m_moveCacheCount++);
    }
    // An offsets sample is read a group while a stage, a sample reading its pairs or a sample moved without
    // a cache reads it.
    for (int j = 0; j < count; ++j)
    {
        bool kept = false, readElsewhere = false;
        for (int k = 0; k < count; ++k)
        {
            const bool samePairs = m_laneSamples[k].m_samePairs >= 0 && nearInLanes(k);
            if (m_laneSamples[k].m_samePairs == j)
                readElsewhere = true;
            else if (packed.m_samples[k].m_offsets == j && m_moveCacheOf[k] >= 0)
                kept = true;
            else if (packed.m_samples[k].m_offsets == j && !samePairs)
                readElsewhere = true;
        }
        const bool movesOnly = kept && !readElsewhere && !(packed.m_samplesRead & (1u << j));
        m_readOnlyToMove[j] = movesOnly;
        if (!movesOnly && packed.m_samples[j].m_coord >= 0)
            m_groupCoords |= 1u << packed.m_samples[j].m_coord;
    }
}

template <class L> void PackedShader<L>::ResetMoveCaches()
{
    // The columns past the groups the runs start in are read only for pixels past the runs' ends.
    const int found = (m_columns + L::COUNT - 1) / L::COUNT * L::COUNT;
    for (int c = 0; c < m_moveCacheCount; ++c)
    {
        MoveCache& cache = m_moveCaches[c];
        cache.m_slot = 0;
        cache.m_next = 0;
        for (int slot = 0; slot < MOVE_SLOTS; ++slot)
        {
            cache.m_rows[slot] = -1;
            for (int column = found; column < MOVE_COLUMNS; column += L::COUNT / 2)
            {
                L::StoreF(cache.m_s[slot] + column, L::ZeroF());
                L::StoreF(cache.m_t[slot] + column, L::ZeroF());
            }
        }
    }
}

template void PackedShader<Lanes8>::KeepReads(int, int, int, int);
template void PackedShader<Lanes8>::PrepareMoveCaches(const float*);
template void PackedShader<Lanes8>::ResetMoveCaches();
#if defined(__AVX2__)
template void PackedShader<Lanes16>::KeepReads(int, int, int, int);
template void PackedShader<Lanes16>::PrepareMoveCaches(const float*);
template void PackedShader<Lanes16>::ResetMoveCaches();
#endif

} // namespace gx

#endif
