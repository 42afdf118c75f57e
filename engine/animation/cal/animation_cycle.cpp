// Cycles: the library's weight blending and unsynchronised time, with a loop count.
#include "animation/cal/animation_cycle.h"

#include <cmath>

#include <cal3d/coreanimation.h>

namespace KorvanCal
{
// Loops an animation while its weight moves towards the target set by blend. update advances the
// time only in the asynchronous state; a synchronised cycle keeps its time untouched here.
CalAnimationCycle::CalAnimationCycle(::CalCoreAnimation* coreAnimation) : CalAnimation(coreAnimation)
{
    setType(TYPE_CYCLE);
    setState(STATE_SYNC);
    setWeight(0.0f);
}

bool CalAnimationCycle::blend(float weight, float delay)
{
    m_targetWeight = weight;
    m_targetDelay = delay;
    return true;
}

void CalAnimationCycle::setAsync(float time, float duration)
{
    if (getState() == STATE_ASYNC)
        return;
    if (duration == 0.0f)
    {
        setTimeFactor(1.0f);
        setTime(0.0f);
    }
    else
    {
        // For a core duration of 2 and a mixer at time 1 of 4, the factor is 0.5 and the time 0.5:
        // a quarter through in both.
        setTimeFactor(getCoreAnimation()->getDuration() / duration);
        setTime(time * getTimeFactor());
    }
    setState(STATE_ASYNC);
}

bool CalAnimationCycle::update(float deltaTime)
{
    // A delay of 0 also lands here, which keeps the division below away from zero.
    if (m_targetDelay <= std::fabs(deltaTime))
    {
        setWeight(m_targetWeight);
        m_targetDelay = 0.0f;
        if (getWeight() == 0.0f)
            return false;
    }
    else
    {
        // Shrinking the delay keeps the ramp straight: from 0 to 1 over 1 second, steps of 0.25
        // give 0.25, then 0.5.
        float factor = deltaTime / m_targetDelay;
        setWeight((1.0f - factor) * getWeight() + factor * m_targetWeight);
        m_targetDelay -= deltaTime;
    }
    if (getState() == STATE_ASYNC)
    {
        float duration = getCoreAnimation()->getDuration();
        setTime(getTime() + deltaTime * getTimeFactor());
        // The remainder keeps the overshoot, so the loop does not lose time at the wrap.
        if (duration > 0.0f && getTime() >= duration)
            setTime(std::fmod(getTime(), duration));
    }
    return true;
}
} // namespace KorvanCal
