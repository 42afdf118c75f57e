// The host program's entry: reads the host options from the process arguments before the engine's main runs
// (an initialiser of the executable), and ends the process for --help and bad options. Linked into the game
// executable only.
#include <cstdio>
#include <cstdlib>

#include "host/HostShell.h"

namespace
{
void ReadHostOptions(int argc, char** argv, char**)
{
    switch (HostShellParse(argc, argv, stdout, stderr))
    {
    case HOSTSHELL_RUN:
        HostShellInstallSignals();
        return;
    case HOSTSHELL_HELP:
        exit(0);
    case HOSTSHELL_ERROR:
        exit(HOSTSHELL_USAGE_EXIT);
    }
}

__attribute__((section(".init_array"), used)) void (*const s_readHostOptions)(int, char**,
                                                                              char**) = ReadHostOptions;
} // namespace
