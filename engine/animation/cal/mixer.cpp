// The mixer's update: actions, then cycles, in order of creation; records and root motion as they go.
#include "animation/cal/mixer.h"

#include <cmath>

#include <cal3d/bone.h>
#include <cal3d/coreanimation.h>
#include <cal3d/coremodel.h>
#include <cal3d/coretrack.h>
#include <cal3d/error.h>
#include <cal3d/model.h>
#include <cal3d/skeleton.h>

#include "animation/cal/animation_action.h"
#include "animation/cal/animation_cycle.h"
#include "animation/cal/coreanimation.h"

namespace KorvanCal
{
CalMixer::CalMixer(::CalModel* model) : m_pModel(model)
{
    // Only a starting capacity: the lists may outgrow it, since one core animation can have
    // several instances at once. Without a model or core model it is 0.
    int count = model && model->getCoreModel() ? model->getCoreModel()->getCoreAnimationCount() : 0;
    m_actions.reserve(count);
    m_cycles.reserve(count);
}

// Deletes the instances without emitting records; removeAllAnimations is the call that reports
// them.
CalMixer::~CalMixer()
{
    for (CalAnimationAction* action : m_actions)
        delete action;
    for (CalAnimationCycle* cycle : m_cycles)
        delete cycle;
    freeAnimationInfo();
}

void CalMixer::Emit(int state, int coreAnimationId, float startTime, float endTime, int uniqueId)
{
    CalAnimationInfo* info = new CalAnimationInfo(static_cast<CalAnimationInfo::State>(state),
                                                  coreAnimationId, startTime, endTime, uniqueId);
    // The pool's operator new gives null when it cannot grow; the record is then dropped and the
    // update goes on.
    if (info)
        m_animationInfos.push_back(info);
}

// Updates only append to the list, so records pile up, and stay owned by the mixer, until this is
// called. Pointers taken from getAnimationInfo are dead afterwards.
void CalMixer::freeAnimationInfo()
{
    for (CalAnimationInfo* info : m_animationInfos)
        delete info;
    m_animationInfos.clear();
}

// Each successful call adds another cycle, even if the same core animation is already cycling; the
// older one is neither reused nor faded.
bool CalMixer::blendCycle(int id, float weight, float delay)
{
    if (id < 0)
    {
        CalError::setLastError(CalError::INVALID_HANDLE, __FILE__, __LINE__);
        return false;
    }
    if (weight == 0.0f)
        return true;
    ::CalCoreAnimation* coreAnimation = m_pModel->getCoreModel()->getCoreAnimation(id);
    if (!coreAnimation)
        return false;
    CalCoreAnimation::addExtraKeyframeForLoopedAnim(coreAnimation);
    CalAnimationCycle* cycle = new CalAnimationCycle(coreAnimation);
    if (!cycle)
    {
        CalError::setLastError(CalError::MEMORY_ALLOCATION_FAILED, __FILE__, __LINE__);
        return false;
    }
    cycle->setCoreAnimationId(id);
    cycle->setUniqueId();
    // From here on the mixer owns the cycle, which stays in the list whatever blend returns.
    m_cycles.push_back(cycle);
    return cycle->blend(weight, delay);
}

bool CalMixer::executeAction(int id, float delayIn, float delayOut, float weightTarget, bool autoLock)
{
    ::CalCoreAnimation* coreAnimation = m_pModel->getCoreModel()->getCoreAnimation(id);
    if (!coreAnimation)
        return false;
    CalAnimationAction* action = new CalAnimationAction(coreAnimation);
    if (!action)
    {
        CalError::setLastError(CalError::MEMORY_ALLOCATION_FAILED, __FILE__, __LINE__);
        return false;
    }
    action->setCoreAnimationId(id);
    action->setUniqueId();
    // The mixer owns the action from here on; the results of the calls below do not affect the
    // return value.
    m_actions.push_back(action);
    action->execute(delayIn, delayOut, weightTarget, autoLock);
    action->checkCallbacks(0.0f, m_pModel);
    return true;
}

void CalMixer::clearAllCycles(float delay)
{
    for (CalAnimationCycle* cycle : m_cycles)
    {
        // The cycle receives the mixer's time and duration before its fade begins. Once out of
        // STATE_SYNC it no longer counts towards the mixer's duration or the root motion, and it
        // stays in the list until an update removes it.
        cycle->setAsync(m_animationTime, m_animationDuration);
        cycle->blend(0.0f, delay);
        cycle->checkCallbacks(0.0f, m_pModel);
    }
}

void CalMixer::removeAllAnimations(bool interrupted)
{
    int state = interrupted ? CalAnimationInfo::STATE_INTERRUPTED : CalAnimationInfo::STATE_ENDED;
    for (CalAnimationAction* action : m_actions)
    {
        if (!action)
            continue;
        // Actions already stopped or fading out go without a record, whereas each cycle gets one.
        if (action->getState() != CalAnimation::STATE_STOPPED &&
            action->getState() != CalAnimation::STATE_OUT)
            Emit(state, action->getCoreAnimationId(), 0.0f, action->getTime(), action->getUniqueId());
        delete action;
    }
    m_actions.clear();
    for (CalAnimationCycle* cycle : m_cycles)
    {
        if (!cycle)
            continue;
        Emit(state, cycle->getCoreAnimationId(), 0.0f, cycle->getTime(), cycle->getUniqueId());
        delete cycle;
    }
    m_cycles.clear();
    m_animationTime = 0.0f;
    m_animationDuration = 0.0f;
}

void CalMixer::updateAnimation(float deltaTime, CalVector* delta)
{
    CalVector sum(0.0f, 0.0f, 0.0f);
    float previousTime = 0.0f;
    bool wrapped = false;
    // The duration was worked out at the end of the previous update. It is 0 until a synchronised
    // cycle with weight has been counted, and the clock rests at 0 until then.
    if (m_animationDuration == 0.0f)
        m_animationTime = 0.0f;
    else
    {
        previousTime = m_animationTime;
        m_animationTime += deltaTime * m_timeFactor;
        if (m_animationTime >= m_animationDuration || m_animationTime < 0.0f)
        {
            // fmod keeps the sign, hence the correction below. With duration 2, time 1.5 plus 1
            // wraps to 0.5, and time 0.5 minus 1 gives -0.5, then 1.5. A time equal to the
            // duration becomes 0.
            m_animationTime = std::fmod(m_animationTime, m_animationDuration);
            wrapped = true;
        }
        if (m_animationTime < 0.0f)
            m_animationTime += m_animationDuration;
    }

    // The index moves on only past a kept action; erasing one brings the next into the same place.
    for (std::size_t i = 0; i < m_actions.size();)
    {
        CalAnimationAction* action = m_actions[i];
        float duration = action->getCoreAnimation()->getDuration();
        float t0 = action->getTime();
        if (action->update(deltaTime))
        {
            float t1 = action->getTime();
            if (delta)
            {
                // The table holds running positions, so the motion is the difference from the last
                // sample, scaled by weight: from 3 to 5 at weight 0.5 adds 1. An update without
                // delta leaves the last sample alone, and the next one with delta covers the gap.
                CalVector sample = CalCoreAnimation::getTranslationDelta(action->getTranslationDeltas(), t1);
                sum += (sample - action->getLastTranslationDelta()) * action->getWeight();
                action->setLastTranslationDelta(sample);
            }
            // An action held at one time, say 1.2, gives no frame record; one standing at 0 still
            // does.
            if (t1 != t0 || (t0 == 0.0f && t1 == 0.0f))
                Emit(CalAnimationInfo::STATE_FRAME, action->getCoreAnimationId(), t0, t1,
                     action->getUniqueId());
            // A stopped action can stay in the list for many updates; the end flag limits it to
            // one stopped record.
            if (action->getState() == CalAnimation::STATE_STOPPED && !action->isEndReported())
            {
                Emit(CalAnimationInfo::STATE_STOPPED, action->getCoreAnimationId(), t0, duration,
                     action->getUniqueId());
                action->setEndReported();
            }
            ++i;
            continue;
        }
        // The action has finished, so the end of its last frame is reckoned from the step and not
        // read from it.
        Emit(CalAnimationInfo::STATE_FRAME, action->getCoreAnimationId(), t0, t0 + deltaTime,
             action->getUniqueId());
        // The flag is shared with the stopped record above, so an action that reported its stop
        // does not report an end as well.
        if ((action->getState() == CalAnimation::STATE_OUT || action->isFadingOut()) &&
            !action->isEndReported())
        {
            Emit(CalAnimationInfo::STATE_ENDED, action->getCoreAnimationId(), t0, duration,
                 action->getUniqueId());
            action->setEndReported();
        }
        action->setLastTranslationDelta(CalVector(0.0f, 0.0f, 0.0f));
        delete action;
        m_actions.erase(m_actions.begin() + i);
    }

    float weights = 0.0f;
    float durations = 0.0f;
    for (std::size_t i = 0; i < m_cycles.size();)
    {
        CalAnimationCycle* cycle = m_cycles[i];
        // Taken before update, which may change the state: t0, t1 and the root motion must all
        // follow the same clock.
        bool synchronised = cycle->getState() == CalAnimation::STATE_SYNC;
        float t0 = synchronised ? previousTime : cycle->getTime();
        float t1 = m_animationTime;
        if (cycle->update(deltaTime))
        {
            if (!synchronised)
                t1 = cycle->getTime();
            if (delta)
            {
                // A cycle off the mixer's clock adds no root motion, and its last sample is reset
                // to zero.
                CalVector sample(0.0f, 0.0f, 0.0f);
                if (synchronised)
                {
                    const TranslationDeltaTable* table = cycle->getTranslationDeltas();
                    sample = CalCoreAnimation::getTranslationDelta(table, m_animationTime);
                    CalVector step = sample - cycle->getLastTranslationDelta();
                    // Across a wrap the step is the rest of the old pass plus the start of the new
                    // one. If the table ends at 10, the last sample was 9 and the new one is 1,
                    // that gives 2, where the plain difference would jump back by 8.
                    if (wrapped)
                        step = CalCoreAnimation::getTranslationDelta(table, m_animationDuration) -
                               cycle->getLastTranslationDelta() + sample;
                    sum += step * cycle->getWeight();
                }
                cycle->setLastTranslationDelta(sample);
            }
            if (wrapped)
            {
                // The wrap is that of the mixer's clock, and it counts as one loop even if the
                // step spanned several durations.
                Emit(cycle->getLoopCount() == 0 ? CalAnimationInfo::STATE_FIRST_LOOP
                                                : CalAnimationInfo::STATE_LOOP,
                     cycle->getCoreAnimationId(), t0, t1, cycle->getUniqueId());
                cycle->addLoop();
            }
            Emit(CalAnimationInfo::STATE_FRAME, cycle->getCoreAnimationId(), t0, t1, cycle->getUniqueId());
            if (synchronised)
            {
                // Collects the weighted mean of the durations: weights 1 and 3 with durations 2
                // and 4 give 14 / 4 = 3.5.
                weights += cycle->getWeight();
                durations += cycle->getWeight() * cycle->getCoreAnimation()->getDuration();
            }
            ++i;
            continue;
        }
        // Both records take their ids from the cycle, so they must come before the delete.
        Emit(CalAnimationInfo::STATE_FRAME, cycle->getCoreAnimationId(), previousTime,
             previousTime + deltaTime, cycle->getUniqueId());
        Emit(CalAnimationInfo::STATE_ENDED, cycle->getCoreAnimationId(), t0, t1, cycle->getUniqueId());
        delete cycle;
        m_cycles.erase(m_cycles.begin() + i);
    }
    // Takes effect in the next update and in updateSkeleton. Without synchronised weight it is 0,
    // which also avoids the division and sends the clock back to 0.
    m_animationDuration = weights > 0.0f ? durations / weights : 0.0f;

    if (delta)
        *delta = CalVector(-sum.x, sum.z, -sum.y);
}

namespace
{
// Blends every track of an instance at that time and weight into the skeleton's bones; tracks of bones the
// skeleton does not have are passed over.
void BlendTracks(::CalCoreAnimation* coreAnimation, float time, float weight, std::vector<CalBone*>& bones)
{
    for (CalCoreTrack* track : coreAnimation->getListCoreTrack())
    {
        int boneId = track->getCoreBoneId();
        if (boneId < 0 || boneId >= static_cast<int>(bones.size()))
            continue;
        CalVector translation;
        CalQuaternion rotation;
        if (track->getState(time, translation, rotation))
            bones[boneId]->blendState(weight, translation, rotation);
    }
}
} // namespace

void CalMixer::updateSkeleton()
{
    CalSkeleton* skeleton = m_pModel->getSkeleton();
    if (!skeleton)
        return;
    // Held to the end of the function, as the tracks read shared keyframes; being a shared lock,
    // it lets other mixers pose at the same time.
    std::shared_lock<std::shared_mutex> hold(CalCoreAnimation::KeyframeLock());
    skeleton->clearState();
    std::vector<CalBone*>& bones = skeleton->getVectorBone();
    for (CalAnimationAction* action : m_actions)
        BlendTracks(action->getCoreAnimation(), action->getTime(), action->getWeight(), bones);
    // Fixes what the actions contributed, so the cycles blended next only fill the weight left on
    // each bone. Without this call, or with the loops swapped, actions would lose their priority.
    skeleton->lockState();
    for (CalAnimationCycle* cycle : m_cycles)
    {
        float time = cycle->getTime();
        // Maps the mixer's clock onto the cycle's own length, which keeps cycles of different
        // lengths in step: time 1 of 2 in a cycle of duration 3 is 1.5. A mixer duration of 0
        // would divide by zero, so the cycle is posed at its start.
        if (cycle->getState() == CalAnimation::STATE_SYNC)
            time = m_animationDuration == 0.0f
                       ? 0.0f
                       : m_animationTime * cycle->getCoreAnimation()->getDuration() / m_animationDuration;
        BlendTracks(cycle->getCoreAnimation(), time, cycle->getWeight(), bones);
    }
    // The cycles' share has to be locked in as well before the final bone states are calculated
    // from it.
    skeleton->lockState();
    skeleton->calculateState();
}
} // namespace KorvanCal
