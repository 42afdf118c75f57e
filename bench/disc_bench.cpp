// The sample disc's map scene headless (decals, mesh decal, static model, render primitives, the monitor's
// render-to-texture pass and the blur pass): milliseconds a frame with the software GX drawing on one thread
// and on every core. Each measurement runs the game twice in child processes, for a short and a long run, and
// takes the time of the frames between them, so that start-up and loading are left out. The one-thread run
// is the reference the all-core one is set against.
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

// Seconds of one headless run of `frames` frames in a child process, or a negative value when it failed.
double TimedRun(int frames, int threads)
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
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DiscFrame(benchmark::State& state, int threads)
{
    for (auto _ : state)
    {
        const double shortRun = TimedRun(SHORT_RUN, threads);
        const double longRun = TimedRun(LONG_RUN, threads);
        if (shortRun < 0.0 || longRun < 0.0)
        {
            state.SkipWithError("the game run failed");
            return;
        }
        state.SetIterationTime(std::max(0.0, longRun - shortRun) / (LONG_RUN - SHORT_RUN));
    }
    state.counters["threads"] = threads;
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
