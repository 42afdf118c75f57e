// The rope controller's chain (springs, gravity, the keyboard's push along the chain, the 60 slots and the
// zero-length links) and the physics controller's bodies, with values worked out by hand from the rope's
// rules: damping 0.97, spring factor 5, gravity (0, -98.8, 0), push 200 along (d1 normalised) x FW, shares
// of 0.8 per bone.
#include <cmath>

#include "AnimationFixture.h"
#include "animation/MCBasicPhysic.h"
#include "animation/MCRope.h"
#include "app/Input.h"

namespace
{
// A chain hanging straight down from the origin, one unit a link.
std::vector<TESTBONE> HangingChain(int bones)
{
    std::vector<TESTBONE> chain;
    for (int i = 0; i < bones; ++i)
        chain.push_back({VECTOR3(0.0f, -static_cast<float>(i), 0.0f), i - 1, QUATERNION()});
    return chain;
}
} // namespace

class MotionControllerTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_copy = PlaceModel();
        ASSERT_NE(m_copy, nullptr);
        if (!g_input)
        {
            g_input = INPUTCreator();
            m_ownInput = true;
        }
    }
    void TearDown() override
    {
        if (m_ownInput)
        {
            delete g_input;
            g_input = nullptr;
        }
        AnimationTest::TearDown();
    }
    void Hold(int key, bool held) { g_input->m_keyHeld[key] = held ? 1 : 0; }

    SKELETONCOPY* m_copy = nullptr;
    bool m_ownInput = false;
};

TEST_F(MotionControllerTest, RopeBonesFallUnderGravityAndTheRootStays)
{
    m_copy->m_bones = HangingChain(3);
    MCRope rope(m_copy);
    ASSERT_TRUE(rope.Init(0, nullptr));
    rope.Step(0.1f);
    ASSERT_EQ(rope.GetBoneCount(), 3);
    EXPECT_EQ(rope.GetChild(0), 1);
    EXPECT_EQ(rope.GetChild(2), -1);
    EXPECT_FLOAT_EQ(rope.GetRestLength(1), 1.0f);
    EXPECT_FLOAT_EQ(rope.GetRestLength(0), 0.0f);
    // The links are at rest length: only gravity acts, -98.8 x 0.1 = -9.88 of speed, -0.988 of fall.
    ExpectNear(rope.GetPosition(0), VECTOR3(0, 0, 0));
    ExpectNear(rope.GetPosition(1), VECTOR3(0, -1.988f, 0));
    ExpectNear(rope.GetPosition(2), VECTOR3(0, -2.988f, 0));
    ExpectNear(rope.GetVelocity(2), VECTOR3(0, -9.88f, 0));
    ASSERT_EQ(rope.GetBoneMatrixCount(), 3);
    ExpectNear(rope.GetBoneMatrices()[2].GetTranslate(), VECTOR3(0, -2.988f, 0));

    // The second step: bone 1 is now 1.988 from its father, a stretch of 0.988 pulling it up by
    // 5 x 0.988 x 1.988 = 9.82072; its child is still 1.0 away. v = 0.97 x -9.88 + 9.82072 - 9.88 = -9.64288.
    rope.Step(0.1f);
    ExpectNear(rope.GetVelocity(1), VECTOR3(0, -9.64288f, 0), 1e-3f);
    ExpectNear(rope.GetPosition(1), VECTOR3(0, -1.988f - 0.964288f, 0), 1e-4f);

    // A step of no time moves nothing and leaves every non-root bone without speed.
    const VECTOR3 before = rope.GetPosition(2);
    rope.Step(0.0f);
    ExpectNear(rope.GetPosition(2), before);
    ExpectNear(rope.GetVelocity(1), VECTOR3::ZERO);
    ExpectNear(rope.GetVelocity(2), VECTOR3::ZERO);
}

TEST_F(MotionControllerTest, HoldingXPushesEveryBoneAndSharesThePushAlongTheChain)
{
    m_copy->m_bones = HangingChain(4);
    MCRope rope(m_copy);
    rope.Init(0, nullptr);
    Hold(0x78, true);
    rope.Step(0.1f);
    Hold(0x78, false);
    // s = (0, 1, 0) x (0, 0, 1) = (1, 0, 0); each bone's own push adds 200 x 0.1 = 20 of speed along x.
    // Bone 1: its own 20 (bones 0 and 1 get no share from below). Bone 2: 20, 16 down from bone 1, 16 up
    // from bone 3 = 52. Bone 3: 20, 12.8 and 16 down from bones 1 and 2 = 48.8.
    EXPECT_NEAR(rope.GetPosition(0).x, 0.0f, 1e-5f);
    EXPECT_NEAR(rope.GetPosition(1).x, 2.0f, 1e-4f);
    EXPECT_NEAR(rope.GetPosition(2).x, 5.2f, 1e-4f);
    EXPECT_NEAR(rope.GetPosition(3).x, 4.88f, 1e-4f);

    MCRope other(m_copy);
    other.Init(0, nullptr);
    Hold(0x7A, true);
    other.Step(0.1f);
    Hold(0x7A, false);
    EXPECT_NEAR(other.GetPosition(2).x, -5.2f, 1e-4f);
}

TEST_F(MotionControllerTest, HoldingCapitalXPushesBoneFifteenOnly)
{
    m_copy->m_bones = HangingChain(17);
    MCRope rope(m_copy);
    rope.Init(0, nullptr);
    Hold(0x58, true);
    rope.Step(0.1f);
    Hold(0x58, false);
    // Bone 15's push of 20 goes up the chain weakened by 0.8 a bone down to bone 2, and once down to bone 16.
    EXPECT_NEAR(rope.GetPosition(15).x, 2.0f, 1e-4f);
    EXPECT_NEAR(rope.GetPosition(16).x, 1.6f, 1e-4f);
    for (int j = 2; j < 15; ++j)
        EXPECT_NEAR(rope.GetPosition(j).x, 2.0f * std::pow(0.8f, static_cast<float>(15 - j)), 1e-4f) << j;
    EXPECT_NEAR(rope.GetPosition(1).x, 0.0f, 1e-6f);
    EXPECT_NEAR(rope.GetPosition(0).x, 0.0f, 1e-6f);
}

TEST_F(MotionControllerTest, RopeKeepsToSixtyBonesAndSkipsZeroLengthLinks)
{
    m_copy->m_bones = HangingChain(70);
    MCRope longRope(m_copy);
    longRope.Init(0, nullptr);
    longRope.Step(0.1f);
    EXPECT_EQ(longRope.GetBoneCount(), 60);
    EXPECT_EQ(longRope.GetBoneMatrixCount(), 60);
    ExpectNear(longRope.GetPosition(59), VECTOR3(0, -59.988f, 0), 1e-3f);

    // Bone 2 lies on bone 1: it has no spring or gravity of its own, and bone 1's pull toward it is skipped.
    m_copy->m_bones = HangingChain(3);
    m_copy->m_bones[2].m_pos = m_copy->m_bones[1].m_pos;
    MCRope rope(m_copy);
    rope.Init(0, nullptr);
    for (int step = 0; step < 3; ++step)
        rope.Step(0.1f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(std::isfinite(rope.GetPosition(i).y)) << i;
        EXPECT_TRUE(std::isfinite(rope.GetVelocity(i).y)) << i;
    }
    ExpectNear(rope.GetPosition(2), VECTOR3(0, -1, 0));
    EXPECT_FALSE(Logged("Undefined values"));
}

TEST_F(MotionControllerTest, BasicPhysicMakesOneBodyPerBoneWithTheRootsMaterial)
{
    m_copy->m_bones = HangingChain(3);
    g_PHYSICManager->InitPhysics();
    auto* roots = static_cast<PHYSICMASTER*>(g_PHYSICManager->AddMaster("roots"));
    auto* limbs = static_cast<PHYSICMASTER*>(g_PHYSICManager->AddMaster("limbs"));
    {
        MCBasicPhysic physic(m_copy);
        const char* names[] = {"roots", "limbs"};
        ASSERT_TRUE(physic.Init(2, names));
        EXPECT_TRUE(physic.UsesPhysics());
        physic.Step(0.1f);
        EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 3u);
        ASSERT_NE(physic.GetLink(0), nullptr);
        EXPECT_EQ(physic.GetLink(0)->m_master, roots->GetIndexId());
        EXPECT_EQ(physic.GetLink(1)->m_master, limbs->GetIndexId());
        EXPECT_EQ(physic.GetLink(2)->m_master, limbs->GetIndexId());
        // Without a solver the bodies report nothing: the captured bones stay.
        ExpectNear(physic.GetBoneMatrices()[2].GetTranslate(), VECTOR3(0, -2, 0));
    }
    EXPECT_EQ(g_PHYSICManager->GetLinkCount(), 0u);
}
