// The host shell: the options of the host program, read before the engine's main runs (the engine itself
// takes no command line). They choose the disc and storage roots, headless mode and its virtual clock, a
// frame limit and the log level shown on standard error; SIGINT and SIGTERM press the power button.
#pragma once

#include <cstdio>
#include <string>

enum HostShellResult
{
    HOSTSHELL_RUN = 0, // options applied: go on into the engine
    HOSTSHELL_HELP,    // --help printed: exit with 0
    HOSTSHELL_ERROR,   // a bad option, reported: exit with HOSTSHELL_USAGE_EXIT
    HOSTSHELL_KEEP_WINDOW // the window is open and kept here: the game runs in a child (HostKeepWindow)
};

constexpr int HOSTSHELL_USAGE_EXIT = 2;

// Reads the options and applies them to the host layer; messages go to `out` (help) and `err` (errors).
HostShellResult HostShellParse(int argc, char** argv, FILE* out, FILE* err);
void HostShellPrintHelp(FILE* out, const char* program);
// Makes SIGINT and SIGTERM press the power button (exit code 0 for the shut-down that follows).
void HostShellInstallSignals();

// The internal storage root: set by --storage, else $XDG_DATA_HOME/moonvale or ~/.local/share/moonvale.
const char* HostGetStorageRoot();
void HostSetStorageRoot(const char* folder);
// Whether a storage root can hold the game's saves: the folder is made when missing and a file can be written
// in it; otherwise `why` (when given) says what stands in the way. The shell says it at start, and the
// storage's space check (NANDCheck) answers no room for such a root.
bool HostStorageRootUsable(const char* folder, std::string* why);
