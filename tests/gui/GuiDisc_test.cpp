// The sample disc's first screen, end to end: the game runs on a copy of the disc, headless with a scripted
// input file (and, under an X server, in a window driven by the mouse); the frames and the log show the
// clicked pictures, and that a remote going away outside a match shows no message. The game's GUI turns the
// remotes' pointers off outside the Home menu, so the screen is driven by the directions and A.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "app/XServer.h"
#include "DiscFrames.h"

namespace
{
// The screen's two pictures (GUI (0.3, 0.5) and (0.7, 0.5), a quarter of the screen wide) in the 640 x 456
// frames (the colours are read up and left of their centres, away from the cursor's arrow), and the colours
// of the swatch cells they show.
constexpr int LEFT_X = 192, RIGHT_X = 448, PICTURE_Y = 228;
constexpr int LEFT_SAMPLE_X = LEFT_X - 30, RIGHT_SAMPLE_X = RIGHT_X - 30, SAMPLE_Y = PICTURE_Y - 30;
const uint32_t GREEN = ShownColour(40, 200, 40);
const uint32_t BLUE = ShownColour(40, 40, 200);
const uint32_t YELLOW = ShownColour(200, 200, 40);

// Near-white pixels of the pointer's arrow in the box right of and below (x, y).
int ArrowPixels(const PICTURE& frame, int x, int y)
{
    int count = 0;
    for (int py = y; py < y + 30 && py < frame.m_height; ++py)
        for (int px = x; px < x + 20 && px < frame.m_width; ++px)
            count += Near(frame.At(px, py), ShownColour(250, 250, 250), 20);
    return count;
}

// The screen shows at about frame 380 (the boot screens skipped at 100) and fades in from black for a
// second; the map's camera is lent to its side view at about 560, so the checks come before that.
const char* INPUT_AFTER_BOOT = "450 1 press right\n"
                               "451 1 release right\n"
                               "460 1 press A\n"
                               "461 1 release A\n"
                               "490 1 disconnect\n"
                               "520 1 connect\n";
constexpr int CLICKED_FRAME = 470, MESSAGE_FRAME = 500, BACK_FRAME = 540, LAST_FRAME = 550;

MOONVALERUN RunScreen(TESTDISC& disc, const std::string& folder)
{
    return RunMoonvale(disc, {"--frames", std::to_string(LAST_FRAME), "--capture", folder, "--capture-every",
                              "10", "--log", "log", "--input", WriteBootSkipInput(disc, INPUT_AFTER_BOOT)});
}
} // namespace

TEST(GuiDisc, TheFocusedPictureIsClickedAndNoMessageShowsOutsideAMatch)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    const std::string folder = disc.Root() + "-gui-frames";
    MOONVALERUN run = RunScreen(disc, folder);
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(FirstOutOfOrder(run.m_output, {"Init screen shown", "right picture clicked"}), "") << run.m_output;
    EXPECT_EQ(run.m_output.find("left picture clicked"), std::string::npos);
    EXPECT_EQ(run.m_output.find("WiiRemoteDisconnected"), std::string::npos) << "no match: no message";

    const PICTURE before = ReadPng(FramePath(folder, 440));
    const PICTURE clicked = ReadPng(FramePath(folder, CLICKED_FRAME));
    const PICTURE message = ReadPng(FramePath(folder, MESSAGE_FRAME));
    const PICTURE back = ReadPng(FramePath(folder, BACK_FRAME));
    ASSERT_FALSE(before.Empty() || clicked.Empty() || message.Empty() || back.Empty());
    EXPECT_TRUE(Near(before.At(LEFT_SAMPLE_X, SAMPLE_Y), BLUE))
        << std::hex << before.At(LEFT_SAMPLE_X, SAMPLE_Y);
    EXPECT_TRUE(Near(before.At(RIGHT_SAMPLE_X, SAMPLE_Y), GREEN))
        << std::hex << before.At(RIGHT_SAMPLE_X, SAMPLE_Y);
    // The click on the right picture turned the left one yellow; the pointer is off, so no arrow moved there.
    EXPECT_TRUE(Near(clicked.At(LEFT_SAMPLE_X, SAMPLE_Y), YELLOW))
        << std::hex << clicked.At(LEFT_SAMPLE_X, SAMPLE_Y);
    EXPECT_TRUE(Near(clicked.At(RIGHT_SAMPLE_X, SAMPLE_Y), GREEN));
    EXPECT_EQ(ArrowPixels(clicked, RIGHT_X, PICTURE_Y), 0);
    // Remote 1 away and back outside a match: the pictures stay uncovered.
    EXPECT_TRUE(Near(message.At(LEFT_SAMPLE_X, SAMPLE_Y), YELLOW));
    EXPECT_TRUE(Near(message.At(RIGHT_SAMPLE_X, SAMPLE_Y), GREEN));
    EXPECT_TRUE(Near(back.At(LEFT_SAMPLE_X, SAMPLE_Y), YELLOW));
    EXPECT_TRUE(Near(back.At(RIGHT_SAMPLE_X, SAMPLE_Y), GREEN));

    // The same run again gives the same frames.
    const std::string again = disc.Root() + "-gui-frames-again";
    MOONVALERUN second = RunScreen(disc, again);
    ASSERT_EQ(second.m_exitCode, 0);
    for (int frame = 400; frame <= LAST_FRAME; frame += 10)
        EXPECT_EQ(Bytes(FramePath(folder, frame)), Bytes(FramePath(again, frame))) << frame;
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(again);
}

// The mouse's left button is remote 1's A: with the pointer off outside the Home menu, a click anywhere in the
// window clicks the picture that has the focus, the left one.
TEST(GuiDisc, AMouseClickInTheWindowClicksTheFocusedPicture)
{
    constexpr const char* XDOTOOL = "/usr/bin/xdotool";
    if (access(XVFB, X_OK) != 0 || access(XDOTOOL, X_OK) != 0)
        GTEST_SKIP() << "no X server can be started or driven: " << XVFB << " or " << XDOTOOL
                     << " is missing (packages xvfb and xdotool)";
    XSERVER server;
    if (!server.Running())
        GTEST_SKIP() << "no X server can be started: Xvfb did not come up";
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // The right picture's centre in the 640 x 480 window at the screen's top-left corner: not what is clicked.
    const std::string click = "DISPLAY=" + server.Name() + " " + XDOTOOL + " mousemove 448 240 click 1";
    bool clicked = false;
    int attempts = 0;
    MOONVALERUNOPTIONS options;
    options.m_headless = false;
    options.m_display = server.Name().c_str();
    options.m_signalAfter = "left picture clicked";
    // Once the screen is up, the mouse goes to the picture and clicks, again every look until the script ran
    // (a click the window did not take yet comes again).
    options.m_whileRunning = [&](const std::string& output)
    {
        if (clicked || output.find("Init screen shown") == std::string::npos)
            return;
        clicked = output.find("left picture clicked") != std::string::npos;
        if (!clicked && attempts++ < 100)
            std::system(click.c_str());
    };
    // The run ends as soon as the click script ran; the frame budget only leaves a loaded machine, whose
    // window shows fewer frames a second, time to reach the screen.
    MOONVALERUN run =
        RunMoonvale(disc, {"--frames", "4000", "--log", "log", "--input", WriteBootSkipInput(disc)}, options);
    EXPECT_NE(run.m_output.find("left picture clicked"), std::string::npos) << run.m_output;
    EXPECT_EQ(run.m_output.find("right picture clicked"), std::string::npos) << "the mouse points at nothing";
}
