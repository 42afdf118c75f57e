// What the path file and repository targets share: a path master of its own (no resource root) that takes
// the points an input gave and answers the queries over them, straight and Hermite, open and closed, in
// distance and in parameter lengths. A query that names a segment past the points aborts.
#pragma once

#include <cstdlib>
#include <vector>

#include "physics/Path.h"

inline void FuzzWalkPath(std::vector<PATHPOINT> points)
{
    static PATHMANAGER* s_manager = new PATHMANAGER();
    static PATHMASTER* s_path = new PATHMASTER(s_manager, "fuzz");
    // Commands are what the readers hand over, not run here.
    for (PATHPOINT& point : points)
        point.m_command = SCRIPTBASE<>();
    const unsigned int n = static_cast<unsigned int>(points.size());
    const float positions[] = {-0.5f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 1.5f, 7.25f};
    for (int variant = 0; variant < 8; ++variant)
    {
        s_path->SetIsClosed(false);
        s_path->SetPoints(points);
        s_path->SetCurvature(variant & 1 ? CURVATURES_HERMITE : CURVATURES_LINEAR);
        s_path->SetIsParamLength((variant & 4) != 0);
        s_path->SetSmoothFwd((variant & 1) == 0);
        s_path->SetCloseToPoint(variant & 2 ? static_cast<int>(n / 2) : 0);
        s_path->SetIsClosed((variant & 2) != 0);
        s_path->SetCalculateLengths(true);
        for (float t : positions)
        {
            float distance = 0.0f;
            unsigned int segment = 0;
            s_path->PosNormToDistAndSegment(t, &distance, &segment);
            if (n > 0 && segment >= n)
                std::abort();
            VECTOR3 position, direction, up;
            float radius = 0.0f, angle = 0.0f;
            s_path->GetInfoAtDistance(t, &position, &direction, &up, &radius, &angle);
        }
        for (unsigned int i = 0; i < n && i < 64; ++i)
        {
            s_path->GetDir(i);
            if (s_path->GetRealIndex(i + n) >= n || s_path->GetNextPoint(i) >= n)
                std::abort();
        }
    }
    s_path->SetPoints({});
}
