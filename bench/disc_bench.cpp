// The sample disc's map scene headless (decals, mesh decal, static model, render primitives, the monitor's
// render-to-texture pass and the blur pass): milliseconds a frame with the software GX drawing on 1, 2, 4 and 8
// tile threads. Each measurement runs the game twice in child processes, for a short and a long run, and
// takes the time of the frames between them, so that start-up and loading are left out; `cpu_ms` is the
// children's processor time a frame (every thread's) the same way, by which the threads read on a shared
// machine. Printed at the end: each thread count's frame time over one thread's and over the 16.7 ms frame.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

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
    double m_seconds = -1.0;    // wall time; negative when the run failed
    double m_cpuSeconds = -1.0; // the child's user and system time
};

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// One headless run of `frames` frames in a child process.
RunTimes TimedRun(int frames, int threads)
{
    std::string input = BootSkipInput(); // made here, so that the children share one file
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        std::string framesText = std::to_string(frames);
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
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

void BM_DiscFrame(benchmark::State& state, int threads)
{
    double cpuSeconds = 0;
    for (auto _ : state)
    {
        const RunTimes shortRun = TimedRun(SHORT_RUN, threads);
        const RunTimes longRun = TimedRun(LONG_RUN, threads);
        if (shortRun.m_seconds < 0.0 || longRun.m_seconds < 0.0)
        {
            state.SkipWithError("the game run failed");
            return;
        }
        state.SetIterationTime(std::max(0.0, longRun.m_seconds - shortRun.m_seconds) / (LONG_RUN - SHORT_RUN));
        cpuSeconds += std::max(0.0, longRun.m_cpuSeconds - shortRun.m_cpuSeconds) / (LONG_RUN - SHORT_RUN);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

constexpr double FRAME_MS = 1000.0 / 60.0;

// The console report, then each thread count's frame time (the median with repetitions) over one thread's and
// over a 60 Hz frame.
class THREADSREPORTER : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // One run's time, or the median of its repetitions.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && runs.size() == 1)
                m_medians.push_back({run.run_name.function_name, run.GetAdjustedRealTime()});
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians.push_back({run.run_name.function_name, run.GetAdjustedRealTime()});
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_medians.empty())
            return;
        printf("\nFrame time over one thread's, and over the 16.7 ms frame\n");
        for (const auto& [name, time] : m_medians)
            printf("  %-28s %.3f  %.3f\n", name.c_str(), time / m_medians.front().second, time / FRAME_MS);
    }

private:
    std::vector<std::pair<std::string, double>> m_medians;
};

void Register(const std::string& name, int threads)
{
    benchmark::RegisterBenchmark(name.c_str(), BM_DiscFrame, threads)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
} // namespace

int main(int argc, char** argv)
{
    for (int threads : {1, 2, 4, 8})
        Register("Threads" + std::to_string(threads) + "/disc_frame", threads);
    benchmark::Initialize(&argc, argv);
    THREADSREPORTER reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::remove(BootSkipInput().c_str());
    return 0;
}
