// The distance between a segment (or its line) and an oriented box: one query object per pair.
#pragma once

#include "foundation/oobox3.h"
#include "foundation/segment3.h"

class SEGMENT3::CDistanceToOOBOX3
{
public:
    // Distance from the segment's start, along its unit direction, of the closest point of the line.
    float m_lineParameter;
    OOBOX3* m_box;
    SEGMENT3* m_segment;
    // Closest point on the segment (on its line after GetSquaredToLine).
    VECTOR3 m_closestOnSegment;
    // Closest point of the solid box.
    VECTOR3 m_closestOnBox;

    // Neither object is owned.
    CDistanceToOOBOX3(SEGMENT3* segment, OOBOX3* box);

    // Squared distance between the box and the infinite line through the segment.
    float GetSquaredToLine();
    // Squared distance between the box and the segment.
    float GetSquared();

private:
    // The cases of the line-to-box distance in box space, with the direction's components made non-negative.
    // Each moves point to the closest box point, adds to sqrDistance and sets the line parameter.
    void Face(int i0, int i1, int i2, VECTOR3& point, const VECTOR3& direction,
              const VECTOR3& pointMinusExtent, float& sqrDistance);
    void CaseNoZeros(VECTOR3& point, const VECTOR3& direction, float& sqrDistance);
    void Case0(int i0, int i1, int i2, VECTOR3& point, const VECTOR3& direction, float& sqrDistance);
    void Case00(int i0, int i1, int i2, VECTOR3& point, const VECTOR3& direction, float& sqrDistance);
    void Case000(VECTOR3& point, float& sqrDistance);

    float Extent(int i) const;
};
