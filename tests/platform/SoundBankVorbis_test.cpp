// The bank's Ogg Vorbis decoder held to libvorbisfile, the reference decoder of the same streams: the same
// frames within a step of rounding, the same start and end trimmed where the granule positions say so, seeks
// that land on the frames a decode from the start gives, and damaged pages skipped.
#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SoundBankWriter.h"
#include "soundkit/SoundBank.h"

namespace
{
struct MEMORYREAD
{
    const std::vector<unsigned char>* m_bytes;
    size_t m_position = 0;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* user)
{
    MEMORYREAD* file = static_cast<MEMORYREAD*>(user);
    size_t bytes = std::min(size * count, file->m_bytes->size() - file->m_position);
    memcpy(buffer, file->m_bytes->data() + file->m_position, bytes);
    file->m_position += bytes;
    return bytes / size;
}

// libvorbisfile's 16-bit little-endian decode of the whole stream, interleaved.
std::vector<int16_t> ReferenceDecode(const std::vector<unsigned char>& ogg)
{
    MEMORYREAD file{&ogg};
    OggVorbis_File vorbis;
    ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
    std::vector<int16_t> pcm;
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0)
        return pcm;
    std::vector<char> buffer(8192);
    int section = 0;
    for (long got; (got = ov_read(&vorbis, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) != 0;)
        if (got > 0)
            pcm.insert(pcm.end(), reinterpret_cast<int16_t*>(buffer.data()),
                       reinterpret_cast<int16_t*>(buffer.data() + got));
    ov_clear(&vorbis);
    return pcm;
}

// The stream with every audio page's granule position lowered by `early` and the last page's by `late` more
// (each page's checksum made again): a stream whose first `early` frames and last `late` frames are padding.
std::vector<unsigned char> Regranule(const std::vector<unsigned char>& ogg, int64_t early, int64_t late)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(ogg.size()));
    memcpy(buffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, long(ogg.size()));
    std::vector<unsigned char> out;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
    {
        int64_t granule = ogg_page_granulepos(&page);
        if (granule > 0)
        {
            granule -= early + (ogg_page_eos(&page) ? late : 0);
            for (int i = 0; i < 8; ++i)
                page.header[6 + i] = static_cast<unsigned char>(uint64_t(granule) >> (8 * i));
            ogg_page_checksum_set(&page);
        }
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    ogg_sync_clear(&sync);
    return out;
}

SOUNDBANKENTRY EntryOf(const SOUNDBANKSOURCE& source, const std::vector<unsigned char>& ogg)
{
    SOUNDBANKENTRY entry;
    entry.m_codec = SOUNDBANKCODEC_VORBIS;
    entry.m_channels = source.m_channels;
    entry.m_rate = source.m_rate;
    entry.m_frames = uint32_t(source.m_pcm.size() / source.m_channels);
    entry.m_size = uint32_t(ogg.size());
    return entry;
}

// The kit's decode of the whole sub-sound (the table's frame count, silence past the stream's end).
std::vector<int16_t> KitDecode(const SOUNDBANKENTRY& entry, const std::vector<unsigned char>& ogg)
{
    std::vector<int16_t> pcm;
    std::string why;
    EXPECT_TRUE(SoundBankDecodeAll(entry, ogg.data(), ogg.size(), &pcm, entry.m_frames, &why)) << why;
    return pcm;
}

// The largest difference between the two decodes over the kit's length (the reference's missing frames as
// silence, as the kit gives them).
int LargestDifference(const std::vector<int16_t>& kit, std::vector<int16_t> reference)
{
    reference.resize(kit.size(), 0);
    int largest = 0;
    for (size_t i = 0; i < kit.size(); ++i)
        largest = std::max(largest, std::abs(int(kit[i]) - int(reference[i])));
    return largest;
}

// A mono chord and a stereo pair of tones (a different one on the right), at two rates, each long enough for
// several Ogg pages.
std::vector<SOUNDBANKSOURCE> Sources()
{
    SOUNDBANKSOURCE mono = ToneSource("mono", 220, 5.0f, 0.4f);
    for (size_t i = 0; i < mono.m_pcm.size(); ++i)
        mono.m_pcm[i] =
            int16_t(mono.m_pcm[i] + std::lrint(6000 * std::sin(2 * M_PI * 330 * double(i) / 48000)));
    SOUNDBANKSOURCE stereo = ToneSource("stereo", 440, 4.0f, 0.5f, 32000, 2);
    for (size_t i = 1; i < stereo.m_pcm.size(); i += 2)
        stereo.m_pcm[i] = int16_t(std::lrint(9000 * std::sin(2 * M_PI * 660 * double(i / 2) / 32000)));
    return {mono, stereo};
}

TEST(SoundBankVorbis, DecodesAsTheReferenceDecoderWithItsTrimming)
{
    for (const SOUNDBANKSOURCE& source : Sources())
    {
        std::string why;
        std::vector<unsigned char> ogg = EncodeVorbis(source, &why);
        ASSERT_FALSE(ogg.empty()) << why;
        SOUNDBANKENTRY entry = EntryOf(source, ogg);
        // The stream as written, then one whose first 700 frames and last 300 are to be trimmed.
        std::vector<int16_t> untrimmed = ReferenceDecode(ogg);
        ASSERT_EQ(untrimmed.size(), source.m_pcm.size()) << source.m_name;
        for (int64_t early : {0, 700})
        {
            std::vector<unsigned char> stream = Regranule(ogg, early, early ? 300 : 0);
            std::vector<int16_t> reference = ReferenceDecode(stream);
            if (early)
            {
                ASSERT_LT(reference.size(), untrimmed.size()) << source.m_name;
            }
            std::vector<int16_t> kit = KitDecode(entry, stream);
            ASSERT_EQ(kit.size(), source.m_pcm.size());
            // The two decoders' floating-point steps differ: a step of rounding apart, never a frame apart.
            EXPECT_LE(LargestDifference(kit, reference), 1) << source.m_name << " trimmed " << early;
            // Past the trimmed stream's end, silence.
            EXPECT_TRUE(std::all_of(kit.begin() + long(reference.size()), kit.end(),
                                    [](int16_t v) { return v == 0; }));
        }
    }
}

TEST(SoundBankVorbis, SeeksLandOnTheFramesOfADecodeFromTheStart)
{
    for (const SOUNDBANKSOURCE& source : Sources())
    {
        std::string why;
        std::vector<unsigned char> ogg = EncodeVorbis(source, &why);
        SOUNDBANKENTRY entry = EntryOf(source, ogg);
        std::vector<int16_t> whole = KitDecode(entry, ogg);
        SOUNDMEMORYSOURCE bytes(ogg.data(), ogg.size());
        std::unique_ptr<SOUNDDECODER> decoder(SoundBankOpenDecoder(entry, &bytes, &why));
        ASSERT_NE(decoder, nullptr) << why;
        const uint32_t channels = source.m_channels;
        for (uint64_t frame :
             {uint64_t{4321}, uint64_t{0}, uint64_t{1}, uint64_t{entry.m_frames - 300}, uint64_t{2048}})
        {
            ASSERT_TRUE(decoder->Seek(frame)) << frame;
            std::vector<int16_t> part(2000 * channels);
            long got = decoder->Read(part.data(), 2000);
            long expected = long(std::min<uint64_t>(2000, entry.m_frames - frame));
            ASSERT_EQ(got, expected) << frame;
            EXPECT_TRUE(std::equal(part.begin(), part.begin() + got * channels,
                                   whole.begin() + long(frame * channels)))
                << source.m_name << " at " << frame;
        }
        EXPECT_FALSE(decoder->Seek(entry.m_frames + 1));
    }
}

TEST(SoundBankVorbis, DamagedPagesAreSkippedAndTheRestDecodes)
{
    SOUNDBANKSOURCE source = Sources()[0];
    std::string why;
    std::vector<unsigned char> ogg = EncodeVorbis(source, &why);
    SOUNDBANKENTRY entry = EntryOf(source, ogg);
    // Bytes in the middle of the stream changed: the page holding them fails its checksum.
    std::vector<unsigned char> damaged = ogg;
    for (size_t i = damaged.size() * 3 / 4; i < damaged.size() * 3 / 4 + 40; ++i)
        damaged[i] ^= 0x5A;
    std::vector<int16_t> reference = ReferenceDecode(damaged);
    std::vector<int16_t> kit = KitDecode(entry, damaged);
    ASSERT_EQ(kit.size(), source.m_pcm.size());
    // Both go on after the lost page with the frames that follow it.
    ASSERT_LT(reference.size(), source.m_pcm.size());
    EXPECT_LE(LargestDifference(kit, reference), 1);
    // A stream of nothing but damage decodes to nothing and says so.
    std::vector<unsigned char> noise(ogg.size());
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    std::vector<int16_t> pcm;
    EXPECT_FALSE(SoundBankDecodeAll(entry, noise.data(), noise.size(), &pcm, entry.m_frames, &why));
}
} // namespace
