// The WAV that a headless run's --capture-audio writes, read back as floats after its header is checked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

constexpr size_t FRAME = 800; // sound frames per video frame

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

// The WAV's samples as floats, after checking its header: 16-bit stereo at 48 kHz.
inline std::vector<float> Samples(const std::string& wav)
{
    EXPECT_GE(wav.size(), 44u);
    if (wav.size() < 44)
        return {};
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(wav, 24), 48000u);
    EXPECT_EQ(U32(wav, 22) & 0xFFFF, 2u);
    EXPECT_EQ(U32(wav, 34) & 0xFFFF, 16u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    uint32_t bytes = U32(wav, 40);
    EXPECT_EQ(bytes, wav.size() - 44);
    EXPECT_EQ(bytes % (FRAME * 4), 0u) << "whole video frames of sound";
    std::vector<float> out(bytes / 2);
    for (size_t i = 0; i < out.size(); ++i)
    {
        int16_t sample = int16_t(uint16_t(static_cast<unsigned char>(wav[44 + 2 * i])) |
                                 uint16_t(static_cast<unsigned char>(wav[45 + 2 * i])) << 8);
        out[i] = float(sample) / 32768.0f;
    }
    return out;
}
