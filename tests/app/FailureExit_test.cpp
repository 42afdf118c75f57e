// The failure status a run records before it leaves (the file loader's fatal path records one; its own test
// is in tests/resources): it overrides each way out, and the first one stays. A host power press chooses
// the shut-down's code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "host/HostSystem.h"
#include "os/OS.h"

namespace
{
// Runs `body` in a child process and gives its exit code.
template <class BODY> int ExitCodeOfChild(BODY body)
{
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
    {
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

TEST(FailureExit, RecordedStatusOverridesEachWayOutAndTheFirstOneStays)
{
    struct CASE
    {
        const char* m_name;
        void (*m_leave)();
        int m_plainCode;
    };
    const CASE cases[] = {
        {"return to menu", [] { OSReturnToMenu(); }, 0},
        {"shut-down", [] { OSShutdownSystem(); }, 70},
        {"restart", [] { OSRestart(0); }, 71},
    };
    for (const CASE& c : cases)
    {
        EXPECT_EQ(ExitCodeOfChild([&] { c.m_leave(); }), c.m_plainCode) << c.m_name;
        EXPECT_EQ(ExitCodeOfChild(
                      [&]
                      {
                          HostRecordFailureExit(0); // ignored
                          HostRecordFailureExit(5);
                          HostRecordFailureExit(6); // the first status stays
                          c.m_leave();
                      }),
                  5)
            << c.m_name;
    }
}

TEST(FailureExit, HostPowerPressShutsDownWithTheRequestedCode)
{
    EXPECT_EQ(ExitCodeOfChild(
                  []
                  {
                      HostPressPower(0);
                      OSShutdownSystem();
                  }),
              0);
}
