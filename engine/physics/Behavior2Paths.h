// The path tweens: B2FolllowMaxPath moves its target through the points of a path in a given total time,
// B2LookAtPath keeps it turned towards the point of a path at its path factor. Both read the path master of
// the path manager directly and take the path's own coordinates as world coordinates.
#pragma once

#include "actors/Behavior2.h"
#include "foundation/SafeId.h"

class PATHMASTER;

class B2FolllowMaxPath final : public BEHAVIOR2
{
public:
    // "%s %f": the path master's name and the total time.
    bool Set(const char* parameters) override;
    // Each segment takes the same time; linear between the points. Ends on the last point.
    bool Step(float dt) override;

private:
    float m_segmentTimeLeft = 0.0f;
    float m_totalTime = 0.0f;
    SAFEID m_path;
    unsigned int m_pointCount = 0;
    unsigned int m_segment = 0;
};

class B2LookAtPath final : public BEHAVIOR2
{
public:
    // The whole text is the path master's name.
    bool Set(const char* parameters) override;
    // Never ends by itself.
    bool Step(float dt) override;

private:
    SAFEID m_path;
};
