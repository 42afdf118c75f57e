// The animation instances' shared state and the library's callback check.
#include "animation/cal/animation.h"

#include <cal3d/animcallback.h>
#include <cal3d/coreanimation.h>
#include <cal3d/model.h>

namespace KorvanCal
{
// Numbers the playing instances and fires a core animation's callbacks at their minimum intervals,
// remembering for each callback the animation time of its last call.
std::atomic<int> CalAnimation::s_nextUniqueId{0};

CalAnimation::CalAnimation(::CalCoreAnimation* coreAnimation)
    : m_lastTranslationDelta(0.0f, 0.0f, 0.0f), m_pCoreAnimation(coreAnimation),
      m_translationDeltas(CalCoreAnimation::GetTranslationDeltas(coreAnimation))
{
    m_lastCallbackTimes.resize(coreAnimation->getCallbackList().size(), 0.0f);
}

void CalAnimation::setUniqueId()
{
    m_uniqueId = s_nextUniqueId++;
}

void CalAnimation::checkCallbacks(float animationTime, ::CalModel* model)
{
    std::vector<::CalCoreAnimation::CallbackRecord>& callbacks = m_pCoreAnimation->getCallbackList();
    for (std::size_t i = 0; i < callbacks.size(); ++i)
    {
        // A callback registered after this instance was built starts counting from the current
        // time, so it first waits its interval.
        if (m_lastCallbackTimes.size() <= i)
            m_lastCallbackTimes.push_back(animationTime);
        // A time that ran backwards means the animation wrapped. With duration 2, last call 1.8
        // and time 0.1, the stored time becomes -0.2, giving 0.3 elapsed.
        if (animationTime > 0.0f && animationTime < m_lastCallbackTimes[i])
            m_lastCallbackTimes[i] -= m_pCoreAnimation->getDuration();
        if (animationTime - m_lastCallbackTimes[i] >= callbacks[i].min_interval)
        {
            callbacks[i].callback->AnimationUpdate(animationTime, model,
                                                   model ? model->getUserData() : nullptr);
            m_lastCallbackTimes[i] = animationTime;
        }
    }
}
} // namespace KorvanCal
