// The packed shaders' texel addresses kept a tile each: a few plans a tile, found again by their key and
// columns; the keys kept once for all the tiles.
#include "gx/GXPackedPlan.h"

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

} // namespace gx

#endif
