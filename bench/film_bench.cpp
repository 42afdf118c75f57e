// Film clips: "Film/play" decodes a 640 x 456 clip (VP8, textured frames, 30 a second) through the movie kit
// and draws every frame with the film frame output on the software GX (one thread) into a 640 x 456 render
// target, copied out as the film texture is; "Bare/play" decodes the same clip with libavformat and
// libavcodec alone. Both run on the calling thread (the kit's decoding steps are called in turn with the
// drawing), so process CPU time is one core's; the counter "cpu_per_film_s" is CPU seconds per second of
// film ("draw_per_film_s" its drawing and copying alone), and the ratio of the two is printed at the end
// (the aim: within 1.3).
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "BenchRatios.h"
#include "ClipWriter.h"
#include "gx/GX.h"
#include "gx/GXHost.h"
#include "media/VideoCriTexture.h"
#include "moviekit/MovieKit.h"

namespace
{
// 60 frames at 30 a second make 2 seconds of film, the length by which the per-film-second
// counters divide.
constexpr int WIDTH = 640, HEIGHT = 456, FPS = 30, FRAMES = 60;

// The static local builds the clip at the first call, and both benchmarks then read the same
// bytes. If writing or reading fails the vector stays empty for the whole run, so each benchmark
// tests for that before it starts timing.
const std::vector<unsigned char>& Clip()
{
    static const std::vector<unsigned char> bytes = []
    {
        CLIPDESC clip;
        clip.width = WIDTH;
        clip.height = HEIGHT;
        clip.framesPerSecond = FPS;
        clip.textured = true;
        const CLIPCOLOUR colours[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};
        // The colour changes every 8 frames and the four repeat: frames 0 to 7 take the first, 8
        // to 15 the second, 32 to 39 the first again, and the last four frames (56 to 59) the
        // fourth.
        for (int f = 0; f < FRAMES; ++f)
            clip.frames.push_back(colours[(f / 8) % 4]);
        const std::string path = "/tmp/korvan_film_bench.usm";
        std::string why;
        if (!WriteClip(clip, path, &why))
        {
            std::fprintf(stderr, "film_bench: %s\n", why.c_str());
            return std::vector<unsigned char>();
        }
        // A failed open leaves `file` null; the loop and the close both test it, so the result is
        // an empty clip rather than a crash.
        FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<unsigned char> data;
        unsigned char chunk[65536];
        for (size_t got; file && (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
            data.insert(data.end(), chunk, chunk + got);
        if (file)
            std::fclose(file);
        // The bytes are in memory by now, so no play touches the disc and file access stays out of
        // the timings.
        std::remove(path.c_str());
        return data;
    }();
    return bytes;
}

// CPU time summed over the process's threads, not wall time. Only the difference of two readings
// is used.
double ProcessSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The clip from memory, every call complete at once.
class MEMORYREADER : public CriMvFileReaderInterface
{
public:
    // The name is ignored, so the one passed to SetFile selects nothing. Opening rewinds to the
    // first byte.
    void Open(char*) override { m_position = 0; }
    void Close() override {}
    // The copy is finished before this returns, which is why the status calls can answer complete
    // at once. A request past the end is cut short: 5000 bytes asked with 3000 left copies 3000,
    // and at the end it copies 0.
    void Read(unsigned char* buffer, long long size) override
    {
        const auto& clip = Clip();
        m_read = std::min<long long>(size, (long long)clip.size() - m_position);
        std::memcpy(buffer, clip.data() + m_position, size_t(m_read));
        m_position += m_read;
    }
    int GetOpenStatus() override { return CRIMV_IO_COMPLETE; }
    int GetCloseStatus() override { return CRIMV_IO_COMPLETE; }
    int GetReadStatus() override { return CRIMV_IO_COMPLETE; }
    // The length of the latest Read alone; the next Read overwrites it.
    long long GetReadSize() override { return m_read; }
    long long Seek(long long offset, SeekOrigin origin) override
    {
        // An origin that is neither the beginning nor the current position counts from the end of
        // the clip.
        const long long base = origin == SEEK_FROM_BEGIN ? 0 : origin == SEEK_FROM_CURRENT ? m_position : GetFileSize();
        m_position = base + offset;
        return m_position;
    }
    long long GetFileSize() override { return (long long)Clip().size(); }

private:
    long long m_position = 0, m_read = 0;
};

// A clock that the loop moves on by one frame at a time.
class STEPTIMER : public CriMvSystemTimerInterface
{
public:
    void Start() override { m_ms = 0; }
    void Stop() override {}
    void Pause(long) override {}
    // The unit is ticks per second, so a count of 1000 means one second.
    void GetTime(unsigned long long& count, unsigned long long& unit) override
    {
        count = m_ms;
        unit = 1000;
    }
    // Public because FilmPlay moves it on itself; playback therefore runs as fast as the decoding
    // allows instead of waiting for real time.
    unsigned long long m_ms = 0;
};

// GX and heap set-up stay outside the measured span, but creating the player, reading the header,
// preparing and destroying are inside it, as opening and closing are in BarePlay.
void FilmPlay(benchmark::State& state)
{
    if (Clip().empty())
    {
        state.SkipWithError("no clip");
        return;
    }
    std::vector<uint8_t> fifo(0x10000);
    GXInit(fifo.data(), uint32_t(fifo.size()));
    // One thread, to match the decoder's thread_count of 1 in BarePlay.
    HostGXSetThreadCount(1);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    std::vector<uint8_t> texture(GXGetTexBufferSize(WIDTH, HEIGHT, GX_TF_RGBA8, GX_FALSE, 0));
    criHeap_Initialize();
    CriHeap heap = criHeap_Create(nullptr, 8u << 20);
    CriMv::ErrorCode error;
    CriMv::Initialize(error);
    int drawn = 0;
    double cpu = 0.0, drawing = 0.0;
    for (auto _ : state)
    {
        const double before = ProcessSeconds();
        // New for each play, so the clip and the clock start from zero. The player is given their
        // addresses, so they must outlive it; it is destroyed before this scope ends.
        MEMORYREADER reader;
        STEPTIMER timer;
        CriMvEasyPlayer* player = CriMvEasyPlayer::Create(heap, &reader, &timer, nullptr, error);
        CriSmpMvTextureOutputYUVWii* output = CriSmpMvTextureOutputYUVWii::Create(heap);
        player->SetNumberOfFramePools(4, error);
        player->SetBufferingTime(0.13f, error);
        player->SetFile(const_cast<char*>("film.usm"), error);
        player->DecodeHeader(error);
        CriMvMovieInfo info;
        // The picture size must be known before the output's textures can be created. The error
        // status also ends the loop, so a header that fails to decode does not spin here for ever.
        while (player->GetMovieInfo(info, error) != 1 && player->GetStatus(error) != CriMvEasyPlayer::MVEASY_STATUS_ERROR)
            player->Update(error);
        output->CreateTexture(info.width, info.height);
        player->Prepare(error);
        // The inner loop decodes until ExecuteDecode has nothing more to report, then Update runs
        // once and the status is read again.
        while (player->GetStatus(error) == CriMvEasyPlayer::MVEASY_STATUS_PREP ||
               player->GetStatus(error) == CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP)
        {
            while (player->ExecuteDecode(error))
            {
            }
            player->Update(error);
        }
        player->Start(error);
        CriMvFrameInfo frame;
        bool locked = false;
        while (player->GetStatus(error) == CriMvEasyPlayer::MVEASY_STATUS_PLAYING)
        {
            while (player->ExecuteDecode(error))
            {
            }
            player->Update(error);
            if (player->IsNextFrameOnTime(error))
            {
                // The frame on show is held until the next one is due, so at most one frame is
                // locked at a time.
                if (locked)
                    player->UnlockFrame(frame, error);
                CriMvYuvBuffers buffers;
                // A lock that fails leaves `locked` false, which skips the drawing and also the
                // later unlock.
                locked = player->LockFrameOnTimeAsYUVBuffers(buffers, frame, error) == 1;
                if (locked)
                {
                    const double drawStart = ProcessSeconds();
                    GXSetViewport(0, 0, WIDTH, HEIGHT, 0, 1);
                    GXSetScissor(0, 0, WIDTH, HEIGHT);
                    output->DrawTexture(buffers, 0, 0);
                    GXSetTexCopySrc(0, 0, WIDTH, HEIGHT);
                    GXSetTexCopyDst(WIDTH, HEIGHT, GX_TF_RGBA8, GX_FALSE);
                    GXCopyTex(texture.data(), GX_FALSE);
                    // Waits for the drawing and the copy to finish; without it their cost could
                    // fall outside `drawing`.
                    GXDrawDone();
                    drawing += ProcessSeconds() - drawStart;
                    ++drawn;
                }
            }
            // Integer division makes the step 33 ms. It is taken whether or not a frame was due,
            // so the clock keeps moving towards the end of the film.
            timer.m_ms += 1000 / FPS;
        }
        // The last frame shown is still locked when playing ends, and it goes back before the
        // player is destroyed.
        if (locked)
            player->UnlockFrame(frame, error);
        output->Destroy();
        player->Destroy(error);
        cpu += ProcessSeconds() - before;
    }
    state.counters["frames"] = double(drawn) / double(state.iterations());
    // With 2 seconds of film, 0.5 s of CPU per play reads as 0.25.
    state.counters["cpu_per_film_s"] = cpu / double(state.iterations()) / (double(FRAMES) / FPS);
    state.counters["draw_per_film_s"] = drawing / double(state.iterations()) / (double(FRAMES) / FPS);
    criHeap_Destroy(heap);
    criHeap_Finalize();
}

// Feeds the clip to libavformat through a custom AVIOContext, so neither benchmark reads a file
// while it is timed.
struct MEMORYIO
{
    const std::vector<unsigned char>* m_bytes;
    size_t m_position = 0;
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<MEMORYIO*>(opaque);
        const size_t left = self->m_bytes->size() - self->m_position;
        const size_t count = std::min(left, size_t(size));
        // libavformat expects the end of the data as AVERROR_EOF, not as a count of 0.
        if (count == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, self->m_bytes->data() + self->m_position, count);
        self->m_position += count;
        return int(count);
    }
};

void BarePlay(benchmark::State& state)
{
    if (Clip().empty())
    {
        state.SkipWithError("no clip");
        return;
    }
    int decoded = 0;
    double cpu = 0.0;
    for (auto _ : state)
    {
        const double before = ProcessSeconds();
        MEMORYIO io{&Clip()};
        const int bufferSize = 65536;
        // Must come from av_malloc, since libavformat may free this buffer and put another in its
        // place. That is also why the clean-up frees avio->buffer and not this pointer.
        auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
        AVIOContext* avio = avio_alloc_context(buffer, bufferSize, 0, &io, &MEMORYIO::Read, nullptr, nullptr);
        AVFormatContext* format = avformat_alloc_context();
        // Set before opening, so avformat_open_input reads through it and needs no file name. A
        // context supplied this way stays the caller's, and closing the format does not free it.
        format->pb = avio;
        avformat_open_input(&format, nullptr, nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        // Has to be set before avcodec_open2, which creates the decoder's threads.
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Takes out whatever frames are ready; one packet may yield none or several.
        auto drain = [&]
        {
            while (avcodec_receive_frame(context, frame) == 0)
            {
                ++decoded;
                benchmark::DoNotOptimize(frame->data[0][0]);
            }
        };
        while (av_read_frame(format, packet) >= 0)
        {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
                drain();
            // Also reached for packets of other streams, so each packet's data is released before
            // the next read.
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the stream has ended, and the drain after it
        // collects frames still held back.
        avcodec_send_packet(context, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
        av_freep(&avio->buffer);
        avio_context_free(&avio);
        cpu += ProcessSeconds() - before;
    }
    state.counters["frames"] = double(decoded) / double(state.iterations());
    state.counters["cpu_per_film_s"] = cpu / double(state.iterations()) / (double(FRAMES) / FPS);
}
} // namespace

// Both names end in the same "/play"; their first parts are the two prefixes that main hands to
// RunWithRatios.
BENCHMARK(FilmPlay)->Name("Film/play")->Unit(benchmark::kMillisecond);
BENCHMARK(BarePlay)->Name("Bare/play")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "Film path / bare libavcodec decode (real time; one thread each):", "Film",
                         "Bare");
}
