// The packed shaders' texel addresses kept a tile each: a few plans a tile, found again by what the
// addresses follow from.
#include "gx/GXPackedPlan.h"

#if defined(__SSE2__)

#include <cstring>

namespace gx
{
namespace
{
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

bool PackedPlan::Matches(const PackedPlanShape& shape, const PackedPlanTexels* texels, int texelCount) const
{
    if (std::memcmp(&m_shape, &shape, sizeof(shape)) != 0)
        return false;
    size_t at = 0;
    for (int i = 0; i < texelCount; ++i)
    {
        if (m_texels.size() - at < texels[i].m_size ||
            std::memcmp(m_texels.data() + at, texels[i].m_bytes, texels[i].m_size) != 0)
            return false;
        at += texels[i].m_size;
    }
    return at == m_texels.size();
}

void PackedPlan::Reset(const PackedPlanShape& shape, const PackedPlanTexels* texels, int texelCount,
                       int readsAGroup)
{
    m_readsAGroup = readsAGroup;
    m_readsARow = PACKED_RUN_COLUMNS / shape.m_lanes * readsAGroup;
    std::memcpy(&m_shape, &shape, sizeof(shape));
    m_texels.clear();
    for (int i = 0; i < texelCount; ++i)
        m_texels.insert(m_texels.end(), texels[i].m_bytes, texels[i].m_bytes + texels[i].m_size);
    for (int row = 0; row < ROWS; ++row)
        m_rowStart[row] = -1, m_rowGroups[row] = 0, m_rowComplete[row] = false;
}

PackedPlan& PackedPlan::Find(int tile, const PackedPlanShape& shape, const PackedPlanTexels* texels,
                             int texelCount, int readsAGroup)
{
    TilePlans& plans = Tiles()[tile];
    for (PackedPlan& plan : plans.m_plans)
        if (plan.Matches(shape, texels, texelCount))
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
    plan->Reset(shape, texels, texelCount, readsAGroup);
    return *plan;
}

} // namespace gx

#endif
