// Encoding sub-sounds and writing banks.
#include "SoundBankWriter.h"

#include <ogg/ogg.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A growing byte buffer behind libsndfile's virtual I/O.
struct MEMORYFILE
{
    // The content when m_input is null. With m_input set, Length and Read use that memory instead.
    // Both cases share m_position, which Seek, Read and Write move.
    std::vector<unsigned char> m_bytes;
    sf_count_t m_position = 0;
    const unsigned char* m_input = nullptr; // for reading
    sf_count_t m_inputSize = 0;
};

sf_count_t Length(void* user)
{
    MEMORYFILE* file = static_cast<MEMORYFILE*>(user);
    return file->m_input ? file->m_inputSize : static_cast<sf_count_t>(file->m_bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    MEMORYFILE* file = static_cast<MEMORYFILE*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->m_position : Length(user);
    // A target before the start is clamped to 0. One beyond the end is kept: Read then returns 0
    // bytes, and Write fills the gap with zeros.
    file->m_position = std::max<sf_count_t>(0, base + offset);
    return file->m_position;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user)
{
    MEMORYFILE* file = static_cast<MEMORYFILE*>(user);
    sf_count_t size = Length(user);
    // Cuts the request to what is left: at position 90 of 100 bytes, a request for 20 gets 10. The
    // outer maximum keeps the result from going negative when the position lies past the end.
    sf_count_t got = std::max<sf_count_t>(0, std::min(count, size - file->m_position));
    const unsigned char* from = file->m_input ? file->m_input : file->m_bytes.data();
    memcpy(buffer, from + file->m_position, static_cast<size_t>(got));
    file->m_position += got;
    return got;
}

sf_count_t Write(const void* buffer, sf_count_t count, void* user)
{
    MEMORYFILE* file = static_cast<MEMORYFILE*>(user);
    size_t end = static_cast<size_t>(file->m_position + count);
    // Grows the buffer but does not shrink it, so going back to overwrite earlier bytes keeps what
    // follows. With 100 bytes held, writing 20 at position 90 makes 110.
    if (file->m_bytes.size() < end)
        file->m_bytes.resize(end);
    memcpy(file->m_bytes.data() + file->m_position, buffer, static_cast<size_t>(count));
    file->m_position += count;
    return count;
}

sf_count_t Tell(void* user)
{
    return static_cast<MEMORYFILE*>(user)->m_position;
}

// FNV-1a of the sub-sound's name: the Ogg stream's serial number, so that the same source encodes to the same
// bytes on every run (the encoder picks a random one).
uint32_t SerialOf(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// The pages of an Ogg stream with their serial number set and their checksums made again.
std::vector<unsigned char> WithSerial(const std::vector<unsigned char>& stream, uint32_t serial)
{
    // Hands the complete stream to libogg's sync layer in one piece, then takes it apart page by
    // page. A page only points into the sync layer's buffer, so it is changed in place and copied
    // to `out` before the next page is requested or the layer is cleared.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(stream.size()));
    memcpy(buffer, stream.data(), stream.size());
    ogg_sync_wrote(&sync, static_cast<long>(stream.size()));
    std::vector<unsigned char> out;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
    {
        // Bytes 14 to 17 of an Ogg page header hold the serial number, lowest byte first. All
        // pages of one stream need the same value, or a decoder would take them for different
        // streams.
        for (int i = 0; i < 4; ++i)
            page.header[14 + i] = static_cast<unsigned char>(serial >> (8 * i));
        // The checksum covers the header as well, so it has to be computed after the serial number
        // is changed. A decoder would otherwise reject the page.
        ogg_page_checksum_set(&page);
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    ogg_sync_clear(&sync);
    return out;
}
} // namespace

std::vector<unsigned char> EncodeVorbis(const SOUNDBANKSOURCE& source, std::string* why)
{
    MEMORYFILE file;
    // libsndfile expects the callbacks in exactly this order: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.samplerate = static_cast<int>(source.m_rate);
    info.channels = static_cast<int>(source.m_channels);
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out)
    {
        if (why)
            *why = sf_strerror(nullptr);
        return {};
    }
    // The command takes a pointer to a double, hence the copy of the float. It has to come before
    // the first samples are written, as the encoder is set up by then.
    double quality = source.m_quality;
    sf_command(out, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    // libsndfile counts frames here, not samples: 96000 interleaved stereo samples are 48000
    // frames.
    sf_count_t frames = static_cast<sf_count_t>(source.m_pcm.size() / source.m_channels);
    sf_writef_short(out, source.m_pcm.data(), frames);
    // Closing makes the encoder write its last pages through the callbacks. m_bytes is complete
    // only afterwards, and `file` has to live until then.
    sf_close(out);
    return WithSerial(file.m_bytes, SerialOf(source.m_name));
}

// Builds two lists in step, entries[i] describing the bytes in data[i], and leaves the container
// layout to SoundBankWrite. A sub-sound that fails to encode gives up the whole bank.
std::vector<unsigned char> WriteSoundBank(const std::vector<SOUNDBANKSOURCE>& sources, std::string* why)
{
    std::vector<SOUNDBANKENTRY> entries;
    std::vector<std::vector<unsigned char>> data;
    for (const SOUNDBANKSOURCE& source : sources)
    {
        SOUNDBANKENTRY entry;
        entry.m_codec = source.m_vorbis ? SOUNDBANKCODEC_VORBIS : SOUNDBANKCODEC_PCM16;
        entry.m_channels = source.m_channels;
        entry.m_rate = source.m_rate;
        // The lower bound of 1 keeps a source with zero channels from dividing by zero.
        entry.m_frames =
            static_cast<uint32_t>(source.m_pcm.size() / std::max<uint32_t>(source.m_channels, 1));
        entry.m_loopStart = source.m_loopStart;
        entry.m_loopEnd = source.m_loopEnd;
        entry.m_name = source.m_name;
        if (source.m_vorbis)
        {
            data.push_back(EncodeVorbis(source, why));
            if (data.back().empty())
                return {};
        }
        else
        {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source.m_pcm.data());
            data.emplace_back(bytes, bytes + source.m_pcm.size() * sizeof(int16_t));
        }
        entries.push_back(entry);
    }
    return SoundBankWrite(entries, data);
}

bool ReadSoundFile(const char* path, SOUNDBANKSOURCE* source, std::string* why)
{
    SF_INFO info{};
    SNDFILE* in = sf_open(path, SFM_READ, &info);
    if (!in)
    {
        if (why)
            *why = sf_strerror(nullptr);
        return false;
    }
    // The number of channels and frames is checked before it is used to size the sample buffer
    // below. The handle is closed on this way out too.
    if (info.channels < 1 || info.channels > 2 || info.frames <= 0)
    {
        sf_close(in);
        if (why)
            *why = "only mono or stereo sounds with frames can go into a bank";
        return false;
    }
    source->m_channels = static_cast<uint32_t>(info.channels);
    source->m_rate = static_cast<uint32_t>(info.samplerate);
    source->m_pcm.assign(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels), 0);
    sf_count_t got = sf_readf_short(in, source->m_pcm.data(), info.frames);
    // The buffer was sized by the frame count the file announces and is now cut to what was
    // decoded. If 1000 stereo frames are announced and 900 arrive, 1800 samples remain.
    source->m_pcm.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    sf_close(in);
    std::string name = path;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // Searched after the folders are cut off, so a dot in a folder name does not count. Only the
    // last extension goes: "music/a.b.wav" gives "a.b".
    size_t dot = name.rfind('.');
    source->m_name = dot == std::string::npos ? name : name.substr(0, dot);
    return true;
}

SOUNDBANKSOURCE ToneSource(const char* name, float frequency, float seconds, float amplitude, uint32_t rate,
                           uint32_t channels)
{
    SOUNDBANKSOURCE source;
    source.m_name = name;
    source.m_rate = rate;
    source.m_channels = channels;
    // The fraction is cut off: half a second at 48000 Hz gives 24000 frames, and a duration
    // shorter than one frame gives an empty source.
    size_t frames = static_cast<size_t>(seconds * static_cast<float>(rate));
    source.m_pcm.resize(frames * channels);
    for (size_t i = 0; i < frames; ++i)
    {
        double value =
            amplitude * std::sin(2.0 * 3.14159265358979 * frequency * static_cast<double>(i) / rate);
        // All channels get the same sample. The scale maps an amplitude of 1 to a peak of 32767,
        // so a larger one would leave the 16-bit range.
        for (uint32_t c = 0; c < channels; ++c)
            source.m_pcm[i * channels + c] = static_cast<int16_t>(std::lrint(value * 32767.0));
    }
    return source;
}
