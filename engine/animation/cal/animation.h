// The base of the engine's animation instances: one playing copy of a core animation with its time, weight
// and state as the library keeps them, plus the last root-motion sample, the core animation id, a unique id
// and whether its end was reported. Several instances of one core animation may play at once.
#pragma once

#include <atomic>

#include <cal3d/vector.h>

#include "animation/cal/coreanimation.h"
#include "animation/cal/global.h"

class CalCoreAnimation;
class CalModel;

namespace KorvanCal
{
class CalAnimation
{
public:
    enum Type
    {
        TYPE_NONE = 0,
        TYPE_CYCLE,
        TYPE_POSE,
        TYPE_ACTION
    };
    enum State
    {
        STATE_NONE = 0,
        STATE_SYNC,
        STATE_ASYNC,
        STATE_IN,
        STATE_STEADY,
        STATE_OUT,
        STATE_STOPPED
    };

    virtual ~CalAnimation() = default;

    ::CalCoreAnimation* getCoreAnimation() const { return m_pCoreAnimation; }
    // The core animation's root-motion table, null when it has none.
    const TranslationDeltaTable* getTranslationDeltas() const { return m_translationDeltas; }
    State getState() const { return m_state; }
    Type getType() const { return m_type; }
    float getTime() const { return m_time; }
    float getTimeFactor() const { return m_timeFactor; }
    float getWeight() const { return m_weight; }
    void setTime(float time) { m_time = time; }
    void setTimeFactor(float timeFactor) { m_timeFactor = timeFactor; }

    int getCoreAnimationId() const { return m_coreAnimationId; }
    void setCoreAnimationId(int id) { m_coreAnimationId = id; }
    int getUniqueId() const { return m_uniqueId; }
    // Takes the next value of the process-wide counter (which starts at 0 and is never reset).
    void setUniqueId();
    // Gives the instance a unique id of the caller's (a playback's id).
    void setUniqueId(int id) { m_uniqueId = id; }

    const CalVector& getLastTranslationDelta() const { return m_lastTranslationDelta; }
    void setLastTranslationDelta(const CalVector& sample) { m_lastTranslationDelta = sample; }
    bool isEndReported() const { return m_endReported; }
    void setEndReported() { m_endReported = true; }

    // The library's per-animation callbacks registered on the core animation (the engine registers none).
    void checkCallbacks(float animationTime, ::CalModel* model);

protected:
    explicit CalAnimation(::CalCoreAnimation* coreAnimation);
    void setType(Type type) { m_type = type; }
    void setState(State state) { m_state = state; }
    void setWeight(float weight) { m_weight = weight; }

private:
    CalVector m_lastTranslationDelta;
    int m_coreAnimationId = -1;
    int m_uniqueId = -1;
    ::CalCoreAnimation* m_pCoreAnimation;
    const TranslationDeltaTable* m_translationDeltas;
    vector<float> m_lastCallbackTimes;
    Type m_type = TYPE_NONE;
    State m_state = STATE_NONE;
    float m_time = 0.0f;
    float m_timeFactor = 1.0f;
    float m_weight = 0.0f;
    bool m_endReported = false;

    // Atomic: a loader thread may play animations too (a template's box is measured while it loads).
    static std::atomic<int> s_nextUniqueId;
};
} // namespace KorvanCal
