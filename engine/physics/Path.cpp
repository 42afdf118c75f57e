// The path manager, its masters (lengths, position queries and point scripts) and their world-space copies.
#include "physics/Path.h"

#include <cmath>

#include "command/CmdMgr.h"
#include "foundation/Log.h"

KORVAN_CMD_DEFINE_ABSTRACT(PATHMASTER, ATTACHABLEMASTER)

CMDINFO PATHMASTER::_CMD_PATHMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PATHMASTER::_ATT_PATHMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PATH)

namespace
{
VECTOR3 Lerp(const VECTOR3& a, const VECTOR3& b, float h)
{
    return a * (1.0f - h) + b * h;
}

float Lerp(float a, float b, float h)
{
    return a * (1.0f - h) + b * h;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// PATHMASTER

RESOURCE* PATHMASTER::NewCopy()
{
    return new PATHRESOURCE(this);
}

void PATHMASTER::SetIsClosed(bool on)
{
    m_isClosed = on;
    RecalculateLength();
}

void PATHMASTER::SetCloseToPoint(int point)
{
    m_closeToPoint = point;
    RecalculateLength();
}

void PATHMASTER::SetPoints(const std::vector<PATHPOINT>& points)
{
    m_points = points;
    RecalculateLength();
}

unsigned int PATHMASTER::GetRealIndex(unsigned int i) const
{
    const unsigned int n = GetPointCount();
    const unsigned int c = static_cast<unsigned int>(m_closeToPoint);
    if (i < n)
        return i;
    if (m_isClosed && c < n)
        return ((i - c) % (n - c)) + c;
    return n ? i % n : 0;
}

unsigned int PATHMASTER::GetNextPoint(unsigned int i) const
{
    const unsigned int n = GetPointCount();
    const unsigned int c = static_cast<unsigned int>(m_closeToPoint);
    if (i + 1 < n)
        return i + 1;
    if (m_isClosed && c < n)
        return i + 1 - n + c;
    return n ? n - 1 : 0;
}

float PATHMASTER::RecalcLengthAtSegment(unsigned int i) const
{
    const unsigned int n = GetPointCount();
    if (!m_isClosed && i + 1 >= n)
        return 0.0f;
    const unsigned int a = GetRealIndex(i);
    const unsigned int b = GetNextPoint(a);
    if (a >= n || b >= n)
        return 0.0f;
    const VECTOR3 d = m_points[b].m_position - m_points[a].m_position;
    return std::sqrt(d.Dot(d));
}

void PATHMASTER::RecalculateLength()
{
    float total = 0.0f;
    for (unsigned int i = 0; i < GetPointCount(); ++i)
    {
        m_points[i].m_segmentLength = RecalcLengthAtSegment(i);
        m_points[i].m_start = total;
        total += m_points[i].m_segmentLength;
    }
    m_totalLength = total;
    SetChanged();
}

void PATHMASTER::PosNormToDistAndSegment(float t, float* distance, unsigned int* segment) const
{
    const unsigned int n = GetPointCount();
    if (n < 2)
    {
        *distance = 0.0f;
        *segment = 0;
        return;
    }
    if (t == 1.0f)
    {
        *distance = m_points[n - 1].m_start;
        *segment = n - 2;
        return;
    }
    if (m_isClosed)
    {
        if (t > 1.0f && m_totalLength > 0.0f && static_cast<unsigned int>(m_closeToPoint) < n)
        {
            const float loopStart = m_points[static_cast<unsigned int>(m_closeToPoint)].m_start / m_totalLength;
            if (loopStart < 1.0f)
                t = std::fmod(t - loopStart, 1.0f - loopStart) + loopStart;
        }
    }
    else
    {
        t = std::fmod(t, 1.0f);
    }
    *distance = t * m_totalLength;
    unsigned int lo = 0, hi = n, mid = n / 2;
    while (lo + 1 < hi)
    {
        if (m_points[mid].m_start <= *distance)
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    *segment = mid;
}

bool PATHMASTER::GetInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up, float* radius,
                                   float* angle) const
{
    const unsigned int n = GetPointCount();
    if (n == 0)
        return false;
    float distance = 0.0f;
    unsigned int s = 0;
    PosNormToDistAndSegment(t, &distance, &s);
    const unsigned int next = GetNextPoint(s);
    const PATHPOINT& a = m_points[s];
    const PATHPOINT& b = m_points[next < n ? next : n - 1];
    float h = 1.0f;
    if (a.m_segmentLength > 0.0f)
        h = (distance - a.m_start) / a.m_segmentLength;
    else if (n > 1)
        LOG::e("Segment of length = 0, division by zero in:%s in segment:%d", GetName().S(), static_cast<int>(s));
    if (position)
        *position = Lerp(a.m_position, b.m_position, h);
    if (direction)
        *direction = b.m_position - a.m_position;
    if (up)
        *up = Lerp(a.m_up, b.m_up, h);
    if (radius)
        *radius = Lerp(a.m_radius, b.m_radius, h);
    if (angle)
        *angle = Lerp(a.m_angle, b.m_angle, h);
    return true;
}

void PATHMASTER::RunScriptsFromPoint(float from, float to, const SAFEID& actor)
{
    const unsigned int n = GetPointCount();
    if (n == 0)
        return;
    auto run = [&](unsigned int i) {
        if (!m_points[i].m_command.IsEmpty() && g_cmdMgr)
            g_cmdMgr->RunScript(&m_points[i].m_command, actor);
    };
    if (from == 0.0f && to != 0.0f)
        run(0);
    if (m_totalLength == 0.0f)
    {
        LOG::e("PATHMASTER::RunScriptsFromPoint - total length is cero, dont run any more");
        return;
    }
    float distance = 0.0f;
    unsigned int s = 0;
    PosNormToDistAndSegment(from, &distance, &s);
    if (from == 1.0f)
        s = n - 1;
    const float fromWrapped = distance / m_totalLength;
    const float toWrapped = fromWrapped + (to - from);
    if (s >= n)
    {
        LOG::e("PATHMASTER::RunScriptsFromPoint - Invalid segment:%d (points:%d) for path:%s", static_cast<int>(s),
               static_cast<int>(n), GetName().S());
        return;
    }
    float cur = m_points[s].m_start / m_totalLength;
    // A closed loop of no length would be passed again and again without getting anywhere: it is passed once.
    const unsigned int c = static_cast<unsigned int>(m_closeToPoint);
    const bool loopHasLength = !m_isClosed || (c < n && m_points[c].m_start < m_totalLength);
    for (unsigned int k = s; cur <= toWrapped; ++k)
    {
        if (k >= n && !loopHasLength)
            return;
        const unsigned int r = GetRealIndex(k);
        if (r >= n)
        {
            LOG::e("PATHMASTER::RunScriptsFromPoint - Invalid sub segment segment:%d (points:%d) for path:%s",
                   static_cast<int>(k), static_cast<int>(n), GetName().S());
            return;
        }
        if (fromWrapped < cur)
            run(r);
        cur += m_points[r].m_segmentLength / m_totalLength;
    }
}

void PATHMASTER::SetPointPosition(unsigned int i, const VECTOR3& position)
{
    if (i >= GetPointCount())
        return;
    m_points[i].m_position = position;
    SetChanged();
}

void PATHMASTER::BackupPoints()
{
    if (m_points.empty())
        return;
    m_backupPoints = m_points;
}

void PATHMASTER::ResetPath()
{
    if (!m_storePointsBackup)
    {
        LOG::e("Cant reset the path %s, need to set the store poins backup to true", GetName().S());
        return;
    }
    LOG::i("%s ResetPath", GetName().S());
    for (size_t i = 0; i < m_backupPoints.size() && i < m_points.size(); ++i)
        m_points[i] = m_backupPoints[i];
    SetChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// PATHRESOURCE

float PATHRESOURCE::GetTotalLength() const
{
    return GetPathMaster()->GetTotalLength() * GetScale().x;
}

bool PATHRESOURCE::GetInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up, float* radius,
                                     float* angle) const
{
    VECTOR3 p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 0.0f), u(0.0f, 0.0f, 0.0f);
    float r = 0.0f;
    const bool found = GetPathMaster()->GetInfoAtDistance(t, &p, &d, &u, &r, angle);
    if (!found)
    {
        p = d = u = VECTOR3(0.0f, 0.0f, 0.0f);
        r = 0.0f;
    }
    const VECTOR3 world = TransformLocalVector(p);
    if (position)
        *position = world;
    if (direction)
        *direction = TransformLocalVector(p + d) - world;
    if (up)
        *up = TransformLocalVector(p + u) - world;
    if (radius)
        *radius = r * GetScale().x;
    return found;
}

void PATHRESOURCE::RunScriptsFromPoint(float from, float to, const SAFEID& actor)
{
    GetPathMaster()->RunScriptsFromPoint(from, to, actor);
}

VECTOR3 PATHRESOURCE::GetPointPos(unsigned int i) const
{
    const PATHMASTER* master = GetPathMaster();
    return TransformLocalVector(i < master->GetPointCount() ? master->GetPoint(i).m_position : VECTOR3::ZERO);
}

void PATHRESOURCE::SetPosPointByIdx(unsigned int i, const VECTOR3& world)
{
    GetPathMaster()->SetPointPosition(i, TransformWorldVector(world));
}

void PATHRESOURCE::ResetPath()
{
    if (PATHMASTER* master = GetPathMaster())
        master->ResetPath();
}

// ---------------------------------------------------------------------------------------------------------------
// PATHMANAGER

PATHMANAGER::PATHMANAGER()
{
    SetTemplateName("PATH");
}

bool PATHMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* PATHMANAGER::NewMaster(const char* name)
{
    return new PATHMASTER(this, name);
}

const char* PATHMANAGER::GetResourceTypeCode()
{
    return "PATH";
}
