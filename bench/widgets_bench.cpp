// The sample disc's widget screen headless, drawn with the software GX on one thread over no map (a copy of
// the disc whose first script shows the screen at once and whose rendering script draws only the main pass,
// the clear and the actor view's crate, and the GUI's pass): processor milliseconds a frame, beside the same
// disc showing the empty screen. Each measurement runs the game in child processes for a short and a long
// run and takes the processor time of the frames between them, so that start-up and loading are left out.
// "of_frame" is the widget screen's frame as a share of a 60 Hz frame; "gui_of_frame" the share of the GUI's
// step and draw alone (the widget frame less the empty one); "over_empty" the widget frame over the empty
// one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/App.h"
#include "gx/GXHost.h"
#include "host/HostShell.h"

namespace
{
// The boot screens are skipped at frame 101 and their logo runs to about frame 400.
constexpr int SHORT_RUN = 450;
constexpr int LONG_RUN = 1050;
constexpr int ATTEMPTS = 3;
constexpr double FRAME_60HZ = 1.0 / 60.0;

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A copy of the sample disc in a temporary folder whose first script shows `screen` over no map.
std::string SceneFreeDisc(const char* screen)
{
    char name[] = "/tmp/korvan-widgets-bench-XXXXXX";
    if (!mkdtemp(name))
        return std::string();
    const std::string root = name;
    std::filesystem::copy(KORVAN_SAMPLE_DISC, root, std::filesystem::copy_options::recursive);
    WriteText(root + "/data/scripts/init.lua", std::string("gui.Screen = \"") + screen + "\"\n");
    WriteText(root + "/data/scripts/renderer/default.lua",
              "renderer.CreateRenderPass(\"main\")\nrenderer.main.RenderFlag = 1\n"
              "renderer.main.UseAppBackgroundColor = false\n"
              "renderer.main.BackgroundColor = CreateRgb(40, 72, 136)\n"
              // The game's GUI layers draw in flag 16, the cursor in flag 2, as on the disc.
              "renderer.CreateRenderPass(\"gui\")\nrenderer.gui.RenderFlag = 18\n"
              "renderer.gui.CameraName = \"guicam\"\nrenderer.gui.EraseOnStart = false\n");
    WriteText(root + "/boot.txt", "1 1 connect\n100 1 press A\n101 1 release A\n");
    return root;
}

// Processor seconds (user and system) of one headless run of `frames` frames on one drawing thread in a
// child process, on a new storage, or a negative value when it failed. Processor time, not wall time: the
// figure holds on a machine that others load too.
double TimedRun(const std::string& disc, int frames)
{
    // Each run on a new storage below the copy (which goes with it), never the user's.
    const std::string storage = disc + "/storage";
    std::filesystem::remove_all(storage);
    const pid_t child = fork();
    if (child == 0)
    {
        std::string framesText = std::to_string(frames), input = disc + "/boot.txt", root = disc;
        std::vector<std::string> words = {"moonvale",   "--disc",   root,       "--storage", storage,
                                          "--headless", "--frames", framesText, "--input",   input};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (HostShellParse(static_cast<int>(words.size()), argv.data(), stdout, stderr) != HOSTSHELL_RUN)
            _exit(2);
        HostGXSetThreadCount(1);
        _exit(APP::Main(nullptr, ""));
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds a frame between the short and the long run; negative when a run failed.
double FrameSeconds(const std::string& disc)
{
    // The least of a few runs of each length: start-up time varies far more than the frames do.
    double shortRun = -1.0, longRun = -1.0;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt)
    {
        const double shortTry = TimedRun(disc, SHORT_RUN), longTry = TimedRun(disc, LONG_RUN);
        if (shortTry < 0.0 || longTry < 0.0)
            return -1.0;
        shortRun = attempt == 0 ? shortTry : std::min(shortRun, shortTry);
        longRun = attempt == 0 ? longTry : std::min(longRun, longTry);
    }
    if (shortRun < 0.0 || longRun < 0.0)
        return -1.0;
    return std::max(0.0, longRun - shortRun) / (LONG_RUN - SHORT_RUN);
}

void BM_WidgetScreen(benchmark::State& state)
{
    const std::string widgets = SceneFreeDisc("Widgets");
    const std::string empty = SceneFreeDisc("_empty_screen_base");
    double widgetTotal = 0.0, emptyTotal = 0.0;
    for (auto _ : state)
    {
        const double widgetFrame = FrameSeconds(widgets);
        const double emptyFrame = FrameSeconds(empty);
        if (widgetFrame < 0.0 || emptyFrame < 0.0)
        {
            state.SkipWithError("the game run failed");
            break;
        }
        widgetTotal += widgetFrame;
        emptyTotal += emptyFrame;
        state.SetIterationTime(widgetFrame);
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["empty_ms"] = emptyTotal / runs * 1000.0;
    state.counters["of_frame"] = widgetTotal / runs / FRAME_60HZ;
    state.counters["gui_of_frame"] = std::max(0.0, widgetTotal - emptyTotal) / runs / FRAME_60HZ;
    state.counters["over_empty"] = emptyTotal > 0.0 ? widgetTotal / emptyTotal : 0.0;
    std::filesystem::remove_all(widgets);
    std::filesystem::remove_all(empty);
}

BENCHMARK(BM_WidgetScreen)
    ->Name("OneCore/widget_screen")
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
