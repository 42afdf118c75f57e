// The sample disc's demo match headless, software GX on one thread, in a child process on a copy of the disc,
// each run on a new storage (so that every run is dealt the same questions). A watcher thread in the child
// reads the process's processor time (every thread, user and system) at two retraces and reports the time a
// frame between them, so that start-up, loading and the screens before are left out:
// - "Question/frame": the busiest question screen, the haze question (the question, four answers, the points
//   and time bars, the players' panels, the hint, and its clip decoded and drawn into the film picture every
//   frame). "of_frame" is its share of a 60 Hz frame (aim under 0.25).
// - "TextQuestion/frame": the question before it, the same screen without a clip: the clip's part is the
//   difference.
// - "Empty/frame": the reference beside them, the same disc showing the empty screen over no map.
// - "Demo/whole": the whole demo, from its first frame to the final score (frame 21,000).
// "demo_fps" and "demo_ms": the run's frames a second of processor time and its milliseconds a frame from its
// start, loading included: over the whole demo for Demo/whole (the boot screens, the first screen over the map,
// the menus, the lobby, four rounds and the final score), to the measured screen for the question runs. The
// ratio of the question frame over the empty one is printed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "app/App.h"
#include "gx/GXHost.h"
#include "host/HostShell.h"
#include "vi/VI.h"

namespace
{
// With a new storage the demo shows the haze question from about frame 6,350, its clip decoded every frame
// until the first buzz-in covers it at about frame 6,540.
constexpr int QUESTION_FROM = 6365;
constexpr int QUESTION_TO = 6530;
// The question before it, four answers and no clip, is on screen from about frame 5,100 to 5,610.
constexpr int TEXT_FROM = 5300;
constexpr int TEXT_TO = 5465;
// The empty screen: the boot screens are skipped at frame 101 and their logo runs to about frame 400.
constexpr int EMPTY_FROM = 450;
constexpr int EMPTY_TO = 1050;
// The demo shows its final score at about frame 20,000 and the demo's test stops it at 21,000.
constexpr int DEMO_FRAMES = 21000;
constexpr double FRAME_60HZ = 1.0 / 60.0;

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A copy of the sample disc in a temporary folder (empty when it cannot be made).
std::string DiscCopy()
{
    char name[] = "/tmp/korvan-question-bench-XXXXXX";
    if (!mkdtemp(name))
        return std::string();
    const std::string root = name;
    std::filesystem::copy(KORVAN_SAMPLE_DISC, root, std::filesystem::copy_options::recursive);
    return root;
}

// A copy whose first script shows the empty screen over no map, with the clear and the GUI's pass only.
std::string EmptyScreenDisc()
{
    const std::string root = DiscCopy();
    if (root.empty())
        return root;
    WriteText(root + "/data/scripts/init.lua", "gui.Screen = \"_empty_screen_base\"\n");
    WriteText(root + "/data/scripts/renderer/default.lua",
              "renderer.CreateRenderPass(\"main\")\nrenderer.main.RenderFlag = 1\n"
              "renderer.main.UseAppBackgroundColor = false\n"
              "renderer.main.BackgroundColor = CreateRgb(18, 24, 52)\n"
              "renderer.CreateRenderPass(\"gui\")\nrenderer.gui.RenderFlag = 18\n"
              "renderer.gui.CameraName = \"guicam\"\nrenderer.gui.EraseOnStart = false\n");
    WriteText(root + "/boot.txt", "1 1 connect\n100 1 press A\n101 1 release A\n");
    return root;
}

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

struct MEASURE
{
    // Processor seconds a frame between the two retraces; negative when the run failed.
    double m_frame = -1.0;
    // Processor seconds of the whole run.
    double m_run = -1.0;
};

// One headless run to just past retrace `to` in a child process on one drawing thread, on a new storage below
// the disc: the processor time a frame between retraces `from` and `to`, read by a watcher thread (it sleeps a
// millisecond between looks; its own share is far below the frames'). Processor time, not wall time: the
// figure holds on a machine that others load too.
MEASURE MeasuredRun(const std::string& disc, const std::string& input, int from, int to)
{
    MEASURE result;
    const std::string storage = disc + "/storage";
    std::filesystem::remove_all(storage);
    int report[2];
    if (pipe(report) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0)
    {
        close(report[0]);
        std::vector<std::string> words = {"moonvale", "--disc", disc, "--storage", storage, "--headless",
                                          "--frames", std::to_string(to + 2), "--input", input};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // The game's own output is left out of the report.
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(3);
        if (HostShellParse(static_cast<int>(words.size()), argv.data(), stdout, stderr) != HOSTSHELL_RUN)
            _exit(2);
        HostGXSetThreadCount(1);
        std::thread watcher(
            [from, to, out = report[1]]
            {
                while (VIGetRetraceCount() < static_cast<uint32_t>(from))
                    usleep(1000);
                const double start = ProcessSeconds();
                while (VIGetRetraceCount() < static_cast<uint32_t>(to))
                    usleep(1000);
                const double frame = (ProcessSeconds() - start) / (to - from);
                if (write(out, &frame, sizeof(frame)) != sizeof(frame))
                    std::perror("question bench report");
                close(out);
            });
        watcher.detach();
        _exit(APP::Main(nullptr, ""));
    }
    close(report[1]);
    double frame = -1.0;
    const bool reported = child > 0 && read(report[0], &frame, sizeof(frame)) == sizeof(frame);
    close(report[0]);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !reported)
    {
        std::fprintf(stderr, "question bench: the run on %s ended with status %d (%s)\n", disc.c_str(), status,
                     reported ? "reported" : "nothing reported");
        return result;
    }
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    result.m_frame = frame;
    result.m_run = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return result;
}

void BM_Frame(benchmark::State& state, bool demo, int from, int to)
{
    const std::string disc = demo ? DiscCopy() : EmptyScreenDisc();
    const std::string input = demo ? std::string(KORVAN_DEMO_INPUT) : disc + "/boot.txt";
    double total = 0.0, runSeconds = 0.0;
    for (auto _ : state)
    {
        const MEASURE measure = MeasuredRun(disc, input, from, to);
        if (measure.m_frame < 0.0)
        {
            state.SkipWithError("the game run failed");
            break;
        }
        total += measure.m_frame;
        runSeconds += measure.m_run;
        state.SetIterationTime(measure.m_frame);
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["of_frame"] = total / runs / FRAME_60HZ;
    if (demo)
    {
        const double frames = static_cast<double>(to + 2);
        state.counters["demo_fps"] = runSeconds > 0.0 ? frames * runs / runSeconds : 0.0;
        state.counters["demo_ms"] = runSeconds / runs / frames * 1000.0;
    }
    std::filesystem::remove_all(disc);
}

void Register(const char* name, bool demo, int from, int to)
{
    benchmark::RegisterBenchmark(name, BM_Frame, demo, from, to)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
} // namespace

int main(int argc, char** argv)
{
    Register("Question/frame", true, QUESTION_FROM, QUESTION_TO);
    Register("TextQuestion/frame", true, TEXT_FROM, TEXT_TO);
    Register("Empty/frame", false, EMPTY_FROM, EMPTY_TO);
    // Runs end two frames after the last one measured.
    Register("Demo/whole", true, 1, DEMO_FRAMES - 2);
    return RunWithRatios(argc, argv, "The question screen's frame over the empty screen's (processor time):",
                         "Question", "Empty");
}
