// A headless run on the sample disc captures the frames it shows, and they show the renderer's clear with the
// background colour the disc's rendering script gives its main pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "MoonvaleRun.h"
#include "Pictures.h"

TEST(Capture, HeadlessFramesAreOnePngFileEachAndShowTheSampleDiscsClearOnceRunning)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-capture";
    constexpr int frames = 160;
    static_assert(frames > BOOT_SKIPPED_BY, "the last frame is a running one");
    MOONVALERUN run = RunMoonvale(
        disc, {"--frames", std::to_string(frames), "--capture", folder, "--input", WriteBootSkipInput(disc)});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), static_cast<size_t>(frames));
    EXPECT_EQ(files.front(), "frame_000001.png");
    EXPECT_EQ(files.back(), "frame_000160.png");

    PICTURE first = ReadPng(folder + "/frame_000001.png");
    ASSERT_EQ(first.m_width, 640);
    ASSERT_EQ(first.m_height, 456);
    EXPECT_EQ(first.At(320, 228), 0u) << "the video is black until the first frame is presented";

    PICTURE last = ReadPng(folder + "/frame_000160.png");
    ASSERT_EQ(last.m_width, 640);
    ASSERT_EQ(last.m_height, 456);
    const uint32_t expected = ShownColour(40, 72, 136);
    int wrong = 0;
    for (int y = 0; y < last.m_height; ++y)
        for (int x = 0; x < last.m_width; ++x)
            wrong += last.At(x, y) != expected;
    EXPECT_EQ(wrong, 0) << "every pixel shows the main pass's clear, got " << std::hex << last.At(0, 0);
    std::filesystem::remove_all(folder);
}

TEST(Capture, EveryNthFrameAndAFolderThatCannotBeMade)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-every";
    MOONVALERUN run = RunMoonvale(disc, {"--frames", "9", "--capture", folder, "--capture-every", "4"});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"frame_000004.png", "frame_000008.png"}));
    std::filesystem::remove_all(folder);

    MOONVALERUN refused = RunMoonvale(disc, {"--frames", "2", "--capture", "/proc/version/frames"});
    EXPECT_EQ(refused.m_exitCode, 2) << refused.m_output;
    EXPECT_NE(refused.m_output.find("cannot use the capture folder"), std::string::npos) << refused.m_output;
}
