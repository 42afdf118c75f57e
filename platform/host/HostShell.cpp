// The host shell's options, their defaults and the signals that press the power button.
#include "host/HostShell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/HostAudio.h"
#include "host/HostClock.h"
#include "host/HostDisc.h"
#include "host/HostLog.h"
#include "host/HostFaults.h"
#include "host/HostSystem.h"
#include "host/HostVideo.h"
#include "pad/PadScript.h"
#include "sc/SC.h"
#include "vi/VI.h"
#include "vi/VIPresenter.h"
#include "vi/VIWindowLink.h"

namespace
{
// Function-local: the options are read by an initialiser that may run before this unit's own.
std::string& StorageRoot()
{
    // Empty means not chosen: HostGetStorageRoot then fills in the default.
    static std::string root;
    return root;
}

// The XDG data folder of the game; "" when neither XDG_DATA_HOME nor HOME is set.
std::string DefaultStorageRoot()
{
    // Only an absolute XDG_DATA_HOME counts, as the XDG rules ask; a relative one is passed over
    // for HOME.
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/moonvale";
    const char* home = getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.local/share/moonvale";
    return "";
}

// Reads a whole number from 1 to 0xFFFFFFFF, the range that the callers' casts to uint32_t can
// hold. On failure the output keeps its value.
bool ParseFrames(const char* text, unsigned long* frames)
{
    // strtoul alone would accept leading spaces and signs, and would turn "-1" into a huge number,
    // so the first character must be a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    if (*end != '\0' || value == 0 || value > 0xFFFFFFFFul)
        return false;
    *frames = value;
    return true;
}

// One row of an option's table: the word typed on the command line and the console value it stands
// for.
struct NAMEDVALUE
{
    const char* m_name;
    uint32_t m_value;
};

// The names serve twice, as the words of --language and as the file names that DiscLanguages looks
// for, so renaming one changes both.
const NAMEDVALUE s_languages[] = {
    {"japanese", SC_LANG_JAPANESE}, {"english", SC_LANG_ENGLISH},      {"german", SC_LANG_GERMAN},
    {"french", SC_LANG_FRENCH},     {"spanish", SC_LANG_SPANISH},      {"italian", SC_LANG_ITALIAN},
    {"dutch", SC_LANG_DUTCH},       {"chinese", SC_LANG_SIMP_CHINESE}, {"korean", SC_LANG_KOREAN}};
const NAMEDVALUE s_aspects[] = {{"4:3", SC_ASPECT_RATIO_4x3}, {"16:9", SC_ASPECT_RATIO_16x9}};
const NAMEDVALUE s_tvFormats[] = {{"ntsc", VI_NTSC}, {"pal", VI_PAL}, {"eurgb60", VI_EURGB60}};

// The console languages whose texts the disc holds ("data/languages/<name>.xml" at its root), in the order of
// the language table.
std::vector<std::string> DiscLanguages()
{
    // Looks under the disc root as it is set at the time of the call. The error_code overload does
    // not throw, so a missing folder just gives an empty list.
    std::vector<std::string> held;
    std::error_code error;
    for (const NAMEDVALUE& language : s_languages)
        if (std::filesystem::is_regular_file(
                std::string(HostGetDiscRoot()) + "/data/languages/" + language.m_name + ".xml", error))
            held.push_back(language.m_name);
    return held;
}

// Puts ", " between names and not before the first: "english, german". An empty list gives "",
// which both callers test for beforehand.
std::string JoinedNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// N comes from the array itself, so a row added to a table is searched without further change. The
// match is exact, including case, and the value is written only on a match.
template <size_t N> bool FindNamed(const NAMEDVALUE (&table)[N], const char* name, uint32_t* value)
{
    for (const NAMEDVALUE& entry : table)
        if (strcmp(entry.m_name, name) == 0)
        {
            *value = entry.m_value;
            return true;
        }
    return false;
}

// SIGINT and SIGTERM both end up here, so Ctrl+C presses the power button and does not kill the
// process on the spot.
void OnTerminate(int)
{
    HostPressPower(0);
}
} // namespace

void HostShellPrintHelp(FILE* out, const char* program)
{
    // The languages listed depend on the options already read: "--disc DIR --help" lists those of
    // DIR, while "--help --disc DIR" lists those of the default disc.
    const std::vector<std::string> held = DiscLanguages();
    fprintf(out,
            "usage: %s [options]\n"
            "  --disc DIR      game disc root (default: the repository's sample disc)\n"
            "  --storage DIR   internal storage root (default: $XDG_DATA_HOME/moonvale)\n"
            "  --headless      no window; virtual clock of 1/60 s per frame\n"
            "  --frames N      end the run cleanly after N video frames\n"
            "  --log LEVEL     show log messages of LEVEL and above on standard error\n"
            "                  (trace, debug, log, info, warning, error, off; default: off)\n"
            "  --capture DIR   write the frames shown as DIR/frame_NNNNNN.png (NNNNNN: the frame number)\n"
            "  --capture-every N  capture every N-th frame only (default: 1)\n"
            "  --language L    console language: japanese, english, german, french, spanish, italian,\n"
            "                  dutch, chinese, korean (default: english); the disc holds the texts of\n"
            "                  %s (another language shows english)\n"
            "  --aspect A      console aspect ratio: 4:3 or 16:9 (default: 4:3)\n"
            "  --progressive   console progressive-scan setting on\n"
            "  --eurgb60       console EuRGB60 setting on\n"
            "  --tv T          console TV format: ntsc, pal or eurgb60 (default: ntsc)\n"
            "  --input FILE    drive the remotes from a scripted input file (see the README)\n"
            "  --help          this text\n"
            "Without --headless the game opens a window (real-time clock; closing it presses power); where\n"
            "no display can be opened it says so and runs headless.\n",
            program, held.empty() ? "no language" : JoinedNames(held).c_str());
}

// Reads the options from left to right, then sets up the capture folder, the settings, the window
// and the clock, in that order. The disc root, storage root, frame limit, log level, input script
// and fault and audio options take effect as they are read, so they stay applied even if a later
// option ends in an error. The console settings and the frame capture wait until the whole line
// has parsed. When an option is repeated, the last one normally wins.
HostShellResult HostShellParse(int argc, char** argv, FILE* out, FILE* err)
{
    const char* program = argc > 0 && argv[0] ? argv[0] : "moonvale";
    bool headless = false;
    HOSTSETTINGS settings;
    std::string captureFolder;
    unsigned long captureEvery = 1;
    for (int i = 1; i < argc; ++i)
    {
        // The fault and audio parsers see each argument first, with the next one as its possible
        // value, or null at the end of the line.
        HostFaultOptionResult fault =
            HostFaultParseOption(program, argv[i], i + 1 < argc ? argv[i + 1] : nullptr, err);
        if (fault == HOSTFAULT_OPTION_ERROR)
            return HOSTSHELL_ERROR;
        if (fault != HOSTFAULT_OPTION_NONE)
        {
            // Steps over the value; the loop's own increment then steps over the option.
            i += fault == HOSTFAULT_OPTION_VALUE ? 1 : 0;
            continue;
        }

        HostAudioOptionResult audio =
            HostAudioParseOption(program, argv[i], i + 1 < argc ? argv[i + 1] : nullptr, err);
        if (audio == HOSTAUDIO_OPTION_ERROR)
            return HOSTSHELL_ERROR;
        if (audio != HOSTAUDIO_OPTION_NONE)
        {
            i += audio == HOSTAUDIO_OPTION_VALUE ? 1 : 0;
            continue;
        }

        // The remotes' scripted input file (pad/PadScript.h): a bad line stops the run here.
        if (strcmp(argv[i], "--input") == 0)
        {
            // Receives the reason from either failure, a missing file name or a script that does
            // not load, so one line below reports both.
            std::string why;
            if (i + 1 >= argc)
                why = "--input needs a value";
            else if (HostPadLoadScript(argv[i + 1], &why))
            {
                ++i;
                continue;
            }
            fprintf(err, "%s: %s\n", program, why.c_str());
            return HOSTSHELL_ERROR;
        }

        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option of the chain below that reads `value` must be listed here. The flag guards
        // against a null value and also steps over the value at the end of the loop; an option
        // left out could be handed null, and its value would then be read as an option of its own.
        bool takesValue = strcmp(option, "--disc") == 0 || strcmp(option, "--storage") == 0 ||
                          strcmp(option, "--frames") == 0 || strcmp(option, "--log") == 0 ||
                          strcmp(option, "--capture") == 0 || strcmp(option, "--capture-every") == 0 ||
                          strcmp(option, "--language") == 0 || strcmp(option, "--aspect") == 0 ||
                          strcmp(option, "--tv") == 0;
        uint32_t named = 0;
        if (takesValue && !value)
        {
            fprintf(err, "%s: %s needs a value\n", program, option);
            return HOSTSHELL_ERROR;
        }
        // Help ends the parsing at once: arguments after it are not looked at, and no window is
        // opened.
        if (strcmp(option, "--help") == 0)
        {
            HostShellPrintHelp(out, program);
            HostAudioPrintHelp(out);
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
        else if (strcmp(option, "--capture") == 0)
            captureFolder = value;
        else if (strcmp(option, "--capture-every") == 0)
        {
            // Zero is refused by ParseFrames, so the interval is at least 1. It stays 1 when the
            // option is absent.
            if (!ParseFrames(value, &captureEvery))
            {
                fprintf(err, "%s: --capture-every takes a whole number above 0, not '%s'\n", program, value);
                return HOSTSHELL_ERROR;
            }
        }
        else if (strcmp(option, "--language") == 0)
        {
            if (!FindNamed(s_languages, value, &named))
            {
                fprintf(err, "%s: unknown language '%s' (see --help)\n", program, value);
                return HOSTSHELL_ERROR;
            }
            settings.m_language = static_cast<uint8_t>(named);
        }
        else if (strcmp(option, "--aspect") == 0)
        {
            if (!FindNamed(s_aspects, value, &named))
            {
                fprintf(err, "%s: --aspect takes 4:3 or 16:9, not '%s'\n", program, value);
                return HOSTSHELL_ERROR;
            }
            settings.m_aspectRatio = static_cast<uint8_t>(named);
        }
        else if (strcmp(option, "--tv") == 0)
        {
            if (!FindNamed(s_tvFormats, value, &named))
            {
                fprintf(err, "%s: --tv takes ntsc, pal or eurgb60, not '%s'\n", program, value);
                return HOSTSHELL_ERROR;
            }
            settings.m_tvFormat = named;
        }
        else if (strcmp(option, "--progressive") == 0)
            settings.m_progressive = SC_PROGRESSIVE_ON;
        else if (strcmp(option, "--eurgb60") == 0)
            settings.m_euRgb60 = SC_EURGB60_ON;
        else if (strcmp(option, "--log") == 0)
        {
            // Has no value until HostLogParseLevel succeeds, so it must not be used on the error
            // path.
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
    if (!captureFolder.empty())
    {
        std::error_code error;
        // The error is ignored on purpose, as the next test decides: a folder that already exists
        // is fine, while a plain file of that name or a place that cannot be written to is
        // refused.
        std::filesystem::create_directories(captureFolder, error);
        if (!std::filesystem::is_directory(captureFolder, error))
        {
            fprintf(err, "%s: cannot use the capture folder '%s'\n", program, captureFolder.c_str());
            return HOSTSHELL_ERROR;
        }
    }
    HostSetSettings(settings);
    // ParseFrames has already limited the interval to 32 bits, so the cast loses nothing.
    HostSetCapture(captureFolder.c_str(), static_cast<uint32_t>(captureEvery));
    bool window = false;
    if (!headless)
    {
        // The process the user started keeps the window and plays the game in a child (host/HostWindowKeeper.h);
        // the game's process joins that window.
        const bool kept = HostWindowLinkFromEnvironment() < 0;
        std::string why;
        const bool widescreen = settings.m_aspectRatio == SC_ASPECT_RATIO_16x9;
        // Both calls give true when the window is open. The process that keeps the window returns
        // right here, before the clock is set and before the language and storage messages, which
        // belong to the process that runs the game. A failure is not an error: the run goes on
        // headless.
        if (kept ? HostOpenKeptWindow(widescreen, &why) : HostOpenWindow(widescreen, &why))
        {
            if (kept)
                return HOSTSHELL_KEEP_WINDOW;
            window = true;
        }
        else
            fprintf(err, "%s: no display can be opened (%s); running headless\n", program, why.c_str());
    }
    // Follows the window that was really opened, not the option: a run that found no display also
    // gets the virtual clock.
    HostClockSetVirtual(!window);
    // A console language whose texts the disc lacks shows the game's default language: said in one line.
    const std::vector<std::string> held = DiscLanguages();
    // The settings hold only the number, so the name is looked up again. It stays "english" if no
    // row matches.
    const char* language = "english";
    for (const NAMEDVALUE& entry : s_languages)
        if (entry.m_value == settings.m_language)
            language = entry.m_name;
    // With english and german on the disc, "--language french" is reported as having only
    // "english, german". A disc on which no language file is found gets no message, as there would
    // be nothing to list.
    if (!held.empty() && std::find(held.begin(), held.end(), language) == held.end())
        fprintf(err, "moonvale: the disc holds no %s texts (only %s): the game shows english\n", language,
                JoinedNames(held).c_str());
    std::string storageProblem;
    // Only a warning, since the game can be played without saving. The check also creates the
    // folder if it is not there yet.
    if (!HostStorageRootUsable(HostGetStorageRoot(), &storageProblem))
        fprintf(err, "moonvale: the storage folder '%s' cannot be used (%s): the game cannot save\n",
                HostGetStorageRoot(), storageProblem.c_str());
    return HOSTSHELL_RUN;
}

// Replaces the default action of both signals, which would end the process at once. No SA_RESTART
// is set, so a blocking system call may return early with EINTR when one arrives.
void HostShellInstallSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The default is worked out on the first call that finds no root, and then kept. If the
// environment gives none it stays "" and the next call tries again. The pointer belongs to the
// stored string, so it must not be kept across HostSetStorageRoot.
const char* HostGetStorageRoot()
{
    std::string& root = StorageRoot();
    if (root.empty())
        root = DefaultStorageRoot();
    return root.c_str();
}

// Null or "" brings back the default, which HostGetStorageRoot then works out anew from the
// environment.
void HostSetStorageRoot(const char* folder)
{
    StorageRoot() = folder ? folder : "";
}

// Tells whether files can be written in the folder, creating it and its parents if needed. The
// reason is written only on failure, and the caller may pass null if it does not want one.
bool HostStorageRootUsable(const char* folder, std::string* why)
{
    std::string ignored;
    if (!why)
        why = &ignored;
    const std::string root = folder ? folder : "";
    if (root.empty())
    {
        *why = "neither XDG_DATA_HOME nor HOME is set";
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(root, error);
    // Creation may fail in two ways that need different words: something else already has that
    // name, or nothing could be made there.
    if (!std::filesystem::is_directory(root, error))
    {
        *why = std::filesystem::exists(root, error) ? "it is not a folder" : "it cannot be made";
        return false;
    }
    // Opening a real file for writing also catches what the folder's existence does not show, such
    // as missing permission or a read-only file system.
    const std::string probe = root + "/.moonvale-write-check";
    FILE* file = fopen(probe.c_str(), "wb");
    if (!file)
    {
        *why = strerror(errno);
        return false;
    }
    // The probe is closed and removed so that the check leaves no file behind. A failed removal
    // does not change the answer, since writing has been shown to work.
    fclose(file);
    std::filesystem::remove(probe, error);
    return true;
}
