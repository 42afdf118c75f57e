// The host program's entry: reads the host options from the process arguments before the engine's main runs
// (an initialiser of the executable), and ends the process for --help and bad options; a window run keeps its
// window here and plays the game in a child process (host/HostWindowKeeper.h). Linked into the game
// executable only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gx/GXHost.h"
#include "host/HostShell.h"
#include "host/HostWindowKeeper.h"

namespace
{
// The software GX draws on up to this many of the machine's cores (its pixels never depend on how many):
// past it a frame of the sample disc's scene hardly gets faster.
constexpr unsigned GX_THREADS_AT_MOST = 8;

void ReadHostOptions(int argc, char** argv, char**)
{
    switch (HostShellParse(argc, argv, stdout, stderr))
    {
    case HOSTSHELL_RUN:
        HostShellInstallSignals();
        HostGXSetThreadCount(
            static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, GX_THREADS_AT_MOST)));
        return;
    case HOSTSHELL_KEEP_WINDOW:
    {
        // The window's process ends as the game's does, without the exit handlers of libraries it never
        // shut down (the game's own leave is the same).
        const int code = HostKeepWindow(argv);
        fflush(nullptr);
        _Exit(code);
    }
    case HOSTSHELL_HELP:
        exit(0);
    case HOSTSHELL_ERROR:
        exit(HOSTSHELL_USAGE_EXIT);
    }
}

__attribute__((section(".init_array"), used)) void (*const s_readHostOptions)(int, char**,
                                                                              char**) = ReadHostOptions;
} // namespace
