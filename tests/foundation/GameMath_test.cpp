// Tests of the engine's small statistics.
#include "foundation/GameMath.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GameMath, ComputeUnbiasedMeanDropsOutliers)
{
    struct Case
    {
        std::vector<float> values;
        float k;
        float expected;
    };
    // The deviation divides by n - 1. For {0, 0, 10} the mean is 3.33 and the deviation 5.77; 10
    // lies 6.67 away, within 1.2 * 5.77 = 6.93 but beyond 1.1 * 5.77 = 6.35, which leaves the mean
    // of the zeros.
    const Case cases[] = {
        {{1, 2, 3, 4, 100}, 1.0f, 2.5f},
        {{1, 2, 3, 4, 100}, 2.0f, 22.0f},
        {{0, 0, 10}, 1.2f, 3.3333333f},
        {{0, 0, 10}, 1.1f, 0.0f},
        {{7.5f}, 1.0f, 7.5f},
        {{4, 4, 4}, 0.0f, 4.0f},
        {{}, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> values = c.values;
        EXPECT_NEAR(ComputeUnbiasedMean(values.data(), int(values.size()), c.k), c.expected, 1e-5f);
    }
    // None kept: the plain mean.
    float spread[] = {0, 10};
    EXPECT_NEAR(ComputeUnbiasedMean(spread, 2, 0.5f), 5.0f, 1e-6f);
    // A negative count is taken as empty.
    EXPECT_EQ(ComputeUnbiasedMean(spread, -1, 1.0f), 0.0f);
}
