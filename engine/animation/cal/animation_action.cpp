// Actions: in, steady, out and the locked last frame as the library plays them, with the engine's fade-out.
#include "animation/cal/animation_action.h"

#include <cal3d/coreanimation.h>

namespace KorvanCal
{
// Plays an animation once through the states in, steady and out, or holds its last frame when
// locked. execute has to come before update, since it sets the entering state and the delays that
// update works from. update returns false once the weight has ended at 0, which is the sign to
// drop the action.
CalAnimationAction::CalAnimationAction(::CalCoreAnimation* coreAnimation) : CalAnimation(coreAnimation)
{
    setType(TYPE_ACTION);
}

bool CalAnimationAction::execute(float delayIn, float delayOut, float weightTarget, bool autoLock)
{
    setState(STATE_IN);
    setWeight(0.0f);
    m_delayIn = delayIn;
    m_delayOut = delayOut;
    setTime(0.0f);
    m_weightTarget = weightTarget;
    m_autoLock = autoLock;
    m_fadingOut = false;
    return true;
}

void CalAnimationAction::FadeOut(float duration)
{
    // A second call during a fade is ignored; otherwise it would restart the countdown.
    if (!m_autoLock || m_fadingOut)
        return;
    m_fadingOut = true;
    m_fadeOutDuration = duration;
    m_fadeOutRemaining = duration;
}

bool CalAnimationAction::update(float deltaTime)
{
    float duration = getCoreAnimation()->getDuration();
    if (getState() != STATE_STOPPED)
        setTime(getTime() + deltaTime * getTimeFactor());

    if (getState() == STATE_IN)
    {
        // With a delay of 0.5 and a target of 1, time 0.25 gives weight 0.5. A delay of 0 goes
        // straight to steady at time 0, without dividing.
        if (getTime() < m_delayIn)
            setWeight(getTime() / m_delayIn * m_weightTarget);
        else
        {
            setState(STATE_STEADY);
            setWeight(m_weightTarget);
        }
    }
    // The states are tested one after another, not as alternatives, so one long step can pass from
    // in to out and end the action.
    if (getState() == STATE_STEADY)
    {
        // With duration 2 and an out delay of 0.5, fading begins at 1.5, and time 1.75 gives half
        // the target weight.
        if (!m_autoLock && getTime() >= duration - m_delayOut)
            setState(STATE_OUT);
        else if (m_autoLock && getTime() > duration)
        {
            setState(STATE_STOPPED);
            setTime(duration);
        }
    }
    if (getState() == STATE_OUT)
    {
        if (getTime() < duration)
            setWeight((duration - getTime()) / m_delayOut * m_weightTarget);
        else
        {
            setWeight(0.0f);
            return false;
        }
    }
    if (m_autoLock && m_fadingOut)
    {
        // The fade counts plain elapsed time, not scaled by the time factor, so it also runs on
        // while the action is stopped.
        m_fadeOutRemaining -= deltaTime;
        if (m_fadeOutRemaining <= 0.0f || m_fadeOutDuration <= 0.0f)
        {
            setWeight(0.0f);
            return false;
        }
        // The base is worked out afresh, because scaling the previous weight again would compound
        // the fade at each update.
        float base = getTime() < m_delayIn ? m_weightTarget * getTime() / m_delayIn : m_weightTarget;
        setWeight(base * m_fadeOutRemaining / m_fadeOutDuration);
    }
    return true;
}
} // namespace KorvanCal
