// Tweens: the queue (names, order, removal of finished tweens, failures) and every kind's frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActorFixture.h"
#include "scripting/ScriptCalls.h"

namespace
{
// A 2-D target that records every write as text, in order.
class TARGET2D : public BEHAVIOR2OBJECT
{
public:
    const VECTOR2& Bh2_GetPos2() override { return m_pos; }
    void Bh2_SetPos2(const VECTOR2& v) override
    {
        m_pos = v;
        Record("pos", v.x, v.y);
    }
    const VECTOR2& Bh2_GetScale2() override { return m_scale; }
    void Bh2_SetScale2(const VECTOR2& v) override
    {
        m_scale = v;
        Record("scale", v.x, v.y);
    }
    float Bh2_GetOrientation2() override { return m_angle; }
    void Bh2_SetOrientation2(float degrees) override
    {
        m_angle = degrees;
        Record("angle", degrees);
    }
    const VECTOR3& Bh2_GetPos3() override { return m_pos3; }
    // Position and scale writes of the 3-D kinds are dropped here, so tests of those need an actor
    // instead; of the 3-D calls only orientations are kept.
    void Bh2_SetPos3(const VECTOR3&) override {}
    QUATERNION Bh2_GetOrientation3() override { return QUATERNION(); }
    // Orientations are collected but not stored as the current one, so Bh2_GetOrientation3 keeps
    // answering a default quaternion however many steps have run.
    void Bh2_SetOrientation3(QUATERNION q) override { m_orientations.push_back(q); }
    const VECTOR3& Bh2_GetScale3() override { return m_scale3; }
    void Bh2_SetScale3(const VECTOR3&) override {}
    float Bh2_GetOpacity() override { return m_opacity; }
    void Bh2_SetOpacity(float opacity) override
    {
        m_opacity = opacity;
        Record("opacity", opacity);
    }
    // Only counts, so the target outlives its own deletion and a test can still read the counter
    // and the queue.
    void Bh2_Delete() override { ++m_deletes; }

    // The default of `b` marks a write with one value, so a pair whose second value is -99 can't
    // be told from it. %g prints six significant digits without trailing zeros: 10.0f becomes "10"
    // and small float rounding doesn't reach the expected texts.
    void Record(const char* what, float a, float b = -99.0f)
    {
        char text[64];
        if (b == -99.0f)
            std::snprintf(text, sizeof(text), "%s %g", what, a);
        else
            std::snprintf(text, sizeof(text), "%s %g %g", what, a, b);
        m_writes.push_back(text);
    }
    // Steps `count` times and answers the writes of those steps.
    std::vector<std::string> Steps(int count, float dt)
    {
        // Writes from before the call are dropped, so the answer holds nothing of earlier steps or
        // of the queuing.
        m_writes.clear();
        for (int i = 0; i < count; ++i)
            Bh2_Step(dt);
        return m_writes;
    }

    VECTOR2 m_pos{0.0f, 0.0f};
    VECTOR2 m_scale{1.0f, 1.0f};
    float m_angle = 0.0f;
    VECTOR3 m_pos3{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale3{1.0f, 1.0f, 1.0f};
    float m_opacity = 1.0f;
    int m_deletes = 0;
    std::vector<std::string> m_writes;
    std::vector<QUATERNION> m_orientations;
};

typedef std::vector<std::string> WRITES;
} // namespace

class Behavior2Test : public ::testing::Test
{
protected:
    // Declared before the target, so it is built first and destroyed last and is there for the
    // target's whole life.
    LOGRECORDER m_log{HOSTLOG_TRACE};
    TARGET2D m_target;
};

// A loop wraps its time: B2Rotate2Loop over 1 with steps of 0.75 is at 0.75 (67.5 degrees), then
// at 1.5, which wraps to 0.5 (45 degrees). The duration of an AndBack kind covers both ways, so
// B2Rotate2AndBackLoop peaks at 0.5. A Switch holds the first value up to and including the half
// and the second up to and including the end: B2FadeToSwitch with steps of 0.25 gives 0, 0, 1, 1
// and then 0 again.
TEST_F(Behavior2Test, EachShapeWritesItsFrames)
{
    struct CASE
    {
        const char* kind;
        const char* parameters;
        float dt;
        // One entry for each step, as the kinds here write once a step; the length of the list is
        // also the number of steps taken.
        WRITES expected;
        int left; // tweens still queued afterwards
    } cases[] = {
        {"B2Move", "(0,0),(10,20),2", 0.5f, {"pos 2.5 5", "pos 5 10", "pos 7.5 15", "pos 10 20"}, 0},
        {"B2FadeTo", "0.2,0.8,0", 0.5f, {"opacity 0.8"}, 0},
        {"B2FadeToLoop", "0,1,1", 0.25f, {"opacity 0.25", "opacity 0.5", "opacity 0.75", "opacity 1", "opacity 0.25"}, 1},
        {"B2FadeToAndBackLoop", "0,1,2", 0.5f, {"opacity 0.5", "opacity 1", "opacity 0.5", "opacity 0", "opacity 0.5"}, 1},
        {"B2FadeToSwitch", "0,1,1", 0.25f, {"opacity 0", "opacity 0", "opacity 1", "opacity 1", "opacity 0"}, 1},
        {"B2Rotate2", "0,90,1", 0.5f, {"angle 45", "angle 90"}, 0},
        {"B2Rotate2Loop", "0,90,1", 0.75f, {"angle 67.5", "angle 45"}, 1},
        {"B2Rotate2AndBackLoop", "0,90,1", 0.25f, {"angle 45", "angle 90", "angle 45"}, 1},
        {"B2Rotate2Switch", "0,90,1", 0.75f, {"angle 90", "angle 0"}, 1},
        {"B2Rotate2To", "90,1", 0.5f, {"angle 45", "angle 90"}, 0},
        {"B2Scale2To", "(1, 2),(3, 4),1", 0.5f, {"scale 2 3", "scale 3 4"}, 0},
        {"B2Scale2ToLoop", "(0,0),(4,4),1", 0.5f, {"scale 2 2", "scale 4 4", "scale 2 2"}, 1},
        {"B2Scale2ToAndBackLoop", "(0,0),(4,4),1", 0.25f, {"scale 2 2", "scale 4 4", "scale 2 2"}, 1},
        {"B2Scale2ToSwitch", "(0,0),(4,4),1", 0.75f, {"scale 4 4", "scale 0 0"}, 1},
        {"B2MoveTo", "(100,50),1", 0.5f, {"pos 50 25", "pos 100 50"}, 0},
        {"B2MoveToLoop", "(100,50),1", 0.75f, {"pos 75 37.5", "pos 50 25"}, 1},
        {"B2MoveToAndBackLoop", "(100,50),1", 0.25f, {"pos 50 25", "pos 100 50", "pos 50 25"}, 1},
        {"B2MoveToSwitch", "(100,50),1", 0.75f, {"pos 100 50", "pos 0 0"}, 1},
        {"B2FadeIn", "1", 0.5f, {"opacity 0.5", "opacity 1"}, 0},
        {"B2FadeOut", "2", 1.0f, {"opacity 0.5", "opacity 0"}, 0},
    };
    for (const CASE& c : cases)
    {
        // A fresh target for each case, because looping kinds stay queued and would go on writing
        // into the next case.
        TARGET2D target;
        // The target starts opaque, which would leave nothing to fade in. The opacity has to be
        // set before queuing, as a start value may be read at that moment.
        if (std::string(c.kind) == "B2FadeIn")
            target.m_opacity = 0.0f;
        target.QueueBehavior2(c.kind, c.parameters);
        ASSERT_EQ(target.GetBehavior2Count(), 1) << c.kind;
        // The steps stop right at the last expected frame, so the count below also proves when a
        // tween leaves: B2Move over 2 takes four steps of 0.5 and is gone after the fourth.
        EXPECT_EQ(target.Steps(static_cast<int>(c.expected.size()), c.dt), c.expected) << c.kind;
        EXPECT_EQ(target.GetBehavior2Count(), c.left) << c.kind;
    }
    // Logged by the B2FadeOut case: from opacity 1 to 0 in 2, with the parameter text in brackets.
    EXPECT_TRUE(m_log.Saw("B2FADE OUT! :1.000000 0.000000 2.000000 (2)"));
}

TEST_F(Behavior2Test, TheStartIsTakenWhenTheTweenIsQueued)
{
    m_target.QueueBehavior2("B2MoveTo", "(100,50),1");
    // Moved after queuing, which must not matter: halfway from (0,0) to (100,50) is (50,25), while
    // a start read at the first step would give (55,30).
    m_target.m_pos = VECTOR2(10.0f, 10.0f);
    EXPECT_EQ(m_target.Steps(1, 0.5f), WRITES{"pos 50 25"});
}

TEST_F(Behavior2Test, DieWaitsWhileTimeStandsStill)
{
    m_target.QueueBehavior2("B2Die", "0");
    // The delay of 0 has already run out, yet a step without time must not delete; the next step
    // with any time does, and takes the tween off the queue.
    m_target.Bh2_Step(0.0f);
    EXPECT_EQ(m_target.m_deletes, 0);
    m_target.Bh2_Step(0.1f);
    EXPECT_EQ(m_target.m_deletes, 1);
    EXPECT_EQ(m_target.GetBehavior2Count(), 0);
}

TEST_F(Behavior2Test, Rotate3InterpolatesQuaternionsComponentWise)
{
    m_target.QueueBehavior2("B2Rotate3", "(0,0,0),(90,0,0),2");
    m_target.Bh2_Step(1.0f);
    ASSERT_EQ(m_target.m_orientations.size(), 1u);
    QUATERNION to(90.0f, 0.0f, 0.0f);
    const QUATERNION& half = m_target.m_orientations[0];
    EXPECT_FLOAT_EQ(half.x, to.x * 0.5f);
    EXPECT_FLOAT_EQ(half.y, to.y * 0.5f);
    // The start is the identity, whose w is 1, so w goes from 1 towards to.w while the other
    // components grow from 0.
    EXPECT_FLOAT_EQ(half.w, 1.0f + (to.w - 1.0f) * 0.5f);
    // This is the squared length, which is enough to compare with 1. Halfway to a 90 degree turn,
    // w is about 0.854 and the turning axis about 0.354, so the sum is about 0.85.
    float length = half.x * half.x + half.y * half.y + half.z * half.z + half.w * half.w;
    EXPECT_LT(length, 0.99f) << "not renormalised";

    // Rotate3To starts from the target's current rotation (the identity here) and ends on its angles.
    m_target.ClearBehavior2();
    m_target.m_orientations.clear();
    m_target.QueueBehavior2("B2Rotate3To", "(90,0,0),1");
    m_target.Bh2_Step(0.5f);
    m_target.Bh2_Step(0.5f);
    ASSERT_EQ(m_target.m_orientations.size(), 2u);
    EXPECT_FLOAT_EQ(m_target.m_orientations[0].y, to.y * 0.5f);
    EXPECT_TRUE(m_target.m_orientations[1] == to);
    EXPECT_EQ(m_target.GetBehavior2Count(), 0);
}

TEST_F(Behavior2Test, TheNewestRunsFirstSoTheOldestWritesLast)
{
    m_target.QueueBehavior2("B2FadeTo", "0,0.2,1");
    m_target.QueueBehavior2("B2FadeTo", "0,0.8,1");
    // Half of 0.8 is written first and half of 0.2 second, so when tweens clash over one value the
    // one queued earliest decides what remains.
    EXPECT_EQ(m_target.Steps(1, 0.5f), (WRITES{"opacity 0.4", "opacity 0.1"}));
    EXPECT_FLOAT_EQ(m_target.m_opacity, 0.1f);
}

TEST_F(Behavior2Test, KindNamesIgnoreCaseButNeedTheirPrefix)
{
    m_target.QueueBehavior2("b2moveto", "(1,1),1");
    m_target.QueueBehavior2("B2MOVETO", "(1,1),1");
    // Two equal tweens both stay queued; the queue doesn't merge or replace them.
    EXPECT_EQ(m_target.GetBehavior2Count(), 2);
    m_target.QueueBehavior2("MoveTo", "(1,1),1");
    // A failed lookup logs twice, once for the unknown kind and once from the queue.
    EXPECT_TRUE(m_log.Saw("Behavior:MoveTo not reconized"));
    EXPECT_TRUE(m_log.Saw("Error - QueueBehavior could not create behavior:MoveTo"));
    m_target.QueueBehavior2(nullptr, "(1,1),1");
    EXPECT_TRUE(m_log.Saw("Try to queue behavior2 with null name"));
    m_target.ClearBehavior2();
    EXPECT_EQ(m_target.GetBehavior2Count(), 0);
    // Clearing an empty queue is allowed and changes nothing.
    m_target.ClearBehavior2();
    EXPECT_EQ(m_target.GetBehavior2Count(), 0);
}

TEST_F(Behavior2Test, ParametersThatDoNotParseGiveTheKindsMessage)
{
    // Blanks matter by place: "(1, 2),(3, 4),1" is accepted in the frames test above, but a blank
    // between the two groups, as in the B2Scale2To case, is refused.
    struct CASE
    {
        const char* kind;
        const char* parameters;
        const char* message;
    } cases[] = {
        {"B2FadeIn", "x", "B2FadeIn::Set - Invalid parameters:x"},
        {"B2FadeOut", "x", "Set>  Wrong parameters number"},
        {"B2FadeTo", "1,2", "Set> Invalid parameters:1,2"},
        {"B2Rotate2Loop", "1", "Set> Behavior2Set - Invalid parameters:1"},
        {"B2Scale2To", "(1,2), (3,4),1", "Behavior2Set - Invalid parameters:(1,2), (3,4),1"},
        {"B2MoveTo", "(1),1", "Behavior2Set - Invalid parameters:(1),1"},
        {"B2Goto3", "(1,2),4", "Set>  Wrong parameters number"},
    };
    for (const CASE& c : cases)
    {
        // Two cases expect the same "Wrong parameters number" text, so without clearing the later
        // one could pass on the earlier one's message.
        m_log.Clear();
        m_target.QueueBehavior2(c.kind, c.parameters);
        EXPECT_TRUE(m_log.Saw(c.message)) << c.kind;
        EXPECT_TRUE(m_log.Saw(std::string("Error - QueueBehavior could not set behavior:") + c.kind)) << c.kind;
        // A refused tween never stays in the queue, which is also why one target can serve all the
        // cases.
        EXPECT_EQ(m_target.GetBehavior2Count(), 0) << c.kind;
    }
    // A null text fails quietly apart from the queue's message.
    m_log.Clear();
    m_target.QueueBehavior2("B2FadeTo", nullptr);
    EXPECT_EQ(m_log.CountHolding("Invalid parameters"), 0);
    EXPECT_TRUE(m_log.Saw("Error - QueueBehavior could not set behavior:B2FadeTo"));
}

TEST_F(Behavior2Test, ALoopWithATinyPeriodStillStepsAtOnce)
{
    m_target.QueueBehavior2("B2FadeToLoop", "0,1,1e-30");
    // One step spans about 1e30 periods. Taking them off one by one would never end, since 1 less
    // 1e-30 is still 1 in a float. Where in the period the step lands is lost to rounding, so only
    // the range is checked.
    m_target.Bh2_Step(1.0f);
    EXPECT_EQ(m_target.GetBehavior2Count(), 1);
    EXPECT_GE(m_target.m_opacity, 0.0f);
    EXPECT_LE(m_target.m_opacity, 1.0f);
}

TEST_F(ActorTest, ActorsTakeThe3DTweensAndAnAttachedOneTakesThemAsItsOffset)
{
    ACTOR* actor = NewActor("a");
    actor->SetPos(VECTOR3(1.0f, 0.0f, 0.0f));
    // The quotes keep the parameters together as one argument in spite of their commas; the safe
    // id tells the script which actor `my` is.
    ASSERT_TRUE(SCRIPTCALLS::RunNative("my.QueueBh2 B2Goto3 '(1,2,3),4'", actor->GetSafeId()));
    actor->QueueBehavior2("B2Scale3To", "(1,1,1),(3,3,3),2");
    float time = 0.0f;
    for (int i = 0; i < 2; ++i)
    {
        time += 1.0f;
        actor->Step(1.0f, time);
    }
    // After 2 of 4 the move from (1,0,0) to (1,2,3) is halfway, at (1, 1, 1.5). The scale tween
    // lasts 2 and is done, so only the move is still queued.
    ExpectNear(actor->GetPos(), VECTOR3(1.0f, 1.0f, 1.5f));
    ExpectNear(actor->GetScale(), VECTOR3(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(actor->GetBehavior2Count(), 1);

    // The scene holds deletions while it steps, so the actor goes once its step is over.
    actor->QueueBehavior2("B2Die", "0.5");
    time += 1.0f;
    g_scene->AvoidDeletingActors();
    actor->Step(1.0f, time);
    // The hold keeps the actor readable here. Once deletions are allowed again the pointer must
    // not be used, so the scene is asked by name.
    EXPECT_TRUE(actor->m_removed);
    g_scene->AllowDeletingActors();
    EXPECT_EQ(g_scene->ActorGet("a"), nullptr);

    ACTOR* child = NewActor("child");
    child->SetBehavior(ACTORBEHAVIOR_ATTACHED);
    child->QueueBehavior2("B2Move3", "(0,0,0),(0,4,0),1");
    // Only the tweens are stepped, not the whole actor. Half of (0,4,0) lands in the attach offset
    // and the actor's own position stays at zero.
    child->Bh2_Step(0.5f);
    ExpectNear(child->GetAttachPos(), VECTOR3(0.0f, 2.0f, 0.0f));
    ExpectNear(child->GetPos(), VECTOR3::ZERO);
    EXPECT_FLOAT_EQ(child->Bh2_GetPathFactor(), child->GetPathPos());
}
