// Electric arcs: the master's attributes, the copies' sizing, rebuild and step, and the manager.
#include "physics/Tesla.h"

#include "foundation/Log.h"
#include "models/Mesh.h"
#include "resources/Resources.h"
#include "foundation/GameMath.h"

// Computes the points of an electric arc by midpoint displacement and passes them on to the mesh
// part that draws them. The master only stores settings; a live copy reads them in its step, which
// first fits the point count to Depth, then counts down the rebuild timer, then pushes changed
// transforms and opacity to the part. That order lets a new point count be filled with points in
// the same step. The count is a power of two plus one, which the halving in the rebuild relies on.
KORVAN_CMD_DEFINE_ABSTRACT(TESLAMASTER, CURVEMASTER)

CMDINFO TESLAMASTER::_CMD_TESLAMASTER[] = {KORVAN_CMD_END_ROW};
// An attribute added here also needs its line in DoCloneAttributes, which copies by hand and does
// not read this table.
ATTINFO TESLAMASTER::_ATT_TESLAMASTER[] = {
    AttRow<ATTTYPE_INT>("Depth", &TESLAMASTER::GetDepth, &TESLAMASTER::SetDepth),
    AttRow<ATTTYPE_FLOAT>("Rate", &TESLAMASTER::GetRate, &TESLAMASTER::SetRate),
    AttRow<ATTTYPE_V2>("RandX", &TESLAMASTER::GetRandX, &TESLAMASTER::SetRandX),
    AttRow<ATTTYPE_V2>("RandY", &TESLAMASTER::GetRandY, &TESLAMASTER::SetRandY),
    AttRow<ATTTYPE_V2>("RandZ", &TESLAMASTER::GetRandZ, &TESLAMASTER::SetRandZ),
    AttArrayRow<ATTTYPE_V3>("Point", 2, &TESLAMASTER::GetPoint, &TESLAMASTER::SetPoint),
    KORVAN_ATT_END_ROW};

namespace
{
constexpr int MIN_POINTS = 3;

// Levels of halving that (count - 1) segments hold: 1 for 3 points, 7 for 129.
int LevelsOf(int count)
{
    // The integer halving is exact only when count - 1 is a power of two: 9 points give 8
    // segments, then 4, 2 and 1, so 3 levels.
    int levels = 0;
    for (int segments = count - 1; segments > 1; segments /= 2)
        ++levels;
    return levels;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Master

RESOURCE* TESLAMASTER::NewCopy()
{
    // The constructor accepts only a TESLAMASTER, which is what makes the unchecked cast in
    // GetTesla valid.
    return new TESLARESOURCE(this);
}

void TESLAMASTER::SetPoint(unsigned long index, const VECTOR3& point)
{
    if (index < POINT_ENTRIES)
        m_point[index] = point;
}

const VECTOR3& TESLAMASTER::GetPoint(unsigned long index) const
{
    // The result is a reference, so the fallback needs static storage to outlive the call.
    static const VECTOR3 s_origin(0.0f, 0.0f, 0.0f);
    return index < POINT_ENTRIES ? m_point[index] : s_origin;
}

bool TESLAMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!CURVEMASTER::DoCloneAttributes(source))
        return false;
    TESLAMASTER* other = dynamic_cast<TESLAMASTER*>(source);
    if (!other)
        return false;
    SetDepth(other->GetDepth());
    SetRate(other->GetRate());
    SetRandX(other->GetRandX());
    SetRandY(other->GetRandY());
    SetRandZ(other->GetRandZ());
    SetPoint(1, other->GetPoint(1));
    SetPoint(0, other->GetPoint(0));
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

void TESLARESOURCE::OnActivate()
{
    CURVERESOURCE::OnActivate();
    if (TESLAMASTER* master = GetTesla())
        master->SetTexture(master->GetTexture());
}

void TESLARESOURCE::CheckMesh()
{
    TESLAMASTER* master = GetTesla();
    if (!master)
        return;
    // The global delta lowers the detail of the arc: Depth 4 with a delta of 1 gives 2^3 + 1 = 9
    // points. Without g_resources the full Depth counts.
    const int delta = g_resources ? g_resources->GetTeslaDepthDelta() : 0;
    const int depth = master->GetDepth() - delta;
    // 2^depth + 1 within 3 to 129: below 1 the count is 3, above 7 it is 129.
    int count = MIN_POINTS;
    if (depth >= 7)
        count = MAX_POINTS;
    else if (depth > 0)
        count = (1 << depth) + 1;
    // Step calls UpdateTesla next, so a zeroed timer rebuilds at once; otherwise the resized arc
    // would wait out the rest of its interval.
    if (CheckNumPoints(count))
        m_rebuildTimer = 0.0f;
}

int TESLARESOURCE::GetDisplacedLevels() const
{
    const TESLAMASTER* master = GetTesla();
    const int depth = master ? master->GetDepth() : 0;
    // The point count already carries the depth delta, so it sets the cap: Depth 4 on 9 points
    // displaces 3 levels, while Depth 0 on 3 points displaces none of its single level.
    const int levels = LevelsOf(m_pointCount);
    return depth < 0 ? 0 : depth > levels ? levels : depth;
}

void TESLARESOURCE::UpdateTesla()
{
    TESLAMASTER* master = GetTesla();
    const int n = m_pointCount;
    if (!master || n < MIN_POINTS)
        return;
    m_rebuildTimer -= GetStepDt();
    if (m_rebuildTimer > 0.0f)
        return;
    // Assigned rather than added, so overshot time is dropped and a long step still gives one
    // rebuild. A Rate of 10 gives 0.1 seconds.
    m_rebuildTimer = 1.0f / master->GetRate();
    m_points[0] = master->GetPoint(0);
    m_points[n - 1] = master->GetPoint(1);
    const int displaced = GetDisplacedLevels();
    const int levels = LevelsOf(n);
    // The index of a level's first midpoint. With 9 points the levels fill index 4, then 2 and 6,
    // then 1, 3, 5 and 7, so both neighbours of a midpoint are set before it is computed.
    int half = (n - 1) / 2;
    int segments = 1;
    float amplitude = 1.0f;
    for (int level = 0; level < levels; ++level)
    {
        const int length = (n - 1) / segments;
        for (int k = 0; k < segments; ++k)
        {
            VECTOR3 offset(0.0f, 0.0f, 0.0f);
            if (level < displaced)
            {
                offset.x = RangeDraw(master->GetRandX());
                offset.y = RangeDraw(master->GetRandY());
                offset.z = RangeDraw(master->GetRandZ());
            }
            m_points[half + k * 2 * half] =
                0.5f * (m_points[k * length] + m_points[(k + 1) * length]) + amplitude * offset;
        }
        // Offsets shrink with the segments: a range of -1 to 1 moves a midpoint by up to 1, then
        // 0.5, then 0.25 on each axis.
        amplitude *= 0.5f;
        segments *= 2;
        half /= 2;
    }
    UpdateMesh();
}

void TESLARESOURCE::Step()
{
    // Runs for an inactive copy too, and goes straight to ATTACHABLERESOURCE, past any step of the
    // curve class.
    ATTACHABLERESOURCE::Step();
    if (!IsActive())
        return;
    CheckMesh();
    UpdateTesla();
    MESHRESOURCE* part = GetMeshPart();
    // Leaving before the change flags are read keeps them set, so the changes still reach a part
    // that appears later.
    if (!part)
    {
        TESLAMASTER* master = GetTesla();
        LOG::e("%s> no mesh updating tesla %s!", "Step", master ? master->GetName().S() : "");
        return;
    }
    if (HasChanged(ATTACHABLECHANGE_RENDERPOS))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERPOS);
        part->SetPos(GetRenderPos());
    }
    // The part is placed by the render position alone, so the flag of the plain position is only
    // consumed.
    ClearChangeFlags(ATTACHABLECHANGE_POS);
    if (HasChanged(ATTACHABLECHANGE_RENDERSCALE))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERSCALE);
        part->SetScale(GetRenderScale());
    }
    ClearChangeFlags(ATTACHABLECHANGE_SCALE);
    if (HasChanged(ATTACHABLECHANGE_OPACITY))
    {
        ClearChangeFlags(ATTACHABLECHANGE_OPACITY);
        UpdateColor();
    }
    if (HasChanged(ATTACHABLECHANGE_ANG))
    {
        ClearChangeFlags(ATTACHABLECHANGE_ANG);
        part->SetAng(GetAng());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(TESLA)

TESLAMANAGER::TESLAMANAGER()
{
    SetTemplateName("TESLA");
}

bool TESLAMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* TESLAMANAGER::NewMaster(const char* name)
{
    // Nothing here keeps the new master. It starts from the member defaults, such as Depth 4 and
    // Rate 10.
    return new TESLAMASTER(this, name);
}

const char* TESLAMANAGER::GetResourceTypeCode()
{
    return "TESL";
}

int TESLAMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_TESLAMASTERId;
}
