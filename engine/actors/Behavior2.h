// Tweens: BEHAVIOR2OBJECT, the target interface of actors (3-D accessors) and GUI controls (2-D accessors)
// with its list of running tweens, and BEHAVIOR2, one tween. Tweens are queued by kind name ("B2MoveTo",
// compared ignoring case) with a parameter string; every tween of an object runs in every step, newest first,
// so the oldest writes last. There is no sequencing between them.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/Queue.h"
#include "foundation/vector.h"

class BEHAVIOR2OBJECT;

class BEHAVIOR2 : public QUEUEOBJECT
{
public:
    ~BEHAVIOR2() override = default;

    // Advances by dt seconds and writes the target; false once the tween has finished.
    virtual bool Step(float dt);
    // Reads the parameter string; false when it cannot be used.
    virtual bool Set(const char* parameters);

    // Stores the target, then reads the parameters.
    bool Set(BEHAVIOR2OBJECT* target, const char* parameters)
    {
        m_target = target;
        return Set(parameters);
    }

protected:
    // Not owned.
    BEHAVIOR2OBJECT* m_target = nullptr;
};

class BEHAVIOR2OBJECT
{
public:
    BEHAVIOR2OBJECT() = default;
    BEHAVIOR2OBJECT(const BEHAVIOR2OBJECT&) = delete;
    BEHAVIOR2OBJECT& operator=(const BEHAVIOR2OBJECT&) = delete;
    // Deletes every tween.
    virtual ~BEHAVIOR2OBJECT() = default;

    virtual const VECTOR2& Bh2_GetPos2() = 0;
    virtual void Bh2_SetPos2(const VECTOR2& position) = 0;
    virtual const VECTOR2& Bh2_GetScale2() = 0;
    virtual void Bh2_SetScale2(const VECTOR2& scale) = 0;
    // Degrees.
    virtual float Bh2_GetOrientation2() = 0;
    virtual void Bh2_SetOrientation2(float degrees) = 0;
    virtual const VECTOR3& Bh2_GetPos3() = 0;
    virtual void Bh2_SetPos3(const VECTOR3& position) = 0;
    virtual QUATERNION Bh2_GetOrientation3() = 0;
    virtual void Bh2_SetOrientation3(QUATERNION orientation) = 0;
    virtual const VECTOR3& Bh2_GetScale3() = 0;
    virtual void Bh2_SetScale3(const VECTOR3& scale) = 0;
    virtual float Bh2_GetOpacity() = 0;
    virtual void Bh2_SetOpacity(float opacity) = 0;
    // Asks the owner to delete the object.
    virtual void Bh2_Delete() = 0;
    // The path value the path tweens read; 1.0 here.
    virtual float Bh2_GetPathFactor() { return 1.0f; }

    // Creates a tween of the kind, sets it up and links it first. Logged and nothing queued for a null or
    // unknown kind or parameters the kind cannot use.
    void QueueBehavior2(const char* kind, const char* parameters);
    // Unlinks and deletes every tween. While the queue is being stepped (a tween's target running a script
    // that clears it), the tweens are unlinked at once and deleted when the step ends, and the step stops.
    void ClearBehavior2();
    // Steps every tween once, newest first; a finished tween is unlinked and deleted in that step.
    void Bh2_Step(float dt);

    int GetBehavior2Count() const { return m_behaviors.GetCount(); }

private:
    QUEUE<BEHAVIOR2> m_behaviors;
    // The tweens cleared while the queue is being stepped, deleted when that step ends.
    QUEUE<BEHAVIOR2> m_cleared;
    bool m_stepping = false;
};
