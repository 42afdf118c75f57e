// Electric arcs: the point counts of each depth, the midpoint displacement for a fixed seed of the shared
// generator (worked out here level by level from the draws in their order), constant offsets by hand, the
// bounded depths, the rebuild rate on game time, resizing and moved ends, and the change mask pushed once.
#include "CurveFixture.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "scripting/KernelCommands.h"

namespace
{
class TeslaTest : public CurveTest
{
protected:
    TESLAMASTER* Arc(int depth, const char* ranges)
    {
        TESLAMASTER* master = NewArcMaster("arc");
        Lua(master, "me.Depth = " + std::to_string(depth) +
                        "; me.Point[0] = CreateV3(0, 0, 10); me.Point[1] = CreateV3(16, 0, 10); " + ranges);
        return master;
    }

    static void ExpectPoint(const VECTOR3& got, const VECTOR3& expected, int i)
    {
        EXPECT_NEAR(got.x, expected.x, 1e-4f) << "point " << i;
        EXPECT_NEAR(got.y, expected.y, 1e-4f) << "point " << i;
        EXPECT_NEAR(got.z, expected.z, 1e-4f) << "point " << i;
    }

    // One offset of the range the way the arcs draw it: a draw only when the maximum is above the minimum.
    static float Offset(float min, float max)
    {
        if (!(max > min))
            return min;
        return min + (static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f) * (max - min);
    }
};

TEST_F(TeslaTest, EachDepthGivesItsPointCount)
{
    struct CASE
    {
        int m_depth;
        int m_points;
    };
    // 2^Depth + 1 within 3 to 129: Depth 0 and below give 3, Depth 7 and above 129.
    const CASE cases[] = {{-3, 3}, {0, 3}, {1, 3}, {2, 5}, {4, 17}, {7, 129}, {8, 129}, {40, 129}};
    TESLAMASTER* master = Arc(4, "");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    for (const CASE& c : cases)
    {
        master->SetDepth(c.m_depth);
        StepCurves(0.02f);
        EXPECT_EQ(arc->GetPointCount(), c.m_points) << "Depth " << c.m_depth;
        ASSERT_NE(Part(arc), nullptr);
        EXPECT_EQ(Part(arc)->GetFaceCount(), 4 * (c.m_points - 1));
    }
}

TEST_F(TeslaTest, ASeededArcDisplacesEachLevelsMidpointsInTheOrderOfTheDraws)
{
    TESLAMASTER* master =
        Arc(4, "me.RandX = CreateV2(-1, 3); me.RandY = CreateV2(-2, 2); me.RandZ = CreateV2(0.5, 1.5)");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    std::srand(1234);
    StepCurves(0.02f);

    // Level 1 moves point 8, level 2 points 4 and 12, level 3 points 2, 6, 10, 14, level 4 the odd points,
    // with amplitudes 1, 0.5, 0.25, 0.125, each from the two points half a level's span away.
    std::srand(1234);
    std::vector<VECTOR3> expected(17, VECTOR3(0.0f, 0.0f, 0.0f));
    expected[0] = VECTOR3(0.0f, 0.0f, 10.0f);
    expected[16] = VECTOR3(16.0f, 0.0f, 10.0f);
    float amplitude = 1.0f;
    for (int span = 16; span >= 2; span /= 2, amplitude *= 0.5f)
        for (int start = 0; start < 16; start += span)
        {
            const float x = Offset(-1.0f, 3.0f);
            const float y = Offset(-2.0f, 2.0f);
            const float z = Offset(0.5f, 1.5f);
            expected[start + span / 2] =
                0.5f * (expected[start] + expected[start + span]) + amplitude * VECTOR3(x, y, z);
        }
    // The vertices were placed from these points (the step's colour push has put the points back at the
    // origin since): the midpoints of each vertex pair.
    for (int i = 0; i < 17; ++i)
    {
        const VECTOR3 middle =
            0.5f * (arc->GetVertex(2 * i).m_position + arc->GetVertex(2 * i + 1).m_position);
        ExpectPoint(middle, expected[i], i);
    }
    // The arc drew 15 x 3 numbers: the generator goes on where the worked-out draws stopped.
    const int next = KERNELCOMMANDSUTIL::NextRandom();
    std::srand(1234);
    for (int i = 0; i < 45; ++i)
        KERNELCOMMANDSUTIL::NextRandom();
    EXPECT_EQ(KERNELCOMMANDSUTIL::NextRandom(), next);
}

TEST_F(TeslaTest, RangesWithoutRoomGiveTheirMinimumScaledByTheLevel)
{
    // Depth 2 from (0,0,10) to (16,0,10); x offset 1 and z offset -2 always, no draw at all. Level 1:
    // point 2 = (8,0,10) + (1,0,-2) = (9,0,8). Level 2 (amplitude 0.5): point 1 = (4.5,0,9) + (0.5,0,-1) =
    // (5,0,8); point 3 = (12.5,0,9) + (0.5,0,-1) = (13,0,8).
    TESLAMASTER* master =
        Arc(2, "me.RandX = CreateV2(1, 1); me.RandY = CreateV2(0, 0); me.RandZ = CreateV2(-2, -3)");
    Lua(master, "me.Rate = 1");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    std::srand(99);
    const int first = KERNELCOMMANDSUTIL::NextRandom();
    std::srand(99);
    StepCurves(0.02f);
    // The colour push of the first step put the points back; the rebuild a second later places them.
    StepCurves(1.0f);
    const VECTOR3 expected[5] = {VECTOR3(0, 0, 10), VECTOR3(5, 0, 8), VECTOR3(9, 0, 8), VECTOR3(13, 0, 8),
                                 VECTOR3(16, 0, 10)};
    for (int i = 0; i < 5; ++i)
        ExpectPoint(arc->GetPoint(i), expected[i], i);
    EXPECT_EQ(KERNELCOMMANDSUTIL::NextRandom(), first) << "no number was drawn";
}

TEST_F(TeslaTest, DepthZeroIsTheStraightSegmentAndDeepArcsStayWithinTheirPoints)
{
    TESLAMASTER* master = Arc(0, "me.Rate = 1");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    StepCurves(0.02f);
    StepCurves(1.0f);
    ASSERT_EQ(arc->GetPointCount(), 3);
    ExpectPoint(arc->GetPoint(1), VECTOR3(8.0f, 0.0f, 10.0f), 1);
    EXPECT_EQ(arc->GetDisplacedLevels(), 0);

    // Depth 12 runs the seven levels the 129 points hold: 127 midpoints, 381 draws; the ends stay the
    // master's points.
    master->SetDepth(12);
    std::srand(5);
    StepCurves(0.02f);
    StepCurves(1.0f);
    ASSERT_EQ(arc->GetPointCount(), 129);
    EXPECT_EQ(arc->GetDisplacedLevels(), 7);
    ExpectPoint(arc->GetPoint(0), VECTOR3(0.0f, 0.0f, 10.0f), 0);
    ExpectPoint(arc->GetPoint(128), VECTOR3(16.0f, 0.0f, 10.0f), 128);
    for (int i = 0; i < 129; ++i)
        ASSERT_TRUE(std::isfinite(arc->GetPoint(i).x) && std::fabs(arc->GetPoint(i).y) < 4.0f) << i;
    const int next = KERNELCOMMANDSUTIL::NextRandom();
    std::srand(5);
    for (int i = 0; i < 2 * 381; ++i)
        KERNELCOMMANDSUTIL::NextRandom();
    EXPECT_EQ(KERNELCOMMANDSUTIL::NextRandom(), next) << "two rebuilds of 381 draws each";
}

TEST_F(TeslaTest, RebuildsFollowTheRateOnGameTime)
{
    TESLAMASTER* master = Arc(3, "");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    // Each rebuild draws 7 x 3 numbers: count them by the generator's position.
    auto drawsIn = [&](float dt)
    {
        std::srand(42);
        StepCurves(dt);
        const int next = KERNELCOMMANDSUTIL::NextRandom();
        std::srand(42);
        for (int draws = 0; draws <= 21; ++draws)
        {
            if (KERNELCOMMANDSUTIL::NextRandom() == next)
                return draws;
        }
        return -1;
    };
    // Rate 10: the first step rebuilds, then the first step by which 0.1 s has passed.
    EXPECT_EQ(drawsIn(0.04f), 21);
    EXPECT_EQ(drawsIn(0.04f), 0);
    EXPECT_EQ(drawsIn(0.04f), 0);
    EXPECT_EQ(drawsIn(0.04f), 21);
    // Stopped game time: the arc stands still.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(drawsIn(0.0f), 0);
    // Rate 0 makes the interval endless: nothing until a resize, which rebuilds in the same step.
    master->SetRate(0.0f);
    EXPECT_EQ(drawsIn(0.2f), 21);
    EXPECT_EQ(drawsIn(10.0f), 0);
    master->SetDepth(2);
    EXPECT_EQ(drawsIn(0.02f), 9);
    EXPECT_EQ(arc->GetPointCount(), 5);
}

TEST_F(TeslaTest, NewEndsApplyAtTheNextRebuildAndTheChangeMaskIsPushedOnce)
{
    TESLAMASTER* master =
        Arc(2, "me.RandX = CreateV2(0, 0); me.RandY = CreateV2(0, 0); me.RandZ = CreateV2(0, 0)");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    arc->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    arc->SetAng(0.0f, 90.0f, 0.0f);
    StepCurves(0.02f);
    MESHRESOURCE* part = Part(arc);
    ASSERT_NE(part, nullptr);
    EXPECT_FLOAT_EQ(part->GetPos().y, 2.0f);
    EXPECT_FLOAT_EQ(part->GetScale().x, 1.0f);
    EXPECT_FALSE(part->GetAng().IsZero());
    EXPECT_EQ(arc->GetChangeFlags() &
                  (ATTACHABLECHANGE_RENDERPOS | ATTACHABLECHANGE_POS | ATTACHABLECHANGE_RENDERSCALE |
                   ATTACHABLECHANGE_SCALE | ATTACHABLECHANGE_OPACITY | ATTACHABLECHANGE_ANG),
              0);
    // Nothing changed: nothing is pushed again.
    part->SetPos(VECTOR3(9.0f, 9.0f, 9.0f));
    StepCurves(0.02f);
    EXPECT_FLOAT_EQ(part->GetPos().x, 9.0f);

    master->SetPoint(1, VECTOR3(16.0f, 4.0f, 10.0f));
    StepCurves(0.02f);
    EXPECT_NEAR(0.5f * (arc->GetVertex(8).m_position.y + arc->GetVertex(9).m_position.y), 0.0f, 1e-5f);
    StepCurves(0.1f);
    ExpectPoint(arc->GetPoint(4), VECTOR3(16.0f, 4.0f, 10.0f), 4);
    ExpectPoint(arc->GetPoint(2), VECTOR3(8.0f, 2.0f, 10.0f), 2);
}
} // namespace
