// The host shell's options, their defaults and the signals that press the power button.
#include "host/HostShell.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/HostClock.h"
#include "host/HostDisc.h"
#include "host/HostLog.h"
#include "host/HostFaults.h"
#include "host/HostSystem.h"
#include "host/HostVideo.h"

namespace
{
// Function-local: the options are read by an initialiser that may run before this unit's own.
std::string& StorageRoot()
{
    static std::string root;
    return root;
}

// The XDG data folder of the game; "" when neither XDG_DATA_HOME nor HOME is set.
std::string DefaultStorageRoot()
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/moonvale";
    const char* home = getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.local/share/moonvale";
    return "";
}

bool ParseFrames(const char* text, unsigned long* frames)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    if (*end != '\0' || value == 0 || value > 0xFFFFFFFFul)
        return false;
    *frames = value;
    return true;
}

void OnTerminate(int)
{
    HostPressPower(0);
}
} // namespace

void HostShellPrintHelp(FILE* out, const char* program)
{
    fprintf(out,
            "usage: %s [options]\n"
            "  --disc DIR      game disc root (default: the repository's sample disc)\n"
            "  --storage DIR   internal storage root (default: $XDG_DATA_HOME/moonvale)\n"
            "  --headless      no window; virtual clock of 1/60 s per frame\n"
            "  --frames N      end the run cleanly after N video frames\n"
            "  --log LEVEL     show log messages of LEVEL and above on standard error\n"
            "                  (trace, debug, log, info, warning, error, off; default: off)\n"
            "  --help          this text\n"
            "A window is not available in this build: runs need --headless.\n",
            program);
}

HostShellResult HostShellParse(int argc, char** argv, FILE* out, FILE* err)
{
    const char* program = argc > 0 && argv[0] ? argv[0] : "moonvale";
    bool headless = false;
    for (int i = 1; i < argc; ++i)
    {
        HostFaultOptionResult fault =
            HostFaultParseOption(program, argv[i], i + 1 < argc ? argv[i + 1] : nullptr, err);
        if (fault == HOSTFAULT_OPTION_ERROR)
            return HOSTSHELL_ERROR;
        if (fault != HOSTFAULT_OPTION_NONE)
        {
            i += fault == HOSTFAULT_OPTION_VALUE ? 1 : 0;
            continue;
        }

        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool takesValue = strcmp(option, "--disc") == 0 || strcmp(option, "--storage") == 0 ||
                          strcmp(option, "--frames") == 0 || strcmp(option, "--log") == 0;
        if (takesValue && !value)
        {
            fprintf(err, "%s: %s needs a value\n", program, option);
            return HOSTSHELL_ERROR;
        }
        if (strcmp(option, "--help") == 0)
        {
            HostShellPrintHelp(out, program);
            HostFaultPrintHelp(out);
            return HOSTSHELL_HELP;
        }
        else if (strcmp(option, "--headless") == 0)
            headless = true;
        else if (strcmp(option, "--disc") == 0)
            HostSetDiscRoot(value);
        else if (strcmp(option, "--storage") == 0)
            HostSetStorageRoot(value);
        else if (strcmp(option, "--frames") == 0)
        {
            unsigned long frames = 0;
            if (!ParseFrames(value, &frames))
            {
                fprintf(err, "%s: --frames takes a whole number above 0, not '%s'\n", program, value);
                return HOSTSHELL_ERROR;
            }
            HostSetFrameLimit(static_cast<uint32_t>(frames));
        }
        else if (strcmp(option, "--log") == 0)
        {
            HostLogLevel level;
            if (!HostLogParseLevel(value, &level))
            {
                fprintf(err, "%s: unknown log level '%s'\n", program, value);
                return HOSTSHELL_ERROR;
            }
            HostLogSetStderrLevel(level);
        }
        else
        {
            fprintf(err, "%s: unknown option '%s' (see --help)\n", program, option);
            return HOSTSHELL_ERROR;
        }
        if (takesValue)
            ++i;
    }
    if (!headless)
    {
        fprintf(err, "%s: a window is not available in this build; run with --headless\n", program);
        return HOSTSHELL_ERROR;
    }
    HostClockSetVirtual(true);
    return HOSTSHELL_RUN;
}

void HostShellInstallSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const char* HostGetStorageRoot()
{
    std::string& root = StorageRoot();
    if (root.empty())
        root = DefaultStorageRoot();
    return root.c_str();
}

void HostSetStorageRoot(const char* folder)
{
    StorageRoot() = folder ? folder : "";
}
