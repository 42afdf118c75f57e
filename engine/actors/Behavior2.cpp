// The tween queue and the 28 tween kinds: linear fades, moves, scales and rotations in 2-D and 3-D, their
// looping, back-and-forth and switching forms, the delayed delete and the two path kinds (physics/Behavior2Paths.h).
#include "actors/Behavior2.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "physics/Behavior2Paths.h"

// Changes an object's values over time: a kind name and a parameter string go in, and the target's
// setters get new values on successive steps. QueueBehavior2 finds the name in s_kinds, creates
// the tween and lets its Set parse the text; in most kinds Set passes start, end and time to Start
// of the shared B2TWEEN template, whose Step does the timing. Bh2_Step walks the queue and deletes
// finished tweens. A clear that comes in the middle of that walk parks the tweens in m_cleared, so
// the one still running stays alive.
bool BEHAVIOR2::Step(float)
{
    return false;
}

bool BEHAVIOR2::Set(const char*)
{
    return true;
}

namespace
{
// How a tween moves from its start to its end value.
enum B2SHAPE
{
    B2SHAPE_ONCE,         // once, then finished
    B2SHAPE_LOOP,         // sawtooth
    B2SHAPE_BACKANDFORTH, // triangle: the duration is half the period
    B2SHAPE_SWITCH        // square wave
};

// The parse-failure texts; the first %s of the "Set" forms names the operation.
enum B2MESSAGE
{
    B2MESSAGE_FADEIN,       // "B2FadeIn::Set - Invalid parameters:%s"
    B2MESSAGE_WRONGNUMBER,  // "%s>  Wrong parameters number"
    B2MESSAGE_INVALID,      // "%s> Invalid parameters:%s"
    B2MESSAGE_BEHAVIOR2SET, // "%s> Behavior2Set - Invalid parameters:%s"
    B2MESSAGE_PLAIN         // "Behavior2Set - Invalid parameters:%s"
};

void LogInvalid(B2MESSAGE message, const char* parameters)
{
    switch (message)
    {
    case B2MESSAGE_FADEIN:
        LOG::e("B2FadeIn::Set - Invalid parameters:%s", parameters);
        break;
    case B2MESSAGE_WRONGNUMBER:
        LOG::e("%s>  Wrong parameters number", "Set");
        break;
    case B2MESSAGE_INVALID:
        LOG::e("%s> Invalid parameters:%s", "Set", parameters);
        break;
    case B2MESSAGE_BEHAVIOR2SET:
        LOG::e("%s> Behavior2Set - Invalid parameters:%s", "Set", parameters);
        break;
    case B2MESSAGE_PLAIN:
        LOG::e("Behavior2Set - Invalid parameters:%s", parameters);
        break;
    }
}

// Reads the format's values into `values`; true only when all `count` were read. A null text reads nothing
// and logs nothing.
bool ParseValues(const char* parameters, const char* format, int count, float* values, B2MESSAGE message)
{
    if (!parameters)
        return false;
    float* v = values;
    // Seven pointers are passed whatever the format asks for, so the callers' arrays hold seven
    // floats even for "%f"; sscanf ignores the surplus.
    int read = std::sscanf(parameters, format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    // sscanf stops at the first mismatch: "0,1" against "%f,%f,%f" stores 2 values and is refused.
    // Text after the last value goes unnoticed, so "0,1,2,9" passes as 0, 1, 2.
    if (read == count)
        return true;
    LogInvalid(message, parameters);
    return false;
}

float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}
VECTOR2 Lerp(const VECTOR2& from, const VECTOR2& to, float t)
{
    return VECTOR2(Lerp(from.x, to.x, t), Lerp(from.y, to.y, t));
}
VECTOR3 Lerp(const VECTOR3& from, const VECTOR3& to, float t)
{
    return VECTOR3(Lerp(from.x, to.x, t), Lerp(from.y, to.y, t), Lerp(from.z, to.z, t));
}
// Component by component, not renormalised.
QUATERNION Lerp(const QUATERNION& from, const QUATERNION& to, float t)
{
    return QUATERNION(Lerp(from.x, to.x, t), Lerp(from.y, to.y, t), Lerp(from.z, to.z, t), Lerp(from.w, to.w, t));
}

// An interpolating tween of value type V that writes its target through WRITE each step.
template <class V, B2SHAPE SHAPE, auto WRITE> class B2TWEEN : public BEHAVIOR2
{
public:
    // Turns elapsed / duration into a value between the two ends. With a positive duration the
    // repeating shapes do not finish by themselves; they run until the queue is cleared or
    // destroyed.
    bool Step(float dt) override
    {
        // Start leaves the tween inactive when its duration is zero or negative. The end value is
        // then written in the first step and the tween ends, for the repeating shapes too, and the
        // division by m_duration is not reached.
        if (!m_active)
        {
            Write(m_to);
            return false;
        }
        m_elapsed += dt;
        if (SHAPE == B2SHAPE_ONCE)
        {
            if (m_elapsed > m_duration)
                m_elapsed = m_duration;
            if (m_elapsed >= m_duration)
            {
                // The end value is written as given, not through Lerp, so rounding cannot leave
                // the target just short of it.
                m_active = false;
                m_current = m_to;
                Write(m_to);
                return false;
            }
        }
        if (SHAPE != B2SHAPE_ONCE && m_elapsed > m_duration)
        {
            // As many whole durations as a loop of "while above, subtract one" would take away (an exact
            // multiple keeps one duration), counted at once so a tiny duration cannot stall the step.
            float wraps = std::ceil(m_elapsed / m_duration) - 1.0f;
            // With a duration of 2 and 5 elapsed, ceil(2.5) - 1 is 2 wraps and 1 is left. With
            // exactly 4 elapsed, one wrap leaves 2, so t is 1 and not 0.
            m_elapsed -= wraps * m_duration;
            // A wrap is one half of the period, so an odd number turns the direction and an even
            // number cancels out.
            if (SHAPE == B2SHAPE_BACKANDFORTH && std::fmod(wraps, 2.0f) != 0.0f)
                m_forward = !m_forward;
        }
        float t = m_elapsed / m_duration;
        // With "0,1,2" the square wave gives 0 up to and including the first second, then 1 until
        // the second one is over.
        if (SHAPE == B2SHAPE_SWITCH)
            m_current = m_elapsed > m_duration * 0.5f ? m_to : m_from;
        else if (SHAPE == B2SHAPE_BACKANDFORTH && !m_forward)
            m_current = Lerp(m_to, m_from, t);
        else
            m_current = Lerp(m_from, m_to, t);
        Write(m_current);
        return true;
    }

protected:
    // The back-and-forth shape runs each half of the period in `time`.
    void Start(const V& from, const V& to, float time)
    {
        // Both ends are copied, so a start read from the target's getter stays fixed while the
        // tween moves the target.
        m_from = from;
        m_to = to;
        // For "0,1,2" the back-and-forth duration is 1: up in one second, down in the next.
        m_duration = SHAPE == B2SHAPE_BACKANDFORTH ? time * 0.5f : time;
        m_elapsed = 0.0f;
        m_current = from;
        m_active = m_duration > 0.0f;
        m_forward = true;
    }

    V m_from{};
    V m_to{};
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    V m_current{};
    bool m_active = false;
    bool m_forward = true;

private:
    void Write(const V& value) { (m_target->*WRITE)(value); }
};

// The families by what they parse: (from, to, time) of floats, of 2-D and 3-D vectors, (to, time) from the
// target's current value, and rotations given as (yaw, pitch, roll) degrees.
template <B2SHAPE SHAPE, auto WRITE, B2MESSAGE MESSAGE> class B2FLOATFROMTO : public B2TWEEN<float, SHAPE, WRITE>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "%f,%f,%f", 3, v, MESSAGE))
            return false;
        // The base class depends on the template parameters, so its members are found only through
        // this->.
        this->Start(v[0], v[1], v[2]);
        return true;
    }
};

template <B2SHAPE SHAPE, auto WRITE, B2MESSAGE MESSAGE> class B2V2FROMTO : public B2TWEEN<VECTOR2, SHAPE, WRITE>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "(%f,%f),(%f,%f),%f", 5, v, MESSAGE))
            return false;
        this->Start(VECTOR2(v[0], v[1]), VECTOR2(v[2], v[3]), v[4]);
        return true;
    }
};

template <B2SHAPE SHAPE> class B2V2MOVETO : public B2TWEEN<VECTOR2, SHAPE, &BEHAVIOR2OBJECT::Bh2_SetPos2>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "(%f,%f),%f", 3, v, B2MESSAGE_PLAIN))
            return false;
        // The start is read when the tween is queued, not at its first step. Two B2MoveTo queued
        // together both start from the same position, and the older one, stepped last, decides
        // where the target ends up until it finishes.
        this->Start(this->m_target->Bh2_GetPos2(), VECTOR2(v[0], v[1]), v[2]);
        return true;
    }
};

template <auto WRITE> class B2V3FROMTO : public B2TWEEN<VECTOR3, B2SHAPE_ONCE, WRITE>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "(%f,%f,%f),(%f,%f,%f),%f", 7, v, B2MESSAGE_WRONGNUMBER))
            return false;
        this->Start(VECTOR3(v[0], v[1], v[2]), VECTOR3(v[3], v[4], v[5]), v[6]);
        return true;
    }
};

typedef B2TWEEN<float, B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetOpacity> B2OPACITYONCE;

class B2FadeIn final : public B2OPACITYONCE
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "%f", 1, v, B2MESSAGE_FADEIN))
            return false;
        // The time covers whatever way is left: from opacity 0.8 with "2", the last 0.2 takes the
        // full two seconds.
        Start(m_target->Bh2_GetOpacity(), 1.0f, v[0]);
        return true;
    }
};

class B2FadeOut final : public B2OPACITYONCE
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "%f", 1, v, B2MESSAGE_WRONGNUMBER))
            return false;
        float from = m_target->Bh2_GetOpacity();
        LOG::l("B2FADE OUT! :%f %f %f (%s)", from, 0.0, v[0], parameters);
        Start(from, 0.0f, v[0]);
        return true;
    }
};

class B2FadeTo final : public B2FLOATFROMTO<B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetOpacity, B2MESSAGE_INVALID>
{
};
class B2FadeToLoop final : public B2FLOATFROMTO<B2SHAPE_LOOP, &BEHAVIOR2OBJECT::Bh2_SetOpacity, B2MESSAGE_INVALID>
{
};
class B2FadeToAndBackLoop final
    : public B2FLOATFROMTO<B2SHAPE_BACKANDFORTH, &BEHAVIOR2OBJECT::Bh2_SetOpacity, B2MESSAGE_INVALID>
{
};
class B2FadeToSwitch final
    : public B2FLOATFROMTO<B2SHAPE_SWITCH, &BEHAVIOR2OBJECT::Bh2_SetOpacity, B2MESSAGE_INVALID>
{
};

// Degrees are interpolated as plain numbers without wrapping: "0,720,4" makes two whole turns, and
// "350,10,1" goes back through 180 instead of across 360.
class B2Rotate2 final
    : public B2FLOATFROMTO<B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetOrientation2, B2MESSAGE_BEHAVIOR2SET>
{
};
class B2Rotate2Loop final
    : public B2FLOATFROMTO<B2SHAPE_LOOP, &BEHAVIOR2OBJECT::Bh2_SetOrientation2, B2MESSAGE_BEHAVIOR2SET>
{
};
class B2Rotate2AndBackLoop final
    : public B2FLOATFROMTO<B2SHAPE_BACKANDFORTH, &BEHAVIOR2OBJECT::Bh2_SetOrientation2, B2MESSAGE_BEHAVIOR2SET>
{
};
class B2Rotate2Switch final
    : public B2FLOATFROMTO<B2SHAPE_SWITCH, &BEHAVIOR2OBJECT::Bh2_SetOrientation2, B2MESSAGE_BEHAVIOR2SET>
{
};

class B2Rotate2To final : public B2TWEEN<float, B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetOrientation2>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "%f,%f", 2, v, B2MESSAGE_WRONGNUMBER))
            return false;
        // From a current 350 degrees, "90,1" turns back by 260 and not forward by 100.
        Start(m_target->Bh2_GetOrientation2(), v[0], v[1]);
        return true;
    }
};

// Both scales come from the text, as in "(1,1),(2,2),0.5"; the target's current scale is not read.
class B2Scale2To final : public B2V2FROMTO<B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetScale2, B2MESSAGE_PLAIN>
{
};
class B2Scale2ToLoop final : public B2V2FROMTO<B2SHAPE_LOOP, &BEHAVIOR2OBJECT::Bh2_SetScale2, B2MESSAGE_PLAIN>
{
};
class B2Scale2ToAndBackLoop final
    : public B2V2FROMTO<B2SHAPE_BACKANDFORTH, &BEHAVIOR2OBJECT::Bh2_SetScale2, B2MESSAGE_PLAIN>
{
};
class B2Scale2ToSwitch final
    : public B2V2FROMTO<B2SHAPE_SWITCH, &BEHAVIOR2OBJECT::Bh2_SetScale2, B2MESSAGE_PLAIN>
{
};

class B2Move final : public B2V2FROMTO<B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetPos2, B2MESSAGE_WRONGNUMBER>
{
};
class B2MoveTo final : public B2V2MOVETO<B2SHAPE_ONCE>
{
};
class B2MoveToLoop final : public B2V2MOVETO<B2SHAPE_LOOP>
{
};
class B2MoveToAndBackLoop final : public B2V2MOVETO<B2SHAPE_BACKANDFORTH>
{
};
class B2MoveToSwitch final : public B2V2MOVETO<B2SHAPE_SWITCH>
{
};

class B2Scale3To final : public B2V3FROMTO<&BEHAVIOR2OBJECT::Bh2_SetScale3>
{
};
class B2Move3 final : public B2V3FROMTO<&BEHAVIOR2OBJECT::Bh2_SetPos3>
{
};

class B2Goto3 final : public B2TWEEN<VECTOR3, B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetPos3>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "(%f,%f,%f),%f", 4, v, B2MESSAGE_WRONGNUMBER))
            return false;
        Start(m_target->Bh2_GetPos3(), VECTOR3(v[0], v[1], v[2]), v[3]);
        return true;
    }
};

class B2Rotate3 final : public B2TWEEN<QUATERNION, B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetOrientation3>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "(%f,%f,%f),(%f,%f,%f),%f", 7, v, B2MESSAGE_WRONGNUMBER))
            return false;
        // Each triple becomes a quaternion once and the steps blend those. The angles themselves
        // are not interpolated, so unlike B2Rotate2 the whole turns written in the text are not
        // followed.
        Start(QUATERNION(v[0], v[1], v[2]), QUATERNION(v[3], v[4], v[5]), v[6]);
        return true;
    }
};

class B2Rotate3To final : public B2TWEEN<QUATERNION, B2SHAPE_ONCE, &BEHAVIOR2OBJECT::Bh2_SetOrientation3>
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "(%f,%f,%f),%f", 4, v, B2MESSAGE_WRONGNUMBER))
            return false;
        Start(m_target->Bh2_GetOrientation3(), QUATERNION(v[0], v[1], v[2]), v[3]);
        return true;
    }
};

// Deletes its target once the delay has run out.
class B2Die final : public BEHAVIOR2
{
public:
    bool Set(const char* parameters) override
    {
        float v[7];
        if (!ParseValues(parameters, "%f", 1, v, B2MESSAGE_WRONGNUMBER))
            return false;
        m_delay = v[0];
        return true;
    }
    bool Step(float dt) override
    {
        m_delay -= dt;
        // The test is below zero, not at zero: a delay of 1 with steps of 0.5 goes 0.5, 0, -0.5
        // and deletes in the third step.
        if (m_delay < 0.0f)
        {
            // Bh2_Step still unlinks this tween from the target's queue after the return, so
            // Bh2_Delete has to leave the object alive until the step is over.
            m_target->Bh2_Delete();
            return false;
        }
        return true;
    }

private:
    float m_delay = 0.0f;
};

template <class KIND> BEHAVIOR2* NewKind()
{
    // Null when memory runs out, which QueueBehavior2 reports as a tween it could not create.
    return new (std::nothrow) KIND();
}

struct B2KIND
{
    const char* m_name;
    BEHAVIOR2* (*m_create)();
};

// In the order the names are compared.
const B2KIND s_kinds[] = {
    {"B2FadeIn", NewKind<B2FadeIn>},
    {"B2FadeOut", NewKind<B2FadeOut>},
    {"B2FadeTo", NewKind<B2FadeTo>},
    {"B2FadeToLoop", NewKind<B2FadeToLoop>},
    {"B2FadeToAndBackLoop", NewKind<B2FadeToAndBackLoop>},
    {"B2FadeToSwitch", NewKind<B2FadeToSwitch>},
    {"B2Scale2To", NewKind<B2Scale2To>},
    {"B2Scale2ToLoop", NewKind<B2Scale2ToLoop>},
    {"B2Scale2ToAndBackLoop", NewKind<B2Scale2ToAndBackLoop>},
    {"B2Scale2ToSwitch", NewKind<B2Scale2ToSwitch>},
    {"B2Scale3To", NewKind<B2Scale3To>},
    {"B2Rotate2", NewKind<B2Rotate2>},
    {"B2Rotate2Loop", NewKind<B2Rotate2Loop>},
    {"B2Rotate2AndBackLoop", NewKind<B2Rotate2AndBackLoop>},
    {"B2Rotate2Switch", NewKind<B2Rotate2Switch>},
    {"B2Rotate3", NewKind<B2Rotate3>},
    {"B2Rotate2To", NewKind<B2Rotate2To>},
    {"B2Rotate3To", NewKind<B2Rotate3To>},
    {"B2Die", NewKind<B2Die>},
    {"B2FolllowMaxPath", NewKind<B2FolllowMaxPath>},
    {"B2LookAtPath", NewKind<B2LookAtPath>},
    {"B2Move", NewKind<B2Move>},
    {"B2MoveTo", NewKind<B2MoveTo>},
    {"B2MoveToLoop", NewKind<B2MoveToLoop>},
    {"B2MoveToAndBackLoop", NewKind<B2MoveToAndBackLoop>},
    {"B2MoveToSwitch", NewKind<B2MoveToSwitch>},
    {"B2Move3", NewKind<B2Move3>},
    {"B2Goto3", NewKind<B2Goto3>},
};
} // namespace

void BEHAVIOR2OBJECT::QueueBehavior2(const char* kind, const char* parameters)
{
    if (!kind)
    {
        LOG::e("Try to queue behavior2 with null name");
        return;
    }
    const B2KIND* found = nullptr;
    for (const B2KIND& entry : s_kinds)
    {
        // Whole names are compared, so "b2moveto" finds B2MoveTo and cannot be taken for
        // B2MoveToLoop, whatever the row order.
        if (stricmp(entry.m_name, kind) == 0)
        {
            found = &entry;
            break;
        }
    }
    if (!found)
        LOG::e("Behavior:%s not reconized", kind);
    BEHAVIOR2* behavior = found ? found->m_create() : nullptr;
    if (!behavior)
    {
        LOG::e("Error - QueueBehavior could not create behavior:%s", kind);
        return;
    }
    // Called through a BEHAVIOR2 pointer because the kinds' own Set(const char*) hides this
    // two-argument form. It stores the target before parsing, which the kinds that start from a
    // current value rely on.
    if (!behavior->Set(this, parameters))
    {
        LOG::e("Error - QueueBehavior could not set behavior:%s", kind);
        delete behavior;
        return;
    }
    // From here the queue owns the tween. One queued during a step is linked ahead of the walk and
    // first runs in the next step.
    m_behaviors.Queue(behavior);
}

void BEHAVIOR2OBJECT::ClearBehavior2()
{
    if (!m_stepping)
    {
        m_behaviors.Clear();
        return;
    }
    while (BEHAVIOR2* behavior = m_behaviors.GetFirst())
    {
        // The tween leaves one list before it joins the other. One of them may be the tween whose
        // Step is still on the call stack, so nothing is deleted here.
        m_behaviors.UnQueue(behavior);
        m_cleared.Queue(behavior);
    }
}

void BEHAVIOR2OBJECT::Bh2_Step(float dt)
{
    m_stepping = true;
    BEHAVIOR2* behavior = m_behaviors.GetFirst();
    while (behavior)
    {
        // Read ahead, because the tween may be deleted below and its link with it.
        BEHAVIOR2* next = QUEUE<BEHAVIOR2>::GetNext(behavior);
        const bool running = behavior->Step(dt);
        // The step cleared the queue: the tween and the rest of the walk are in the cleared list now.
        if (m_cleared.GetFirst())
            break;
        // Reached only while the queue is uncleared. A finished tween that sits in m_cleared is
        // deleted with that list, and deleting it here as well would free it twice.
        if (!running)
        {
            m_behaviors.UnQueue(behavior);
            delete behavior;
        }
        behavior = next;
    }
    // Lowered first, so a later ClearBehavior2 deletes directly again. m_cleared must end up
    // empty, since an entry left in it would stop the next walk after one tween.
    m_stepping = false;
    m_cleared.Clear();
}
