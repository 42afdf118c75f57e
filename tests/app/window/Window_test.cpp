// Under an X server (Xvfb) the game opens its window, and a screenshot of the screen shows in the window the
// same picture as the frames it captures. Skipped, saying why, when no X server can be started.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/MoonvaleRun.h"
#include "app/Pictures.h"
#include "app/XServer.h"

namespace
{
constexpr const char* XWD = "/usr/bin/xwd";
// Taps of A that skip the strap screen on the real clock (see WriteBootSkipInput).
constexpr int WINDOW_BOOT_TAPS = 4;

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
        if (taken || !std::filesystem::exists(FramePath(folder, 180 + BOOT_LOGO_FRAMES)))
            return;
        std::string command = std::string(XWD) + " -root -silent -display " + server.Name() + " -out " + shot;
        taken = std::system(command.c_str()) == 0;
    };
    MOONVALERUN run = RunMoonvale(disc,
                                  {"--frames", std::to_string(240 + BOOT_LOGO_FRAMES), "--capture", folder,
                                   "--input", WriteBootSkipInput(disc, "", WINDOW_BOOT_TAPS)},
                                  options);
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    EXPECT_EQ(run.m_output.find("no display can be opened"), std::string::npos) << run.m_output;
    ASSERT_TRUE(taken) << "no screenshot was taken";

    PICTURE screen = ReadXwd(shot);
    PICTURE frame = ReadPng(FramePath(folder, 180 + BOOT_LOGO_FRAMES));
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
    auto written = [&](int frame) { return std::filesystem::exists(FramePath(folder, frame)); };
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
                     WriteBootSkipInput(disc,
                                        std::to_string(200 + B) + " 1 press home\n" +
                                            std::to_string(201 + B) + " 1 release home\n",
                                        WINDOW_BOOT_TAPS)},
                    options);
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    ASSERT_TRUE(warped && next == 2) << "the pointer was not moved";
    EXPECT_NE(run.m_output.find("START HBM"), std::string::npos) << run.m_output;
    for (const MOVE& move : moves)
    {
        SCOPED_TRACE(move.m_checkFrame);
        PICTURE frame = ReadPng(FramePath(folder, move.m_checkFrame));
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

namespace
{
// Xlib and its test extension, loaded when a test needs them (the tests do not link the X libraries): moves
// the server's pointer with XWarpPointer and presses keys and buttons as a keyboard and a mouse do
// (XTestFakeKeyEvent, XTestFakeButtonEvent), each done when the call returns (the server has taken it).
class XINPUT
{
public:
    explicit XINPUT(const std::string& display)
    {
        m_library = dlopen("libX11.so.6", RTLD_NOW);
        m_test = dlopen("libXtst.so.6", RTLD_NOW);
        if (!m_library || !m_test)
            return;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(m_library, "XOpenDisplay"));
        m_root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(m_library, "XDefaultRootWindow"));
        m_warp = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, int, int, unsigned, unsigned,
                                          int, int)>(dlsym(m_library, "XWarpPointer"));
        m_keycode =
            reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(m_library, "XKeysymToKeycode"));
        m_key = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
            dlsym(m_test, "XTestFakeKeyEvent"));
        m_button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
            dlsym(m_test, "XTestFakeButtonEvent"));
        m_sync = reinterpret_cast<int (*)(void*, int)>(dlsym(m_library, "XSync"));
        m_close = reinterpret_cast<int (*)(void*)>(dlsym(m_library, "XCloseDisplay"));
        if (open && m_root && m_warp && m_keycode && m_key && m_button && m_sync && m_close)
            m_display = open(display.c_str());
    }
    ~XINPUT()
    {
        if (m_display)
            m_close(m_display);
        if (m_test)
            dlclose(m_test);
        if (m_library)
            dlclose(m_library);
    }
    bool Ready() const { return m_display != nullptr; }
    void MoveTo(int x, int y)
    {
        m_warp(m_display, 0, m_root(m_display), 0, 0, 0, 0, x, y);
        m_sync(m_display, 0);
    }
    // Presses (or lets go of) a mouse button: 1 the left one.
    void Button(unsigned button, bool press)
    {
        m_button(m_display, button, press ? 1 : 0, 0);
        m_sync(m_display, 0);
    }
    // Presses (or lets go of) the key of an X key symbol.
    void Key(unsigned long keysym, bool press)
    {
        m_key(m_display, m_keycode(m_display, keysym), press ? 1 : 0, 0);
        m_sync(m_display, 0);
    }

private:
    void* m_library = nullptr;
    void* m_test = nullptr;
    void* m_display = nullptr;
    unsigned long (*m_root)(void*) = nullptr;
    int (*m_warp)(void*, unsigned long, unsigned long, int, int, unsigned, unsigned, int, int) = nullptr;
    unsigned char (*m_keycode)(void*, unsigned long) = nullptr;
    int (*m_key)(void*, unsigned, int, unsigned long) = nullptr;
    int (*m_button)(void*, unsigned, int, unsigned long) = nullptr;
    int (*m_sync)(void*, int) = nullptr;
    int (*m_close)(void*) = nullptr;
};

// The machine's processor time so far, in the kernel's ticks: all of it, and what the host of this virtual
// machine took for itself (the "steal" of /proc/stat's first line); zeros where it cannot be read.
struct PROCESSORTIME
{
    unsigned long long m_total = 0, m_stolen = 0;
};

PROCESSORTIME ProcessorTimeNow()
{
    PROCESSORTIME now;
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    for (int field = 0; field < 8 && stat; ++field)
    {
        unsigned long long ticks = 0;
        stat >> ticks;
        now.m_total += ticks;
        if (field == 7)
            now.m_stolen = ticks;
    }
    return now;
}

double SecondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The cases that time the way from the X server's input to the frames shown: an X server and its input, or
// skipped with the reason.
class WindowTiming : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef KORVAN_SANITIZE
        GTEST_SKIP()
            << "frame timing is measured in the normal build: the sanitizer build runs several times slower";
#endif
        if (access(XVFB, X_OK) != 0)
            GTEST_SKIP() << "no X server can be started: " << XVFB << " is missing (package xvfb)";
        m_server = std::make_unique<XSERVER>();
        if (!m_server->Running())
            GTEST_SKIP() << "no X server can be started: Xvfb did not come up";
        m_input = std::make_unique<XINPUT>(m_server->Name());
        if (!m_input->Ready())
            GTEST_SKIP()
                << "the X server cannot be driven: libX11.so.6 or libXtst.so.6 cannot be loaded or opened";
    }
    // A run of the game in a window on the test's X server.
    MOONVALERUN RunInWindow(const TESTDISC& disc, const std::vector<std::string>& arguments)
    {
        MOONVALERUNOPTIONS options;
        options.m_headless = false;
        options.m_display = m_server->Name().c_str();
        return RunMoonvale(disc, arguments, options);
    }

    std::unique_ptr<XSERVER> m_server;
    std::unique_ptr<XINPUT> m_input;
};

// Sees each frame of a run's capture folder as the retrace writes it, from frame 1 to the last of `appeared`:
// notes the time it appeared and calls `seen` with it, on a thread of its own until Stop.
class FRAMEWATCHER
{
public:
    FRAMEWATCHER(const std::string& folder, std::vector<double>* appeared, std::function<void(int)> seen)
        : m_thread(
              [this, folder, appeared, seen]
              {
                  for (int next = 1; m_running && next < static_cast<int>(appeared->size());)
                  {
                      if (!std::filesystem::exists(FramePath(folder, next)))
                      {
                          std::this_thread::sleep_for(std::chrono::microseconds(300));
                          continue;
                      }
                      (*appeared)[next] = SecondsNow();
                      seen(next++);
                  }
              })
    {
    }
    ~FRAMEWATCHER() { Stop(); }
    void Stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};
} // namespace

// From a mouse move sent to the window to the first frame shown whose Home menu pointer is there: at most two
// frames at 60 Hz wherever in the frame the move comes, on every move. A watcher sees each frame as the retrace
// writes it (the capture of every frame) and moves the mouse 0, 4, 8 or 12 ms after one appears, in turn
// between two places; the delay is the time from the move (the X server has moved its pointer) to the
// appearance of the first frame that shows the pointer at its new place. Frames or events queued up between
// the input and the display would add a frame or more to every move at some point of the frame; a frame that
// does not fit its retrace adds one to the moves that wait for it.
class WindowPointer : public WindowTiming
{
protected:
    static constexpr int MOVES = 24;

    // The delays of the moves in frames, in the order made; empty (with the test's failure) when a run went
    // wrong. `scene`: the sample disc's first screen over its 3-D map behind the menu, else the disc's clear.
    std::vector<double> PointerDelays(bool scene)
    {
        TESTDISC disc;
        CopySampleDisc(disc.Root());
        if (!scene)
            WriteSceneFreeScripts(disc);
        const std::string folder = disc.Root() + "-window-latency";
        constexpr int B = BOOT_LOGO_FRAMES;
        constexpr int FIRST_MOVE = 240 + B;
        constexpr int MOVE_EVERY = 9;
        const int places[2][2] = {{200, 160}, {440, 330}};
        // When each frame appeared, and when and after which frame each move was made.
        std::vector<double> appeared(FIRST_MOVE + MOVES * MOVE_EVERY + 40, 0.0);
        double movedAt[MOVES] = {};
        int movedAfter[MOVES] = {};
        int move = 0;
        FRAMEWATCHER watcher(folder, &appeared,
                             [&](int frame)
                             {
                                 if (move == MOVES || frame < FIRST_MOVE + move * MOVE_EVERY)
                                     return;
                                 // At four points of the frame in turn: the delay depends on where in the
                                 // frame the move comes.
                                 std::this_thread::sleep_for(std::chrono::milliseconds(move % 4 * 4));
                                 m_input->MoveTo(places[move % 2][0], places[move % 2][1]);
                                 movedAt[move] = SecondsNow();
                                 movedAfter[move] = frame;
                                 ++move;
                             });
        MOONVALERUN run = RunInWindow(
            disc, {"--frames", std::to_string(appeared.size() - 10), "--capture", folder, "--input",
                   WriteBootSkipInput(disc,
                                      std::to_string(200 + B) + " 1 press home\n" + std::to_string(201 + B) +
                                          " 1 release home\n",
                                      WINDOW_BOOT_TAPS)});
        watcher.Stop();
        EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
        std::vector<double> delays;
        for (int move = 0; move < MOVES && run.m_exitCode == 0; ++move)
        {
            SCOPED_TRACE(move);
            EXPECT_GT(movedAfter[move], 0) << "the mouse was not moved";
            const int x = places[move % 2][0], tipY = places[move % 2][1] * 456 / 480;
            int shownIn = 0;
            for (int frame = movedAfter[move]; movedAfter[move] > 0 && frame < movedAfter[move] + MOVE_EVERY &&
                                               !shownIn;
                 ++frame)
            {
                PICTURE picture = ReadPng(FramePath(folder, frame));
                int px = 0, py = 0;
                PointerCentre(picture, &px, &py);
                if (px > x && px < x + 20 && py > tipY && py < tipY + 35)
                    shownIn = frame;
            }
            EXPECT_GT(shownIn, 0) << "the pointer did not come to the mouse within " << MOVE_EVERY << " frames";
            if (shownIn == 0)
                return {};
            delays.push_back((appeared[shownIn] - movedAt[move]) * 60.0);
        }
        std::filesystem::remove_all(folder);
        return delays;
    }

    // Every move within two frames, in one of up to three runs: a busy moment of the machine (the X server's
    // software drawing holding the window's thread) can hold up a move, and a run is measured again when one
    // of its moves was late. Where the host of a virtual machine took more than a fiftieth of the processors
    // in every late run, nothing is measured of the program: the case is skipped, saying so.
    void HoldEveryMoveToTwoFrames(bool scene)
    {
        constexpr int RUNS = 3;
        constexpr double STOLEN_AT_MOST = 0.02;
        std::vector<double> delays;
        bool lateOnAFreeMachine = false;
        double stolenLeast = 1.0;
        for (int run = 0; run < RUNS; ++run)
        {
            const PROCESSORTIME before = ProcessorTimeNow();
            delays = PointerDelays(scene);
            const PROCESSORTIME after = ProcessorTimeNow();
            ASSERT_EQ(delays.size(), static_cast<size_t>(MOVES));
            const double stolen = after.m_total > before.m_total
                                      ? double(after.m_stolen - before.m_stolen) / (after.m_total - before.m_total)
                                      : 0.0;
            std::string shown;
            int late = 0;
            for (double frames : delays)
            {
                shown += " " + std::to_string(frames).substr(0, 4);
                late += frames > 2.0 ? 1 : 0;
            }
            std::printf("pointer delay in frames (60 Hz), each move:%s; worst %.2f, %d of %d above 2; "
                        "%.1f %% of the processors taken by the host\n",
                        shown.c_str(), *std::max_element(delays.begin(), delays.end()), late, MOVES,
                        100.0 * stolen);
            if (late == 0)
                return;
            lateOnAFreeMachine = lateOnAFreeMachine || stolen <= STOLEN_AT_MOST;
            stolenLeast = std::min(stolenLeast, stolen);
        }
        if (!lateOnAFreeMachine)
            GTEST_SKIP() << "the machine's host took " << 100.0 * stolenLeast
                         << " % of the processors or more in every run: the frames' times say nothing";
        for (int move = 0; move < MOVES; ++move)
            EXPECT_LE(delays[move], 2.0) << "move " << move << ", " << move % 4 * 4
                                         << " ms after a frame appeared";
    }
};

TEST_F(WindowPointer, ThePointerFollowsTheMouseWithinTwoFramesOnEveryMove)
{
    // The Home menu over the disc's clear: the frames are short, so what is measured is the way from the
    // mouse to the screen.
    HoldEveryMoveToTwoFrames(false);
}

TEST_F(WindowPointer, OverTheThreeDSceneThePointerFollowsTheMouseWithinTwoFramesOnEveryMove)
{
    // The Home menu over the first screen and its 3-D map: each frame draws the scene, so it must fit its
    // retrace on the tile threads for the pointer to keep up.
    HoldEveryMoveToTwoFrames(true);
}

namespace
{
// True when more than a fifth of the picture differs from `before` by more than 48 in a colour: the Home menu
// has come over the screen.
bool MenuCameOver(const PICTURE& before, const PICTURE& now)
{
    if (before.Empty() || now.Empty() || before.m_width != now.m_width || before.m_height != now.m_height)
        return false;
    long changed = 0;
    for (int y = 0; y < now.m_height; ++y)
        for (int x = 0; x < now.m_width; ++x)
        {
            const uint32_t a = before.At(x, y), b = now.At(x, y);
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 48)
                {
                    ++changed;
                    break;
                }
        }
    return changed * 5 > long(now.m_width) * now.m_height;
}
} // namespace

// The Home menu after its key: a headless run shows it some frames after a scripted press; the window shows
// it after the Home key no later than that plus the key's way to the screen (two frames, as for the pointer):
// the first frame that reads the key shows within two frames, and the menu needs the headless run's frames
// after that one. Two openings, the menu closed between them by a click of the left button on its "Back",
// and no error logged on the way.
TEST_F(WindowTiming, TheHomeMenuShowsAfterItsKeyWithinTwoFramesMoreThanHeadlessAndAClickOnBackClosesIt)
{
    TESTDISC disc;
    CopySampleDisc(disc.Root());
    WriteSceneFreeScripts(disc);
    constexpr int B = BOOT_LOGO_FRAMES;
    constexpr int PRESS = 240 + B;
    constexpr int LOOK = 60;

    // Headless: Home pressed at retrace PRESS.
    const std::string headless = disc.Root() + "-home-headless";
    std::filesystem::create_directories(headless);
    MOONVALERUN reference =
        RunMoonvale(disc, {"--frames", std::to_string(PRESS + LOOK), "--capture", headless, "--input",
                           WriteBootSkipInput(disc, std::to_string(PRESS) + " 1 press home\n" +
                                                        std::to_string(PRESS + 1) + " 1 release home\n")});
    ASSERT_EQ(reference.m_exitCode, 0) << reference.m_output;
    int headlessFrames = 0;
    const PICTURE beforeHeadless = ReadPng(FramePath(headless, PRESS));
    for (int frame = PRESS + 1; frame <= PRESS + LOOK && !headlessFrames; ++frame)
        if (MenuCameOver(beforeHeadless, ReadPng(FramePath(headless, frame))))
            headlessFrames = frame - PRESS;
    ASSERT_GT(headlessFrames, 0) << "the headless run never showed the Home menu";
    std::filesystem::remove_all(headless);

    // The window: Home, a click on "Back" (its button's middle, 320 x 137 of the frame's 640 x 456), Home
    // again, each let go of two frames later; the openings timed.
    const std::string folder = disc.Root() + "-home-window";
    constexpr int KEYS = 3, KEY_EVERY = 90, CLICK = 1;
    std::vector<double> appeared(PRESS + KEYS * KEY_EVERY + 20, 0.0);
    double pressedAt[KEYS] = {};
    int pressedAfter[KEYS] = {};
    constexpr unsigned long HOME_KEYSYM = 0xFF50;
    int key = 0;
    FRAMEWATCHER watcher(folder, &appeared,
                         [&](int frame)
                         {
                             if (key < KEYS && frame == PRESS + key * KEY_EVERY)
                             {
                                 // At a different point of the frame each time.
                                 std::this_thread::sleep_for(std::chrono::milliseconds(key * 5));
                                 if (key == CLICK)
                                 {
                                     m_input->MoveTo(320, 137 * 480 / 456);
                                     m_input->Button(1, true);
                                 }
                                 else
                                     m_input->Key(HOME_KEYSYM, true);
                                 pressedAt[key] = SecondsNow();
                                 pressedAfter[key] = frame;
                             }
                             if (key < KEYS && frame == PRESS + key * KEY_EVERY + 2)
                             {
                                 if (key == CLICK)
                                     m_input->Button(1, false);
                                 else
                                     m_input->Key(HOME_KEYSYM, false);
                                 ++key;
                             }
                         });
    MOONVALERUN run = RunInWindow(disc, {"--frames", std::to_string(appeared.size() - 10), "--capture",
                                         folder, "--input", WriteBootSkipInput(disc, "", WINDOW_BOOT_TAPS)});
    watcher.Stop();
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;

    EXPECT_EQ(run.m_output.find("[error]"), std::string::npos) << run.m_output;
    ASSERT_GT(pressedAfter[CLICK], 0) << "the button was not pressed";
    const PICTURE withoutMenu = ReadPng(FramePath(folder, pressedAfter[0]));
    bool closed = false;
    for (int frame = pressedAfter[CLICK] + 1; frame <= pressedAfter[CLICK] + LOOK && !closed; ++frame)
        closed = !MenuCameOver(withoutMenu, ReadPng(FramePath(folder, frame)));
    EXPECT_TRUE(closed) << "the click on Back left the Home menu open";

    std::string delays;
    for (int key : {0, 2})
    {
        SCOPED_TRACE(key);
        ASSERT_GT(pressedAfter[key], 0) << "the key was not pressed";
        const PICTURE before = ReadPng(FramePath(folder, pressedAfter[key]));
        int shownIn = 0;
        for (int frame = pressedAfter[key] + 1; frame <= pressedAfter[key] + LOOK && !shownIn; ++frame)
            if (MenuCameOver(before, ReadPng(FramePath(folder, frame))))
                shownIn = frame;
        ASSERT_GT(shownIn, 0) << "the window never showed the Home menu after its key";
        const double frames = (appeared[shownIn] - pressedAt[key]) * 60.0;
        delays += " " + std::to_string(frames).substr(0, 4);
        EXPECT_LE(frames, headlessFrames - 1 + 2.0)
            << "headless the menu shows " << headlessFrames << " frames after its press";
    }
    std::printf("Home menu after its key, frames (60 Hz):%s; headless %d after the press\n", delays.c_str(),
                headlessFrames);
    std::filesystem::remove_all(folder);
}

// A resize redraws at once and the picture goes on following the game at the new size, scaled with its aspect
// kept: after the window is made 1000 x 700, each mouse move shows in a screenshot taken 150 ms later, the
// Home menu's pointer where the mouse is, the picture 933 x 700 between black bars.
TEST(Window, AfterAResizeThePictureFollowsAtOnceScaledWithItsAspectKept)
{
#ifdef KORVAN_SANITIZE
    GTEST_SKIP()
        << "frame timing is measured in the normal build: the sanitizer build runs several times slower";
#endif
    constexpr const char* XDOTOOL = "/usr/bin/xdotool";
    if (access(XVFB, X_OK) != 0 || access(XWD, X_OK) != 0 || access(XDOTOOL, X_OK) != 0)
        GTEST_SKIP() << "no X server can be started or driven: " << XVFB << ", " << XWD << " or " << XDOTOOL
                     << " is missing (packages xvfb, x11-apps and xdotool)";
    XSERVER server;
    if (!server.Running())
        GTEST_SKIP() << "no X server can be started: Xvfb did not come up";
    XINPUT pointer(server.Name());
    if (!pointer.Ready())
        GTEST_SKIP()
            << "the X server cannot be driven: libX11.so.6 or libXtst.so.6 cannot be loaded or opened";

    TESTDISC disc;
    CopySampleDisc(disc.Root());
    // The whole sample disc: its scene makes long frames, where a window that waits for the game falls
    // behind.
    const std::string folder = disc.Root() + "-window-resize";
    constexpr int B = BOOT_LOGO_FRAMES;
    // Screen points of the mouse in the resized window (at the screen's corner): 33 px of bar, then the
    // picture at 700 / 480 of the logical size.
    const int places[3][2] = {{300, 250}, {700, 500}, {450, 150}};
    bool resized = false;
    int shots = 0;
    std::atomic<bool> running{true};
    std::thread driver(
        [&]
        {
            // From frame 240 the captures are looked at until one shows the Home menu's pointer: on a busy
            // machine the menu may take a while to open after its key.
            bool menuShown = false;
            for (int frame = 240 + B; running && !menuShown && frame < 400 + B;)
            {
                const std::string capture = FramePath(folder, frame);
                const std::string after = FramePath(folder, frame + 10);
                if (!std::filesystem::exists(after))
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                int x = 0, y = 0;
                PointerCentre(ReadPng(capture), &x, &y);
                menuShown = x >= 0;
                frame += 10;
            }
            if (!running || !menuShown)
                return;
            std::string command = "DISPLAY=" + server.Name() + " " + XDOTOOL +
                                  " search --name Moonvale windowsize %@ 1000 700 >/dev/null 2>&1";
            resized = std::system(command.c_str()) == 0;
            for (int i = 0; i < 3 && running; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                pointer.MoveTo(places[i][0], places[i][1]);
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                std::string shot = std::string(XWD) + " -root -silent -display " + server.Name() + " -out " +
                                   folder + "-shot" + std::to_string(i) + ".xwd";
                shots += std::system(shot.c_str()) == 0 ? 1 : 0;
            }
        });
    MOONVALERUNOPTIONS options;
    options.m_headless = false;
    options.m_display = server.Name().c_str();
    MOONVALERUN run = RunMoonvale(disc,
                                  {"--frames", std::to_string(420 + B), "--capture", folder,
                                   "--capture-every", "10", "--input",
                                   WriteBootSkipInput(disc,
                                                      std::to_string(200 + B) + " 1 press home\n" +
                                                          std::to_string(201 + B) + " 1 release home\n",
                                                      WINDOW_BOOT_TAPS)},
                                  options);
    running = false;
    driver.join();
    ASSERT_EQ(run.m_exitCode, 0) << run.m_output;
    ASSERT_TRUE(resized) << "the window was not resized (or the Home menu's pointer never showed)";
    ASSERT_EQ(shots, 3) << "the screenshots were not taken";
    const double scale = 700.0 / 480.0;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        PICTURE screen = ReadXwd(folder + "-shot" + std::to_string(i) + ".xwd");
        ASSERT_FALSE(screen.Empty());
        EXPECT_EQ(screen.At(10, 350), 0u) << "the bar left of the picture";
        EXPECT_EQ(screen.At(990, 350), 0u) << "the bar right of the picture";
        EXPECT_NE(screen.At(40, 350), 0u) << "the picture starts after the bar";
        EXPECT_NE(screen.At(960, 350), 0u) << "the picture ends before the bar";
        EXPECT_EQ(screen.At(500, 720), 0u) << "below the window";
        int x = 0, y = 0;
        PointerCentre(screen, &x, &y);
        EXPECT_GT(x, places[i][0]);
        EXPECT_LT(x, places[i][0] + 20 * scale);
        EXPECT_GT(y, places[i][1]);
        EXPECT_LT(y, places[i][1] + 35 * scale);
        std::filesystem::remove(folder + "-shot" + std::to_string(i) + ".xwd");
    }
    std::filesystem::remove_all(folder);
}

// Where no real display can be opened (no X server, or SDL's off-screen, dummy or evdev driver that shows
// nothing), a run without --headless says so in one line and runs headless: its clock steps by a sixtieth
// each frame.
TEST(Window, WithoutARealDisplayTheRunSaysSoInOneLineAndRunsHeadless)
{
    TESTDISC disc;
    disc.Write("SKU_NOE", "");
    disc.Write("data/scripts/config.lua", "-- config\n");
    disc.Write("data/scripts/init.lua", "WaitFrames(3)\nLog(string.format(\"step %.6f\", GetTimeElapsed()))\n"
                                        "Quit()\n");
    const char* drivers[] = {"offscreen", "dummy", "evdev", nullptr};
    for (const char* driver : drivers)
    {
        SCOPED_TRACE(driver ? driver : "no driver asked for, no display");
        std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (driver)
            setenv("SDL_VIDEODRIVER", driver, 1);
        MOONVALERUNOPTIONS options;
        options.m_headless = false;
        MOONVALERUN run = RunMoonvale(disc, {"--frames", "600", "--log", "log"}, options);
        unsetenv("SDL_VIDEODRIVER");
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        EXPECT_EQ(run.m_exitCode, 0) << run.m_output;
        size_t line = run.m_output.find("no display can be opened");
        ASSERT_NE(line, std::string::npos) << run.m_output;
        EXPECT_NE(run.m_output.find("running headless\n", line), std::string::npos) << run.m_output;
        EXPECT_EQ(run.m_output.find("no display can be opened", line + 1), std::string::npos);
        EXPECT_NE(run.m_output.find("step 0.016667"), std::string::npos) << run.m_output;
    }
}
