// The stream thread: keeps every open stream's ring filled, decoding through the program's file functions.
// A stream is opened (its decoder made) on this thread at its first fill, restarted at each play, and seeks
// back to its loop start at the end when it loops.
#include <algorithm>
#include <chrono>
#include <thread>

#include "host/HostClock.h"
#include "soundkit/SoundKitInternal.h"

namespace soundkit
{
namespace
{
struct STREAMTHREAD
{
    std::mutex m_lock; // the stream list and the wake flag
    std::condition_variable m_wake;
    std::vector<SOUNDIMPL*> m_streams;
    SOUNDIMPL* m_busy = nullptr; // the stream being filled (outside m_lock)
    std::condition_variable m_idle;
    bool m_woken = false;
    bool m_stop = false;
    std::thread m_thread;

    // A process that ends without releasing the kit stops the thread here.
    ~STREAMTHREAD()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }
};

STREAMTHREAD& Thread()
{
    static STREAMTHREAD thread;
    return thread;
}

// Decodes up to `frames` frames into the ring's free space from the written position `written` (in two runs
// when it passes the ring's end); the frames decoded, or -1 on a decoding error before any. The free space
// is the stream thread's: the mixer reads only up to the written position, so this runs without the lock.
long DecodeIntoRing(SOUNDIMPL* stream, uint64_t written, uint32_t frames)
{
    STREAMRING& ring = stream->m_ring;
    uint32_t channels = stream->m_entry.m_channels;
    long got = 0;
    while (got < static_cast<long>(frames))
    {
        size_t at = static_cast<size_t>((written + static_cast<uint64_t>(got)) % STREAM_RING_FRAMES);
        long run =
            std::min<long>(static_cast<long>(frames) - got, static_cast<long>(STREAM_RING_FRAMES - at));
        long read = stream->m_decoder->Read(ring.m_frames + at * channels, run);
        if (read < 0)
            return got > 0 ? got : -1;
        got += read;
        // Fewer than asked: the decoder's end (or a short read of its file).
        if (read < run)
            break;
    }
    return got;
}

// One pass over one stream: a restart, then decoding while its ring has room for a chunk. Runs without the
// kit lock; the ring's lock only around the ring.
bool Fill(SOUNDIMPL* stream)
{
    STREAMRING& ring = stream->m_ring;
    bool worked = false;
    uint64_t restart;
    {
        std::lock_guard<std::mutex> hold(ring.m_lock);
        restart = ring.m_restart;
    }
    if (restart != ring.m_restartDone || !stream->m_decoder)
    {
        if (!stream->m_decoder && !ring.m_failed)
        {
            stream->m_decoder.reset(SoundBankOpenDecoder(stream->m_entry, stream->m_source.get(), nullptr));
            if (!stream->m_decoder)
            {
                std::lock_guard<std::mutex> hold(ring.m_lock);
                ring.m_failed = true;
            }
        }
        if (restart != ring.m_restartDone)
        {
            if (stream->m_decoder)
                stream->m_decoder->Seek(0);
            std::lock_guard<std::mutex> hold(ring.m_lock);
            ring.m_read = ring.m_written = 0;
            ring.m_end = false;
            ring.m_restartDone = restart;
        }
        ring.m_changed.notify_all();
        worked = true;
    }
    if (!stream->m_decoder)
        return worked;
    // The lock is taken once a chunk: to publish it and see whether the next one fits.
    bool published = false;
    std::unique_lock<std::mutex> hold(ring.m_lock);
    for (;;)
    {
        if (ring.m_end || ring.m_failed || ring.m_restart != ring.m_restartDone)
            break;
        uint64_t written = ring.m_written;
        if (STREAM_RING_FRAMES - (ring.m_written - ring.m_read) < STREAM_CHUNK_FRAMES)
            break;
        hold.unlock();
        // A waiting mixer is told of the last chunk now that the lock is free, so that it does not wake only
        // to wait for it.
        if (published)
            ring.m_changed.notify_all();
        published = false;
        long got = DecodeIntoRing(stream, written, STREAM_CHUNK_FRAMES);
        bool end = false;
        if (got == 0 && stream->IsLooping())
        {
            uint32_t loopStart = stream->m_entry.m_loopStart;
            if (stream->m_decoder->Seek(loopStart))
                got = DecodeIntoRing(stream, written, STREAM_CHUNK_FRAMES);
        }
        if (got <= 0)
            end = true;
        hold.lock();
        // A restart came while decoding: these frames are the previous play's.
        if (ring.m_restart != ring.m_restartDone)
            break;
        if (got < 0)
            ring.m_failed = true;
        ring.m_written += static_cast<uint64_t>(std::max(got, 0L));
        if (end)
            ring.m_end = true;
        published = worked = true;
    }
    hold.unlock();
    if (published)
        ring.m_changed.notify_all();
    return worked;
}

void Loop()
{
    STREAMTHREAD& thread = Thread();
    std::unique_lock<std::mutex> hold(thread.m_lock);
    while (!thread.m_stop)
    {
        bool worked = false;
        for (size_t i = 0; i < thread.m_streams.size(); ++i)
        {
            SOUNDIMPL* stream = thread.m_streams[i];
            thread.m_busy = stream;
            hold.unlock();
            worked = Fill(stream) || worked;
            hold.lock();
            thread.m_busy = nullptr;
            thread.m_idle.notify_all();
            if (thread.m_stop)
                break;
        }
        if (!worked && !thread.m_woken)
            thread.m_wake.wait_for(hold, std::chrono::milliseconds(5));
        thread.m_woken = false;
    }
}
} // namespace

void StreamRegister(SOUNDIMPL* stream)
{
    STREAMTHREAD& thread = Thread();
    std::lock_guard<std::mutex> hold(thread.m_lock);
    thread.m_streams.push_back(stream);
    if (!thread.m_thread.joinable())
    {
        thread.m_stop = false;
        thread.m_thread = std::thread(Loop);
    }
    thread.m_woken = true;
    thread.m_wake.notify_all();
}

void StreamUnregister(SOUNDIMPL* stream)
{
    STREAMTHREAD& thread = Thread();
    std::unique_lock<std::mutex> hold(thread.m_lock);
    thread.m_idle.wait(hold, [&] { return thread.m_busy != stream; });
    thread.m_streams.erase(std::remove(thread.m_streams.begin(), thread.m_streams.end(), stream),
                           thread.m_streams.end());
}

void StreamWake()
{
    STREAMTHREAD& thread = Thread();
    std::lock_guard<std::mutex> hold(thread.m_lock);
    thread.m_woken = true;
    thread.m_wake.notify_all();
}

void StreamShutdown()
{
    STREAMTHREAD& thread = Thread();
    {
        std::lock_guard<std::mutex> hold(thread.m_lock);
        thread.m_stop = true;
        thread.m_wake.notify_all();
    }
    if (thread.m_thread.joinable())
        thread.m_thread.join();
    std::lock_guard<std::mutex> hold(thread.m_lock);
    thread.m_stop = false;
}

bool StreamMixWaits()
{
    return HostClockIsVirtual();
}
} // namespace soundkit
