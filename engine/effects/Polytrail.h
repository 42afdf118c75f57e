// Ribbon trails: a ribbon curve (physics/Curve.h) through samples of the copy's own position, emitted Rate
// times a second and aged over Life seconds. Each step the older samples move against the copy's movement,
// so they stay where they were emitted, and drift by ExternalVel; with NumExtraPoints the samples are
// smoothed by cubic Hermite points with cardinal tangents. A trail detached while active hides, stops and
// releases itself once its newest sample has aged out. POLYTRAILMASTER holds the definition,
// POLYTRAILRESOURCE the live copy, POLYTRAILMANAGER ("PYTR", template "polytrail") makes the masters.
#pragma once

#include "physics/Curve.h"
#include "resources/ResourceManager.h"

class POLYTRAILMASTER : public CURVEMASTER
{
    KORVAN_CMD_DECLARE(POLYTRAILMASTER, CURVEMASTER)

public:
    using CURVEMASTER::CURVEMASTER;

    // The curve master's, then Life, Rate, ExternalVel and NumExtraPoints; false for a source of another
    // kind.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    RESOURCE* NewCopy() override;

    // Life, Rate and NumExtraPoints restart every active copy (ReloadResources); ExternalVel applies at the
    // next update.
    virtual void SetLife(float seconds);
    virtual void SetRate(float perSecond);
    virtual void SetExternalVel(const VECTOR3& velocity) { m_externalVel = velocity; }
    virtual void SetNumExtraPoints(int count);

    float GetLife() const { return m_life; }
    float GetRate() const { return m_rate; }
    const VECTOR3& GetExternalVel() const { return m_externalVel; }
    int GetNumExtraPoints() const { return m_numExtraPoints; }

    // Every active copy is deactivated and activated again.
    void ReloadResources();

private:
    VECTOR3 m_externalVel{0.0f, 0.0f, 0.0f};
    float m_life = 1.0f;
    float m_rate = 20.0f;
    int m_numExtraPoints = 0;
};

// Published under the copies' script type RESOURCE.
class POLYTRAILRESOURCE : public CURVERESOURCE
{
public:
    explicit POLYTRAILRESOURCE(POLYTRAILMASTER* master);

    POLYTRAILMASTER* GetTrail() const { return static_cast<POLYTRAILMASTER*>(GetMaster()); }
    // Samples cleared and the trail restarted, then the curve's activation (sizing, part).
    void OnActivate() override;
    // A stopping trail is released first; then the curve's deactivation.
    void OnDeactivate() override;
    // Released when inactive, else stopped.
    void OnDetach() override;
    // Follows the actor, updates the samples and vertices, then pushes the changed render position and
    // render scale (keeping the position and scale the next step measures from) and the opacity.
    void Step() override;
    // Sized for the samples of Life seconds, with their interpolated points, within 2 to 129.
    void CheckMesh() override;

    // Stops emitting and hides the part (opacity 0).
    void StopTrail();
    // One update of the samples (movement, scale, emission, spreading, drift and ageing, interpolation),
    // then the vertices.
    void UpdatePolytrail();
    // Vertex positions and texture coordinates: the sides face the camera or keep the right axis each sample
    // was emitted with; u follows the sample's life.
    void MyUpdateMesh();
    // NumExtraPoints above 0, at least 5 samples and n + (n - 4) x NumExtraPoints at most 128.
    static bool IsInterpolable(int n, const POLYTRAILMASTER* master);
    // Entries 0, 1 and the last segment as they are; each inner segment gets NumExtraPoints Hermite points.
    // Nothing with fewer than 5 entries.
    void HermiteInterpolation(const VECTOR3* points, const VECTOR3* sides, const float* lives, int n,
                              VECTOR3* outPoints, VECTOR3* outSides, float* outLives);
    static VECTOR3 HermiteCardinalTangentVector(const VECTOR3& a, const VECTOR3& b)
    {
        return 0.25f * (b - a);
    }
    static float HermiteCardinalTangentFloat(float a, float b) { return 0.25f * (b - a); }

    // Samples before interpolation: ceil(Rate x Life) + 1, at most 129.
    int GetSampleCount() const;
    float GetLifeValue(int i) const { return m_pointParameters[i]; }
    const VECTOR3& GetSide(int i) const { return m_sides[i]; }
    int GetInterpolatedCount() const { return m_interpolatedCount; }
    int GetLiveCount() const { return m_liveCount; }
    float GetEmissionInterval() const { return m_emissionInterval; }
    bool IsStopping() const { return m_stopping; }

private:
    // Rate times the root's rate factor.
    float EffectiveRate() const;
    // One emission: every sample one place back (the oldest dropped), a new one at the origin.
    void EmitSample(const VECTOR3& right);

    bool m_restart = false;
    bool m_stopping = false;
    float m_emissionInterval = 0.0f;
    float m_emissionClock = 0.0f;
    int m_liveCount = 0;
    VECTOR3 m_sides[MAX_POINTS];
    int m_interpolatedCount = 0;
    VECTOR3 m_savedPoints[MAX_POINTS];
    VECTOR3 m_interpolatedPoints[MAX_POINTS];
    float m_savedLives[MAX_POINTS] = {};
    float m_interpolatedLives[MAX_POINTS] = {};
    VECTOR3 m_savedSides[MAX_POINTS];
    VECTOR3 m_interpolatedSides[MAX_POINTS];
    VECTOR3 m_previousPosition{0.0f, 0.0f, 0.0f};
    VECTOR3 m_previousScale{1.0f, 1.0f, 1.0f};
};

class POLYTRAILMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "polytrail".
    POLYTRAILMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(POLYTRAIL)
