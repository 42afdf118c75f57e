// The sample disc's demo match headless, software GX on one thread, in child processes on a copy of the disc,
// each run on a new storage (so that every run is dealt the same questions):
// - "Question/frame": processor milliseconds a frame of the busiest question screen, the haze question (the
//   question, four answers, the points and time bars, the players' panels, the hint, and its clip decoded and
//   drawn into the film picture every frame): the frames between a short and a long run that both end while
//   the clip plays, the least of a few runs of each length. "of_frame" is its share of a 60 Hz frame.
// - "TextQuestion/frame": the same screen without a clip (the question before it), to tell the clip's part.
// - "Empty/frame": the reference beside them, the same disc showing the empty screen over no map.
//   Beside it, "demo_fps" and "demo_ms": the demo's frames a second of processor time and its milliseconds a
//   frame from its start to the end of the long run (the boot screens, the first screen over the map, the
//   menus, the lobby and a round and a half of questions), loading included.
// The ratio of the question frame over the empty one is printed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "app/App.h"
#include "gx/GXHost.h"
#include "host/HostShell.h"

namespace
{
// With a new storage the demo shows the haze question from about frame 6,350, its clip decoded every frame
// until the first buzz-in covers it at about frame 6,540. Both runs end inside it, past its first frames.
constexpr int QUESTION_SHORT = 6365;
constexpr int QUESTION_LONG = 6530;
// The fifth question before it, a question with four answers and no clip, is on screen from about frame
// 5,100 to 5,900: the same screen without the clip.
constexpr int TEXT_SHORT = 5300;
constexpr int TEXT_LONG = 5465;
// The empty screen: the boot screens are skipped at frame 101 and their logo runs to about frame 400.
constexpr int EMPTY_SHORT = 450;
constexpr int EMPTY_LONG = 1050;
constexpr int ATTEMPTS = 3;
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

// Processor seconds (user and system) of one headless run of `frames` frames on one drawing thread in a
// child process, on a new storage below the disc; negative when it failed. Processor time, not wall time:
// the figure holds on a machine that others load too.
double TimedRun(const std::string& disc, const std::string& input, int frames)
{
    const std::string storage = disc + "/storage";
    std::filesystem::remove_all(storage);
    const pid_t child = fork();
    if (child == 0)
    {
        std::vector<std::string> words = {"moonvale", "--disc", disc, "--storage", storage, "--headless",
                                          "--frames", std::to_string(frames), "--input", input};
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
        _exit(APP::Main(nullptr, ""));
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct RUNPAIR
{
    double m_short = -1.0;
    double m_long = -1.0;
    // Seconds a frame between the two runs; negative when a run failed.
    double Frame(int shortFrames, int longFrames) const
    {
        if (m_short < 0.0 || m_long < 0.0)
            return -1.0;
        return std::max(0.0, m_long - m_short) / (longFrames - shortFrames);
    }
};

// The least of a few runs of each length: start-up time varies far more than the frames do.
RUNPAIR LeastRuns(const std::string& disc, const std::string& input, int shortFrames, int longFrames)
{
    RUNPAIR least;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt)
    {
        const double shortTry = TimedRun(disc, input, shortFrames), longTry = TimedRun(disc, input, longFrames);
        if (shortTry < 0.0 || longTry < 0.0)
            return RUNPAIR();
        least.m_short = attempt == 0 ? shortTry : std::min(least.m_short, shortTry);
        least.m_long = attempt == 0 ? longTry : std::min(least.m_long, longTry);
    }
    return least;
}

void BM_QuestionFrame(benchmark::State& state, int shortFrames, int longFrames)
{
    const std::string disc = DiscCopy();
    double total = 0.0, demoSeconds = 0.0;
    for (auto _ : state)
    {
        const RUNPAIR runs = LeastRuns(disc, KORVAN_DEMO_INPUT, shortFrames, longFrames);
        const double frame = runs.Frame(shortFrames, longFrames);
        if (frame < 0.0)
        {
            state.SkipWithError("the game run failed");
            break;
        }
        total += frame;
        demoSeconds += runs.m_long;
        state.SetIterationTime(frame);
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["of_frame"] = total / runs / FRAME_60HZ;
    state.counters["demo_fps"] = demoSeconds > 0.0 ? longFrames * runs / demoSeconds : 0.0;
    state.counters["demo_ms"] = demoSeconds / runs / longFrames * 1000.0;
    std::filesystem::remove_all(disc);
}

void BM_EmptyFrame(benchmark::State& state)
{
    const std::string disc = EmptyScreenDisc();
    double total = 0.0;
    for (auto _ : state)
    {
        const double frame = LeastRuns(disc, disc + "/boot.txt", EMPTY_SHORT, EMPTY_LONG).Frame(EMPTY_SHORT, EMPTY_LONG);
        if (frame < 0.0)
        {
            state.SkipWithError("the game run failed");
            break;
        }
        total += frame;
        state.SetIterationTime(frame);
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["of_frame"] = total / runs / FRAME_60HZ;
    std::filesystem::remove_all(disc);
}

template <typename... ARGUMENTS>
void Register(const char* name, void (*function)(benchmark::State&, ARGUMENTS...), ARGUMENTS... arguments)
{
    benchmark::RegisterBenchmark(name, function, arguments...)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
} // namespace

int main(int argc, char** argv)
{
    Register("Question/frame", BM_QuestionFrame, QUESTION_SHORT, QUESTION_LONG);
    Register("TextQuestion/frame", BM_QuestionFrame, TEXT_SHORT, TEXT_LONG);
    Register("Empty/frame", BM_EmptyFrame);
    return RunWithRatios(argc, argv, "The question screen's frame over the empty screen's (processor time):",
                         "Question", "Empty");
}
