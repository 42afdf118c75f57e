// Paths: the path masters (an ordered list of points in path space, open or closed onto a loop point, with
// straight or Hermite segments), their copies PATHRESOURCE (an attachable copy whose transform places the
// path in the world), and their manager PATHMANAGER (type code "PATH"). Positions along a path are
// normalised: 0 is the first point, 1 the end of the path (the last point of an open path, the return to the
// loop point of a closed one). The points come from the path files (PathFile.h), a path repository
// (PathRepository.h), a clone, or code (SetPoints).
#pragma once

#include <vector>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/SafeId.h"
#include "foundation/vector.h"
#include "resources/ResourceManager.h"
#include "scripting/ScriptInterpreter.h"

// Entries of a Hermite segment's arc table: the curve walked in this many equal parameter steps.
constexpr int PATH_ARC_STEPS = 8;

enum CURVATURES : int
{
    CURVATURES_LINEAR = 0,
    CURVATURES_HERMITE = 1
};
extern const CMDENUMWORD CURVATURESSTRINGS[];

// One point and the segment that starts at it.
struct PATHPOINT
{
    // Degrees, handed to followers; interpolated along the path.
    float m_angle = 0.0f;
    // Interpolated along the path; the world query scales it by the copy's x scale.
    float m_radius = 1.0f;
    // Read from the path files and kept; nothing uses it.
    int m_integer = 1;
    // Computed: the length of the segment from this point to the next one.
    float m_segmentLength = 0.0f;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_up{0.0f, 1.0f, 0.0f};
    // The Hermite tangent at the point, used unscaled.
    VECTOR3 m_tangent{0.0f, 0.0f, 1.0f};
    // Run when a follower passes the point.
    SCRIPTBASE<> m_command;
    // Computed: the distance along the path at which this point's segment starts.
    float m_start = 0.0f;
    // Computed for Hermite segments: the share of the segment's chord length walked at u = 1/8 ... 8/8.
    float m_arc[PATH_ARC_STEPS] = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};
};

class PATHMASTER : public ATTACHABLEMASTER
{
    KORVAN_CMD_DECLARE(PATHMASTER, ATTACHABLEMASTER)

public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;

    RESOURCE* NewCopy() override;
    // Renames, then keeps the plain name as the object name.
    void SetName(const CONSTANTSTRING<char>& name) override;
    // Reads the points from the path file of the plain name, once (PathFile.cpp).
    void OnLoad() override;
    // The common copy, then the points: the copy counts as loaded.
    void CloneAttributes(CMDBASE* copy, const char* baseName, int unused) override;
    // Every attribute through its setter, in table order.
    bool DoCloneAttributes(CMDBASE* source) override;

    // The attribute setters, in table order.
    virtual void SetTotalLength(float) {}
    virtual void SetCurvature(int curvature);
    virtual void SetIsParamLength(bool on);
    virtual void SetSmoothFwd(bool on) { SetFlag(FLAG_SMOOTHFWD, on); }
    virtual void SetStorePointsBackup(bool on) { SetFlag(FLAG_STOREPOINTSBACKUP, on); }
    virtual void SetCalculateTangents(bool on);
    virtual void SetCalculateLengths(bool on);
    virtual void SetIsClosed(bool on);
    // Refused (logged) below 0, or at or past the point count of a path that has points.
    virtual void SetCloseToPoint(int point);
    virtual void SetScalePoints(float scale) { m_pointScale = scale; }
    virtual void SetDisplaySegments(int segments) { m_displaySegments = segments; }
    virtual void SetDisplayUp(bool on);
    virtual void SetDisplayRadius(bool on);
    virtual void SetDisplayPointsSegment(bool on) { SetFlag(FLAG_DISPLAYPOINTSSEGMENT, on); }
    virtual void SetColor(RGBCOLOR color) { m_color = color; }

    float GetTotalLength() const { return m_totalLength; }
    int GetCurvature() const { return m_curvature; }
    bool GetIsParamLength() const { return Flag(FLAG_ISPARAMLENGTH); }
    bool GetSmoothFwd() const { return Flag(FLAG_SMOOTHFWD); }
    bool GetStorePointsBackup() const { return Flag(FLAG_STOREPOINTSBACKUP); }
    // Never stored: both read false.
    bool GetCalculateTangents() const { return Flag(FLAG_CALCULATETANGENTS); }
    bool GetCalculateLengths() const { return Flag(FLAG_CALCULATELENGTHS); }
    bool GetIsClosed() const { return Flag(FLAG_ISCLOSED); }
    int GetCloseToPoint() const { return m_closeToPoint; }
    float GetScalePoints() const { return m_pointScale; }
    int GetDisplaySegments() const { return m_displaySegments; }
    bool GetDisplayUp() const { return Flag(FLAG_DISPLAYUP); }
    bool GetDisplayRadius() const { return Flag(FLAG_DISPLAYRADIUS); }
    bool GetDisplayPointsSegment() const { return Flag(FLAG_DISPLAYPOINTSSEGMENT); }
    RGBCOLOR GetColor() const { return m_color; }

    // Replaces the points, marks them loaded and recomputes the lengths.
    void SetPoints(const std::vector<PATHPOINT>& points);
    bool GetPointsLoaded() const { return m_pointsLoaded; }
    void SetPointsLoaded() { m_pointsLoaded = true; }
    // The frame delta of the repository that filled the path; kept, not used.
    void SetFrameDelta(int delta) { m_frameDelta = delta; }
    int GetFrameDelta() const { return m_frameDelta; }
    unsigned int GetPointCount() const { return static_cast<unsigned int>(m_points.size()); }
    const PATHPOINT& GetPoint(unsigned int i) const { return m_points[i]; }

    // Segment lengths, starts and arc tables from the points, then the total.
    void RecalculateLength();
    float RecalcLengthAtSegment(unsigned int i);
    float RecalcLinearLengthAtSegment(unsigned int i) const;
    float RecalcHermiteLengthAtSegment(unsigned int i);
    // Index arithmetic: an index past the end wraps into the loop (closed) or over the points (open).
    unsigned int GetRealIndex(unsigned int i) const;
    unsigned int GetNextPoint(unsigned int i) const;
    // Unit direction at point i.
    VECTOR3 GetDir(unsigned int i) const;
    // The normalised position as a distance along the path and the segment it lies in.
    void PosNormToDistAndSegment(float t, float* distance, unsigned int* segment) const;
    // Path-space values at the normalised position; any output may be null. False for a path without points
    // or of an unknown curvature.
    bool GetInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up, float* radius,
                           float* angle) const;
    bool GetLinearInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up, float* radius,
                                 float* angle) const;
    bool GetHermiteInfoAtDistance(float t, VECTOR3* position, VECTOR3* direction, VECTOR3* up, float* radius,
                                  float* angle) const;
    // The Hermite parameter at the fraction h of segment s travelled.
    float TransformLengthToU(unsigned int s, float h) const;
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
    enum FLAG : unsigned int
    {
        FLAG_ISPARAMLENGTH = 1u << 0,
        FLAG_SMOOTHFWD = 1u << 1,
        FLAG_STOREPOINTSBACKUP = 1u << 2,
        FLAG_CALCULATETANGENTS = 1u << 3,
        FLAG_CALCULATELENGTHS = 1u << 4,
        FLAG_ISCLOSED = 1u << 5,
        FLAG_DISPLAYUP = 1u << 6,
        FLAG_DISPLAYRADIUS = 1u << 7,
        FLAG_DISPLAYPOINTSSEGMENT = 1u << 8
    };

    bool Flag(unsigned int flag) const { return (m_flags & flag) != 0; }
    void SetFlag(unsigned int flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // The difference of neighbouring positions that GetDir normalises and the tangents take.
    VECTOR3 NeighbourDifference(unsigned int i) const;
    // The point before point s by the smoothing rule, and the one after point i.
    unsigned int SmoothPrevious(unsigned int s) const;
    // One pass of segment lengths and starts over the points.
    void LengthPass();
    // The interpolated up, radius and angle of both curvatures.
    void InterpolateValues(unsigned int s, unsigned int next, float h, VECTOR3* up, float* radius,
                           float* angle) const;
    // Reads the points of the path file (PathFile.cpp).
    bool LoadBinary();
    bool LoadText();

    float m_totalLength = 0.0f;
    int m_curvature = CURVATURES_LINEAR;
    int m_closeToPoint = 0;
    float m_pointScale = 1.0f;
    int m_displaySegments = 5;
    unsigned int m_flags = 0;
    RGBCOLOR m_color{255, 0, 0};
    bool m_pointsLoaded = false;
    bool m_changed = false;
    int m_frameDelta = 0;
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
    // angle as it is. A master that gives false gives zero position, direction, up and radius (carried into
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
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PATH)
