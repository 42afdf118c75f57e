// The sound-bank container of the kit (".fsb" files, our own layout, README.md) and its decoders: 16-bit PCM
// read as it is, Ogg Vorbis split into packets with libogg and decoded with libavcodec. Every read is bounded by the file: the table must fit
// in the file, every sub-sound's bytes must lie inside it, and a decoder never reads outside its sub-sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char SOUNDBANK_MAGIC[4] = {'K', 'F', 'S', 'B'};
constexpr uint32_t SOUNDBANK_VERSION = 1;
constexpr uint32_t SOUNDBANK_HEADER_SIZE = 16;
constexpr uint32_t SOUNDBANK_ENTRY_SIZE = 64;
constexpr uint32_t SOUNDBANK_MAX_SUBSOUNDS = 1024;
constexpr uint32_t SOUNDBANK_MAX_CHANNELS = 2;
constexpr uint32_t SOUNDBANK_MIN_RATE = 4000;
constexpr uint32_t SOUNDBANK_MAX_RATE = 192000;

enum SOUNDBANKCODEC : uint32_t
{
    SOUNDBANKCODEC_PCM16 = 0,
    SOUNDBANKCODEC_VORBIS = 1
};

struct SOUNDBANKENTRY
{
    uint32_t m_codec = 0;
    uint32_t m_channels = 0;
    uint32_t m_rate = 0;
    uint32_t m_frames = 0; // frames (samples per channel)
    uint32_t m_offset = 0; // of the data, from the start of the file
    uint32_t m_size = 0;   // bytes of data
    uint32_t m_loopStart = 0;
    uint32_t m_loopEnd = 0; // 0: the end
    std::string m_name;
};

// The table's size in bytes for `count` sub-sounds.
constexpr uint32_t SoundBankTableBytes(uint32_t count)
{
    return SOUNDBANK_HEADER_SIZE + count * SOUNDBANK_ENTRY_SIZE;
}
// The sub-sound count from the first 16 bytes, or 0 when they are no bank header.
uint32_t SoundBankPeekCount(const unsigned char* header, size_t size);
// Reads the header and table from `head` (at least SoundBankTableBytes(count) bytes) of a file of
// `fileSize` bytes; false with the reason when anything is out of bounds or unknown.
bool SoundBankParse(const unsigned char* head, size_t headSize, uint64_t fileSize,
                    std::vector<SOUNDBANKENTRY>* entries, std::string* why);
// Writes a bank: the table, then each sub-sound's bytes in order (offsets are filled in).
std::vector<unsigned char> SoundBankWrite(std::vector<SOUNDBANKENTRY> entries,
                                          const std::vector<std::vector<unsigned char>>& data);

// Where a decoder reads its sub-sound's bytes: `Read` at a position relative to the sub-sound's start.
class SOUNDBYTESOURCE
{
public:
    virtual ~SOUNDBYTESOURCE() = default;
    // Bytes read (0 at the end), -1 on error. Never past `size`.
    virtual long Read(uint64_t position, void* buffer, size_t bytes) = 0;
};

class SOUNDDECODER
{
public:
    virtual ~SOUNDDECODER() = default;
    // Up to `frames` interleaved 16-bit frames; 0 at the end, -1 on a decoding error.
    virtual long Read(int16_t* out, long frames) = 0;
    // Back to frame `frame`; false when it cannot.
    virtual bool Seek(uint64_t frame) = 0;
    virtual uint32_t Channels() const = 0;
};

// A decoder over `source` (kept by the caller for the decoder's life); null with the reason on a bad stream.
SOUNDDECODER* SoundBankOpenDecoder(const SOUNDBANKENTRY& entry, SOUNDBYTESOURCE* source, std::string* why);
// A source over bytes in memory (the whole sub-sound).
class SOUNDMEMORYSOURCE : public SOUNDBYTESOURCE
{
public:
    SOUNDMEMORYSOURCE(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    long Read(uint64_t position, void* buffer, size_t bytes) override;

private:
    const unsigned char* m_data;
    size_t m_size;
};
// Decodes a whole sub-sound from memory into `pcm` (interleaved), at most `maxFrames` frames; false with the
// reason on a decoding error.
bool SoundBankDecodeAll(const SOUNDBANKENTRY& entry, const unsigned char* data, size_t size,
                        std::vector<int16_t>* pcm, uint64_t maxFrames, std::string* why);
