// Paths: the path masters (an ordered list of points in path space, open or closed), their copies PATHRESOURCE
// (an attachable copy whose transform places the path in the world), and their manager PATHMANAGER (type code
// "PATH"). Positions along a path are normalised: 0 is the first point, 1 the end of the path (the last point
// of an open path, the return to the loop point of a closed one). So far the segments are straight lines and
// the points are set in code; reading them from path files comes with the path subsystem.
#pragma once

#include <vector>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"
#include "resources/ResourceManager.h"
#include "scripting/ScriptInterpreter.h"

// One point and the segment that starts at it.
struct PATHPOINT
{
    // Degrees, handed to followers; interpolated along the path.
    float m_angle = 0.0f;
    // Interpolated along the path; the world query scales it by the copy's x scale.
    float m_radius = 1.0f;
    int m_integer = 1;
    // Computed: the length of the segment from this point to the next one.
    float m_segmentLength = 0.0f;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_up{0.0f, 1.0f, 0.0f};
    VECTOR3 m_tangent{0.0f, 0.0f, 1.0f};
    // Run when a follower passes the point.
    SCRIPTBASE<> m_command;
    // Computed: the distance along the path at which this point's segment starts.
    float m_start = 0.0f;
};

class PATHMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(PATHMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;

    RESOURCE* NewCopy() override;

    // Both recompute the lengths at once.
    void SetIsClosed(bool on);
    void SetCloseToPoint(int point);
    void SetStorePointsBackup(bool on) { m_storePointsBackup = on; }
    // Replaces the points and recomputes the lengths.
    void SetPoints(const std::vector<PATHPOINT>& points);

    bool GetIsClosed() const { return m_isClosed; }
    int GetCloseToPoint() const { return m_closeToPoint; }
    bool GetStorePointsBackup() const { return m_storePointsBackup; }
    float GetTotalLength() const { return m_totalLength; }
    unsigned int GetPointCount() const { return static_cast<unsigned int>(m_points.size()); }
    const PATHPOINT& GetPoint(unsigned int i) const { return m_points[i]; }

    // Segment lengths and starts from the points, then the total.
    void RecalculateLength();
    float RecalcLengthAtSegment(unsigned int i) const;
    // Index arithmetic: an index past the end wraps into the loop (closed) or over the points (open).
    unsigned int GetRealIndex(unsigned int i) const;
    unsigned int GetNextPoint(unsigned int i) const;
    // The normalised position as a distance along the path and the segment it lies in.
    void PosNormToDistAndSegment(float t, float* distance, unsigned int* segment) const;
    // Path-space values at the normalised position; any output may be null. False for a path without points.
    bool GetInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up, float* radius,
                           float* angle) const;
    // Runs the commands of the points whose normalised start lies in (from, to], in the actor's context.
    void RunScriptsFromPoint(float from, float to, const SAFEID& actor);
    // Moves point i in path space; the lengths are not recomputed.
    void SetPointPosition(unsigned int i, const VECTOR3& position);
    // Copies the points into the backup.
    void BackupPoints();
    // Copies the backed-up points back (StorePointsBackup only).
    void ResetPath();

    // Raised when the path's shape or placement changes; whoever redraws the path clears it.
    void SetChanged() { m_changed = true; }
    void ClearChanged() { m_changed = false; }
    bool IsChanged() const { return m_changed; }

private:
    float m_totalLength = 0.0f;
    int m_closeToPoint = 0;
    bool m_isClosed = false;
    bool m_storePointsBackup = false;
    bool m_changed = false;
    std::vector<PATHPOINT> m_backupPoints;
    std::vector<PATHPOINT> m_points;
};

// A copy of a path: its position, rotation and scale place path space in the world.
class PATHRESOURCE : public ATTACHABLERESOURCE
{
    KORVAN_HEAP_CHILD(PATHRESOURCE, ATTACHABLERESOURCE)

public:
    explicit PATHRESOURCE(PATHMASTER* master) : ATTACHABLERESOURCE(master) {}

    PATHMASTER* GetPathMaster() const { return static_cast<PATHMASTER*>(GetMaster()); }
    // The master's length times the copy's x scale.
    float GetTotalLength() const;
    // World position, direction and up at the normalised position; the radius times the copy's x scale, the
    // angle as it is. A master without points gives zero position, direction, up and radius (carried into
    // the world) and false.
    bool GetInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up, float* radius,
                           float* angle) const;
    void RunScriptsFromPoint(float from, float to, const SAFEID& actor);
    unsigned int GetPointCount() const { return GetPathMaster()->GetPointCount(); }
    // Point i in the world.
    VECTOR3 GetPointPos(unsigned int i) const;
    // Point i becomes the world position carried into path space, in the master (every copy sees it).
    void SetPosPointByIdx(unsigned int i, const VECTOR3& world);
    void ResetPath();
};

class PATHMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "path".
    PATHMANAGER();
    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PATH)
