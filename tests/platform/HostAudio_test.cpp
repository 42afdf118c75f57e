// The host's audio output: the options, the software mixer's voices, input, pan and master volume, the
// rounding and clipping of the mixed levels to 16-bit samples, and the WAV that the virtual clock's retraces
// write, exactly 800 frames each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ax/AX.h"
#include "host/HostAudio.h"
#include "host/HostClock.h"
#include "host/HostVideo.h"
#include "vi/VI.h"

namespace
{
// A voice source of a constant level on both sides.
uint32_t Constant(void* user, float* stereo, uint32_t frames)
{
    float level = *static_cast<float*>(user);
    for (uint32_t i = 0; i < frames * 2; ++i)
        stereo[i] = level;
    return frames;
}

TEST(HostAudio, OptionsSetTheCaptureAndTheMute)
{
    char program[] = "moonvale";
    FILE* err = tmpfile();
    EXPECT_EQ(HostAudioParseOption(program, "--mute", nullptr, err), HOSTAUDIO_OPTION_FLAG);
    EXPECT_TRUE(HostAudioIsMuted());
    HostAudioSetMute(false);
    EXPECT_EQ(HostAudioParseOption(program, "--capture-audio", "out.wav", err), HOSTAUDIO_OPTION_VALUE);
    EXPECT_EQ(HostAudioParseOption(program, "--capture-audio", nullptr, err), HOSTAUDIO_OPTION_ERROR);
    EXPECT_EQ(HostAudioParseOption(program, "--frames", "3", err), HOSTAUDIO_OPTION_NONE);
    HostAudioSetCapture(nullptr);
    fclose(err);
}

TEST(HostAudio, VoicesMixWithTheirInputPanAndTheMasterVolume)
{
    float level = 0.5f;
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    ASSERT_NE(voice, nullptr);
    AXSetVoiceSource(voice, Constant, &level);
    MIXInitChannel(voice, 0, 64);
    int16_t out[2 * 160];
    AXMixFrames(out, 160);
    EXPECT_EQ(out[0], 0) << "a stopped voice is silent";
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    AXMixFrames(out, 160);
    EXPECT_NEAR(out[10], 16384, 1);
    EXPECT_NEAR(out[11], 16384, 1);
    MIXSetInput(voice, -60); // -6 dB
    AXMixFrames(out, 160);
    EXPECT_NEAR(out[10], 16384 * 0.501187, 2);
    MIXSetInput(voice, 0);
    MIXSetPan(voice, 127);
    AXMixFrames(out, 160);
    EXPECT_EQ(out[10], 0);
    EXPECT_NEAR(out[11], 16384, 1);
    MIXSetPan(voice, 64);
    AXSetMasterVolume(AX_MAX_VOLUME / 4);
    AXMixFrames(out, 160);
    EXPECT_NEAR(out[10], 4096, 1);
    AXSetMasterVolume(AX_MAX_VOLUME);
    // Above full scale the sum is clipped.
    level = 1.5f;
    AXMixFrames(out, 160);
    EXPECT_EQ(out[10], 32767);
    AXFreeVoice(voice);
    AXMixFrames(out, 160);
    EXPECT_EQ(out[10], 0);
}

// A voice source that plays a table of samples over and over (each sample on both sides).
struct TABLE
{
    const float* m_values;
    uint32_t m_count;
    uint32_t m_next = 0;
};
uint32_t Table(void* user, float* stereo, uint32_t frames)
{
    TABLE& table = *static_cast<TABLE*>(user);
    for (uint32_t i = 0; i < frames; ++i, table.m_next = (table.m_next + 1) % table.m_count)
        stereo[2 * i] = stereo[2 * i + 1] = table.m_values[table.m_next];
    return frames;
}

TEST(HostAudio, MixedLevelsRoundToTheNearestSampleAndClipAtFullScale)
{
    // Full scale is 32,767; a level between two samples takes the nearer one, a level past full scale (or
    // infinite) is clipped to the 16-bit range and a level that is not a number is silence.
    struct CASE
    {
        float m_level;
        int16_t m_sample;
    };
    const CASE cases[] = {{0.25f, 8192},       {-0.25f, -8192},   {0.5f, 16384},     {-0.5f, -16384},
                          {0.125f, 4096},      {1.0f / 65536, 0}, {1.0f / 16384, 2}, {1.0f, 32767},
                          {-1.0f, -32767},     {1.5f, 32767},     {-1.5f, -32768},   {INFINITY, 32767},
                          {-INFINITY, -32768}, {NAN, 0},          {0.0f, 0}};
    constexpr uint32_t COUNT = sizeof(cases) / sizeof(cases[0]);
    float levels[COUNT];
    for (uint32_t i = 0; i < COUNT; ++i)
        levels[i] = cases[i].m_level;
    // The voice that plays the table sits past a freed one; the mix is pulled in odd counts so every level
    // falls at every place of a block.
    AXVPB* before = AXAcquireVoice(10, nullptr, nullptr);
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    ASSERT_NE(voice, nullptr);
    AXFreeVoice(before);
    TABLE table{levels, COUNT};
    AXSetVoiceSource(voice, Table, &table);
    MIXInitChannel(voice, 0, 64);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    int16_t out[2 * 13];
    for (uint32_t played = 0; played < 13 * COUNT; played += 13)
    {
        AXMixFrames(out, 13);
        for (uint32_t i = 0; i < 13; ++i)
        {
            const CASE& expected = cases[(played + i) % COUNT];
            EXPECT_EQ(out[2 * i], expected.m_sample) << expected.m_level << " at frame " << played + i;
            EXPECT_EQ(out[2 * i + 1], expected.m_sample) << expected.m_level << " at frame " << played + i;
        }
    }
    AXFreeVoice(voice);
}

TEST(HostAudio, TheVirtualClocksRetracesWriteEightHundredFramesEach)
{
    std::string path =
        std::filesystem::temp_directory_path() / ("korvan-audio-" + std::to_string(getpid()) + ".wav");
    HostClockSetVirtual(true);
    HostAudioSetCapture(path.c_str());
    uint32_t before = VIGetRetraceCount();
    AXInit();
    float level = 0.25f;
    AXVPB* voice = AXAcquireVoice(10, nullptr, nullptr);
    AXSetVoiceSource(voice, Constant, &level);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    HostPresentFrame();
    HostPresentFrame();
    EXPECT_EQ(HostAudioCapturedFrames(), uint64_t{before + 2} * HOSTAUDIO_FRAMES_PER_RETRACE);
    AXFreeVoice(voice);
    AXQuit();
    HostAudioSetCapture(nullptr);
    HostClockSetVirtual(false);

    std::ifstream in(path, std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(wav.size(), 44 + size_t{before + 2} * HOSTAUDIO_FRAMES_PER_RETRACE * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The retraces before the start are silence; the two after it hold the voice.
    auto sample = [&](size_t frame, int side)
    {
        size_t at = 44 + frame * 4 + size_t(side) * 2;
        return int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
    };
    if (before > 0)
    {
        EXPECT_EQ(sample(0, 0), 0);
    }
    EXPECT_NEAR(sample(size_t(before) * 800 + 5, 0), 8192, 1);
    EXPECT_NEAR(sample(size_t(before + 2) * 800 - 1, 1), 8192, 1);
}
} // namespace
