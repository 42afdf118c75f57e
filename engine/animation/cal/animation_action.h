// An action: a core animation played once, fading in and out, or locked on its last frame until it is faded
// out (FadeOut) or removed.
#pragma once

#include "animation/cal/animation.h"

namespace KorvanCal
{
class CalAnimationAction : public CalAnimation, public pool_allocated<CalAnimationAction>
{
public:
    using pool_allocated<CalAnimationAction>::operator new;
    using pool_allocated<CalAnimationAction>::operator delete;

    explicit CalAnimationAction(::CalCoreAnimation* coreAnimation);

    // Starts the action at time 0 with weight 0; clears a fade-out. True.
    bool execute(float delayIn, float delayOut, float weightTarget = 1.0f, bool autoLock = false);
    // Only for a locked action not already fading: its weight falls to 0 over that many seconds of elapsed
    // time and the action then ends.
    void FadeOut(float duration);
    // Advances the action; false when it is over and the mixer removes it.
    bool update(float deltaTime);

    bool isFadingOut() const { return m_fadingOut; }

private:
    bool m_fadingOut = false;
    float m_delayIn = 0.0f;
    float m_delayOut = 0.0f;
    float m_delayTarget = 0.0f;
    float m_weightTarget = 0.0f;
    bool m_autoLock = false;
    float m_fadeOutDuration = 0.0f;
    float m_fadeOutRemaining = 0.0f;
};
} // namespace KorvanCal
