// The two path tweens.
#include "physics/Behavior2Paths.h"

#include <cstdio>

#include "foundation/Log.h"
#include "foundation/Quaternion.h"
#include "physics/Path.h"
#include "resources/Resources.h"

namespace
{
// Null covers both a missing manager and a master that is no PATHMASTER, so callers need one
// check.
PATHMASTER* FindPath(const char* name)
{
    return g_PATHManager ? dynamic_cast<PATHMASTER*>(g_PATHManager->GetMaster(name)) : nullptr;
}

// The behaviours keep an id and resolve it in every Step instead of holding a pointer between
// steps.
PATHMASTER* ResolvePath(const SAFEID& id)
{
    return g_resources ? dynamic_cast<PATHMASTER*>(g_resources->GetMaster(id)) : nullptr;
}
} // namespace

bool B2FolllowMaxPath::Set(const char* parameters)
{
    if (!parameters)
        return false;
    // The width 511 in the format leaves room for the terminator. The name ends at the first white
    // space, and a missing time leaves the total at 0.
    char name[512] = {0};
    float total = 0.0f;
    std::sscanf(parameters, "%511s %f", name, &total);
    PATHMASTER* path = FindPath(name);
    if (!path)
    {
        LOG::e("%s> Path '%s' not found", "Set", name);
        return false;
    }
    // Every segment takes the total time over the segment count: a path without a segment has none to share.
    if (path->GetPointCount() < 2)
    {
        LOG::e("%s> Path '%s' has %u points: it needs two to be followed", "Set", name,
               path->GetPointCount());
        return false;
    }
    m_path = path->GetIndexId();
    m_totalTime = total;
    m_pointCount = path->GetPointCount();
    m_segment = 0;
    // N points make N - 1 segments: 5 points in 8 seconds give 2 seconds each.
    m_segmentTimeLeft = total / static_cast<float>(m_pointCount - 1);
    return true;
}

bool B2FolllowMaxPath::Step(float dt)
{
    // A path that lost points since Set has none of the segments counted then.
    PATHMASTER* path = ResolvePath(m_path);
    if (!path || path->GetPointCount() < m_pointCount)
        return false;
    const float segmentTime = m_totalTime / static_cast<float>(m_pointCount - 1);
    m_segmentTimeLeft -= dt;
    if (m_segmentTimeLeft < 0.0f)
    {
        ++m_segment;
        if (m_segment >= m_pointCount - 1)
        {
            m_target->Bh2_SetPos3(path->GetPoint(m_pointCount - 1).m_position);
            return false;
        }
        // The overrun is carried into the new segment so that no time is lost. With 2 seconds a
        // segment, 0.5 left and a dt of 0.7, the rest is -0.2, then 1.8, and the target stands at
        // 0.1 of the new segment.
        m_segmentTimeLeft += segmentTime;
    }
    // No time to travel puts the target on the segment's end.
    const float f = segmentTime > 0.0f ? 1.0f - m_segmentTimeLeft / segmentTime : 1.0f;
    const VECTOR3& from = path->GetPoint(m_segment).m_position;
    const VECTOR3& to = path->GetPoint(m_segment + 1).m_position;
    m_target->Bh2_SetPos3(from + (to - from) * f);
    return true;
}

bool B2LookAtPath::Set(const char* parameters)
{
    if (!parameters)
        return false;
    PATHMASTER* path = FindPath(parameters);
    if (!path)
    {
        LOG::e("%s> Path %s not found", "Set", parameters);
        return false;
    }
    m_path = path->GetIndexId();
    return true;
}

bool B2LookAtPath::Step(float)
{
    float t = m_target->Bh2_GetPathFactor();
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    VECTOR3 p(0.0f, 0.0f, 0.0f);
    PATHMASTER* path = ResolvePath(m_path);
    // Without a path, or when the lookup fails, the target looks at the world origin.
    if (!path || !path->GetInfoAtDistance(t, &p, nullptr, nullptr, nullptr, nullptr))
        p = VECTOR3(0.0f, 0.0f, 0.0f);
    const VECTOR3 d = (p - m_target->Bh2_GetPos3()).Normal();
    const VECTOR3 side = VECTOR3::UP.Cross(d).Normal();
    // The up vector is rebuilt from the direction and the side, which keeps it perpendicular to
    // the view direction on a slope.
    const VECTOR3 up = d.Cross(side).Normal();
    m_target->Bh2_SetOrientation3(QUATERNION(d, up));
    return true;
}
