// The presenter's capture: frames shown written as PNG files through libpng.
#include "vi/VIPresenter.h"

#include <png.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "gx/GXHost.h"
#include "host/HostClock.h"
#include "os/OS.h"

namespace
{
struct CAPTURE
{
    std::mutex m_lock;
    std::string m_folder;
    uint32_t m_every = 1;
};

CAPTURE& Capture()
{
    static CAPTURE capture;
    return capture;
}
} // namespace

void HostSetCapture(const char* folder, uint32_t every)
{
    CAPTURE& capture = Capture();
    std::lock_guard<std::mutex> hold(capture.m_lock);
    capture.m_folder = folder ? folder : "";
    capture.m_every = every == 0 ? 1 : every;
}

void HostFrameToRgb(const uint16_t* xfb, uint16_t width, uint16_t height, uint8_t* rgb)
{
    size_t bytes = static_cast<size_t>(width) * height * 3;
    if (!xfb)
    {
        std::memset(rgb, 0, bytes);
        return;
    }
    // The GPU writes external frame buffers holding the interrupt lock (from the retrace when it releases a
    // held frame): read one under the same lock.
    bool enabled = OSDisableInterrupts();
    HostGXXfbToRgb(xfb, width, height, rgb);
    OSRestoreInterrupts(enabled);
}

namespace
{
// Writes packed RGB8 as a PNG into a file opened for writing, and closes it; false when it cannot be written.
bool WritePngAndClose(FILE* file, const uint8_t* rgb, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        // Frames are written while the game runs: the fastest compression.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}
} // namespace

bool HostWritePng(const char* path, const uint8_t* rgb, int width, int height)
{
    FILE* file = std::fopen(path, "wb");
    return file && WritePngAndClose(file, rgb, width, height);
}

namespace
{
// The picture of the frame the last retrace on this thread showed, converted once for the window and the
// capture, and the file it is to be written to (empty: no capture due). Retraces run on one thread at a time:
// the retrace thread in real time, the game's thread on the virtual clock.
struct SHOWNFRAME
{
    std::vector<uint8_t> m_rgb;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    std::string m_capturePath;
};
thread_local SHOWNFRAME t_shown;

// In real time the capture's pictures are written on a thread of their own, in the order shown: a PNG takes
// most of a retrace to write (more on a busy machine), and the retrace's thread, which makes the next
// retrace, must keep its time. The retrace still makes the file at the frame's show, so a capture's files
// appear as their frames are shown. A writer that falls further behind holds the retraces until it has room,
// so no picture is lost. Headless, the retrace writes its own on the game's thread.
struct CAPTUREDFRAME
{
    SHOWNFRAME m_shown;
    FILE* m_file = nullptr;
};

struct CAPTUREWRITER
{
    static constexpr size_t WAITING_AT_MOST = 4;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<CAPTUREDFRAME> m_waiting;
    bool m_writing = false;
    bool m_started = false;
};

CAPTUREWRITER& CaptureWriter()
{
    static CAPTUREWRITER* writer =
        new CAPTUREWRITER; // never destroyed: its thread runs until the process ends
    return *writer;
}

void WriteCapture(const SHOWNFRAME& shown, FILE* file)
{
    if (!file || !WritePngAndClose(file, shown.m_rgb.data(), shown.m_width, shown.m_height))
        std::fprintf(stderr, "moonvale: could not write %s\n", shown.m_capturePath.c_str());
}

void WriteCaptures(CAPTUREWRITER& writer)
{
    std::unique_lock<std::mutex> hold(writer.m_lock);
    for (;;)
    {
        writer.m_changed.wait(hold, [&] { return !writer.m_waiting.empty(); });
        const CAPTUREDFRAME captured = std::move(writer.m_waiting.front());
        writer.m_waiting.pop_front();
        writer.m_writing = true;
        hold.unlock();
        WriteCapture(captured.m_shown, captured.m_file);
        hold.lock();
        writer.m_writing = false;
        writer.m_changed.notify_all();
    }
}

void HandToCaptureWriter(CAPTUREDFRAME&& captured)
{
    CAPTUREWRITER& writer = CaptureWriter();
    std::unique_lock<std::mutex> hold(writer.m_lock);
    if (!writer.m_started)
    {
        writer.m_started = true;
        std::thread(WriteCaptures, std::ref(writer)).detach();
    }
    writer.m_changed.wait(hold, [&] { return writer.m_waiting.size() < CAPTUREWRITER::WAITING_AT_MOST; });
    writer.m_waiting.push_back(std::move(captured));
    writer.m_changed.notify_all();
}

// The capture's file for the retrace, or empty when none is due.
std::string CapturePath(uint32_t retrace)
{
    CAPTURE& capture = Capture();
    std::lock_guard<std::mutex> hold(capture.m_lock);
    if (capture.m_folder.empty() || retrace % capture.m_every != 0)
        return "";
    char name[32];
    std::snprintf(name, sizeof(name), "/frame_%06u.png", retrace);
    return capture.m_folder + name;
}
} // namespace

void HostShowFrame(uint32_t retrace, bool captured, const uint16_t* xfb, uint16_t width, uint16_t height)
{
    SHOWNFRAME& shown = t_shown;
    shown.m_capturePath = captured ? CapturePath(retrace) : "";
    const bool window = HostWindowIsOpen();
    if (!window && shown.m_capturePath.empty())
        return;
    shown.m_rgb.resize(static_cast<size_t>(width) * height * 3);
    shown.m_width = width;
    shown.m_height = height;
    HostFrameToRgb(xfb, width, height, shown.m_rgb.data());
    if (window)
        HostShowInWindow(shown.m_rgb.data(), width, height);
}

void HostCaptureShownFrame()
{
    SHOWNFRAME& shown = t_shown;
    if (shown.m_capturePath.empty())
        return;
    FILE* file = std::fopen(shown.m_capturePath.c_str(), "wb");
    if (!file || HostClockIsVirtual())
        WriteCapture(shown, file);
    else
        HandToCaptureWriter({std::move(shown), file});
    shown.m_capturePath.clear();
}

void HostCaptureFinish()
{
    CAPTUREWRITER& writer = CaptureWriter();
    std::unique_lock<std::mutex> hold(writer.m_lock);
    writer.m_changed.wait(hold, [&] { return writer.m_waiting.empty() && !writer.m_writing; });
}
