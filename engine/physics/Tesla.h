// Electric arcs: a ribbon curve (physics/Curve.h) between two fixed points whose inner points are rebuilt
// Rate times a second by recursive midpoint displacement with random offsets. TESLAMASTER holds the end
// points, the depth, the rate and the offset ranges; TESLARESOURCE is the live copy with its rebuild timer;
// TESLAMANAGER ("TESL", template "tesla") makes the masters. The arc's points are in the copy's local frame;
// its part follows the copy's render position, render scale and orientation.
#pragma once

#include "physics/Curve.h"
#include "resources/ResourceManager.h"

class TESLAMASTER : public CURVEMASTER
{
    KORVAN_CMD_DECLARE(TESLAMASTER, CURVEMASTER)

public:
    static constexpr int POINT_ENTRIES = 2;

    using CURVEMASTER::CURVEMASTER;

    // The curve master's, then Depth, Rate, RandX, RandY, RandZ, Point entry 1 and entry 0; false for a
    // source of another kind.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    RESOURCE* NewCopy() override;

    // All only store: a new Depth resizes the copies at their next step, the others apply at the next
    // rebuild.
    virtual void SetDepth(int depth) { m_depth = depth; }
    virtual void SetRate(float rate) { m_rate = rate; }
    virtual void SetRandX(const VECTOR2& range) { m_randX = range; }
    virtual void SetRandY(const VECTOR2& range) { m_randY = range; }
    virtual void SetRandZ(const VECTOR2& range) { m_randZ = range; }
    // Entry 0 the start, entry 1 the end; other entries are ignored.
    virtual void SetPoint(unsigned long index, const VECTOR3& point);

    int GetDepth() const { return m_depth; }
    float GetRate() const { return m_rate; }
    const VECTOR2& GetRandX() const { return m_randX; }
    const VECTOR2& GetRandY() const { return m_randY; }
    const VECTOR2& GetRandZ() const { return m_randZ; }
    // The origin for an entry past the two.
    const VECTOR3& GetPoint(unsigned long index) const;

private:
    VECTOR3 m_point[POINT_ENTRIES] = {VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 0.0f)};
    VECTOR2 m_randX{-1.0f, 1.0f};
    VECTOR2 m_randY{-1.0f, 1.0f};
    VECTOR2 m_randZ{-1.0f, 1.0f};
    int m_depth = 4;
    float m_rate = 10.0f;
};

// Published under the copies' script type RESOURCE.
class TESLARESOURCE : public CURVERESOURCE
{
public:
    explicit TESLARESOURCE(TESLAMASTER* master) : CURVERESOURCE(master) {}

    TESLAMASTER* GetTesla() const { return static_cast<TESLAMASTER*>(GetMaster()); }
    // The curve's activation, then the master's own Texture set again (a shader that appeared since is
    // taken).
    void OnActivate() override;
    // Follows the actor, resizes (CheckMesh), rebuilds when the timer runs out, then pushes the changed
    // render position, render scale, opacity and orientation to the part.
    void Step() override;
    // 2^Depth + 1 points within 3 to 129; a new count rebuilds at the next update.
    void CheckMesh() override;

    // Counts the timer down by the step's game time; when it runs out, rebuilds the points (midpoint
    // displacement in the order of the random draws: level by level, segment by segment, x, y, z) and the
    // vertices.
    void UpdateTesla();
    // The displaced levels: Depth within 0 and the levels the point count holds. The levels after them
    // place their midpoints without offset, so Depth 0 gives the straight segment.
    int GetDisplacedLevels() const;
    float GetRebuildTimer() const { return m_rebuildTimer; }

private:
    float m_rebuildTimer = 0.0f;
};

class TESLAMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "tesla".
    TESLAMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(TESLA)
