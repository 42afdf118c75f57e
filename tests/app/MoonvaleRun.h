// Runs the game executable on a test disc made in a temporary folder and collects its exit code and its
// output (standard output and standard error together).
#pragma once

#include <csignal>
#include <string>
#include <vector>

struct MOONVALERUN
{
    int m_exitCode = -1;
    std::string m_output;
};

// A disc folder that lives as long as the object; files are written below it on request.
class TESTDISC
{
public:
    TESTDISC();
    ~TESTDISC();
    TESTDISC(const TESTDISC&) = delete;
    TESTDISC& operator=(const TESTDISC&) = delete;

    void Write(const std::string& path, const std::string& contents);
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

// Runs moonvale --disc <disc> --headless plus the arguments. With `signalAfter` set, the signal is sent once
// the output contains that text.
MOONVALERUN RunMoonvale(const TESTDISC& disc, const std::vector<std::string>& arguments,
                        const char* signalAfter = nullptr, int signal = SIGTERM);

// The lines of `output` that contain each of `texts`, in that order; the first text not found after the
// previous one, or "" when all are in order.
std::string FirstOutOfOrder(const std::string& output, const std::vector<std::string>& texts);
