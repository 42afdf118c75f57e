// A drive fault during a headless run: the reading thread takes the screen and shows the disc message with
// the ROM font in the captured frames, gives it back when the disc returns, and a power press while the
// message stands shuts the console down.
#include <gtest/gtest.h>

#include <filesystem>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
// The fault episodes come before the boot screens, which a press at frame 200 then skips; the running game
// shows its clear colour from about 50 frames after the press and the logo's timeline, once its first screen
// has faded in from black (one second).
constexpr int SKIP_PRESS = 200;
constexpr int FRAMES = SKIP_PRESS + 140 + BOOT_LOGO_FRAMES;

// Light pixels: the ROM font's glyphs. Neither the black behind the message nor the renderer's clear has any.
int LightPixels(const PICTURE& picture)
{
    int light = 0;
    for (int y = 0; y < picture.m_height; ++y)
        for (int x = 0; x < picture.m_width; ++x)
        {
            uint32_t rgb = picture.At(x, y);
            light += (rgb >> 16 & 0xFF) >= 0x80 && (rgb >> 8 & 0xFF) >= 0x80 && (rgb & 0xFF) >= 0x80;
        }
    return light;
}

// The message: light glyphs on a black screen (the boot screens' pictures are light too, but not on black).
bool ShowsMessage(const PICTURE& picture)
{
    int black = 0;
    for (int y = 0; y < picture.m_height; ++y)
        for (int x = 0; x < picture.m_width; ++x)
            black += (picture.At(x, y) & 0xF0F0F0) == 0;
    return LightPixels(picture) > 0 && black > picture.m_width * picture.m_height * 9 / 10;
}

// Remote 1 connects at the first frame and skips the boot screens at SKIP_PRESS; `early` are lines for
// frames before it.
std::string SkipInput(TESTDISC& disc, const std::string& early)
{
    disc.Write("skip.txt", "1 1 connect\n" + early + std::to_string(SKIP_PRESS) + " 1 press A\n" +
                               std::to_string(SKIP_PRESS + 1) + " 1 release A\n");
    return disc.Root() + "/skip.txt";
}
} // namespace

TEST(DiscFaultScreen, CoverOpenShowsTheMessageAndTheRunRecovers)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-fault";
    MOONVALERUN run =
        RunMoonvale(disc, {"--frames", std::to_string(FRAMES), "--capture", folder, "--log", "error",
                           "--disc-fault", "cover-open@1:300", "--input", SkipInput(disc, "")});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_NE(run.m_output.find("WaitForDVDRead> NO DISK"), std::string::npos) << run.m_output;

    int messageFrame = 0;
    for (int frame = 1; frame <= FRAMES && messageFrame == 0; ++frame)
    {
        PICTURE picture = ReadPng(FramePath(folder, frame));
        ASSERT_FALSE(picture.Empty()) << "frame " << frame << " was not captured";
        if (ShowsMessage(picture))
            messageFrame = frame;
    }
    EXPECT_NE(messageFrame, 0) << "no captured frame shows the message";

    PICTURE last = ReadPng(FramePath(folder, FRAMES));
    ASSERT_FALSE(last.Empty());
    EXPECT_FALSE(ShowsMessage(last)) << "the message still stands at the last frame";
    EXPECT_EQ(last.At(last.m_width / 2, last.m_height / 2), ShownColour(40, 72, 136))
        << "the renderer has the screen back";
    std::filesystem::remove_all(folder);
}

TEST(DiscFaultScreen, TheMessageStandsInTheFramesOfTheEpisodeAndPowerShutsDown)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-standing";
    // The fault stands for the rest of the run: the frames go on only through the episode's own waits, and
    // only the frame limit's power press can end it. The first request, the Home menu's icon, comes before
    // the kernel listens to the power button; the second is a template's.
    MOONVALERUN run = RunMoonvale(
        disc, {"--frames", "30", "--capture", folder, "--log", "error", "--disc-fault", "cover-open@2:0"});
    EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"WaitForDVDRead> NO DISK", "OSShutdownSystem>"}), "")
        << run.m_output;
    PICTURE last = ReadPng(FramePath(folder, 30));
    ASSERT_FALSE(last.Empty()) << "the episode's frames were not captured";
    EXPECT_TRUE(ShowsMessage(last)) << "the message is on the screen when power is pressed";
    std::filesystem::remove_all(folder);
}

TEST(DiscFaultScreen, TheScriptedInputFileOpensAndClosesTheCover)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    std::string folder = disc.Root() + "-scripted";
    // The cover is open from the first frame to the 40th.
    const std::string input = SkipInput(disc, "1 disc cover-open\n40 disc ok\n");
    MOONVALERUN run = RunMoonvale(
        disc, {"--frames", std::to_string(FRAMES), "--capture", folder, "--log", "error", "--input", input});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_NE(run.m_output.find("WaitForDVDRead> NO DISK"), std::string::npos) << run.m_output;

    // The message stands from the first read after the cover opens until the cover closes at frame 40. (The
    // running game's first screen fades in from black under the pointer's arrow: the boot screens' frames are
    // the ones looked at.)
    int firstMessage = 0, lastMessage = 0;
    for (int frame = 1; frame <= SKIP_PRESS; ++frame)
    {
        PICTURE picture = ReadPng(FramePath(folder, frame));
        ASSERT_FALSE(picture.Empty()) << "frame " << frame << " was not captured";
        if (ShowsMessage(picture))
        {
            firstMessage = firstMessage ? firstMessage : frame;
            lastMessage = frame;
        }
    }
    EXPECT_NE(firstMessage, 0) << "no captured frame shows the message";
    EXPECT_LE(lastMessage, 41) << "the message outlived the closed cover";
    PICTURE last = ReadPng(FramePath(folder, FRAMES));
    ASSERT_FALSE(last.Empty());
    EXPECT_EQ(last.At(last.m_width / 2, last.m_height / 2), ShownColour(40, 72, 136))
        << "the renderer has the screen back";
    std::filesystem::remove_all(folder);
}
