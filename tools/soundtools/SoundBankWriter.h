// Sound-bank content: sub-sounds from 16-bit PCM, kept as PCM or encoded as Ogg Vorbis (libsndfile's
// encoder), and the bank file that holds them (the container of platform/soundkit). Used by the bank tool,
// the tests, the fuzz seeds and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundkit/SoundBank.h"

struct SOUNDBANKSOURCE
{
    std::string m_name;
    uint32_t m_channels = 1;
    uint32_t m_rate = 48000;
    std::vector<int16_t> m_pcm; // interleaved
    bool m_vorbis = true;
    float m_quality = 0.4f; // Vorbis quality, 0 (smallest) to 1
    uint32_t m_loopStart = 0;
    uint32_t m_loopEnd = 0;
};

// The Ogg Vorbis stream of the PCM; empty with the reason on failure.
std::vector<unsigned char> EncodeVorbis(const SOUNDBANKSOURCE& source, std::string* why);
// A bank of the sources in order; empty with the reason on failure.
std::vector<unsigned char> WriteSoundBank(const std::vector<SOUNDBANKSOURCE>& sources, std::string* why);
// Reads a WAV, FLAC or Ogg file (libsndfile) into a source named after the file; false with the reason.
bool ReadSoundFile(const char* path, SOUNDBANKSOURCE* source, std::string* why);
// A sine tone of `seconds` at `frequency` Hz and `amplitude` (0 to 1) for tests.
SOUNDBANKSOURCE ToneSource(const char* name, float frequency, float seconds, float amplitude,
                           uint32_t rate = 48000, uint32_t channels = 1);
