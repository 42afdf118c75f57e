// The sample disc's cameras move by their tweens: the Init script dollies the main camera and moves the side
// camera, and lines added to a copy of that script log where the cameras stand as the frames go by.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
std::string Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Lua line that logs the camera's position after the tag.
std::string LogPosition(const std::string& tag, const std::string& camera)
{
    return "do local p = scene." + camera + ".Pos; Log(string.format('" + tag +
           " %.4f %.4f %.4f', p.x, p.y, p.z)) end\n";
}

struct LOGGEDPOSITION
{
    bool m_found = false;
    float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
};

LOGGEDPOSITION FindPosition(const std::string& output, const std::string& tag)
{
    LOGGEDPOSITION position;
    const size_t at = output.find(tag + " ");
    if (at != std::string::npos)
        position.m_found = std::sscanf(output.c_str() + at + tag.size(), "%f %f %f", &position.m_x,
                                       &position.m_y, &position.m_z) == 3;
    return position;
}

void ExpectPosition(const std::string& output, const std::string& tag, float x, float y, float z,
                    float tolerance)
{
    const LOGGEDPOSITION position = FindPosition(output, tag);
    ASSERT_TRUE(position.m_found) << tag << " not logged:\n" << output;
    EXPECT_NEAR(position.m_x, x, tolerance) << tag;
    EXPECT_NEAR(position.m_y, y, tolerance) << tag;
    EXPECT_NEAR(position.m_z, z, tolerance) << tag;
}
} // namespace

TEST(SampleDiscCamera, TheInitScriptsDollyMovesTheMainCameraAndTheSideCameraFollowsItsTween)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string initPath = disc.Root() + "/data/scripts/init.lua";
    std::string init = Lines(initPath);
    // Before the script's first wait, right after queueing the dolly, and after its second, three seconds
    // (0.1 + 2.9) later.
    const std::string firstWait = "Wait(0.1)\n";
    const size_t first = init.find(firstWait);
    ASSERT_NE(first, std::string::npos) << init;
    init.insert(first, LogPosition("camera-start", "disccam"));
    const std::string secondWait = "Wait(2.9)\n";
    const size_t second = init.find(secondWait);
    ASSERT_NE(second, std::string::npos) << init;
    init.insert(second + secondWait.size(), LogPosition("camera-3s", "disccam"));
    init += LogPosition("camera-5s", "disccam") + LogPosition("side-5s", "sidecam");
    std::ofstream(initPath, std::ios::binary) << init;

    MOONVALERUN run = RunMoonvale(disc, {"--frames", std::to_string(BOOT_SKIPPED_BY + 400), "--log", "log",
                                         "--input", WriteBootSkipInput(disc)});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;

    // The map places the main camera at (0, 1.5, -10); "B2Goto3" takes it to (0.4, 1.8, -9) in 5 s, in a
    // straight line at an even pace. The script's wait and the tween's steps may be a frame (a sixtieth of
    // the 5 s) apart.
    const float frame = 1.0f / 300.0f;
    ExpectPosition(run.m_output, "camera-start", 0.0f, 1.5f, -10.0f, 1e-4f);
    ExpectPosition(run.m_output, "camera-3s", 0.24f, 1.68f, -9.4f, frame + 1e-4f);
    ExpectPosition(run.m_output, "camera-5s", 0.4f, 1.8f, -9.0f, 1e-4f);
    // The side camera starts at (0, 4, -10) and reaches (1, 4, -10) in 2 of the last 2 s.
    ExpectPosition(run.m_output, "side-5s", 1.0f, 4.0f, -10.0f, 1.0f / 120.0f + 1e-4f);
}
