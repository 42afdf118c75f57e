// Under an X server (Xvfb) the game opens its window, and a screenshot of the screen shows in the window the
// same picture as the frames it captures. Skipped, saying why, when no X server can be started.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "MoonvaleRun.h"
#include "Pictures.h"

namespace
{
constexpr const char* XVFB = "/usr/bin/Xvfb";
constexpr const char* XWD = "/usr/bin/xwd";

// An Xvfb server on a display of its own for the length of the test.
class XSERVER
{
public:
    XSERVER()
    {
        for (int display = 90 + getpid() % 50; display < 200 && m_pid <= 0; display += 7)
        {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            if (std::filesystem::exists(socket))
                continue;
            m_name = ":" + std::to_string(display);
            m_pid = fork();
            if (m_pid == 0)
            {
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execl(XVFB, XVFB, m_name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!std::filesystem::exists(socket))
                Stop();
        }
    }
    ~XSERVER() { Stop(); }
    bool Running() const { return m_pid > 0; }
    const std::string& Name() const { return m_name; }

private:
    void Stop()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    pid_t m_pid = -1;
    std::string m_name;
};
} // namespace

TEST(Window, TheWindowShowsTheSamePictureAsTheCapture)
{
    if (access(XVFB, X_OK) != 0 || access(XWD, X_OK) != 0)
        GTEST_SKIP() << "no X server can be started: " << XVFB << " or " << XWD
                     << " is missing (packages xvfb and x11-apps)";
    XSERVER server;
    if (!server.Running())
        GTEST_SKIP() << "no X server can be started: Xvfb did not come up";

    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // Without the map and its moving actors the picture holds still, whichever frame the screenshot catches.
    disc.Write("data/scripts/init.lua", "Log(\"Init: no map\")\n");
    std::string folder = disc.Root() + "-window-capture";
    std::string shot = disc.Root() + "-screen.xwd";
    bool taken = false;
    MOONVALERUNOPTIONS options;
    options.m_headless = false;
    options.m_display = server.Name().c_str();
    // Once the window has shown the scene for a while, dump the whole screen.
    options.m_whileRunning = [&](const std::string&)
    {
        if (taken ||
            !std::filesystem::exists(folder + "/frame_000" + std::to_string(180 + BOOT_LOGO_FRAMES) + ".png"))
            return;
        std::string command = std::string(XWD) + " -root -silent -display " + server.Name() + " -out " + shot;
        taken = std::system(command.c_str()) == 0;
    };
    MOONVALERUN run = RunMoonvale(disc,
                                  {"--frames", std::to_string(240 + BOOT_LOGO_FRAMES), "--capture", folder,
                                   "--input", WriteBootSkipInput(disc)},
                                  options);
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(run.m_output.find("no display can be opened"), std::string::npos) << run.m_output;
    ASSERT_TRUE(taken) << "no screenshot was taken";

    PICTURE screen = ReadXwd(shot);
    PICTURE frame = ReadPng(folder + "/frame_000" + std::to_string(180 + BOOT_LOGO_FRAMES) + ".png");
    ASSERT_FALSE(screen.Empty());
    ASSERT_EQ(frame.m_width, 640);
    ASSERT_EQ(frame.m_height, 456);
    // The window sits at the screen's top-left corner: 640 x 480, the frame stretched to it (4:3 kept).
    int mismatches = 0;
    for (int gy = 1; gy < 8; ++gy)
        for (int gx = 1; gx < 8; ++gx)
        {
            int wx = gx * 640 / 8, wy = gy * 480 / 8;
            int fx = wx * 640 / 640, fy = wy * 456 / 480;
            if (screen.At(wx, wy) != frame.At(fx, fy))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0) << "screen " << std::hex << screen.At(320, 240) << " frame "
                             << frame.At(320, 228);
    EXPECT_EQ(screen.At(639, 479), frame.At(639, 455)) << "the picture fills the window to its corner";
    EXPECT_EQ(screen.At(640, 0), 0u) << "outside the window the screen stays black";
    EXPECT_EQ(screen.At(0, 480), 0u);
    std::filesystem::remove_all(folder);
    std::filesystem::remove(shot);
}

namespace
{
constexpr const char* PYTHON = "/usr/bin/python3";

// Moves the X server's pointer to (x, y) of its screen (the window sits at the top-left corner), through
// Xlib's XWarpPointer: the window receives the motion as a user's mouse would make it.
bool WarpPointer(const std::string& display, int x, int y)
{
    std::string script = "import ctypes; x = ctypes.cdll.LoadLibrary('libX11.so.6'); "
                         "x.XOpenDisplay.restype = ctypes.c_void_p; "
                         "x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]; "
                         "x.XDefaultRootWindow.restype = ctypes.c_ulong; "
                         "x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + "
                         "[ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2; "
                         "x.XFlush.argtypes = [ctypes.c_void_p]; "
                         "d = x.XOpenDisplay(b'" +
                         display + "'); x.XWarpPointer(d, 0, x.XDefaultRootWindow(d), 0, 0, 0, 0, " +
                         std::to_string(x) + ", " + std::to_string(y) + "); x.XFlush(d)";
    std::string command = std::string(PYTHON) + " -c \"" + script + "\"";
    return std::system(command.c_str()) == 0;
}

// The centre of the pixels of remote 1's pointer colour, or (-1, -1) when none shows.
void PointerCentre(const PICTURE& picture, int* x, int* y)
{
    const uint32_t colour = ShownColour(72, 152, 255);
    long sumX = 0, sumY = 0, count = 0;
    for (int py = 0; py < picture.m_height; ++py)
        for (int px = 0; px < picture.m_width; ++px)
            if (picture.At(px, py) == colour)
            {
                sumX += px;
                sumY += py;
                ++count;
            }
    *x = count ? static_cast<int>(sumX / count) : -1;
    *y = count ? static_cast<int>(sumY / count) : -1;
}
} // namespace

TEST(Window, MouseMotionInTheWindowMovesRemoteOnesPointerInTheHomeMenu)
{
    if (access(XVFB, X_OK) != 0 || access(PYTHON, X_OK) != 0)
        GTEST_SKIP() << "no X server can be started or driven: " << XVFB << " or " << PYTHON
                     << " is missing (packages xvfb and python3)";
    XSERVER server;
    if (!server.Running())
        GTEST_SKIP() << "no X server can be started: Xvfb did not come up";

    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // The pointer needs no scene: without the map and the passes into textures each real-time frame is short,
    // so the frames checked come soon after each move.
    WriteSceneFreeScripts(disc);
    std::string folder = disc.Root() + "-window-pointer";
    // Window points (640 x 480) where the mouse goes, and the frames after each move.
    struct MOVE
    {
        int m_x, m_y;
        int m_afterFrame;
        int m_checkFrame;
    };
    constexpr int B = BOOT_LOGO_FRAMES;
    const MOVE moves[] = {{200, 160, 215 + B, 250 + B}, {440, 330, 265 + B, 300 + B}};
    int next = 0;
    bool warped = true;
    MOONVALERUNOPTIONS options;
    options.m_headless = false;
    options.m_display = server.Name().c_str();
    // The mouse is sent to each place again every time the run is looked at, from the move's frame until its
    // checked frame is written: a motion the window has not taken yet (it may still be settling) comes again.
    auto written = [&](int frame) {
        return std::filesystem::exists(folder + "/frame_000" + std::to_string(frame) + ".png");
    };
    options.m_whileRunning = [&](const std::string&)
    {
        if (next < 2 && written(moves[next].m_afterFrame))
            ++next;
        if (next > 0 && !written(moves[next - 1].m_checkFrame))
            warped = WarpPointer(server.Name(), moves[next - 1].m_x, moves[next - 1].m_y) && warped;
    };
    MOONVALERUN run =
        RunMoonvale(disc,
                    {"--frames", std::to_string(320 + B), "--capture", folder, "--log", "info", "--input",
                     WriteBootSkipInput(disc, std::to_string(200 + B) + " 1 press home\n" +
                                                  std::to_string(201 + B) + " 1 release home\n")},
                    options);
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    ASSERT_TRUE(warped && next == 2) << "the pointer was not moved";
    EXPECT_NE(run.m_output.find("START HBM"), std::string::npos) << run.m_output;
    for (const MOVE& move : moves)
    {
        SCOPED_TRACE(move.m_checkFrame);
        PICTURE frame = ReadPng(folder + "/frame_000" + std::to_string(move.m_checkFrame) + ".png");
        ASSERT_FALSE(frame.Empty());
        int x = 0, y = 0;
        PointerCentre(frame, &x, &y);
        // The arrow hangs down and to the right of its tip, which is where the mouse is (480 window rows are
        // the picture's 456).
        const int tipY = move.m_y * 456 / 480;
        EXPECT_GT(x, move.m_x);
        EXPECT_LT(x, move.m_x + 20);
        EXPECT_GT(y, tipY);
        EXPECT_LT(y, tipY + 35);
    }
    std::filesystem::remove_all(folder);
}
