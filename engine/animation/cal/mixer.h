// The engine's animation mixer, installed on a library model through its abstract-mixer interface: any number
// of cycles and actions (several of one core animation at once), root motion summed over them, one event
// record per noteworthy thing an update did to an instance, fade-outs and the clear calls.
#pragma once

#include <cal3d/mixer.h>
#include <cal3d/vector.h>

#include "animation/cal/global.h"

class CalModel;

namespace KorvanCal
{
class CalAnimationAction;
class CalAnimationCycle;

// One event record of a mixer update.
class CalAnimationInfo : public pool_allocated<CalAnimationInfo>
{
public:
    enum State
    {
        STATE_FRAME = 0,
        STATE_STOPPED = 1,
        STATE_INTERRUPTED = 2,
        STATE_ENDED = 3,
        STATE_LOOP = 4,
        STATE_FIRST_LOOP = 5
    };

    CalAnimationInfo(State state, int coreAnimationId, float startTime, float endTime, int uniqueId)
        : m_state(state), m_coreAnimationId(coreAnimationId), m_startTime(startTime), m_endTime(endTime),
          m_uniqueId(uniqueId)
    {
    }
    virtual ~CalAnimationInfo() = default;

    State m_state;
    int m_coreAnimationId;
    float m_startTime;
    float m_endTime;
    int m_uniqueId;
};

class CalMixer : public ::CalAbstractMixer, public pool_allocated<CalMixer>
{
public:
    using pool_allocated<CalMixer>::operator new;
    using pool_allocated<CalMixer>::operator delete;

    explicit CalMixer(::CalModel* model);
    ~CalMixer() override;

    bool isDefaultMixer() override { return true; }

    // A new cycle of that core animation blended towards the weight over the delay. An id below 0 sets the
    // library error 2; a weight of exactly 0 does nothing and succeeds; no core animation or no memory fails.
    bool blendCycle(int id, float weight, float delay);
    // A new action of that core animation; false without the core animation or memory (library error 3).
    bool executeAction(int id, float delayIn, float delayOut, float weightTarget = 1.0f,
                       bool autoLock = false);
    // Every cycle leaves the mixer's time and fades to weight 0 over the delay; the update then removes it.
    void clearAllCycles(float delay);
    // Removes every instance; those that had not ended yet report interrupted (flag true) or ended records.
    void removeAllAnimations(bool interrupted);

    // Advances every instance and the mixer's time and emits records; the root motion of this update, in the
    // engine's axes, goes to *delta when it is not null.
    void updateAnimation(float deltaTime, CalVector* delta);
    void updateAnimation(float deltaTime) override { updateAnimation(deltaTime, nullptr); }
    void updateSkeleton() override;

    vector<CalAnimationInfo*>& getAnimationInfo() { return m_animationInfos; }
    void freeAnimationInfo();

    vector<CalAnimationAction*>& getAnimationActionList() { return m_actions; }
    vector<CalAnimationCycle*>& getAnimationCycle() { return m_cycles; }
    float getAnimationTime() const { return m_animationTime; }
    float getAnimationDuration() const { return m_animationDuration; }
    void setAnimationTime(float animationTime) { m_animationTime = animationTime; }
    float getTimeFactor() const { return m_timeFactor; }
    void setTimeFactor(float timeFactor) { m_timeFactor = timeFactor; }

private:
    void Emit(int state, int coreAnimationId, float startTime, float endTime, int uniqueId);

    ::CalModel* m_pModel;
    vector<CalAnimationAction*> m_actions;
    vector<CalAnimationCycle*> m_cycles;
    vector<CalAnimationInfo*> m_animationInfos;
    float m_animationTime = 0.0f;
    float m_animationDuration = 0.0f;
    float m_timeFactor = 1.0f;
};
} // namespace KorvanCal
