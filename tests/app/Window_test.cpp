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
    std::string folder = disc.Root() + "-window-capture";
    std::string shot = disc.Root() + "-screen.xwd";
    bool taken = false;
    MOONVALERUNOPTIONS options;
    options.m_headless = false;
    options.m_display = server.Name().c_str();
    // Once the window has shown the scene for a while, dump the whole screen.
    options.m_whileRunning = [&](const std::string&)
    {
        if (taken || !std::filesystem::exists(folder + "/frame_000030.png"))
            return;
        std::string command = std::string(XWD) + " -root -silent -display " + server.Name() + " -out " + shot;
        taken = std::system(command.c_str()) == 0;
    };
    MOONVALERUN run = RunMoonvale(disc, {"--frames", "120", "--capture", folder}, options);
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(run.m_output.find("no display can be opened"), std::string::npos) << run.m_output;
    ASSERT_TRUE(taken) << "no screenshot was taken";

    PICTURE screen = ReadXwd(shot);
    PICTURE frame = ReadPng(folder + "/frame_000030.png");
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
