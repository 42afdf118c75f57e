// The sample disc's map scene headless (decals, mesh decal, static model, render primitives, the monitor's
// render-to-texture pass and the blur pass): milliseconds a frame with the software GX drawing on one thread
// and on every core. Each measurement runs the game twice in child processes, for a short and a long run, and
// takes the time of the frames between them, so that start-up and loading are left out: the wall time, and
// the processor time of the child (every thread's, counter "cpu_ms"), which a loaded machine disturbs less.
// The one-thread run is the reference the all-core one is set against.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "app/App.h"
#include "gx/GXHost.h"
#include "host/HostShell.h"

namespace
{
// The boot screens are skipped at frame 101 and their logo runs to about frame 400; the map is loaded and
// drawn well before the short run ends, so the frames between the runs are the scene's alone.
constexpr int SHORT_RUN = 450;
constexpr int LONG_RUN = 750;

std::string BootSkipInput()
{
    static const std::string path = [] {
        char name[] = "/tmp/korvan-disc-bench-XXXXXX";
        const int file = mkstemp(name);
        const char text[] = "1 1 connect\n100 1 press A\n101 1 release A\n";
        if (file >= 0)
        {
            if (write(file, text, sizeof(text) - 1) < 0)
                std::perror("disc bench input");
            close(file);
        }
        return std::string(name);
    }();
    return path;
}

struct RunTimes
{
    double m_wall = -1.0, m_cpu = -1.0; // seconds; negative when the run failed
};

// The times of one headless run of `frames` frames in a child process.
RunTimes TimedRun(int frames, int threads)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        std::string framesText = std::to_string(frames), input = BootSkipInput();
        std::vector<std::string> words = {"moonvale", "--disc", KORVAN_SAMPLE_DISC, "--headless", "--frames",
                                          framesText, "--input", input};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (HostShellParse(static_cast<int>(words.size()), argv.data(), stdout, stderr) != HOSTSHELL_RUN)
            _exit(2);
        HostGXSetThreadCount(threads);
        _exit(APP::Main(nullptr, ""));
    }
    int status = 0;
    rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    RunTimes times;
    times.m_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
    times.m_cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return times;
}

void BM_DiscFrame(benchmark::State& state, int threads)
{
    double cpu = 0.0;
    for (auto _ : state)
    {
        const RunTimes shortRun = TimedRun(SHORT_RUN, threads);
        const RunTimes longRun = TimedRun(LONG_RUN, threads);
        if (shortRun.m_wall < 0.0 || longRun.m_wall < 0.0)
        {
            state.SkipWithError("the game run failed");
            return;
        }
        state.SetIterationTime(std::max(0.0, longRun.m_wall - shortRun.m_wall) / (LONG_RUN - SHORT_RUN));
        cpu += std::max(0.0, longRun.m_cpu - shortRun.m_cpu) / (LONG_RUN - SHORT_RUN);
    }
    state.counters["threads"] = threads;
    state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
}

void Register(const char* name, int threads)
{
    benchmark::RegisterBenchmark(name, BM_DiscFrame, threads)
        ->Iterations(1)
        ->Repetitions(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
} // namespace

int main(int argc, char** argv)
{
    Register("OneCore/disc_frame", 1);
    Register("AllCores/disc_frame", static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    return RunWithRatios(argc, argv, "Frame time on every core over one core", "AllCores", "OneCore");
}
