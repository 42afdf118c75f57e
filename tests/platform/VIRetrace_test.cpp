// The retraces of the real clock and the frame pacing: a frame waiting for its show goes on once the frame is
// on show, whatever the rest of the retrace (the capture's PNG, the sound, the scripted input) still does,
// and a retrace held past the next one's moment does not cost the next one.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/HostClock.h"
#include "host/HostVideo.h"
#include "os/OS.h"
#include "vi/VI.h"
#include "vi/VIPresenter.h"

namespace
{
bool AllCopied()
{
    return true;
}

// Reads a named pipe the capture writes a frame into, opened without waiting, until its writer closes it, and
// closes it; false when nothing came within a second.
bool DrainPipe(int reader)
{
    char bytes[65536];
    bool written = false;
    for (int quiet = 0; quiet < 50;)
    {
        pollfd ready{reader, POLLIN, 0};
        ssize_t count = poll(&ready, 1, 20) > 0 ? read(reader, bytes, sizeof bytes) : -1;
        if (count > 0)
            written = true, quiet = 0;
        else if (count == 0 && written)
            break;
        else
            ++quiet;
    }
    close(reader);
    return written;
}

// Reads the named pipes the capture writes its frames into, so that a retrace held in its capture goes on;
// stops at the first pipe no retrace opens within a second.
void DrainPipes(const std::vector<std::string>& pipes)
{
    for (const std::string& pipe : pipes)
    {
        int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0 || !DrainPipe(reader))
            return;
    }
}
} // namespace

TEST(VIRetrace, AFrameWaitingForItsShowGoesOnWhileTheRetracesCaptureIsStillBeingWritten)
{
    HostClockSetVirtual(false);
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("korvan-retrace-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    std::vector<uint16_t> first(640 * 480, 0x8080), second(640 * 480, 0x4080);

    // Just after a retrace (the first starts the retrace thread), a first frame sets the pacing's start (a
    // first frame never waits) and a second is flushed; the next retrace shows it.
    VIWaitForRetrace();
    VISetNextFrameBuffer(first.data());
    VIFlush();
    HostWaitUntilShown(first.data(), AllCopied);
    VISetNextFrameBuffer(second.data());
    VIFlush();

    // The captures of the next retraces are named pipes: the retrace that writes one is held in it until the
    // test reads it, as a slow disc would hold it. (Were a retrace to come before the capture is set, the
    // frame would be shown uncaptured and the case would pass without showing anything.)
    std::vector<std::string> pipes;
    const uint32_t now = VIGetRetraceCount();
    for (uint32_t retrace = now + 1; retrace <= now + 8; ++retrace)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06u.png", retrace);
        pipes.push_back(folder + name);
        ASSERT_EQ(mkfifo(pipes.back().c_str(), 0600), 0);
    }
    HostSetCapture(folder.c_str(), 1);

    std::atomic<bool> wentOn{false};
    std::thread frame(
        [&]
        {
            HostWaitUntilShown(second.data(), AllCopied);
            wentOn = true;
        });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!wentOn && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(wentOn) << "the frame waited for the retrace's capture, not only for its show";
    EXPECT_EQ(VIGetCurrentFrameBuffer(), second.data());

    HostSetCapture(nullptr, 1);
    DrainPipes(pipes);
    frame.join();
    std::filesystem::remove_all(folder);
}

TEST(VIRetrace, ARetraceHeldPastTheNextOnesMomentLetsTheNextComeLateRatherThanBeLost)
{
    HostClockSetVirtual(false);
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("korvan-retrace-late-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(folder);
    // How long after a held retrace's moment the next one comes, in ms (negative when the held one's picture
    // was not written).
    auto nextAfterAHeldRetrace = [&]
    {
        VIWaitForRetrace();
        // The capture of the retrace after next is a named pipe: making its file holds that retrace until
        // the test opens the pipe, 20 ms later, past the next retrace's moment.
        const uint32_t held = VIGetRetraceCount() + 2;
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06u.png", held);
        const std::string pipe = folder + name;
        if (mkfifo(pipe.c_str(), 0600) != 0)
            return -1.0;
        HostSetCapture(folder.c_str(), 1);

        // Timed from the held retrace's moment, the 1/60 s boundary it came at.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (VIGetRetraceCount() < held && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const OSTime moment = OSGetTime() / HOSTCLOCK_FRAME_TICKS * HOSTCLOCK_FRAME_TICKS;
        const auto since = [&] { return OSTicksToMicroseconds(OSGetTime() - moment) / 1000.0; };
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(20.0 - since()));
        const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        while (VIGetRetraceCount() <= held && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double apart = since();
        HostSetCapture(nullptr, 1);
        const bool written = reader >= 0 && DrainPipe(reader);
        HostCaptureFinish();
        std::filesystem::remove(pipe);
        return written ? apart : -1.0;
    };

    // Lost, the next retrace would wait for the moment after its own: at least two frames after the held
    // one, on every try (a sleep never ends early, and the time is taken after the count is seen). Sooner, it
    // came late. A loaded machine can hold up a wake-up past that moment too, so up to five tries.
    const double twoFrames = 2000.0 / 60.0;
    double apart = 0.0;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        apart = nextAfterAHeldRetrace();
        ASSERT_GE(apart, 0.0) << "the held retrace's picture was not written";
        if (apart < twoFrames)
            break;
    }
    std::filesystem::remove_all(folder);
    EXPECT_GE(apart, 20.0);
    EXPECT_LT(apart, twoFrames) << "the retrace after the held one came " << apart << " ms after it";
}
