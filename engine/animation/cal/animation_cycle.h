// A cycle: a core animation that loops, synchronised with the mixer's time or (after setAsync) on its own,
// its weight moving towards a target over a delay; a target of 0 ends it.
#pragma once

#include "animation/cal/animation.h"

namespace KorvanCal
{
class CalAnimationCycle : public CalAnimation, public pool_allocated<CalAnimationCycle>
{
public:
    using pool_allocated<CalAnimationCycle>::operator new;
    using pool_allocated<CalAnimationCycle>::operator delete;

    explicit CalAnimationCycle(::CalCoreAnimation* coreAnimation);

    // Sets the target weight and the delay to reach it. True.
    bool blend(float weight, float delay);
    // Leaves the synchronised state keeping the cycle's phase at the mixer's time of a mixer duration.
    void setAsync(float time, float duration);
    // Moves the weight; false once it reached a target of 0.
    bool update(float deltaTime);

    int getLoopCount() const { return m_loopCount; }
    void addLoop() { ++m_loopCount; }

private:
    int m_loopCount = 0;
    float m_targetDelay = 0.0f;
    float m_targetWeight = 0.0f;
};
} // namespace KorvanCal
