// Runs the game executable on a test disc made in a temporary folder and collects its exit code and its
// output (standard output and standard error together).
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

struct MOONVALERUN
{
    int m_exitCode = -1;
    std::string m_output;
};

// A disc folder that lives as long as the object; files are written below it on request.
class TESTDISC
{
public:
    TESTDISC();
    ~TESTDISC();
    TESTDISC(const TESTDISC&) = delete;
    TESTDISC& operator=(const TESTDISC&) = delete;

    void Write(const std::string& path, const std::string& contents);
    const std::string& Root() const { return m_root; }
    // The internal storage of the runs on this disc (a folder below the disc root, made by the first run).
    std::string Storage() const { return m_root + "/storage"; }

private:
    std::string m_root;
};

// How a run is made: headless or in a window on an X display, and what the test does while it runs.
struct MOONVALERUNOPTIONS
{
    bool m_headless = true;
    // DISPLAY for a windowed run (null: the test's own environment).
    const char* m_display = nullptr;
    // With `m_signalAfter` set, the signal is sent once the output contains that text.
    const char* m_signalAfter = nullptr;
    int m_signal = SIGTERM;
    // With `m_stop` set, the signal is sent once it turns true (a test that has seen what it waited for).
    const std::atomic<bool>* m_stop = nullptr;
    // Called about every 100 ms while the game runs, with its output so far.
    std::function<void(const std::string&)> m_whileRunning;
    // A run still going after this many milliseconds is killed (0: the usual time-out).
    int m_timeoutMs = 0;
};

// The boot screens hold the strap screen for up to 20 s unless a button skips it (from 1 s into the hold);
// the game's logo then takes 4 s (240 frames) while the managers load, also on a disc without the strap
// screen or the logo: BOOT_LOGO_FRAMES covers it.
// WriteBootSkipInput writes an input file below the disc that connects remote 1 at the first frame and
// presses and lets go of A at frames 100 and 101, and returns its path: a run with it (--input) is running
// by frame BOOT_SKIPPED_BY; `more` is appended to the file (its frames after 101). On the real clock (a window)
// a busy machine may reach the skippable hold after frame 100: `taps` of A, 30 frames apart, leave it room (four
// taps end at frame 191, and the run is then going by frame 191 + BOOT_LOGO_FRAMES at the latest).
constexpr int BOOT_LOGO_FRAMES = 250;
constexpr int BOOT_SKIPPED_BY = 150 + BOOT_LOGO_FRAMES;
std::string WriteBootSkipInput(TESTDISC& disc, const std::string& more = "", int taps = 1);

// Replaces a copied sample disc's "Init" and rendering scripts with ones that load no map and draw only a main
// pass (the disc's clear) and the GUI pass: for runs about the screens over the scene, with short frames.
void WriteSceneFreeScripts(TESTDISC& disc);

// The file a run's --capture writes for retrace `frame` into `folder`.
std::string FramePath(const std::string& folder, int frame);

// Runs moonvale --disc <disc> --headless plus the arguments. With `signalAfter` set, the signal is sent once
// the output contains that text.
MOONVALERUN RunMoonvale(const TESTDISC& disc, const std::vector<std::string>& arguments,
                        const char* signalAfter = nullptr, int signal = SIGTERM);
MOONVALERUN RunMoonvale(const TESTDISC& disc, const std::vector<std::string>& arguments,
                        const MOONVALERUNOPTIONS& options);

// The lines of `output` that contain each of `texts`, in that order; the first text not found after the
// previous one, or "" when all are in order.
std::string FirstOutOfOrder(const std::string& output, const std::vector<std::string>& texts);
