// The built-in demo's script (tools/demo/run_demo.sh, which the headless ./build.sh runs): each run starts on a
// storage folder of its own below its output, so a save of an earlier run (or the window's saves in the user's
// data folder) never changes what it plays, and two runs give the same frames and sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MoonvaleRun.h"

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the demo script for `frames` frames into `out`, with the user's data folder at `userData`.
int RunDemo(const std::string& out, const std::string& userData, int frames)
{
    const std::string command = "XDG_DATA_HOME='" + userData + "' '" KORVAN_SOURCE_DIR "/tools/demo/run_demo.sh' '" +
                                std::string(MOONVALE_EXE) + "' '" + out + "' " + std::to_string(frames) +
                                " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(DemoRun, EachRunStartsAfreshAndGivesTheSameFramesAndSound)
{
    TESTDISC scratch;
    const std::string out = scratch.Root() + "/capture";
    const std::string userData = scratch.Root() + "/user";
    // A save left by an earlier run, and the window's record in the user's data folder.
    scratch.Write("capture/storage/title/leftover.bin", "earlier run");
    scratch.Write("user/moonvale/trivia.bin", "the player's record");

    constexpr int FRAMES = 240;
    ASSERT_EQ(RunDemo(out, userData, FRAMES), 0);
    EXPECT_FALSE(std::filesystem::exists(out + "/storage/title/leftover.bin"));
    EXPECT_TRUE(std::filesystem::is_directory(out + "/storage"));
    EXPECT_EQ(ReadBytes(userData + "/moonvale/trivia.bin"), "the player's record");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(userData + "/moonvale"),
                            std::filesystem::directory_iterator()),
              1);
    const std::string frame = ReadBytes(FramePath(out, 210));
    const std::string sound = ReadBytes(out + "/demo.wav");
    ASSERT_FALSE(frame.empty());
    ASSERT_FALSE(sound.empty());

    ASSERT_EQ(RunDemo(out, userData, FRAMES), 0);
    EXPECT_EQ(ReadBytes(FramePath(out, 210)), frame);
    EXPECT_EQ(ReadBytes(out + "/demo.wav"), sound);
}
