// The game executable's runner for the end-to-end tests.
#include "MoonvaleRun.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A run that has not ended by then is killed: no test may hang. The sanitizer build runs the game some ten
// times slower.
#ifdef KORVAN_SANITIZE
constexpr int RUN_TIMEOUT_MS = 400000;
#else
constexpr int RUN_TIMEOUT_MS = 150000;
#endif
} // namespace

TESTDISC::TESTDISC()
{
    // mkdtemp fills in the X's in place, so the pattern must be a writable array. If no folder can
    // be made, m_root stays empty.
    char pattern[] = "/tmp/moonvale-disc-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_root = made ? made : "";
}

// The disc's folder goes, and with it what its cases put beside it, named after it ("<root>-frames").
TESTDISC::~TESTDISC()
{
    // Without a root the prefix below would shrink to a bare "-".
    if (m_root.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(m_root, error);
    const std::filesystem::path root(m_root);
    // The dash ties the match to this disc: root "moonvale-disc-Ab12Cd" takes
    // "moonvale-disc-Ab12Cd-frames" with it, but no other disc's folder.
    const std::string besideIt = root.filename().string() + "-";
    // The paths are gathered first and removed after the walk, since what a directory iterator
    // still visits is unspecified once entries are deleted under it.
    std::vector<std::filesystem::path> beside;
    for (std::filesystem::directory_iterator entry(root.parent_path(), error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().filename().string().rfind(besideIt, 0) == 0)
            beside.push_back(entry->path());
    for (const std::filesystem::path& path : beside)
        std::filesystem::remove_all(path, error);
}

void TESTDISC::Write(const std::string& path, const std::string& contents)
{
    std::filesystem::path full = std::filesystem::path(m_root) / path;
    std::filesystem::create_directories(full.parent_path());
    // A file already there is replaced whole. The temporary stream closes at the end of the
    // statement, so the contents are on disk before a run starts.
    std::ofstream(full, std::ios::binary) << contents;
}

std::string FramePath(const std::string& folder, int frame)
{
    // The number is padded to six digits: frame 12 gives "/frame_000012.png". The longest int
    // takes 23 characters with the closing zero, so the buffer holds it.
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
    return folder + name;
}

std::string WriteBootSkipInput(TESTDISC& disc, const std::string& more, int taps)
{
    std::string input = "1 1 connect\n";
    for (int tap = 0; tap < taps; ++tap)
        input += std::to_string(100 + 30 * tap) + " 1 press A\n" + std::to_string(101 + 30 * tap) + " 1 release A\n";
    disc.Write("boot-skip.txt", input + more);
    return disc.Root() + "/boot-skip.txt";
}

void WriteSceneFreeScripts(TESTDISC& disc)
{
    disc.Write("data/scripts/init.lua", "Log(\"Init: no map\")\n");
    disc.Write("data/scripts/renderer/default.lua",
               "renderer.CreateRenderPass(\"main\")\nrenderer.main.RenderFlag = 1\n"
               "renderer.main.UseAppBackgroundColor = false\n"
               "renderer.main.BackgroundColor = CreateRgb(40, 72, 136)\n"
               "renderer.CreateRenderPass(\"gui\")\nrenderer.gui.RenderFlag = 18\n"
               "renderer.gui.CameraName = \"guicam\"\nrenderer.gui.EraseOnStart = false\n");
}

MOONVALERUN RunMoonvale(const TESTDISC& disc, const std::vector<std::string>& arguments,
                        const char* signalAfter, int signal)
{
    MOONVALERUNOPTIONS options;
    options.m_signalAfter = signalAfter;
    options.m_signal = signal;
    return RunMoonvale(disc, arguments, options);
}

MOONVALERUN RunMoonvale(const TESTDISC& disc, const std::vector<std::string>& arguments,
                        const MOONVALERUNOPTIONS& options)
{
    MOONVALERUN run;
    const char* signalAfter = options.m_signalAfter;
    // Each test disc has its own internal storage beside its files, so that runs never share saves.
    std::vector<std::string> words = {MOONVALE_EXE, "--disc", disc.Root(), "--storage", disc.Storage()};
    if (options.m_headless)
        words.push_back("--headless");
    // The caller's arguments go last, so that a second --disc or --storage among them replaces the
    // one given above.
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers refer into the strings of `words`, which must not change from here until execv.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    pid_t child = fork();
    if (child == 0)
    {
        // Both streams share one pipe, so the output keeps the order in which the game wrote it.
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (options.m_display)
            setenv("DISPLAY", options.m_display, 1);
        execv(argv[0], argv.data());
        // Reached if execv fails. _exit leaves the test program's exit handlers and copied output
        // buffers alone; the run then shows exit code 127.
        _exit(127);
    }
    // The parent's write end has to close, or the read below would never see the end of the output
    // after the game exits.
    close(pipeEnds[1]);
    if (child < 0)
    {
        close(pipeEnds[0]);
        return run;
    }

    bool signalled = false;
    const int timeoutMs = options.m_timeoutMs > 0 ? options.m_timeoutMs : RUN_TIMEOUT_MS;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;)
    {
        pollfd waiting = {pipeEnds[0], POLLIN, 0};
        // The wait is cut to 100 ms so that the checks further down also run while the game prints
        // nothing.
        int ready = poll(&waiting, 1, 100);
        if (ready > 0)
        {
            ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            run.m_output.append(buffer, static_cast<size_t>(count));
        }
        else if (ready < 0 && errno != EINTR)
            break;
        // The whole output is searched, so a text split between two reads is still found. After
        // the signal the loop reads on and collects the shutdown messages.
        if (signalAfter && !signalled && run.m_output.find(signalAfter) != std::string::npos)
        {
            kill(child, options.m_signal);
            signalled = true;
        }
        if (options.m_stop && !signalled && options.m_stop->load())
        {
            kill(child, options.m_signal);
            signalled = true;
        }
        if (options.m_whileRunning)
            options.m_whileRunning(run.m_output);
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            run.m_output += "\n[test] run killed after the time-out\n";
            break;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A run ended by a signal gives 128 plus its number: SIGKILL (9) after the time-out gives 137.
    run.m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string FirstOutOfOrder(const std::string& output, const std::vector<std::string>& texts)
{
    size_t position = 0;
    for (const std::string& text : texts)
    {
        size_t found = output.find(text, position);
        if (found == std::string::npos)
            return text;
        // The search goes on behind the match, so a text listed twice must occur twice.
        position = found + text.size();
    }
    return "";
}
