// The path manager, its masters (attributes, index rules, linear and Hermite lengths, position queries, point
// scripts) and their world-space copies. Loading the points from the path files is in PathFile.cpp.
#include "physics/Path.h"

#include <cmath>

#include "command/CmdMgr.h"
#include "foundation/Log.h"

// Measures paths made of points and answers what lies at a given share of their length.
// RecalculateLength fills the segment lengths, start distances and total; a query turns its share
// t into a distance and a segment with PosNormToDistAndSegment, then blends the two end points in
// a straight line or along a Hermite curve. Queries and point scripts rely on those stored
// lengths, so a change of points, curvature or closing has to be followed by a recalculation. A
// PATHRESOURCE passes its calls to its master and converts between the master's local space and
// the world.
const CMDENUMWORD CURVATURESSTRINGS[] = {"Linear", "Hermite", ""};

KORVAN_CMD_DEFINE_ABSTRACT(PATHMASTER, ATTACHABLEMASTER)

CMDINFO PATHMASTER::_CMD_PATHMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PATHMASTER::_ATT_PATHMASTER[] = {
    AttRow<ATTTYPE_FLOAT>("TotalLength", &PATHMASTER::GetTotalLength, &PATHMASTER::SetTotalLength),
    AttEnumRow("Curvature", CURVATURESSTRINGS, &PATHMASTER::GetCurvature, &PATHMASTER::SetCurvature),
    AttRow<ATTTYPE_BOOL>("IsParamLength", &PATHMASTER::GetIsParamLength, &PATHMASTER::SetIsParamLength),
    AttRow<ATTTYPE_BOOL>("SmoothFwd", &PATHMASTER::GetSmoothFwd, &PATHMASTER::SetSmoothFwd),
    AttRow<ATTTYPE_BOOL>("StorePointsBackup", &PATHMASTER::GetStorePointsBackup,
                         &PATHMASTER::SetStorePointsBackup),
    AttRow<ATTTYPE_BOOL>("CalculateTangents", &PATHMASTER::GetCalculateTangents,
                         &PATHMASTER::SetCalculateTangents),
    AttRow<ATTTYPE_BOOL>("CalculateLengths", &PATHMASTER::GetCalculateLengths,
                         &PATHMASTER::SetCalculateLengths),
    AttRow<ATTTYPE_BOOL>("IsClosed", &PATHMASTER::GetIsClosed, &PATHMASTER::SetIsClosed),
    AttRow<ATTTYPE_INT>("CloseToPoint", &PATHMASTER::GetCloseToPoint, &PATHMASTER::SetCloseToPoint),
    AttRow<ATTTYPE_FLOAT>("ScalePoints", &PATHMASTER::GetScalePoints, &PATHMASTER::SetScalePoints),
    AttRow<ATTTYPE_INT>("DisplaySegments", &PATHMASTER::GetDisplaySegments, &PATHMASTER::SetDisplaySegments),
    AttRow<ATTTYPE_BOOL>("DisplayUp", &PATHMASTER::GetDisplayUp, &PATHMASTER::SetDisplayUp),
    AttRow<ATTTYPE_BOOL>("DisplayRadius", &PATHMASTER::GetDisplayRadius, &PATHMASTER::SetDisplayRadius),
    AttRow<ATTTYPE_BOOL>("DisplayPointsSegment", &PATHMASTER::GetDisplayPointsSegment,
                         &PATHMASTER::SetDisplayPointsSegment),
    AttRow<ATTTYPE_RGB>("Color", &PATHMASTER::GetColor, &PATHMASTER::SetColor),
    KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PATH)

namespace
{
VECTOR3 Lerp(const VECTOR3& a, const VECTOR3& b, float h)
{
    // h is not clamped: 0 gives a, 1 gives b, and a value outside that range runs past the ends.
    return a * (1.0f - h) + b * h;
}

float Lerp(float a, float b, float h)
{
    return a * (1.0f - h) + b * h;
}

float Length(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

// The Hermite curve from p0 to p1 with the tangents t0 and t1, and its derivative, at u.
VECTOR3 HermitePosition(const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1, float u)
{
    const float u2 = u * u, u3 = u2 * u;
    // At u = 0 the weights are 1, 0, 0, 0 and the result is p0; at u = 1 it is p1. Halfway they
    // are 0.5, 0.5, 0.125 and -0.125, so equal tangents cancel out there.
    return p0 * (2.0f * u3 - 3.0f * u2 + 1.0f) + p1 * (-2.0f * u3 + 3.0f * u2) + t0 * (u3 - 2.0f * u2 + u) +
           t1 * (u3 - u2);
}

VECTOR3 HermiteDerivative(const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& t0, const VECTOR3& t1, float u)
{
    const float u2 = u * u;
    // This gives t0 at u = 0 and t1 at u = 1. The result keeps its length and is not a unit
    // vector.
    return p0 * (6.0f * u2 - 6.0f * u) + p1 * (-6.0f * u2 + 6.0f * u) + t0 * (3.0f * u2 - 4.0f * u + 1.0f) +
           t1 * (3.0f * u2 - 2.0f * u);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// PATHMASTER: copies, names and attributes

RESOURCE* PATHMASTER::NewCopy()
{
    return new PATHRESOURCE(this);
}

void PATHMASTER::SetName(const CONSTANTSTRING<char>& name)
{
    ATTACHABLEMASTER::SetName(name);
    // An empty name leaves the command name as it was.
    if (name.Length() > 0)
        CMDBASE::SetName(name);
}

void PATHMASTER::CloneAttributes(CMDBASE* copy, const char* baseName, int unused)
{
    ATTACHABLEMASTER::CloneAttributes(copy, baseName, unused);
    PATHMASTER* other = dynamic_cast<PATHMASTER*>(copy);
    if (!other)
        return;
    // The points bring the source's lengths with them, so the copy recalculates them under its own
    // curvature and flags.
    other->m_points = m_points;
    other->m_pointsLoaded = true;
    other->RecalculateLength();
}

bool PATHMASTER::DoCloneAttributes(CMDBASE* source)
{
    // This overload takes the settings but not the points, which CloneAttributes copies. The base
    // copy runs even when the source is no PATHMASTER, and the result is false then.
    PATHMASTER* other = dynamic_cast<PATHMASTER*>(source);
    if (!ATTACHABLEMASTER::DoCloneAttributes(source) || !other)
        return false;
    SetTotalLength(other->GetTotalLength());
    SetCurvature(other->GetCurvature());
    SetIsParamLength(other->GetIsParamLength());
    SetSmoothFwd(other->GetSmoothFwd());
    SetStorePointsBackup(other->GetStorePointsBackup());
    SetCalculateTangents(other->GetCalculateTangents());
    SetCalculateLengths(other->GetCalculateLengths());
    SetIsClosed(other->GetIsClosed());
    SetCloseToPoint(other->GetCloseToPoint());
    SetScalePoints(other->GetScalePoints());
    SetDisplaySegments(other->GetDisplaySegments());
    SetDisplayUp(other->GetDisplayUp());
    SetDisplayRadius(other->GetDisplayRadius());
    SetDisplayPointsSegment(other->GetDisplayPointsSegment());
    SetColor(other->GetColor());
    return true;
}

void PATHMASTER::SetCurvature(int curvature)
{
    m_curvature = curvature;
    // Chords and curves differ in length, and the arc tables that Hermite queries read are filled
    // only by a Hermite length pass.
    if (IsLoaded())
        RecalculateLength();
}

void PATHMASTER::SetIsParamLength(bool on)
{
    SetFlag(FLAG_ISPARAMLENGTH, on);
    if (IsLoaded())
        RecalculateLength();
}

void PATHMASTER::SetCalculateTangents(bool on)
{
    if (on)
    {
        // Tangents must be ready before the recalculation, since Hermite lengths depend on them.
        // The whole difference of the neighbours is stored, neither halved nor normalised: for
        // points at x = 0, 1 and 3 the middle tangent is 3. Turning the option off leaves the
        // tangents as they are.
        for (unsigned int i = 0; i < GetPointCount(); ++i)
            m_points[i].m_tangent = NeighbourDifference(i);
    }
    if (IsLoaded())
        RecalculateLength();
}

void PATHMASTER::SetCalculateLengths(bool)
{
    // Either value of the argument runs the same recalculation.
    RecalculateLength();
}

void PATHMASTER::SetIsClosed(bool on)
{
    SetFlag(FLAG_ISCLOSED, on);
    // Closing adds a segment from the last point to the loop point, so the total and the shares of
    // the points change.
    RecalculateLength();
}

void PATHMASTER::SetCloseToPoint(int point)
{
    // A loop point at or past the last point would leave the loop without points (a division by zero in the
    // index arithmetic): refused.
    if (point < 0 || (!m_points.empty() && static_cast<unsigned int>(point) >= GetPointCount()))
    {
        LOG::e("PATHMASTER::SetCloseToPoint - close point %d out of range (points:%u) for path:%s", point,
               GetPointCount(), GetName().S());
        return;
    }
    // While there are no points, any value from 0 up is accepted; RecalculateLength checks it
    // again once points exist.
    m_closeToPoint = point;
    RecalculateLength();
}

void PATHMASTER::SetDisplayUp(bool on)
{
    SetFlag(FLAG_DISPLAYUP, on);
    // The two displays exclude each other, so the radius flag is cleared whatever the value of on.
    SetFlag(FLAG_DISPLAYRADIUS, false);
}

void PATHMASTER::SetDisplayRadius(bool on)
{
    SetFlag(FLAG_DISPLAYRADIUS, on);
    SetFlag(FLAG_DISPLAYUP, false);
}

void PATHMASTER::SetPoints(const std::vector<PATHPOINT>& points)
{
    m_points = points;
    m_pointsLoaded = true;
    // Lengths and starts that came with the given points are overwritten here.
    RecalculateLength();
}

// ---------------------------------------------------------------------------------------------------------------
// Index arithmetic

unsigned int PATHMASTER::GetRealIndex(unsigned int i) const
{
    const unsigned int n = GetPointCount();
    const unsigned int c = static_cast<unsigned int>(m_closeToPoint);
    if (i < n)
        return i;
    if (n == 0)
        return 0;
    // Laps after the first cover only the points from the loop point on. With 5 points and the
    // loop at 2, the indices 5, 6, 7 and 8 become 2, 3, 4 and 2. The loop point must be below n,
    // or the divisor is zero.
    if (GetIsClosed())
        return ((i - c) % (n - c)) + c;
    return i % n;
}

unsigned int PATHMASTER::GetNextPoint(unsigned int i) const
{
    const unsigned int n = GetPointCount();
    if (i + 1 < n)
        return i + 1;
    if (n == 0)
        return 0;
    // Expects an index below n, so this is reached for the last point only: with 5 points and the
    // loop at 2, point 4 leads to 2. On an open path the last point is its own successor, which
    // gives a segment of no length.
    if (GetIsClosed())
        return i + 1 - n + static_cast<unsigned int>(m_closeToPoint);
    return n - 1;
}

unsigned int PATHMASTER::SmoothPrevious(unsigned int s) const
{
    if (s > 0)
        return s - 1;
    // Without a predecessor, point 0 stands in for itself, so the difference taken by the caller
    // is zero.
    if (GetIsClosed() && m_closeToPoint == 0)
        return GetPointCount() - 1;
    return 0;
}

VECTOR3 PATHMASTER::NeighbourDifference(unsigned int i) const
{
    // Needs at least one point; both callers see to that. Inner points use the difference of their
    // two neighbours, the ends of an open path the one segment they have.
    const unsigned int n = GetPointCount();
    if (n == 1)
        return m_points[0].m_tangent;
    if (i == 0)
    {
        // Only a loop back to point 0 gives that point a predecessor. With a later loop point,
        // point 0 is passed once and looks forward only.
        if (GetIsClosed() && m_closeToPoint == 0)
            return m_points[1].m_position - m_points[n - 1].m_position;
        return m_points[1].m_position - m_points[0].m_position;
    }
    if (i == n - 1 && !GetIsClosed())
        return m_points[n - 1].m_position - m_points[n - 2].m_position;
    // On a closed path the last point's next neighbour is the loop point, through GetRealIndex.
    return m_points[GetRealIndex(i + 1)].m_position - m_points[GetRealIndex(i - 1)].m_position;
}

VECTOR3 PATHMASTER::GetDir(unsigned int i) const
{
    if (m_points.empty())
        return VECTOR3(0.0f, 0.0f, 0.0f);
    const VECTOR3 direction = NeighbourDifference(i).Normal();
    // Neighbours that coincide give no direction, so the stored tangent is returned as it is,
    // without normalising.
    if (Length(direction) < 0.001f)
        return m_points[GetRealIndex(i)].m_tangent;
    return direction;
}

// ---------------------------------------------------------------------------------------------------------------
// Lengths

void PATHMASTER::RecalculateLength()
{
    // Points replaced after the loop point was set may leave it past the end: the loop starts at 0 then.
    if (!m_points.empty() && static_cast<unsigned int>(m_closeToPoint) >= GetPointCount())
    {
        LOG::e("PATHMASTER::SetCloseToPoint - close point %d out of range (points:%u) for path:%s",
               m_closeToPoint, GetPointCount(), GetName().S());
        m_closeToPoint = 0;
    }
    // Even spacing needs the measured total first. The pass with the flag off measures it, and for
    // Hermite paths fills the arc tables; the second pass shares it out. An open path with
    // segments of 2 and 6 has a total of 8 and ends with two segments of 4.
    if (GetIsParamLength())
    {
        SetFlag(FLAG_ISPARAMLENGTH, false);
        LengthPass();
        SetFlag(FLAG_ISPARAMLENGTH, true);
    }
    LengthPass();
    SetChanged();
}

void PATHMASTER::LengthPass()
{
    // The sum stays local until the end, because RecalcLengthAtSegment reads m_totalLength during
    // the pass when lengths are even. Lengths 3, 4 and 0 give the starts 0, 3 and 7 and a total of
    // 7.
    float total = 0.0f;
    for (unsigned int i = 0; i < GetPointCount(); ++i)
    {
        const float length = RecalcLengthAtSegment(i);
        m_points[i].m_segmentLength = length;
        m_points[i].m_start = total;
        total += length;
    }
    m_totalLength = total;
}

float PATHMASTER::RecalcLengthAtSegment(unsigned int i)
{
    const unsigned int n = GetPointCount();
    // The last point of an open path starts no segment. This also catches a single point before
    // the division by n - 1 below.
    if (!GetIsClosed() && i + 1 >= n)
        return 0.0f;
    if (GetIsParamLength())
        return GetIsClosed() ? m_totalLength / static_cast<float>(n)
                             : m_totalLength / static_cast<float>(n - 1);
    if (m_curvature == CURVATURES_HERMITE)
        return RecalcHermiteLengthAtSegment(i);
    return RecalcLinearLengthAtSegment(i);
}

float PATHMASTER::RecalcLinearLengthAtSegment(unsigned int i) const
{
    const unsigned int a = GetRealIndex(i);
    const unsigned int b = GetNextPoint(a);
    return Length(m_points[b].m_position - m_points[a].m_position);
}

float PATHMASTER::RecalcHermiteLengthAtSegment(unsigned int i)
{
    const unsigned int a = GetRealIndex(i);
    const unsigned int b = GetNextPoint(a);
    if (a == b)
        return 0.0f;
    const PATHPOINT& p = m_points[a];
    const PATHPOINT& q = m_points[b];
    float* arc = m_points[i].m_arc;
    float sum = 0.0f;
    VECTOR3 previous = p.m_position;
    // The curve is measured as a chain of short chords, and arc keeps the running sum after each
    // one. The last step uses the end point itself, so rounding in the polynomial cannot leave a
    // gap. Dividing by the sum afterwards turns the entries into shares that end at 1.
    for (int k = 1; k <= PATH_ARC_STEPS; ++k)
    {
        const float u = static_cast<float>(k) / static_cast<float>(PATH_ARC_STEPS);
        const VECTOR3 point = k == PATH_ARC_STEPS
                                  ? q.m_position
                                  : HermitePosition(p.m_position, q.m_position, p.m_tangent, q.m_tangent, u);
        sum += Length(point - previous);
        arc[k - 1] = sum;
        previous = point;
    }
    // A curve of no length keeps an even table: nothing to divide by.
    for (int k = 0; k < PATH_ARC_STEPS; ++k)
        arc[k] = sum > 0.0f ? arc[k] / sum : static_cast<float>(k + 1) / static_cast<float>(PATH_ARC_STEPS);
    return sum;
}

float PATHMASTER::TransformLengthToU(unsigned int s, float h) const
{
    // Turns a share h of the segment's length into the curve parameter u, since equal steps of u
    // do not cover equal lengths. Entry k of the table belongs to u = 0.125 * (k + 1). The last
    // entry must give 1, so the factor and PATH_ARC_STEPS have to change together.
    const float* arc = m_points[s].m_arc;
    // The table has no entry for the start, so the first step is scaled from zero: with arc[0] =
    // 0.2, h = 0.1 gives 0.0625.
    if (h < arc[0])
        return arc[0] > 0.0f ? 0.125f * h / arc[0] : 0.0f;
    int lo = 0, hi = PATH_ARC_STEPS - 1;
    while (lo + 1 < hi)
    {
        const int mid = (lo + hi) / 2;
        if (h > arc[mid])
            lo = mid;
        else
            hi = mid;
    }
    // With arc[2] = 0.3, arc[3] = 0.5 and h = 0.4, the search ends at lo = 2, within is 0.5 and u
    // is 0.125 * 3.5 = 0.4375.
    const float span = arc[hi] - arc[lo];
    const float within = span > 0.0f ? (h - arc[lo]) / span : 0.0f;
    return 0.125f * (static_cast<float>(lo + 1) + within);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

void PATHMASTER::PosNormToDistAndSegment(float t, float* distance, unsigned int* segment) const
{
    // Turns t, a share of the total length, into a distance and the segment that holds it.
    const unsigned int n = GetPointCount();
    if (n < 2)
    {
        *distance = 0.0f;
        *segment = 0;
        return;
    }
    // The end of an open path is its last point. The end of a closed one is the return to its loop point:
    // the closing segment's end, found by the search below, so that a follower going round never jumps.
    if (t == 1.0f && !GetIsClosed())
    {
        *distance = m_points[n - 1].m_start;
        *segment = n - 2;
        return;
    }
    if (GetIsClosed())
    {
        if (t > 1.0f && m_totalLength > 0.0f)
        {
            // Past the end only the loop part repeats, not the lead-in before the loop point. With
            // the loop starting at 0.25, t = 1.5 becomes fmod(1.25, 0.75) + 0.25 = 0.75.
            const float loopStart =
                m_points[static_cast<unsigned int>(m_closeToPoint)].m_start / m_totalLength;
            // A loop of no length is its end.
            t = loopStart < 1.0f ? std::fmod(t - loopStart, 1.0f - loopStart) + loopStart : 1.0f;
        }
    }
    else
    {
        // An open path starts again from its first point, so 1.3 becomes 0.3. Exactly 1 was
        // handled above, because fmod would turn the end into the start.
        t = std::fmod(t, 1.0f);
    }
    *distance = t * m_totalLength;
    // Finds the last point whose start is not beyond the distance: with starts 0, 3 and 7, a
    // distance of 5 gives segment 1. Among equal starts the last one wins, which steps over
    // segments of no length. With two or more points the loop runs at least once, so mid equals lo
    // when it ends.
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
    // t is a share of the length, not a distance. Output pointers may be null, and on a false
    // return none of them has been written.
    if (m_points.empty())
        return false;
    switch (m_curvature)
    {
    case CURVATURES_LINEAR:
        return GetLinearInfoAtDistance(t, position, direction, up, radius, angle);
    case CURVATURES_HERMITE:
        return GetHermiteInfoAtDistance(t, position, direction, up, radius, angle);
    default:
        LOG::e("Switch used with default value in %d %s: undefined behavior", __LINE__, __FILE__);
        return false;
    }
}

void PATHMASTER::InterpolateValues(unsigned int s, unsigned int next, float h, VECTOR3* up, float* radius,
                                   float* angle) const
{
    // next comes from the caller, so the closing segment blends towards the loop point. The angle
    // is blended as a plain number: halfway from 350 to 10 is 180. The up vector is not normalised
    // again.
    const PATHPOINT& a = m_points[s];
    const PATHPOINT& b = m_points[next];
    if (up)
        *up = Lerp(a.m_up, b.m_up, h);
    if (radius)
        *radius = Lerp(a.m_radius, b.m_radius, h);
    if (angle)
        *angle = Lerp(a.m_angle, b.m_angle, h);
}

bool PATHMASTER::GetHermiteInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up,
                                          float* radius, float* angle) const
{
    if (m_points.empty())
        return false;
    float distance = 0.0f;
    unsigned int s = 0;
    PosNormToDistAndSegment(t, &distance, &s);
    const unsigned int next = GetNextPoint(s);
    const float loopLength = m_totalLength - m_points[static_cast<unsigned int>(m_closeToPoint)].m_start;
    float length =
        GetIsParamLength() ? m_points[s].m_segmentLength : m_points[next].m_start - m_points[s].m_start;
    // On the closing segment the next point starts earlier, so the difference is negative. With
    // starts 0, 3 and 7, a total of 10 and the loop at point 1, it is 3 - 7 = -4; adding the loop
    // length of 7 gives the true 3.
    if (length < 0.0f)
        length += loopLength;
    float travelled = distance - m_points[s].m_start;
    if (distance < m_points[s].m_start)
        travelled += loopLength;
    // A segment of no length is taken at its end.
    const float h = length > 0.0f ? travelled / length : 1.0f;
    const float u = TransformLengthToU(s, h);
    const PATHPOINT& a = m_points[s];
    const PATHPOINT& b = m_points[next];
    if (position)
        *position = HermitePosition(a.m_position, b.m_position, a.m_tangent, b.m_tangent, u);
    if (direction)
        *direction = HermiteDerivative(a.m_position, b.m_position, a.m_tangent, b.m_tangent, u);
    // These values follow h, not u, so they change evenly with the length travelled.
    InterpolateValues(s, next, h, up, radius, angle);
    return true;
}

bool PATHMASTER::GetLinearInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up,
                                         float* radius, float* angle) const
{
    if (m_points.empty())
        return false;
    float distance = 0.0f;
    unsigned int s = 0;
    PosNormToDistAndSegment(t, &distance, &s);
    const unsigned int next = GetNextPoint(s);
    const PATHPOINT& a = m_points[s];
    const PATHPOINT& b = m_points[next];
    float h = 1.0f;
    // A segment of no length is taken at its end, with h = 1. A path of one point gets there
    // normally and is not logged.
    if (a.m_segmentLength > 0.0f)
        h = (distance - a.m_start) / a.m_segmentLength;
    else if (GetPointCount() > 1)
        LOG::e("Segment of length = 0, division by zero in:%s in segment:%d", GetName().S(),
               static_cast<int>(s));
    if (position)
        *position = Lerp(a.m_position, b.m_position, h);
    if (direction)
    {
        const VECTOR3 along = b.m_position - a.m_position;
        // Smoothing blends in the neighbouring segment near the ends: at h = 0.5 the direction is
        // this segment's alone, and at h = 0 or 1 it is half this one and half the neighbour. Two
        // successive segments therefore give the same direction at the point they share, without a
        // jump.
        if (!GetSmoothFwd())
            *direction = along;
        else if (h <= 0.5f)
            *direction =
                along * (0.5f + h) + (a.m_position - m_points[SmoothPrevious(s)].m_position) * (0.5f - h);
        else
            *direction =
                (m_points[GetNextPoint(next)].m_position - b.m_position) * (h - 0.5f) + along * (1.5f - h);
    }
    InterpolateValues(s, next, h, up, radius, angle);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Point scripts, point moves and the backup

void PATHMASTER::RunScriptsFromPoint(float from, float to, const SAFEID& actor)
{
    // Runs the commands of the points passed after from, up to and including to, both given as
    // shares of the length.
    const unsigned int n = GetPointCount();
    if (n == 0)
        return;
    auto run = [&](unsigned int i)
    {
        if (!m_points[i].m_command.IsEmpty() && g_cmdMgr)
            g_cmdMgr->RunScript(&m_points[i].m_command, actor);
    };
    // The loop below skips a point lying exactly at from, so a start at 0 has to run the first
    // point here.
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
    // from is brought back into the path's range while the span is kept, so toWrapped may exceed
    // 1. On a path closed to point 0, a move from 1.75 to 2.25 becomes 0.75 to 1.25.
    const float fromWrapped = distance / m_totalLength;
    const float toWrapped = fromWrapped + (to - from);
    if (s >= n)
    {
        LOG::e("PATHMASTER::RunScriptsFromPoint - Invalid segment:%d (points:%d) for path:%s",
               static_cast<int>(s), static_cast<int>(n), GetName().S());
        return;
    }
    // cur is the share at which point k is reached, and it keeps growing over laps. With a loop to
    // point 0, starts at shares 0, 0.4 and 0.7 and a move from 0.75 to 1.25, the walk begins at
    // 0.7, which is not passed, runs point 0 at 1.0 and stops at 1.4.
    float cur = m_points[s].m_start / m_totalLength;
    // A closed loop of no length would be passed again and again without getting anywhere: it is passed once.
    // So is one too short to move the running position on (its share lost in the float's precision).
    const bool loopHasLength =
        !GetIsClosed() || m_points[static_cast<unsigned int>(m_closeToPoint)].m_start < m_totalLength;
    unsigned int standing = 0;
    for (unsigned int k = s; cur <= toWrapped; ++k)
    {
        if (k >= n && (!loopHasLength || standing > n))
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
        const float next = cur + m_points[r].m_segmentLength / m_totalLength;
        // Counts the steps in a row that did not move cur on; more than n of them after the first
        // lap end the walk.
        standing = next > cur ? 0 : standing + 1;
        cur = next;
    }
}

void PATHMASTER::SetPointPosition(unsigned int i, const VECTOR3& position)
{
    // An index past the end is ignored. Only the position changes; the stored lengths and tangents
    // stay as they are.
    if (i >= GetPointCount())
        return;
    m_points[i].m_position = position;
    SetChanged();
}

void PATHMASTER::BackupPoints()
{
    // An empty path keeps the backup it already has.
    if (m_points.empty())
        return;
    m_backupPoints = m_points;
}

void PATHMASTER::ResetPath()
{
    if (!GetStorePointsBackup())
    {
        LOG::e("Cant reset the path %s, need to set the store poins backup to true", GetName().S());
        return;
    }
    LOG::i("%s ResetPath", GetName().S());
    // Whole points come back, with their stored lengths and arcs. If the counts differ, points
    // beyond the shorter list are left alone.
    for (size_t i = 0; i < m_backupPoints.size() && i < m_points.size(); ++i)
        m_points[i] = m_backupPoints[i];
    SetChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// PATHRESOURCE

float PATHRESOURCE::GetTotalLength() const
{
    // The x scale stands for the whole scale, here and for the radius, so the values match the
    // placed path when the scale is uniform.
    return GetPathMaster()->GetTotalLength() * GetScale().x;
}

bool PATHRESOURCE::GetInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up,
                                     float* radius, float* angle) const
{
    // The master writes into locals, because the position is needed for the other vectors even
    // when the caller does not ask for it. The angle needs no conversion and goes straight to the
    // caller.
    VECTOR3 p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 0.0f), u(0.0f, 0.0f, 0.0f);
    float r = 0.0f;
    const bool found = GetPathMaster()->GetInfoAtDistance(t, &p, &d, &u, &r, angle);
    if (!found)
    {
        // On failure the position becomes the resource's own origin in the world, and direction,
        // up and radius become zero.
        p = d = u = VECTOR3(0.0f, 0.0f, 0.0f);
        r = 0.0f;
    }
    const VECTOR3 world = TransformLocalVector(p);
    if (position)
        *position = world;
    // Direction and up are differences of two transformed points, so the resource's position
    // cancels out and its rotation and scale remain.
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
    // An index past the end gives the resource's own origin.
    return TransformLocalVector(i < master->GetPointCount() ? master->GetPoint(i).m_position : VECTOR3::ZERO);
}

void PATHRESOURCE::SetPosPointByIdx(unsigned int i, const VECTOR3& world)
{
    // The point belongs to the master, so the move shows in every resource made from it.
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

int PATHMANAGER::GetMastersCmdTypeToSave()
{
    // This is the type that NewMaster builds, so the two have to change together.
    return CMDTYPE_PATHMASTERId;
}
