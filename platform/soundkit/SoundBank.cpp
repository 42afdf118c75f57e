// The bank container and its decoders (16-bit PCM, Ogg Vorbis through libvorbisfile).
#include "soundkit/SoundBank.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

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

class VORBISDECODER : public SOUNDDECODER
{
public:
    VORBISDECODER(const SOUNDBANKENTRY& entry, SOUNDBYTESOURCE* source) : m_entry(entry), m_source(source) {}
    ~VORBISDECODER() override
    {
        if (m_open)
            ov_clear(&m_file);
    }

    bool Open(std::string* why)
    {
        ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
        int result = ov_open_callbacks(this, &m_file, nullptr, 0, callbacks);
        if (result != 0)
        {
            if (why)
                *why = "not an Ogg Vorbis stream";
            return false;
        }
        m_open = true;
        vorbis_info* info = ov_info(&m_file, -1);
        if (!info || static_cast<uint32_t>(info->channels) != m_entry.m_channels ||
            static_cast<uint32_t>(info->rate) != m_entry.m_rate)
        {
            if (why)
                *why = "the Vorbis stream's channels or rate differ from the table's";
            return false;
        }
        return true;
    }

    long Read(int16_t* out, long frames) override
    {
        uint64_t left = m_entry.m_frames - std::min<uint64_t>(m_frame, m_entry.m_frames);
        long want = static_cast<long>(std::min<uint64_t>(left, static_cast<uint64_t>(std::max(frames, 0L))));
        long done = 0;
        int channels = static_cast<int>(m_entry.m_channels);
        while (done < want)
        {
            int section = 0;
            long bytes = ov_read(&m_file, reinterpret_cast<char*>(out + done * channels),
                                 static_cast<int>((want - done) * 2 * channels), 0, 2, 1, &section);
            if (bytes == OV_HOLE)
                continue;
            if (bytes < 0)
                return done > 0 ? done : -1;
            if (bytes == 0)
                break;
            done += bytes / (2 * channels);
        }
        m_frame += static_cast<uint64_t>(done);
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        if (frame > m_entry.m_frames)
            return false;
        if (ov_pcm_seek(&m_file, static_cast<ogg_int64_t>(frame)) != 0)
            return false;
        m_frame = frame;
        return true;
    }
    uint32_t Channels() const override { return m_entry.m_channels; }

private:
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* user)
    {
        VORBISDECODER* self = static_cast<VORBISDECODER*>(user);
        size_t bytes = size * count;
        if (bytes == 0 || self->m_position >= self->m_entry.m_size)
            return 0;
        bytes = std::min<size_t>(bytes, self->m_entry.m_size - self->m_position);
        long got = self->m_source->Read(self->m_position, buffer, bytes);
        if (got <= 0)
            return 0;
        self->m_position += static_cast<uint64_t>(got);
        return static_cast<size_t>(got) / std::max<size_t>(size, 1);
    }
    static int SeekCallback(void* user, ogg_int64_t offset, int whence)
    {
        VORBISDECODER* self = static_cast<VORBISDECODER*>(user);
        int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(self->m_position)
                                            : static_cast<int64_t>(self->m_entry.m_size);
        int64_t target = base + offset;
        if (target < 0 || target > static_cast<int64_t>(self->m_entry.m_size))
            return -1;
        self->m_position = static_cast<uint64_t>(target);
        return 0;
    }
    static long TellCallback(void* user)
    {
        return static_cast<long>(static_cast<VORBISDECODER*>(user)->m_position);
    }

    SOUNDBANKENTRY m_entry;
    SOUNDBYTESOURCE* m_source;
    OggVorbis_File m_file{};
    bool m_open = false;
    uint64_t m_position = 0; // byte position in the sub-sound
    uint64_t m_frame = 0;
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
