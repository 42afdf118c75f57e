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

// One pass over one stream: a restart, then decoding while its ring has room for a chunk. Runs without the
// kit lock; the ring's lock only around the ring.
bool Fill(SOUNDIMPL* stream)
{
    STREAMRING& ring = stream->m_ring;
    uint32_t channels = stream->m_entry.m_channels;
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
    int16_t chunk[STREAM_CHUNK_FRAMES * SOUNDBANK_MAX_CHANNELS];
    for (;;)
    {
        uint64_t room;
        {
            std::lock_guard<std::mutex> hold(ring.m_lock);
            if (ring.m_end || ring.m_failed || ring.m_restart != ring.m_restartDone)
                break;
            room = STREAM_RING_FRAMES - (ring.m_written - ring.m_read);
        }
        if (room < STREAM_CHUNK_FRAMES)
            break;
        long got = stream->m_decoder->Read(chunk, STREAM_CHUNK_FRAMES);
        bool end = false;
        if (got == 0 && stream->IsLooping())
        {
            uint32_t loopStart = stream->m_entry.m_loopStart;
            if (stream->m_decoder->Seek(loopStart))
                got = stream->m_decoder->Read(chunk, STREAM_CHUNK_FRAMES);
        }
        if (got <= 0)
            end = true;
        std::lock_guard<std::mutex> hold(ring.m_lock);
        // A restart came while decoding: these frames are the previous play's.
        if (ring.m_restart != ring.m_restartDone)
            break;
        if (got < 0)
            ring.m_failed = true;
        for (long done = 0; done < got;)
        {
            size_t at =
                static_cast<size_t>((ring.m_written + static_cast<uint64_t>(done)) % STREAM_RING_FRAMES);
            long run = std::min<long>(got - done, static_cast<long>(STREAM_RING_FRAMES - at));
            std::copy(chunk + done * channels, chunk + (done + run) * channels,
                      ring.m_frames + at * channels);
            done += run;
        }
        ring.m_written += static_cast<uint64_t>(std::max(got, 0L));
        if (end)
            ring.m_end = true;
        ring.m_changed.notify_all();
        worked = true;
        if (end)
            break;
    }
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
