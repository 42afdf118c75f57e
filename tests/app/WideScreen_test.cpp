// The sample disc at 16:9 against 4:3, headless: whenever the boot screens are skipped, the running frames
// at 16:9 are as bright as the same frames at 4:3 (the wide frame squeezes the wider view into the frame
// buffer: the same scene, framed a little differently), and the run logs no error.
#include <gtest/gtest.h>

#include <filesystem>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
double MeanBrightness(const PICTURE& picture)
{
    double sum = 0.0;
    for (uint8_t value : picture.m_rgb)
        sum += value;
    return picture.m_rgb.empty() ? 0.0 : sum / static_cast<double>(picture.m_rgb.size());
}
} // namespace

TEST(WideScreen, TheFramesAt16By9AreAsBrightAsAt4By3WheneverTheBootScreensAreSkipped)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // The frames checked: the scene running, for a skip at frame 100 and at frame 200.
    const int skips[] = {100, 200};
    const int frames[] = {500, 550, 600};
    for (int skip : skips)
    {
        SCOPED_TRACE("skipped at frame " + std::to_string(skip));
        disc.Write("skip.txt", "1 1 connect\n" + std::to_string(skip) + " 1 press A\n" + std::to_string(skip + 1) +
                                   " 1 release A\n");
        double means[2][3] = {};
        for (int wide = 0; wide < 2; ++wide)
        {
            const std::string folder = disc.Root() + "-aspect-" + std::to_string(wide);
            MOONVALERUN run = RunMoonvale(disc, {"--frames", "600", "--aspect", wide ? "16:9" : "4:3", "--input",
                                                 disc.Root() + "/skip.txt", "--capture", folder, "--capture-every",
                                                 "50", "--log", "error"});
            ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
            EXPECT_EQ(run.m_output.find("[error]"), std::string::npos) << run.m_output;
            for (int i = 0; i < 3; ++i)
            {
                PICTURE picture = ReadPng(folder + "/frame_000" + std::to_string(frames[i]) + ".png");
                ASSERT_FALSE(picture.Empty()) << frames[i];
                means[wide][i] = MeanBrightness(picture);
            }
            std::filesystem::remove_all(folder);
        }
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(frames[i]);
            EXPECT_GT(means[0][i], 30.0) << "the 4:3 frame shows the scene, not a black screen";
            EXPECT_NEAR(means[1][i], means[0][i], 0.15 * means[0][i]) << "16:9 against 4:3";
        }
    }
}
