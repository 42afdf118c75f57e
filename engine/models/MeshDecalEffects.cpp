// The mesh decals' vertex effects: two travelling sine waves, ring waves from points, a swinging spiral twist
// and a pulsing edge distortion. Each moves the owning vertex of every grid point from the positions the
// effects before it left; distances are measured on the flat default grid. Angles are degrees.
#include <cmath>

#include "models/MeshDecal.h"
#include "scripting/KernelCommands.h"

namespace
{
constexpr float DEGREES = 0.01745329238474369f;

// Takes degrees, so the effects can write a full period as 360.
float Sin(float degrees)
{
    return std::sin(degrees * DEGREES);
}

// A draw of the runtime's generator, 0 to 1 inclusive.
float Draw()
{
    return static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f;
}

// Without a manager the level is 0, which leaves a wave at its normal strength. The index is not
// checked and must lie within the 104 levels.
float Beat(int level)
{
    return g_MESHDECALManager ? g_MESHDECALManager->m_beatLevels[level] : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Waves

void MESHDECALRESOURCE::UpdateFxWave(const VECTOR3& a, const VECTOR3& f, const VECTOR3& s, bool useBeat,
                                     float& time, float dt)
{
    // Beats can only add to the strength set on the master: both levels at 0 give 1, both at 1
    // give 1 + 0.5 x 2 = 2.
    const float b = useBeat ? 1.0f + 0.5f * (Beat(6) + Beat(7)) : 1.0f;
    time += dt;
    const float t = time;
    const int n = m_gridCols;
    // N cells have N + 1 grid lines, hence the inclusive bound here and in the other grid loops.
    for (int c = 0; c <= n; ++c)
    {
        // The grid's width is one full turn, so a frequency of 1 puts one period across the decal.
        // With n = 8, column 2 has phase 90; at frequency 1 and speed 0 its sine is 1 and the
        // column moves by the full amplitude.
        const float phase = 360.0f * c / n;
        // The x component of the amplitude belongs to the wave that travels along x, and that wave
        // pushes the vertices in y. In the second pass the y component likewise pushes in x.
        const float dy = b * a.x * Sin(f.x * (phase + s.x * t));
        const float dz = b * a.z * Sin(f.z * (phase + s.z * t));
        for (int r = 0; r <= n; ++r)
        {
            // Only the owner is moved. Up to four cells meet at a grid point with a corner each,
            // so the other corners must be brought along afterwards or the cells would come apart.
            VECTOR3& p = m_vertices[OwningVertex(c, r)].m_position;
            p.y += dy;
            p.z += dz;
        }
    }
    for (int r = 0; r <= n; ++r)
    {
        const float dx = b * a.y * Sin(f.y * (360.0f * r / n + s.y * t));
        for (int c = 0; c <= n; ++c)
            m_vertices[OwningVertex(c, r)].m_position.x += dx;
    }
}

void MESHDECALRESOURCE::UpdateFxWave1(float dt)
{
    MESHDECALMASTER* m = GetMeshDecalMaster();
    UpdateFxWave(m->GetWave1Amplitude(), m->GetWave1Freq(), m->GetWave1Speed(), m->GetWave1UseBeat(),
                 m_wave1Time, dt);
}

void MESHDECALRESOURCE::UpdateFxWave2(float dt)
{
    MESHDECALMASTER* m = GetMeshDecalMaster();
    UpdateFxWave(m->GetWave2Amplitude(), m->GetWave2Freq(), m->GetWave2Speed(), m->GetWave2UseBeat(),
                 m_wave2Time, dt);
}

// ---------------------------------------------------------------------------------------------------------------
// Ring waves

void MESHDECALRESOURCE::InitFxWavePoints()
{
    for (MESHDECALWAVEPOINT& point : m_wavePoints)
        point.m_inUse = false;
    m_wavePointCount = 0;
    const VECTOR2& range = GetMeshDecalMaster()->GetRandomTime();
    // A range of (2, 4) gives a wait between 2 and 4; (2, 0) has no span and gives exactly 2. When
    // neither value is positive the wait is a fixed 3.
    if (range.x > 0.0f || range.y > 0.0f)
        m_nextWavePointTime = range.y > range.x ? range.x + Draw() * (range.y - range.x) : range.x;
    else
        m_nextWavePointTime = 3.0f;
}

bool MESHDECALRESOURCE::AddWavePoint(VECTOR2 position, float speed, float width, float decayTime,
                                     float amplitude, float decayToFactor, float frequency)
{
    for (MESHDECALWAVEPOINT& point : m_wavePoints)
    {
        if (point.m_inUse)
            continue;
        point.m_inUse = true;
        point.m_age = 0.0f;
        point.m_position = position;
        point.m_speed = speed;
        point.m_width = width;
        point.m_decayTime = decayTime;
        point.m_amplitude = amplitude;
        point.m_decayToFactor = decayToFactor;
        point.m_frequency = frequency;
        const float dx = position.x > 0.5f ? position.x : 1.0f - position.x;
        const float dy = position.y > 0.5f ? position.y : 1.0f - position.y;
        point.m_reach = width + std::sqrt(dx * dx + dy * dy);
        ++m_wavePointCount;
        return true;
    }
    return false;
}

void MESHDECALRESOURCE::UpdateFxWavePoints(float dt)
{
    MESHDECALMASTER* m = GetMeshDecalMaster();
    if (!m->GetWavePointUseBeat())
    {
        // At most one wave starts per call: the wait is set anew rather than added to, so a long
        // dt does not release several at once.
        m_nextWavePointTime -= dt;
        if (m_nextWavePointTime <= 0.0f)
        {
            const VECTOR2& range = m->GetRandomTime();
            // WavePos counts only when RandomTime is unset; otherwise a random spot on the decal
            // replaces it.
            VECTOR2 position = m->GetWavePos();
            if (range.x > 0.0f || range.y > 0.0f)
            {
                m_nextWavePointTime = range.y > range.x ? range.x + Draw() * (range.y - range.x) : range.x;
                // Each draw has its own statement to fix their order, since C++ does not order the
                // arguments of a call. The first draw becomes y and the second x.
                const float r1 = Draw();
                const float r2 = Draw();
                position = VECTOR2(r2 - 0.5f, r1 - 0.5f);
            }
            else
                m_nextWavePointTime = 3.0f;
            AddWavePoint(position, m->GetWaveSpeed(), m->GetWaveWidth(), m->GetWaveDecayTime(),
                         m->GetPointAmplitude(), m->GetPointDecayToFactor(), m->GetPointFrequency());
        }
    }
    else
    {
        const float b1 = 0.5f * (Beat(4) + Beat(5));
        const float b2 = 0.5f * (Beat(6) + Beat(7));
        // In this mode the countdown is not used: a wave starts on every call while levels 4 and 5
        // sum above 0, until the slots are full. Levels 6 and 7 add speed, up to four times at b2
        // = 1.
        if (b1 > 0.0f)
        {
            const float r1 = Draw();
            const float r2 = Draw();
            AddWavePoint(VECTOR2(r2 - 0.5f, r1 - 0.5f), (1.0f + 3.0f * b2) * m->GetWaveSpeed(),
                         m->GetWaveWidth(), m->GetWaveDecayTime(), m->GetPointAmplitude(),
                         m->GetPointDecayToFactor(), m->GetPointFrequency());
        }
    }
    if (m_wavePointCount == 0)
        return;
    const bool inZ = m->GetWaveInZPlane();
    const int n = m_gridCols;
    for (MESHDECALWAVEPOINT& point : m_wavePoints)
    {
        if (!point.m_inUse)
            continue;
        point.m_age += dt;
        const float outer = point.m_age * point.m_speed;
        // The ring trails its outer edge by the width and is a full disc at first. With speed 1
        // and width 0.1, age 0.05 covers radius 0 to 0.05 and age 0.5 covers 0.4 to 0.5.
        const float inner = max(0.0f, outer - point.m_width);
        // Expiry is tested before the vertices are touched, so fade stays above 0 for any wave
        // that is drawn.
        if (inner > point.m_reach || (point.m_decayTime > 0.0f && point.m_age >= point.m_decayTime))
        {
            point.m_inUse = false;
            --m_wavePointCount;
            continue;
        }
        const float fade = point.m_decayTime > 0.0f ? 1.0f - point.m_age / point.m_decayTime : 1.0f;
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c)
            {
                const int owner = OwningVertex(c, r);
                const VECTOR3& d = m_gridPositions[owner];
                const float dx = d.x - point.m_position.x, dy = d.y - point.m_position.y;
                const float distance2 = dx * dx + dy * dy;
                // Squares are compared to spare the root for vertices outside the ring. The strict
                // tests also guard the divisions below: a vertex at the very centre has distance 0
                // and fails, and a width of 0 leaves no ring to pass.
                if (!(inner * inner < distance2 && distance2 < outer * outer))
                    continue;
                const float distance = std::sqrt(distance2);
                const float phase = (outer - distance) / point.m_width;
                // Phase runs from 0 at the outer edge towards 1 at the inner one, blending the
                // amplitude to its end factor. With factor 0.5, the middle of the ring has 1 + 0.5
                // x (0.5 - 1) = 0.75 of the amplitude.
                const float amp = point.m_amplitude * (1.0f + phase * (point.m_decayToFactor - 1.0f));
                const float wave = fade * amp * Sin(360.0f * phase * point.m_frequency);
                VECTOR3& p = m_vertices[owner].m_position;
                if (inZ)
                    p.z += wave;
                else
                {
                    // dx and dy over the distance form the unit vector away from the centre, so a
                    // positive wave pushes the vertex outwards.
                    p.x += dx / distance * wave;
                    p.y += dy / distance * wave;
                }
            }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Spiral

void MESHDECALRESOURCE::InitFxWaveSpiral()
{
    const float rim = GetMeshDecalMaster()->GetOuterRimAngle();
    m_spiralAngle = rim;
    // The swing starts at one of its ends, so it must first head for the other: a negative rim
    // angle starts at the bottom and rises.
    m_spiralRising = rim < 0.0f;
}

void MESHDECALRESOURCE::UpdateFxWaveSpiral(float dt)
{
    MESHDECALMASTER* m = GetMeshDecalMaster();
    const float a = std::fabs(m->GetOuterRimAngle());
    // A swing of no width twists nothing (the eased angle below would divide 0 by 0).
    if (a == 0.0f)
        return;
    const float speed = m->GetSpiralAngleSpeed();
    if (m_spiralRising)
    {
        m_spiralAngle += dt * speed;
        if (m_spiralAngle >= a)
        {
            // Overshoot is cut off, not reflected, which keeps the angle within -a to +a for the
            // easing.
            m_spiralAngle = a;
            m_spiralRising = false;
        }
    }
    else
    {
        m_spiralAngle -= dt * speed;
        if (m_spiralAngle <= -a)
        {
            m_spiralAngle = -a;
            m_spiralRising = true;
        }
    }
    // The bracket reduces to angle / a, so this is a sine that slows at its turning points. With a
    // = 30, angle 30 gives +30, angle 15 gives 0 and angle 0 gives -30.
    const float rim = a * Sin(180.0f * ((m_spiralAngle + a) / a - 1.0f) - 90.0f);
    const VECTOR2& centre = m->GetWaveSpiralPos();
    const bool invert = m->GetWaveSpiralInvert();
    const int n = m_gridCols;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
        {
            const int owner = OwningVertex(c, r);
            const VECTOR3& d = m_gridPositions[owner];
            const float dx = d.x - centre.x, dy = d.y - centre.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // The twist grows with the distance from the centre: at 0.5, the middle of an edge for
            // a central spiral, it equals rim, and in the corners it is about 1.41 times that.
            float twist = 2.0f * distance * rim;
            if (invert)
            {
                twist = rim * (1.0f - 2.0f * distance);
                // Beyond distance 0.5 the inverted twist would change sign and turn the outer part
                // backwards, so it is held at 0 on whichever side rim lies.
                twist = rim >= 0.0f ? max(twist, 0.0f) : min(twist, 0.0f);
            }
            const float cs = std::cos(twist * DEGREES), sn = std::sin(twist * DEGREES);
            VECTOR3& p = m_vertices[owner].m_position;
            // Both old coordinates are saved first, because the new y needs the x from before the
            // turn.
            const float x = p.x, y = p.y;
            p.x = x * cs - y * sn;
            p.y = y * cs + x * sn;
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Edge distortion

void MESHDECALRESOURCE::InitFxDistort()
{
    MESHDECALMASTER* m = GetMeshDecalMaster();
    m_distortAmplitudes[0] = m->GetLeftAmplitudeRange().x;
    m_distortAmplitudes[1] = m->GetRightAmplitudeRange().x;
    m_distortAmplitudes[2] = m->GetTopAmplitudeRange().x;
    m_distortAmplitudes[3] = m->GetBottomAmplitudeRange().x;
    m_distortTime = 0.0f;
}

void MESHDECALRESOURCE::UpdateFxDistort(float dt)
{
    MESHDECALMASTER* m = GetMeshDecalMaster();
    m_distortTime += dt;
    const float length = m->GetDistortTime();
    // A length of 0 or less would break the division. Phase 1 is used instead, which holds every
    // edge at the middle of its range.
    const float p = length > 0.0f ? std::fmod(m_distortTime, length) / length : 1.0f;
    // For a range of (0, 0.2), the amplitude is 0.1 at p = 0, 0.2 at p = 0.25 and 0 at p = 0.75.
    const float w = 0.5f * std::sin(6.2831854820251465f * p) + 0.5f;
    const VECTOR2 ranges[4] = {m->GetLeftAmplitudeRange(), m->GetRightAmplitudeRange(),
                               m->GetTopAmplitudeRange(), m->GetBottomAmplitudeRange()};
    for (int i = 0; i < 4; ++i)
        m_distortAmplitudes[i] = ranges[i].x + w * (ranges[i].y - ranges[i].x);
    const int n = m_gridCols;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
        {
            const int owner = OwningVertex(c, r);
            const VECTOR3& d = m_gridPositions[owner];
            // u runs from left to right and v from top to bottom, both 0 to 1. This u is not the
            // texture's, which begins at the x = +0.5 edge.
            const float u = 0.5f + d.x, v = 0.5f - d.y;
            // Both sines are 0 at the ends of a side and 1 in its middle, so the edges bulge while
            // the corners stay put.
            const float sv = Sin(180.0f * v), su = Sin(180.0f * u);
            const float left = -m_distortAmplitudes[0] * sv, right = 1.0f + m_distortAmplitudes[1] * sv;
            const float top = -m_distortAmplitudes[2] * su, bottom = 1.0f + m_distortAmplitudes[3] * su;
            const float x = left + u * (right - left), y = top + v * (bottom - top);
            VECTOR3& pos = m_vertices[owner].m_position;
            // Only the difference from the flat grid is added, which keeps what earlier effects
            // did. With left amplitude 0.1 and the rest 0, the middle of the left edge has x =
            // -0.1 and moves by -0.1 - 0.5 + 0.5 = -0.1.
            pos.x += x - 0.5f - d.x;
            pos.y += 0.5f - y - d.y;
        }
}
