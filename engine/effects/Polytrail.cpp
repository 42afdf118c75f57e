// Ribbon trails: the master's attributes and restarts, the copies' sizing, sample update, Hermite smoothing,
// vertices and step, and the manager.
#include "effects/Polytrail.h"

#include <cmath>

#include "foundation/Log.h"
#include "models/Mesh.h"
#include "resources/Resources.h"

// Keeps a ribbon trail behind a moving copy. The master holds the settings; each copy keeps
// samples, newest at index 0, in parallel arrays of position, side and remaining life, relative to
// its own position and scale. Step runs the base step, then UpdatePolytrail, which emits, shifts
// and ages samples, may swap in a smoothed set while MyUpdateMesh places the vertices, and then
// puts the raw samples back. Only after that does Step record position and scale, because the next
// update measures movement against them. A detached active copy stops emitting, fades out and
// releases itself.
KORVAN_CMD_DEFINE_ABSTRACT(POLYTRAILMASTER, CURVEMASTER)

CMDINFO POLYTRAILMASTER::_CMD_POLYTRAILMASTER[] = {KORVAN_CMD_END_ROW};
// Life is the time in which a sample fades from 1 to 0, Rate the samples per second before the
// global factor, and NumExtraPoints the points added within each smoothed segment.
ATTINFO POLYTRAILMASTER::_ATT_POLYTRAILMASTER[] = {
    AttRow<ATTTYPE_FLOAT>("Life", &POLYTRAILMASTER::GetLife, &POLYTRAILMASTER::SetLife),
    AttRow<ATTTYPE_FLOAT>("Rate", &POLYTRAILMASTER::GetRate, &POLYTRAILMASTER::SetRate),
    AttRow<ATTTYPE_V3>("ExternalVel", &POLYTRAILMASTER::GetExternalVel, &POLYTRAILMASTER::SetExternalVel),
    AttRow<ATTTYPE_INT>("NumExtraPoints", &POLYTRAILMASTER::GetNumExtraPoints,
                        &POLYTRAILMASTER::SetNumExtraPoints),
    KORVAN_ATT_END_ROW};

namespace
{
// Interpolation needs this many samples: the first two and the last segment get no extra points.
constexpr int MIN_INTERPOLABLE = 5;
// The most points an interpolated trail may have.
constexpr int MAX_INTERPOLATED = 128;

// A vector of zero length has no direction, so it comes back as zero instead of being normalized.
VECTOR3 NormalOrZero(const VECTOR3& v)
{
    return v.Dot(v) > 0.0f ? v.Normal() : VECTOR3(0.0f, 0.0f, 0.0f);
}

// a / b per axis; an axis of b at 0 leaves a's.
VECTOR3 DividedPerAxis(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(b.x != 0.0f ? a.x / b.x : a.x, b.y != 0.0f ? a.y / b.y : a.y,
                   b.z != 0.0f ? a.z / b.z : a.z);
}

// Cubic Hermite blend: t = 0 gives p0 and t = 1 gives p1, with m0 and m1 as the tangents there. At
// t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125.
template <class T> T Hermite(const T& p0, const T& m0, const T& p1, const T& m1, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * p0 + (t3 - 2.0f * t2 + t) * m0 + (-2.0f * t3 + 3.0f * t2) * p1 +
           (t3 - t2) * m1;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Master

RESOURCE* POLYTRAILMASTER::NewCopy()
{
    return new POLYTRAILRESOURCE(this);
}

// The sample count follows from Life, Rate and the global factor, so changing the value restarts
// the active copies rather than leaving them with samples laid out for the old one.
void POLYTRAILMASTER::SetLife(float seconds)
{
    m_life = seconds;
    ReloadResources();
}

void POLYTRAILMASTER::SetRate(float perSecond)
{
    m_rate = perSecond;
    ReloadResources();
}

void POLYTRAILMASTER::SetNumExtraPoints(int count)
{
    m_numExtraPoints = count;
    ReloadResources();
}

void POLYTRAILMASTER::ReloadResources()
{
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        // Inactive copies are passed over; otherwise the off-and-on below would switch them on.
        if (!copy->IsActive())
            continue;
        copy->Activate(false);
        copy->Activate(true);
    }
}

// The base attributes are copied first, so they stay copied even when the source turns out not to
// be a trail master and the result is false. SetLife, SetRate and SetNumExtraPoints each restart
// this master's active copies.
bool POLYTRAILMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!CURVEMASTER::DoCloneAttributes(source))
        return false;
    POLYTRAILMASTER* other = dynamic_cast<POLYTRAILMASTER*>(source);
    if (!other)
        return false;
    SetLife(other->GetLife());
    SetRate(other->GetRate());
    SetExternalVel(other->GetExternalVel());
    SetNumExtraPoints(other->GetNumExtraPoints());
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

POLYTRAILRESOURCE::POLYTRAILRESOURCE(POLYTRAILMASTER* master) : CURVERESOURCE(master)
{
    for (int i = 0; i < MAX_POINTS; ++i)
    {
        m_sides[i] = m_savedPoints[i] = m_interpolatedPoints[i] = VECTOR3(0.0f, 0.0f, 0.0f);
        m_savedSides[i] = m_interpolatedSides[i] = VECTOR3(0.0f, 0.0f, 0.0f);
    }
}

float POLYTRAILRESOURCE::EffectiveRate() const
{
    const POLYTRAILMASTER* master = GetTrail();
    const float factor = g_resources ? g_resources->GetPolytrailRateFactor() : 1.0f;
    return master ? master->GetRate() * factor : 0.0f;
}

// One sample more than Rate x Life, because n segments need n + 1 ends: an effective rate of 30
// and a life of 0.5 give 15 + 1 = 16. The result is at least 1 and at most MAX_POINTS.
int POLYTRAILRESOURCE::GetSampleCount() const
{
    const POLYTRAILMASTER* master = GetTrail();
    const float wanted = master ? std::ceil(EffectiveRate() * master->GetLife()) : 0.0f;
    // Rate x Life past 128 (or not a number) holds no more samples than the arrays.
    if (!(wanted < static_cast<float>(MAX_POINTS)))
        return MAX_POINTS;
    const int count = static_cast<int>(wanted) + 1;
    return count < 1 ? 1 : count;
}

void POLYTRAILRESOURCE::CheckMesh()
{
    POLYTRAILMASTER* master = GetTrail();
    if (!master)
        return;
    const float rate = EffectiveRate();
    const int k = master->GetNumExtraPoints();
    const int samples = GetSampleCount();
    // The samples plus k extra points in each of the samples - 4 smoothed segments: 16 samples
    // with k = 3 give 16 + 36 = 52. Below 4 samples the product turns negative, as in 2 - 6 = -4,
    // which the lower limit of 2 catches.
    const long total = samples + static_cast<long>(samples - 4) * k;
    int count = static_cast<int>(total);
    if (total > MAX_POINTS)
        count = (4 * k + MAX_POINTS) / (k + 1);
    else if (total < 2)
        count = 2;
    // A negative NumExtraPoints could give a count past the arrays here.
    if (count > MAX_POINTS || count < 2)
        count = count < 2 ? 2 : MAX_POINTS;
    // Seconds between samples, 0.05 at a rate of 20. A rate of 0 gives infinity, with which the
    // emission clock never runs out again after the first sample.
    m_emissionInterval = 1.0f / rate;
    if (CheckNumPoints(count))
        m_pointParameters[0] = 1.0f;
}

// Leaves every sample at the origin with full life and sets m_restart, so the next update ignores
// the recorded position and scale, which may date from before the copy was switched off.
void POLYTRAILRESOURCE::OnActivate()
{
    m_stopping = false;
    m_restart = true;
    for (int i = 0; i < m_pointCount; ++i)
    {
        m_points[i] = VECTOR3(0.0f, 0.0f, 0.0f);
        m_pointParameters[i] = 1.0f;
    }
    CURVERESOURCE::OnActivate();
}

void POLYTRAILRESOURCE::OnDeactivate()
{
    // An inactive copy gets no further trail updates, so a fade in progress could not reach its
    // end and release the copy there.
    if (m_stopping)
        ATTACHABLERESOURCE::Release();
    CURVERESOURCE::OnDeactivate();
}

// An inactive copy has no running fade to wait for and is released at once. An active one stays
// until UpdatePolytrail finds its newest sample aged out.
void POLYTRAILRESOURCE::OnDetach()
{
    if (!IsActive())
        Release();
    else
        StopTrail();
}

void POLYTRAILRESOURCE::StopTrail()
{
    m_stopping = true;
    if (MESHRESOURCE* part = GetMeshPart())
        part->SetOpacity(0.0f);
}

void POLYTRAILRESOURCE::EmitSample(const VECTOR3& right)
{
    // Runs from the oldest to the newest so that each entry is read before it is overwritten; the
    // last sample drops out.
    for (int i = m_pointCount - 1; i >= 1; --i)
    {
        m_points[i] = m_points[i - 1];
        m_sides[i] = m_sides[i - 1];
        m_pointParameters[i] = m_pointParameters[i - 1];
    }
    m_points[0] = VECTOR3(0.0f, 0.0f, 0.0f);
    m_sides[0] = right;
    m_pointParameters[0] = 1.0f;
}

// Moves the samples on by one step and builds the mesh from them. It can release the copy when a
// stopped trail has faded, so the caller must check IsAcquired afterwards.
void POLYTRAILRESOURCE::UpdatePolytrail()
{
    POLYTRAILMASTER* master = GetTrail();
    if (!master)
        return;
    // The raw sample count is kept here because m_pointCount changes during smoothing, while the
    // restore at the end needs the original number.
    const int n = m_pointCount;
    const float dt = GetStepDt();
    // With a life of 0.5 and a step of 0.1, each sample loses 0.2 per step and is gone after five.
    const float life = master->GetLife();
    // A life of 0 or less ages a sample out in one step.
    const float fall = life > 0.0f ? dt / life : 1.0f;
    const VECTOR3 scale = GetScale();
    VECTOR3 d = GetPos() - m_previousPosition;
    if (!m_restart)
    {
        if (scale.x != m_previousScale.x || scale.y != m_previousScale.y || scale.z != m_previousScale.z)
        {
            // Rescales the stored points so that the trail keeps its world size: when the scale
            // goes from 1 to 2, a local 4 becomes 2, which still spans 4.
            const VECTOR3 ratio = DividedPerAxis(m_previousScale, scale);
            for (int i = 0; i < n; ++i)
                m_points[i] =
                    VECTOR3(m_points[i].x * ratio.x, m_points[i].y * ratio.y, m_points[i].z * ratio.z);
        }
        // The movement in the samples' local units, on every step.
        d = DividedPerAxis(d, scale);
    }
    if (m_stopping)
    {
        for (int i = 0; i < n; ++i)
        {
            m_pointParameters[i] -= fall;
            if (!(m_pointParameters[i] > 0.0f))
                m_pointParameters[i] = 0.0f;
        }
        // Emission gives sample 0 full life and the older ones no more than their newer neighbour,
        // so once it reaches 0 the whole trail has faded.
        if (n > 0 && m_pointParameters[0] == 0.0f)
        {
            ATTACHABLERESOURCE::Release();
            return;
        }
    }
    else
    {
        if (m_restart)
        {
            // The clock at 0 makes the first sample come out in this very step, and the zero
            // movement keeps a jump since the last activation from stretching the trail.
            m_restart = false;
            d = VECTOR3(0.0f, 0.0f, 0.0f);
            m_emissionClock = 0.0f;
            m_liveCount = 1;
        }
        const VECTOR3 right = NormalOrZero(GetAng().GetRight());
        m_emissionClock -= dt;
        int emitted = 0;
        while (m_emissionClock <= 0.0f)
        {
            // The limit of n ends the loop after a long step. The remainder keeps the rhythm: with
            // an interval of 0.1, a clock of -0.25 becomes -0.05 + 0.1 = 0.05.
            if (emitted >= n || !(m_emissionInterval > 0.0f))
            {
                // Every sample is new already (or the interval is no time at all): the rest only keeps time.
                m_emissionClock = m_emissionInterval > 0.0f
                                      ? std::fmod(m_emissionClock, m_emissionInterval) + m_emissionInterval
                                      : 0.0f;
                break;
            }
            m_liveCount = m_liveCount + 1 > n ? n : m_liveCount + 1;
            // The interval is added, not assigned, so a late step emits what it missed: from 0.05
            // with a step of 0.2 and an interval of 0.1 the clock goes -0.15, -0.05, 0.05, which
            // makes two samples.
            m_emissionClock += m_emissionInterval;
            EmitSample(right);
            ++emitted;
        }
        if (emitted > 1 && emitted < n)
        {
            // Without a sample older than the last step's origin, the new ones gather at that origin.
            const VECTOR3 older = m_points[emitted + 1 < n ? emitted + 1 : n - 1];
            // Several new samples would all lie at the origin, so they are spread evenly towards
            // the next older one. With three emitted, samples 1, 2 and 3 land at 0, 1/3 and 2/3 of
            // the way to sample 4.
            const VECTOR3 s = older / static_cast<float>(emitted);
            for (int i = 1; i <= emitted; ++i)
                m_points[i] = static_cast<float>(i - 1) * s;
        }
        VECTOR3 drift = master->GetExternalVel();
        GetAng().TransformCoord(&drift);
        drift = drift * dt;
        for (int i = 1; i < n; ++i)
        {
            // Points are relative to the copy, so taking off its movement leaves them where they
            // were in the world, apart from the drift. Sample 0 is skipped and stays at the copy's
            // origin with full life.
            m_points[i] = m_points[i] - d + drift;
            if (i < m_liveCount)
            {
                m_pointParameters[i] -= fall;
                if (!(m_pointParameters[i] > 0.0f))
                    m_pointParameters[i] = 0.0f;
            }
            else
                m_pointParameters[i] = m_pointParameters[i - 1];
        }
    }
    const bool interpolate = IsInterpolable(n, master);
    if (interpolate)
    {
        // MyUpdateMesh reads the member arrays, so the smoothed points take their place for the
        // call. Without the saved set, the next step would age and shift the smoothed points as if
        // they were samples.
        for (int i = 0; i < n; ++i)
        {
            m_savedPoints[i] = m_points[i];
            m_savedLives[i] = m_pointParameters[i];
            m_savedSides[i] = m_sides[i];
        }
        HermiteInterpolation(m_points, m_sides, m_pointParameters, n, m_interpolatedPoints,
                             m_interpolatedSides, m_interpolatedLives);
        m_pointCount = m_interpolatedCount;
        for (int i = 0; i < m_pointCount; ++i)
        {
            m_points[i] = m_interpolatedPoints[i];
            m_pointParameters[i] = m_interpolatedLives[i];
            m_sides[i] = m_interpolatedSides[i];
        }
    }
    // Comes after the side and drift directions were read from the orientation, and before the
    // mesh update works out the camera's local position.
    if (master->GetLookCamera())
        SetAng(QUATERNION());
    MyUpdateMesh();
    if (interpolate)
    {
        for (int i = 0; i < n; ++i)
        {
            m_points[i] = m_savedPoints[i];
            m_pointParameters[i] = m_savedLives[i];
            m_sides[i] = m_savedSides[i];
        }
    }
}

bool POLYTRAILRESOURCE::IsInterpolable(int n, const POLYTRAILMASTER* master)
{
    if (!master)
        return false;
    const int k = master->GetNumExtraPoints();
    return k > 0 && n >= MIN_INTERPOLABLE && n + static_cast<long>(n - 4) * k <= MAX_INTERPOLATED;
}

// Copies the samples and adds k points after each of samples 2 to n - 3, whose tangents need a
// neighbour on both sides. For n = 16 and k = 3 that is 2 + 12 x 4 + 2 = 52 points, so the output
// arrays must hold what IsInterpolable admits.
void POLYTRAILRESOURCE::HermiteInterpolation(const VECTOR3* points, const VECTOR3* sides, const float* lives,
                                             int n, VECTOR3* outPoints, VECTOR3* outSides, float* outLives)
{
    if (n < MIN_INTERPOLABLE)
        return;
    const POLYTRAILMASTER* master = GetTrail();
    const int k = master ? master->GetNumExtraPoints() : 0;
    int out = 0;
    auto copyEntry = [&](int i)
    {
        outPoints[out] = points[i];
        outSides[out] = sides[i];
        outLives[out] = lives[i];
        ++out;
    };
    copyEntry(0);
    copyEntry(1);
    const float step = 1.0f / static_cast<float>(k + 1);
    for (int i = 2; i <= n - 3; ++i)
    {
        copyEntry(i);
        const VECTOR3 pointTangent0 = HermiteCardinalTangentVector(points[i - 1], points[i + 1]);
        const VECTOR3 pointTangent1 = HermiteCardinalTangentVector(points[i], points[i + 2]);
        const VECTOR3 sideTangent0 = HermiteCardinalTangentVector(sides[i - 1], sides[i + 1]);
        const VECTOR3 sideTangent1 = HermiteCardinalTangentVector(sides[i], sides[i + 2]);
        const float lifeTangent0 = HermiteCardinalTangentFloat(lives[i - 1], lives[i + 1]);
        const float lifeTangent1 = HermiteCardinalTangentFloat(lives[i], lives[i + 2]);
        float t = 0.0f;
        for (int j = 1; j <= k; ++j)
        {
            // With k = 3, t takes 0.25, 0.5 and 0.75; the end of the segment is left to the copy
            // of the next sample.
            t += step;
            outPoints[out] = Hermite(points[i], pointTangent0, points[i + 1], pointTangent1, t);
            // A blend of unit vectors is generally not of unit length, so the side is normalized
            // again.
            outSides[out] = NormalOrZero(Hermite(sides[i], sideTangent0, sides[i + 1], sideTangent1, t));
            outLives[out] = Hermite(lives[i], lifeTangent0, lives[i + 1], lifeTangent1, t);
            ++out;
        }
    }
    copyEntry(n - 2);
    copyEntry(n - 1);
    m_interpolatedCount = out;
}

void POLYTRAILRESOURCE::MyUpdateMesh()
{
    POLYTRAILMASTER* master = GetTrail();
    if (!GetMeshPart())
    {
        LOG::e("warning! no mesh updating curve %s!", master ? master->GetName().S() : "");
        return;
    }
    const bool lookCamera = master->GetLookCamera();
    const VECTOR3 camera = LocalCameraPosition();
    const int n = m_pointCount;
    for (int i = 0; i < n; ++i)
    {
        VECTOR3 side = m_sides[i];
        if (lookCamera)
        {
            // The neighbours on either side give the ribbon's direction here; at both ends the
            // point itself stands in for the missing one.
            const VECTOR3& a = m_points[i > 0 ? i - 1 : 0];
            const VECTOR3& b = m_points[i < n - 1 ? i + 1 : i];
            side = CameraSide(m_points[i], camera, a, b);
        }
        PlaceVertexPair(i, side, m_pointParameters[i]);
    }
}

void POLYTRAILRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    if (!IsActive())
        return;
    POLYTRAILMASTER* master = GetTrail();
    // Smoothing leaves m_pointCount at the interpolated number, so the raw count has to be set
    // again before the samples are updated.
    if (master && master->GetNumExtraPoints() > 0)
        m_pointCount = GetSampleCount();
    UpdatePolytrail();
    if (!IsAcquired())
        return;
    MESHRESOURCE* part = GetMeshPart();
    if (!part)
    {
        LOG::e("%s> no mesh updating polytrail %s!", "Step", master ? master->GetName().S() : "");
        return;
    }
    if (HasChanged(ATTACHABLECHANGE_RENDERPOS))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERPOS);
        part->SetPos(GetRenderPos());
    }
    // Recorded on each completed step, whether or not a change flag is set, and after
    // UpdatePolytrail has used the old value to find the movement.
    m_previousPosition = GetPos();
    ClearChangeFlags(ATTACHABLECHANGE_POS);
    if (HasChanged(ATTACHABLECHANGE_RENDERSCALE))
    {
        ClearChangeFlags(ATTACHABLECHANGE_RENDERSCALE);
        part->SetScale(GetRenderScale());
    }
    m_previousScale = GetScale();
    ClearChangeFlags(ATTACHABLECHANGE_SCALE);
    if (HasChanged(ATTACHABLECHANGE_OPACITY))
    {
        ClearChangeFlags(ATTACHABLECHANGE_OPACITY);
        UpdateColor();
    }
    // The orientation needs no work here, since UpdatePolytrail reads it directly on each emitting
    // step.
    ClearChangeFlags(ATTACHABLECHANGE_ANG);
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

KORVAN_RESOURCEMANAGER_DEFINE(POLYTRAIL)

POLYTRAILMANAGER::POLYTRAILMANAGER()
{
    SetTemplateName("POLYTRAIL");
}

bool POLYTRAILMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* POLYTRAILMANAGER::NewMaster(const char* name)
{
    return new POLYTRAILMASTER(this, name);
}

const char* POLYTRAILMANAGER::GetResourceTypeCode()
{
    return "PYTR";
}

int POLYTRAILMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_POLYTRAILMASTERId;
}
