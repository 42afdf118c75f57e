// Physic links: made from the actor's physic master and set up from its collision slots, given back by a new
// master, by Physic off and by deactivation; the transform exchange with a ready link of each type; forces;
// and the constraint command's checks and argument frames, seen by a solver stand-in.
#include <gtest/gtest.h>

#include <vector>

#include "ActorFixture.h"
#include "physics/CollisionMesh.h"
#include "physics/Physic.h"
#include "scripting/ScriptCalls.h"

namespace
{
// A body whose readiness, type and transform the test chooses; it records what it is told.
class TESTLINK : public PHYSICLINK
{
public:
    // The choices are static because the engine makes the links itself, through PHYSICLINKCreator,
    // so a test has to set them before a link exists. They hold for all links at once.
    static inline bool s_ready = false;
    static inline int s_slot = -1;
    static inline MATRIX4 s_transform = MATRIX4::IDENTITY;
    static inline VECTOR3 s_velocity{0.0f, 0.0f, 0.0f};

    // The slot is taken once, at construction; changing s_slot later affects only links made after
    // that. The other three statics are read anew at each question.
    TESTLINK() { m_slot = s_slot; }
    bool IsReady() const override { return s_ready; }
    bool GetTransformation(MATRIX4* out) const override
    {
        *out = s_transform;
        return true;
    }
    bool GetVel(VECTOR3* out) const override
    {
        *out = s_velocity;
        return true;
    }
    // Each matrix is kept as a value, so the length of the list tells how many times the actor
    // sent its transform.
    void SetTransformation(MATRIX4* m) override { m_sent.push_back(*m); }
    void ApplyForce(const VECTOR3& force) override { m_forces.push_back(force); }

    std::vector<MATRIX4> m_sent;
    std::vector<VECTOR3> m_forces;
};

PHYSICLINK* NewTestLink()
{
    // A free function is needed, since the engine's creator is a plain function pointer.
    return new TESTLINK();
}

// Accepts every link set-up and constraint, recording the constraints' arguments.
class SOLVERSTANDIN : public PHYSICMANAGER
{
public:
    struct CONSTRAINTCALL
    {
        // The link pointers are borrowed. They may be compared with an actor's link only while
        // that actor still has it.
        int type;
        PHYSICLINK* a;
        PHYSICLINK* b;
        MATRIX4 frameA, frameB;
        std::vector<float> params;
    };

    // This counts set-ups over all actors and never goes down, so repeated set-ups of one link
    // show here and not in the link count.
    int m_setUps = 0;
    unsigned int m_lastPartCount = 0;
    std::vector<CONSTRAINTCALL> m_constraints;

protected:
    bool OnSetUpLink(PHYSICLINK*, unsigned int count, const PHYSICPART*, const MATRIX4&, ACTOR*) override
    {
        ++m_setUps;
        m_lastPartCount = count;
        // Accepting the set-up does not make the link ready; TESTLINK::s_ready alone decides that.
        return true;
    }
    bool OnCreateConstraint(PHYSICCONSTRAINT* c, const MATRIX4& frameA, const MATRIX4& frameB,
                            const float* params, int count) override
    {
        // The parameters are copied out of the caller's array, as the list outlives the call. A
        // count of 0 gives an empty vector.
        m_constraints.push_back(
            {c->m_type, c->m_linkA, c->m_linkB, frameA, frameB, std::vector<float>(params, params + count)});
        return true;
    }
};

// Collision meshes whose copies can fill a slot.
class COLLIDERMASTER : public COLLISIONMESHMASTER
{
public:
    using COLLISIONMESHMASTER::COLLISIONMESHMASTER;
    // The copy is a plain attachable resource; only its master is a collision mesh.
    RESOURCE* NewCopy() override { return new ATTACHABLERESOURCE(this); }
};

class COLLIDERMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new COLLIDERMASTER(this, name); }
    // The code has to agree with the name given to AddManager and with the prefix in "TCOL:hull".
    const char* GetResourceTypeCode() override { return "TCOL"; }
};

void ExpectMatrixNear(const MATRIX4& actual, const MATRIX4& expected)
{
    // All sixteen elements are compared, and a failure names its row and column.
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m_e[r][c], expected.m_e[r][c], 1e-4f) << r << "," << c;
    }
}

MATRIX4 PlacedFrame(const QUATERNION& rotation, const VECTOR3& translation)
{
    // The rotation fills the matrix first and the translation is put in afterwards. The tests use
    // it both to feed a link and to state what they expect.
    MATRIX4 m = rotation.GetTransformationMatrix();
    m.ModifyTranslation(translation);
    return m;
}
} // namespace

class PhysicTest : public ActorTest
{
protected:
    void SetUp() override
    {
        ActorTest::SetUp();
        // Statics survive from one test to the next, so these two are put back here. The transform
        // and velocity are not, so a test with ready links sets them first.
        TESTLINK::s_ready = false;
        TESTLINK::s_slot = -1;
        PHYSICLINKCreator = NewTestLink;
        // One object under two pointers: the engine uses g_PHYSICManager, and the tests read the
        // recorded calls through m_solver.
        m_solver = new SOLVERSTANDIN();
        g_PHYSICManager = m_solver;
        RESOURCES::AddManager(g_PHYSICManager, &g_PHYSICManager, "PHYSIC", RESOURCEFLAG_NOPOOL);
        RESOURCES::AddManager(new COLLIDERMANAGER(), nullptr, "TCOL", RESOURCEFLAG_ATTACHABLE);
        // Both masters have to exist before NewBody names them.
        g_resources->GetManager("TCOL")->AddMaster("hull");
        g_PHYSICManager->AddMaster("heavy");
        g_PHYSICManager->InitPhysics();
    }

    void TearDown() override
    {
        // The base teardown runs while the manager and the creator are still in place; only then
        // are the globals put back.
        ActorTest::TearDown();
        g_PHYSICManager = nullptr;
        PHYSICLINKCreator = m_defaultCreator;
    }

    // An active actor with the physic master and, unless told otherwise, a collider in slot 0.
    ACTOR* NewBody(const char* name, bool collider = true)
    {
        ACTOR* actor = NewActor(name);
        if (collider)
            actor->SetResources(0, CONSTANTSTRING<char>("TCOL:hull"));
        // Collider, master and Physic are all set before activation, yet none of this makes a
        // link; that waits for the next step.
        actor->SetPhysicMaster(CONSTANTSTRING<char>("heavy"));
        actor->SetPhysic(true);
        actor->Activate(true);
        return actor;
    }

    void StepActor(ACTOR* actor)
    {
        // The kernel's clock moves together with the values passed to Step, so code reading either
        // one sees the same time.
        m_kernel.m_gameDt = 0.1f;
        m_kernel.m_gameTime += 0.1f;
        actor->Step(0.1f, m_kernel.m_gameTime);
    }

    // Gives null when the actor has no link, so tests check it before reading from it.
    static TESTLINK* LinkOf(const ACTOR* actor) { return dynamic_cast<TESTLINK*>(actor->m_physicLink); }

    SOLVERSTANDIN* m_solver = nullptr;
    // The initializer runs when the fixture is built, before SetUp puts NewTestLink in, so it
    // holds the engine's own creator.
    PHYSICLINK* (*m_defaultCreator)() = PHYSICLINKCreator;
};

TEST_F(PhysicTest, LinksAreMadeAtTheNextStepAndGivenBackByMasterPhysicAndDeactivation)
{
    ACTOR* actor = NewBody("body");
    EXPECT_EQ(actor->m_physicLink, nullptr);
    StepActor(actor);
    ASSERT_NE(LinkOf(actor), nullptr);
    EXPECT_EQ(m_solver->m_setUps, 1);
    EXPECT_EQ(m_solver->m_lastPartCount, 1u) << "one part for the collider slot";
    EXPECT_EQ(actor->m_physicLink->m_actor, actor->GetSafeId());
    // Not ready: every step sets it up again.
    StepActor(actor);
    EXPECT_EQ(m_solver->m_setUps, 2);
    EXPECT_EQ(m_solver->GetLinkCount(), 1u);

    // The same name again still gives the link back.
    actor->SetPhysicMaster(CONSTANTSTRING<char>("heavy"));
    EXPECT_EQ(actor->m_physicLink, nullptr);
    EXPECT_EQ(m_solver->GetLinkCount(), 0u);
    StepActor(actor);
    ASSERT_NE(actor->m_physicLink, nullptr);

    // Switching Physic off gives the link back at once, and a step does not make a new one until
    // it is on again.
    actor->SetPhysic(false);
    EXPECT_EQ(actor->m_physicLink, nullptr);
    StepActor(actor);
    EXPECT_EQ(actor->m_physicLink, nullptr);
    actor->SetPhysic(true);
    StepActor(actor);
    ASSERT_NE(actor->m_physicLink, nullptr);

    actor->Activate(false);
    EXPECT_EQ(actor->m_physicLink, nullptr);
    EXPECT_EQ(m_solver->GetLinkCount(), 0u);

    // A master no one has: no link at all, and nothing said about it.
    ACTOR* lost = NewBody("lost");
    // The count is taken after the actor is made, so only the unknown master and the step could
    // add to it.
    const size_t logged = m_log.Count();
    lost->SetPhysicMaster(CONSTANTSTRING<char>("nobody"));
    StepActor(lost);
    EXPECT_EQ(lost->m_physicLink, nullptr);
    EXPECT_EQ(m_log.Count(), logged);
    // An empty name keeps the master found before.
    lost->SetPhysicMaster(CONSTANTSTRING<char>("heavy"));
    lost->SetPhysicMaster(CONSTANTSTRING<char>(""));
    StepActor(lost);
    EXPECT_NE(lost->m_physicLink, nullptr);
}

TEST_F(PhysicTest, AnActorWithoutCollidersLosesPhysic)
{
    ACTOR* actor = NewBody("ghost", false);
    // With no collider there are no parts, so the set-up fails and switches Physic off; later
    // steps then have no reason to try again.
    StepActor(actor);
    EXPECT_TRUE(Logged("SetUpLink> cannot set up a link if it has 0 physic parts (no colliders on actor!?), "
                       "actor=ghost"));
    EXPECT_FALSE(actor->GetPhysic());
    EXPECT_EQ(actor->m_physicLink, nullptr);
    EXPECT_EQ(m_solver->GetLinkCount(), 0u);
}

TEST_F(PhysicTest, AReadyLinkDrivesTheActorOrFollowsItByItsType)
{
    TESTLINK::s_ready = true;
    // Yaw 90 turns the forward axis from +z to +x, which is what the actor must show after taking
    // this transform.
    TESTLINK::s_transform = PlacedFrame(QUATERNION(90.0f, 0.0f, 0.0f), VECTOR3(1.0f, 2.0f, 3.0f));
    TESTLINK::s_velocity = VECTOR3(0.0f, -1.0f, 0.0f);
    struct Case
    {
        int type;
        bool takesVelocity;
    };
    const Case cases[] = {
        {PHYSICTYPE_DYNAMIC, true}, {PHYSICTYPE_STATIC, false}, {PHYSICTYPE_PARTICLE, true}};
    for (const Case& c : cases)
    {
        // A new link takes the type of its master.
        static_cast<PHYSICMASTER*>(g_PHYSICManager->GetMaster("heavy"))->SetType(c.type);
        ACTOR* actor = NewBody("driven");
        // This velocity marks the static case: a static link leaves it as it is, while the dynamic
        // and particle links replace it with the body's (0, -1, 0).
        actor->SetVel(VECTOR3(5.0f, 0.0f, 0.0f));
        // The body's transform brings only rotation and position, so the actor's own scale has to
        // survive.
        actor->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
        StepActor(actor); // makes the link
        StepActor(actor);
        ExpectNear(actor->GetPos(), VECTOR3(1.0f, 2.0f, 3.0f));
        ExpectNear(actor->GetForward(), VECTOR3(1.0f, 0.0f, 0.0f));
        ExpectNear(actor->GetVel(), c.takesVelocity ? VECTOR3(0.0f, -1.0f, 0.0f) : VECTOR3(5.0f, 0.0f, 0.0f));
        ExpectNear(actor->GetScale(), VECTOR3(2.0f, 2.0f, 2.0f));
        // Deactivation gives the link back before the actor is deleted, and the next case makes a
        // new link of its own type.
        actor->Activate(false);
        g_scene->DeleteAllActors();
    }

    // A user link follows the actor; one that names a slot without an animated model is sent nothing.
    static_cast<PHYSICMASTER*>(g_PHYSICManager->GetMaster("heavy"))->SetType(PHYSICTYPE_USER);
    ACTOR* puppet = NewBody("puppet");
    puppet->SetPos(VECTOR3(4.0f, 5.0f, 6.0f));
    puppet->SetAng(QUATERNION(0.0f, 30.0f, 0.0f));
    StepActor(puppet);
    StepActor(puppet);
    // Two steps send one transform: the first makes the link, and the exchange starts with the
    // second.
    ASSERT_EQ(LinkOf(puppet)->m_sent.size(), 1u);
    ExpectMatrixNear(LinkOf(puppet)->m_sent[0],
                     PlacedFrame(QUATERNION(0.0f, 30.0f, 0.0f), VECTOR3(4.0f, 5.0f, 6.0f)));
    // The body's (1, 2, 3) must not reach a user actor, which keeps the position it was given.
    ExpectNear(puppet->GetPos(), VECTOR3(4.0f, 5.0f, 6.0f));

    // Set before the link is made, since the link reads it only then. Slot 0 holds the collider,
    // which is no animated model.
    TESTLINK::s_slot = 0;
    ACTOR* boned = NewBody("boned");
    StepActor(boned);
    StepActor(boned);
    EXPECT_TRUE(LinkOf(boned)->m_sent.empty());
}

TEST_F(PhysicTest, ApplyForceNeedsALinkAndAVector)
{
    ACTOR* actor = NewBody("pushed");
    // No step has run yet, so there is no link to push.
    EXPECT_FALSE(SCRIPTCALLS::Native("my.ApplyForce (CreateV3 1 2 3)", actor->GetSafeId()).GetBool(true));
    StepActor(actor);
    EXPECT_TRUE(SCRIPTCALLS::Native("my.ApplyForce (CreateV3 1 2 3)", actor->GetSafeId()).GetBool(false));
    EXPECT_FALSE(SCRIPTCALLS::Native("my.ApplyForce 7", actor->GetSafeId()).GetBool(true));
    // One entry shows that the number 7 was refused without pushing the body.
    ASSERT_EQ(LinkOf(actor)->m_forces.size(), 1u);
    ExpectNear(LinkOf(actor)->m_forces[0], VECTOR3(1.0f, 2.0f, 3.0f));
}

TEST_F(PhysicTest, SetConstraintRefusesWithoutBothBodiesOrAKnownType)
{
    ACTOR* a = NewBody("a");
    ACTOR* b = NewBody("b");
    ACTOR* loose = NewActor("loose");
    const SAFEID id = a->GetSafeId();
    // Both actors are set up for physics, but neither has been stepped, so the first check, for
    // the actor's own link, fails.
    EXPECT_FALSE(SCRIPTCALLS::Native("my.SetConstraint b ball", id).GetBool(true));
    EXPECT_TRUE(Logged("ACTOR::SetConstraint - Actor must be physic to set a constraint"));
    StepActor(a);
    StepActor(b);
    ASSERT_NE(loose, nullptr);
    struct Case
    {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"my.SetConstraint nobody ball", "Invalid actor to constraint"},
        {"my.SetConstraint loose ball", "Invalid actor to constraint"},
        {"my.SetConstraint b rope", "Invalid constraint type:rope"},
    };
    for (const Case& c : cases)
    {
        // Two cases expect the same message, so the log is emptied to keep the first from
        // answering for the second.
        m_log.Clear();
        EXPECT_FALSE(SCRIPTCALLS::Native(c.command, id).GetBool(true)) << c.command;
        EXPECT_TRUE(Logged(c.message)) << c.command;
    }
    // The refusals happen before the solver is asked for anything.
    EXPECT_TRUE(m_solver->m_constraints.empty());
}

TEST_F(PhysicTest, ConstraintFramesAndParametersComeFromTheArguments)
{
    ACTOR* a = NewBody("a");
    ACTOR* b = NewBody("b");
    StepActor(a);
    StepActor(b);
    const SAFEID id = a->GetSafeId();
    // After the other actor and the type come rotation and position for the first body, then the
    // same pair for the second, then numbers. The adjoining literals join into one command ending
    // in "1 2 3 4 5 6".
    const char* commands[] = {
        "my.SetConstraint b HINGE",
        "my.SetConstraint b cone (CreateAng3 90 0 0) (CreateV3 1 2 3) (CreateAng3 0 45 0) (CreateV3 4 5 6)",
        "my.SetConstraint b ball (CreateAng3 90 0 0) (CreateV3 1 2 3) (CreateAng3 0 45 0) (CreateV3 4 5 6) 1 "
        "2 3 4 "
        "5 6",
        // Text that is no rotation or vector gives the identity and the origin.
        "my.SetConstraint b ball nothing nothing",
    };
    for (const char* command : commands)
        EXPECT_TRUE(SCRIPTCALLS::Native(command, id).GetBool(false)) << command;
    // The script wrote HINGE, while the logged word is in lower case.
    EXPECT_TRUE(Logged("Using contraint:hinge"));
    EXPECT_TRUE(Logged("Constraint sucessuflly created"));
    // The solver records in the order of the commands, so indices 0 to 3 below follow the list
    // above.
    ASSERT_EQ(m_solver->m_constraints.size(), 4u);

    const auto& hinge = m_solver->m_constraints[0];
    EXPECT_EQ(hinge.type, PHYSICCONSTRAINTTYPE_HINGE);
    EXPECT_EQ(hinge.a, a->m_physicLink);
    EXPECT_EQ(hinge.b, b->m_physicLink);
    // With no frame arguments both frames are the identity and no parameters are passed.
    ExpectMatrixNear(hinge.frameA, MATRIX4::IDENTITY);
    ExpectMatrixNear(hinge.frameB, MATRIX4::IDENTITY);
    EXPECT_TRUE(hinge.params.empty());

    const MATRIX4 frameA = PlacedFrame(QUATERNION(90.0f, 0.0f, 0.0f), VECTOR3(1.0f, 2.0f, 3.0f));
    const MATRIX4 frameB = PlacedFrame(QUATERNION(0.0f, 45.0f, 0.0f), VECTOR3(4.0f, 5.0f, 6.0f));
    const auto& cone = m_solver->m_constraints[1];
    EXPECT_EQ(cone.type, PHYSICCONSTRAINTTYPE_CONE);
    ExpectMatrixNear(cone.frameA, frameA);
    ExpectMatrixNear(cone.frameB, frameB);
    // The six are the actor, the type and the two pairs. The ball command has twelve, so its last
    // six become parameters.
    EXPECT_TRUE(cone.params.empty()) << "six arguments pass no parameters";

    const auto& ball = m_solver->m_constraints[2];
    EXPECT_EQ(ball.type, PHYSICCONSTRAINTTYPE_BALL);
    ExpectMatrixNear(ball.frameA, frameA);
    ExpectMatrixNear(ball.frameB, frameB);
    EXPECT_EQ(ball.params, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}));

    ExpectMatrixNear(m_solver->m_constraints[3].frameA, MATRIX4::IDENTITY);

    // The constraints end with either link.
    EXPECT_EQ(m_solver->GetConstraintCount(), 4u);
    // All four constraints join a and b, so losing b's link ends them although a still has its
    // own.
    b->SetPhysic(false);
    EXPECT_EQ(m_solver->GetConstraintCount(), 0u);
}

TEST_F(PhysicTest, ConstraintTypeWordsIgnoreCase)
{
    EXPECT_EQ(GetPhysicContraintType("ball"), PHYSICCONSTRAINTTYPE_BALL);
    EXPECT_EQ(GetPhysicContraintType("HINGE"), PHYSICCONSTRAINTTYPE_HINGE);
    EXPECT_EQ(GetPhysicContraintType("Cone"), PHYSICCONSTRAINTTYPE_CONE);
    // An unknown word and a null pointer get the same answer, so a caller has one value to test
    // for.
    EXPECT_EQ(GetPhysicContraintType("spring"), PHYSICCONSTRAINTTYPE_NONE);
    EXPECT_EQ(GetPhysicContraintType(nullptr), PHYSICCONSTRAINTTYPE_NONE);
}

TEST_F(PhysicTest, ActorsGiveTheirLinksBackWhenTheMasterGoesOrPhysicsEnd)
{
    g_PHYSICManager->AddMaster("light");
    ACTOR* heavy = NewBody("heavy");
    ACTOR* light = NewBody("light");
    // NewBody gave it "heavy"; the change comes before the first step, so the link is made from
    // "light".
    light->SetPhysicMaster(CONSTANTSTRING<char>("light"));
    StepActor(heavy);
    StepActor(light);
    ASSERT_NE(heavy->m_physicLink, nullptr);
    ASSERT_NE(light->m_physicLink, nullptr);

    // Removing a master takes back only the links made from it: the count falls from 2 to 1 and
    // the heavy actor keeps its link.
    EXPECT_TRUE(g_PHYSICManager->RemoveMaster(g_PHYSICManager->GetMaster("light")->GetIndexId()));
    EXPECT_EQ(light->m_physicLink, nullptr);
    EXPECT_NE(heavy->m_physicLink, nullptr);
    EXPECT_EQ(m_solver->GetLinkCount(), 1u);

    // Ending physics takes back the remaining link, though its master still exists.
    g_PHYSICManager->DestroyPhysics();
    EXPECT_EQ(heavy->m_physicLink, nullptr);
    EXPECT_EQ(m_solver->GetLinkCount(), 0u);
    // No world, no link updates.
    StepActor(heavy);
    EXPECT_EQ(heavy->m_physicLink, nullptr);
}
