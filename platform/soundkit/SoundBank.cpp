// The bank container and its decoders (16-bit PCM; Ogg Vorbis through libogg and libavcodec).
#include "soundkit/SoundBank.h"

#include <ogg/ogg.h>
extern "C"
{
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace
{
uint32_t GetU32(const unsigned char* at)
{
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

void PutU32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

class PCMDECODER : public SOUNDDECODER
{
public:
    PCMDECODER(const SOUNDBANKENTRY& entry, SOUNDBYTESOURCE* source) : m_entry(entry), m_source(source) {}
    long Read(int16_t* out, long frames) override
    {
        uint64_t left = m_entry.m_frames - std::min<uint64_t>(m_frame, m_entry.m_frames);
        uint64_t want = std::min<uint64_t>(left, static_cast<uint64_t>(std::max(frames, 0L)));
        if (want == 0)
            return 0;
        size_t frameBytes = 2 * m_entry.m_channels;
        long got = m_source->Read(m_frame * frameBytes, out, want * frameBytes);
        if (got < 0)
            return -1;
        long gotFrames = got / static_cast<long>(frameBytes);
        // Little-endian samples on a little-endian host: as they are.
        m_frame += static_cast<uint64_t>(gotFrames);
        return gotFrames;
    }
    bool Seek(uint64_t frame) override
    {
        if (frame > m_entry.m_frames)
            return false;
        m_frame = frame;
        return true;
    }
    uint32_t Channels() const override { return m_entry.m_channels; }

private:
    SOUNDBANKENTRY m_entry;
    SOUNDBYTESOURCE* m_source;
    uint64_t m_frame = 0;
};

// Decoded float samples (-1 .. 1) into 16-bit ones as the reference Vorbis decoder rounds them: × 32,768,
// rounded to the nearest (ties to even), clipped to -32,768 .. 32,767; `channels` planes interleaved.
void PlanesToSamples(int16_t* out, const float* const* planes, int channels, int frames)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32768.0f);
    auto convert = [&](const float* from)
    {
        __m128 value = _mm_mul_ps(_mm_loadu_ps(from), scale);
        value = _mm_max_ps(low, _mm_min_ps(high, value));
        // A NaN (which no valid stream decodes to) is made 0.
        return _mm_and_si128(_mm_cvtps_epi32(value), _mm_castps_si128(_mm_cmpord_ps(value, value)));
    };
    if (channels == 1)
        for (; i + 8 <= frames; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_packs_epi32(convert(planes[0] + i), convert(planes[0] + i + 4)));
    else
        for (; i + 4 <= frames; i += 4)
        {
            __m128i lr = _mm_packs_epi32(convert(planes[0] + i), convert(planes[1] + i));
            // Left 0-3 then right 0-3: interleaved as L0 R0 L1 R1 ...
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                             _mm_unpacklo_epi16(lr, _mm_unpackhi_epi64(lr, lr)));
        }
#endif
    for (; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            float value = std::clamp(planes[c][i] * 32768.0f, -32768.0f, 32767.0f);
            out[i * channels + c] = value == value ? static_cast<int16_t>(std::lrintf(value)) : 0;
        }
}

// An Ogg Vorbis sub-sound: its pages split into packets with libogg, the packets decoded with libavcodec's
// Vorbis decoder. As the reference decoder does, the start is trimmed when the first audio page's granule
// position says fewer frames than its packets decode to, and the end at the last page's granule position.
// Frames are handed on as each packet decodes them.
// A page that fails its checksum and a packet that does not decode are skipped.
class VORBISDECODER : public SOUNDDECODER
{
public:
    VORBISDECODER(const SOUNDBANKENTRY& entry, SOUNDBYTESOURCE* source) : m_entry(entry), m_source(source) {}
    ~VORBISDECODER() override
    {
        avcodec_free_context(&m_codec);
        av_frame_free(&m_decodedFrame);
        av_buffer_pool_uninit(&m_planes);
        av_packet_free(&m_packet);
        av_buffer_unref(&m_packetBuffer);
        ogg_stream_clear(&m_stream);
        ogg_sync_clear(&m_sync);
    }

    bool Open(std::string* why)
    {
        auto fail = [why](const char* reason)
        {
            if (why)
                *why = reason;
            return false;
        };
        ogg_sync_init(&m_sync);
        ogg_stream_init(&m_stream, 0);
        m_decodedFrame = av_frame_alloc();
        m_packet = av_packet_alloc();
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VORBIS);
        if (!m_decodedFrame || !m_packet || !codec)
            return fail("no Vorbis decoder");
        // The three header packets, as the decoder's extradata in Xiph lacing: 2, the first two sizes in
        // 255s and a rest, then the three packets.
        std::vector<unsigned char> headers[3];
        for (std::vector<unsigned char>& header : headers)
        {
            ogg_packet packet;
            if (!NextPacket(&packet) || packet.bytes < 7 || memcmp(packet.packet + 1, "vorbis", 6) != 0)
                return fail("not an Ogg Vorbis stream");
            header.assign(packet.packet, packet.packet + packet.bytes);
        }
        std::vector<unsigned char> extradata{2};
        for (int h = 0; h < 2; ++h)
        {
            size_t size = headers[h].size();
            extradata.insert(extradata.end(), size / 255, 255);
            extradata.push_back(static_cast<unsigned char>(size % 255));
        }
        for (const std::vector<unsigned char>& header : headers)
            extradata.insert(extradata.end(), header.begin(), header.end());
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec)
            return fail("no Vorbis decoder");
        m_codec->extradata =
            static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_codec->extradata)
            return fail("no Vorbis decoder");
        memcpy(m_codec->extradata, extradata.data(), extradata.size());
        m_codec->extradata_size = static_cast<int>(extradata.size());
        m_codec->thread_count = 1;
        m_codec->opaque = this;
        m_codec->get_buffer2 = GetBuffer;
        av_log_set_level(AV_LOG_QUIET);
        if (avcodec_open2(m_codec, codec, nullptr) < 0)
            return fail("not an Ogg Vorbis stream");
        if (static_cast<uint32_t>(m_codec->ch_layout.nb_channels) != m_entry.m_channels ||
            static_cast<uint32_t>(m_codec->sample_rate) != m_entry.m_rate)
            return fail("the Vorbis stream's channels or rate differ from the table's");
        return true;
    }

    long Read(int16_t* out, long frames) override
    {
        uint64_t left = m_entry.m_frames - std::min<uint64_t>(m_frame, m_entry.m_frames);
        long want = static_cast<long>(std::min<uint64_t>(left, static_cast<uint64_t>(std::max(frames, 0L))));
        long done = 0;
        size_t channels = m_entry.m_channels;
        while (done < want)
        {
            if (m_pendingStart == m_pendingEnd)
            {
                m_pendingStart = m_pendingEnd = 0;
                if (!DecodeNext())
                    break;
                continue;
            }
            long take =
                std::min<long>(want - done, static_cast<long>((m_pendingEnd - m_pendingStart) / channels));
            memcpy(out + static_cast<size_t>(done) * channels, m_pending.data() + m_pendingStart,
                   static_cast<size_t>(take) * channels * sizeof(int16_t));
            m_pendingStart += static_cast<size_t>(take) * channels;
            done += take;
        }
        if (done == 0 && m_failed)
            return -1;
        m_frame += static_cast<uint64_t>(done);
        return done;
    }

    // Back to the first audio page (the headers read again), then decoded forward to `frame`: what lies
    // before it is decoded and dropped.
    bool Seek(uint64_t frame) override
    {
        if (frame > m_entry.m_frames)
            return false;
        ogg_sync_reset(&m_sync);
        m_serialKnown = false;
        m_position = 0;
        m_ended = m_failed = false;
        avcodec_flush_buffers(m_codec);
        ogg_packet packet;
        for (int header = 0; header < 3; ++header)
            if (!NextPacket(&packet))
                return false;
        m_decoded = 0;
        m_lastGranule = -1;
        m_pendingStart = m_pendingEnd = 0;
        m_frame = 0;
        std::vector<int16_t> dropped(4096 * m_entry.m_channels);
        while (m_frame < frame)
        {
            long got = Read(dropped.data(), static_cast<long>(std::min<uint64_t>(frame - m_frame, 4096)));
            if (got <= 0)
                return false;
        }
        return true;
    }
    uint32_t Channels() const override { return m_entry.m_channels; }

private:
    // A decoded frame's planes from the decoder's own pool of the largest plane a Vorbis block has (the
    // decoder's default pool is made anew whenever the frame length changes, as it does between long and
    // short blocks).
    static constexpr int MAX_PLANE_BYTES = 4096 * sizeof(float);
    static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags)
    {
        VORBISDECODER* self = static_cast<VORBISDECODER*>(codec->opaque);
        int channels = frame->ch_layout.nb_channels;
        int bytes = frame->nb_samples * static_cast<int>(sizeof(float));
        if (frame->format != AV_SAMPLE_FMT_FLTP || channels > AV_NUM_DATA_POINTERS || bytes > MAX_PLANE_BYTES)
            return avcodec_default_get_buffer2(codec, frame, flags);
        if (!self->m_planes)
            self->m_planes = av_buffer_pool_init(MAX_PLANE_BYTES + AV_INPUT_BUFFER_PADDING_SIZE, nullptr);
        if (!self->m_planes)
            return AVERROR(ENOMEM);
        for (int c = 0; c < channels; ++c)
        {
            frame->buf[c] = av_buffer_pool_get(self->m_planes);
            if (!frame->buf[c])
                return AVERROR(ENOMEM);
            frame->data[c] = frame->buf[c]->data;
        }
        frame->extended_data = frame->data;
        frame->linesize[0] = MAX_PLANE_BYTES;
        return 0;
    }

    // The next packet of the stream's pages; false at the end of the sub-sound's bytes.
    bool NextPacket(ogg_packet* packet)
    {
        for (;;)
        {
            int got = m_serialKnown ? ogg_stream_packetout(&m_stream, packet) : 0;
            if (got == 1)
                return true;
            // -1: a gap (a lost or damaged page); the packets after it go on.
            if (got < 0)
                continue;
            ogg_page page;
            int paged = ogg_sync_pageout(&m_sync, &page);
            if (paged == 1)
            {
                if (!m_serialKnown)
                {
                    m_serial = ogg_page_serialno(&page);
                    ogg_stream_reset_serialno(&m_stream, m_serial);
                    m_serialKnown = true;
                }
                // Pages of another logical stream are not this one's (pagein refuses them).
                ogg_stream_pagein(&m_stream, &page);
                continue;
            }
            if (paged < 0)
                continue;
            constexpr uint64_t READ = 16384;
            uint64_t left = m_entry.m_size - std::min<uint64_t>(m_position, m_entry.m_size);
            char* buffer = left > 0 ? ogg_sync_buffer(&m_sync, static_cast<long>(READ)) : nullptr;
            long read = buffer ? m_source->Read(m_position, buffer, std::min(READ, left)) : -1;
            if (read <= 0)
                return false;
            ogg_sync_wrote(&m_sync, read);
            m_position += static_cast<uint64_t>(read);
        }
    }

    // Decodes packets until one gives frames, appended to the pending ones; false at the end (or on a
    // failure of the decoder itself).
    bool DecodeNext()
    {
        ogg_packet packet;
        while (!m_ended && !m_failed)
        {
            if (!NextPacket(&packet))
            {
                m_ended = true;
                break;
            }
            if (packet.bytes <= 0)
                continue;
            // The decoder's bit reader may look a little past a packet's end: it reads a zero-padded copy, in
            // a buffer of the decoder's reference counts that is used again while no one else holds it (the
            // decoder copies a packet it is not given that way).
            size_t bytes = static_cast<size_t>(packet.bytes);
            size_t padded = bytes + AV_INPUT_BUFFER_PADDING_SIZE;
            if (!m_packetBuffer || m_packetBuffer->size < padded ||
                av_buffer_get_ref_count(m_packetBuffer) > 1)
            {
                av_buffer_unref(&m_packetBuffer);
                m_packetBuffer = av_buffer_alloc(std::max<size_t>(padded, 8192));
            }
            int sent = AVERROR(ENOMEM);
            if (m_packetBuffer)
            {
                memcpy(m_packetBuffer->data, packet.packet, bytes);
                memset(m_packetBuffer->data + bytes, 0, AV_INPUT_BUFFER_PADDING_SIZE);
                m_packet->buf = av_buffer_ref(m_packetBuffer);
                m_packet->data = m_packetBuffer->data;
                m_packet->size = static_cast<int>(bytes);
                sent = m_packet->buf ? avcodec_send_packet(m_codec, m_packet) : AVERROR(ENOMEM);
                av_packet_unref(m_packet);
            }
            // A packet that does not decode is skipped; only running out of memory stops the stream.
            if (sent == AVERROR(ENOMEM))
            {
                m_failed = true;
                break;
            }
            size_t before = m_pendingEnd;
            size_t channels = m_entry.m_channels;
            while (avcodec_receive_frame(m_codec, m_decodedFrame) == 0)
            {
                size_t at = m_pendingEnd;
                m_pendingEnd += static_cast<size_t>(m_decodedFrame->nb_samples) * channels;
                if (m_pending.size() < m_pendingEnd)
                    m_pending.resize(m_pendingEnd);
                PlanesToSamples(m_pending.data() + at,
                                reinterpret_cast<const float* const*>(m_decodedFrame->extended_data),
                                static_cast<int>(channels), m_decodedFrame->nb_samples);
                av_frame_unref(m_decodedFrame);
            }
            m_decoded += static_cast<int64_t>((m_pendingEnd - before) / channels);
            if (packet.granulepos >= 0)
                TrimAtGranule(packet, before);
            if (m_pendingEnd > m_pendingStart)
                return true;
        }
        return false;
    }

    // A packet that ends a page says how many frames the stream has reached. When its frames (from `from` in
    // the pending ones) take the stream beyond that, on the first audio page its first frames are not the
    // stream's, on the last page its last ones (a stream of one page is trimmed at its end); as the
    // reference decoder does, no more than the packet's own frames are trimmed.
    void TrimAtGranule(const ogg_packet& packet, size_t from)
    {
        int64_t granule = packet.granulepos;
        if (granule < m_decoded && (m_lastGranule < 0 || packet.e_o_s))
        {
            size_t channels = m_entry.m_channels;
            size_t drop =
                std::min<size_t>(static_cast<size_t>(m_decoded - granule) * channels, m_pendingEnd - from);
            if (!packet.e_o_s)
                std::copy(m_pending.begin() + static_cast<long>(from + drop),
                          m_pending.begin() + static_cast<long>(m_pendingEnd),
                          m_pending.begin() + static_cast<long>(from));
            m_pendingEnd -= drop;
            m_decoded -= static_cast<int64_t>(drop / channels);
        }
        m_lastGranule = granule;
    }

    SOUNDBANKENTRY m_entry;
    SOUNDBYTESOURCE* m_source;
    ogg_sync_state m_sync{};
    ogg_stream_state m_stream{};
    int m_serial = 0;
    bool m_serialKnown = false;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_decodedFrame = nullptr;
    AVBufferPool* m_planes = nullptr;
    AVPacket* m_packet = nullptr;
    AVBufferRef* m_packetBuffer = nullptr;
    uint64_t m_position = 0; // byte position in the sub-sound
    std::vector<int16_t>
        m_pending; // decoded frames not read yet (m_pendingStart to m_pendingEnd), interleaved
    size_t m_pendingStart = 0;
    size_t m_pendingEnd = 0;
    int64_t m_decoded = 0; // frames decoded since the start (less those trimmed)
    int64_t m_lastGranule = -1;
    bool m_ended = false;
    bool m_failed = false;
    uint64_t m_frame = 0; // frames read
};
} // namespace

uint32_t SoundBankPeekCount(const unsigned char* header, size_t size)
{
    if (size < SOUNDBANK_HEADER_SIZE || memcmp(header, SOUNDBANK_MAGIC, 4) != 0 ||
        GetU32(header + 4) != SOUNDBANK_VERSION)
        return 0;
    uint32_t count = GetU32(header + 8);
    return count <= SOUNDBANK_MAX_SUBSOUNDS ? count : 0;
}

bool SoundBankParse(const unsigned char* head, size_t headSize, uint64_t fileSize,
                    std::vector<SOUNDBANKENTRY>* entries, std::string* why)
{
    auto fail = [why](const char* reason)
    {
        if (why)
            *why = reason;
        return false;
    };
    entries->clear();
    if (headSize > fileSize)
        return fail("more header bytes than the file has");
    if (headSize < SOUNDBANK_HEADER_SIZE || memcmp(head, SOUNDBANK_MAGIC, 4) != 0)
        return fail("not a sound bank");
    if (GetU32(head + 4) != SOUNDBANK_VERSION)
        return fail("unknown sound bank version");
    uint32_t count = GetU32(head + 8);
    if (count == 0 || count > SOUNDBANK_MAX_SUBSOUNDS)
        return fail("the sub-sound count is 0 or above 1024");
    if (GetU32(head + 12) != SOUNDBANK_HEADER_SIZE)
        return fail("unknown header size");
    uint64_t tableEnd = SoundBankTableBytes(count);
    if (tableEnd > headSize || tableEnd > fileSize)
        return fail("the table runs past the file");
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* at = head + SOUNDBANK_HEADER_SIZE + i * SOUNDBANK_ENTRY_SIZE;
        SOUNDBANKENTRY entry;
        entry.m_codec = GetU32(at);
        entry.m_channels = GetU32(at + 4);
        entry.m_rate = GetU32(at + 8);
        entry.m_frames = GetU32(at + 12);
        entry.m_offset = GetU32(at + 16);
        entry.m_size = GetU32(at + 20);
        entry.m_loopStart = GetU32(at + 24);
        entry.m_loopEnd = GetU32(at + 28);
        const char* name = reinterpret_cast<const char*>(at + 32);
        entry.m_name.assign(name, strnlen(name, 32));
        if (entry.m_codec != SOUNDBANKCODEC_PCM16 && entry.m_codec != SOUNDBANKCODEC_VORBIS)
            return fail("unknown codec");
        if (entry.m_channels == 0 || entry.m_channels > SOUNDBANK_MAX_CHANNELS)
            return fail("a sub-sound has 0 or more than 2 channels");
        if (entry.m_rate < SOUNDBANK_MIN_RATE || entry.m_rate > SOUNDBANK_MAX_RATE)
            return fail("a sub-sound's rate is out of range");
        if (entry.m_frames == 0)
            return fail("a sub-sound has no frames");
        if (entry.m_offset < tableEnd || uint64_t{entry.m_offset} + entry.m_size > fileSize)
            return fail("a sub-sound's data lies outside the file");
        if (entry.m_codec == SOUNDBANKCODEC_PCM16 &&
            uint64_t{entry.m_frames} * entry.m_channels * 2 != entry.m_size)
            return fail("a PCM sub-sound's size does not match its frames");
        if (entry.m_loopEnd > entry.m_frames ||
            (entry.m_loopEnd != 0 && entry.m_loopStart >= entry.m_loopEnd) ||
            entry.m_loopStart >= entry.m_frames)
            return fail("a sub-sound's loop lies outside it");
        entries->push_back(entry);
    }
    return true;
}

std::vector<unsigned char> SoundBankWrite(std::vector<SOUNDBANKENTRY> entries,
                                          const std::vector<std::vector<unsigned char>>& data)
{
    uint32_t count = static_cast<uint32_t>(entries.size());
    std::vector<unsigned char> out(SoundBankTableBytes(count), 0);
    memcpy(out.data(), SOUNDBANK_MAGIC, 4);
    PutU32(out.data() + 4, SOUNDBANK_VERSION);
    PutU32(out.data() + 8, count);
    PutU32(out.data() + 12, SOUNDBANK_HEADER_SIZE);
    for (uint32_t i = 0; i < count; ++i)
    {
        SOUNDBANKENTRY& entry = entries[i];
        entry.m_offset = static_cast<uint32_t>(out.size());
        entry.m_size = static_cast<uint32_t>(data[i].size());
        out.insert(out.end(), data[i].begin(), data[i].end());
        unsigned char* at = out.data() + SOUNDBANK_HEADER_SIZE + i * SOUNDBANK_ENTRY_SIZE;
        PutU32(at, entry.m_codec);
        PutU32(at + 4, entry.m_channels);
        PutU32(at + 8, entry.m_rate);
        PutU32(at + 12, entry.m_frames);
        PutU32(at + 16, entry.m_offset);
        PutU32(at + 20, entry.m_size);
        PutU32(at + 24, entry.m_loopStart);
        PutU32(at + 28, entry.m_loopEnd);
        memcpy(at + 32, entry.m_name.data(), std::min<size_t>(entry.m_name.size(), 31));
    }
    return out;
}

long SOUNDMEMORYSOURCE::Read(uint64_t position, void* buffer, size_t bytes)
{
    if (position >= m_size)
        return 0;
    size_t count = std::min<size_t>(bytes, m_size - position);
    memcpy(buffer, m_data + position, count);
    return static_cast<long>(count);
}

SOUNDDECODER* SoundBankOpenDecoder(const SOUNDBANKENTRY& entry, SOUNDBYTESOURCE* source, std::string* why)
{
    if (entry.m_codec == SOUNDBANKCODEC_PCM16)
        return new PCMDECODER(entry, source);
    VORBISDECODER* decoder = new VORBISDECODER(entry, source);
    if (!decoder->Open(why))
    {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

bool SoundBankDecodeAll(const SOUNDBANKENTRY& entry, const unsigned char* data, size_t size,
                        std::vector<int16_t>* pcm, uint64_t maxFrames, std::string* why)
{
    SOUNDMEMORYSOURCE source(data, std::min<size_t>(size, entry.m_size));
    SOUNDDECODER* decoder = SoundBankOpenDecoder(entry, &source, why);
    if (!decoder)
        return false;
    uint64_t frames = std::min<uint64_t>(entry.m_frames, maxFrames);
    pcm->assign(frames * entry.m_channels, 0);
    uint64_t done = 0;
    bool ok = true;
    while (done < frames)
    {
        long got = decoder->Read(pcm->data() + done * entry.m_channels,
                                 static_cast<long>(std::min<uint64_t>(frames - done, 4096)));
        if (got < 0)
        {
            ok = false;
            if (why)
                *why = "a decoding error";
            break;
        }
        if (got == 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    delete decoder;
    // A stream shorter than its table says ends in silence.
    return ok;
}
