// The window keeper's loop: the game as a child process of this program, started again after a restart.
#include "host/HostWindowKeeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/HostSystem.h"
#include "vi/VIPresenter.h"
#include "vi/VIWindowLink.h"

extern char** environ;

namespace
{
// The descriptor the game finds its end of the socket at.
constexpr int GAME_LINK_DESCRIPTOR = 3;
// The picture the window shows between two starts of the game.
constexpr uint16_t BLACK_WIDTH = 640;
constexpr uint16_t BLACK_HEIGHT = 480;

std::atomic<pid_t> s_game{0};
std::atomic<bool> s_stopped{false};

// SIGINT and SIGTERM: passed on to the game; no restart after them.
void OnTerminate(int signal)
{
    s_stopped = true;
    if (pid_t game = s_game)
        kill(game, signal);
}

void InstallSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The environment of the game: this one with the link's variable set to its descriptor.
std::vector<std::string> GameEnvironment()
{
    const std::string prefix = std::string(HOSTWINDOWLINK_VARIABLE) + "=";
    std::vector<std::string> variables;
    for (char** variable = environ; variable && *variable; ++variable)
        if (std::string(*variable).rfind(prefix, 0) != 0)
            variables.emplace_back(*variable);
    variables.push_back(prefix + std::to_string(GAME_LINK_DESCRIPTOR));
    return variables;
}

// Starts the game with its end of the socket at GAME_LINK_DESCRIPTOR; its process id, or -1.
pid_t StartGame(char** argv, int gameEnd)
{
    // Everything the child needs is made before fork: after it only exec-safe calls are made.
    std::vector<std::string> variables = GameEnvironment();
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    const pid_t keeper = getpid();
    pid_t game = fork();
    if (game == 0)
    {
        // The game ends with its keeper (SIGTERM presses power).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != keeper)
            _exit(127);
        if (gameEnd == GAME_LINK_DESCRIPTOR ? fcntl(gameEnd, F_SETFD, 0) < 0
                                            : dup2(gameEnd, GAME_LINK_DESCRIPTOR) < 0)
            _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve("/proc/self/exe", argv, environment.data());
        _exit(127);
    }
    return game;
}

// Waits for the game to end; its exit code (128 + the signal that killed it).
int WaitForGame(pid_t game)
{
    int status = 0;
    while (waitpid(game, &status, 0) < 0)
        if (errno != EINTR)
            return 127;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}
} // namespace

int HostKeepWindow(char** argv)
{
    InstallSignals();
    const int restartCode = HostLeaveExitCode(HOSTLEAVE_RESTART);
    for (;;)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        {
            fprintf(stderr, "moonvale: the game cannot be started in its window (no socket)\n");
            HostCloseWindow();
            return HostLeaveExitCode(HOSTLEAVE_FATAL);
        }
        const pid_t game = StartGame(argv, ends[1]);
        close(ends[1]);
        if (game < 0)
        {
            close(ends[0]);
            fprintf(stderr, "moonvale: the game cannot be started in its window (no process)\n");
            HostCloseWindow();
            return HostLeaveExitCode(HOSTLEAVE_FATAL);
        }
        s_game = game;
        // A signal that came before the game's id was known is passed on now.
        if (s_stopped)
            kill(game, SIGTERM);
        HostKeptWindowForwardTo(ends[0]);
        std::thread pictures(HostWindowLinkShowPictures, ends[0]);
        const int code = WaitForGame(game);
        s_game = 0;
        HostKeptWindowForwardTo(-1);
        shutdown(ends[0], SHUT_RDWR);
        pictures.join();
        close(ends[0]);
        if (code != restartCode || s_stopped || HostKeptWindowClosedByUser())
        {
            HostCloseWindow();
            return code;
        }
        // The restart: black until the game's next start shows its first frame.
        const std::vector<uint8_t> black(static_cast<size_t>(BLACK_WIDTH) * BLACK_HEIGHT * 3, 0);
        HostShowInWindow(black.data(), BLACK_WIDTH, BLACK_HEIGHT);
        fprintf(stderr, "moonvale: the game restarts in its window\n");
        fflush(stderr);
    }
}
