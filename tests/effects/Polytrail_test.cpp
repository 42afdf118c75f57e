// Ribbon trails: the point counts of Rate, Life and NumExtraPoints (the count bounded to the arrays), the
// Hermite points worked out by hand, samples that stay where they were emitted while the copy moves, their
// ageing and u coordinates, drift, scale, several emissions in one step, the restart on a master change and
// the stop on detachment.
#include "physics/CurveFixture.h"

#include <cmath>

namespace
{
class PolytrailTest : public CurveTest
{
protected:
    POLYTRAILMASTER* Trail(float rate, float life, int extra)
    {
        POLYTRAILMASTER* master = NewTrailMaster("trail");
        Lua(master, "me.Rate = " + std::to_string(rate) + "; me.Life = " + std::to_string(life) +
                        "; me.NumExtraPoints = " + std::to_string(extra));
        return master;
    }

    static void ExpectPoint(const VECTOR3& got, float x, float y, float z, int i)
    {
        EXPECT_NEAR(got.x, x, 1e-4f) << "point " << i;
        EXPECT_NEAR(got.y, y, 1e-4f) << "point " << i;
        EXPECT_NEAR(got.z, z, 1e-4f) << "point " << i;
    }
};

TEST_F(PolytrailTest, RateLifeAndExtraPointsGiveTheCounts)
{
    struct CASE
    {
        float m_rate;
        float m_life;
        int m_extra;
        int m_meshPoints;
        int m_samples;
        int m_drawn;
    };
    const CASE cases[] = {
        {20.0f, 1.0f, 0, 21, 21, 21},
        // 21 samples and 17 inner segments of 2 extra points: 55.
        {20.0f, 1.0f, 2, 55, 21, 55},
        // 181 wanted, 129 used.
        {60.0f, 3.0f, 0, 129, 129, 129},
        // Rate x Life past 128 with extra points: the mesh holds (8 + 129) / 3 = 45 points, the samples stay
        // within the 129 entries and are not interpolated.
        {60.0f, 3.0f, 2, 45, 129, 129},
        // Too few samples to interpolate: 3 + (3 - 4) x 2 = 1 gives a mesh of 2.
        {2.0f, 1.0f, 2, 2, 3, 3},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_rate << " x " << c.m_life << " + " << c.m_extra);
        POLYTRAILMASTER* master = Trail(c.m_rate, c.m_life, c.m_extra);
        POLYTRAILRESOURCE* trail = NewTrail(master);
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->GetPointCount(), c.m_meshPoints);
        EXPECT_FLOAT_EQ(trail->GetEmissionInterval(), 1.0f / c.m_rate);
        EXPECT_EQ(trail->GetSampleCount(), c.m_samples);
        ASSERT_NE(Part(trail), nullptr);
        EXPECT_EQ(Part(trail)->GetFaceCount(), 4 * (c.m_meshPoints - 1));
        for (int step = 0; step < 3; ++step)
        {
            trail->SetPos(VECTOR3(static_cast<float>(step), 0.0f, 10.0f));
            StepCurves(0.3f);
        }
        EXPECT_EQ(trail->GetPointCount(), c.m_drawn);
        trail->Release();
        m_copies.clear();
        g_POLYTRAILManager->RemoveMaster(master->GetSafeId());
    }
}

TEST_F(PolytrailTest, InterpolationNeedsFiveSamplesAndRoomForTheExtraPoints)
{
    POLYTRAILMASTER* master = Trail(20.0f, 1.0f, 2);
    EXPECT_TRUE(POLYTRAILRESOURCE::IsInterpolable(45, master));
    EXPECT_FALSE(POLYTRAILRESOURCE::IsInterpolable(46, master));
    EXPECT_FALSE(POLYTRAILRESOURCE::IsInterpolable(4, master));
    master->SetNumExtraPoints(0);
    EXPECT_FALSE(POLYTRAILRESOURCE::IsInterpolable(10, master));
}

TEST_F(PolytrailTest, HermitePointsFillTheInnerSegments)
{
    POLYTRAILMASTER* master = Trail(20.0f, 1.0f, 1);
    POLYTRAILRESOURCE* trail = NewTrail(master);
    ASSERT_NE(trail, nullptr);
    // Five samples at x = i^2, with life values 1 - i / 4 and sides turning from +x to +z.
    VECTOR3 points[5], sides[5];
    float lives[5];
    for (int i = 0; i < 5; ++i)
    {
        points[i] = VECTOR3(static_cast<float>(i * i), 0.0f, 0.0f);
        lives[i] = 1.0f - 0.25f * static_cast<float>(i);
        sides[i] = i < 3 ? VECTOR3(1.0f, 0.0f, 0.0f) : VECTOR3(0.0f, 0.0f, 1.0f);
    }
    VECTOR3 outPoints[8], outSides[8];
    float outLives[8];
    trail->HermiteInterpolation(points, sides, lives, 5, outPoints, outSides, outLives);
    ASSERT_EQ(trail->GetInterpolatedCount(), 6);
    // Entries 0, 1, 2, the point between 2 and 3 at t = 0.5, then 3 and 4. Tangents 0.25 x (9 - 1) = 2 and
    // 0.25 x (16 - 4) = 3; at t = 0.5: 0.5 x 4 + 0.125 x 2 + 0.5 x 9 - 0.125 x 3 = 6.375.
    const float x[6] = {0.0f, 1.0f, 4.0f, 6.375f, 9.0f, 16.0f};
    for (int i = 0; i < 6; ++i)
        ExpectPoint(outPoints[i], x[i], 0.0f, 0.0f, i);
    // Lives are linear: the Hermite value is the middle, 0.375.
    EXPECT_NEAR(outLives[3], 0.375f, 1e-6f);
    EXPECT_FLOAT_EQ(outLives[5], 0.0f);
    // Sides: 0.5 x (1,0,0) + 0.125 x 0.25 x ((0,0,1) - (1,0,0)) + 0.5 x (0,0,1) - 0.125 x 0.25 x ((0,0,1) -
    // (1,0,0)) = (0.5, 0, 0.5), normalised.
    const float r = 1.0f / std::sqrt(2.0f);
    ExpectPoint(outSides[3], r, 0.0f, r, 3);
}

TEST_F(PolytrailTest, SamplesStayWhereTheyWereEmittedAndAgeWhileTheCopyMoves)
{
    POLYTRAILMASTER* master = Trail(20.0f, 1.0f, 0);
    Lua(master, "me.LookCamera = false");
    POLYTRAILRESOURCE* trail = NewTrail(master);
    ASSERT_NE(trail, nullptr);
    // The copy moves 1 along x each step of one emission interval, from x = 0.
    for (int step = 0; step < 8; ++step)
    {
        trail->SetPos(VECTOR3(static_cast<float>(step), 0.0f, 10.0f));
        StepCurves(0.05f);
    }
    ASSERT_EQ(trail->GetPointCount(), 21);
    ExpectPoint(trail->GetPoint(0), 0.0f, 0.0f, 0.0f, 0);
    // The sample emitted i steps ago lies i units behind; its life has fallen by 0.05 each step.
    for (int i = 1; i <= 6; ++i)
    {
        ExpectPoint(trail->GetPoint(i), -static_cast<float>(i), 0.0f, 0.0f, i);
        EXPECT_NEAR(trail->GetLifeValue(i), 1.0f - 0.05f * static_cast<float>(i), 1e-5f) << i;
    }
    // Samples from the live count on take the life of the sample before them.
    const int live = trail->GetLiveCount();
    EXPECT_EQ(live, 10);
    EXPECT_FLOAT_EQ(trail->GetLifeValue(live), trail->GetLifeValue(live - 1));
    EXPECT_FLOAT_EQ(trail->GetLifeValue(20), trail->GetLifeValue(live - 1));

    // Without LookCamera the sides are the right axis at emission (+x), so the pair of sample 2 is
    // (-2 -/+ 0.5, 0, 0); u follows the life: 0.95 x life + 0.025.
    ExpectPoint(trail->GetVertex(4).m_position, -2.5f, 0.0f, 0.0f, 2);
    ExpectPoint(trail->GetVertex(5).m_position, -1.5f, 0.0f, 0.0f, 2);
    EXPECT_NEAR(trail->GetVertex(0).u, 0.975f, 1e-5f);
    EXPECT_NEAR(trail->GetVertex(4).u, 0.95f * 0.9f + 0.025f, 1e-5f);
    ASSERT_NE(Part(trail), nullptr);
    EXPECT_FLOAT_EQ(Part(trail)->GetPos().x, 7.0f);
}

TEST_F(PolytrailTest, DriftLiftsTheSamplesAndAScaleChangeKeepsThemInPlace)
{
    POLYTRAILMASTER* master = Trail(20.0f, 1.0f, 0);
    Lua(master, "me.ExternalVel = CreateV3(0, 1, 0)");
    POLYTRAILRESOURCE* trail = NewTrail(master);
    ASSERT_NE(trail, nullptr);
    trail->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    for (int step = 0; step < 10; ++step)
        StepCurves(0.05f);
    // A copy that stands still keeps its samples at its origin, lifted 1 unit a second: 0.05 a step since
    // their emission.
    ExpectPoint(trail->GetPoint(0), 0.0f, 0.0f, 0.0f, 0);
    for (int i = 1; i <= 8; ++i)
        ExpectPoint(trail->GetPoint(i), 0.0f, 0.05f * static_cast<float>(i), 0.0f, i);

    // Doubled scale: the local coordinates halve before the step's drift.
    const float before = trail->GetPoint(4).y;
    trail->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
    StepCurves(0.05f);
    EXPECT_NEAR(trail->GetPoint(5).y, 0.5f * before + 0.05f, 1e-5f);
    ASSERT_NE(Part(trail), nullptr);
    EXPECT_FLOAT_EQ(Part(trail)->GetScale().x, 2.0f);
}

TEST_F(PolytrailTest, SeveralEmissionsInOneStepSpreadEvenlyBackToTheOlderSample)
{
    // Interval 1/16 s, steps of 1/8 s: two emissions a step (three in the first, from a clock at 0).
    POLYTRAILMASTER* master = Trail(16.0f, 2.0f, 0);
    POLYTRAILRESOURCE* trail = NewTrail(master);
    ASSERT_NE(trail, nullptr);
    trail->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    StepCurves(0.125f);
    EXPECT_EQ(trail->GetLiveCount(), 4);
    trail->SetPos(VECTOR3(2.0f, 0.0f, 10.0f));
    StepCurves(0.125f);
    trail->SetPos(VECTOR3(6.0f, 0.0f, 10.0f));
    StepCurves(0.125f);
    EXPECT_EQ(trail->GetLiveCount(), 8);
    // Samples 1 to 3 run evenly from the previous position (4 back) to the sample emitted before it (6 back).
    ExpectPoint(trail->GetPoint(1), -4.0f, 0.0f, 0.0f, 1);
    ExpectPoint(trail->GetPoint(2), -5.0f, 0.0f, 0.0f, 2);
    ExpectPoint(trail->GetPoint(3), -6.0f, 0.0f, 0.0f, 3);
}

TEST_F(PolytrailTest, AMasterChangeRestartsTheActiveCopies)
{
    POLYTRAILMASTER* master = Trail(20.0f, 1.0f, 0);
    POLYTRAILRESOURCE* trail = NewTrail(master);
    ASSERT_NE(trail, nullptr);
    for (int step = 0; step < 4; ++step)
        StepCurves(0.05f);
    EXPECT_GT(trail->GetLiveCount(), 2);
    Lua(master, "me.Rate = 10");
    EXPECT_EQ(trail->GetPointCount(), 11);
    EXPECT_TRUE(trail->IsActive());
    StepCurves(0.05f);
    EXPECT_EQ(trail->GetLiveCount(), 2) << "a fresh trail emitted once";
}

TEST_F(PolytrailTest, ADetachedTrailHidesAndReleasesItselfWhenItsNewestSampleHasAgedOut)
{
    POLYTRAILMASTER* master = Trail(20.0f, 1.0f, 0);
    POLYTRAILRESOURCE* trail = NewTrail(master);
    ASSERT_NE(trail, nullptr);
    for (int step = 0; step < 4; ++step)
        StepCurves(0.05f);
    MESHRESOURCE* part = Part(trail);
    ASSERT_NE(part, nullptr);
    trail->Detach();
    EXPECT_TRUE(trail->IsStopping());
    EXPECT_EQ(part->GetAlpha(), 0);
    int steps = 0;
    while (trail->IsAcquired() && steps < 40)
    {
        StepCurves(0.05f);
        ++steps;
    }
    EXPECT_FALSE(trail->IsAcquired());
    EXPECT_GE(steps, 20);
    EXPECT_LE(steps, 21);
    EXPECT_EQ(master->GetUsedCount(), 0);
}

TEST_F(PolytrailTest, ANegativeRateNeitherHangsNorEmits)
{
    POLYTRAILMASTER* master = Trail(-5.0f, 1.0f, 0);
    POLYTRAILRESOURCE* trail = NewTrail(master);
    ASSERT_NE(trail, nullptr);
    StepCurves(0.05f);
    StepCurves(0.05f);
    EXPECT_EQ(trail->GetPointCount(), 2);
    EXPECT_EQ(trail->GetLiveCount(), 1);
    EXPECT_TRUE(trail->IsActive());
}
} // namespace
