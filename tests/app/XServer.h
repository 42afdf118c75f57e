// An Xvfb server on a display of its own for the length of a test (a 1024 x 768 screen of 24 bits), for the
// end-to-end tests that run the game in a window.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

constexpr const char* XVFB = "/usr/bin/Xvfb";

// An Xvfb server on a display of its own for the length of the test.
class XSERVER
{
public:
    XSERVER()
    {
        for (int display = 90 + getpid() % 50; display < 200 && m_pid <= 0; display += 7)
        {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            if (std::filesystem::exists(socket))
                continue;
            m_name = ":" + std::to_string(display);
            m_pid = fork();
            if (m_pid == 0)
            {
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execl(XVFB, XVFB, m_name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!std::filesystem::exists(socket))
                Stop();
        }
    }
    ~XSERVER() { Stop(); }
    bool Running() const { return m_pid > 0; }
    const std::string& Name() const { return m_name; }

private:
    void Stop()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    pid_t m_pid = -1;
    std::string m_name;
};
