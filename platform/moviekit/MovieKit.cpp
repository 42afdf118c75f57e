// The movie kit over the host's libavformat, libavcodec and libswresample.
#include "moviekit/MovieKit.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// Plays a movie clip from memory, with libavformat splitting it and libavcodec decoding it.
// DecodeHeader only requests work: Update then loads the clip, opens the decoders and collects the
// subtitle cues. After Prepare, each ExecuteDecode call turns at most one packet into queued
// pictures and sound. The caller locks pictures that are due by the master clock, while the sound
// output pulls samples through a callback. m_decodeLock guards the decoders and m_queueLock the
// queues; where both are held, the decode lock is taken first. The heap functions count bytes
// against a limit and take the memory itself from malloc.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

// A byte budget, not an arena: m_used goes up and down with the blocks handed out and may not pass
// m_size.
struct CriHeapObj
{
    size_t m_size = 0;
    // Atomic, so that threads can allocate and free on one heap without a lock.
    std::atomic<size_t> m_used{0};
};

namespace
{
// One callback for the whole process; Error drops its message while none is set.
CriErrCbFunc s_errorCallback = nullptr;
// Blocks carry their size and the offset back to the host block in front of them.
struct BLOCKHEADER
{
    // The whole charge, with header and alignment slack, so that criHeap_Free gives back exactly
    // what criHeap_AllocFix took.
    size_t m_size;
    // Distance from the malloc pointer to the caller's block; it varies with how far the block had
    // to be moved up to its alignment.
    size_t m_offset;
};

// Formats into a fixed buffer, so a message longer than 511 characters is cut; a long clip path
// can cause that.
void Error(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (s_errorCallback)
        s_errorCallback(text);
}
} // namespace

void criHeap_Initialize() {}
void criHeap_Finalize() {}

// The memory passed in is not used: only the size matters, as the limit for the blocks allocated
// later.
CriHeap criHeap_Create(void*, size_t size)
{
    CriHeap heap = new CriHeapObj;
    heap->m_size = size;
    return heap;
}

void criHeap_Destroy(CriHeap heap)
{
    delete heap;
}

// Charges the heap first, then allocates, and takes the charge back on either failure. Returns
// null for a null heap, a spent budget or a failed malloc.
void* criHeap_AllocFix(CriHeap heap, size_t size, const char*, size_t alignment)
{
    if (!heap)
        return nullptr;
    // The header sits directly in front of the block, so the block must be aligned at least as
    // strictly as the header.
    alignment = std::max<size_t>(alignment, alignof(BLOCKHEADER));
    // Room for the header and the worst alignment shift. With a 16-byte header, 100 bytes aligned
    // to 64 are charged as 180.
    const size_t total = size + alignment + sizeof(BLOCKHEADER);
    // fetch_add returns the old value, so adding total gives the use including this block. Adding
    // before testing keeps two threads from both claiming the last free bytes.
    if (heap->m_used.fetch_add(total) + total > heap->m_size)
    {
        heap->m_used.fetch_sub(total);
        return nullptr;
    }
    char* raw = static_cast<char*>(std::malloc(total));
    if (!raw)
    {
        heap->m_used.fetch_sub(total);
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(BLOCKHEADER);
    // Rounds up past the header. With a 16-byte header, alignment 64 and raw at 0x1000, start goes
    // from 0x1010 to 0x1040, the header lies at 0x1030 and m_offset is 0x40.
    start = (start + alignment - 1) / alignment * alignment;
    auto* header = reinterpret_cast<BLOCKHEADER*>(start) - 1;
    header->m_size = total;
    header->m_offset = start - reinterpret_cast<uintptr_t>(raw);
    return reinterpret_cast<void*>(start);
}

// Finds the header just below the block, so the block must come from criHeap_AllocFix. The heap
// must be the one it was charged to, or the two counts drift; with a null heap the memory is freed
// and no count changes.
void criHeap_Free(CriHeap heap, void* block)
{
    if (!block)
        return;
    auto* header = static_cast<BLOCKHEADER*>(block) - 1;
    if (heap)
        heap->m_used.fetch_sub(header->m_size);
    // Steps back to the pointer malloc returned; the block itself usually lies further in and
    // cannot be passed to free. The header is read before this, since it goes with the block.
    std::free(static_cast<char*>(block) - header->m_offset);
}

size_t criHeap_GetUsedSize(CriHeap heap)
{
    return heap ? heap->m_used.load() : 0;
}

void criErr_SetCallback(CriErrCbFunc function)
{
    s_errorCallback = function;
}

void* CriAllocator::Allocate(CriHeap heap, size_t size, const char* name)
{
    // The 4 is a lower bound that criHeap_AllocFix raises to the alignment of its header.
    return criHeap_AllocFix(heap, size, name, 4);
}

void CriAllocator::Free(CriHeap heap, void* block)
{
    criHeap_Free(heap, block);
}

void CriMv::Initialize(ErrorCode& error)
{
    // Silences libav's own log for the whole process; the player reports its failures through the
    // callback set with criErr_SetCallback.
    av_log_set_level(AV_LOG_QUIET);
    error = ERR_OK;
}

void CriMv::Finalize(ErrorCode& error)
{
    error = ERR_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// The easy player

namespace
{
// Both the largest single request to the file reader and the size of the demuxers' read buffers.
constexpr long long READ_CHUNK = 1 << 16;
constexpr int MAX_FRAME_SIDE = 1024;
// Decoded sound kept ahead of the output, in seconds.
constexpr double PCM_AHEAD = 0.5;
// Subtitle cues kept from a clip, and the bytes of text kept of one cue.
constexpr size_t MAX_CUES = 16384;
constexpr size_t MAX_CUE_TEXT = 1024;

// One decoded picture as three tightly packed planes. It moves between the queue and the spare
// list by move, which hands over the plane buffers instead of copying them.
struct FRAMESLOT
{
    std::vector<unsigned char> m_planes[3];
    uint32_t m_pitch[3] = {0, 0, 0};
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    // The frame number from the clip's start, not from the seek position; UnlockFrame finds the
    // slot by it.
    int32_t m_frame = 0;
    // Set while the caller holds pointers into the planes. A locked slot no longer counts as
    // queued and outlives a rewind.
    bool m_locked = false;
};

// A reading position over the clip's bytes, for a demuxer.
struct FILECURSOR
{
    const std::vector<unsigned char>* m_bytes = nullptr;
    long long m_pos = 0;
};

// One subtitle cue: its text (one byte a character, Latin-1) shown from its start up to, not including, its
// end.
struct SUBTITLECUE
{
    unsigned long long m_startMs = 0;
    unsigned long long m_endMs = 0;
    // False for a cue without a length; ReadSubtitles fills in its end once the cues are sorted.
    bool m_endKnown = false;
    std::string m_text;
};

// Appends code point `code` as one Latin-1 byte: '?' for what Latin-1 lacks, nothing for a carriage return.
void AppendLatin1(std::string& out, uint32_t code)
{
    if (code == '\r')
        return;
    // Text past the limit is dropped here, so one endless cue cannot grow without bound.
    if (out.size() < MAX_CUE_TEXT)
        out.push_back(code <= 0xff ? char(code) : '?');
}

// The UTF-8 sequence at text[at] (within `size`): its code point, and `at` moved past it; a byte that starts
// no valid sequence is one '?'.
uint32_t NextCodePoint(const unsigned char* text, size_t size, size_t& at)
{
    const unsigned char lead = text[at++];
    if (lead < 0x80)
        return lead;
    // Counts the continuation bytes by the lead byte. 0xc0 and 0xc1 could only start overlong
    // forms, and 0x80 to 0xbf are continuation bytes, so all of these give -1. Leads from 0xf5 up
    // match the 0xe0 case here and are turned into -1 just below.
    int more = lead >= 0xf0 && lead <= 0xf4 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc2 && lead < 0xe0 ? 1 : -1;
    if (lead >= 0xf5)
        more = -1;
    // The position stays just behind the lead byte on every failure, so the bytes after it are
    // read again as starts of their own.
    if (more < 0 || at + size_t(more) > size)
        return '?';
    // Keeps the payload bits of the lead: 5, 4 or 3 for one, two or three further bytes. For 0xc3
    // 0xa9 this gives 3, and the loop makes it (3 << 6) | 0x29 = 0xe9.
    uint32_t code = lead & (0x3f >> more);
    for (int i = 0; i < more; ++i)
    {
        if ((text[at + size_t(i)] & 0xc0) != 0x80)
            return '?';
        code = (code << 6) | (text[at + size_t(i)] & 0x3f);
    }
    // Overlong forms and surrogates are not text.
    static const uint32_t LEAST[] = {0, 0x80, 0x800, 0x10000};
    // Indexed by the number of continuation bytes: 0xe0 0x80 0x80 decodes to 0, below the 0x800 a
    // three-byte form must reach, and is refused.
    if (code < LEAST[more] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return '?';
    at += size_t(more);
    return code;
}

// The WebVTT character reference at text[at] ('&' there): its code point (0 for the direction marks, which
// show nothing) and `at` moved past it; a bare '&' stays itself.
uint32_t NextReference(const unsigned char* text, size_t size, size_t& at)
{
    static const struct
    {
        const char* m_name;
        uint32_t m_code;
    } NAMES[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&nbsp;", 0xa0}, {"&lrm;", 0}, {"&rlm;", 0}};
    // A name matches only with its semicolon and in this exact case; anything else falls through
    // to the bare '&', and the letters after it are then read as plain text.
    for (const auto& name : NAMES)
    {
        const size_t length = std::strlen(name.m_name);
        if (at + length <= size && std::memcmp(text + at, name.m_name, length) == 0)
        {
            at += length;
            return name.m_code;
        }
    }
    ++at;
    return '&';
}

// A cue's payload as shown text: UTF-8 to Latin-1, up to a zero byte or the payload's end; a WebVTT payload
// also loses its tags (<i>, <c.name>, <v Speaker>, timestamps) and has its character references resolved.
std::string CueText(const unsigned char* payload, size_t size, bool webVtt)
{
    // Cuts the payload at the first zero byte, so that nothing after it is shown and the loop
    // below meets no zero in the input.
    size = size_t(std::find(payload, payload + size, 0) - payload);
    std::string text;
    for (size_t at = 0; at < size && text.size() < MAX_CUE_TEXT;)
    {
        if (webVtt && payload[at] == '<')
        {
            const unsigned char* close = std::find(payload + at, payload + size, '>');
            // Continues after the '>'. A tag that is not closed swallows the rest of the payload.
            // "<i>Hi</i> &amp; you" comes out as "Hi & you".
            at = size_t(close - payload) + (close < payload + size ? 1 : 0);
            continue;
        }
        const uint32_t code = webVtt && payload[at] == '&' ? NextReference(payload, size, at)
                                                           : NextCodePoint(payload, size, at);
        // Code 0 stands for a direction mark and adds nothing to the text.
        if (code)
            AppendLatin1(text, code);
    }
    return text;
}
} // namespace

// The state behind CriMvEasyPlayer. m_status drives it: calls such as DecodeHeader and Start
// request a step, and Update or Prepare carries it out. The decoding thread enters through
// DecodeStep and the sound thread through PcmCallback; the other methods belong to the calling
// thread.
class CriMvEasyPlayerImpl
{
public:
    CriHeap m_heap = nullptr;
    CriMvFileReaderInterface* m_reader = nullptr;
    CriMvSystemTimerInterface* m_timer = nullptr;
    CriMvSoundInterface* m_sound = nullptr;

    // The number of queued pictures at which DecodeStep stops reading ahead; locked pictures do
    // not count.
    int m_pools = 4;
    float m_bufferingTime = 0.0f;
    std::string m_path;
    int m_timerType = CriMvEasyPlayer::MVEASY_TIMER_SYSTEM;
    int m_audioTrack = CriMvEasyPlayer::AUDIO_TRACK_AUTO;
    int m_seekFrame = 0;
    // Atomic because the decoding thread reads it in DecodeStep while the calling thread changes
    // it.
    std::atomic<int> m_status{CriMvEasyPlayer::MVEASY_STATUS_STOP};
    // Once set it stays set for the player's life, so a stopped clip restarts without being read
    // again, and one player plays one clip.
    bool m_headerDecoded = false;
    // Set by a start after a stop: Update then goes on from buffering to playing without a second
    // Start.
    bool m_startWhenReady = false;
    // The output exists; it outlives a stop until the next Update in the stopped state destroys
    // it.
    bool m_soundCreated = false;
    bool m_soundStarted = false;
    // The sound output may wait for decoded sound while this is set (under the queue lock).
    bool m_soundRunning = false;
    CriMvMovieInfo m_info;

    // The clip's bytes, read through the reader in Update.
    std::vector<unsigned char> m_file;
    // Points at m_file, so the clip's bytes must stay in place for as long as m_format may read or
    // seek.
    FILECURSOR m_cursor{&m_file, 0};
    // The subtitle cues of every channel in start order, read with the header (then only read, on the calling
    // thread), and the channel shown (-1: none).
    std::vector<std::vector<SUBTITLECUE>> m_cues;
    int m_subtitleChannel = -1;

    // Decoding state: touched under m_decodeLock.
    std::mutex m_decodeLock;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    SwrContext* m_resampler = nullptr;
    // Stream indices in the container, -1 until one is chosen.
    int m_videoStream = -1;
    int m_audioStream = -1;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    // The number for the next picture if it carries no timestamp of its own.
    int32_t m_nextFrame = 0;
    // Set once the demuxer is exhausted and both decoders are drained; guarded by the decode lock.
    // m_decodedAll says the same to waiters that hold only the queue lock.
    bool m_eof = false;
    double m_frameRate = 0.0;

    // Decoded frames and sound, shared with the main thread and the sound thread.
    std::mutex m_queueLock;
    // Signalled when a frame is queued or the file is decoded to its end.
    std::condition_variable m_queued;
    std::atomic<bool> m_decodedAll{false};
    // The latest frame decoded since the start or the last seek.
    int32_t m_lastDecoded = -1;
    // Queued and locked pictures together. Moving a slot within the vector keeps its plane buffers
    // where they are, so pointers given out for a locked picture survive insertions and removals
    // around it.
    std::vector<FRAMESLOT> m_slots;
    // Slots shown or dropped, whose planes the next frames are decoded into.
    std::vector<FRAMESLOT> m_spareSlots;
    // Interleaved samples at OUTPUT_RATE, m_channels of them for each moment.
    std::deque<int16_t> m_pcm;
    uint32_t m_channels = 0;

    // Takes no lock, so neither the decoding thread nor the sound callback may still be using the
    // player.
    ~CriMvEasyPlayerImpl() { CloseDecoders(); }

    void Fail(const char* what)
    {
        Error("CriMvEasyPlayer> %s: %s", what, m_path.c_str());
        m_status = CriMvEasyPlayer::MVEASY_STATUS_ERROR;
    }

    // The demuxer's read callback, shared by the player and the subtitle pass, each with a cursor
    // of its own. libavformat wants AVERROR_EOF at the end, not a count of zero.
    static int ReadPacket(void* opaque, uint8_t* buffer, int size)
    {
        auto* cursor = static_cast<FILECURSOR*>(opaque);
        const long long left = static_cast<long long>(cursor->m_bytes->size()) - cursor->m_pos;
        if (left <= 0)
            return AVERROR_EOF;
        const int count = static_cast<int>(std::min<long long>(left, size));
        std::memcpy(buffer, cursor->m_bytes->data() + cursor->m_pos, static_cast<size_t>(count));
        cursor->m_pos += count;
        return count;
    }

    // The demuxer's seek callback. AVSEEK_SIZE asks for the total size and must leave the position
    // alone.
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence)
    {
        auto* cursor = static_cast<FILECURSOR*>(opaque);
        const auto size = static_cast<int64_t>(cursor->m_bytes->size());
        if (whence == AVSEEK_SIZE)
            return size;
        int64_t target = offset;
        // The mask strips libavformat's extra flag bits from whence and leaves SEEK_SET, SEEK_CUR
        // or SEEK_END.
        if ((whence & 3) == SEEK_CUR)
            target = cursor->m_pos + offset;
        else if ((whence & 3) == SEEK_END)
            target = size + offset;
        // Standing exactly at the end is allowed; the next read there reports the end of the file.
        if (target < 0 || target > size)
            return -1;
        cursor->m_pos = target;
        return target;
    }

    // Loads the clip through the caller's reader. An empty file counts as a failure, and the
    // reader is closed on every way out.
    bool ReadWholeFile()
    {
        // A writable, zero-terminated copy of the path for the reader's Open.
        std::vector<char> path(m_path.begin(), m_path.end());
        path.push_back(0);
        m_reader->Open(path.data());
        if (m_reader->GetOpenStatus() != CRIMV_IO_COMPLETE)
        {
            m_reader->Close();
            return false;
        }
        const long long size = m_reader->GetFileSize();
        bool ok = size > 0;
        m_file.assign(static_cast<size_t>(std::max<long long>(size, 0)), 0);
        // Advances by what was really read, so short reads are fine; a read of zero bytes or less
        // ends the loop as a failure instead of repeating forever.
        for (long long at = 0; ok && at < size;)
        {
            m_reader->Read(m_file.data() + at, std::min(READ_CHUNK, size - at));
            const long long got = m_reader->GetReadSize();
            if (m_reader->GetReadStatus() != CRIMV_IO_COMPLETE || got <= 0)
                ok = false;
            else
                at += got;
        }
        m_reader->Close();
        return ok;
    }

    // Returns an open decoder that the caller owns, or null when the codec is unknown or refuses
    // the stream's parameters.
    AVCodecContext* OpenDecoder(int stream)
    {
        const AVCodecParameters* parameters = m_format->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec)
            return nullptr;
        AVCodecContext* context = avcodec_alloc_context3(codec);
        // Keeps the decoding on the thread that calls ExecuteDecode.
        context->thread_count = 1;
        if (avcodec_parameters_to_context(context, parameters) < 0 ||
            avcodec_open2(context, codec, nullptr) < 0)
        {
            avcodec_free_context(&context);
            return nullptr;
        }
        return context;
    }

    // Opens the demuxer and the picture decoder and fills m_info. On failure it returns at once
    // and leaves what it has opened to CloseDecoders. Sound is opened later, by OpenAudio.
    bool OpenDecoders()
    {
        // Must come from av_malloc, because libavformat may free this buffer and put another in
        // its place.
        auto* buffer = static_cast<unsigned char*>(av_malloc(READ_CHUNK));
        m_io = avio_alloc_context(buffer, READ_CHUNK, 0, &m_cursor, ReadPacket, nullptr, SeekPacket);
        m_format = avformat_alloc_context();
        m_format->pb = m_io;
        if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0)
        {
            // A failed open has already freed the context. The I/O context is not part of it and
            // stays with CloseDecoders.
            m_format = nullptr;
            return false;
        }
        if (avformat_find_stream_info(m_format, nullptr) < 0)
            return false;
        m_videoStream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_videoStream < 0 || !(m_video = OpenDecoder(m_videoStream)))
            return false;
        // TakeVideoFrame copies three 8-bit planes with halved chroma, so no other pixel layout is
        // accepted.
        if (m_video->pix_fmt != AV_PIX_FMT_YUV420P && m_video->pix_fmt != AV_PIX_FMT_YUVJ420P)
            return false;
        // The largest picture a texture of the console holds.
        if (m_video->width <= 0 || m_video->height <= 0 || m_video->width > MAX_FRAME_SIDE ||
            m_video->height > MAX_FRAME_SIDE)
            return false;
        std::vector<int> audio;
        for (unsigned int i = 0; i < m_format->nb_streams; ++i)
            if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                audio.push_back(static_cast<int>(i));
        m_info.num_audio = static_cast<uint32_t>(audio.size());
        AVStream* video = m_format->streams[m_videoStream];
        // The average rate is preferred and the stream's base rate stands in when it is unknown.
        // Rewind makes the same choice, so that frame numbers and seek targets agree.
        AVRational rate = video->avg_frame_rate.num ? video->avg_frame_rate : video->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            return false;
        m_frameRate = av_q2d(rate);
        m_info.width = static_cast<uint32_t>(m_video->width);
        m_info.height = static_cast<uint32_t>(m_video->height);
        // A damaged header can give any rate or length: the counts are kept to what they hold.
        const auto count = [](double value)
        { return static_cast<uint32_t>(std::clamp(value + 0.5, 0.0, double(UINT32_MAX))); };
        // In thousandths of a frame per second: 30000/1001 becomes 29970. Timing uses the
        // unrounded m_frameRate.
        m_info.framerate = count(m_frameRate * 1000.0);
        // The container's own frame count wins; otherwise it is worked out from the duration.
        // 10,000,000 microseconds at 25 frames a second give 250. With neither, the count stays as
        // it was.
        if (video->nb_frames > 0)
            m_info.total_frames = count(double(video->nb_frames));
        else if (m_format->duration > 0)
            m_info.total_frames = count(double(m_format->duration) / AV_TIME_BASE * m_frameRate);
        m_info.num_subtitle_channels = 0;
        for (unsigned int i = 0; i < m_format->nb_streams; ++i)
            if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
                ++m_info.num_subtitle_channels;
        // Chroma planes are half as wide and high, so an odd side would not divide evenly.
        if (m_info.width == 0 || m_info.height == 0 || (m_info.width & 1) || (m_info.height & 1))
            return false;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        return true;
    }

    // Opens the chosen sound track and a resampler to 16-bit interleaved sound. A clip without
    // sound, or a player without a sound output, succeeds with m_audio left null, which the other
    // methods take to mean silent.
    bool OpenAudio()
    {
        if (m_info.num_audio == 0 || !m_sound)
            return true;
        // Counts sound tracks, not streams: wanted drops only at a sound stream. With track 1 the
        // first sound stream lowers it to 0 and the second is taken. A number past the last track
        // leaves m_audioStream at -1, and the open fails.
        int wanted = m_audioTrack == CriMvEasyPlayer::AUDIO_TRACK_AUTO ? 0 : m_audioTrack;
        for (unsigned int i = 0; i < m_format->nb_streams; ++i)
        {
            if (m_format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || wanted-- > 0)
                continue;
            m_audioStream = static_cast<int>(i);
            break;
        }
        if (m_audioStream < 0 || !(m_audio = OpenDecoder(m_audioStream)))
            return false;
        // More than two channels are mixed down to stereo by the resampler; mono stays mono.
        m_channels = static_cast<uint32_t>(std::min(m_audio->ch_layout.nb_channels, 2));
        AVChannelLayout out;
        av_channel_layout_default(&out, static_cast<int>(m_channels));
        if (swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, CriMvEasyPlayer::OUTPUT_RATE,
                                &m_audio->ch_layout, m_audio->sample_fmt, m_audio->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(m_resampler) < 0)
            return false;
        return true;
    }

    // Keeps one subtitle packet of channel `channel` as a cue; a packet without a time, a text or a length
    // that makes sense is logged and skipped.
    void TakeCue(const AVStream* stream, int channel, const AVPacket* packet)
    {
        const AVCodecID codec = stream->codecpar->codec_id;
        const bool webVtt = codec == AV_CODEC_ID_WEBVTT;
        if (!webVtt && codec != AV_CODEC_ID_SUBRIP && codec != AV_CODEC_ID_TEXT)
            return;
        const AVRational base = stream->time_base;
        // In milliseconds: a time of 90000 in units of 1/90000 s becomes 1000. The -1 marks a
        // missing time or an unusable time base, and the test below then refuses the packet.
        const int64_t start = base.num > 0 && base.den > 0 && packet->pts != AV_NOPTS_VALUE
                                  ? av_rescale_q(packet->pts, base, {1, 1000})
                                  : -1;
        const int64_t length =
            packet->duration > 0 && start >= 0 ? av_rescale_q(packet->duration, base, {1, 1000}) : 0;
        // The comparison against INT64_MAX - start keeps start + length, computed below, from
        // overflowing.
        if (start < 0 || packet->duration < 0 || length < 0 || length > INT64_MAX - start || !packet->data ||
            packet->size <= 0 || (packet->flags & AV_PKT_FLAG_CORRUPT))
        {
            Error("CriMvEasyPlayer> damaged subtitle of channel %d skipped: %s", channel, m_path.c_str());
            return;
        }
        SUBTITLECUE cue;
        cue.m_startMs = static_cast<unsigned long long>(start);
        // A zero duration means the length is not known; the end is set after sorting.
        if (packet->duration > 0)
        {
            cue.m_endMs = static_cast<unsigned long long>(start + length);
            cue.m_endKnown = true;
        }
        cue.m_text = CueText(packet->data, static_cast<size_t>(packet->size), webVtt);
        if (!cue.m_text.empty())
            m_cues[size_t(channel)].push_back(std::move(cue));
    }

    // Reads every subtitle cue of the clip with a demuxer of its own over the clip's bytes, which the
    // decoding never waits on; subtitles that cannot be read leave their channels without cues, the clip
    // plays.
    void ReadSubtitles()
    {
        m_cues.assign(m_info.num_subtitle_channels, {});
        if (m_cues.empty())
            return;
        FILECURSOR cursor{&m_file, 0};
        auto* buffer = static_cast<unsigned char*>(av_malloc(READ_CHUNK));
        AVIOContext* io = avio_alloc_context(buffer, READ_CHUNK, 0, &cursor, ReadPacket, nullptr, SeekPacket);
        AVFormatContext* format = avformat_alloc_context();
        format->pb = io;
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0)
        {
            format = nullptr;
            Error("CriMvEasyPlayer> cannot read the clip's subtitles: %s", m_path.c_str());
        }
        std::vector<int> channelOf(format ? format->nb_streams : 0, -1);
        // Maps stream indices to channels, numbering the subtitle streams in file order, and lets
        // the demuxer discard the packets of all other streams.
        for (unsigned int i = 0, channel = 0; i < channelOf.size(); ++i)
        {
            AVStream* stream = format->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE && channel < m_cues.size())
                channelOf[i] = static_cast<int>(channel++);
            else
                stream->discard = AVDISCARD_ALL;
        }
        AVPacket* packet = av_packet_alloc();
        size_t kept = 0;
        while (format && av_read_frame(format, packet) >= 0)
        {
            const int index = packet->stream_index;
            if (index >= 0 && size_t(index) < channelOf.size() && channelOf[size_t(index)] >= 0)
            {
                // Counts packets, including those TakeCue refuses. It equals MAX_CUES only once on
                // its way up, so the message is given a single time.
                if (kept < MAX_CUES)
                    TakeCue(format->streams[index], channelOf[size_t(index)], packet);
                else if (kept == MAX_CUES)
                    Error("CriMvEasyPlayer> more than %u subtitle cues, the rest skipped: %s",
                          unsigned(MAX_CUES), m_path.c_str());
                ++kept;
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        if (format)
            avformat_close_input(&format);
        // The buffer is freed through the context, since libavformat may have replaced the one
        // allocated above. Closing the demuxer does not free an I/O context supplied by the
        // caller.
        av_freep(&io->buffer);
        avio_context_free(&io);
        for (std::vector<SUBTITLECUE>& cues : m_cues)
        {
            // SubtitleAt relies on this order. The sort is stable, so cues that start together
            // keep their order in the file.
            std::stable_sort(cues.begin(), cues.end(),
                             [](const SUBTITLECUE& a, const SUBTITLECUE& b)
                             { return a.m_startMs < b.m_startMs; });
            // A cue without a length lasts until the next one starts.
            for (size_t i = 0; i < cues.size(); ++i)
                if (!cues[i].m_endKnown)
                    cues[i].m_endMs = i + 1 < cues.size() ? cues[i + 1].m_startMs : ~0ull;
        }
    }

    // The text of the chosen channel's cues due at `now` (start <= now < end), in start order, a line each.
    std::string SubtitleAt(unsigned long long now) const
    {
        std::string text;
        if (m_subtitleChannel < 0 || size_t(m_subtitleChannel) >= m_cues.size())
            return text;
        for (const SUBTITLECUE& cue : m_cues[size_t(m_subtitleChannel)])
        {
            // Cues are sorted by start, so none after this one is due. Ends are in no order, which
            // is why an expired cue is skipped and does not end the search.
            if (cue.m_startMs > now)
                break;
            if (now >= cue.m_endMs)
                continue;
            if (!text.empty())
                text.push_back('\n');
            text += cue.m_text;
        }
        return text;
    }

    // Also cleans up after an open that failed halfway: the free functions accept null pointers
    // and reset what they free. The demuxer closes before its I/O context, which it may still use.
    void CloseDecoders()
    {
        swr_free(&m_resampler);
        avcodec_free_context(&m_video);
        avcodec_free_context(&m_audio);
        if (m_format)
            avformat_close_input(&m_format);
        if (m_io)
        {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
    }

    // Under the decode lock: back to the seek frame with nothing queued but locked frames.
    void Rewind()
    {
        if (!m_format)
            return;
        const AVStream* video = m_format->streams[m_videoStream];
        // Turns the frame number into the stream's time units: frame 50 at 25 frames a second is 2
        // s, or 180000 in units of 1/90000 s.
        const int64_t target =
            av_rescale_q(static_cast<int64_t>(m_seekFrame),
                         av_inv_q(video->avg_frame_rate.num ? video->avg_frame_rate : video->r_frame_rate),
                         video->time_base);
        // Lands on a key frame at or before the target, since decoding can only begin there.
        // TakeVideoFrame decodes the pictures in between and drops them.
        av_seek_frame(m_format, m_videoStream, target, AVSEEK_FLAG_BACKWARD);
        // Without the flush the decoders would still hold pictures and sound from the old
        // position; it also makes them usable again after the drain at the end of the clip.
        avcodec_flush_buffers(m_video);
        if (m_audio)
            avcodec_flush_buffers(m_audio);
        m_eof = false;
        m_decodedAll = false;
        m_nextFrame = -1;
        std::lock_guard<std::mutex> lock(m_queueLock);
        DropSlots([](const FRAMESLOT& s) { return !s.m_locked; });
        m_pcm.clear();
        m_lastDecoded = -1;
    }

    // Takes the queued slots `drop` picks (the queue lock held), keeping a few of them for their planes.
    template <class Drop> void DropSlots(const Drop& drop)
    {
        for (auto slot = m_slots.begin(); slot != m_slots.end();)
        {
            if (!drop(*slot))
            {
                ++slot;
                continue;
            }
            // Tested before the push, so at most m_pools + 1 spare slots are kept; the planes of
            // further ones are freed.
            if (m_spareSlots.size() <= static_cast<size_t>(m_pools))
                m_spareSlots.push_back(std::move(*slot));
            slot = m_slots.erase(slot);
        }
    }

    // Takes the queue lock itself, so the caller must not hold it.
    size_t QueuedFrames()
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        return static_cast<size_t>(
            std::count_if(m_slots.begin(), m_slots.end(), [](const FRAMESLOT& s) { return !s.m_locked; }));
    }

    void TakeVideoFrame()
    {
        // A damaged stream can decode a frame of another size or layout than its header gave: it is dropped.
        if (m_frame->width != static_cast<int>(m_info.width) ||
            m_frame->height != static_cast<int>(m_info.height) ||
            (m_frame->format != AV_PIX_FMT_YUV420P && m_frame->format != AV_PIX_FMT_YUVJ420P))
            return;
        const AVStream* video = m_format->streams[m_videoStream];
        int32_t index = m_nextFrame;
        // Numbers the picture by its timestamp: 7200 in units of 1/90000 s at 25 frames a second
        // is frame 2. Rounding absorbs the error of coarse time units.
        if (m_frame->best_effort_timestamp != AV_NOPTS_VALUE)
            index = static_cast<int32_t>(std::llround(double(m_frame->best_effort_timestamp) *
                                                      av_q2d(video->time_base) * m_frameRate));
        m_nextFrame = index + 1;
        // After a seek these are the pictures between the key frame and the wanted position. They
        // had to be decoded but are not shown.
        if (index < m_seekFrame)
            return;
        // A spare slot's planes are written over: a frame of the same size allocates and clears nothing.
        FRAMESLOT slot;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (!m_spareSlots.empty())
            {
                slot = std::move(m_spareSlots.back());
                m_spareSlots.pop_back();
                slot.m_locked = false;
            }
        }
        // The slot belongs to this thread alone until it is queued, so the planes are copied
        // without holding the queue lock.
        slot.m_width = static_cast<uint32_t>(m_frame->width);
        slot.m_height = static_cast<uint32_t>(m_frame->height);
        slot.m_frame = index;
        for (int plane = 0; plane < 3; ++plane)
        {
            const uint32_t width = plane ? slot.m_width / 2 : slot.m_width;
            const uint32_t height = plane ? slot.m_height / 2 : slot.m_height;
            slot.m_pitch[plane] = width;
            slot.m_planes[plane].resize(size_t(width) * height);
            for (uint32_t row = 0; row < height; ++row)
                std::memcpy(slot.m_planes[plane].data() + size_t(row) * width,
                            m_frame->data[plane] + ptrdiff_t(row) * m_frame->linesize[plane], width);
        }
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_lastDecoded = std::max(m_lastDecoded, slot.m_frame);
            m_slots.push_back(std::move(slot));
        }
        m_queued.notify_all();
    }

    // Frames are never late for want of decoding: with none queued, the caller waits (within a bound) for the
    // decoder to queue the next one or reach the end, so every run shows the same frames at the same times.
    void WaitForNextFrame()
    {
        std::unique_lock<std::mutex> lock(m_queueLock);
        m_queued.wait_for(lock, std::chrono::seconds(2),
                          [&]
                          {
                              return m_decodedAll.load() ||
                                     std::any_of(m_slots.begin(), m_slots.end(),
                                                 [](const FRAMESLOT& s) { return !s.m_locked; });
                          });
    }

    void TakeAudioFrame()
    {
        // An upper bound that includes what the resampler still holds from earlier frames; the
        // real number comes from swr_convert.
        const int most = swr_get_out_samples(m_resampler, m_frame->nb_samples);
        if (most <= 0)
            return;
        std::vector<int16_t> samples(size_t(most) * m_channels);
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
        const int got = swr_convert(m_resampler, &out, most,
                                    const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
        if (got <= 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // The converted count is per channel, hence the factor m_channels.
            m_pcm.insert(m_pcm.end(), samples.begin(), samples.begin() + ptrdiff_t(got) * m_channels);
        }
        m_queued.notify_all();
    }

    // One packet can yield several frames or none, so this takes frames until the decoder asks for
    // more input or reports its end.
    void Drain(AVCodecContext* context, bool video)
    {
        while (avcodec_receive_frame(context, m_frame) == 0)
        {
            if (video)
                TakeVideoFrame();
            else
                TakeAudioFrame();
            av_frame_unref(m_frame);
        }
    }

    // Reads and decodes one packet. Returns 1 when it did so, and 0 when there is nothing to do
    // now: no open clip, the wrong status, enough queued, or the end reached. Holding the decode
    // lock throughout keeps a rewind or a track opening out of the middle of a step.
    int DecodeStep()
    {
        std::lock_guard<std::mutex> lock(m_decodeLock);
        const int status = m_status;
        if (!m_format || m_eof ||
            (status != CriMvEasyPlayer::MVEASY_STATUS_PREP &&
             status != CriMvEasyPlayer::MVEASY_STATUS_READY &&
             status != CriMvEasyPlayer::MVEASY_STATUS_PLAYING))
            return 0;
        // A full picture queue alone does not stop the reading: while less than PCM_AHEAD seconds
        // of sound are ready it goes on, and pictures may then pass m_pools. Otherwise the sound
        // callback could wait for samples that sit behind those pictures in the file.
        if (QueuedFrames() >= static_cast<size_t>(m_pools))
        {
            // Sound far ahead of the pictures is not needed yet either.
            std::lock_guard<std::mutex> queue(m_queueLock);
            if (!m_audio || m_pcm.size() >= size_t(PCM_AHEAD * CriMvEasyPlayer::OUTPUT_RATE) * m_channels)
                return 0;
        }
        if (av_read_frame(m_format, m_packet) < 0)
        {
            // A null packet tells the decoder that no input follows, so it releases the pictures
            // it held back for reordering.
            avcodec_send_packet(m_video, nullptr);
            Drain(m_video, true);
            if (m_audio)
            {
                avcodec_send_packet(m_audio, nullptr);
                Drain(m_audio, false);
            }
            m_eof = true;
            // Set only after both decoders are drained, because waiters take it to mean that
            // nothing more will be queued.
            m_decodedAll = true;
            m_queued.notify_all();
            return 0;
        }
        if (m_packet->stream_index == m_videoStream && avcodec_send_packet(m_video, m_packet) >= 0)
            Drain(m_video, true);
        else if (m_audio && m_packet->stream_index == m_audioStream &&
                 avcodec_send_packet(m_audio, m_packet) >= 0)
            Drain(m_audio, false);
        av_packet_unref(m_packet);
        return 1;
    }

    // The master clock in milliseconds from the clip's start.
    unsigned long long NowMs()
    {
        unsigned long long count = 0;
        unsigned long long unit = 1000;
        // Outside playback the clock stands at the seek position. This divides by the frame rate,
        // so callers must have a decoded header.
        if (m_status != CriMvEasyPlayer::MVEASY_STATUS_PLAYING &&
            m_status != CriMvEasyPlayer::MVEASY_STATUS_PLAYEND)
            return static_cast<unsigned long long>(m_seekFrame * 1000.0 / m_frameRate);
        // Until the sound output has started, or when the clip has no sound, the system timer
        // stands in for the audio clock.
        if (m_timerType == CriMvEasyPlayer::MVEASY_TIMER_AUDIO && m_soundStarted)
            m_sound->GetTime(count, unit);
        else if (m_timer)
            m_timer->GetTime(count, unit);
        if (unit == 0)
            unit = 1000;
        // Timers count from the start of playback, so the seek position is added. Seek frame 50 at
        // 25 frames a second is 2000 ms; a count of 24000 with unit 48000 adds 500, giving 2500.
        return static_cast<unsigned long long>(m_seekFrame * 1000.0 / m_frameRate) + count * 1000 / unit;
    }

    // When the frame is due, from the clip's start and rounded down to a millisecond: frame 3 at
    // 25 frames a second is due at 120.
    unsigned long long FrameMs(int32_t frame) const
    {
        return static_cast<unsigned long long>(frame * 1000.0 / m_frameRate);
    }

    // Called by the sound output to fetch up to `samples` samples per channel. It spreads the
    // interleaved queue over the channel buffers and returns how many it wrote to each, which is
    // fewer at the end of the clip.
    static uint32_t PcmCallback(void* argument, uint32_t channels, int16_t* buffers[], uint32_t samples)
    {
        auto* self = static_cast<CriMvEasyPlayerImpl*>(argument);
        std::unique_lock<std::mutex> lock(self->m_queueLock);
        // Sound is never short for want of decoding either: the output waits (within a bound) for the samples
        // asked for, the end of the clip or the sound's stop, so every run plays the same samples.
        self->m_queued.wait_for(lock, std::chrono::seconds(2),
                                [&]
                                {
                                    return !self->m_soundRunning || self->m_decodedAll.load() ||
                                           self->m_pcm.size() >= size_t(samples) * self->m_channels;
                                });
        // The lower bound of 1 avoids a division by zero.
        const uint32_t have = static_cast<uint32_t>(self->m_pcm.size() / std::max(1u, self->m_channels));
        const uint32_t count = std::min(samples, have);
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < self->m_channels; ++c)
            {
                const int16_t sample = self->m_pcm.front();
                self->m_pcm.pop_front();
                // Samples of channels the output did not ask for are still taken from the queue,
                // or the following ones would land in the wrong channel.
                if (c < channels)
                    buffers[c][i] = sample;
            }
        return count;
    }

    // Does nothing for a silent clip or when already started. If the output cannot be created the
    // clip plays without sound, and the next start tries again.
    void StartSound()
    {
        if (!m_audio || !m_sound || m_soundStarted)
            return;
        if (!m_soundCreated)
            m_soundCreated = m_sound->CreateOutput(m_heap, m_channels, CriMvEasyPlayer::OUTPUT_RATE);
        if (!m_soundCreated)
            return;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // Set before the output starts, so that its very first callback waits for samples
            // instead of returning short.
            m_soundRunning = true;
        }
        m_sound->SetCallbackGetSint16PcmData(PcmCallback, this);
        m_sound->Start();
        m_soundStarted = true;
    }

    // Clears the flag and wakes the callback before stopping the output; a callback still waiting
    // for samples would otherwise hold on for up to two seconds. The queue lock must not be held
    // here.
    void StopSound()
    {
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_soundRunning = false;
        }
        m_queued.notify_all();
        if (m_soundStarted)
            m_sound->Stop();
        m_soundStarted = false;
    }

    // Advances the player by at most one status per call, apart from a restart, which goes from
    // buffering to playing at once. The caller has to keep calling it.
    void Update()
    {
        switch (m_status.load())
        {
        case CriMvEasyPlayer::MVEASY_STATUS_STOP:
            // The output is destroyed here, not in StopSound, so a clip restarted before the next
            // Update keeps it.
            if (m_soundCreated && !m_soundStarted)
            {
                m_sound->DestroyOutput();
                m_soundCreated = false;
            }
            break;
        case CriMvEasyPlayer::MVEASY_STATUS_DECHDR:
        {
            // The decoding thread may already be asking for work: it looks at the decoders under this lock.
            std::lock_guard<std::mutex> lock(m_decodeLock);
            if (!ReadWholeFile())
                Fail("cannot read the clip");
            else if (!OpenDecoders())
                Fail("cannot decode the clip");
            else
            {
                ReadSubtitles();
                m_headerDecoded = true;
                m_status = CriMvEasyPlayer::MVEASY_STATUS_WAIT_PREP;
            }
            break;
        }
        case CriMvEasyPlayer::MVEASY_STATUS_PREP:
        {
            // Pictures to have before playing: the buffering time in frames plus one, between 1
            // and m_pools. 0.1 s at 25 frames a second gives 3.5, cut to 3.
            const size_t wanted = std::max<size_t>(
                1, std::min<size_t>(size_t(m_pools), size_t(m_bufferingTime * m_frameRate + 1)));
            if (m_startWhenReady)
            {
                // A restart after a seek buffers at once, the same on every run.
                std::unique_lock<std::mutex> lock(m_queueLock);
                // The pictures come from ExecuteDecode on another thread; without it this wait
                // runs its full two seconds.
                m_queued.wait_for(lock, std::chrono::seconds(2),
                                  [&]
                                  {
                                      return m_decodedAll.load() ||
                                             size_t(std::count_if(m_slots.begin(), m_slots.end(),
                                                                  [](const FRAMESLOT& s)
                                                                  { return !s.m_locked; })) >= wanted;
                                  });
            }
            bool eof;
            {
                std::lock_guard<std::mutex> lock(m_decodeLock);
                eof = m_eof;
            }
            // A clip shorter than the buffering time never fills the queue, so its end also counts
            // as ready.
            if (QueuedFrames() >= wanted || eof)
            {
                m_status = CriMvEasyPlayer::MVEASY_STATUS_READY;
                if (m_startWhenReady)
                    Start();
            }
            break;
        }
        case CriMvEasyPlayer::MVEASY_STATUS_PLAYING:
        {
            // The clock first: the sound output's lock is taken before the queue's on the sound thread.
            const unsigned long long now = NowMs();
            bool ended = false;
            {
                std::lock_guard<std::mutex> decode(m_decodeLock);
                // Leaves the whole switch: while there is more to decode, the clip cannot have
                // ended.
                if (!m_eof)
                    break;
                std::lock_guard<std::mutex> lock(m_queueLock);
                const bool framesLeft =
                    std::any_of(m_slots.begin(), m_slots.end(), [](const FRAMESLOT& s) { return !s.m_locked; });
                const bool soundLeft = m_soundStarted && !m_pcm.empty();
                // The last picture stays for its full duration, up to the moment the next one
                // would be due. With frame 99 last at 25 frames a second, the clip ends at 4000
                // ms, not at 3960.
                const bool lastShown = m_lastDecoded < 0 || now >= FrameMs(m_lastDecoded + 1);
                ended = !framesLeft && !soundLeft && lastShown;
            }
            // Stopped outside the queue's lock: the sound thread takes the output's lock, then the queue's.
            if (ended)
            {
                StopSound();
                m_status = CriMvEasyPlayer::MVEASY_STATUS_PLAYEND;
            }
            break;
        }
        default:
            break;
        }
    }

    // Plays from the ready state, or prepares again after a stop. A clip that has played to its
    // end must be stopped before it can start again.
    void Start()
    {
        m_startWhenReady = false;
        if (m_status == CriMvEasyPlayer::MVEASY_STATUS_READY)
        {
            if (m_timer)
                m_timer->Start();
            StartSound();
            m_status = CriMvEasyPlayer::MVEASY_STATUS_PLAYING;
        }
        else if (m_status == CriMvEasyPlayer::MVEASY_STATUS_STOP && m_headerDecoded)
        {
            // Again after a stop: back to the seek position, buffer, then play.
            std::lock_guard<std::mutex> lock(m_decodeLock);
            // Rewinds before the status changes and under the same lock, so the decoding thread's
            // next step reads from the new position.
            Rewind();
            m_startWhenReady = true;
            m_status = CriMvEasyPlayer::MVEASY_STATUS_PREP;
        }
    }
};

CriMvEasyPlayer* CriMvEasyPlayer::Create(CriHeap heap, CriMvFileReaderInterface* reader,
                                         CriMvSystemTimerInterface* timer, CriMvSoundInterface* sound,
                                         CriMv::ErrorCode& error)
{
    // Only the outer object is charged to the heap; the implementation, the clip's bytes and the
    // decoded pictures are allocated outside it.
    void* block = criHeap_AllocFix(heap, sizeof(CriMvEasyPlayer), "CriMvEasyPlayer", 8);
    if (!block)
    {
        error = CriMv::ERR_NG;
        Error("CriMvEasyPlayer::Create> not enough heap");
        return nullptr;
    }
    auto* player = new (block) CriMvEasyPlayer;
    player->m_impl = new CriMvEasyPlayerImpl;
    player->m_impl->m_heap = heap;
    player->m_impl->m_reader = reader;
    player->m_impl->m_timer = timer;
    player->m_impl->m_sound = sound;
    error = CriMv::ERR_OK;
    return player;
}

void CriMvEasyPlayer::Destroy(CriMv::ErrorCode& error)
{
    // Read first, because m_impl is gone by the time the player's own block is freed.
    CriHeap heap = m_impl->m_heap;
    // The sound callback holds a pointer to the implementation, so the output must stop before
    // that is deleted. The decoding thread must have made its last ExecuteDecode call as well.
    m_impl->StopSound();
    if (m_impl->m_soundCreated)
        m_impl->m_sound->DestroyOutput();
    delete m_impl;
    this->~CriMvEasyPlayer();
    criHeap_Free(heap, this);
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SetNumberOfFramePools(int count, CriMv::ErrorCode& error)
{
    // With zero, DecodeStep would take an empty queue for a full one.
    m_impl->m_pools = std::max(1, count);
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SetBufferingTime(float seconds, CriMv::ErrorCode& error)
{
    m_impl->m_bufferingTime = std::max(0.0f, seconds);
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SetFile(const char* path, CriMv::ErrorCode& error)
{
    // Takes effect when Update reads the clip; after the header is decoded a new path changes
    // nothing but the messages.
    m_impl->m_path = path ? path : "";
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SetMasterTimer(int type, CriMv::ErrorCode& error)
{
    m_impl->m_timerType = type;
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SetSubtitleChannel(int channel, CriMv::ErrorCode& error)
{
    m_impl->m_subtitleChannel = channel;
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SetAudioTrack(int track, CriMv::ErrorCode& error)
{
    m_impl->m_audioTrack = track;
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SetSeekPosition(int frame, CriMv::ErrorCode& error)
{
    // The decoding thread reads the position as it takes frames, under the decoders' lock, and a stopped
    // clip's thread may still be at its last step.
    std::lock_guard<std::mutex> lock(m_impl->m_decodeLock);
    // Moves the clock at once but seeks nothing. Before the first start the pictures ahead of the
    // position are decoded and dropped; Start after a stop seeks through Rewind.
    m_impl->m_seekFrame = std::max(0, frame);
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::DecodeHeader(CriMv::ErrorCode& error)
{
    // Ignored once a header has been decoded or while the player is busy; the loading itself
    // happens in the next Update.
    if (m_impl->m_status == MVEASY_STATUS_STOP && !m_impl->m_headerDecoded)
        m_impl->m_status = MVEASY_STATUS_DECHDR;
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::Prepare(CriMv::ErrorCode& error)
{
    // The sound track is chosen between the header and the preparation (SetAudioTrack), so it opens here.
    if (m_impl->m_status == MVEASY_STATUS_WAIT_PREP)
    {
        std::lock_guard<std::mutex> lock(m_impl->m_decodeLock);
        if (m_impl->OpenAudio())
            m_impl->m_status = MVEASY_STATUS_PREP;
        else
            m_impl->Fail("cannot decode the clip's sound");
    }
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::Start(CriMv::ErrorCode& error)
{
    m_impl->Start();
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::Stop(CriMv::ErrorCode& error)
{
    // Queued pictures and samples stay until the next Start rewinds; only the output and the timer
    // stop here.
    m_impl->StopSound();
    if (m_impl->m_timer)
        m_impl->m_timer->Stop();
    m_impl->m_startWhenReady = false;
    const int status = m_impl->m_status;
    // An error is final: a stop does not clear it, so the failed clip cannot be started again.
    if (status != MVEASY_STATUS_ERROR)
        m_impl->m_status = MVEASY_STATUS_STOP;
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::Pause(int pause, CriMv::ErrorCode& error)
{
    if (m_impl->m_timer)
        m_impl->m_timer->Pause(pause);
    if (m_impl->m_soundStarted)
        m_impl->m_sound->Pause(pause);
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::Update(CriMv::ErrorCode& error)
{
    m_impl->Update();
    error = CriMv::ERR_OK;
}

void CriMvEasyPlayer::SyncMasterTimer(CriMv::ErrorCode& error)
{
    error = CriMv::ERR_OK;
}

int CriMvEasyPlayer::GetStatus(CriMv::ErrorCode& error)
{
    error = CriMv::ERR_OK;
    return m_impl->m_status;
}

int CriMvEasyPlayer::GetMovieInfo(CriMvMovieInfo& info, CriMv::ErrorCode& error)
{
    error = CriMv::ERR_OK;
    // The structure is left untouched and 0 returned until the header is known.
    if (!m_impl->m_headerDecoded)
        return 0;
    info = m_impl->m_info;
    return 1;
}

void CriMvEasyPlayer::GetTime(unsigned long long& time, unsigned long long& unit, CriMv::ErrorCode& error)
{
    time = m_impl->m_headerDecoded ? m_impl->NowMs() : 0;
    unit = 1000;
    error = CriMv::ERR_OK;
}

int CriMvEasyPlayer::IsNextFrameOnTime(CriMv::ErrorCode& error)
{
    error = CriMv::ERR_OK;
    if (m_impl->m_status != MVEASY_STATUS_PLAYING)
        return 0;
    // May block for up to two seconds, so ExecuteDecode has to run on another thread.
    m_impl->WaitForNextFrame();
    // Read before taking the queue lock, because the clock may call into the sound output, whose
    // lock comes first in the order.
    const unsigned long long now = m_impl->NowMs();
    std::lock_guard<std::mutex> lock(m_impl->m_queueLock);
    for (const FRAMESLOT& slot : m_impl->m_slots)
        if (!slot.m_locked && m_impl->FrameMs(slot.m_frame) <= now)
            return 1;
    return 0;
}

// Hands out the earliest picture that is due. When several are, repeated calls return them in
// order, so the caller decides whether to skip. The buffers point into the slot and stay valid
// until UnlockFrame gets the same info back.
int CriMvEasyPlayer::LockFrameOnTimeAsYUVBuffers(CriMvYuvBuffers& buffers, CriMvFrameInfo& info,
                                                 CriMv::ErrorCode& error)
{
    error = CriMv::ERR_OK;
    if (m_impl->m_status != MVEASY_STATUS_PLAYING)
        return 0;
    const unsigned long long now = m_impl->NowMs();
    std::lock_guard<std::mutex> lock(m_impl->m_queueLock);
    FRAMESLOT* due = nullptr;
    for (FRAMESLOT& slot : m_impl->m_slots)
        if (!slot.m_locked && m_impl->FrameMs(slot.m_frame) <= now && (!due || slot.m_frame < due->m_frame))
            due = &slot;
    if (!due)
        return 0;
    due->m_locked = true;
    CriMvPlane* planes[3] = {&buffers.y, &buffers.u, &buffers.v};
    for (int i = 0; i < 3; ++i)
    {
        planes[i]->imagebuf = due->m_planes[i].data();
        planes[i]->bufsize = static_cast<uint32_t>(due->m_planes[i].size());
        planes[i]->pitch = due->m_pitch[i];
    }
    info.frame_id = due->m_frame;
    info.width = due->m_width;
    info.height = due->m_height;
    info.time = m_impl->FrameMs(due->m_frame);
    info.tunit = 1000;
    return 1;
}

void CriMvEasyPlayer::UnlockFrame(CriMvFrameInfo& info, CriMv::ErrorCode& error)
{
    std::lock_guard<std::mutex> lock(m_impl->m_queueLock);
    // Matched by frame number and lock, so info must still hold the id it was given. The slot's
    // planes usually go to the spare list and are written over by a later picture.
    m_impl->DropSlots([&](const FRAMESLOT& s) { return s.m_locked && s.m_frame == info.frame_id; });
    error = CriMv::ERR_OK;
}

// Writes the subtitle text due now, always ending it with a zero byte, and returns its length
// without that byte. Text that does not fit in size - 1 bytes is cut.
uint32_t CriMvEasyPlayer::GetSubtitleOnTime(unsigned char* buffer, uint32_t size, CriMv::ErrorCode& error)
{
    error = CriMv::ERR_OK;
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    if (!m_impl->m_headerDecoded)
        return 0;
    const std::string text = m_impl->SubtitleAt(m_impl->NowMs());
    const auto count = static_cast<uint32_t>(std::min<size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return count;
}

// The entry point for the decoding thread: 1 asks to be called again at once, 0 means there is no
// work at the moment.
int CriMvEasyPlayer::ExecuteDecode(CriMv::ErrorCode& error)
{
    error = CriMv::ERR_OK;
    return m_impl->DecodeStep();
}
