// The movie kit: the input read as a clip file through a file reader over memory; the header decoded, the
// clip buffered and played through to its end on a clock the target moves, every frame due locked and
// unlocked, the subtitle due read (into a full and a two-byte buffer, on a channel the input's size picks)
// and the sound decoded and resampled pulled by a sound output (a turn's samples, each sample checked to be
// written), all within a bounded number of turns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "moviekit/MovieKit.h"

namespace
{
// Hands the input out front to back from memory. A read finishes inside the call, so its status is
// complete at once and its byte count waits in m_read for GetReadSize. The bytes are not copied
// and must outlive the reader.
class MEMORYREADER : public CriMvFileReaderInterface
{
public:
    MEMORYREADER(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    void Open(char*) override { m_open = CRIMV_IO_COMPLETE; }
    void Close() override {}
    void Read(unsigned char* buffer, long long size) override
    {
        // A negative size counts as zero, and m_at never passes m_size, so the subtraction cannot
        // wrap. With 100 bytes of input and m_at at 96, a read of 16 yields 4 and the next yields
        // 0.
        const size_t count = std::min(m_size - m_at, size_t(std::max<long long>(size, 0)));
        std::memcpy(buffer, m_data + m_at, count);
        m_at += count;
        m_read = static_cast<long long>(count);
    }
    int GetOpenStatus() override { return m_open; }
    int GetCloseStatus() override { return CRIMV_IO_COMPLETE; }
    int GetReadStatus() override { return CRIMV_IO_COMPLETE; }
    long long GetReadSize() override { return m_read; }
    long long Seek(long long, SeekOrigin) override { return -1; }
    long long GetFileSize() override { return static_cast<long long>(m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    long long m_read = 0;
    int m_open = CRIMV_IO_NONE;
};

// Time moves only when the target adds to m_ms, so a replayed input meets the same times however
// slow the run is.
class STEPTIMER : public CriMvSystemTimerInterface
{
public:
    void Start() override { m_ms = 0; }
    void Stop() override { m_ms = 0; }
    void Pause(long) override {}
    void GetTime(unsigned long long& count, unsigned long long& unit) override
    {
        count = m_ms;
        unit = 1000;
    }
    unsigned long long m_ms = 0;
};

// Takes the kit's samples as the film's voices do: up to 8 channels, a turn's 40 ms at 48 kHz.
class PULLINGSOUND : public CriMvSoundInterface
{
public:
    static constexpr uint32_t MAX_CHANNELS = 8;
    // 48,000 samples a second times 0.04 s, matching the 40 ms the timer gains each turn.
    static constexpr uint32_t SAMPLES = 1920;

    bool CreateOutput(CriHeap, uint32_t channels, uint32_t) override
    {
        m_channels = channels;
        // Pull has one plane for each of MAX_CHANNELS, so zero channels or more than eight are
        // refused.
        return channels >= 1 && channels <= MAX_CHANNELS;
    }
    void DestroyOutput() override {}
    int GetPcmFormat() override { return 0; }
    void SetCallbackGetFloat32PcmData(void*, void*) override {}
    void SetCallbackGetSint16PcmData(CriMvPcmSint16Callback callback, void* argument) override
    {
        m_callback = callback;
        m_argument = argument;
    }
    void Start() override {}
    void Stop() override {}
    int GetStatus() override { return STATUS_EXEC; }
    void Pause(long) override {}
    void GetTime(unsigned long long& count, unsigned long long& unit) override
    {
        // The sound clock counts samples delivered per channel, not time passed: one full pull of
        // 1920 reads as 0.04 s, and a short pull leaves it behind the timer.
        count = m_played;
        unit = 48000;
    }
    void Pull()
    {
        if (!m_callback)
            return;
        int16_t* buffers[MAX_CHANNELS];
        for (uint32_t c = 0; c < MAX_CHANNELS; ++c)
            buffers[c] = m_planes[c];
        const uint32_t got = m_callback(m_argument, m_channels, buffers, SAMPLES);
        // A count above the request would mean samples past the end of the planes, so the run is
        // ended as a failure.
        if (got > SAMPLES)
            std::abort();
        // Volatile keeps the compiler from dropping the reads.
        volatile int sum = 0;
        for (uint32_t c = 0; c < m_channels; ++c)
            for (uint32_t i = 0; i < got; ++i)
                sum = sum + m_planes[c][i];
        m_played += got;
    }

private:
    uint32_t m_channels = 0;
    CriMvPcmSint16Callback m_callback = nullptr;
    void* m_argument = nullptr;
    unsigned long long m_played = 0;
    int16_t m_planes[MAX_CHANNELS][SAMPLES] = {};
};

void IgnoreError(const char*, ...) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above 1 MiB are skipped to bound the work of one run.
    if (size > (1u << 20))
        return 0;
    criErr_SetCallback(IgnoreError);
    CriHeap heap = criHeap_Create(nullptr, 4718592);
    MEMORYREADER reader(data, size);
    STEPTIMER timer;
    PULLINGSOUND sound;
    CriMv::ErrorCode error;
    CriMvEasyPlayer* player = CriMvEasyPlayer::Create(heap, &reader, &timer, &sound, error);
    char path[] = "clip.usm";
    player->SetFile(path, error);
    player->DecodeHeader(error);
    player->Update(error);
    CriMvMovieInfo info;
    // Picks from -1 up to the channel count itself, so values just outside the range are tried
    // too. With 2 channels, size 7 gives 7 % 4 - 1 = 2 and size 8 gives -1.
    if (player->GetMovieInfo(info, error) == 1)
        player->SetSubtitleChannel(int(size % (info.num_subtitle_channels + 2)) - 1, error);
    player->Prepare(error);
    // 2000 turns of 40 ms cover 80 s of clip time; a clip that has not ended by then is cut off.
    for (int turn = 0; turn < 2000; ++turn)
    {
        const int status = player->GetStatus(error);
        // Prepare is not called again inside the loop, so a player still waiting for it ends the
        // run as an error or the end does.
        if (status == CriMvEasyPlayer::MVEASY_STATUS_ERROR ||
            status == CriMvEasyPlayer::MVEASY_STATUS_PLAYEND ||
            status == CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP)
            break;
        while (player->ExecuteDecode(error) != 0)
        {
        }
        if (status == CriMvEasyPlayer::MVEASY_STATUS_READY)
            player->Start(error);
        CriMvYuvBuffers buffers;
        CriMvFrameInfo info;
        if (player->LockFrameOnTimeAsYUVBuffers(buffers, info, error) == 1)
        {
            volatile unsigned char sum = 0;
            // Touching the last byte of a plane shows whether bufsize fits the memory behind it.
            sum = static_cast<unsigned char>(sum + buffers.y.imagebuf[buffers.y.bufsize - 1] +
                                             buffers.u.imagebuf[buffers.u.bufsize - 1]);
            // Unlocked only after the planes have been read, with the same info that the lock
            // filled in.
            player->UnlockFrame(info, error);
        }
        unsigned char text[512];
        const uint32_t length = player->GetSubtitleOnTime(text, sizeof(text), error);
        // The length leaves out the closing zero, so it must stay below the buffer size and index
        // that zero.
        if (length >= sizeof(text) || text[length] != 0)
            std::abort();
        unsigned char small[2];
        const uint32_t cut = player->GetSubtitleOnTime(small, sizeof(small), error);
        // Two bytes hold one byte of text and the zero, so only 0 or 1 is accepted here.
        if (cut >= sizeof(small) || small[cut] != 0)
            std::abort();
        sound.Pull();
        // The clock steps before Update, so the next turn's frame and subtitle are asked for at
        // the new time.
        timer.m_ms += 40;
        player->Update(error);
    }
    // The player goes before the heap it was created on, and while the reader, timer and sound it
    // points to still exist.
    player->Destroy(error);
    criHeap_Destroy(heap);
    return 0;
}
